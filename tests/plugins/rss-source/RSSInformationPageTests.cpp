// The information pages of rss-source's page mode: their size for a
// requested size, the choice of arrangement, the header with the feed's logo,
// the caption shade, and two finished pages held against golden pictures.
// The goldens are made by this file's own fixture: run the test with
// PW_UPDATE_GOLDEN=1 to write them anew into the source tree, then look at them.

#include "RSSTestSupport.h"

#include "PTRSS.h"
#include "RSSContentParameter.h"
#include "RSSInformationPage.h"

#include "gxaddon/GXLog.h"
#include "gxrss/GXRSSImage.h"
#include "platform/Image.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

#ifndef PW_RSS_GOLDEN_DIR
#error "PW_RSS_GOLDEN_DIR must name the folder of the golden pictures"
#endif

namespace {

// A picture with gradients and hard edges, so that fitting and drawing show.
pw::Image::Ptr harbourPicture(QSize size = QSize(640, 400))
{
    // All shapes scale with the size. At 640×400 the sun is centred at (467.2, 120) with a radius
    // of 60, and the ground covers the rows from 300 down.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(230, 200, 120));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 240, 80));
    p.drawEllipse(QPointF(size.width() * 0.73, size.height() * 0.3), size.height() * 0.15, size.height() * 0.15);
    p.setBrush(QColor(20, 60, 40));
    p.drawRect(0, size.height() * 3 / 4, size.width(), size.height() / 4);
    // Painting has to be finished before the image is handed on.
    p.end();
    return pw::Image::fromImage(image);
}

// Compares red, green and blue separately and ignores alpha. The tolerance is inclusive: with 8, a
// red of 208 still passes for 216, but 207 does not.
bool near(QRgb pixel, QColor colour, int tolerance = 8)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Draws pages directly from content items, without a host. The server is there for the feed's
// logo, which is fetched while a page is drawn.
class InformationPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started);
        // The sink is set through a static call and would outlast the test, so TearDown takes it
        // away again. GoogleTest runs TearDown even when the ASSERT above has failed.
        GXLog::setSink([](const QString&) {});
    }
    void TearDown() override { GXLog::setSink(nullptr); }

    // A content item as retrieval makes it: the parameter in its userInfo.
    GXContent::Ptr content(pw::Image::Ptr picture, const QString& title, const QString& text,
                           const QUrl& logo = QUrl(), QDateTime date = QDateTime(QDate(2009, 3, 7), QTime(18, 30)))
    {
        // The feed's title and logo reach the page only through the records in the parameter,
        // while picture and date are set on the content itself. The item's title and text go both
        // ways.
        GXRSSChannel::Ptr channel = GXRSSChannel::channel();
        channel->setTitle(QStringLiteral("Harbour Photos"));
        // With the default empty address the channel gets no image at all, which stands for a feed
        // without a logo.
        if (!logo.isEmpty()) {
            GXRSSImage::Ptr image = GXRSSImage::image();
            image->setUrl(logo);
            channel->setImage(image);
        }
        GXRSSItem::Ptr item = GXRSSItem::item();
        item->setTitle(title);
        item->setDescription(text);
        const pw::Value parameter = RSSContentParameter::parameter(
            RSSContentParameter::channelRecord(*channel, "load"), RSSContentParameter::itemRecord(*item, "load"), 3,
            12, 0, QUrl(), QUrl());
        GXContent::Ptr c = GXContent::content();
        c->setMainImage(std::move(picture));
        c->setTitle(title);
        c->setDescription(text);
        c->setDate(date);
        c->setUserInfo(parameter);
        return c;
    }

    QUrl logo() const { return server.url("/logo.png"); }

    static void expectMatchesGolden(const QImage& actual, const char* name)
    {
        // The folder macro must expand to a string literal, because QStringLiteral accepts nothing
        // else.
        pw::test::expectMatchesGolden(actual, QStringLiteral(PW_RSS_GOLDEN_DIR), name);
    }

    rsstest::FeedServer server;
};

} // namespace

