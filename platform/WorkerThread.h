#pragma once
// A one-off worker: one function on a thread of its own, for a caller that polls
// it (album and content-list retrieval). While it runs it holds an Activity on
// its clock, so under a ManualClock the caller's first poll already sees it done.
// The thread is detached: a caller that gives up waiting just drops the handle.
// Work that blocks on anything but the clock holds a ManualClock back (fakes that
// play a slow source sleep on the clock instead).
//
// Threading: start() and isFinished() from any thread.

#include "platform/Clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace pw {

class WorkerThread {
public:
    using Ptr = std::shared_ptr<WorkerThread>;

    // Runs `work` on a new thread named `name`; an exception it throws is logged.
    // Where no thread can be made, the work runs on the caller's thread before
    // start() returns; it never throws.
    static Ptr start(QString name, std::shared_ptr<Clock> clock, std::function<void()> work);

    bool isFinished() const;
    // Polls every `interval` of the clock until the work is done or `timeOut`
    // has passed; true when it is done.
    bool waitFor(Clock::Duration timeOut, Clock::Duration interval = seconds(0.1)) const;

    struct State;
    explicit WorkerThread(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

} // namespace pw
