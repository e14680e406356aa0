/*
 * Computes where a slide's picture, texts and rules go and what its date and EXIF lines say,
 * without drawing anything. mode0() to mode3() take rows or a panel of the canvas and cut boxes
 * off them with divide(), which shrinks the box it is given; y grows upward throughout. mode3()
 * leaves a facts box that factRows() splits further. The EXIF texts test each number with usable()
 * or wholeNumber() before printing it, and an absent or unusable one becomes "N/A".
 */
#include "composer/GXSlideLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

constexpr double kMargin = 28;
constexpr double kReferenceLong = 800;
constexpr double kReferenceShort = 480;

QRectF raisedBottom(const QRectF& r, double by) { return {r.x(), r.y() + by, r.width(), r.height() - by}; }

// The half point puts a line one pixel wide in the middle of a pixel row; on the edge itself it
// would straddle two rows.
QLineF ruleAlongBottom(const QRectF& r) { return {r.left(), r.y() + 0.5, r.right(), r.y() + 0.5}; }

// A number of the EXIF dictionary; a value of another type counts as absent.
std::optional<double> numberAt(const pw::Value& exif, const char* group, const char* key)
{
    const pw::Value& v = group ? exif[group][key] : exif[key];
    return v.toReal();
}

// The finite test is needed beside the sign test because infinity is also greater than 0.
bool usable(double v) { return std::isfinite(v) && v > 0; }

// A whole number that "%d" can print, from a computed value that must be finite
// and positive (1/t and 2^Tv overflow on values from downloaded photos).
std::optional<int> wholeNumber(double v)
{
    if (!usable(v))
        return std::nullopt;
    const double r = std::round(v);
    // Rounding comes first, so 0.4 becomes 0 and is refused. The upper bound matters because
    // converting a double beyond int's range is undefined.
    if (r < 1 || r > double(INT_MAX))
        return std::nullopt;
    return int(r);
}

// exifFacts() compares with this text to decide on the unit, so exposureValue() must return
// exactly this when there is no time.
const QString kNotAvailable = QStringLiteral("N/A");

} // namespace

QRectF GXSlideLayout::divide(QRectF& box, double amount, Edge edge)
{
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    amount = std::clamp(amount, 0.0, horizontal ? box.width() : box.height());
    QRectF slice;
    // Each case builds the slice before it changes `box`, since the slice needs the old edges.
    // Cutting 170 off the right of {28, 0, 744, 36} gives {602, 0, 170, 36} and leaves {28, 0,
    // 574, 36}.
    switch (edge) {
    case Edge::Left:
        slice = {box.x(), box.y(), amount, box.height()};
        box = {box.x() + amount, box.y(), box.width() - amount, box.height()};
        break;
    case Edge::Right:
        slice = {box.right() - amount, box.y(), amount, box.height()};
        box = {box.x(), box.y(), box.width() - amount, box.height()};
        break;
    case Edge::Top: // y-up: the top is the far edge
        slice = {box.x(), box.y() + box.height() - amount, box.width(), amount};
        box = {box.x(), box.y(), box.width(), box.height() - amount};
        break;
    case Edge::Bottom:
        slice = {box.x(), box.y(), box.width(), amount};
        box = {box.x(), box.y() + amount, box.width(), box.height() - amount};
        break;
    }
    return slice;
}

QSize GXSlideLayout::referenceCanvas(QSize request)
{
    // Only the long side decides: 1920 × 1080 is kept, 640 × 360 becomes 800 × 480. The small
    // canvas has a fixed shape, not the request's, so the drawing must still be fitted to the
    // request.
    if (isLandscape(request))
        return request.width() >= kReferenceLong ? request : QSize(int(kReferenceLong), int(kReferenceShort));
    return request.height() >= kReferenceLong ? request : QSize(int(kReferenceShort), int(kReferenceLong));
}

