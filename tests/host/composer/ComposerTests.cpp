// The slide composer: sizes and fitting, the modes, the source's own slides,
// dates and settings, what the layouts print, and failures that give no image.

#include "ComposerFixture.h"

#include "composer/GXSlideLayout.h"
#include "config/GXSettingsKeys.h"
#include "gxaddon/GXImageExtend.h"

#include <QPainter>

#include <stdexcept>
#include <thread>

namespace {

using namespace GXSettingsKeys;

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// A slide item whose picture cannot be had: drawing it fails half-way.
class FailingSlide : public GXTerminalContent {
public:
    using GXTerminalContent::GXTerminalContent;
    // AFailingSlideGivesNoImageInAnyLayout looks for this text in the log, so the two must change
    // together.
    ImagePtr mainImage() const override { throw std::runtime_error("picture went away"); }
};

using Layout = QImage (GXContentComposer::*)(QSize) const;
// The layouts are called directly through these member pointers, past the choice that
// composedContentForResolution makes from mode and shape. The first letter of a name matters:
// NoLayoutDrawsTheDateWhenItIsNotShown takes 'h' as landscape and anything else as portrait.
const struct {
    const char* name;
    Layout layout;
} kLayouts[] = {
    {"vMode0", &GXContentComposer::vMode0}, {"vMode1", &GXContentComposer::vMode1},
    {"vMode2", &GXContentComposer::vMode2}, {"vMode3", &GXContentComposer::vMode3},
    {"hMode0", &GXContentComposer::hMode0}, {"hMode1", &GXContentComposer::hMode1},
    {"hMode2", &GXContentComposer::hMode2}, {"hMode3", &GXContentComposer::hMode3},
};

// The sizes mix the 800 × 480 slide and its half, a square, larger and portrait requests, and 333
// × 211, whose sides are not in the 5:3 ratio, so rounding while fitting would show up as a size
// one pixel off.
TEST_F(ComposerTest, EveryModeGivesExactlyTheRequestedSize)
{
    auto item = slide(solidImage({640, 480}, kRed));
    item->setDate(marchSeventh());
    item->setSerial(QStringLiteral("3/12"));
    item->setAlbum(album(QStringLiteral("Summer")));
    const QSize sizes[] = {{800, 480}, {400, 240}, {480, 480}, {1024, 768}, {600, 1000}, {480, 800}, {333, 211}};
    for (int mode = 0; mode <= 3; ++mode)
        for (QSize size : sizes) {
            const QImage image = composer(item, mode)->composedContentForResolution(size);
            EXPECT_EQ(image.size(), size) << "mode " << mode << " at " << size.width() << "x" << size.height();
        }
}

// Bad modes are tried with a good size and bad sizes with a good mode, so each null image has a
// single cause.
TEST_F(ComposerTest, ModesOutsideZeroToThreeComposeNothing)
{
    auto item = slide(solidImage({640, 480}, kRed));
    for (int mode : {4, -1, 100})
        EXPECT_TRUE(composer(item, mode)->composedContentForResolution({800, 480}).isNull()) << mode;
    EXPECT_TRUE(composer(item, 0)->composedContentForResolution({0, 0}).isNull());
    EXPECT_TRUE(composer(item, 0)->composedContentForResolution({-5, 10}).isNull());
}

TEST_F(ComposerTest, SmallRequestsShowTheReferenceSlideScaledDown)
{
    auto item = slide(solidImage({800, 480}, kRed));
    auto c = composer(item, 0);
    const QImage full = c->composedContentForResolution({800, 480});
    const QImage half = c->composedContentForResolution({400, 240});
    ASSERT_EQ(half.size(), QSize(400, 240));
    EXPECT_TRUE(near(half.pixel(200, 120), kRed));
    EXPECT_TRUE(near(full.pixel(400, 240), kRed));

    // A square request is portrait: 480 × 800 fitted to 288 × 480 with
    // transparent bars 96 wide on both sides.
    const QImage square = c->composedContentForResolution({480, 480});
    // The factor is 480 / 800 = 0.6, which makes the slide 480 × 0.6 = 288 wide and leaves (480 -
    // 288) / 2 = 96 on each side. The slide covers columns 96 to 383, and the four probes sit on
    // either side of its two edges.
    ASSERT_EQ(square.size(), QSize(480, 480));
    EXPECT_EQ(qAlpha(square.pixel(95, 240)), 0);
    EXPECT_EQ(qAlpha(square.pixel(96, 240)), 255);
    EXPECT_EQ(qAlpha(square.pixel(383, 240)), 255);
    EXPECT_EQ(qAlpha(square.pixel(384, 240)), 0);
}

// Equal cache keys mean that the result shares the pixels of the input, so an image that already
// fits is handed back and not redrawn. Comparing pixels alone would not show this.
TEST_F(ComposerTest, FittingAnImageOfTheRequestedSizeKeepsIt)
{
    const QImage image = solidImage({800, 480}, kRed);
    EXPECT_EQ(GXContentComposer::fitImage(image, {800, 480}).cacheKey(), image.cacheKey());
    EXPECT_TRUE(GXContentComposer::fitImage(QImage(), {800, 480}).isNull());
    // The picture keeps its 100 × 50 and is centred, so its left edge is at (800 - 100) / 2 = 350;
    // column 349 is still transparent.
    const QImage small = GXContentComposer::fitImage(solidImage({100, 50}, kRed), {800, 480});
    ASSERT_EQ(small.size(), QSize(800, 480));
    EXPECT_TRUE(near(small.pixel(400, 240), kRed));
    EXPECT_EQ(qAlpha(small.pixel(349, 240)), 0); // never enlarged
    EXPECT_TRUE(near(small.pixel(350, 240), kRed));
}

// At its own size the 300 × 200 picture starts at (800 - 300) / 2 = 250 and (480 - 200) / 2 = 140.
// Doubled to 600 × 400 it starts at 100 and 40. Settings 1 and 2 both double it, while 5, a value
// outside the known ones here, acts like 0.
TEST_F(ComposerTest, SmartZoomDoublesASmallPictureUnlessItIsOff)
{
    auto item = slide(solidImage({300, 200}, kRed));
    const struct {
        int setting;
        QRect picture; // y-down
    } cases[] = {
        {0, {250, 140, 300, 200}},
        {1, {100, 40, 600, 400}},
        {2, {100, 40, 600, 400}},
        {5, {250, 140, 300, 200}},
    };
    for (const auto& c : cases) {
        setting(kSmartZoomIn, kGeneric, c.setting);
        const QImage canvas = composer(item)->renderImageByResolution({800, 480});
        ASSERT_EQ(canvas.size(), QSize(800, 480));
        const QRect r = c.picture;
        // Probes lie two pixels inside two opposite corners and two pixels outside the left and
        // top edges, so a picture that is too small, too large or shifted fails, while a soft edge
        // does not.
        EXPECT_TRUE(near(canvas.pixel(r.left() + 2, r.top() + 2), kRed)) << c.setting;
        EXPECT_TRUE(near(canvas.pixel(r.right() - 2, r.bottom() - 2), kRed)) << c.setting;
        EXPECT_TRUE(near(canvas.pixel(r.left() - 2, r.center().y()), kBlack)) << c.setting;
        EXPECT_TRUE(near(canvas.pixel(r.center().x(), r.top() - 2), kBlack)) << c.setting;
    }
    // Without a picture the canvas is black.
    const QImage empty = composer(slide())->renderImageByResolution({800, 480});
    EXPECT_TRUE(near(empty.pixel(400, 240), kBlack));
}

TEST_F(ComposerTest, TheUsersRotationTurnsThePicture)
{
    // Smart zoom is switched off because the fixture turns it on, and a doubled picture would not
    // match the numbers below. Turned by 90 degrees, 300 × 200 becomes 200 × 300, centred at
    // columns 300 to 499 and rows 90 to 389. The picture is one plain colour, so the test proves
    // the swapped sides but not the direction of the turn.
    setting(kSmartZoomIn, kGeneric, 0);
    auto item = slide(solidImage({300, 200}, kRed));
    item->setRotateDegree(90);
    const QImage canvas = composer(item)->renderImageByResolution({800, 480});
    EXPECT_TRUE(near(canvas.pixel(302, 92), kRed));
    EXPECT_TRUE(near(canvas.pixel(497, 387), kRed));
    EXPECT_TRUE(near(canvas.pixel(297, 240), kBlack));
    EXPECT_TRUE(near(canvas.pixel(400, 87), kBlack));
}

TEST_F(ComposerTest, ModeThreeFitsThePictureBesideThePanel)
{
    auto item = slide(solidImage({1600, 1200}, kRed));
    const QImage image = composer(item, 3)->composedContentForResolution({800, 480});
    // 528 × 396 centred in {0, 0, 528, 480}: y from 42 to 438.
    EXPECT_TRUE(near(image.pixel(264, 40), kBlack));
    EXPECT_TRUE(near(image.pixel(264, 44), kRed));
    EXPECT_TRUE(near(image.pixel(264, 436), kRed));
    EXPECT_TRUE(near(image.pixel(264, 440), kBlack));
    // The picture's right edge is at 528, so 525 is still red and 531 already lies on the black
    // beside it.
    EXPECT_TRUE(near(image.pixel(525, 240), kRed));
    EXPECT_TRUE(near(image.pixel(531, 240), kBlack));
}

// The same composer draws before and after the change, and the images are compared pixel for
// pixel, so any use of the direction while composing would show.
TEST_F(ComposerTest, TheDirectionFlagChangesNoPixel)
{
    auto item = slide(solidImage({640, 480}, kRed));
    item->setSerial(QStringLiteral("1/2"));
    item->setDate(marchSeventh());
    for (int mode = 0; mode <= 3; ++mode) {
        auto c = composer(item, mode);
        const QImage before = c->composedContentForResolution({800, 480});
        c->setDirection(1);
        EXPECT_EQ(c->direction(), 1);
        EXPECT_EQ(c->composedContentForResolution({800, 480}), before) << mode;
    }
}

TEST_F(ComposerTest, TheSourceDrawsItsOwnSlidesWhateverTheMode)
{
    // Mode 4 has no layout of its own and would give a null image, so getting blue there proves
    // that the source is asked before the mode is looked at. The answer is twice the requested
    // size, which also shows that it is fitted down to 800 × 480.
    source->drawsSlides = true;
    source->answer = solidImage({1600, 960}, QColor(0, 0, 255));
    auto item = slide(solidImage({640, 480}, kRed));
    item->setShouldUseCustomLayout(true);
    for (int mode : {0, 3, 4}) {
        const QImage image = composer(item, mode)->composedContentForResolution({800, 480});
        ASSERT_EQ(image.size(), QSize(800, 480)) << mode;
        EXPECT_TRUE(near(image.pixel(400, 240), QColor(0, 0, 255))) << mode;
    }
    EXPECT_EQ(source->asked, QSizeF(800, 480));

    // Not asked when the slide does not want it.
    const int calls = source->composeCalls;
    // Only the slide's flag changes here; the source would still draw. The unchanged counter shows
    // that it was not even called, which the red pixel alone could not tell.
    item->setShouldUseCustomLayout(false);
    EXPECT_TRUE(near(composer(item, 0)->composedContentForResolution({800, 480}).pixel(400, 240), kRed));
    EXPECT_EQ(source->composeCalls, calls);
}

// The three cases fail at different points: the source returns a null image, says that it does not
// draw slides, or throws. Each must end in the ordinary layout, red in mode 0, and in a null image
// in mode 4, where there is no layout to fall back on.
TEST_F(ComposerTest, WithoutTheSourcesSlideTheModesLayoutStandsIn)
{
    auto item = slide(solidImage({640, 480}, kRed));
    item->setShouldUseCustomLayout(true);
    const struct {
        const char* what;
        bool draws, throws;
    } cases[] = {
        {"answers nothing", true, false},
        {"does not draw slides", false, false},
        {"throws", true, true},
    };
    for (const auto& c : cases) {
        source->drawsSlides = c.draws;
        source->throwsWhenDrawing = c.throws;
        source->answer = QImage();
        EXPECT_TRUE(near(composer(item, 0)->composedContentForResolution({800, 480}).pixel(400, 240), kRed)) << c.what;
        EXPECT_TRUE(composer(item, 4)->composedContentForResolution({800, 480}).isNull()) << c.what;
    }
    // The exception does not reach the caller, so the log is the only trace of it.
    EXPECT_TRUE(logLines().join('\n').contains(QStringLiteral("source drawing failed")));

    // A channel whose source is not loaded.
    auto orphan = slide(solidImage({640, 480}, kRed));
    auto info = GXChannelInfo::channelInfo();
    // The fixture's lookup knows only SlideSource's UUID and answers null for this one, so the
    // composer has to manage without a source although the slide asks for a custom layout.
    info->setPictroveUUID(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    orphan->setChannel(GXChannel::channelWithChannelInfo(info, pw::test::bareServices()));
    orphan->setShouldUseCustomLayout(true);
    EXPECT_TRUE(near(composer(orphan, 0)->composedContentForResolution({800, 480}).pixel(400, 240), kRed));
}

// The failure is provoked by three routes: each layout called directly, also with a size of the
// other orientation, the choice by mode, and the bare canvas. All of them must turn the exception
// into a null image, not a half-drawn one, and must not let it out to the caller.
TEST_F(ComposerTest, AFailingSlideGivesNoImageInAnyLayout)
{
    // Built directly and not with slide(), because the overridden mainImage() is needed; the
    // channel therefore has to be set by hand.
    auto failing = std::make_shared<FailingSlide>(config.get());
    failing->setChannel(channel(QStringLiteral("Beach")));
    failing->setDate(marchSeventh());
    auto c = composer(failing);
    for (const auto& l : kLayouts) {
        for (QSize size : {QSize(800, 480), QSize(480, 800), QSize(400, 240)})
            EXPECT_TRUE(((*c).*(l.layout))(size).isNull()) << l.name;
    }
    for (int mode = 0; mode <= 3; ++mode)
        EXPECT_TRUE(composer(failing, mode)->composedContentForResolution({800, 480}).isNull()) << mode;
    EXPECT_TRUE(c->renderImageByResolution({800, 480}).isNull());
    const QString log = logLines().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("picture went away"))) << log.toStdString();
}

