#pragma once
// PTiPhoto: the source that makes a channel of a photo library's events and
// albums (iPhoto reads the library). The events come first, then the albums,
// each all or only the chosen ones; their photos play in library order or at
// random. Event and album numbers are counted apart by the library, so an
// event's album ID carries the prefix kEventIDPrefix and never equals an
// album's. A content parameter names the library folder and the photo key.
//
// Threading: the host's one instance is called from many threads at once; it
// keeps no state between calls (every call reads the library anew). The
// settings window runs on the main thread (PTPictroveBase).

#include "PTPictroveBase.h"

class PTiPhoto : public PTPictroveBase {
public:
    explicit PTiPhoto(const QString& bundlePath);

    // Keys of the channel settings.
    static constexpr const char* kAlbumCheckModeKey = "albumCheckMode";
    static constexpr const char* kAlbumIDsKey = "albumIDs";
    static constexpr const char* kEventCheckModeKey = "eventCheckMode";
    static constexpr const char* kEventIDsKey = "eventIDs";
    static constexpr const char* kPlayModeKey = "playMode";
    // The library folder; without it, the one the preferences name.
    static constexpr const char* kLibraryPathKey = "libraryPath";
    // Keys of a content parameter.
    static constexpr const char* kParameterLibraryKey = "library";
    static constexpr const char* kParameterPhotoKey = "photoKey";

    static constexpr const char* kEventIDPrefix = "Event-";
    static constexpr const char* kDefaultChannelName = "iPhoto";

    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum,
                                           double timeOut) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) override;

    QString pictroveUUID() const override;

    // The integers of a list in the channel settings (other entries left out).
    static std::vector<int64_t> integerListSetting(const pw::Dictionary& settings, const char* key);

protected:
    std::unique_ptr<PTSettingController> makeSettingController() override;
};
