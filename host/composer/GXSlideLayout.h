#pragma once
// GXSlideLayout: the numbers and texts behind the slide composer's layouts, as
// pure functions so that every box can be checked without drawing: the reference
// canvas of a request, where a picture lands, the boxes and rules of the eight
// layouts, the date text and the EXIF facts panel's texts.
//
// Geometry is y-up with the origin at the canvas's lower-left corner, a box being
// {x, y, width, height}; flipped() turns one into Qt's y-down form for drawing.
// Threading: stateless; call from anywhere.

#include "platform/Value.h"

#include <QDateTime>
#include <QLineF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTimeZone>

#include <vector>

class GXSlideLayout {
public:
    // The edges a slice can be cut off (the bottom being the origin edge).
    enum class Edge { Left, Right, Top, Bottom };

    // Cuts a slice of `amount` off one edge of `box` (clamped to the box) and
    // leaves the rest in `box`.
    static QRectF divide(QRectF& box, double amount, Edge edge);

    // A request is landscape when it is wider than high; a square is portrait.
    static bool isLandscape(QSize request) { return request.width() > request.height(); }
    // The canvas a layout draws on: the request itself when its long side
    // (width for landscape, height for portrait) reaches 800, else 800 × 480 or
    // 480 × 800.
    static QSize referenceCanvas(QSize request);
    // Where an image of `image` lands in `request` when fitted: scaled down to fit
    // (never enlarged) and centred. Empty for an empty image.
    static QRectF fittedRect(QSizeF image, QSizeF request);
    // Where a picture lands in `area`: fitted to its width, then to its height,
    // never enlarged, centred.
    static QRectF pictureRect(QSizeF picture, const QRectF& area);
    // The horizontal share factor: (W − 56) / 744 landscape, (W − 56) / 424 portrait.
    static double horizontalScale(double canvasWidth, bool landscape);

    struct Mode0 {
        QRectF dateRow, dateBox;
    };
    struct Mode1 {
        QLineF rule;
        QRectF upperRow, channelBox, positionBox;
        QRectF lowerRow, albumBox, dateBox;
    };
    struct Mode2 {
        QLineF rule;
        QRectF textBox; // two lines high; oneLineTextBox() for a text that fits one line
        QRectF lowerRow, positionBox, dateBox;
        // The text box halved to 24 high, standing on the same bottom edge.
        QRectF oneLineTextBox() const { return {textBox.x(), textBox.y(), textBox.width(), 24}; }
    };
    struct Mode3 {
        QRectF pictureArea, panel;
        double q = 1; // panel unit: the slice heights scale with it
        QRectF band1, band2, band3, factsBox;
        std::vector<QLineF> rules; // grey, in drawing order
        QRectF bottomRow, positionBox, dateBox;
    };
    // Rows of the EXIF facts inside the facts box.
    struct FactRows {
        QRectF title, camera, resolution, exposure, aperture, iso;
    };

    static Mode0 mode0(QSizeF canvas, bool landscape);
    static Mode1 mode1(QSizeF canvas, bool landscape);
    static Mode2 mode2(QSizeF canvas, bool landscape);
    static Mode3 mode3(QSizeF canvas, bool landscape);
    static FactRows factRows(const QRectF& factsBox, bool landscape);

    // A y-up box of a canvas of `height` in y-down form, and the same for a line.
    static QRectF flipped(const QRectF& yUp, double height)
    {
        return {yUp.x(), height - yUp.y() - yUp.height(), yUp.width(), yUp.height()};
    }
    static QLineF flipped(const QLineF& yUp, double height)
    {
        return {yUp.x1(), height - yUp.y1(), yUp.x2(), height - yUp.y2()};
    }

    // The date pattern for "DateFormat" 0-2 (day, month or year first) and
    // "timeFormat" (0 a 12-hour clock, anything else 24 hours); null otherwise.
    static QString datePattern(int dateFormat, int timeFormat);
    // `date` in `zone` by a pattern of %d %m %Y %H %I %M %p and %%; null for a
    // null or invalid date.
    static QString formatDate(const QDateTime& date, const QString& pattern, const QTimeZone& zone);

    // The five facts of the EXIF panel, each a whole line ("Camera: K-200").
    struct ExifFacts {
        QString camera, resolution, exposure, aperture, iso;
    };
    static ExifFacts exifFacts(const pw::Value& exif);
    // The exposure time without its unit ("1/250", "2"), or "N/A".
    static QString exposureValue(const pw::Value& exif);
    // The aperture as "F2.8", or "N/A".
    static QString apertureValue(const pw::Value& exif);
    // A number as the platform prints it: integers without a fraction, reals in
    // their shortest form ("2.8", "3000").
    static QString numberText(double value);
};
