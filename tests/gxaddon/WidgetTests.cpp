#include "gxaddon/GXButton.h"
#include "gxaddon/GXGradientMidColor.h"
#include "gxaddon/GXImageTextCell.h"
#include "gxaddon/GXImageTextCellDelegate.h"
#include "gxaddon/GXMenuExtend.h"
#include "gxaddon/GXWindow.h"
#include "gxaddon/GXWindowExtend.h"

#include "GXTestPrinters.h"

#include "doubles/ManualClock.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>

namespace {

QImage solidIcon(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return img;
}

QFont testFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(12);
    return f;
}

// Steps the fade by hand: moves the clock one timer interval and runs one step.
template <typename Step>
int stepUntilStopped(GXWindow& w, pw::ManualClock& clock, Step step, std::vector<double>* alphas = nullptr)
{
    int steps = 0;
    while (w.isFading() && steps < 100) {
        clock.advance(1.0 / GXWindow::kStepsPerSecond);
        (w.*step)();
        if (alphas)
            alphas->push_back(w.alphaValue());
        ++steps;
    }
    return steps;
}

} // namespace

TEST(GXWindow, FadeInFromZeroReachesOneAfterPointFourSecondsAndStops)
{
    auto clock = std::make_shared<pw::ManualClock>();
    GXWindow w;
    w.setClock(clock);
    w.setAlphaValue(0);
    w.fadeIn();
    EXPECT_TRUE(w.isFading());
    std::vector<double> alphas;
    const int steps = stepUntilStopped(w, *clock, &GXWindow::fadeInTimer, &alphas);
    EXPECT_EQ(w.alphaValue(), 1.0);
    EXPECT_FALSE(w.isFading());
    EXPECT_GE(steps, 11);
    EXPECT_LE(steps, 13);
    EXPECT_NEAR(alphas.front(), 1.0 / 12, 0.01);
    EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
}

TEST(GXWindow, FadeOutDuringFadeInTakesOverAndEndsTransparent)
{
    auto clock = std::make_shared<pw::ManualClock>();
    GXWindow w;
    w.setClock(clock);
    w.setAlphaValue(0);
    w.show();
    w.fadeIn();
    for (int i = 0; i < 6; ++i) {
        clock->advance(1.0 / GXWindow::kStepsPerSecond);
        w.fadeInTimer();
    }
    EXPECT_NEAR(w.alphaValue(), 0.5, 0.01);

    w.fadeOut();
    EXPECT_TRUE(w.isFading());
    clock->advance(1.0 / GXWindow::kStepsPerSecond);
    w.fadeOutTimer();
    // The fade-out runs from its own start, whatever the alpha was.
    EXPECT_NEAR(w.alphaValue(), 1.0 - 1.0 / 12, 0.01);
    stepUntilStopped(w, *clock, &GXWindow::fadeOutTimer);
    EXPECT_EQ(w.alphaValue(), 0.0);
    EXPECT_FALSE(w.isFading());
    EXPECT_TRUE(w.isVisible()); // a fade-out leaves the window on screen
}

