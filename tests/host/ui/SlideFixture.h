#pragma once
// Slides for the slide-view tests: a source that draws every slide itself as
// one flat colour at the asked size, so a frame's pixels tell which slide it
// shows and how far a transition has got, and composers of such slides.

#include "channels/GXChannel.h"
#include "composer/GXContentComposer.h"
#include "config/GXConfigurationManager.h"
#include "playback/GXTerminalContent.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>

#include <memory>

class FlatColourSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "F1A7C010-0000-4000-8000-00000000C010";

    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override { return {}; }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("Flat"); }
    QString pictroveDescription() const override { return {}; }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }
    bool supportsShouldUseCustomLayout() const override { return true; }
    bool shouldUseCustomLayout(GXChannelInfo::Ptr) override { return true; }
    bool supportsComposedContent() const override { return true; }
    // The slide's title names its colour ("#ff0000").
    QImage composedContent(GXContent::Ptr content, QSizeF size) override
    {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(content->title()));
        return image;
    }
};

class SlideFixture {
public:
    SlideFixture();
    ~SlideFixture();

    // A composer of a slide of one colour.
    GXContentComposer::Ptr slide(const QColor& colour);
    // A composer whose slide cannot be composed (a layout mode outside 0-3).
    GXContentComposer::Ptr uncomposable();

    std::shared_ptr<FlatColourSource> source = std::make_shared<FlatColourSource>();

private:
    pw::test::ScopedHome m_home;
    pw::test::TempDir m_seeds;
    std::unique_ptr<GXConfigurationManager> m_config;
    GXChannel::Ptr m_channel;
};

// The pixel at the image's centre.
QColor centreOf(const QImage& image);
// Whether two colours are within `tolerance` in each channel.
bool near(const QColor& a, const QColor& b, int tolerance = 3);
// Lets the main thread draw what other threads queued for it.
void processMainThreadEvents();
