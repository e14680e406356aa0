#pragma once
// What the slide composer tests share: a source that answers what a test says,
// slides made from painted pictures, a private settings store and a fixed time
// zone, and a few pixel helpers.

#include "channels/GXChannel.h"
#include "config/GXConfigurationManager.h"
#include "composer/GXContentComposer.h"
#include "playback/GXTerminalContent.h"
#include "gxaddon/GXLog.h"
#include "support/HostTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class SlideSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "4C0A5E1D-7B2F-4E8A-9D36-51C0F0E0C0DE";

    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override { return {}; }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return name; }
    QString pictroveDescription() const override { return {}; }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }

    bool supportsComposedContent() const override { return drawsSlides; }
    QImage composedContent(GXContent::Ptr, QSizeF resolution) override
    {
        ++composeCalls;
        asked = resolution;
        if (throwsWhenDrawing)
            throw std::runtime_error("source drawing failed");
        return answer;
    }
    bool supportsPictroveNameByChannelInfo() const override { return nameByChannel.has_value(); }
    QString pictroveNameByChannelInfo(GXChannelInfo::Ptr) override { return *nameByChannel; }

    QString name = QStringLiteral("Photos");
    std::optional<QString> nameByChannel;
    bool drawsSlides = false;
    bool throwsWhenDrawing = false;
    QImage answer;
    std::atomic<int> composeCalls{0};
    QSizeF asked;
};

class ComposerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { GXLog::setSink(nullptr); }

    // Services with the private store, the fake source and UTC+1 all year.
    GXComposerServices services();
    GXContentComposer::Ptr composer(const GXTerminalContent::Ptr& item, int mode = 0);
    // A slide of `picture` (none when null) on a channel of the fake source.
    GXTerminalContent::Ptr slide(const QImage& picture = {});
    GXChannel::Ptr channel(const QString& title);
    static GXAlbum::Ptr album(const QString& title);
    void setting(const char* key, const char* category, const pw::Value& value);

    QStringList logLines() const;

    pw::test::ScopedHome home;
    pw::test::TempDir seeds;
    std::unique_ptr<GXConfigurationManager> config;
    std::shared_ptr<SlideSource> source = std::make_shared<SlideSource>();
    std::atomic<int> lookups{0};
    mutable std::mutex logLock;
    QStringList lines;
};

QImage solidImage(QSize size, QColor color);
// 7 March 2009, 14:05 in UTC+1.
QDateTime marchSeventh();
// True when the pixel is within `tolerance` of the colour in each channel.
bool near(QRgb pixel, QColor color, int tolerance = 8);
// Pixels brighter than half in a y-down rectangle of the image.
int brightPixels(const QImage& image, const QRect& area);
// The y-down bounding box of the bright pixels inside `area`.
QRect brightBounds(const QImage& image, const QRect& area);
