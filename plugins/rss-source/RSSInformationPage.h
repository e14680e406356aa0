#pragma once
// The information pages of rss-source's mode 1: a finished slide for one
// content item, drawn by the plug-in instead of the host. On a black ground a
// white header carries the feed's logo, the feed's title and the item's date;
// under it the item's picture, title and text in one of five arrangements
// (chosen by the picture's size and the text's length); the item's place in
// the feed stands in the bottom right corner.
//
// Geometry is given as in the drawing space of the original pages (origin at
// the bottom left, y upwards) and flipped onto the canvas when drawn. A page
// is drawn on a canvas at least 800 (landscape) or 480 (portrait) wide and
// scaled down only at the end.
//
// Threading: stateless; pages may be drawn on several threads at once, each on
// its own canvas. The feed's logo is fetched (blocking) for every page.

#include "pictrove/GXContent.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;
namespace pw {
class Image;
}

class RSSInformationPage {
public:
    // The page for a content item at a requested size: its size is
    // findMaxAvailableSize(forResolution), rounded to whole pixels.
    static QImage composedContent(const GXContent::Ptr& content, QSizeF forResolution);

    // The page size for a requested size: the size itself when it holds 800×480
    // or 480×800, else the largest 5:3 (landscape) or 3:5 (portrait) rectangle
    // that fits into it.
    static QSizeF findMaxAvailableSize(QSizeF size);
    // The arrangement, 1 to 5, for a content item.
    static int chooseLayout(const GXContent& content);
    // One arrangement at a size findMaxAvailableSize() gave.
    static QImage layoutOfContent(int layout, const GXContent& content, QSizeF resolution);

    // The picture shrunk (never enlarged) into the rectangle (y-up), centred,
    // and outlined in black; `canvasHeight` flips the rectangle.
    static void drawImage(QPainter& painter, const pw::Image& image, const QRectF& inRect, qreal canvasHeight);

    // The logo's fetch is bounded by this many seconds.
    static constexpr double kLogoTimeOut = 10.0;
};
