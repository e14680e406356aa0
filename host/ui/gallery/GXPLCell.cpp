/*
 * Lays out, paints and hit-tests a gallery table row as one wide cell. paint() unpacks the row
 * value and drawRow() asks the subclass's rowFor() what to show, then draws into boxes computed
 * from the table's header. A click takes the other path: trackMouse() stores the row value and the
 * view, and doClickButton() tests the same boxes before it runs a target. Drawing and clicking
 * share these rect functions, so moving a button in one place moves both its picture and its
 * active area.
 */
#include "ui/gallery/GXPLCell.h"

#include "ui/common/GXImages.h"
#include "ui/common/GXLocalized.h"

#include "gallery/GXPLQueueItem.h"
#include "gxaddon/GXAttributedString.h"
#include "gxaddon/GXAttributedStringExtend.h"
#include "gxaddon/GXImageExtend.h"
#include "playback/GXPlaybackManager.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include <algorithm>

const QColor GXPLCell::kProgressColor = QColor(56, 93, 3);
const QColor GXPLCell::kProgressFillColor = QColor(109, 182, 4);

QGradientStops GXPLCell::progressBarBGGradient()
{
    // The stops run from the top edge (0.0) to the bottom edge (1.0) of the bar, since drawRow()
    // sets the gradient's axis vertically: dark edges, light middle.
    return {{0.0, kProgressColor}, {0.5, Qt::white}, {1.0, kProgressColor}};
}

QGradientStops GXPLCell::progressBarFGGradient()
{
    return {{0.0, kProgressColor}, {0.5, kProgressFillColor}, {1.0, kProgressColor}};
}

GXPLCell::GXPLCell(Context context, QObject* parent)
    : GXSpanableCell(parent), m_context(context)
{
}

void GXPLCell::setObjectValue(const QVariant& value)
{
    // A value of another type leaves m_info as it was, so info() still returns the row value
    // stored before.
    if (value.userType() == qMetaTypeId<GXPLRowValue>())
        m_info = value.value<GXPLRowValue>();
}

// --- layout -----------------------------------------------------------------

GXPLCell::Column GXPLCell::column(const QAbstractItemView* view, const QRectF& frame, const QString& identifier)
{
    const auto* table = qobject_cast<const QTableView*>(view);
    if (!table || !table->model())
        return {frame.x(), 0};
    const QHeaderView* header = table->horizontalHeader();
    qreal x = frame.x();
    // Walks the columns in the order shown on screen, so boxes follow a column the user has moved;
    // hidden ones add no width. With frame.x() 0 and widths 20, 80 and 200, the third column gives
    // {100, 200}, and titleRect() then starts at 105 and is 190 wide.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const qreal width = header->isSectionHidden(logical) ? 0 : header->sectionSize(logical);
        // Columns are recognised by the identifier the model returns for Qt::UserRole + 1 in its
        // header data, not by position or visible caption. A model that doesn't supply it gets no
        // column match.
        if (table->model()->headerData(logical, Qt::Horizontal, Qt::UserRole + 1).toString() == identifier)
            return {x, width};
        x += width;
    }
    return {x - frame.x(), 0};
}

QRectF GXPLCell::thumbnailRect(const QAbstractItemView* table, const QRectF& f)
{
    const Column c = column(table, f, QStringLiteral("thumbnail"));
    // Centred in the column and the row: in a row 82 high the 66-pixel square starts 8 below the
    // top.
    return QRectF(c.x + (c.width - kThumbnailSide) / 2, f.y() + (f.height() - kThumbnailSide) / 2, kThumbnailSide,
                  kThumbnailSide);
}

QRectF GXPLCell::indicatorRect(const QAbstractItemView* table, const QRectF& f)
{
    const Column c = column(table, f, QStringLiteral("indicator"));
    // The y given here is the line on which drawRow() stands the indicator image. For a row 82
    // high it is (41 + 14) / 2 = 27.5 below the top, so an image 14 high covers 13.5 to 27.5.
    return QRectF(c.x + (c.width - kIndicatorSide) / 2, f.y() + (f.height() / 2 + kIndicatorSide) / 2, kIndicatorSide,
                  kIndicatorSide);
}

