#pragma once
// PTDisk: the source that makes a channel of a folder on disk. The folder and
// each folder directly inside it are the albums; the picture files in them,
// found by extension, are the content, as file URLs. Listings are sorted by
// name so albums and pictures come in the same order on every file system,
// and only regular files and real folders count (symbolic links and special
// files are skipped everywhere), so the walk never leaves the chosen folder.
//
// Threading: the host's one instance is called from many threads at once; it
// keeps no state between calls (every call reads the folder anew). The
// settings window runs on the main thread (PTPictroveBase).

#include "PTPictroveBase.h"

#include <QStringList>

class PTDisk : public PTPictroveBase {
public:
    explicit PTDisk(const QString& bundlePath);

    static constexpr const char* kPathKey = "path";
    static constexpr const char* kPlayingMethodKey = "playingMethod";
    static constexpr const char* kDefaultPath = "~/Pictures";

    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum,
                                           double timeOut) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) override;

    QString pictroveUUID() const override;

    // The extensions that count as pictures, compared exactly: each format the
    // image reader knows, in lower and in upper case ("jpg", "JPG").
    static const QStringList& pictureExtensions();
    static bool isPictureFileName(const QString& fileName);

protected:
    std::unique_ptr<PTSettingController> makeSettingController() override;
    // A file URL of the folder, with a leading "~/" expanded.
    QUrl channelURLForSettings(const pw::Dictionary& settings) const override;
};
