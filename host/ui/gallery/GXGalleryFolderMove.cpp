/*
 * Checks, counts, copies and deletes folder trees for a gallery move, and hands results back as
 * values. The target checks compare both places by canonicalPath, so links and trailing slashes
 * make no difference. A copy runs through a recursive Copier whose calls share one Result, while
 * counting and deleting walk the tree by themselves. Counting and copying have to see the same
 * entries, because the move compares their totals before it deletes the old folder.
 */
#include "ui/gallery/GXGalleryFolderMove.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by the count, the copy and the deletion. Hidden takes in dot files and System takes in
// broken links; an entry left out here would not be copied, and rmdir would later fail on the
// folder still holding it.
constexpr QDir::Filters kAllEntries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// The empty piece before the leading slash is skipped: "/data/Gallery" gives two parts and "/"
// gives none, so every absolute path counts as inside "/".
QStringList components(const QString& canonical)
{
    return canonical.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The state of one copyFolder call. The callback is held by reference and must outlive the copy.
struct Copier {
    const std::function<void(const QString&)>& willProcessPath;
    const std::atomic<bool>* shouldStop;
    GXGalleryFolderMove::Result result;

    bool fail(const QString& message)
    {
        result.ok = false;
        result.error = message;
        return false;
    }

    bool stopped() const { return shouldStop && shouldStop->load(); }

    // Copies the entries of `from` into the existing folder `to`.
    bool copyContents(const QString& from, const QString& to)
    {
        const QFileInfoList entries = QDir(from).entryInfoList(kAllEntries, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (stopped())
                return fail(QStringLiteral("The move was stopped."));
            const QString source = entry.absoluteFilePath();
            const QString target = to + QLatin1Char('/') + entry.fileName();
            if (willProcessPath)
                willProcessPath(source);
            // Counted before the work, so an entry that fails is included and one not begun
            // because of a stop is not.
            ++result.processed;
            // Links are tested first because isDir() follows them: a link to a folder would
            // otherwise be copied as a full folder.
            if (entry.isSymLink()) {
                // The link itself, never what it points to.
                QByteArray text(4096, '\0');
                // readlink adds no terminator; its return value is the length of the link text,
                // which left(n) cuts out below.
                const ssize_t n = ::readlink(QFile::encodeName(source).constData(), text.data(), text.size() - 1);
                if (n < 0 || ::symlink(text.left(n).constData(), QFile::encodeName(target).constData()) != 0)
                    return fail(QStringLiteral("“%1” could not be copied: %2").arg(source, systemError(errno)));
            } else if (entry.isDir()) {
                if (::mkdir(QFile::encodeName(target).constData(), 0755) != 0)
                    return fail(QStringLiteral("The folder “%1” could not be made: %2").arg(target, systemError(errno)));
                // The deeper call has already stored its message, so the failure is passed up
                // without another fail().
                if (!copyContents(source, target))
                    return false;
            } else {
                QFile file(source);
                if (!file.copy(target))
                    return fail(QStringLiteral("“%1” could not be copied: %2").arg(source, file.errorString()));
            }
        }
        return true;
    }
};

} // namespace

