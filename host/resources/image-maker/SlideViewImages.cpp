// The slide view's pictures: the default background (the logo shown while no
// slide is there) and the two images the transitions share.

#include "PWImageRecipe.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

namespace {

void logo(QPainter& painter, const QSizeF& s)
{
    // A frame-like emblem and the maker's name in light metal.
    const double h = s.height();
    const QRectF emblem(h * 0.1, h * 0.18, h * 0.64, h * 0.64);
    QLinearGradient metal(emblem.topLeft(), emblem.bottomRight());
    metal.setColorAt(0, QColor(120, 190, 255));
    metal.setColorAt(1, QColor(30, 90, 170));
    painter.setPen(Qt::NoPen);
    painter.setBrush(metal);
    painter.drawRoundedRect(emblem, h * 0.1, h * 0.1);
    painter.setBrush(QColor(10, 14, 24));
    const QRectF window = emblem.adjusted(h * 0.08, h * 0.08, -h * 0.08, -h * 0.08);
    painter.drawRoundedRect(window, h * 0.04, h * 0.04);
    // A hill and a sun inside.
    QPainterPath hill;
    hill.moveTo(window.bottomLeft());
    hill.cubicTo(QPointF(window.left() + window.width() * 0.3, window.top() + window.height() * 0.45),
                 QPointF(window.left() + window.width() * 0.6, window.top() + window.height() * 0.75), window.bottomRight());
    hill.closeSubpath();
    painter.setBrush(QColor(90, 170, 250));
    painter.drawPath(hill);
    painter.setBrush(QColor(255, 210, 110));
    painter.drawEllipse(QPointF(window.left() + window.width() * 0.7, window.top() + window.height() * 0.32),
                        window.width() * 0.11, window.width() * 0.11);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(int(h * 0.56));
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 112);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString name = QStringLiteral("TAVRO");
    const double x = emblem.right() + h * 0.22;
    const double baseline = h * 0.5 + metrics.capHeight() / 2;
    QPainterPath text;
    text.addText(QPointF(x, baseline), font, name);
    QLinearGradient silver(QPointF(0, baseline - metrics.capHeight()), QPointF(0, baseline));
    silver.setColorAt(0, QColor(250, 250, 255));
    silver.setColorAt(0.55, QColor(190, 200, 215));
    silver.setColorAt(1, QColor(235, 240, 250));
    painter.setBrush(silver);
    painter.drawPath(text);
}

// Light across a wave or a roll: dim at both ends, brightest a little past the middle.
void shading(QPainter& painter, const QSizeF& s)
{
    QLinearGradient light(QPointF(0, 0), QPointF(s.width(), 0));
    for (int i = 0; i <= 20; ++i) {
        const double u = i / 20.0;
        const double lum = 0.35 + 0.6 * std::exp(-std::pow((u - 0.55) / 0.22, 2));
        const int v = int(lum * 255);
        light.setColorAt(u, QColor(v, v, v));
    }
    painter.fillRect(QRectF(QPointF(), s), light);
}

// The back of a page: warm paper, a little darker towards one corner.
void blank(QPainter& painter, const QSizeF& s)
{
    QLinearGradient paper(QPointF(0, 0), QPointF(s.width(), s.height()));
    paper.setColorAt(0, QColor(248, 246, 240));
    paper.setColorAt(1, QColor(222, 218, 208));
    painter.fillRect(QRectF(QPointF(), s), paper);
    painter.setPen(QPen(QColor(0, 0, 0, 10), 1));
    for (int y = 4; y < s.height(); y += 6)
        painter.drawLine(QPointF(0, y), QPointF(s.width(), y));
}

} // namespace

PWImageRecipes slideViewImages()
{
    return {
        {QStringLiteral("tavro_logo.png"), QSize(360, 100), logo},
        {QStringLiteral("TEShading.png"), QSize(256, 8), shading},
        {QStringLiteral("TEBlank.png"), QSize(128, 128), blank},
    };
}
