/*
 * Makes attributed strings from plain text and places text in a rectangle of a painter. drawInRect
 * measures the string for the painter's device, lets alignedRect choose a band from that height,
 * and leaves the drawing to the string itself. drawWrappedInRect lays out its own lines first and
 * then draws each as a separate attributed string, passing it through oneLine so that no break can
 * start another paragraph.
 */
#include "gxaddon/GXAttributedStringExtend.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <vector>

namespace GXAttributedStringExtend {

std::optional<GXAttributedString> attributedStringWithString(const QString& string)
{
    if (string.isNull())
        return std::nullopt;
    return GXAttributedString(string);
}

std::optional<GXAttributedString> attributedStringWithString(const QString& string, const GXTextAttributes& attributes)
{
    if (string.isNull())
        return std::nullopt;
    return GXAttributedString(string, attributes);
}

std::optional<GXAttributedString> attributedStringWithAttributedString(const std::optional<GXAttributedString>& string)
{
    return string;
}

QRectF alignedRect(const QRectF& rect, qreal textHeight, int valign)
{
    switch (valign) {
    case GXVerticalAlignMiddle:
        // For a rectangle at y 10 with height 100 and text 40 high, middle starts at y 40 and
        // bottom at y 70. Text taller than the rectangle is not limited here: at height 140,
        // middle starts at y -10, above the rectangle.
        return QRectF(rect.x(), rect.y() + (rect.height() - textHeight) / 2, rect.width(), textHeight);
    case GXVerticalAlignBottom:
        return QRectF(rect.x(), rect.y() + rect.height() - textHeight, rect.width(), textHeight);
    default:
        return rect;
    }
}

void drawInRect(const GXAttributedString& string, QPainter& painter, const QRectF& rect, int valign)
{
    const qreal h = string.size(painter.device()).height();
    string.draw(painter, alignedRect(rect, h, valign));
}

QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

void drawWrappedInRect(const QString& value, QPainter& painter, const QRectF& rect, const GXTextAttributes& attributes,
                       qreal lineSpacing)
{
    if (value.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const QFont font = attributes.font.value_or(QFont());
    // QTextLayout breaks lines only at a line separator.
    QString text = value;
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;

    struct Line {
        int start;
        int length;
        qreal y;
        qreal height;
    };
    std::vector<Line> lines;
    bool remains = false;
    QTextLayout layout(text, font, painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (qreal y = 0;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        if (y + line.height() > rect.height() + 0.01) {
            remains = true;
            break;
        }
        lines.push_back({line.textStart(), line.textLength(), y, line.height()});
        y += line.height() + lineSpacing;
    }
    layout.endLayout();

    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        QString shown = text.mid(l.start, l.length);
        // The last visible line is cut from all the text from its start onward. Its own wrapped
        // part already fits the width and would get no ellipsis.
        if (remains && i + 1 == lines.size())
            shown = QFontMetricsF(font, painter.device()).elidedText(oneLine(text.mid(l.start)), Qt::ElideRight, rect.width());
        GXAttributedString(oneLine(shown), attributes)
            .draw(painter, QRectF(rect.x(), rect.y() + l.y, rect.width(), l.height));
    }
}

} // namespace GXAttributedStringExtend
