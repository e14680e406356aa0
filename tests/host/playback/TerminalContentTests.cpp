// The slide item: what it carries over from the source's content, and its
// upright picture, made once and shared.

#include "config/GXConfigurationManager.h"
#include "playback/GXPlaybackSettings.h"
#include "playback/GXTerminalContent.h"
#include "gxaddon/GXLog.h"
#include "platform/Image.h"
#include "support/HostTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <thread>

namespace {

// Fixture for the slide item. Each test gets its own configuration, starting in rotate mode 1. An
// item reads the mode through that configuration when a picture is asked for, so a test can switch
// it after the item is made.
class SlideItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink is set through a static call and outlives the fixture, so TearDown has to put
        // nullptr back.
        GXLog::setSink([](const QString&) {});
        config = std::make_unique<GXConfigurationManager>(pw::test::bareServices(), home.dataFolder(), seeds.path());
        setRotateMode(1);
    }
    void TearDown() override { GXLog::setSink(nullptr); }

    void setRotateMode(int mode)
    {
        // The settings object is temporary. The value lands in the shared configuration, which is
        // how items made earlier see the change.
        GXPlaybackSettings(*config).setRotateMode(mode, nullptr);
    }

    // A 400 × 300 picture and, when given, its EXIF orientation.
    GXContent::Ptr content(std::optional<int> orientation)
    {
        // The sides differ on purpose, so a quarter turn shows in the size alone.
        QImage pixels(400, 300, QImage::Format_RGB32);
        pixels.fill(Qt::red);
        auto c = GXContent::content();
        c->setMainImage(pw::Image::fromImage(pixels));
        c->setTitle(QStringLiteral("title"));
        c->setUniqueID(QStringLiteral("id-1"));
        // Set to true so that the false read back from an item shows the flag was dropped, not
        // merely unset.
        c->setIsCopyrighted(true);
        // Without an orientation no EXIF is set at all, not even an empty dictionary.
        if (orientation) {
            pw::Dictionary exif;
            exif.emplace(QStringLiteral("Orientation"), pw::Value(*orientation));
            c->setExif(pw::Value(std::move(exif)));
        }
        return c;
    }

    GXTerminalContent::Ptr item(const GXContent::Ptr& c)
    {
        // The item is handed a raw pointer; the fixture keeps ownership, and the items are locals
        // that end before it does.
        return GXTerminalContent::terminalContentWithContent(c, config.get());
    }

    pw::test::ScopedHome home;
    pw::test::TempDir seeds;
    // Declared last, so it is destroyed first, while the folders it was built on still exist.
    std::unique_ptr<GXConfigurationManager> config;
};

TEST_F(SlideItem, CarriesTheContentOverButNeverTheCopyright)
{
    EXPECT_EQ(GXTerminalContent::terminalContentWithContent(nullptr), nullptr);
    auto c = content(6);
    auto slide = item(c);
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->title(), QStringLiteral("title"));
    EXPECT_EQ(slide->uniqueID(), QStringLiteral("id-1"));
    // The orientation stays in the item's EXIF even though the item also offers a turned picture.
    EXPECT_EQ(slide->exif(), c->exif());
    EXPECT_FALSE(slide->isCopyrighted());
    EXPECT_EQ(slide->rotateDegree(), 0);
    EXPECT_FALSE(slide->shouldUseCustomLayout());
}

TEST_F(SlideItem, WithoutRotateModeThePictureIsTheStoredObject)
{
    setRotateMode(0);
    auto c = content(6);
    EXPECT_EQ(item(c)->mainImage(), c->mainImage());
}

TEST_F(SlideItem, WithoutOrientationTheUprightPictureIsTheStoredObject)
{
    auto c = content(std::nullopt);
    auto slide = item(c);
    EXPECT_EQ(slide->mainImage(), c->mainImage());
    EXPECT_EQ(slide->autoRotatedMainImage(), c->mainImage());
}

TEST_F(SlideItem, UprightPictureIsMadeOnceAndSharedByEveryReader)
{
    auto slide = item(content(6));
    // Sized before the threads start, so each reader writes its own slot without a lock or a
    // reallocation.
    std::vector<GXContent::ImagePtr> seen(8);
    std::vector<std::thread> readers;
    for (size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] { seen[i] = slide->mainImage(); });
    // Joining first makes the readers' writes visible here and keeps the captured references
    // valid.
    for (auto& t : readers)
        t.join();
    ASSERT_TRUE(seen[0]);
    const QImage upright = seen[0]->decoded();
    // Orientation 6 is a quarter turn, so 400 × 300 becomes 300 × 400.
    EXPECT_EQ(upright.size(), QSize(300, 400));
    for (const auto& image : seen)
        EXPECT_EQ(image, seen[0]);

    // Switching the mode off and on again gives the picture made the first time.
    setRotateMode(0);
    // Mode 0 hands out the stored picture, a different object from the upright one.
    EXPECT_NE(slide->mainImage(), seen[0]);
    setRotateMode(1);
    EXPECT_EQ(slide->mainImage(), seen[0]);
    slide->setRotateDegree(90); // the composer applies it, not the item
    EXPECT_EQ(slide->mainImage(), seen[0]);
}

TEST_F(SlideItem, WithoutAPictureBothModesGiveNothing)
{
    auto c = GXContent::content();
    auto slide = item(c);
    EXPECT_EQ(slide->mainImage(), nullptr);
    setRotateMode(0);
    EXPECT_EQ(slide->mainImage(), nullptr);
}

TEST_F(SlideItem, PlayStateSnapshotDoesNotFollowLaterChanges)
{
    GXPlayInfo state;
    state.playIndex = 2;
    auto slide = item(content(1));
    slide->setPlayInfo(state);
    state.playIndex = 7;
    // The item holds its own copy: the 7 written to the local state afterwards does not reach it.
    EXPECT_EQ(slide->playInfo().playIndex, 2);
}

} // namespace
