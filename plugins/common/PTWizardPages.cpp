/*
 * Adjusts the widgets of settings wizards: page stacks, tagged button groups, link buttons and
 * window placement. showPage() switches the page, has sizeStackToCurrent() take the hidden pages
 * out of the stack's size hint, fits the window and then trims its height. idsFromTags() has to
 * run before selectTag() and checkedTag() can work in tag values, because both go by the group's
 * ids.
 */
#include "PTWizardPages.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFont>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVariant>

void PTWizardPages::sizeStackToCurrent(QStackedWidget* stack)
{
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* page = stack->widget(i);
        // Ignored makes the stack disregard a hidden page's size hint, so a tall page does not
        // enlarge it while a short one shows. The policies stay on the pages, so this must run
        // again after each page change.
        const QSizePolicy::Policy policy = page == stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    stack->updateGeometry();
}

void PTWizardPages::idsFromTags(QButtonGroup* group)
{
    // A button without the property gets id 0, since an invalid QVariant converts to 0.
    for (QAbstractButton* button : group->buttons())
        group->setId(button, button->property("tag").toInt());
}

void PTWizardPages::selectTag(QButtonGroup* group, int64_t tag)
{
    // Without this test the cast to int could wrap onto another button's id, 4294967297 onto 1.
    if (tag < INT32_MIN || tag > INT32_MAX)
        return;
    if (QAbstractButton* button = group->button(int(tag)))
        button->setChecked(true);
}

void PTWizardPages::styleAsLink(QAbstractButton* button, bool centred, int pointSize)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; "
                                         "text-align: %1; }")
                              .arg(centred ? QStringLiteral("center") : QStringLiteral("left")));
    if (pointSize > 0) {
        QFont font = button->font();
        font.setPointSize(pointSize);
        button->setFont(font);
    }
}

void PTWizardPages::showPage(QStackedWidget* pages, QWidget* page, QWidget* window)
{
    pages->setCurrentWidget(page);
    sizeStackToCurrent(pages);
    QLayout* layout = window->layout();
    // Runs the pending layout pass now, so that adjustSize() works with the new page's hints.
    if (layout)
        layout->activate();
    window->adjustSize();
    // A stacked layout answers the height at a width with the tallest page's,
    // shown or not (pages with word-wrapped texts): the window is fitted to
    // the shown page's instead.
    if (!layout || !pages->layout() || !pages->layout()->hasHeightForWidth())
        return;
    const QMargins margins = layout->contentsMargins();
    const int pageWidth = window->width() - margins.left() - margins.right() - 2 * pages->frameWidth();
    int pageHeight = page->hasHeightForWidth() ? page->heightForWidth(pageWidth) : page->sizeHint().height();
    pageHeight = qMax(pageHeight, page->minimumSizeHint().height());
    // What the window needs beyond the stack. With a window hint of 500, a stack hint of 400, a
    // page height of 250 and no frame, the target is 100 + 250 = 350.
    const int others = window->sizeHint().height() - pages->sizeHint().height();
    const int height = qMax(window->minimumSizeHint().height(), others + pageHeight + 2 * pages->frameWidth());
    // This step only shrinks; a target at or above the current height leaves adjustSize()'s
    // result.
    if (height < window->height())
        window->resize(window->width(), height);
}

int PTWizardPages::checkedTag(const QButtonGroup* group)
{
    return group->checkedId() < 0 ? 0 : group->checkedId();
}

void PTWizardPages::bringToFront(QWidget* window)
{
    // A window already visible is not moved, so it stays where the user put it.
    if (!window->isVisible()) {
        QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (screen)
            window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                                    screen->availableGeometry()));
    }
    showInFront(window);
}

void PTWizardPages::showInFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