TEST_F(InformationPage, APageHasTheLargestFiveByThreeSizeThatFitsUnlessItHoldsTheFullPage)
{
    // A request that holds 800×480 or 480×800 is kept whole, as 1024×768 is. Smaller ones shrink
    // to 5:3 or, when upright, 3:5: 400×300 becomes 400 × 3/5 = 240 high, and 300×600 becomes 300
    // × 5/3 = 500 high. A small square counts as upright, so 500×500 gives 300×500.
    const struct {
        QSize requested;
        QSize page;
    } cases[] = {
        {{800, 480}, {800, 480}}, {{1024, 768}, {1024, 768}}, {{400, 300}, {400, 240}}, {{300, 600}, {300, 500}},
        {{500, 500}, {300, 500}}, {{900, 900}, {900, 900}},   {{480, 800}, {480, 800}}, {{120, 72}, {120, 72}},
    };
    const GXContent::Ptr item = content(harbourPicture(), "Boats", "Two boats.");
    for (const auto& c : cases) {
        // The computed size and the size of the drawn page are checked separately, so the two
        // cannot drift apart.
        EXPECT_EQ(RSSInformationPage::findMaxAvailableSize(QSizeF(c.requested)).toSize(), c.page) << c.requested.width();
        EXPECT_EQ(RSSInformationPage::composedContent(item, QSizeF(c.requested)).size(), c.page) << c.requested.width();
    }
    // 900×900 is drawn as a landscape page: the header spans the top, the
    // picture fills the square under it.
    const QImage square = RSSInformationPage::composedContent(item, QSizeF(900, 900));
    EXPECT_TRUE(near(square.pixel(450, 2), Qt::white));
    // Missing content or a side of zero gives a null image, which callers have to expect.
    EXPECT_TRUE(RSSInformationPage::composedContent(nullptr, QSizeF(800, 480)).isNull());
    EXPECT_TRUE(RSSInformationPage::composedContent(item, QSizeF(0, 480)).isNull());
}

TEST_F(InformationPage, ThePictureSizeAndTheTextLengthChooseTheArrangement)
{
    // The pairs sit on the limits. A side of 59 leads to layout 3 whatever the text, while 60×60
    // may still get layout 1. From 130 characters on, layout 1 gives way to 2 for a picture 201
    // wide, but to 3 for one of 150×150. Without a picture, 200 characters switch from layout 5 to
    // 4.
    const struct {
        QSize picture; // empty: no picture
        int textLength;
        int layout;
    } cases[] = {
        {{59, 400}, 10, 3},   {{400, 59}, 500, 3},  {{300, 300}, 129, 1}, {{300, 300}, 130, 2},
        {{150, 150}, 130, 3}, {{201, 100}, 130, 2}, {{60, 60}, 0, 1},     {{}, 199, 5},
        {{}, 200, 4},         {{}, 0, 5},
    };
    for (const auto& c : cases) {
        GXContent::Ptr item = GXContent::content();
        // A default QSize is invalid and counts as empty, so these rows leave the main image
        // unset. A failure message shows them as -1x-1.
        if (!c.picture.isEmpty()) {
            QImage image(c.picture, QImage::Format_RGB32);
            image.fill(Qt::gray);
            item->setMainImage(pw::Image::fromImage(image));
        }
        item->setDescription(QString(c.textLength, QLatin1Char('x')));
        // The choice depends on the content alone; the requested page size is not passed in.
        EXPECT_EQ(RSSInformationPage::chooseLayout(*item), c.layout)
            << c.picture.width() << "x" << c.picture.height() << " with " << c.textLength;
    }
}

TEST_F(InformationPage, TheFeedsLogoIsFittedIntoTheHeaderAndFetchedForEveryPage)
{
    const GXContent::Ptr item = content(harbourPicture(), "Boats", "Two boats.", logo());
    const QImage page = RSSInformationPage::composedContent(item, QSizeF(800, 480));
    const QColor logoColour(200, 60, 40);
    // 176×62 drawn 31 high is 88 wide, from x = 29, in rows 5 to 36 of the header.
    EXPECT_TRUE(near(page.pixel(31, 20), logoColour));
    // The logo ends at 29 + 88 = 117, so column 115 is still inside and column 120 is already
    // outside.
    EXPECT_TRUE(near(page.pixel(115, 20), logoColour));
    EXPECT_FALSE(near(page.pixel(120, 20), logoColour)) << "the logo is 88 wide";
    EXPECT_FALSE(near(page.pixel(60, 3), logoColour)) << "it stands on the header's lower edge";
    // The page itself is dropped. Drawing it again only has to cause a second request, which shows
    // that the logo is not kept between pages.
    RSSInformationPage::composedContent(item, QSizeF(800, 480));
    EXPECT_EQ(server.requestsTo("/logo.png").size(), 2u);

    // A logo on the local disk is never read.
    pw::test::TempDir dir;
    // The file has the size and colour that the checks above expect of the served logo, so it
    // would show in the same place if it were read.
    ASSERT_TRUE(pw::test::writeFile(dir.file("logo.png"), rsstest::encodedPicture(QSize(176, 62), "png", logoColour)));
    const QImage local = RSSInformationPage::composedContent(
        content(harbourPicture(), "Boats", "Two boats.", QUrl::fromLocalFile(dir.file("logo.png"))), QSizeF(800, 480));
    // Row 30 lies within the logo's rows 5 to 36, and the columns cover its full width of 88.
    for (int x = 29; x < 117; x += 4)
        EXPECT_FALSE(near(local.pixel(x, 30), logoColour)) << x;
}

