/*
 * Keeps a text with runs of attributes, measures it, and paints it with wrapping, tail truncation
 * and a blurred shadow. The runs stay sorted, do not overlap and together cover the whole text;
 * editing rebuilds them and then joins equal neighbours. Measuring and drawing share one path: the
 * text is split into paragraphs, each is laid out with its own part of the runs, and the layouts
 * are stacked by a running height. Drawing paints the shadow from those same layouts first and the
 * text over it.
 */
#include "gxaddon/GXAttributedString.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// Only the fields set in `other` overwrite; an unset field leaves the present value, so merging
// can't clear anything. Merging a lone colour into a bold font keeps the font.
void GXTextAttributes::merge(const GXTextAttributes& other)
{
    if (other.font)
        font = other.font;
    if (other.foregroundColor)
        foregroundColor = other.foregroundColor;
    if (other.paragraphStyle)
        paragraphStyle = other.paragraphStyle;
    if (other.shadow)
        shadow = other.shadow;
}

namespace {

const QChar kEllipsis(0x2026);
constexpr qreal kUnbounded = 1e6; // wider than any text we measure

QFont fontOf(const GXTextAttributes& a) { return a.font ? *a.font : QGuiApplication::font(); }
QColor colorOf(const GXTextAttributes& a) { return a.foregroundColor ? *a.foregroundColor : QColor(Qt::black); }
GXParagraphStyle styleOf(const GXTextAttributes& a) { return a.paragraphStyle ? *a.paragraphStyle : GXParagraphStyle(); }

// Carries font and colour only. The paragraph style is applied in layOut() and the shadow in
// drawShadow().
QTextCharFormat formatOf(const GXTextAttributes& a)
{
    QTextCharFormat f;
    f.setFont(fontOf(a));
    f.setForeground(colorOf(a));
    return f;
}

struct Paragraph {
    qsizetype start = 0;
    qsizetype end = 0; // exclusive, without the break
};

// Splits at each break and leaves the break out: "a\r\nb" gives {0,1} and {3,4}. There is always
// at least one paragraph, and a text ending in a break gets an empty last one: "a\n" gives {0,1}
// and {2,2}.
std::vector<Paragraph> paragraphsOf(const QString& text)
{
    std::vector<Paragraph> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029) || c == QChar(0x2028)) {
            out.push_back({start, i});
            // A CR LF pair is one break; without this skip it would add an empty paragraph.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    out.push_back({start, text.size()});
    return out;
}

// A laid-out paragraph; owns its layout.
struct LaidOut {
    std::unique_ptr<QTextLayout> layout;
    // The paragraph's own height, without the `top` it was laid out from. The line positions do
    // include `top`, so all layouts of a text are drawn at the same origin.
    qreal height = 0;
    qreal naturalWidth = 0;
};

// Cuts each run to [from, to) and counts from `from`, as QTextLayout expects: a run over 3–10 cut
// to 5–8 becomes start 0, length 3.
QList<QTextLayout::FormatRange> formatsFor(const GXAttributedString& s, qsizetype from, qsizetype to)
{
    QList<QTextLayout::FormatRange> ranges;
    for (const auto& run : s.runs()) {
        const qsizetype a = std::max(run.start, from);
        const qsizetype b = std::min(run.start + run.length, to);
        if (a >= b)
            continue;
        QTextLayout::FormatRange r;
        r.start = int(a - from);
        r.length = int(b - a);
        r.format = formatOf(run.attributes);
        ranges.append(r);
    }
    return ranges;
}

