/*
 * Paints a strip with a fixed layout, two images and two lines of text, and keeps a flat push
 * button under the end of the lower line. One helper styles the text both for painting and for
 * measuring, so the button's place follows the font that is really drawn. A click passes through
 * openMoreInfo(), which checks the address before an opener gets it.
 */
#include "ui/frames/GXDeviceBannerView.h"

#include "ui/common/GXImages.h"
#include "ui/common/GXLocalized.h"

#include "gxaddon/GXAttributedStringExtend.h"
#include "gxaddon/GXLog.h"

#include <QDesktopServices>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

const QString GXDeviceBannerView::kTagline = QStringLiteral("Your photos, framed.");
const QString GXDeviceBannerView::kDescription =
    QStringLiteral("Pellwick shows your photos on the Wi-Fi photo frames of your home.");

namespace {

const QColor kGrey(51, 51, 51);

QFont arial(int points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    return font;
}

GXAttributedString sloganLine(const QString& text, int points)
{
    GXTextAttributes attributes;
    attributes.font = arial(points);
    attributes.foregroundColor = kGrey;
    attributes.paragraphStyle = GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    return GXAttributedString(text, attributes);
}

} // namespace

GXDeviceBannerView::GXDeviceBannerView(QWidget* parent)
    : QWidget(parent)
    , m_more(new QPushButton(this))
{
    m_more->setObjectName(QStringLiteral("more"));
    m_more->setFlat(true);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setText(GXLocalized::text("more"));
    QFont font = arial(11);
    font.setUnderline(true);
    m_more->setFont(font);
    m_more->setStyleSheet(QStringLiteral("QPushButton { color: rgb(51, 51, 51); border: none; padding: 0; text-align: left; }"));
    connect(m_more, &QPushButton::clicked, this, &GXDeviceBannerView::openMoreInfo);
}

void GXDeviceBannerView::openMoreInfo()
{
    // The address is a localized text, so it is checked here: QUrl also accepts file: or mailto:
    // addresses as valid, and the scheme test turns those away.
    const QUrl url(GXLocalized::text("SolvaneInfoURL"));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        GXLOG("The information page %@ is no web page; it is not opened", url.toString());
        return;
    }
    // An opener set with setOpener() replaces the desktop's, and its false is logged in the same
    // way.
    const bool opened = m_opener ? m_opener(url) : QDesktopServices::openUrl(url);
    if (!opened)
        GXLOG("The desktop could not open %@", url.toString());
}

void GXDeviceBannerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(244, 244, 238));
    const QRectF v(rect());
    const QImage banner = GXImages::imageNamed(QStringLiteral("device_banner"));
    if (!banner.isNull())
        painter.drawImage(QPointF(v.right() + 1 - 600, v.bottom() + 1 - banner.height()), banner);
    // Drawn from the top: the logo ends 33 points down, the slogans below it.
    const QImage logo = GXImages::imageNamed(QStringLiteral("solvane_logo"));
    if (!logo.isNull())
        painter.drawImage(QPointF(20, 33 - logo.height()), logo);

    const GXAttributedString first = sloganLine(kTagline, 24);
    GXAttributedStringExtend::drawInRect(first, painter, QRectF(20, 57, v.width() - 40, 20), GXVerticalAlignBottom);
    const GXAttributedString second = sloganLine(kDescription, 13);
    GXAttributedStringExtend::drawInRect(second, painter, QRectF(20, 83, v.width() - 40, 14), GXVerticalAlignBottom);
}

QRect GXDeviceBannerView::moreFrame() const
{
    // The link ends under the end of the second line.
    const QSizeF drawn = sloganLine(kDescription, 13).size();
    // The painted line is cut at width - 40, so the measured width gets the same cap. In a banner
    // 500 wide a line of 380 puts the link at x = 20 + 380 - 40 = 360, ending at 400 with the
    // text; a line of 700 counts as 460 and the link ends at 480.
    const double lineWidth = std::min(drawn.width(), double(width() - 40));
    // The bottom edge stays at 122 whatever the font's height: a height of 15.4 gives a top of 106
    // and a height of 16.
    return QRect(int(20 + lineWidth - 40), int(122 - drawn.height()), 40, int(std::ceil(drawn.height())));
}

void GXDeviceBannerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // This is the only place that positions the button, so a change that affects moreFrame()
    // without a resize must set the geometry again.
    m_more->setGeometry(moreFrame());
}
