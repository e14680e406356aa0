#pragma once
// Keeping the desktop awake during a slide show: tells the session's screen
// saver that the user is active, as a key press would.
//
// Threading: call from any thread; the call returns at once. The message goes
// out on a background thread; calls made while one is still on its way are
// merged into it.

namespace pw {

// Sends "SimulateUserActivity" to org.freedesktop.ScreenSaver on the session
// bus; does nothing where there is no session bus or no such service.
void simulateUserActivity();

} // namespace pw
