/*
 * Walks one menu's direct actions, separators included, leaving the items inside submenus
 * untouched.
 */
#include "gxaddon/GXMenuExtend.h"

#include <QAction>
#include <QMenu>

namespace GXMenuExtend {

void resetItems(QMenu& menu)
{
    for (QAction* item : menu.actions()) {
        item->setVisible(true);
        item->setEnabled(true);
    }
}

} // namespace GXMenuExtend
