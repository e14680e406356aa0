// One libFuzzer harness: the reader named by PW_FUZZ_READER, fed every input.
#include "FuzzReaders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// Set by LLVMFuzzerInitialize(), which libFuzzer calls once before the first input;
// LLVMFuzzerTestOneInput() relies on it being non-null.
const pwfuzz::Reader* g_reader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_reader = pwfuzz::reader(QStringLiteral(PW_FUZZ_READER));
    if (!g_reader) {
        std::fprintf(stderr, "no reader named %s\n", PW_FUZZ_READER);
        std::abort();
    }
    pwfuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)g_reader->read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Zero is libFuzzer's value for a normally handled input, so refused bytes can join the corpus
    // too.
    return 0;
}