TEST(GXWindow, FadeTimerDrivesTheFadeOnTheEventLoop)
{
    GXWindow w;
    w.setAlphaValue(0);
    w.show();
    w.fadeIn();
    QElapsedTimer t;
    t.start();
    while (w.isFading() && t.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(w.isFading());
    EXPECT_EQ(w.alphaValue(), 1.0);
    EXPECT_GE(t.elapsed(), 350);
}

TEST(GXButton, EnteringAndLeavingSetTheHoverFlag)
{
    GXButton b(QStringLiteral("Play"));
    b.resize(60, 20);
    b.show();
    EXPECT_FALSE(b.isMouseOver());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(b.isMouseOver());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    EXPECT_FALSE(b.isMouseOver());
    b.setIsMouseOver(true);
    EXPECT_TRUE(b.isMouseOver());
}

TEST(GXImageTextCell, WithoutIconTextIsIndentedFiveOnBothSides)
{
    GXImageTextCell cell;
    cell.setFont(testFont());
    cell.setStringValue(QStringLiteral("Channel"));
    const QRectF f(10, 20, 200, 24);
    EXPECT_EQ(cell.imageRectForBounds(f), QRectF());
    EXPECT_EQ(cell.titleRectForBounds(f), QRectF(15, 20, 190, 24));
    EXPECT_EQ(cell.editingRectForBounds(f), QRectF(15, 20, 195, 24));
    const QSizeF text = cell.displayedString().size();
    EXPECT_EQ(cell.cellSize().width(), std::ceil(text.width()) + 5);
    EXPECT_EQ(cell.cellSize().height(), std::ceil(text.height()));
}

TEST(GXImageTextCell, IconSitsFiveFromTheLeftAndIsVerticallyCentred)
{
    GXImageTextCell cell;
    cell.setFont(testFont());
    cell.setImage(solidIcon(16, 16, Qt::red));
    cell.setStringValue(QStringLiteral("Frame"));
    const QRectF f(0, 0, 200, 20);
    EXPECT_EQ(cell.imageRectForBounds(f), QRectF(5, 0, 16, 20));
    EXPECT_EQ(cell.iconDrawingRect(f), QRectF(5, 2, 16, 16)); // 2 above the row's lower edge
    EXPECT_EQ(cell.titleRectForBounds(f), QRectF(26, 0, 169, 20));
    EXPECT_EQ(cell.editingRectForBounds(f), QRectF(21, 0, 179, 20));
    EXPECT_EQ(cell.cellSize().width(), std::ceil(cell.displayedString().size().width()) + 21);

    // A frame of fractional height rounds its lower edge up first.
    EXPECT_EQ(cell.iconDrawingRect(QRectF(0, 0, 100, 19.5)), QRectF(5, 2.25, 16, 16));

    QImage img(200, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    cell.drawWithFrame(p, f);
    p.end();
    EXPECT_EQ(img.pixelColor(5, 2), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(20, 17), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(4, 10), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(5, 1), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(5, 18), QColor(Qt::white));
    bool textInk = false;
    for (int x = 26; x < 200; ++x)
        for (int y = 0; y < 20; ++y)
            textInk = textInk || qGray(img.pixel(x, y)) < 128;
    EXPECT_TRUE(textInk);
}

TEST(GXImageTextCell, HitTestReportsTheIconAreaAsContent)
{
    GXImageTextCell cell;
    cell.setImage(solidIcon(16, 16, Qt::red));
    cell.setStringValue(QStringLiteral("Frame"));
    const QRectF f(0, 0, 200, 20);
    EXPECT_EQ(cell.hitTest(QPointF(6, 1), f), GXImageTextCell::HitContentArea);
    EXPECT_EQ(cell.hitTest(QPointF(20.5, 15.5), f), GXImageTextCell::HitContentArea);
    EXPECT_EQ(cell.hitTest(QPointF(60, 10), f), GXImageTextCell::HitContentArea | GXImageTextCell::HitEditableTextArea);
    cell.setSelectable(false);
    EXPECT_EQ(cell.hitTest(QPointF(60, 10), f), GXImageTextCell::HitContentArea);
    EXPECT_EQ(cell.hitTest(QPointF(300, 10), f), GXImageTextCell::HitNone);
}

TEST(GXImageTextCell, TextColourFollowsStateAndHighlightColour)
{
    GXImageTextCell cell;
    cell.setTextColor(Qt::darkBlue);
    EXPECT_EQ(cell.displayedTextColor(), QColor(Qt::darkBlue));
    cell.setHighlighted(true);
    EXPECT_EQ(cell.displayedTextColor(), QGuiApplication::palette().color(QPalette::Active, QPalette::HighlightedText));
    cell.setHighlightColor(QColor(Qt::black));
    EXPECT_EQ(cell.displayedTextColor(), QColor(Qt::black));
    cell.setEnabled(false);
    EXPECT_EQ(cell.displayedTextColor(), QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));

    cell.setEnabled(true);
    cell.setStringValue(QStringLiteral("x"));
    const GXAttributedString shown = cell.displayedString();
    EXPECT_EQ(shown.attributesAt(0).foregroundColor, QColor(Qt::black));
    ASSERT_TRUE(shown.attributesAt(0).paragraphStyle);
    EXPECT_EQ(shown.attributesAt(0).paragraphStyle->lineBreakMode, GXLineBreakMode::TruncateTail);
}

TEST(GXImageTextCell, CopyKeepsItsOwnIconAndColour)
{
    GXImageTextCell cell;
    cell.setImage(solidIcon(8, 8, Qt::red));
    cell.setHighlightColor(QColor(Qt::green));
    GXImageTextCell copy = cell;
    cell.setImage(solidIcon(4, 4, Qt::blue));
    cell.setHighlightColor(std::nullopt);
    EXPECT_EQ(copy.image().size(), QSize(8, 8));
    EXPECT_EQ(copy.image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(copy.highlightColor(), QColor(Qt::green));
}

TEST(GXImageTextCellDelegate, RowsGetTheirTextIconStateAndHook)
{
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("Playlist"));
    item->setData(solidIcon(16, 16, Qt::red), Qt::DecorationRole);
    model.appendRow(item);
    model.appendRow(new QStandardItem(QStringLiteral("Plain")));
    auto* withIcon = new QStandardItem(QStringLiteral("Icon"));
    withIcon->setData(QIcon(QPixmap::fromImage(solidIcon(16, 16, Qt::blue))), Qt::DecorationRole);
    model.appendRow(withIcon);

    GXImageTextCellDelegate delegate;
    delegate.prototype().setTextColor(Qt::darkGreen);
    delegate.setWillDisplayCell([](GXImageTextCell& cell, const QModelIndex& index) {
        if (index.row() == 1)
            cell.setHighlightColor(QColor(Qt::black));
    });
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 20);
    option.state = QStyle::State_Enabled | QStyle::State_Selected;

    const GXImageTextCell first = delegate.cellFor(option, model.index(0, 0));
    EXPECT_EQ(first.stringValue(), "Playlist");
    EXPECT_EQ(first.image().size(), QSize(16, 16));
    EXPECT_TRUE(first.isHighlighted());
    EXPECT_EQ(first.textColor(), QColor(Qt::darkGreen));
    EXPECT_FALSE(first.highlightColor());

    const GXImageTextCell second = delegate.cellFor(option, model.index(1, 0));
    EXPECT_TRUE(second.image().isNull());
    EXPECT_EQ(second.highlightColor(), QColor(Qt::black));

    const GXImageTextCell third = delegate.cellFor(option, model.index(2, 0));
    EXPECT_EQ(third.image().size(), QSize(16, 16));

    QLineEdit editor;
    delegate.updateEditorGeometry(&editor, option, model.index(0, 0));
    EXPECT_EQ(editor.geometry(), QRect(21, 0, 179, 20));
    EXPECT_EQ(delegate.sizeHint(option, model.index(1, 0)).width(), int(std::ceil(second.cellSize().width())));

    QImage img(200, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    delegate.paint(&p, option, model.index(0, 0));
    p.end();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::red));
}

