/*
 * Draws one content item as a slide image of a requested size. A source that supports its own
 * layout is asked first; otherwise the current mode picks one of four layouts, with landscape or
 * portrait taken from the size. A layout is drawn on a reference canvas, picture first and text
 * after it, and the result is fitted to the requested size. Positions come from GXSlideLayout with
 * y pointing up, and Drawing flips them just before painting. A layout that cannot be drawn ends
 * as a null image, which callers must test for.
 */
#include "composer/GXContentComposer.h"

#include "channels/GXChannel.h"
#include "config/GXConfigurationManager.h"
#include "plugins/GXPictroveManager.h"
#include "composer/GXSlideLayout.h"
#include "gxaddon/GXAttributedString.h"
#include "gxaddon/GXAttributedStringExtend.h"
#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXStringExtend.h"
#include "platform/Image.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <exception>
#include <utility>

namespace {

const QString kUntitled = QStringLiteral("Untitled");

enum class Truncation { Tail, Middle };

// How one line of text is set: white Arial at `size`, cut to its box.
struct LineStyle {
    int size = 18;
    bool shadow = true;
    Truncation truncation = Truncation::Tail;
    bool right = false;
};

// Shared drawing resources, made once and never changed: composers on every
// thread read them.
const GXShadow& textShadow()
{
    static const GXShadow shadow{QPointF(0, 0), 2.0, QColor(Qt::black)};
    return shadow;
}

const GXParagraphStyle& truncTailStyle()
{
    static const GXParagraphStyle style{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    return style;
}

// Middle truncation is done on the text before drawing; the drawing then only clips.
const GXParagraphStyle& truncMiddleStyle()
{
    static const GXParagraphStyle style{Qt::AlignLeft, GXLineBreakMode::Clip};
    return style;
}

QFont arial(int pixelSize)
{
    // A slide's point is one pixel of its canvas. Unhinted glyphs keep the
    // measures the same on every canvas size.
    QFont font(QStringLiteral("Arial"));
    // A pixel size ignores the resolution of the paint device; a point size would scale with its
    // dots per inch and could outgrow the fixed boxes.
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

GXTextAttributes attributes(int size, bool shadow, std::optional<GXParagraphStyle> style)
{
    GXTextAttributes a;
    a.font = arial(size);
    a.foregroundColor = QColor(Qt::white);
    a.paragraphStyle = std::move(style);
    if (shadow)
        a.shadow = textShadow();
    return a;
}

// Runs f and turns an exception into a log line and an empty result. The return type is f's own,
// so it must be constructible from {}; a lambda that returns both {} and an image has to name its
// type.
template <typename F>
auto catchAndLog(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception& e) {
        GXLOG("%@\n", e);
    } catch (...) {
        GXLOG("%@\n", "unknown exception");
    }
    return {};
}

QImage blackCanvas(QSize size)
{
    // QImage is also null when the size is too large or memory runs out, so the next test covers
    // these cases too. Qt leaves new pixels uninitialised, hence the fill before anything is
    // drawn.
    QImage canvas = size.isEmpty() ? QImage() : QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        GXLOG("cannot make a %dx%d slide canvas", size.width(), size.height());
        return {};
    }
    canvas.fill(Qt::black);
    return canvas;
}

} // namespace

// One canvas being drawn: boxes come in y-up and are flipped here.
class GXContentComposer::Drawing {
public:
    // The painter works on the caller's image, which must outlive this object and should not be
    // handed out until end() has run.
    explicit Drawing(QImage& canvas) : m_height(canvas.height()), m_size(canvas.size()), m_painter(&canvas)
    {
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    }

    QSizeF size() const { return QSizeF(m_size); }
    QPainter& painter() { return m_painter; }
    // On a canvas 1000 high, a box at y 10 with height 30 gets its top at 1000 - 10 - 30 = 960.
    QRectF toCanvas(const QRectF& yUp) const { return GXSlideLayout::flipped(yUp, m_height); }

    void rule(const QLineF& yUp, const QColor& color)
    {
        m_painter.save();
        m_painter.setPen(QPen(color, 1.0));
        m_painter.drawLine(GXSlideLayout::flipped(yUp, m_height));
        m_painter.restore();
    }