// The date was made in UTC+1, the zone that services() gives the composer, so 14:05 stays 14:05 on
// any machine. One composer is kept while the settings change, which shows that it reads them at
// each call and not once when it is made.
TEST_F(ComposerTest, DateTextFollowsTheSettings)
{
    auto item = slide();
    item->setDate(marchSeventh());
    auto c = composer(item);
    EXPECT_EQ(c->composeDateString(), QStringLiteral("07/03/2009 02:05PM")); // both settings absent
    setting(kDateFormat, kPlaybackManager, 2);
    setting(kTimeFormat, kPlaybackManager, 1);
    EXPECT_EQ(c->composeDateString(), QStringLiteral("2009/03/07 14:05"));
    // Date format 3 turns off the whole text, the time included, although the time format is still
    // set. A slide without a date gives the same null string.
    setting(kDateFormat, kPlaybackManager, 3);
    EXPECT_TRUE(c->composeDateString().isNull());
    EXPECT_TRUE(composer(slide())->composeDateString().isNull());
}

// The date box of mode 0 landscape, y-down: {602, 444, 170, 36}.
const QRect kDateBox(602, 444, 170, 36);

// These slides have no picture, so the canvas is black and any bright pixel in the box belongs to
// the text. An undated slide serves as the reference for both ways of hiding the date.
TEST_F(ComposerTest, TheDateIsDrawnOnlyWhenShownAndKnown)
{
    auto dated = slide();
    dated->setDate(marchSeventh());
    const QImage shown = composer(dated)->composedContentForResolution({800, 480});
    const QRect bounds = brightBounds(shown, kDateBox);
    ASSERT_FALSE(bounds.isEmpty());
    // The box ends at 602 + 170 = 772, so the text may stop at most about ten pixels short of it,
    // which leaves room for the margin of the last glyph.
    EXPECT_GE(bounds.right(), 762); // right-aligned
    EXPECT_LE(bounds.top(), 452);   // from the box's top

    const QImage undated = composer(slide())->composedContentForResolution({800, 480});
    EXPECT_EQ(brightPixels(undated, kDateBox), 0);

    setting(kDateTimeDisplay, kGeneric, false);
    EXPECT_EQ(composer(dated)->composedContentForResolution({800, 480}), undated);
    // Showing is switched on again first; otherwise the date would be missing because of that
    // setting, and format 3 would go untested.
    setting(kDateTimeDisplay, kGeneric, true);
    setting(kDateFormat, kPlaybackManager, 3);
    EXPECT_EQ(composer(dated)->composedContentForResolution({800, 480}), undated);
}

