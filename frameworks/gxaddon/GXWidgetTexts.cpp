/*
 * Translates a widget tree in place: localize() visits the root and its descendants at any depth,
 * and localizeOne() uses the texts it finds on each widget as keys into the bundle. Since the keys
 * are overwritten, a second run would look up the translated texts instead.
 */
#include "gxaddon/GXWidgetTexts.h"

#include "platform/Bundle.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

void localizeOne(QWidget* widget, const pw::Bundle& bundle)
{
    auto text = [&](const QString& key) { return key.isEmpty() ? key : bundle.localizedString(key); };
    if (!widget->windowTitle().isEmpty())
        widget->setWindowTitle(text(widget->windowTitle()));
    if (!widget->toolTip().isEmpty())
        widget->setToolTip(text(widget->toolTip()));
    // The first matching type decides. A line edit has only its placeholder replaced, never its
    // contents.
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text(label->text()));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text(button->text()));
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        box->setTitle(text(box->title()));
    else if (auto* field = qobject_cast<QLineEdit*>(widget))
        field->setPlaceholderText(text(field->placeholderText()));
}

} // namespace

namespace GXWidgetTexts {

void localize(QWidget* root, const pw::Bundle& bundle)
{
    if (!root)
        return;
    localizeOne(root, bundle);
    for (QWidget* child : root->findChildren<QWidget*>())
        localizeOne(child, bundle);
}

} // namespace GXWidgetTexts