    // One line into a box: from its top, or standing on its bottom edge.
    void text(const QString& value, const QRectF& box, const LineStyle& style, int valign = GXVerticalAlignTop)
    {
        if (value.isEmpty() || box.width() <= 0 || box.height() <= 0)
            return;
        const QRectF rect = toCanvas(box);
        QString shown = GXAttributedStringExtend::oneLine(value);
        GXParagraphStyle paragraph = style.truncation == Truncation::Middle ? truncMiddleStyle() : truncTailStyle();
        // The cut is measured with the font and paint device used for drawing, so a text shortened
        // to the box width also fits when drawn. Tail truncation is left to the paragraph style.
        if (style.truncation == Truncation::Middle)
            shown = QFontMetricsF(arial(style.size), m_painter.device()).elidedText(shown, Qt::ElideMiddle, rect.width());
        if (style.right) // on the text's own attributes; the shared styles stay as they are
            paragraph.alignment = Qt::AlignRight;
        const GXAttributedString string(shown, attributes(style.size, style.shadow, paragraph));
        GXAttributedStringExtend::drawInRect(string, m_painter, rect, valign);
    }

    // Lines fill the box from its top, as many as fit whole; when text remains,
    // the last of them ends in an ellipsis.
    void flowing(const QString& value, const QRectF& box, int size, bool shadow, double lineSpacing = 0)
    {
        GXAttributedStringExtend::drawWrappedInRect(
            value, m_painter, toCanvas(box), attributes(size, shadow, GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::Clip}),
            lineSpacing);
    }

    // A picture scaled into `area` (never enlarged) and centred there.
    void picture(const GXTerminalContent& item, const QRectF& area, int smartZoom, bool smartCut)
    {
        GXContent::ImagePtr image = item.mainImage();
        if (!image)
            return;
        // Rotation comes before any measuring, since a quarter turn swaps the sides: a 400x300
        // picture has to be placed as 300x400.
        image = GXImageExtend::rotateByAngle(image, item.rotateDegree());
        if (!image)
            return;
        // Only settings 1 and 2 adjust the image before placing it, and the cut needs both setting
        // 2 and the caller's smartCut. With other settings the rotated image goes straight into
        // the rectangle from pictureRect().
        if (smartZoom == 1 || smartZoom == 2) {
            const QImage adjusted =
                GXImageExtend::adjustImageSizeByReferenceSize(*image, area.size(), true, smartZoom == 2 && smartCut);
            const QRectF dest = GXSlideLayout::pictureRect(QSizeF(adjusted.size()), area);
            GXImageExtend::drawInRect(m_painter, adjusted, toCanvas(dest));
        } else {
            const QRectF dest = GXSlideLayout::pictureRect(QSizeF(image->pixelSize()), area);
            GXImageExtend::drawInRect(m_painter, *image, toCanvas(dest));
        }
    }

    void end() { m_painter.end(); }

private:
    double m_height;
    QSize m_size;
    QPainter m_painter;
};

GXComposerServices GXComposerServices::of(const GXHostServices& host)
{
    GXComposerServices services;
    services.configuration = host.configuration;
    // The lambda keeps the plain manager pointer, so the manager must outlive every composer that
    // holds these services. Without a manager the function stays empty and the composer's lookup
    // answers null.
    if (GXPictroveManager* plugins = host.plugins)
        services.findPictroveByUUID = [plugins](const QString& uuid) { return plugins->findPictroveByUUID(uuid); };
    return services;
}

GXContentComposer::Ptr GXContentComposer::composerWithContent(GXTerminalContent::Ptr content, Services services)
{
    return std::make_shared<GXContentComposer>(std::move(content), std::move(services));
}

GXContentComposer::GXContentComposer(GXTerminalContent::Ptr content, Services services)
    : m_content(std::move(content)), m_services(std::move(services))
{
}

int GXContentComposer::mode() const
{
    std::lock_guard lock(m_lock);
    return m_mode;
}

void GXContentComposer::setMode(int mode)
{
    std::lock_guard lock(m_lock);
    m_mode = mode;
}

int GXContentComposer::direction() const
{
    std::lock_guard lock(m_lock);
    return m_direction;
}

