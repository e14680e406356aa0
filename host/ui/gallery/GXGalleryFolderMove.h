#pragma once
// GXGalleryFolderMove: the file work of moving the gallery folder to another
// parent folder: where the folder goes, whether that place is acceptable
// (compared as canonical paths, component by component), counting its
// entries, copying it with a step per entry, checking the copy and deleting
// the old folder. It changes no setting; GXGalleryMoveController runs it on
// the moving thread and switches the store.
//
// Threading: the path checks are pure; a copy, count or delete runs on the
// calling thread. `shouldStop` is read between entries and may be set from
// any thread.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class GXGalleryFolderMove {
public:
    enum class Target {
        Same,          // the gallery is already there: nothing to do
        Inside,        // inside the gallery folder itself: refused
        Unusable,      // empty or relative: refused like Inside
        Exists,        // something of the gallery's name is already there: refused
        Acceptable,
    };

    // The new gallery folder: the chosen parent with the gallery's own name.
    static QString targetFolder(const QString& chosenParent, const QString& galleryFolder);
    // The path with symbolic links of its existing part resolved, "." and ".."
    // removed and no trailing separator; empty for an empty or relative path.
    static QString canonicalPath(const QString& path);
    // Whether `path` is `folder` or lies below it (canonical components).
    static bool isSameOrInside(const QString& path, const QString& folder);
    static Target checkTarget(const QString& chosenParent, const QString& galleryFolder);

    // Files, folders and links below the folder at every depth (links not followed).
    static int countEntries(const QString& folder);

    struct Result {
        bool ok = false;
        QString error;       // the message shown to the user when !ok
        int processed = 0;   // entries the copy was about to process
    };
    // Copies the folder to `target`, which must not exist (it is made here, so
    // nothing is ever merged into or overwritten). `willProcessPath` is called
    // before each entry; a symbolic link is copied as a link. Stops at the
    // first error, or when `shouldStop` is set, leaving what was copied.
    static Result copyFolder(const QString& source, const QString& target,
                             const std::function<void(const QString& path)>& willProcessPath,
                             const std::atomic<bool>* shouldStop = nullptr);

    struct DeleteError {
        QString description; // what could not be deleted
        QString reason;      // why
    };
    // Deletes the folder with everything in it; the first failure, or nothing.
    static std::optional<DeleteError> deleteFolder(const QString& folder);
};