QRectF GXSlideLayout::fittedRect(QSizeF image, QSizeF request)
{
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    double w = image.width();
    double h = image.height();
    // The height is scaled first, while `w` still holds the old width. 1600 × 1200 in 800 × 480
    // becomes 800 × 600 here and 640 × 480 in the next step, placed at (80, 0).
    if (w > request.width()) {
        h = h * request.width() / w;
        w = request.width();
    }
    if (h > request.height()) {
        w = w * request.height() / h;
        h = request.height();
    }
    return {(request.width() - w) / 2, (request.height() - h) / 2, w, h};
}

QRectF GXSlideLayout::pictureRect(QSizeF picture, const QRectF& area)
{
    const QRectF r = fittedRect(picture, area.size());
    return r.translated(area.topLeft());
}

double GXSlideLayout::horizontalScale(double canvasWidth, bool landscape)
{
    // 744 and 424 are the reference widths 800 and 480 less both margins, so the factor is 1
    // there; a landscape canvas 1544 wide gives 2.
    return (canvasWidth - 2 * kMargin) / (landscape ? 744.0 : 424.0);
}

GXSlideLayout::Mode0 GXSlideLayout::mode0(QSizeF canvas, bool landscape)
{
    const double k = horizontalScale(canvas.width(), landscape);
    Mode0 m;
    m.dateRow = {kMargin, 0, canvas.width() - 2 * kMargin, landscape ? 36.0 : 40.0};
    // A copy is cut, since divide() shrinks its argument and dateRow must keep its full width.
    QRectF row = m.dateRow;
    m.dateBox = divide(row, 170 * k, Edge::Right);
    return m;
}

GXSlideLayout::Mode1 GXSlideLayout::mode1(QSizeF canvas, bool landscape)
{
    const double W = canvas.width();
    const double k = horizontalScale(W, landscape);
    Mode1 m;
    // Portrait's rule lies on the whole point, landscape's in the middle of a pixel.
    const double ruleY = landscape ? 44.5 : 53;
    m.rule = {kMargin, ruleY, W - kMargin, ruleY};
    m.upperRow = landscape ? QRectF(kMargin, 44, W - 2 * kMargin, 25) : QRectF(kMargin, 53, W - 2 * kMargin, 26);
    QRectF upper = m.upperRow;
    m.channelBox = divide(upper, (landscape ? 634 : 312) * k, Edge::Left);
    // Copied afresh so that both cuts are measured on the whole row. The boxes do not meet:
    // landscape leaves 744 − 634 − 86 = 24 times k between them, portrait 424 − 312 − 86 = 26
    // times k.
    upper = m.upperRow;
    m.positionBox = divide(upper, 86 * k, Edge::Right);
    m.lowerRow = {kMargin, 0, W - 2 * kMargin, landscape ? 36.0 : 40.0};
    QRectF lower = m.lowerRow;
    m.albumBox = divide(lower, (landscape ? 550 : 230) * k, Edge::Left);
    lower = m.lowerRow;
    m.dateBox = divide(lower, 170 * k, Edge::Right);
    return m;
}

GXSlideLayout::Mode2 GXSlideLayout::mode2(QSizeF canvas, bool landscape)
{
    const double W = canvas.width();
    Mode2 m;
    const double ruleY = landscape ? 44.5 : 53.5;
    m.rule = {kMargin, ruleY, W - kMargin, ruleY};
    m.textBox = {kMargin, landscape ? 44.0 : 53.0, W - 2 * kMargin, 48};
    m.lowerRow = {kMargin, 0, W - 2 * kMargin, landscape ? 36.0 : 40.0};
    QRectF lower = m.lowerRow;
    m.positionBox = divide(lower, 0.3 * (W - 2 * kMargin), Edge::Left);
    m.dateBox = lower;
    return m;
}

