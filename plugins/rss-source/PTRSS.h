#pragma once
// PTRSS: the source that makes a channel of an RSS or Atom feed. Every item of
// the feed is an album; every picture of an item (the img tags of its HTML
// text, then its Media RSS pictures) is a content item. In mode 0 the pictures
// are the slides; in mode 1 the plug-in draws an information page for each
// (RSSInformationPage). Settings: {"mode": 0 or 1, "url": the feed's address}.
//
// Only http and https addresses are fetched, for the feed and for every
// picture a feed names, so a feed cannot bring local files into slides or the
// gallery.
//
// Threading: the host's one instance is called from many threads at once; it
// keeps nothing between calls (albums and parameters carry what later calls
// need). The settings wizard runs on the main thread (PTPictroveBase).

#include "PTPictroveBase.h"

#include "gxrss/GXRSSChannel.h"
#include "gxrss/GXRSSItem.h"

class PTRSS : public PTPictroveBase {
public:
    explicit PTRSS(const QString& bundlePath);

    static constexpr const char* kModeKey = "mode";
    static constexpr const char* kURLKey = "url";
    // Pictures narrower or lower than this never become slides.
    static constexpr int kMinimumPictureSide = 50;

    // What an album's userInfo holds: the feed item and its channel, its place
    // among the channel's items, and the feed load it comes from.
    struct AlbumRecord {
        GXRSSItem::Ptr rssItem;
        GXRSSChannel::Ptr rssChannel;
        int index = 0; // from 1
        int total = 0;
        QString feedLoad;
    };

    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum,
                                           double timeOut) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) override;

    QString pictroveUUID() const override;

    bool supportsShouldUseCustomLayout() const override { return true; }
    bool shouldUseCustomLayout(GXChannelInfo::Ptr channelInfo) override;
    bool supportsComposedContent() const override { return true; }
    QImage composedContent(GXContent::Ptr content, QSizeF forResolution) override;
    bool supportsPictroveNameByChannelInfo() const override { return true; }
    QString pictroveNameByChannelInfo(GXChannelInfo::Ptr channelInfo) override;
    bool supportsShouldPurgeOldDataBeforeImport() const override { return true; }
    bool shouldPurgeOldDataBeforeImport(GXChannelInfo::Ptr) override { return true; }

    // The parameters of one item (the albums' work, without settings or album).
    static pw::Array contentParameters(const AlbumRecord& record, const QUrl& feedURL);

protected:
    std::unique_ptr<PTSettingController> makeSettingController() override;
    bool closesSettingControllerBeforeFilling() const override { return true; }
    QUrl channelURLForSettings(const pw::Dictionary& settings) const override;

private:
    // The settings' "mode"; 0 when missing, nothing without settings.
    std::optional<int64_t> modeOf(const GXChannelInfo::Ptr& channelInfo) const;
};
