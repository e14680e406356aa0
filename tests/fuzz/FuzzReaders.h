#pragma once
// The readers of outside bytes, each once, for the three users of this folder:
// the libFuzzer harnesses (one per reader, -DPW_FUZZ=ON with clang), the seed
// corpora (made by our own writers) and the regression table the normal test run
// reads (regressions/cases.txt). A reader that is added here is fuzzed, seeded
// and can hold regression cases; add its name to PW_FUZZ_READERS in
// CMakeLists.txt as well.
//
// Stateless; any thread. A reader aborts (so that the fuzzer reports it) when what
// it read breaks a rule its readers keep, e.g. a property list that was read but
// cannot be written back.

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace pwfuzz {

struct Reader {
    const char* name;
    // "refused", or "read" and a short account of what was read (its form is the
    // reader's own, e.g. the value's debug string for a property list).
    std::function<QString(const QByteArray&)> read;
    // Small inputs made by our own writers: a name and the bytes.
    std::function<std::vector<std::pair<QString, QByteArray>>()> seeds;
};

const std::vector<Reader>& readers();
const Reader* reader(const QString& name);

// Stops the process with a message when a rule is broken.
void check(bool kept, const char* rule);

// Silences the program's log (the fuzzer runs millions of inputs).
void quietLog();

} // namespace pwfuzz
