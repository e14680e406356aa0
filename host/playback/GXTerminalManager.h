#pragma once
// GXTerminalManager: the display registry. Keeps the registered displays in
// registration order and hands every slide, playing-state change and on-screen
// message to each of them, one after another, on its own thread; the caller never
// waits. GXHost makes the process's registry (defaultManager); tests make their own.
//
// Threading: every member may be called from any thread. `m_terminalsMutex`
// guards the list only while it is changed or copied; displays run outside it,
// so a display may register or unregister displays from inside its operation.

#include "playback/GXTerminal.h"
#include "platform/Clock.h"
#include "platform/Value.h"

#include <memory>
#include <mutex>
#include <vector>

namespace pw {
class RunLoopThread;
}

class GXTerminalManager {
public:
    static GXTerminalManager& defaultManager();

    explicit GXTerminalManager(std::shared_ptr<pw::Clock> clock);
    ~GXTerminalManager();
    GXTerminalManager(const GXTerminalManager&) = delete;
    GXTerminalManager& operator=(const GXTerminalManager&) = delete;

    // Appends the display unless it is registered already; false for null. The
    // registry keeps the display alive while it is registered; a display owned
    // elsewhere (a window) registers a non-owning pointer and unregisters before
    // it goes away.
    bool registerTerminal(std::shared_ptr<GXTerminal> terminal);
    // Removes the display; one that is not registered is ignored.
    void unregisterTerminal(const GXTerminal* terminal);

    void showContent(GXTerminalContent::Ptr content);
    void setPlayerState(bool playing);
    // The on-screen record {"opType": int, "message": string (absent for none)};
    // the number reaches the displays as it stands, also outside 1 to 17.
    void operationNotifier(pw::Dictionary record);

    // The record the engine hands over; a null message leaves "message" out.
    static pw::Dictionary operationRecord(GXTerminal::OPType opType, const QString& message = QString());

    // The registry thread (tests wait on it).
    pw::RunLoopThread& thread() const;

private:
    std::vector<std::shared_ptr<GXTerminal>> snapshot() const;
    template <typename Deliver>
    void deliver(Deliver deliverOne);

    mutable std::mutex m_terminalsMutex;
    std::vector<std::shared_ptr<GXTerminal>> m_terminals;
    std::unique_ptr<pw::RunLoopThread> m_showContentThread;
};