// Lays out `text` (with its formats) from height `top`; width < 0 means unbounded.
LaidOut layOut(const QString& text, const QList<QTextLayout::FormatRange>& formats, const GXTextAttributes& first,
               QPaintDevice* device, qreal width, qreal top, qreal maxHeight)
{
    LaidOut out;
    out.layout = std::make_unique<QTextLayout>(text, fontOf(first), device);
    out.layout->setFormats(formats);
    const GXParagraphStyle style = styleOf(first);
    QTextOption option;
    // Unbounded lines are forced to the left; centred or right-aligned text would otherwise sit
    // far out in a line a million units wide, and truncatedTail() reads x positions from such a
    // line.
    option.setAlignment(width < 0 ? Qt::AlignLeft : (style.alignment & Qt::AlignHorizontal_Mask));
    const bool wraps = width >= 0 && (style.lineBreakMode == GXLineBreakMode::WordWrap || style.lineBreakMode == GXLineBreakMode::CharWrap);
    if (!wraps)
        option.setWrapMode(QTextOption::NoWrap);
    else if (style.lineBreakMode == GXLineBreakMode::CharWrap)
        option.setWrapMode(QTextOption::WrapAnywhere);
    else
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    out.layout->setCacheEnabled(true);
    out.layout->beginLayout();
    qreal y = top;
    for (;;) {
        // The line is invalid once the text is used up. An empty paragraph still yields one line,
        // which is what gives blank lines their height.
        QTextLine line = out.layout->createLine();
        if (!line.isValid())
            break;
        if (width >= 0)
            line.setLineWidth(width);
        else
            line.setLineWidth(kUnbounded);
        line.setPosition(QPointF(0, y));
        y += line.height();
        out.naturalWidth = std::max(out.naturalWidth, line.naturalTextWidth());
        // The line that crosses the limit is kept, so a partly visible last line is still drawn:
        // with lines of 12 and a limit of 30, layout stops after the third, at 36.
        if (maxHeight >= 0 && y - top >= maxHeight && wraps)
            break; // later lines fall outside the rectangle
    }
    out.layout->endLayout();
    out.height = y - top;
    return out;
}

// The constructor first gives the new string one default run, and the copied runs then replace it
// piece by piece. An empty range gives a string without runs.
GXAttributedString slice(const GXAttributedString& s, qsizetype from, qsizetype to)
{
    GXAttributedString out(s.string().mid(from, to - from));
    for (const auto& run : s.runs()) {
        const qsizetype a = std::max(run.start, from);
        const qsizetype b = std::min(run.start + run.length, to);
        if (a < b)
            out.setAttributes(run.attributes, a - from, b - a);
    }
    return out;
}

// The part of the paragraph that fits `width` with a trailing ellipsis.
GXAttributedString truncatedTail(const GXAttributedString& para, QPaintDevice* device, qreal width)
{
    // Laid out without a width limit, so the whole paragraph is one line whose natural width and
    // cursor positions can be compared with `width`.
    LaidOut whole = layOut(para.string(), formatsFor(para, 0, para.length()), para.attributesAt(0), device, -1, 0, -1);
    if (whole.naturalWidth <= width || para.isEmpty())
        return para;
    QTextLine line = whole.layout->lineAt(0);
    // xToCursor picks the nearest gap between characters, which may lie beyond `width`; the loop
    // below corrects that.
    int cut = para.length() > 0 ? line.xToCursor(width, QTextLine::CursorBetweenCharacters) : 0;
    // The ellipsis takes the attributes of the character before the cut, so its width can change
    // as the cut moves back through different fonts.
    auto ellipsisWidth = [&](int at) {
        const GXTextAttributes a = para.attributesAt(std::max(0, at - 1));
        return QFontMetricsF(fontOf(a), device).horizontalAdvance(kEllipsis);
    };
    // Steps back until text and ellipsis fit together: with a width of 100 and an ellipsis of 10,
    // the cut must lie at 90 or less. previousCursorPosition moves by whole characters, so a
    // surrogate pair is not split. If nothing fits, the cut reaches 0 and the ellipsis stands
    // alone.
    while (cut > 0 && line.cursorToX(cut) + ellipsisWidth(cut) > width)
        cut = whole.layout->previousCursorPosition(cut);
    GXAttributedString out = slice(para, 0, cut);
    out.append(GXAttributedString(QString(kEllipsis), para.attributesAt(std::max(0, cut - 1))));
    return out;
}

