/*
 * Draws a finished slide from one content item. composedContent() settles the page size,
 * chooseLayout() picks an arrangement from picture size and text length, and layoutOfContent()
 * gathers the inputs and draws them through a Page. The order of drawing counts, since later parts
 * cover earlier ones: frame() blackens the canvas and draws the header, the layout fills the body,
 * and position() goes on top. Rectangles are y-up until Page::flip() or drawImage() turns them,
 * and small pages are drawn larger and scaled down at the end.
 */
#include "RSSInformationPage.h"

#include "RSSContentParameter.h"

#include "gxaddon/GXAttributedString.h"
#include "gxaddon/GXAttributedStringExtend.h"
#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/Value.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <any>
#include <cmath>

namespace {

const QColor kHeader(Qt::white);
const QColor kGreyText(90, 90, 90);
const QColor kLightBand(216, 218, 220);
const QColor kDarkPanelLandscape(30, 28, 29);
const QColor kDarkPanelPortrait(31, 29, 30);
const QColor kCaptionShade(0, 0, 0, 128);

// The body's height is the canvas height less this: 444 on an 800×480 canvas and 764 on a 480×800
// one, the divisors used in arrangement().
constexpr qreal kHeaderHeight = 36;

QFont arial(int pixelSize)
{
    // A page's point is one pixel of its canvas; unhinted glyphs keep their
    // measures on every canvas size.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

GXTextAttributes attributes(int size, const QColor& color, std::optional<GXParagraphStyle> style = std::nullopt,
                            bool shadow = false)
{
    GXTextAttributes a;
    a.font = arial(size);
    a.foregroundColor = color;
    a.paragraphStyle = style;
    if (shadow)
        // Two to the right and two down, slightly blurred.
        a.shadow = GXShadow{QPointF(2, 2), 1, QColor(Qt::black)};
    return a;
}

const GXParagraphStyle& truncatingStyle()
{
    static const GXParagraphStyle style{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    return style;
}

// What a page shows of its content item.
struct PageInputs {
    GXContent::ImagePtr picture;
    QString title;
    QString text;
    QDateTime date;
    QString feedTitle;
    QUrl logo;
    int index = 0;
    int total = 0;
};

PageInputs inputsOf(const GXContent& content)
{
    PageInputs in;
    in.picture = content.mainImage();
    in.title = content.title();
    in.text = content.description();
    in.date = content.date();
    // any_cast gives a pointer into this local, which therefore has to outlive `parameter`. With
    // another type inside, index and total stay 0 and the feed's title and logo empty.
    const std::any userInfo = content.userInfo();
    if (const pw::Value* parameter = std::any_cast<pw::Value>(&userInfo)) {
        in.feedTitle = RSSContentParameter::channelTitle(*parameter);
        in.logo = RSSContentParameter::channelLogo(*parameter);
        in.index = RSSContentParameter::index(*parameter);
        in.total = RSSContentParameter::total(*parameter);
    }
    return in;
}

QSize pictureSize(const GXContent::ImagePtr& picture)
{
    return picture ? picture->pixelSize() : QSize();
}

// One page being drawn on its canvas.
class Page {
public:
    // Keeps a reference to `in` and paints on `canvas` directly, so both must outlive the page. A
    // square canvas counts as landscape.
    Page(QImage& canvas, const PageInputs& in)
        : m_in(in), m_W(canvas.width()), m_H(canvas.height()), m_landscape(canvas.width() >= canvas.height()),
          m_painter(&canvas)
    {
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    }

    qreal W() const { return m_W; }
    qreal H() const { return m_H; }
    bool landscape() const { return m_landscape; }
    const PageInputs& in() const { return m_in; }

    // On a canvas 480 high, the header at y 444 with height 36 lands at 480 - 444 - 36 = 0.
    QRectF flip(const QRectF& yUp) const { return QRectF(yUp.x(), m_H - yUp.y() - yUp.height(), yUp.width(), yUp.height()); }

    void fill(const QRectF& yUp, const QColor& color) { m_painter.fillRect(flip(yUp), color); }

    void picture(const QRectF& yUp)
    {
        if (m_in.picture)
            RSSInformationPage::drawImage(m_painter, *m_in.picture, yUp, m_H);
    }

    // One line in the rectangle: at its top (0) or standing on its bottom (2).
    void line(const QString& text, const QRectF& yUp, const GXTextAttributes& a, int valign)
    {
        // A very wide logo can leave frame() a title width below zero; such a line is left out.
        if (text.isEmpty() || yUp.width() <= 0 || yUp.height() <= 0)
            return;
        GXAttributedStringExtend::drawInRect(GXAttributedString(GXAttributedStringExtend::oneLine(text), a), m_painter, flip(yUp), valign);
    }

    // Lines wrap from the top of the rectangle with `spacing` between them; the
    // last line that fits whole ends in an ellipsis when text remains.
    void wrapped(const QString& value, const QRectF& yUp, int size, const QColor& color, qreal spacing)
    {
        GXAttributedStringExtend::drawWrappedInRect(
            value, m_painter, flip(yUp), attributes(size, color, GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::Clip}),
            spacing);
    }

    // The header, the logo, the feed's title and the date.
    void frame()
    {
        m_painter.fillRect(QRectF(0, 0, m_W, m_H), Qt::black);
        fill(QRectF(0, m_H - kHeaderHeight, m_W, kHeaderHeight), kHeader);

        qreal lw = 0;
        if (const pw::Image::Ptr logo = loadLogo()) {
            const QSizeF size(logo->pixelSize());
            // A logo taller than the band is fitted to 31 high; a smaller one
            // is drawn at its own size rather than left out.
            const QSizeF shown = size.height() > 31 ? QSizeF(size.width() * 31 / size.height(), 31) : size;
            lw = shown.width();
            // A 144×62 logo is shown at 72×31, standing on the header's lower edge with 5 free
            // above it.
            GXImageExtend::drawInRect(m_painter, *logo, flip(QRectF(QPointF(29, m_H - kHeaderHeight), shown)));
        }

        // The title gives up the logo's width, so the date column stays put: at 800 wide, tx + tw
        // is 29 + 582 - 5 = 606 for any logo, and the date runs from 611 to 771.
        const qreal tx = 29 + lw;
        const qreal tw = (m_landscape ? m_W * 582 / 800 : m_W * 282 / 480) - lw - 5;
        line(m_in.feedTitle, QRectF(tx, m_H - 26, tw, 26), attributes(15, kGreyText, truncatingStyle()),
             GXVerticalAlignBottom);
        if (m_in.date.isValid()) {
            // A copy, so the shared static style keeps its left alignment.
            GXParagraphStyle right = truncatingStyle();
            right.alignment = Qt::AlignRight;
            const QString text = m_in.date.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
            line(text, QRectF(tx + tw + 5, m_H - 26, (m_W - 29) - (tx + tw) - 5, 26), attributes(15, kGreyText, right),
                 GXVerticalAlignBottom);
        }
    }

    // Drawn last, over the body.
    void position()
    {
        // Reads "0/0" when inputsOf() found no parameter.
        const QString text = QStringLiteral("%1/%2").arg(m_in.index).arg(m_in.total);
        line(text, QRectF(0, 5, m_W - 20, 20),
             attributes(18, Qt::white, GXParagraphStyle{Qt::AlignRight, GXLineBreakMode::Clip}, true),
             GXVerticalAlignBottom);
    }

    void end() { m_painter.end(); }

private:
    pw::Image::Ptr loadLogo() const
    {
        // The logo's address comes from the feed: only web addresses are fetched.
        if (m_in.logo.isEmpty() || !pw::isHttpUrl(m_in.logo))
            return nullptr;
        // A null result does not fail the page: frame() then starts the title at x 29.
        return GXImageExtend::imageFromURL(m_in.logo, RSSInformationPage::kLogoTimeOut);
    }

    const PageInputs& m_in;
    qreal m_W;
    qreal m_H;
    bool m_landscape;
    QPainter m_painter;
};

// Layout 1: the picture fills the page under the header; title and text sit
// in a shaded caption over its lower part.
void layout1(Page& page)
{
    const qreal W = page.W();
    const qreal H = page.H();
    if (page.in().picture) {
        // The band shows wherever the picture, which keeps its proportions, leaves the area
        // uncovered. Without a picture the black ground stays.
        page.fill(QRectF(0, 0, W, H - kHeaderHeight), kLightBand);
        page.picture(QRectF(0, 0, W, H - kHeaderHeight));
    }
    const bool landscape = page.landscape();
    // Heights grow with the canvas; margins, gaps and type sizes do not. At 800×480 the title gets
    // 33 and the text 60, at 480×800 they get 72 and 116.
    const qreal th = landscape ? H * 33 / 480 : H * 72 / 800;
    const qreal dh = landscape ? H * 60 / 480 : H * 116 / 800;
    const qreal m = landscape ? 17 : 15;
    const qreal g = landscape ? 17 : 24;
    const qreal x = landscape ? 29 : 20;
    QRectF titleRect(x, m, W - 2 * x, th);
    const QRectF textRect(x, m, W - 2 * x, dh);

    const QString& title = page.in().title;
    const QString& text = page.in().text;
    // The shade grows from the bottom up, and max() adds the bottom margin just once. At 800×480
    // the title alone gives 17 + 33 + 17 = 67, the text alone 17 + 60 + 17 = 94, and both 67 + 60
    // + 17 = 144.
    qreal shade = 0;
    if (!title.isEmpty())
        shade = std::max(shade, m) + th + g;
    if (!text.isEmpty()) {
        // The title starts in the text's place and moves up, by 77 at 800×480, only when there is
        // text to stand under it.
        titleRect.translate(0, dh + g);
        shade = std::max(shade, m) + dh + g;
    }
    if (shade > 0)
        page.fill(QRectF(0, 0, W, shade), kCaptionShade);
    if (!title.isEmpty()) {
        if (landscape)
            page.line(title, titleRect, attributes(30, Qt::white, truncatingStyle()), GXVerticalAlignTop);
        else
            page.wrapped(title, titleRect, 30, Qt::white, 3);
    }
    page.wrapped(text, textRect, 20, Qt::white, 6);
}

// Where layouts 2 to 5 put their picture, title and text; rectangles y-up.
struct Arrangement {
    QRectF band;      // filled with the light band colour
    QRectF panel;     // filled with the dark panel colour
    QRectF picture;   // empty: no picture
    QRectF titleRect;
    int titleSize = 0;
    QColor titleColor;
    qreal titleSpacing = 0;
    QRectF textRect;
    int textSize = 20;
    qreal textSpacing = 0;
};

// Panel sizes are fractions of an 800×480 or 480×800 page, so they grow with larger canvases while
// most margins and the type sizes stay fixed.
Arrangement arrangement(int layout, qreal W, qreal H, bool landscape)
{
    const qreal A = H - kHeaderHeight;
    Arrangement a;
    // The body's top is at A, so with A 444 and b 200 the band covers 244 to 444 and the panel 0
    // to 244.
    auto bandUnderHeader = [&](qreal b) {
        a.band = QRectF(0, A - b, W, b);
        a.panel = QRectF(0, 0, W, A - b);
    };
    // Layouts 3 to 5: the title in black on the band, the text on the panel.
    auto banded = [&](qreal b, const QRectF& title, int titleSize, qreal titleSpacing, const QRectF& text,
                      qreal textSpacing) {
        bandUnderHeader(b);
        a.titleRect = title;
        a.titleSize = titleSize;
        a.titleColor = QColor(Qt::black);
        a.titleSpacing = titleSpacing;
        a.textRect = text;
        a.textSpacing = textSpacing;
    };
    const QColor white(Qt::white);
    // Packs layout and orientation into one number: layout 3 gives 6 in landscape and 7 in
    // portrait. layoutOfContent() clamps the layout to 2 to 5, so the default case stands for 11.
    switch (layout * 2 + (landscape ? 0 : 1)) {
    case 4: { // 2, landscape: picture left, text panel right
        const qreal px = W * 402 / 800;
        const qreal pw = W - px;
        // The title's lower edge; the text ends 22 below it. At 800×480 the title covers 342 to
        // 416 and the text 31 to 320.
        const qreal ty = A * 342 / 444;
        a.band = QRectF(0, 0, px, A);
        a.panel = QRectF(px, 0, pw, A);
        a.picture = a.band;
        a.titleRect = QRectF(px + 29, ty, pw - 58, A - ty - 28);
        a.titleSize = 30;
        a.titleColor = white;
        a.textRect = QRectF(px + 29, 31, pw - 58, ty - 22 - 31);
        a.textSpacing = 10;
        break;
    }
    case 5: { // 2, portrait
        const qreal b = A * 402 / 764;
        // The panel's height, 362 at 480×800. The title then covers 253 to 337; c - 109 is its
        // lower edge, and the text covers 25 to 228.
        const qreal c = A - b;
        bandUnderHeader(b);
        a.picture = a.band;
        a.titleRect = QRectF(20, c - 25 - 84, W - 40, 84);
        a.titleSize = 30;
        a.titleColor = white;
        a.titleSpacing = 5;
        a.textRect = QRectF(20, 25, W - 40, (c - 109) - 50);
        a.textSpacing = 10;
        break;
    }
    case 6: { // 3, landscape
        const qreal b = A * 200 / 444;
        // The title starts 24 right of the picture, at 253 on an 800 wide canvas. Its box is
        // centred in the band, with (200 - 120) / 2 = 40 above and below at 480 high.
        const qreal qx = 29 + W * 200 / 800 + 24;
        banded(b, QRectF(qx, A - b + (b - 120) / 2, (W - 29) - qx, 120), 43, 10, QRectF(29, 35, W - 58, (A - b) - 25 - 35),
               20);
        a.picture = QRectF(29, A - b, W * 200 / 800, b);
        break;
    }
    case 7: { // 3, portrait
        const qreal b = A * 333 / 764;
        banded(b, QRectF(20, A - b, W - 40, 118), 43, 5, QRectF(20, 31, W - 40, (A - b) - 31 - 20), 10);
        // Title and picture share the band: at 480×800 the title takes 431 to 549 and the picture
        // 565 to 764, up to the header.
        a.picture = QRectF(134, A - b + 134, W - 268, b - 134);
        break;
    }
    case 8: { // 4, landscape
        // a.picture stays empty here and in the cases below, so arranged() draws none.
        const qreal b = A * 154 / 444;
        banded(b, QRectF(29, A - b + 20, W - 58, b - 40), 40, 10, QRectF(29, 31, W - 58, (A - b) - 32 - 31), 17);
        break;
    }
    case 9: { // 4, portrait
        const qreal b = A * 235 / 764;
        banded(b, QRectF(20, A - b + 38, W - 40, b - 36 - 38), 43, 18, QRectF(20, 37, W - 40, (A - b) - 37 - 28), 18);
        a.textSize = 22;
        break;
    }
    case 10: { // 5, landscape
        // chooseLayout() sends the shorter texts here, and the panel is small to match: 130 high
        // at 480, of which 130 - 27 - 23 = 80 is for text.
        const qreal b = A * 314 / 444;
        banded(b, QRectF(29, A - b + 30, W - 58, b - 70), 45, 29, QRectF(29, 23, W - 58, (A - b) - 27 - 23), 10);
        break;
    }
    default: { // 5, portrait
        // The text stops 55 above the page's bottom, clear of the strip from 5 to 25 where
        // position() writes.
        const qreal b = A * 515 / 764;
        banded(b, QRectF(20, A - b + 40, W - 40, b - 80), 43, 38, QRectF(20, 55, W - 40, (A - b) - 55 - 23), 10);
        break;
    }
    }
    return a;
}

void arranged(Page& page, int layout)
{
    const Arrangement a = arrangement(layout, page.W(), page.H(), page.landscape());
    // The fills are opaque, so they have to come before the picture and the text.
    page.fill(a.band, kLightBand);
    page.fill(a.panel, page.landscape() ? kDarkPanelLandscape : kDarkPanelPortrait);
    if (!a.picture.isEmpty())
        page.picture(a.picture);
    page.wrapped(page.in().title, a.titleRect, a.titleSize, a.titleColor, a.titleSpacing);
    page.wrapped(page.in().text, a.textRect, a.textSize, Qt::white, a.textSpacing);
}

} // namespace

// 640×480 gives 640×384 and 700×300 gives 500×300. A square counts as portrait here, so 400×400
// becomes 240×400.
QSizeF RSSInformationPage::findMaxAvailableSize(QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    if ((w >= 800 && h >= 480) || (w >= 480 && h >= 800))
        return size;
    const qreal r = w > h ? qreal(0.6f) : qreal(1.6666666f);
    // The float ratios are slightly off: 400 * 0.6f is just above 240, so 400×240 takes the second
    // return with a width just under 400, which layoutOfContent() rounds back.
    if (w * r <= h)
        return QSizeF(w, w * r);
    return QSizeF(h / r, h);
}

int RSSInformationPage::chooseLayout(const GXContent& content)
{
    const GXContent::ImagePtr picture = content.mainImage();
    const qsizetype textLength = content.description().size();
    if (!picture)
        return textLength >= 200 ? 4 : 5;
    const QSize size = pictureSize(picture);
    // Tested before the text's length, so a tiny picture gets layout 3 even with a short text.
    if (size.width() < 60 || size.height() < 60)
        return 3;
    // A 150×150 picture gets layout 1 with 129 characters and layout 3 with 130; a 640×480 one
    // gets layout 2 with 130.
    if (textLength <= 129)
        return 1;
    return size.width() > 200 || size.height() > 200 ? 2 : 3;
}

void RSSInformationPage::drawImage(QPainter& painter, const pw::Image& image, const QRectF& inRect, qreal canvasHeight)
{
    const QSize pixels = image.pixelSize();
    if (pixels.isEmpty() || inRect.isEmpty())
        return;
    qreal width = pixels.width();
    qreal height = pixels.height();
    // Each step scales the other side too, so the proportions hold: 1000×2000 into 400×444 becomes
    // 400×800, then 222×444.
    if (width > inRect.width()) {
        height = height * inRect.width() / width;
        width = inRect.width();
    }
    if (height > inRect.height()) {
        width = width * inRect.height() / height;
        height = inRect.height();
    }
    const QRectF yUp(inRect.x() + (inRect.width() - width) / 2, inRect.y() + (inRect.height() - height) / 2, width,
                     height);
    const QRectF drawn(yUp.x(), canvasHeight - yUp.y() - yUp.height(), yUp.width(), yUp.height());
    GXImageExtend::drawInRect(painter, image, drawn);
    // Keeps the outline's pen and brush from reaching later drawing.
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(drawn);
    painter.restore();
}

QImage RSSInformationPage::layoutOfContent(int layout, const GXContent& content, QSizeF resolution)
{
    // A tiny size can round to 0; at least one pixel keeps the divisions below from dividing by
    // zero.
    const QSize size(std::max(1, int(std::lround(resolution.width()))), std::max(1, int(std::lround(resolution.height()))));
    QSize canvasSize = size;
    // 500×300 is drawn at 800×480 and 240×400 at 480×800, which gives the fixed margins and type
    // sizes their room.
    if (size.width() >= size.height() && size.width() < 800)
        canvasSize = QSize(800, int(std::lround(size.height() * 800.0 / size.width())));
    else if (size.width() < size.height() && size.width() < 480)
        canvasSize = QSize(480, int(std::lround(size.height() * 480.0 / size.width())));

    QImage canvas = GXImageExtend::imageWithSize(canvasSize);
    if (canvas.isNull()) {
        GXLOG("Cannot make a %dx%d information page", canvasSize.width(), canvasSize.height());
        return {};
    }
    const PageInputs in = inputsOf(content);
    {
        // The block and end() finish the painter before the canvas is scaled or returned. Layout
        // numbers other than 1 are clamped, so 0 draws layout 2 and 9 draws layout 5.
        Page page(canvas, in);
        page.frame();
        if (layout == 1)
            layout1(page);
        else
            arranged(page, std::clamp(layout, 2, 5));
        page.position();
        page.end();
    }
    if (canvasSize == size)
        return canvas;
    // The enlarged height was rounded, so the proportions can differ by a fraction; ignoring them
    // gives exactly `size`.
    return canvas.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A null image means there was no content, a requested side was zero or less, or the canvas could
// not be made.
QImage RSSInformationPage::composedContent(const GXContent::Ptr& content, QSizeF forResolution)
{
    if (!content || forResolution.width() <= 0 || forResolution.height() <= 0)
        return {};
    const QSizeF size = findMaxAvailableSize(forResolution);
    return layoutOfContent(chooseLayout(*content), *content, size);
}
