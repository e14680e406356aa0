#pragma once
// Shared pieces of the gallery tests: a scripted source, a private gallery
// store on a temporary home whose plug-in host holds that source and the My
// Gallery source, all on one hand-driven clock, pictures made in memory, and
// waits for what the gallery's threads do that move that clock on.

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gallery/GXPhotoLibraryViewer.h"
#include "plugins/GXPictroveManager.h"
#include "services/GXHostServices.h"
#include "pictrove/GXPictrove.h"
#include "platform/NotificationCenter.h"
#include "doubles/ManualClock.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gallerytest {

// JPEG bytes of a plain picture, with EXIF properties when given.
QByteArray jpeg(QSize size, QColor color = Qt::red, const pw::Value& properties = {}, int quality = 90);
// A picture whose four quarters have different colours (to see turns).
QByteArray quarteredJpeg(QSize size, const pw::Value& properties = {});

// One picture the scripted source serves.
struct ScriptedItem {
    ScriptedItem(QString id, QString name, QByteArray picture = {}, bool isCopyrighted = false, bool isMissing = false)
        : uniqueID(std::move(id)), title(std::move(name)), bytes(std::move(picture)), copyrighted(isCopyrighted),
          missing(isMissing)
    {
    }
    QString uniqueID;
    QString title;
    QByteArray bytes;   // empty: a content without a picture
    pw::Value exif;     // Null: the properties read from the bytes
    bool copyrighted = false;
    bool missing = false; // no content at all
};

// `count` items "<prefix>-<i>" titled "<prefix> #<i>", each a `size` JPEG of
// `color`, or of a hue of its own when `color` is invalid.
std::vector<ScriptedItem> items(const QString& prefix, int count, QSize size = QSize(64, 48), QColor color = QColor());

// While it lives, the log goes nowhere.
class Quiet {
public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
};

class ScriptedSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "2B1E7A64-93C5-4D0F-8E2A-5C6B7D8E9F10";
    static std::shared_ptr<ScriptedSource> shared();

    // Forgets every script; gates open. Its waits run on `clock`.
    void reset(std::shared_ptr<pw::ManualClock> clock);
    // Albums of every channel of this source: (albumID, title) with their items.
    void setAlbum(const QString& albumID, const QString& title, std::vector<ScriptedItem> items);
    void setCustomLayout(bool custom) { m_customLayout.store(custom); }
    void setPurge(bool purge) { m_purge.store(purge); }
    // While closed, retrieveContent waits on the clock before it answers
    // (after counting).
    void closeGate();
    void openGate();
    // While closed, retrieveContentParameterList waits likewise (after counting).
    void closeListGate();
    void openListGate();
    // Move the clock on until `n` list or content calls have begun.
    bool waitForListCalls(int n);
    bool waitForContentCalls(int n);
    int contentCalls() const;
    int listCalls() const;
    std::vector<QString> listedAlbumIDs() const;

    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum, double timeOut) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) override;
    QString pictroveName() const override { return QStringLiteral("Scripted Source"); }
    QString pictroveDescription() const override { return QStringLiteral("serves what the test says"); }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }

    bool supportsShouldUseCustomLayout() const override { return true; }
    bool shouldUseCustomLayout(GXChannelInfo::Ptr) override { return m_customLayout.load(); }
    bool supportsComposedContent() const override { return true; }
    QImage composedContent(GXContent::Ptr content, QSizeF size) override;
    bool supportsPictroveNameByChannelInfo() const override { return true; }
    QString pictroveNameByChannelInfo(GXChannelInfo::Ptr info) override;
    bool supportsShouldPurgeOldDataBeforeImport() const override { return true; }
    bool shouldPurgeOldDataBeforeImport(GXChannelInfo::Ptr) override { return m_purge.load(); }

private:
    struct Album {
        QString albumID;
        QString title;
        std::vector<ScriptedItem> items;
    };
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::shared_ptr<pw::ManualClock> m_clock;
    std::vector<Album> m_albums;
    bool m_gateOpen = true;
    bool m_listGateOpen = true;
    int m_contentCalls = 0;
    int m_listCalls = 0;
    std::vector<QString> m_listed;
    std::atomic<bool> m_customLayout{false};
    std::atomic<bool> m_purge{false};
};

// The pids of the album's photos, in its order.
QStringList pids(const GXPLAlbum::Ptr& album);

// Moves the clock on in steps of 0.1 s (each step waits until the threads on
// the clock are idle) until the predicate holds or `seconds` have passed.
bool advanceUntil(pw::ManualClock& clock, const std::function<bool()>& predicate, double seconds = 600.0);

// A temporary home with its own services on a hand-driven clock:
// configuration, channels, notification centre, a plug-in host with the
// scripted source and the My Gallery source, and a gallery store (in
// "<home>/Gallery").
class GalleryWorld {
public:
    GalleryWorld();
    ~GalleryWorld();

    QString galleryFolder() const { return m_home.root() + QStringLiteral("/Gallery"); }
    const GXHostServices& services() const { return m_services; }
    const std::shared_ptr<pw::ManualClock>& clock() const { return m_clock; }
    GXConfigurationManager& configuration() { return *m_configuration; }
    GXChannelManager& channels() { return *m_channels; }
    pw::NotificationCenter& center() { return m_center; }
    GXPhotoLibraryManager& library() { return *m_library; }
    std::shared_ptr<GXPhotoLibraryManager> libraryPtr() { return m_library; }
    const std::shared_ptr<GXPhotoLibraryViewer>& viewer() const { return m_viewer; }

    // A new store on the same folder (a restart); the old one is destroyed
    // first. `adjust` may change the new store's options.
    void restart(const std::function<void(GXPhotoLibraryManager::Options&)>& adjust = {});
    // An online channel of the scripted source in the private channel manager.
    GXChannel::Ptr addOnlineChannel(const QString& title);
    // Moves the clock on until the predicate holds (see advanceUntil).
    bool advanceUntil(const std::function<bool()>& predicate, double seconds = 600.0);
    // Moves the clock on until the requests are handled and the queue is empty.
    bool waitForEmptyQueue();
    int notifications(const QString& name) const;

private:
    pw::test::ScopedHome m_home;
    pw::test::TempDir m_seeds;
    std::shared_ptr<pw::ManualClock> m_clock;
    pw::NotificationCenter m_center;
    GXHostServices m_services;
    std::shared_ptr<GXPhotoLibraryViewer> m_viewer;
    std::unique_ptr<GXPictroveManager> m_plugins;
    std::unique_ptr<GXConfigurationManager> m_configuration;
    std::unique_ptr<GXChannelManager> m_channels;
    std::shared_ptr<GXPhotoLibraryManager> m_library;
    mutable std::mutex m_countLock;
    std::map<QString, int> m_counts;
    pw::NotificationCenter::Token m_token = 0;
};

} // namespace gallerytest
