/*
 * Makes setting changes in two steps where the slide's look depends on them: the new value is
 * stored first, then playback reloads, so that the slide is shown with the new value. The
 * transition index is stored without a reload.
 */
#include "ui/menus/GXSettingsActions.h"

#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"
#include "playback/GXPlaybackManager.h"
#include "services/GXHostServices.h"

namespace GXSettingsActions {

void setSmartZoomInMode(const GXHostServices& services, int mode, const void* sender)
{
    services.configuration->setSmartZoomInMode(mode, sender);
    services.playback->reload();
}

void toggleDateTimeDisplay(const GXHostServices& services, const void* sender)
{
    GXConfigurationManager& configuration = *services.configuration;
    // The stored state decides, not the menu item's check mark, which Qt has already flipped when
    // the action runs.
    if (configuration.isDateTimeDisplayEnabled())
        configuration.disableDateTimeDisplay(sender);
    else
        configuration.enableDateTimeDisplay(sender);
    services.playback->reload();
}

void changeRotateMode(const GXHostServices& services)
{
    services.playback->changeRotateMode();
    services.playback->reload();
}

void setTransitionIndex(const GXHostServices& services, int index, const void* sender)
{
    services.configuration->setValue(index, QString::fromLatin1(GXSettingsKeys::kTransitionIndex),
                                     QString::fromLatin1(GXSettingsKeys::kConsolePlayer), sender);
}

int transitionIndex(const GXHostServices& services)
{
    // Reads the same key and section that setTransitionIndex writes; the two must stay in step.
    return GXConfigurationManager::intValue(services.configuration->getValueForKey(
        QString::fromLatin1(GXSettingsKeys::kTransitionIndex), QString::fromLatin1(GXSettingsKeys::kConsolePlayer)));
}

} // namespace GXSettingsActions