// Both slides share picture, channel title and settings and differ only in the date, so any
// difference between the images must come from drawing it. Each layout is called with a size of
// its own orientation.
TEST_F(ComposerTest, NoLayoutDrawsTheDateWhenItIsNotShown)
{
    auto dated = slide(solidImage({640, 480}, kRed));
    dated->setDate(marchSeventh());
    auto undated = slide(solidImage({640, 480}, kRed));
    setting(kDateTimeDisplay, kGeneric, false);
    for (const auto& layout : kLayouts) {
        const QSize size = layout.name[0] == 'h' ? QSize(800, 480) : QSize(480, 800);
        EXPECT_EQ((composer(dated).get()->*layout.layout)(size), (composer(undated).get()->*layout.layout)(size))
            << layout.name;
    }
}

TEST_F(ComposerTest, ModeOnePrintsChannelAndSourceAboveTheRuleAndPositionAtRight)
{
    auto item = slide();
    item->setSerial(QStringLiteral("3/12"));
    const QImage image = composer(item, 1)->composedContentForResolution({800, 480});
    // y-down: the channel box {28, 411, 634, 25}, the position box {686, 411, 86, 25}, the rule at 435.5.
    const QRect channel = brightBounds(image, QRect(0, 380, 680, 55));
    // Both search areas end at row 434, so the white rule from row 435 is not measured as text.
    // They meet at x = 680, which keeps the channel text and the position apart.
    ASSERT_FALSE(channel.isEmpty());
    EXPECT_GE(channel.left(), 28);
    EXPECT_LE(channel.left(), 32);
    EXPECT_GE(channel.top(), 411);
    EXPECT_LE(channel.bottom(), 435); // stands just above the rule
    const QRect position = brightBounds(image, QRect(680, 380, 120, 55));
    ASSERT_FALSE(position.isEmpty());
    EXPECT_GE(position.left(), 686);
    // The position box ends at 686 + 86 = 772; ink within six pixels of that edge shows that the
    // text is set to the right.
    EXPECT_GE(position.right(), 766);
    EXPECT_LE(position.right(), 772);
    // The strip is two rows of 744 pixels because the rule lies at 435.5 and may fall on either
    // row. More than 700 bright pixels means nearly one full row.
    EXPECT_GT(brightPixels(image, QRect(28, 435, 744, 2)), 700); // the white rule
}

