#pragma once
// The slide viewer on a host of its own: a temporary data folder, a
// hand-driven clock, the real configuration store, channel manager, display
// registry and playback engine, and a source whose slides are flat colours
// with web addresses. The viewer is made by the test.

#include "ui/viewer/GXConsolePlayer.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXTerminalManager.h"
#include "plugins/GXPictroveManager.h"
#include "doubles/ManualClock.h"
#include "platform/NotificationCenter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QObject>
#include <QUrl>

#include <memory>
#include <mutex>

// Albums "North" and "South" of three slides each; slide n of an album has
// the title "<album>/<n>", the address "https://photos.example.org/<album>/<n>"
// and draws itself as one colour.
class ColourSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "C0105000-0000-4000-8000-00000000C0DE";

    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr album, double) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double) override;
    QString pictroveName() const override { return QStringLiteral("Colours"); }
    QString pictroveDescription() const override { return {}; }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }
    bool supportsShouldUseCustomLayout() const override { return true; }
    bool shouldUseCustomLayout(GXChannelInfo::Ptr) override;
    bool supportsComposedContent() const override { return true; }
    QImage composedContent(GXContent::Ptr content, QSizeF size) override;

    // The address slides get; "https://photos.example.org" by default.
    void setAddressBase(const QString& base);
    // Whether the source draws its slides (the default) or hands out pictures.
    void setCustomLayout(bool custom);

private:
    std::mutex m_lock;
    QString m_base = QStringLiteral("https://photos.example.org");
    bool m_custom = true;
};

// Takes the addresses handed to the desktop's opener.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class ViewerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    GXConsolePlayer& makeViewer();
    // Two channels of the colour source ("Lakes", "Hills"), playing from the first.
    void play();
    // Moves virtual time on and lets the main thread run what was handed to it.
    void settle(double seconds = 0.1);
    // The name of the icon the on-screen display holds ("" for none).
    QString shownIcon() const;
    void setSetting(const char* key, const pw::Value& value, const char* category = GXSettingsKeys::kConsolePlayer);
    pw::Value setting(const char* key, const char* category = GXSettingsKeys::kConsolePlayer) const;

    pw::test::ScopedHome home;
    pw::test::TempDir seeds;
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
    pw::NotificationCenter center;
    GXHostServices services;
    std::shared_ptr<ColourSource> source = std::make_shared<ColourSource>();
    std::unique_ptr<GXPictroveManager> plugins;
    std::unique_ptr<GXConfigurationManager> config;
    std::unique_ptr<GXChannelManager> channels;
    std::unique_ptr<GXTerminalManager> terminals;
    std::unique_ptr<GXPlaybackManager> engine;
    std::unique_ptr<GXConsolePlayer> viewer;
};