QRectF GXPLCell::titleRect(const QAbstractItemView* table, const QRectF& f)
{
    const Column c = column(table, f, QStringLiteral("title"));
    return QRectF(c.x + 5, f.y() + 8, c.width - 10, 14);
}

QRectF GXPLCell::infoRect(const QAbstractItemView* table, const QRectF& f)
{
    const Column c = column(table, f, QStringLiteral("title"));
    // The part of the title column below the title line. The progress bar, its text and the pause
    // and stop buttons are all placed relative to this box.
    return QRectF(c.x, f.y() + 30, c.width, f.height() - 30);
}

QRectF GXPLCell::playButtonRect(const QAbstractItemView* table, const QRectF& f)
{
    const QRectF t = thumbnailRect(table, f);
    // Lies over the lower part of the thumbnail: for the 66-pixel square it is 60 wide and covers
    // 41 to 60 from the top.
    return QRectF(t.x() + 3, t.y() + t.height() - 25, t.width() - 6, 19);
}

QRectF GXPLCell::gotoButtonRect(const QAbstractItemView* table, const QRectF& f)
{
    const Column c = column(table, f, QStringLiteral("misc"));
    return QRectF(c.x + 6, f.y() + 6, 18, 18);
}

QRectF GXPLCell::downloadButtonRect(const QAbstractItemView* table, const QRectF& f)
{
    const Column c = column(table, f, QStringLiteral("misc"));
    return QRectF(c.x + 30, f.y() + 6, 18, 18);
}

QRectF GXPLCell::pauseButtonRect(const QAbstractItemView* table, const QRectF& f)
{
    const QRectF i = infoRect(table, f);
    return QRectF(i.x() + i.width() - 52, i.y(), 18, 18);
}

QRectF GXPLCell::stopButtonRect(const QAbstractItemView* table, const QRectF& f)
{
    const QRectF i = infoRect(table, f);
    return QRectF(i.x() + i.width() - 28, i.y(), 18, 18);
}

QRectF GXPLCell::progressBarRect(const QAbstractItemView* table, const QRectF& f)
{
    const QRectF i = infoRect(table, f);
    // The 62 taken off the width keeps the bar clear of the two buttons at the right. With an info
    // box 200 wide the bar covers 5 to 143, pause 148 to 166 and stop 172 to 190; change these
    // offsets together.
    return QRectF(i.x() + 5, i.y() + 5, i.width() - 62, 8);
}

QRectF GXPLCell::progressTextRect(const QAbstractItemView* table, const QRectF& f)
{
    const QRectF i = infoRect(table, f);
    return QRectF(i.x() + 5, i.y() + 18, i.width() - 10, i.height() - 18);
}

QRectF GXPLCell::buttonRect(Button button, const QAbstractItemView* table, const QRectF& frame)
{
    switch (button) {
    case PlayButton:
        return playButtonRect(table, frame);
    case GotoButton:
        return gotoButtonRect(table, frame);
    case DownloadButton:
        return downloadButtonRect(table, frame);
    case PauseButton:
        return pauseButtonRect(table, frame);
    case StopButton:
        return stopButtonRect(table, frame);
    }
    // Reached only for a value outside the enum; the null rectangle contains no point, so it can't
    // be hit.
    return {};
}

// --- clicks -----------------------------------------------------------------

bool GXPLCell::trackMouse(const QPointF& point, const QRectF& cellFrame, QAbstractItemView* view,
                          const QModelIndex& index)
{
    // The row value and the view are stored before the base class starts tracking, because
    // doClickButton() measures its boxes with m_view and a target can read info() to learn which
    // row was pressed.
    setObjectValue(index.data(Qt::DisplayRole));
    m_view = view;
    return GXSpanableCell::trackMouse(point, cellFrame, view, index);
}

