// make-defaults <folder>: writes "channels.data" (no channels) and
// "playlist.data" (no groups) into the folder, archived by the same code that
// reads them, so the shipped defaults always match the file format.

#include "channels/GXChannelManager.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-defaults <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make-defaults: cannot create %s\n", argv[1]);
        return 1;
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {GXChannelManager::kChannelFileName, GXChannelManager::archiveChannels({})},
        {GXChannelManager::kPlaylistFileName, GXChannelManager::archivePlaylists({})},
    };
    for (const auto& file : files) {
        QString error;
        if (!pw::writeFileAtomically(QDir(folder).filePath(QString::fromLatin1(file.name)), file.bytes, &error)) {
            std::fprintf(stderr, "make-defaults: cannot write %s: %s\n", file.name, qPrintable(error));
            return 1;
        }
    }
    return 0;
}