GXSlideLayout::Mode3 GXSlideLayout::mode3(QSizeF canvas, bool landscape)
{
    const double W = canvas.width();
    const double H = canvas.height();
    Mode3 m;
    if (landscape) {
        m.pictureArea = {0, 0, W * 556 / 800 - kMargin, H};
        m.panel = {W * 556 / 800, 36, W * 244 / 800 - kMargin, H - 57};
        // 423 and 240 are the panel heights on the reference canvases (480 − 57 and 297 − 57), so
        // q is 1 there and grows with the panel.
        m.q = m.panel.height() / 423;
    } else {
        m.pictureArea = {0, H * 297 / 800, W, H * 503 / 800};
        m.panel = {kMargin, 40, W - 2 * kMargin, H * 297 / 800 - 57};
        m.q = m.panel.height() / 240;
    }
    // Slices come off the top downwards, so the order of these cuts is the order on the slide. The
    // slice heights scale with q, the free strips below the bands do not. At 800 × 480 the first
    // slice runs from 404 to 459 and band1, raised by 21, from 425.
    QRectF rest = m.panel;
    m.band1 = raisedBottom(divide(rest, (landscape ? 55 : 44) * m.q, Edge::Top), landscape ? 21 : 19);
    m.band2 = divide(rest, (landscape ? 53 : 29) * m.q, Edge::Top);
    m.band3 = raisedBottom(divide(rest, (landscape ? 62 : 43) * m.q, Edge::Top), landscape ? 25 : 14);
    m.factsBox = landscape ? rest : raisedBottom(rest, 13);
    m.rules = {ruleAlongBottom(m.band1), ruleAlongBottom(m.band3)};
    if (!landscape)
        m.rules.push_back(ruleAlongBottom(m.factsBox));
    m.bottomRow = landscape ? QRectF(kMargin, 0, W * 556 / 800 - 2 * kMargin, 36) : QRectF(kMargin, 0, W - 2 * kMargin, 40);
    QRectF row = m.bottomRow;
    m.positionBox = divide(row, 0.3 * m.bottomRow.width(), Edge::Left);
    m.dateBox = row;
    return m;
}

GXSlideLayout::FactRows GXSlideLayout::factRows(const QRectF& factsBox, bool landscape)
{
    FactRows rows;
    QRectF rest = factsBox;
    if (landscape) {
        // The six rows need 180 of the 253 that mode3() leaves at 800 × 480. In a shorter box
        // divide() clamps, and the last rows come out thin or empty.
        for (QRectF* row : {&rows.title, &rows.camera, &rows.resolution, &rows.exposure, &rows.aperture, &rows.iso})
            *row = divide(rest, 30, Edge::Top);
        return rows;
    }
    rows.title = divide(rest, 20, Edge::Top);
    rows.camera = divide(rest, 20, Edge::Top);
    // Each column gives up 5 on its right to keep the texts apart: with x 28 and width 424 the
    // columns run from 28 to 235 and from 240 to 447.
    const double column = factsBox.width() / 2 - 5;
    QRectF left(factsBox.x(), rest.y(), column, rest.height());
    QRectF right(factsBox.x() + factsBox.width() / 2, rest.y(), column, rest.height());
    rows.exposure = divide(left, 20, Edge::Top);
    rows.aperture = divide(left, 20, Edge::Top);
    rows.resolution = divide(right, 20, Edge::Top);
    rows.iso = divide(right, 20, Edge::Top);
    return rows;
}

QString GXSlideLayout::datePattern(int dateFormat, int timeFormat)
{
    QString date;
    switch (dateFormat) {
    case 0:
        date = QStringLiteral("%d/%m/%Y");
        break;
    case 1:
        date = QStringLiteral("%m/%d/%Y");
        break;
    case 2:
        date = QStringLiteral("%Y/%m/%d");
        break;
    default:
        // A null string, not an empty one: formatDate() tests isNull() and passes the absence on.
        return {};
    }
    return date + (timeFormat == 0 ? QStringLiteral(" %I:%M%p") : QStringLiteral(" %H:%M"));
}

QString GXSlideLayout::formatDate(const QDateTime& date, const QString& pattern, const QTimeZone& zone)
{
    if (!date.isValid() || pattern.isNull())
        return {};
    const QDateTime local = zone.isValid() ? date.toTimeZone(zone) : date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%') || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const QChar conversion = pattern[++i];
        switch (conversion.unicode()) {
        case 'd':
            out += two(d.day());
            break;
        case 'm':
            out += two(d.month());
            break;
        case 'Y':
            out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            break;
        case 'H':
            out += two(t.hour());
            break;
        case 'I':
            // Hours 0 and 12 both print as 12, so 00:07 gives "12:07" and 13:07 gives "01:07".
            out += two(t.hour() % 12 == 0 ? 12 : t.hour() % 12);
            break;
        case 'M':
            out += two(t.minute());
            break;
        case 'p':
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        case '%':
            out += QLatin1Char('%');
            break;
        default:
            out += c;
            out += conversion;
        }
    }
    return out;
}