bool GXPLCell::doClickButton(const QPointF& point)
{
    const QPointF pressed = clickedPoint();
    // A button fires even where it is not drawn: the action finds nothing to do.
    for (Button button : {PlayButton, GotoButton, DownloadButton, PauseButton, StopButton}) {
        // A new button needs an entry in this list, a case in buttonRect() and room in m_targets,
        // which is indexed by the enum value.
        const QRectF box = buttonRect(button, m_view, frame());
        // Both ends of the click must lie in the same box, so pressing on pause and releasing on
        // stop runs neither.
        if (box.contains(pressed) && box.contains(point)) {
            if (m_targets[button])
                m_targets[button]();
            // The click counts as handled even if no target has been set for the button.
            return true;
        }
    }
    return false;
}

// --- drawing ----------------------------------------------------------------

QString GXPLCell::prefixForStatus(int status) const
{
    // PauseRequested shares the text of Paused, though drawRow() still tells them apart for the
    // button picture. Statuses not listed return a null string, which hides the whole progress
    // part.
    switch (status) {
    case GXPLQueueItem::Downloading:
        return GXLocalized::text("Downloading");
    case GXPLQueueItem::Taken:
        return GXLocalized::text("PrepareToDownload");
    case GXPLQueueItem::Paused:
    case GXPLQueueItem::PauseRequested:
        return GXLocalized::text("PauseDownloading");
    case GXPLQueueItem::Ready:
    case GXPLQueueItem::Created:
        return GXLocalized::text("ReadyToDownload");
    case GXPLQueueItem::StopRequested:
        return GXLocalized::text("PrepareToStop");
    default:
        return QString();
    }
}

void GXPLCell::drawButton(QPainter& painter, const QRectF& box, const QString& image, const QString& pressedImage) const
{
    // One cell object serves many rows, but the boxes are in viewport coordinates, so only the
    // button under the press shows its pressed picture.
    const bool down = isPressed() && box.contains(clickedPoint());
    const QImage picture = GXImages::imageNamed(down ? pressedImage : image);
    if (!picture.isNull())
        GXImageExtend::drawInRect(painter, picture, box);
}