namespace {

// A menu bar and a status bar, which stay outside the content area.
void addBars(QMainWindow& window)
{
    window.setMenuBar(new QMenuBar);
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.setStatusBar(new QStatusBar);
}

} // namespace

TEST(GXWindowExtend, ContentAreaTakesTheNewViewsSize)
{
    QMainWindow window;
    addBars(window);
    auto* first = new QWidget;
    first->resize(200, 100);
    EXPECT_EQ(GXWindowExtend::replaceContentViewWithView(window, first), nullptr);
    EXPECT_EQ(window.centralWidget(), first);
    EXPECT_EQ(first->size(), QSize(200, 100));

    auto* page = new QWidget;
    page->resize(400, 300);
    QWidget* old = GXWindowExtend::replaceContentViewWithView(window, page);
    EXPECT_EQ(old, first);
    EXPECT_EQ(old->parent(), nullptr);
    EXPECT_EQ(window.centralWidget(), page);
    EXPECT_EQ(page->size(), QSize(400, 300));
    EXPECT_GT(window.height(), 300); // the bars stay outside the content area

    // A wizard switching back to its first page gets the other one handed back.
    QWidget* second = GXWindowExtend::replaceContentViewWithView(window, old);
    EXPECT_EQ(second, page);
    EXPECT_EQ(window.centralWidget(), first);
    EXPECT_EQ(first->size(), QSize(200, 100));
    delete second;
}

TEST(GXWindowExtend, WindowOnScreenFitsEachNewPageAndStaysWhereItIs)
{
    QMainWindow window;
    addBars(window);
    auto* first = new QWidget;
    first->resize(200, 100);
    GXWindowExtend::replaceContentViewWithView(window, first);
    window.move(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint topLeft = window.pos();
    const QSize around = window.size() - first->size();

    auto* page = new QWidget;
    page->resize(400, 300);
    QWidget* old = GXWindowExtend::replaceContentViewWithView(window, page);
    EXPECT_EQ(old, first);
    EXPECT_EQ(page->size(), QSize(400, 300));
    EXPECT_EQ(window.size(), QSize(400, 300) + around);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(window.pos(), topLeft);

    // Back to a smaller page: the window shrinks around it.
    delete GXWindowExtend::replaceContentViewWithView(window, old);
    EXPECT_EQ(first->size(), QSize(200, 100));
    EXPECT_EQ(window.size(), QSize(200, 100) + around);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(window.pos(), topLeft);
}

TEST(GXGradientMidColor, MiddleColourIsTheMeanOfEveryComponent)
{
    const QColor grey = GXGradientMidColor::getMiddleColorBetweenStartingColor(QColor(Qt::black), QColor(Qt::white));
    // Colours keep 16 bits per component.
    EXPECT_NEAR(grey.redF(), 0.5, 1e-4);
    EXPECT_NEAR(grey.greenF(), 0.5, 1e-4);
    EXPECT_NEAR(grey.blueF(), 0.5, 1e-4);
    EXPECT_DOUBLE_EQ(grey.alphaF(), 1.0);
    const QColor m = GXGradientMidColor::getMiddleColorBetweenStartingColor(QColor(144, 144, 150), QColor(162, 162, 168, 0));
    EXPECT_NEAR(m.redF() * 255, 153, 1e-3);
    EXPECT_NEAR(m.blueF() * 255, 159, 1e-3);
    EXPECT_NEAR(m.alphaF(), 0.5, 1e-3);
}

TEST(GXMenuExtend, ResetMakesEveryItemVisibleAndEnabled)
{
    QMenu menu;
    QAction* a = menu.addAction(QStringLiteral("Play"));
    QAction* b = menu.addAction(QStringLiteral("Pause"));
    a->setVisible(false);
    b->setEnabled(false);
    GXMenuExtend::resetItems(menu);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->isEnabled());
}
