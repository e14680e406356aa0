#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>


namespace pw {

namespace {
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}
} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no file name given"));
    const QFileInfo info(path);
    if (!info.dir().exists())
        return fail(error, QStringLiteral("folder %1 does not exist").arg(info.absolutePath()));
    if (info.isDir())
        return fail(error, QStringLiteral("%1 is a folder").arg(path));

    // QSaveFile writes a temporary file next to the target, syncs it and renames
    // it over. The folder itself is not synced: a crash before the rename
    // reaches the disk leaves the old file, which is all that is promised.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, reason));
    }
    if (!file.commit())
        return fail(error, QStringLiteral("cannot save %1: %2").arg(path, file.errorString()));
    return true;
}

QString moveAside(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QString();
    const QString base = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, target))
        return QString();
    return target;
}

} // namespace pw