void GXPLCell::drawRow(QPainter& painter, const QRectF& f, const GXPLRowValue& value, bool highlighted,
                       bool focused) const
{
    const std::optional<Row> row = rowFor(value);
    if (!row)
        return;
    const QAbstractItemView* table = value.tableView;

    if (row->isCurrent && m_context.playback) {
        const bool playing = m_context.playback->state() == GXPlaybackManager::Playing;
        const QString name = playing ? (highlighted ? QStringLiteral("playingnow_wht") : QStringLiteral("playingnow_gray"))
                                     : (highlighted ? QStringLiteral("pause_wht") : QStringLiteral("pause_gray"));
        const QImage image = GXImages::imageNamed(name);
        const QRectF box = indicatorRect(table, f);
        // Lower-left corner at the box's origin: the image rises from there.
        if (!image.isNull())
            painter.drawImage(QPointF(box.x(), box.y() - image.height()), image);
    }

    if (row->thumbnail && !row->thumbnail->isNull()) {
        const QRectF box = thumbnailRect(table, f);
        const QSizeF size = row->thumbnail->size();
        // Drawn at its own size around the centre of the box, not scaled: a 60 x 40 image leaves 3
        // at each side and 13 above and below.
        painter.drawImage(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2),
                          *row->thumbnail);
    }

    GXTextAttributes titleAttributes;
    if (row->truncateTitle)
        titleAttributes.paragraphStyle = GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    // A selected row in a table without the keyboard focus keeps the default text colour; the
    // indicator image above depends on the selection alone.
    const bool white = highlighted && focused;
    if (white)
        titleAttributes.foregroundColor = QColor(Qt::white);
    GXAttributedStringExtend::drawInRect(GXAttributedString(row->title, titleAttributes), painter,
                                         titleRect(table, f), GXVerticalAlignMiddle);

    if (row->secondText) {
        GXTextAttributes secondAttributes;
        if (white)
            secondAttributes.foregroundColor = QColor(Qt::white);
        GXAttributedStringExtend::drawInRect(GXAttributedString(*row->secondText, secondAttributes), painter,
                                             secondTextRect(table, f), GXVerticalAlignMiddle);
    }

    // This flag travels in the row value, whereas highlighted comes from the view's style option.
    if (value.isSelected) {
        drawButton(painter, playButtonRect(table, f), QStringLiteral("play"), QStringLiteral("play_click"));
        drawButton(painter, gotoButtonRect(table, f), QStringLiteral("goto"), QStringLiteral("goto_click"));
        drawButton(painter, downloadButtonRect(table, f), QStringLiteral("download"),
                   QStringLiteral("download_click"));
    }

    if (!row->task)
        return;
    const int status = row->task->status();
    const QString prefix = prefixForStatus(status);
    // Tests for null, not for empty: an empty but non-null prefix would still draw the bar and the
    // buttons.
    if (prefix.isNull())
        return;
    // The cast avoids integer division, and a total of 0 gives an empty bar instead of dividing by
    // zero. 30 of 120 gives 0.25; 130 of 120 is held at 1.0, so the fill can't run past the bar.
    const double fraction = row->total > 0 ? std::clamp(double(row->received) / row->total, 0.0, 1.0) : 0.0;
    const QRectF bar = progressBarRect(table, f);
    QLinearGradient background(bar.topLeft(), bar.bottomLeft());
    background.setStops(progressBarBGGradient());
    painter.fillRect(bar, background);
    // The fill uses the full bar's height for its gradient, so its shading lines up with the
    // background behind it.
    QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
    fill.setStops(progressBarFGGradient());
    painter.fillRect(QRectF(bar.x(), bar.y(), bar.width() * fraction, bar.height()), fill);

    GXTextAttributes progressAttributes;
    progressAttributes.foregroundColor = progressStringColor();
    progressAttributes.paragraphStyle = GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    progressAttributes.shadow = GXShadow{QPointF(1, 1), 1, QColor(194, 194, 194, int(0.75 * 255))};
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    progressAttributes.font = font;
    const QString text = QStringLiteral("%1 %2/%3 %4")
                             .arg(prefix)
                             .arg(row->received)
                             .arg(row->total)
                             .arg(GXLocalized::text("Photos"));
    GXAttributedStringExtend::drawInRect(GXAttributedString(text, progressAttributes), painter,
                                         progressTextRect(table, f), GXVerticalAlignTop);

    // Only a task that has reached Paused offers resume; while the pause is merely requested the
    // button still shows pause.
    const bool paused = status == GXPLQueueItem::Paused;
    drawButton(painter, pauseButtonRect(table, f), paused ? QStringLiteral("resume") : QStringLiteral("pause"),
               paused ? QStringLiteral("resume_click") : QStringLiteral("pause_click"));
    drawButton(painter, stopButtonRect(table, f), QStringLiteral("stop"), QStringLiteral("stop_click"));
}

void GXPLCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    if (value.userType() != qMetaTypeId<GXPLRowValue>())
        return;
    // Painting works on its own copy and leaves m_info alone, since that belongs to the press
    // under way and other rows may be repainted meanwhile.
    const GXPLRowValue row = value.value<GXPLRowValue>();
    const bool highlighted = option.state & QStyle::State_Selected;
    const bool focused = row.tableView && row.tableView->hasFocus();
    painter->save();
    // Thumbnails and indicator images are drawn unscaled and could reach into neighbouring rows;
    // the clip cuts them at the row's edge, and restore() removes it again.
    painter->setClipRect(option.rect);
    drawRow(*painter, QRectF(option.rect), row, highlighted, focused);
    painter->restore();
}
