// A few finished slides held against golden pictures, to catch drawing
// regressions that the box tests cannot see (fonts, shadows, rules, fitting).
// The goldens are made by this file's own fixture: run the test with
// PW_UPDATE_GOLDEN=1 to write them anew into the source tree, then look at them.

#include "ComposerFixture.h"

#include "support/GoldenImage.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

#ifndef PW_COMPOSER_GOLDEN_DIR
#error "PW_COMPOSER_GOLDEN_DIR must name the folder of the golden pictures"
#endif

namespace {

// A picture with gradients and hard edges, so that fitting and drawing show.
QImage goldenPicture()
{
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(230, 200, 120));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 240, 80));
    p.drawEllipse(QPointF(470, 120), 60, 60);
    p.setBrush(QColor(20, 60, 40));
    p.drawRect(0, 300, 640, 100);
    p.end();
    return image;
}

class ComposerGolden : public ComposerTest {
protected:
    GXTerminalContent::Ptr goldenSlide()
    {
        auto item = slide(goldenPicture());
        item->setTitle(QStringLiteral("Evening at the harbour"));
        item->setDescription(QStringLiteral("<p>Boats come in as the sun sets over the harbour wall, and the "
                                            "fishermen unload the day's catch onto the quay.</p>"));
        item->setSerial(QStringLiteral("3/12"));
        item->setDate(marchSeventh());
        item->setAlbum(album(QStringLiteral("Summer 2009")));
        return item;
    }

    static void expectMatchesGolden(const QImage& actual, const char* name)
    {
        pw::test::expectMatchesGolden(actual, QStringLiteral(PW_COMPOSER_GOLDEN_DIR), name);
    }
};

TEST_F(ComposerGolden, LandscapeModesScaledToHalfSize)
{
    auto item = goldenSlide();
    expectMatchesGolden(composer(item, 0)->composedContentForResolution({400, 240}), "composer-h0-400x240");
    expectMatchesGolden(composer(item, 1)->composedContentForResolution({400, 240}), "composer-h1-400x240");
    expectMatchesGolden(composer(item, 2)->composedContentForResolution({400, 240}), "composer-h2-400x240");
}

TEST_F(ComposerGolden, PortraitDescriptionPanel)
{
    expectMatchesGolden(composer(goldenSlide(), 3)->composedContentForResolution({240, 400}), "composer-v3-240x400");
}

TEST_F(ComposerGolden, LandscapeExifPanel)
{
    auto item = goldenSlide();
    item->setDescription(QString::fromLatin1(GXContent::kYieldToExif));
    item->setExif(pw::Dictionary{
        {"PixelWidth", 6000},
        {"PixelHeight", 4000},
        {"{TIFF}", pw::Dictionary{{"Model", "K-200"}}},
        {"{Exif}", pw::Dictionary{{"ExposureTime", 0.004}, {"FNumber", 2.8}, {"ISOSpeedRatings", pw::Array{200}}}},
    });
    expectMatchesGolden(composer(item, 3)->composedContentForResolution({400, 240}), "composer-h3-400x240");
}

} // namespace