TEST_F(InformationPage, TheCaptionShadeIsAsHighAsItsTexts)
{
    // The shade halves the band's colour: 216, 218, 220 become 108, 109, 110.
    const QColor band(216, 218, 220);
    const QColor shaded(108, 109, 110);
    // Landscape 800×480: the title takes 17 + 33 + 17, the text 60 + 17 more.
    const struct {
        const char* title;
        const char* text;
        // A lone title gives 17 + 33 + 17 = 67, a lone text 17 + 60 + 17 = 94, and both together
        // 67 + 60 + 17 = 144, as they share the gap between them.
        int shade;
    } cases[] = {
        {"Boats", "", 67},
        {"", "Two boats.", 94},
        {"Boats", "Two boats.", 144},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const QImage page = RSSInformationPage::composedContent(
            content(harbourPicture(), QString::fromUtf8(c.title), QString::fromUtf8(c.text)), QSizeF(800, 480));
        ASSERT_EQ(page.size(), QSize(800, 480));
        // Without a shade there is no shaded row to probe, and 480 - 0 + 2 would lie below the
        // image.
        if (c.shade > 0) {
            EXPECT_TRUE(near(page.pixel(5, 480 - c.shade + 2), shaded, 12)) << c.title << "|" << c.text;
        }
        // Just above the shade the band must be untouched. For a height of 144 the rows probed are
        // 338 and 333. Column 5 lies in the band beside the picture, so the picture's colours do
        // not interfere.
        EXPECT_TRUE(near(page.pixel(5, 480 - c.shade - 3), band)) << c.title << "|" << c.text;
    }
}

TEST_F(InformationPage, APageWithoutDateShowsNoDateAndStillHasItsFrame)
{
    auto headerRightIsBlank = [](const QImage& page) {
        // This rectangle lies inside the header, where the date is drawn. One pixel more than 30
        // away from white in any colour counts as writing.
        for (int y = 12; y < 34; ++y)
            for (int x = 600; x < 770; ++x)
                if (!near(page.pixel(x, y), Qt::white, 30))
                    return false;
        return true;
    };
    // The dated page comes first to prove that the rectangle really catches the date. Without it,
    // the check of the undated page could pass by looking in the wrong place.
    const QImage dated = RSSInformationPage::composedContent(content(nullptr, "", "Just words."), QSizeF(800, 480));
    EXPECT_FALSE(headerRightIsBlank(dated));
    const QImage undated =
        RSSInformationPage::composedContent(content(nullptr, "", "Just words.", QUrl(), QDateTime()), QSizeF(800, 480));
    EXPECT_TRUE(headerRightIsBlank(undated));
    EXPECT_TRUE(near(undated.pixel(400, 2), Qt::white)) << "the header";
    // With no picture and only 11 characters of text, the page gets layout 5.
    EXPECT_TRUE(near(undated.pixel(400, 100), QColor(216, 218, 220))) << "layout 5's band";
    EXPECT_TRUE(near(undated.pixel(400, 440), QColor(30, 28, 29))) << "its panel";
}

TEST_F(InformationPage, FinishedPagesMatchTheirGoldens)
{
    // The text has 30 characters, below the limit of 130, so the page uses layout 1. The request
    // of 400×300 comes out as 400×240, the size in the golden's name.
    const GXContent::Ptr shortText =
        content(harbourPicture(), "Evening at the harbour", "Boats come in as the sun sets.", logo());
    expectMatchesGolden(RSSInformationPage::composedContent(shortText, QSizeF(400, 300)), "rss-page1-400x240");

    // This text is well over 130 characters and the picture is large, which leads to layout 2. The
    // request is a full upright page and is kept at 480×800, so the two goldens cover both
    // orientations.
    const GXContent::Ptr longText = content(
        harbourPicture(), "Evening at the harbour",
        "Boats come in as the sun sets over the harbour wall, and the fishermen unload the day's catch onto "
        "the quay while the gulls circle overhead and the lamps along the pier come on one after another, "
        "until the whole waterfront glows against the darkening sky and the last ferry leaves for the islands.",
        logo());
    expectMatchesGolden(RSSInformationPage::composedContent(longText, QSizeF(480, 800)), "rss-page2-480x800");
}

TEST_F(InformationPage, ThePluginDrawsThePagesOfItsContentItems)
{
    // The plug-in object is made straight from its bundle path, with no host around it. The height
    // of 240 for a request of 400×300 shows that it follows the same size rule as
    // RSSInformationPage.
    PTRSS rss(rsstest::rssBundlePath());
    const QImage page = rss.composedContent(content(harbourPicture(), "Boats", "Two boats."), QSizeF(400, 300));
    EXPECT_EQ(page.size(), QSize(400, 240));
}
