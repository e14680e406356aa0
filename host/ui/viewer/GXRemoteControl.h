#pragma once
// GXRemoteControl: the remote control's side of the application. It owns the
// remote's event source and its multi-click layer (0.5 s between the clicks
// of one multi-click, counted for the menu button), listens only while the
// application is the active one, and maps each press to the playback manager
// or the slide viewer. GexlanMain owns it and tells it the application's
// activity.
//
// Threading: main thread only; the layer calls remoteButton() there.

#include "platform/RemoteInput.h"
#include "services/GXHostServices.h"

#include <QObject>

#include <memory>

class GXConsolePlayer;

class GXRemoteControl : public QObject {
    Q_OBJECT
public:
    static constexpr double kMaximumClickCountTimeDifference = 0.5;

    GXRemoteControl(const GXHostServices& services, GXConsolePlayer& consolePlayer, QObject* parent = nullptr);
    // Stops listening.
    ~GXRemoteControl() override;

    void applicationWillBecomeActive();
    void applicationWillResignActive();

    // The layer's callback: a press (pressedDown) of a button with its click count.
    void remoteButton(int button, bool pressedDown, unsigned clickCount);

    pw::RemoteClickLayer& remoteClickLayer() const { return *m_remoteClickLayer; }
    pw::RemoteSource& remoteSource() const { return *m_remoteSource; }

private:
    const GXHostServices& m_services;
    GXConsolePlayer& m_consolePlayer;
    std::unique_ptr<pw::RemoteClickLayer> m_remoteClickLayer;
    std::unique_ptr<pw::RemoteSource> m_remoteSource;
};
