#pragma once
// GXViewFade: hiding or showing a view with a fade of its opacity, as the
// on-screen display and the on-screen panel do. A view already in the asked
// state is left alone; without a fade it is hidden or shown at once; a view to
// be shown is first made visible at zero opacity.
//
// Threading: main thread only.

class QWidget;

namespace GXViewFade {

// With `blocking` the call returns when the fade is over (turning the event loop meanwhile).
void setHidden(QWidget* view, bool hidden, bool fade, bool blocking, double seconds);

} // namespace GXViewFade
