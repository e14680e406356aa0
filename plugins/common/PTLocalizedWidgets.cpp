/*
 * Passes the widget tree on for translation, or does nothing without a root or bundle.
 */
#include "PTLocalizedWidgets.h"

#include "gxaddon/GXWidgetTexts.h"

void PTLocalizedWidgets::localize(QWidget* root, const pw::Bundle* bundle)
{
    if (root && bundle)
        GXWidgetTexts::localize(root, *bundle);
}