std::vector<LaidOut> layOutAll(const GXAttributedString& s, QPaintDevice* device, qreal width, qreal maxHeight)
{
    std::vector<LaidOut> out;
    qreal y = 0;
    for (const Paragraph& p : paragraphsOf(s.string())) {
        // Paragraphs starting at or below the limit would be invisible, so they are not laid out.
        // This also keeps `maxHeight - y` positive below when there is a limit.
        if (maxHeight >= 0 && y >= maxHeight)
            break;
        GXAttributedString para = slice(s, p.start, p.end);
        // Read from the whole string, because an empty paragraph's slice has no runs. A blank line
        // thus takes the font of its own break character, and a paragraph's style comes from its
        // first character alone.
        const GXTextAttributes first = s.attributesAt(p.start);
        if (width >= 0 && styleOf(first).lineBreakMode == GXLineBreakMode::TruncateTail)
            para = truncatedTail(para, device, width);
        // Without a limit `maxHeight` is -1, and subtracting `y` keeps it negative, so it still
        // means unlimited.
        LaidOut l = layOut(para.string(), formatsFor(para, 0, para.length()), first, device, width, y, maxHeight - y);
        y += l.height;
        out.push_back(std::move(l));
    }
    return out;
}

// The first shadow in run order serves the whole string; shadows of later runs are ignored.
const GXShadow* shadowOf(const GXAttributedString& s)
{
    for (const auto& run : s.runs())
        if (run.attributes.shadow)
            return &*run.attributes.shadow;
    return nullptr;
}

