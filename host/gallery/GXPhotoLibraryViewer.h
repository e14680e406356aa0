#pragma once
// GXPhotoLibraryViewer: the built-in My Gallery source. Its channels are the
// gallery channels, its albums the gallery albums, its content parameters
// stand for gallery photos and its content items are read from the photo
// files. GXHost makes one for the process and hands it to the plug-in host as
// its built-in source; it is never listed with the plug-ins.
//
// Threading: keeps no state but its services; every operation may run on any
// thread at once and reads the gallery through its locked copies.

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLPhoto.h"
#include "pictrove/GXPictrove.h"
#include "services/GXHostServices.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

class GXChannel;

class GXPhotoLibraryViewer : public GXPictrove {
public:
    static constexpr const char* kPictroveUUID = "7C1DD878-7B64-4614-B754-631D40BF7059";
    static constexpr const char* kPictroveName = "My Gallery";
    static constexpr const char* kPictroveDescription = "For internal using.";

    // A source of the gallery channels; a channel info that names no gallery
    // channel is looked up among the services' online channels.
    explicit GXPhotoLibraryViewer(const GXHostServices& services);

    // The channel info that stands for a gallery channel while it plays.
    static GXChannelInfo::Ptr channelInfoForChannel(const GXPLChannel::Ptr& channel);
    // The content parameter of a gallery photo (Null outside the gallery): the
    // photo's place in the tree and its title and description, so that a
    // photo removed while it plays still gives its texts. And back: the photo,
    // or nullptr when it is gone or the parameter names none.
    static pw::Value parameterForPhoto(const GXPLPhoto::Ptr& photo);
    static GXPLPhoto::Ptr photoForParameter(const pw::Value& parameter);

    void showSettings(GXChannelInfo::Ptr channelInfo, GXSettingsDelegate* modelessDelegate,
                      GXSettingsDelegate::DidEndSelector didEndSelector) override;
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum,
                                           double timeOut) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) override;

    QString pictroveName() const override { return QString::fromLatin1(kPictroveName); }
    QString pictroveDescription() const override { return QString::fromLatin1(kPictroveDescription); }
    QString pictroveUUID() const override { return QString::fromLatin1(kPictroveUUID); }

    bool supportsShouldUseCustomLayout() const override { return true; }
    bool shouldUseCustomLayout(GXChannelInfo::Ptr channelInfo) override;
    bool supportsComposedContent() const override { return true; }
    QImage composedContent(GXContent::Ptr content, QSizeF forResolution) override;
    bool supportsPictroveNameByChannelInfo() const override { return true; }
    QString pictroveNameByChannelInfo(GXChannelInfo::Ptr channelInfo) override;

    // The content item of a gallery photo: its texts, and its picture with the
    // picture's properties and date when the file can be read.
    static GXContent::Ptr contentForPhoto(const GXPLPhoto::Ptr& photo);

private:
    // The online channel that a gallery channel info names, and its source.
    std::shared_ptr<GXChannel> onlineChannelFor(const GXChannelInfo::Ptr& info) const;
    std::shared_ptr<GXPictrove> sourceFor(const std::shared_ptr<GXChannel>& online,
                                          const GXChannelInfo::Ptr& info) const;

    const GXHostServices& m_services;
};
