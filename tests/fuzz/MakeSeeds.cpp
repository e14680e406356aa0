// fuzz_seeds <folder>: writes each reader's seed corpus, made by our own
// writers, into <folder>/<reader>/.
#include "FuzzReaders.h"

#include "platform/AtomicFile.h"

#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    pwfuzz::quietLog();
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const pwfuzz::Reader& reader : pwfuzz::readers()) {
        const QString folder = root.filePath(QString::fromLatin1(reader.name));
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
            return 1;
        }
        for (const auto& [name, bytes] : reader.seeds()) {
            QString error;
            if (!pw::writeFileAtomically(QDir(folder).filePath(name), bytes, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
    }
    return 0;
}