// An album called "Untitled" counts as having no name, so the slide's title takes its place. The
// second slide has a real album name and a different title, so equal images prove both that the
// title stands in for the placeholder and that it does not replace a real name.
TEST_F(ComposerTest, ModeOneShowsTheSlidesTitleForThePlaceholderAlbum)
{
    auto placeholder = slide();
    placeholder->setTitle(QStringLiteral("Sunset"));
    placeholder->setAlbum(album(QStringLiteral("Untitled")));
    auto named = slide();
    named->setTitle(QStringLiteral("Other"));
    named->setAlbum(album(QStringLiteral("Sunset")));
    const QImage a = composer(placeholder, 1)->composedContentForResolution({800, 480});
    EXPECT_EQ(a, composer(named, 1)->composedContentForResolution({800, 480}));
    // Two blank boxes would also be equal, so this makes sure that something was printed.
    EXPECT_GT(brightPixels(a, QRect(28, 444, 550, 36)), 0);
    // No album: nothing in the album box.
    EXPECT_EQ(brightPixels(composer(slide(), 1)->composedContentForResolution({800, 480}), QRect(28, 444, 550, 36)), 0);
}

// While nameByChannel holds a value the source reports a name per channel, and that one must win
// over "Generic". The same picture must then come from the plain name "Photos". The last
// comparison shows that the source name is visible in the image at all, without which the equality
// would prove nothing.
TEST_F(ComposerTest, TheSourceNameMayDependOnTheChannel)
{
    source->name = QStringLiteral("Generic");
    source->nameByChannel = QStringLiteral("Photos");
    const QImage byChannel = composer(slide(), 1)->composedContentForResolution({800, 480});
    source->nameByChannel.reset();
    source->name = QStringLiteral("Photos");
    EXPECT_EQ(composer(slide(), 1)->composedContentForResolution({800, 480}), byChannel);
    source->name = QStringLiteral("Generic");
    EXPECT_NE(composer(slide(), 1)->composedContentForResolution({800, 480}), byChannel);
}

