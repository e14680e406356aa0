// A few finished slides held against golden pictures, to catch drawing
// regressions that the box tests cannot see (fonts, shadows, rules, fitting).
// The goldens are made by this file's own fixture: run the test with
// PW_UPDATE_GOLDEN=1 to write them anew into the source tree, then look at them.

#include "ComposerFixture.h"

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

struct Comparison {
    double meanDifference = 0; // per channel, 0-255
    double farOffShare = 0;    // pixels off by more than 64 in some channel
};

Comparison compare(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    long farOff = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d[] = {std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                             std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))};
            sum += d[0] + d[1] + d[2] + d[3];
            farOff += (*std::max_element(std::begin(d), std::end(d)) > 64) ? 1 : 0;
        }
    }
    const double pixels = double(x.width()) * x.height();
    return {sum / (pixels * 4), double(farOff) / pixels};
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

    void expectMatchesGolden(const QImage& actual, const char* name)
    {
        ASSERT_FALSE(actual.isNull()) << name;
        const QString path = QStringLiteral(PW_COMPOSER_GOLDEN_DIR "/%1.png").arg(QLatin1String(name));
        if (qEnvironmentVariableIntValue("PW_UPDATE_GOLDEN") == 1) {
            QDir().mkpath(QStringLiteral(PW_COMPOSER_GOLDEN_DIR));
            ASSERT_TRUE(actual.save(path, "PNG")) << path.toStdString();
            return;
        }
        QImage golden(path);
        ASSERT_FALSE(golden.isNull()) << "no golden " << path.toStdString() << "; run with PW_UPDATE_GOLDEN=1";
        ASSERT_EQ(actual.size(), golden.size()) << name;
        const Comparison c = compare(actual, golden);
        const bool matches = c.meanDifference <= 2.0 && c.farOffShare <= 0.005;
        if (!matches) {
            const QString out = QDir::temp().filePath(QStringLiteral("%1-actual.png").arg(QLatin1String(name)));
            actual.save(out, "PNG");
            ADD_FAILURE() << name << " differs from its golden: mean " << c.meanDifference << ", far off "
                          << c.farOffShare * 100 << "% of pixels; this run's picture is " << out.toStdString();
        }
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