// Three box blurs over every channel of a premultiplied image approximate a
// Gaussian of about `radius` / 2.
void blur(QImage& img, int box)
{
    if (box <= 0)
        return;
    const int w = img.width();
    const int h = img.height();
    std::vector<uint32_t> line(size_t(std::max(w, h)));
    // Blurs `count` pixels that lie `stride` pixels apart, so one routine serves rows and columns.
    // The pixels are copied to `line` first, since the results overwrite them while the window
    // still needs the old values.
    auto pass = [&](uint32_t* base, int count, int stride) {
        for (int i = 0; i < count; ++i)
            line[size_t(i)] = base[i * stride];
        const int span = 2 * box + 1;
        for (int ch = 0; ch < 4; ++ch) {
            const int shift = ch * 8;
            int sum = 0;
            // Positions beyond the ends repeat the edge pixel, so the window always holds `span`
            // values. With a box of 1, the values 0 0 90 0 0 become 0 30 30 30 0.
            for (int k = -box; k <= box; ++k)
                sum += int((line[size_t(std::clamp(k, 0, count - 1))] >> shift) & 0xFF);
            for (int i = 0; i < count; ++i) {
                // All four channels get the same window and the same rounding down, so no colour
                // ends up above its alpha, as premultiplied pixels require.
                const uint32_t v = uint32_t(std::clamp(sum / span, 0, 255));
                base[i * stride] = (base[i * stride] & ~(0xFFu << shift)) | (v << shift);
                const int out = std::clamp(i - box, 0, count - 1);
                const int in = std::clamp(i + box + 1, 0, count - 1);
                // Sliding the window adds one pixel and drops one, so the cost does not grow with
                // the box.
                sum += int((line[size_t(in)] >> shift) & 0xFF) - int((line[size_t(out)] >> shift) & 0xFF);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y)
            pass(reinterpret_cast<uint32_t*>(img.scanLine(y)), w, 1);
        // Taken from bytesPerLine and not from the width, because drawShadow() passes an image
        // that is a window into a wider one.
        const int stride = int(img.bytesPerLine() / 4);
        for (int x = 0; x < w; ++x)
            pass(reinterpret_cast<uint32_t*>(img.bits()) + x, h, stride);
    }
}

// The smallest rectangle holding every pixel of the mask that is not transparent.
QRect inkBounds(const QImage& mask)
{
    int top = mask.height(), bottom = -1, left = mask.width(), right = -1;
    for (int y = 0; y < mask.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
        int first = 0;
        while (first < mask.width() && line[first] == 0)
            ++first;
        if (first == mask.width())
            continue;
        int last = mask.width() - 1;
        // Needs no bound: the scan above found a pixel with ink in this row.
        while (line[last] == 0)
            --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // A bottom of -1 means no row had ink. The corners are inclusive, as QRect takes them when
    // built from two points.
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void drawShadow(QPainter& painter, const std::vector<LaidOut>& layouts, const QRectF& rect, const GXShadow& shadow)
{
    // The margin gives the blur room on every side. A radius of 4 gives a margin of 8 and a box of
    // 2, whose three rounds reach 6 pixels; a 200×50 rectangle then needs a 216×66 mask.
    const int margin = int(std::ceil(shadow.blurRadius * 2));
    const QSize size(int(std::ceil(rect.width())) + 2 * margin, int(std::ceil(rect.height())) + 2 * margin);
    // Beyond 16384 pixels a side the shadow is left out, and draw() still paints the text.
    if (size.isEmpty() || size.width() > 16384 || size.height() > 16384)
        return;
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    if (QPaintDevice* d = painter.device()) {
        // Gives the mask the resolution of the real device, so that fonts sized in points match
        // the layouts: 96 dpi becomes 3780 dots per metre.
        mask.setDotsPerMeterX(int(std::lround(d->logicalDpiX() / 0.0254)));
        mask.setDotsPerMeterY(int(std::lround(d->logicalDpiY() / 0.0254)));
    }
    {
        // This painter lives in a block of its own so that it has finished with the mask before
        // the pixels are read and blurred.
        QPainter p(&mask);
        p.setRenderHints(painter.renderHints());
        p.setClipRect(QRectF(margin, margin, rect.width(), rect.height()));
        for (const LaidOut& l : layouts)
            l.layout->draw(&p, QPointF(margin, margin));
        // SourceIn keeps the coverage of the glyphs but replaces their colours, so text of several
        // colours casts a shadow of one.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), shadow.color);
    }
    // The blur spreads ink by less than the margin, so beyond the ink and the
    // margin the mask stays transparent: only that part is blurred and drawn
    // (a short text in a wide box is a small part).
    const QRect ink = inkBounds(mask);
    if (ink.isEmpty())
        return;
    const QRect area = ink.adjusted(-margin, -margin, margin, margin).intersected(mask.rect());
    // `part` wraps the mask's own memory without a copy, so blurring it changes the mask, which
    // must outlive it. The offset is 4 bytes per pixel, and the row length stays that of the mask.
    QImage part(mask.scanLine(area.y()) + area.x() * 4, area.width(), area.height(), mask.bytesPerLine(), mask.format());
    blur(part, int(std::lround(shadow.blurRadius / 2)));
    // Takes the margin back out and adds the area's place in the mask: a rectangle at (100, 50),
    // an offset of (2, 2), a margin of 8 and an area at (3, 4) land at (97, 48).
    painter.drawImage(rect.topLeft() + shadow.offset - QPointF(margin, margin) + QPointF(area.topLeft()), mask, QRectF(area));
}

} // namespace

// An empty text gets no run, so attributes given with it are dropped.
GXAttributedString::GXAttributedString(QString text, GXTextAttributes attributes) : m_text(std::move(text))
{
    if (!m_text.isEmpty())
        m_runs.push_back({0, m_text.size(), std::move(attributes)});
}

// An index outside the text, including one equal to its length, gives default attributes.
GXTextAttributes GXAttributedString::attributesAt(qsizetype index) const
{
    for (const Run& r : m_runs)
        if (index >= r.start && index < r.start + r.length)
            return r.attributes;
    return {};
}

// Replaces the attributes of the range, after clamping it to the text. Setting 3–5 inside a single
// run 0–10 leaves 0–3, the new 3–5 and 5–10.
void GXAttributedString::setAttributes(const GXTextAttributes& attributes, qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype end = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), start, m_text.size());
    if (start == end)
        return;
    std::vector<Run> out;
    for (const Run& r : m_runs) {
        const qsizetype rEnd = r.start + r.length;
        // A run may pass both tests and leave a piece on each side of the range; a run wholly
        // inside it leaves nothing.
        if (r.start < start)
            out.push_back({r.start, std::min(rEnd, start) - r.start, r.attributes});
        if (rEnd > end)
            out.push_back({std::max(r.start, end), rEnd - std::max(r.start, end), r.attributes});
    }
    out.push_back({start, end - start, attributes});
    // The new run was added last, and normalize() only joins runs that follow each other in order.
    std::sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    m_runs = std::move(out);
    normalize();
}

