#pragma once
// Pictures held against golden pictures ("<folder>/<name>.png"). Text may
// shift by a fraction of a pixel between font versions, so a picture matches
// while its mean difference (the largest of its channels' differences, per
// pixel) is at most 2 of 255 and at most 0.5 % of its pixels are far off (by
// more than 64). With PW_UPDATE_GOLDEN=1 in the environment the picture is
// written as the new golden instead. A picture that differs is kept in the
// temporary folder, to look at.
//
// Threading: the test's thread.

#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pw::test {

inline void expectMatchesGolden(const QImage& actual, const QString& folder, const char* name)
{
    ASSERT_FALSE(actual.isNull()) << name;
    const QString path = folder + QStringLiteral("/%1.png").arg(QLatin1String(name));
    if (qEnvironmentVariableIntValue("PW_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(folder);
        ASSERT_TRUE(actual.save(path, "PNG")) << path.toStdString();
        return;
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(golden.isNull()) << "no golden " << path.toStdString() << "; run with PW_UPDATE_GOLDEN=1";
    ASSERT_EQ(actual.size(), golden.size()) << name;
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    long farOff = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                    std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            sum += d;
            farOff += d > 64 ? 1 : 0;
        }
    }
    const double pixels = double(a.width()) * a.height();
    if (sum / pixels > 2.0 || farOff / pixels > 0.005) {
        const QString out = QDir::temp().filePath(QStringLiteral("%1-actual.png").arg(QLatin1String(name)));
        actual.save(out, "PNG");
        ADD_FAILURE() << name << " differs from its golden: mean " << sum / pixels << ", far off "
                      << farOff * 100.0 / pixels << "% of pixels; this run's picture is " << out.toStdString();
    }
}

} // namespace pw::test
