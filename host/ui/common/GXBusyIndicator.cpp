/*
 * Switches a progress bar between busy and hidden, ignoring null.
 */
#include "ui/common/GXBusyIndicator.h"

#include <QProgressBar>

namespace GXBusyIndicator {

void setSpinning(QProgressBar* indicator, bool spinning)
{
    if (!indicator)
        return;
    QSizePolicy keepsRoom = indicator->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    indicator->setSizePolicy(keepsRoom);
    // With the minimum at 0, a maximum of 0 makes QProgressBar run as busy.
    indicator->setMaximum(spinning ? 0 : 1);
    indicator->setVisible(spinning);
}

} // namespace GXBusyIndicator
