/*
 * Turns the remote's button events into playback and viewer commands. The event source feeds the
 * click layer, and the layer's callback ends in remoteButton(), which picks the command. Becoming
 * active starts the source and resigning stops it, so presses are handled while the application is
 * in front.
 */
#include "ui/viewer/GXRemoteControl.h"

#include "ui/viewer/GXConsolePlayer.h"

#include "playback/GXPlaybackManager.h"

#include <QtGlobal>

GXRemoteControl::GXRemoteControl(const GXHostServices& services, GXConsolePlayer& consolePlayer, QObject* parent)
    : QObject(parent), m_services(services), m_consolePlayer(consolePlayer)
{
    m_remoteClickLayer = std::make_unique<pw::RemoteClickLayer>(
        m_services.clock, this, [this](int button, bool pressedDown, unsigned clickCount) {
            remoteButton(button, pressedDown, clickCount);
        });
    m_remoteClickLayer->setClickCountingEnabled(true);
    m_remoteClickLayer->setClickCountEnabledButtons(pw::RemoteButtonMenu);
    m_remoteClickLayer->setMaximumClickCountTimeDifference(kMaximumClickCountTimeDifference);
    // The source is built on the layer, so the layer has to exist first and be destroyed last.
    m_remoteSource = std::make_unique<pw::RemoteSource>(*m_remoteClickLayer);
}

GXRemoteControl::~GXRemoteControl()
{
    // Stopped and destroyed before the layer and the references its callback uses go away.
    m_remoteSource->stopListening();
    m_remoteSource.reset();
}

void GXRemoteControl::applicationWillBecomeActive()
{
    m_remoteSource->startListening();
}

void GXRemoteControl::applicationWillResignActive()
{
    m_remoteSource->stopListening();
}

void GXRemoteControl::remoteButton(int button, bool pressedDown, unsigned clickCount)
{
    // The release that follows a press is dropped, so one press gives one command.
    if (!pressedDown)
        return;
    GXPlaybackManager& playback = *m_services.playback;
    switch (button) {
    case pw::RemoteButtonPlus: playback.switchToNextChannel(); break;
    case pw::RemoteButtonMinus: playback.switchToPreviousChannel(); break;
    case pw::RemoteButtonMenu:
        // Exactly two clicks toggle full screen; a count of 1 or 3 changes the mode.
        if (clickCount == 2)
            m_consolePlayer.toggleFullScreen();
        else
            playback.changeMode();
        break;
    case pw::RemoteButtonPlay: playback.toggleSlideShow(); break;
    case pw::RemoteButtonRight: playback.next(); break;
    case pw::RemoteButtonLeft: playback.previous(); break;
    case pw::RemoteButtonMenuHold: m_consolePlayer.show(); break;
    // Known events without a command are listed here to keep them out of the warning below.
    case pw::RemoteButtonRightHold:
    case pw::RemoteButtonLeftHold:
    case pw::RemoteButtonPlayHold:
    case pw::RemoteControlSwitched:
    case pw::RemoteButtonPlusHold:
    case pw::RemoteButtonMinusHold: break;
    default: qWarning("Unmapped event for button %d", button); break;
    }
}
