#pragma once
// GXSettingsActions: the setting changes that the main window's settings
// menus and the slide viewer's menus both make, each through the playback
// manager or the configuration store with the sender their notices name; the
// changes that alter how a slide is drawn show the current slide again.
//
// Threading: any thread; the managers serialise their own work.

struct GXHostServices;

namespace GXSettingsActions {

// Smart zoom mode 0, 1 or 2, then the slide again.
void setSmartZoomInMode(const GXHostServices& services, int mode, const void* sender);
// Date display on when off, off when on, then the slide again.
void toggleDateTimeDisplay(const GXHostServices& services, const void* sender);
// Turning pictures upright by their EXIF orientation on or off, then the slide again.
void changeRotateMode(const GXHostServices& services);
// "TransitionIndex" of "ConsolePlayer"; read as 0 when absent.
void setTransitionIndex(const GXHostServices& services, int index, const void* sender);
int transitionIndex(const GXHostServices& services);

} // namespace GXSettingsActions
