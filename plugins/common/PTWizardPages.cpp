#include "PTWizardPages.h"

#include <QAbstractButton>
#include <QButtonGroup>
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
        const QSizePolicy::Policy policy = page == stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    stack->updateGeometry();
}

void PTWizardPages::idsFromTags(QButtonGroup* group)
{
    for (QAbstractButton* button : group->buttons())
        group->setId(button, button->property("tag").toInt());
}

void PTWizardPages::selectTag(QButtonGroup* group, int64_t tag)
{
    if (tag < INT32_MIN || tag > INT32_MAX)
        return;
    if (QAbstractButton* button = group->button(int(tag)))
        button->setChecked(true);
}

void PTWizardPages::styleAsLink(QAbstractButton* button, bool centred)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; "
                                         "text-align: %1; }")
                              .arg(centred ? QStringLiteral("center") : QStringLiteral("left")));
}

void PTWizardPages::showPage(QStackedWidget* pages, QWidget* page, QWidget* window)
{
    pages->setCurrentWidget(page);
    sizeStackToCurrent(pages);
    if (window->layout())
        window->layout()->activate();
    window->adjustSize();
}

int PTWizardPages::checkedTag(const QButtonGroup* group)
{
    return group->checkedId() < 0 ? 0 : group->checkedId();
}

void PTWizardPages::bringToFront(QWidget* window)
{
    if (!window->isVisible()) {
        QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (screen)
            window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                                    screen->availableGeometry()));
    }
    window->show();
    window->raise();
    window->activateWindow();
}