void GXContentComposer::setDirection(int direction)
{
    std::lock_guard lock(m_lock);
    m_direction = direction;
}

bool GXContentComposer::hasConfiguration() const
{
    // composedContentForResolution(), renderImageByResolution() and composeDateString() test this
    // before they reach configuration(), where zoom and date settings are read.
    if (m_services.configuration)
        return true;
    GXLOG("a composer without a configuration store composes nothing");
    return false;
}

std::shared_ptr<GXPictrove> GXContentComposer::findPictroveByUUID(const QString& uuid) const
{
    return m_services.findPictroveByUUID ? m_services.findPictroveByUUID(uuid) : nullptr;
}

QImage GXContentComposer::composedContentForResolution(QSize resolution) const
{
    if (!m_content || resolution.isEmpty() || !hasConfiguration())
        return {};
    return catchAndLog([&]() -> QImage {
        // The custom layout comes before the mode test, so a source can draw the slide even when
        // the mode lies outside 0 to 3. Without a custom image, such a mode gives a null image.
        QImage custom = customLayout(resolution);
        if (!custom.isNull())
            return custom;
        const int current = mode(); // read once: a new mode applies from the next composition
        if (current < 0 || current > 3)
            return {};
        return layout(current, GXSlideLayout::isLandscape(resolution), resolution);
    });
}

QImage GXContentComposer::customLayout(QSize resolution) const
{
    if (!m_content->shouldUseCustomLayout())
        return {};
    const GXChannel::Ptr channel = m_content->channel();
    if (!channel)
        return {};
    const std::shared_ptr<GXPictrove> source = findPictroveByUUID(channel->pictroveUUID());
    if (!source || !source->supportsComposedContent())
        return {};
    // A source that fails is treated like one that draws nothing: the mode's own
    // layout stands in.
    const QImage answer = catchAndLog([&] { return source->composedContent(m_content, QSizeF(resolution)); });
    if (answer.isNull())
        return {};
    // The source is told the requested size but may answer with another one, so its image is
    // fitted like the composer's own.
    return fitImage(answer, resolution);
}

QImage GXContentComposer::renderImageByResolution(QSize resolution) const
{
    if (!m_content || resolution.isEmpty() || !hasConfiguration())
        return {};
    // Draws at the requested size directly: a slide without text has no fixed font sizes that
    // would need the reference canvas.
    return catchAndLog([&] { return pictureCanvas(resolution); });
}

QImage GXContentComposer::pictureCanvas(QSize canvasSize) const
{
    QImage canvas = blackCanvas(canvasSize);
    if (canvas.isNull())
        return {};
    Drawing drawing(canvas);
    const int smartZoom = configuration().smartZoomInMode();
    // The whole canvas is the picture's area, and the cut is allowed. If the item has no picture,
    // the canvas stays black and still counts as a result, so modes 0 to 2 can put their text on
    // it.
    drawing.picture(*m_content, QRectF(QPointF(0, 0), QSizeF(canvasSize)), smartZoom, true);
    // Painting ends before the canvas is returned, as the painter would otherwise still be
    // attached to it.
    drawing.end();
    return canvas;
}

QImage GXContentComposer::fitImage(const QImage& image, QSize resolution)
{
    if (image.isNull())
        return {};
    if (image.size() == resolution)
        return image;
    QImage canvas = GXImageExtend::imageWithSize(resolution);
    if (canvas.isNull())
        return {};
    const QImage scaled = GXImageExtend::adjustImageSizeByReferenceSize(image, QSizeF(resolution), false, false);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Centres the scaled image: one of 640x480 on an 800x480 canvas goes to (80, 0). Dividing by
    // 2.0 keeps the half pixel of an odd difference, 79.5 for a width of 641.
    painter.drawImage(QPointF((resolution.width() - scaled.width()) / 2.0, (resolution.height() - scaled.height()) / 2.0),
                      scaled);
    painter.end();
    return canvas;
}

