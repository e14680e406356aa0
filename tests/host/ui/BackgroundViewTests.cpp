// The main window's background views as they draw: which way each gradient
// runs, the preview pane's frame lines and the sidebar scroller's knob.

#include "ui/mainwindow/GXButtonAreaView.h"
#include "ui/mainwindow/GXHeaderView.h"
#include "ui/mainwindow/GXMainMiscView.h"
#include "ui/mainwindow/GXMainPreview.h"
#include "ui/mainwindow/GXMainStatusView.h"
#include "ui/mainwindow/GXScroller.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdlib>

namespace {

// Compares channel by channel and ignores alpha. The tolerance is inclusive: with 3, a red of 101
// or 107 passes for 104, and 100 does not.
bool near(QRgb pixel, const QColor& colour, int tolerance = 3)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// grab() renders the widget without showing it, so the size must be set first.
QImage drawn(QWidget& view, QSize size)
{
    view.resize(size);
    return view.grab().toImage();
}

TEST(BackgroundViews, EachGradientRunsTheWayTheDesignSays)
{
    const int h = 200;
    // An invalid middle colour marks a gradient that simply runs from top to bottom, and its
    // middle is then not checked. The views come from functions because a widget cannot be copied
    // into the table.
    const struct {
        const char* name;
        std::function<QWidget*()> make;
        QColor top, middle, bottom;
    } cases[] = {
        {"misc", [] { return new GXMainMiscView; }, QColor(104, 104, 108), QColor(), QColor(204, 204, 204)},
        {"status", [] { return new GXMainStatusView; }, QColor(93, 93, 95), QColor(105, 104, 109), QColor(93, 93, 95)},
        {"header", [] { return new GXHeaderView; }, QColor(41, 58, 91), QColor(), QColor(58, 81, 117)},
        {"button area", [] { return new GXButtonAreaView; }, QColor(144, 144, 150), QColor(162, 162, 168),
         QColor(144, 144, 150)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> view(c.make());
        const QImage image = drawn(*view, QSize(40, h));
        // The first row need not hold the end colour exactly: from 104 to 204 over 200 rows is
        // half a step per row, well within 4.
        EXPECT_TRUE(near(image.pixel(20, 0), c.top, 4)) << QColor(image.pixel(20, 0)).name().toStdString();
        EXPECT_TRUE(near(image.pixel(20, h - 1), c.bottom, 4)) << QColor(image.pixel(20, h - 1)).name().toStdString();
        if (c.middle.isValid())
            EXPECT_TRUE(near(image.pixel(20, h / 2), c.middle, 4)) << QColor(image.pixel(20, h / 2)).name().toStdString();
    }
}

TEST(BackgroundViews, ThePreviewPaneIsBlackInThreeGreyFrameLines)
{
    GXMainPreview pane;
    const QImage image = drawn(pane, QSize(60, 50));
    // Sampled at half height, clear of the corners: the lines darken inwards from the left edge,
    // 150, 120, 90. The right and bottom edges are checked at their outermost line only.
    EXPECT_EQ(QColor(image.pixel(0, 25)), QColor(150, 150, 150));
    EXPECT_EQ(QColor(image.pixel(1, 25)), QColor(120, 120, 120));
    EXPECT_EQ(QColor(image.pixel(2, 25)), QColor(90, 90, 90));
    EXPECT_EQ(QColor(image.pixel(59, 25)), QColor(150, 150, 150));
    EXPECT_EQ(QColor(image.pixel(30, 49)), QColor(150, 150, 150));
    EXPECT_EQ(QColor(image.pixel(30, 25)), QColor(Qt::black));
}

TEST(BackgroundViews, TheScrollerKnobIsRoundedWithAShadedDot)
{
    QImage image(16, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    GXScroller::drawKnob(painter, QRectF(0, 0, 16, 100), QRectF(0, 20, 16, 40));
    // The painter must be finished before the image's pixels are read.
    painter.end();
    EXPECT_EQ(QColor(image.pixel(8, 5)), QColor(50, 50, 50)) << "the slot";
    EXPECT_TRUE(near(image.pixel(8, 26), QColor(104, 105, 109), 2)) << "the knob";
    // One pixel in from the knob's corner at (0, 20). The wide tolerance allows for a smoothed
    // edge that mixes knob and slot.
    EXPECT_TRUE(near(image.pixel(1, 21), QColor(50, 50, 50), 30)) << "its rounded corner shows the slot";
    // The knob runs from 20 to 60, so its middle is 40 and the samples lie two pixels above and
    // below it.
    EXPECT_GT(qGray(image.pixel(8, 42)), qGray(image.pixel(8, 38))) << "the dot is lighter at its foot";
}

} // namespace
