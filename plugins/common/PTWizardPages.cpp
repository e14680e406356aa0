#include "PTWizardPages.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QStackedWidget>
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