QString GXSlideLayout::numberText(double value)
{
    // Below 1e15 a whole double converts to qint64 exactly and prints all its digits. Other values
    // take the general form, whose 15 digits hide binary rounding, so 2.8 prints as "2.8".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString GXSlideLayout::exposureValue(const pw::Value& exif)
{
    // A numeric ExposureTime settles the result: if it is unusable, the shutter speed is not
    // tried. 0.004 gives 1 / 0.004 = 250, hence "1/250"; 2 gives "2".
    if (const auto t = numberAt(exif, "{Exif}", "ExposureTime")) {
        if (!usable(*t))
            return kNotAvailable;
        if (*t < 1) {
            const auto n = wholeNumber(1 / *t);
            return n ? QStringLiteral("1/%1").arg(*n) : kNotAvailable;
        }
        return numberText(*t);
    }
    if (const auto tv = numberAt(exif, "{Exif}", "ShutterSpeedValue")) {
        if (!std::isfinite(*tv))
            return kNotAvailable;
        // Tv ≤ 0 is a time of whole seconds: 2 to the power −Tv.
        const auto n = wholeNumber(std::pow(2.0, *tv > 0 ? *tv : -*tv));
        if (!n)
            return kNotAvailable;
        // Tv 8 gives 256 and so "1/256", Tv −2 gives "4" and Tv 0 gives "1". From 31 on the power
        // exceeds INT_MAX and wholeNumber() has already refused it.
        return *tv > 0 ? QStringLiteral("1/%1").arg(*n) : QString::number(*n);
    }
    return kNotAvailable;
}

QString GXSlideLayout::apertureValue(const pw::Value& exif)
{
    if (const auto f = numberAt(exif, "{Exif}", "FNumber"))
        return usable(*f) ? QStringLiteral("F") + numberText(*f) : kNotAvailable;
    if (const auto av = numberAt(exif, "{Exif}", "ApertureValue")) {
        // The base is the square root of 2: Av 3 gives 2.83, printed as "F2.8". NAN stands in for
        // a value that is not finite, so that usable() refuses it.
        const double f = std::isfinite(*av) ? std::pow(1.4142135623730951, *av) : NAN;
        return usable(f) ? QString::asprintf("F%0.1f", f) : kNotAvailable;
    }
    return kNotAvailable;
}

GXSlideLayout::ExifFacts GXSlideLayout::exifFacts(const pw::Value& exif)
{
    ExifFacts facts;
    const pw::Value& model = exif[QStringLiteral("{TIFF}")][QStringLiteral("Model")];
    facts.camera = QStringLiteral("Camera: ") + (model.string() ? *model.string() : kNotAvailable);

    const auto width = numberAt(exif, nullptr, "PixelWidth");
    const auto height = numberAt(exif, nullptr, "PixelHeight");
    facts.resolution = QStringLiteral("Res: ")
        + (width && height && usable(*width) && usable(*height)
               ? QStringLiteral("%1 x %2").arg(numberText(*width), numberText(*height))
               : kNotAvailable);

    const QString exposure = exposureValue(exif);
    // The unit follows only a real time, so that no "N/A s" is printed.
    facts.exposure = QStringLiteral("Exposure: ") + exposure + (exposure == kNotAvailable ? QString() : QStringLiteral(" s"));
    facts.aperture = QStringLiteral("Aperture: ") + apertureValue(exif);

    const auto iso = exif[QStringLiteral("{Exif}")][QStringLiteral("ISOSpeedRatings")].at(0).toReal();
    facts.iso = QStringLiteral("ISO: ") + (iso && usable(*iso) ? numberText(*iso) : kNotAvailable);
    return facts;
}