// With parent "/data/" and gallery "/home/u/Gallery/" the result is "/data/Gallery". The size test
// keeps a lone "/" whole, and cleanPath drops the gallery's trailing slash, which would leave
// fileName() empty.
QString GXGalleryFolderMove::targetFolder(const QString& chosenParent, const QString& galleryFolder)
{
    QString parent = chosenParent;
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    const QString name = QFileInfo(QDir::cleanPath(galleryFolder)).fileName();
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

QString GXGalleryFolderMove::canonicalPath(const QString& path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return QString();
    // The existing part is resolved (links, "..", "."); what does not exist yet
    // is only cleaned, which is all it can be.
    QString existing = QDir::cleanPath(path);
    QStringList rest;
    // Climbs until something exists, keeping the missing names in order. If "/data/link" points to
    // "/mnt/b", then "/data/link/new/x" leaves "new" and "x" in rest and comes out as
    // "/mnt/b/new/x".
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, for instance one removed since
    // the loop looked.
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString& part : rest)
        canonical += (canonical.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return QDir::cleanPath(canonical);
}

// Whole components are compared, not string prefixes: "/data/Gallery2" is not inside
// "/data/Gallery". A path that cannot be made canonical answers false.
bool GXGalleryFolderMove::isSameOrInside(const QString& path, const QString& folder)
{
    const QString a = canonicalPath(path);
    const QString b = canonicalPath(folder);
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QStringList inner = components(a);
    const QStringList outer = components(b);
    if (inner.size() < outer.size())
        return false;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (inner[i] != outer[i])
            return false;
    return true;
}

GXGalleryFolderMove::Target GXGalleryFolderMove::checkTarget(const QString& chosenParent, const QString& galleryFolder)
{
    const QString parent = chosenParent.trimmed();
    if (parent.isEmpty() || QDir::isRelativePath(parent))
        return Target::Unusable;
    const QString target = targetFolder(parent, galleryFolder);
    const QString canonicalTarget = canonicalPath(target);
    const QString canonicalGallery = canonicalPath(galleryFolder);
    if (canonicalTarget.isEmpty() || canonicalGallery.isEmpty())
        return Target::Unusable;
    // Tested before Inside, since a folder also counts as inside itself. For the gallery
    // "/home/u/Gallery", choosing "/home/u" gives Same, while choosing "/home/u/Gallery" gives the
    // target "/home/u/Gallery/Gallery" and so Inside.
    if (canonicalTarget == canonicalGallery)
        return Target::Same;
    if (isSameOrInside(target, galleryFolder))
        return Target::Inside;
    // The chosen folder inside the gallery (the target then too) was caught
    // above; a link named like the gallery counts as existing as well.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return Target::Exists;
    return Target::Acceptable;
}

// A folder with two photos plus a link beside it counts as 4, the same number the copy reaches in
// processed.
int GXGalleryFolderMove::countEntries(const QString& folder)
{
    int count = 0;
    QDirIterator it(folder, kAllEntries, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

GXGalleryFolderMove::Result GXGalleryFolderMove::copyFolder(const QString& source, const QString& target,
                                                          const std::function<void(const QString&)>& willProcessPath,
                                                          const std::atomic<bool>* shouldStop)
{
    Copier copier{willProcessPath, shouldStop, {}};
    if (!QFileInfo(source).isDir()) {
        copier.fail(QStringLiteral("The gallery folder “%1” is not there.").arg(source));
        return copier.result;
    }
    const QString parent = QFileInfo(target).path();
    if (!QDir().mkpath(parent)) {
        copier.fail(QStringLiteral("The folder “%1” could not be made.").arg(parent));
        return copier.result;
    }
    // mkdir fails on anything already there: the copy never merges.
    if (::mkdir(QFile::encodeName(target).constData(), 0755) != 0) {
        copier.fail(QStringLiteral("The folder “%1” could not be made: %2").arg(target, systemError(errno)));
        return copier.result;
    }
    copier.result.ok = copier.copyContents(source, target);
    return copier.result;
}

// Works from the deepest level up, because rmdir takes only an empty folder. It ends at the first
// failure, with what was deleted before that already gone.
std::optional<GXGalleryFolderMove::DeleteError> GXGalleryFolderMove::deleteFolder(const QString& folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(kAllEntries);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // A link to a folder is unlinked, not entered; following it would delete files outside the
        // gallery.
        if (entry.isDir() && !entry.isSymLink()) {
            if (auto error = deleteFolder(path))
                return error;
        } else if (::unlink(QFile::encodeName(path).constData()) != 0) {
            return DeleteError{QStringLiteral("“%1” could not be deleted.").arg(path), systemError(errno)};
        }
    }
    if (::rmdir(QFile::encodeName(folder).constData()) != 0)
        return DeleteError{QStringLiteral("“%1” could not be deleted.").arg(folder), systemError(errno)};
    return std::nullopt;
}