// A short text must leave the upper line empty, so it stands on the lower line and a longer one
// grows upwards. The long text has 60 × 13 = 780 characters, far more than two lines hold, so a
// missing limit would put ink in the rows above 388.
TEST_F(ComposerTest, ModeTwoSetsAShortTextOnOneLineAndALongOneOnTwo)
{
    // y-down at 800 × 480: the two-line box spans 388-436, the one-line box 412-436.
    auto shortText = slide();
    shortText->setDescription(QStringLiteral("A quiet beach"));
    const QImage one = composer(shortText, 2)->composedContentForResolution({800, 480});
    EXPECT_GT(brightPixels(one, QRect(28, 412, 744, 24)), 0);
    EXPECT_EQ(brightPixels(one, QRect(28, 380, 744, 30)), 0);

    auto longText = slide();
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("sand and sea ");
    longText->setDescription(words);
    const QImage two = composer(longText, 2)->composedContentForResolution({800, 480});
    EXPECT_GT(brightPixels(two, QRect(28, 388, 744, 22)), 0);
    EXPECT_GT(brightPixels(two, QRect(28, 412, 744, 24)), 0);
    EXPECT_EQ(brightPixels(two, QRect(28, 300, 744, 80)), 0); // never a third line
}

// An empty text, bare markup and the EXIF sentinel all strip to nothing, and each must give
// exactly the picture of a slide that has only the title. The last slide has no title, so there
// the word can only come from the description with its tags removed.
TEST_F(ComposerTest, ModeTwoFallsBackToTheTitle)
{
    auto byTitle = slide();
    byTitle->setTitle(QStringLiteral("Harbour"));
    const QImage expected = composer(byTitle, 2)->composedContentForResolution({480, 800});
    EXPECT_GT(brightPixels(expected, QRect(28, 699, 424, 48)), 0);
    for (const char* description : {"", "<br><p></p>", "<YieldToExif>"}) {
        auto item = slide();
        item->setTitle(QStringLiteral("Harbour"));
        item->setDescription(QString::fromLatin1(description));
        EXPECT_EQ(composer(item, 2)->composedContentForResolution({480, 800}), expected) << description;
    }
    auto marked = slide();
    marked->setDescription(QStringLiteral("<b>Harbour</b>"));
    EXPECT_EQ(composer(marked, 2)->composedContentForResolution({480, 800}), expected);
}

