#pragma once
// iPhoto: reads a photo library's album-data file ("AlbumData.xml", a property
// list) read only, and gives its events, albums and photos as checked records.
// The library folder is the one a channel names or, without one, the one the
// photo application's preferences file in the home folder names. The file comes
// from outside: every value is type-checked, a value of the wrong type counts as
// absent, and a file that is missing, too big or no property list gives no
// library and a log line.
//
// Stateless; any thread. Every call reads the files anew.

#include "platform/Value.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class iPhoto {
public:
    // The preferences file, relative to the home folder, and its key.
    static constexpr const char* kPreferencesFile = "Library/Preferences/com.apple.iPhoto.plist";
    static constexpr const char* kRootDirectoryKey = "RootDirectory";
    // The library folder when the preferences name none, relative to the home folder.
    static constexpr const char* kDefaultLibraryFolder = "Pictures/iPhoto Library";
    static constexpr const char* kAlbumDataFile = "AlbumData.xml";

    // An event ("List of Rolls") or an album ("List of Albums"). Its keys are
    // the entries of its "KeyList" that name a photo of "Master Image List".
    struct Entry {
        int64_t id = 0;
        QString name;
        QStringList keys;
    };
    struct Photo {
        QString imagePath; // as the file gives it
        QString caption;
        QString comment;
        QString guid;
    };

    // The library folder: `chosenFolder` ("~/" expanded) when it is not empty;
    // otherwise the folder the preferences name, or the default folder when
    // they name none. Nothing when the preferences cannot be read.
    static std::optional<QString> libraryFolder(const QString& chosenFolder = QString());

    // The whole album data of the library in `folder`, or nothing (logged).
    static std::optional<pw::Dictionary> albumData(const QString& folder);

    static std::vector<Entry> events(const pw::Dictionary& albumData);
    static std::vector<Entry> albums(const pw::Dictionary& albumData);
    static std::optional<Photo> photo(const pw::Dictionary& albumData, const QString& key);

    // The picture file of a photo: the path as given when it is a regular file;
    // else, for a library copied from another computer, the part of the path
    // below a folder named like the library folder, inside the library folder;
    // a relative path is taken inside the library folder. Nothing when no
    // regular file is found there, or the path would leave the library folder.
    static std::optional<QString> pictureFile(const QString& folder, const QString& imagePath);
};
