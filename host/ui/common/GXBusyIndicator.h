#pragma once
// GXBusyIndicator: a progress bar used as a spinning indicator. Spinning, it
// runs as a busy bar; stopped, it is not shown (an empty bar reads as a
// stalled task) but keeps its room, so the controls beside it stay put.
//
// Threading: main thread.

class QProgressBar;

namespace GXBusyIndicator {

void setSpinning(QProgressBar* indicator, bool spinning);

} // namespace GXBusyIndicator