// Merges run by run, so attributes that differ within the range survive. With bold on 0–4 and
// plain on 4–8, a colour added to 2–6 gives bold with colour on 2–4 and colour alone on 4–6.
void GXAttributedString::addAttributes(const GXTextAttributes& attributes, qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype end = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), start, m_text.size());
    // Works on a copy because setAttributes() replaces m_runs on every round.
    const std::vector<Run> before = m_runs;
    for (const Run& r : before) {
        const qsizetype a = std::max(r.start, start);
        const qsizetype b = std::min(r.start + r.length, end);
        if (a >= b)
            continue;
        GXTextAttributes merged = r.attributes;
        merged.merge(attributes);
        setAttributes(merged, a, b - a);
    }
}

void GXAttributedString::append(const GXAttributedString& other)
{
    // Taken before the text grows: it is where the first appended run starts.
    const qsizetype offset = m_text.size();
    m_text += other.m_text;
    for (const Run& r : other.m_runs)
        m_runs.push_back({r.start + offset, r.length, r.attributes});
    normalize();
}

// Drops empty runs and joins touching neighbours with equal attributes. It compares with the last
// kept run only, so the runs must already be sorted.
void GXAttributedString::normalize()
{
    std::vector<Run> out;
    for (const Run& r : m_runs) {
        if (r.length <= 0)
            continue;
        if (!out.empty() && out.back().attributes == r.attributes && out.back().start + out.back().length == r.start)
            out.back().length += r.length;
        else
            out.push_back(r);
    }
    m_runs = std::move(out);
}

// Measures without a width limit, so only the breaks in the text make lines; draw() in a narrower
// rectangle may wrap and need more height.
QSizeF GXAttributedString::size(const QPaintDevice* device) const
{
    if (m_text.isEmpty())
        return QSizeF(0, 0);
    QPaintDevice* d = const_cast<QPaintDevice*>(device);
    qreal width = 0;
    qreal height = 0;
    for (const LaidOut& l : layOutAll(*this, d, -1, -1)) {
        width = std::max(width, l.naturalWidth);
        height += l.height;
    }
    return QSizeF(width, height);
}

void GXAttributedString::draw(QPainter& painter, const QRectF& rect) const
{
    if (m_text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const std::vector<LaidOut> layouts = layOutAll(*this, painter.device(), rect.width(), rect.height());
    painter.save();
    // Drawn before the clip below is set, so the shadow may reach outside `rect` while the text
    // may not.
    if (const GXShadow* shadow = shadowOf(*this))
        drawShadow(painter, layouts, rect, *shadow);
    // Intersecting keeps a clip the caller has already set, and restore() brings that one back.
    painter.setClipRect(rect, Qt::IntersectClip);
    for (const LaidOut& l : layouts)
        l.layout->draw(&painter, rect.topLeft());
    painter.restore();
}
