/*
 * Keeps a label on the viewport in step with the list: model changes lead to refresh, which
 * decides on text and visibility, and viewport resizes lead to place, which only moves the label.
 * The constructor connects to the model the view has at that moment, so the view needs its model
 * first.
 */
#include "ui/lists/GXEmptyListHint.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>

#include <algorithm>

namespace {

constexpr int kMaximumWidth = 420;
constexpr int kMargin = 24;

} // namespace

GXEmptyListHint::GXEmptyListHint(QAbstractItemView* view, std::function<QString()> text)
    : QLabel(view->viewport()), m_view(view), m_text(std::move(text))
{
    setObjectName(QStringLiteral("emptyListHint"));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    // Clicks on the text reach the list beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // On a plain ground of its own, so that no stripe or grid line runs through the text.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(128, 128, 128));
    colours.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(colours);
    setAutoFillBackground(true);
    setMargin(10);
    QFont font = this->font();
    font.setPixelSize(14);
    setFont(font);
    // A child widget gets no event of its own when its parent is resized.
    view->viewport()->installEventFilter(this);
    if (QAbstractItemModel* model = view->model()) {
        // Queued: the list has taken the change in before the hint counts its rows.
        connect(model, &QAbstractItemModel::modelReset, this, &GXEmptyListHint::refresh, Qt::QueuedConnection);
        connect(model, &QAbstractItemModel::layoutChanged, this, &GXEmptyListHint::refresh, Qt::QueuedConnection);
        connect(model, &QAbstractItemModel::rowsInserted, this, &GXEmptyListHint::refresh, Qt::QueuedConnection);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &GXEmptyListHint::refresh, Qt::QueuedConnection);
    }
    refresh();
}

void GXEmptyListHint::refresh()
{
    const QAbstractItemModel* model = m_view->model();
    const bool empty = !model || model->rowCount() == 0;
    if (empty) {
        // The text is set before place, because the label's height depends on it.
        setText(m_text ? m_text() : QString());
        place();
    }
    // An empty text keeps the label hidden; otherwise a blank white box would show.
    setVisible(empty && !text().isEmpty());
}

bool GXEmptyListHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void GXEmptyListHint::place()
{
    const QWidget* viewport = parentWidget();
    // A viewport 400 wide gives 352 and one 1000 wide gives 420; below 48 the result is 0, not
    // negative.
    const int width = std::max(0, std::min(kMaximumWidth, viewport->width() - 2 * kMargin));
    const int height = heightForWidth(width);
    // A little above the middle, where the eye looks first.
    const int top = std::max(kMargin, (viewport->height() - height) / 3);
    // In a viewport of 1000 by 600, a hint 60 high lands at x 290, y 180.
    setGeometry((viewport->width() - width) / 2, top, width, height);
}