// Answers a null string when the content, a valid date, the configuration or a pattern is lacking.
// The display switch is tested in displayedDate() only, so this gives the date even when slides
// hide it.
QString GXContentComposer::composeDateString() const
{
    if (!m_content)
        return {};
    const QDateTime date = m_content->date();
    if (!date.isValid() || !hasConfiguration())
        return {};
    GXConfigurationManager& config = configuration();
    const QString pattern = GXSlideLayout::datePattern(config.dateFormat(), config.timeFormat());
    if (pattern.isNull())
        return {};
    return GXSlideLayout::formatDate(date, pattern, m_services.timeZone.value_or(QTimeZone()));
}

QString GXContentComposer::displayedDate() const
{
    // Drawing::text() skips empty strings, so the layouts can pass this result on without testing
    // whether the date is switched off.
    if (!configuration().isDateTimeDisplayEnabled())
        return {};
    return composeDateString();
}

// Null when the item has no channel or its source is not found; mode 3 tests for that before it
// writes the dash and the name. A source that can derive its name from the channel is asked to do
// so before its general name is used.
QString GXContentComposer::sourceName() const
{
    const GXChannel::Ptr channel = m_content->channel();
    if (!channel)
        return {};
    const std::shared_ptr<GXPictrove> source = findPictroveByUUID(channel->pictroveUUID());
    if (!source)
        return {};
    if (source->supportsPictroveNameByChannelInfo())
        return source->pictroveNameByChannelInfo(channel->channelInfo());
    return source->pictroveName();
}

QString GXContentComposer::descriptionText() const
{
    // Tags are stripped before the empty test, so a description made of markup alone also gives
    // way to the title.
    const QString description = GXStringExtend::stripHTMLTags(m_content->description());
    if (!description.isEmpty())
        return description;
    return GXStringExtend::stripHTMLTags(m_content->title());
}

QString GXContentComposer::albumText() const
{
    const GXAlbum::Ptr album = m_content->album();
    if (!album)
        return {};
    const QString title = album->title();
    // The placeholder album of a source without albums says nothing: the slide's own title does.
    return title == kUntitled ? m_content->title() : title;
}

// These eight fix mode and orientation, whatever setMode() stored and whatever the shape of the
// resolution, and go straight to layout(), past a source's custom layout.
QImage GXContentComposer::vMode0(QSize resolution) const { return layout(0, false, resolution); }
QImage GXContentComposer::vMode1(QSize resolution) const { return layout(1, false, resolution); }
QImage GXContentComposer::vMode2(QSize resolution) const { return layout(2, false, resolution); }
QImage GXContentComposer::vMode3(QSize resolution) const { return layout(3, false, resolution); }
QImage GXContentComposer::hMode0(QSize resolution) const { return layout(0, true, resolution); }
QImage GXContentComposer::hMode1(QSize resolution) const { return layout(1, true, resolution); }
QImage GXContentComposer::hMode2(QSize resolution) const { return layout(2, true, resolution); }
QImage GXContentComposer::hMode3(QSize resolution) const { return layout(3, true, resolution); }

QImage GXContentComposer::layout(int mode, bool landscape, QSize resolution) const
{
    if (!m_content || resolution.isEmpty())
        return {};
    // Every layout catches: a slide that fails to draw gives no image at all,
    // never the canvas as far as it got.
    return catchAndLog([&]() -> QImage {
        // Boxes and font sizes belong to this canvas, and fitImage() scales the finished slide as
        // a whole. Text of 18 pixels thus keeps its share of the slide: when the canvas is halved,
        // it ends up at 9.
        const QSize canvasSize = GXSlideLayout::referenceCanvas(resolution);
        // Modes 0 to 2 write over a picture placed on the whole canvas; mode 3 starts black and
        // puts the picture into its own area later.
        QImage canvas = mode == 3 ? blackCanvas(canvasSize) : pictureCanvas(canvasSize);
        if (canvas.isNull())
            return {};
        {
            // The scope destroys the painter before fitImage() reads the canvas, which it returns
            // unscaled when the sizes match.
            Drawing drawing(canvas);
            drawLayout(drawing, mode, landscape);
            drawing.end();
        }
        return fitImage(canvas, resolution);
    });
}