// The exposure time is zero and no ISO speed is given, so the test also covers values that cannot
// be printed in the usual way. The facts box starts at 636 with rows 20 high; the camera row is
// the second, at 656, followed by 676 and 696.
TEST_F(ComposerTest, ModeThreeShowsExifFactsOnlyWhenTheSlideYieldsToThem)
{
    const pw::Value exif(pw::Dictionary{
        {"PixelWidth", 3000},
        {"PixelHeight", 2000},
        {"{TIFF}", pw::Dictionary{{"Model", "K-200"}}},
        {"{Exif}", pw::Dictionary{{"ExposureTime", 0.0}, {"FNumber", 2.8}}},
    });
    // y-down facts box at 480 × 800: {28, 636, 424, 111}.
    const QRect facts(28, 636, 424, 111);
    auto yielding = slide();
    yielding->setDescription(QString::fromLatin1(GXContent::kYieldToExif));
    yielding->setExif(exif);
    const QImage withFacts = composer(yielding, 3)->composedContentForResolution({480, 800});
    // Five facts: rows of camera, exposure/resolution and aperture/ISO.
    EXPECT_GT(brightPixels(withFacts, QRect(28, 656, 424, 20)), 0);
    EXPECT_GT(brightPixels(withFacts, QRect(28, 676, 207, 20)), 0);
    // This is the right half of the last row, the ISO column: it must show something even though
    // the dictionary has no ISO speed.
    EXPECT_GT(brightPixels(withFacts, QRect(240, 696, 207, 20)), 0);

    // Without EXIF the sentinel strips to nothing and the title is printed instead.
    auto titled = slide();
    titled->setDescription(QString::fromLatin1(GXContent::kYieldToExif));
    titled->setTitle(QStringLiteral("Harbour"));
    auto plain = slide();
    plain->setDescription(QStringLiteral("Harbour"));
    const QImage a = composer(titled, 3)->composedContentForResolution({480, 800});
    EXPECT_EQ(a, composer(plain, 3)->composedContentForResolution({480, 800}));
    EXPECT_GT(brightPixels(a, facts), 0);
    // The title and the facts share one box, so ink there does not tell which was printed; this
    // comparison does.
    EXPECT_NE(a, withFacts);
}

// The expected image is composed on one thread before the others start, so a result spoilt by
// shared state inside the composer shows up as a difference. A fresh composer for each mode keeps
// the modes apart.
TEST_F(ComposerTest, OneComposerServesSeveralThreadsAtOnce)
{
    auto item = slide(solidImage({1200, 800}, kRed));
    item->setSerial(QStringLiteral("3/12"));
    item->setDate(marchSeventh());
    item->setAlbum(album(QStringLiteral("Summer")));
    item->setDescription(QStringLiteral("Sand and sea"));
    for (int mode = 0; mode <= 3; ++mode) {
        auto c = composer(item, mode);
        const QImage expected = c->composedContentForResolution({800, 480});
        // The vector has its full size before the threads start, and each thread writes only its
        // own element, so no lock is needed. The index is captured by value because the loop goes
        // on changing it.
        std::vector<QImage> results(4);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < results.size(); ++i)
            threads.emplace_back([&, i] { results[i] = c->composedContentForResolution({800, 480}); });
        // The threads hold references to `c` and `results`, so they must be joined before the
        // results are read and before either goes out of scope.
        for (auto& t : threads)
            t.join();
        for (const QImage& r : results)
            EXPECT_EQ(r, expected) << mode;
    }
}

} // namespace