void GXContentComposer::drawLayout(Drawing& d, int mode, bool landscape) const
{
    const GXTerminalContent& item = *m_content;
    const QSizeF canvas = d.size();
    const LineStyle date{18, true, Truncation::Tail, true};

    switch (mode) {
    case 0: {
        const auto m = GXSlideLayout::mode0(canvas, landscape);
        d.text(displayedDate(), m.dateBox, date);
        break;
    }
    case 1: {
        const auto m = GXSlideLayout::mode1(canvas, landscape);
        d.rule(m.rule, Qt::white);
        // Both names go into a single arg() call, so a channel title containing "%2" is shown as
        // it is; a second chained call would put the source name there. The middle cut keeps the
        // start of the channel title and the end of the source name.
        if (const GXChannel::Ptr channel = item.channel())
            d.text(QStringLiteral("%1 - %2").arg(channel->title(), sourceName()), m.channelBox,
                   LineStyle{20, true, Truncation::Middle, false}, GXVerticalAlignBottom);
        d.text(item.serial(), m.positionBox, LineStyle{18, true, Truncation::Tail, true}, GXVerticalAlignBottom);
        d.text(albumText(), m.albumBox, LineStyle{20, true, Truncation::Tail, false});
        d.text(displayedDate(), m.dateBox, date);
        break;
    }
    case 2: {
        const auto m = GXSlideLayout::mode2(canvas, landscape);
        d.rule(m.rule, Qt::white);
        const QString text = descriptionText();
        // Measured without a paragraph style to get the text's plain width. If the box is 900
        // wide, a text of 640 goes to the one line box and one of 1200 wraps in the full box. The
        // size 20 here and in the flowing() call must change together, or the choice no longer
        // matches what is drawn.
        const GXAttributedString measured(text, attributes(20, true, std::nullopt));
        const bool fitsOneLine = measured.size(d.painter().device()).width() <= m.textBox.width();
        d.flowing(text, fitsOneLine ? m.oneLineTextBox() : m.textBox, 20, true);
        d.text(item.serial(), m.positionBox, LineStyle{18, true, Truncation::Tail, false});
        d.text(displayedDate(), m.dateBox, date);
        break;
    }
    case 3: {
        const auto m = GXSlideLayout::mode3(canvas, landscape);
        // Mode 3 never cuts the picture: the panel already takes its room.
        d.picture(item, m.pictureArea, configuration().smartZoomInMode(), false);
        const QColor grey = QColor::fromRgb(82, 82, 82);
        for (const QLineF& rule : m.rules)
            d.rule(rule, grey);
        const LineStyle plain18{18, false, Truncation::Tail, false};
        if (const GXChannel::Ptr channel = item.channel()) {
            const QString title = channel->title();
            d.text(title.isEmpty() ? kUntitled : title, m.band1, plain18);
        }
        if (item.album())
            d.flowing(albumText(), m.band2, 20, false);
        const QString name = sourceName();
        if (!name.isNull())
            d.text(QStringLiteral("- %1").arg(name), m.band3, LineStyle{20, false, Truncation::Tail, false});

        const pw::Value exif = item.exif();
        // The fact rows need both the marker as description and EXIF data in dictionary form;
        // otherwise the wrapped text takes the same box.
        if (item.description() == QLatin1String(GXContent::kYieldToExif) && exif.dictionary()) {
            const auto rows = GXSlideLayout::factRows(m.factsBox, landscape);
            const auto facts = GXSlideLayout::exifFacts(exif);
            // The rows are placed before the facts are known, so an empty fact leaves its row
            // blank and the others stay where they are.
            d.text(item.title(), rows.title, plain18);
            d.text(facts.camera, rows.camera, plain18);
            d.text(facts.resolution, rows.resolution, plain18);
            d.text(facts.exposure, rows.exposure, plain18);
            d.text(facts.aperture, rows.aperture, plain18);
            d.text(facts.iso, rows.iso, plain18);
        } else {
            d.flowing(descriptionText(), m.factsBox, 20, false, 10);
        }
        // Over the picture in landscape, so with the shadow there.
        d.text(item.serial(), m.positionBox, LineStyle{18, landscape, Truncation::Tail, false});
        d.text(displayedDate(), m.dateBox, LineStyle{18, landscape, Truncation::Tail, true});
        break;
    }
    // Another mode adds nothing, and layout() then gives the picture canvas alone.
    default:
        break;
    }
}
