/*
 * Turns each notification into a small closure that runs once per display on the registry's
 * thread. The public senders differ only in that closure; deliver decides whether it runs at once
 * or is queued. The display list is copied when the delivery runs, not when the caller asked, so a
 * display registered in between still receives it.
 */
#include "playback/GXTerminalManager.h"

#include "platform/RunLoopThread.h"
#include "services/GXHostServices.h"

#include <algorithm>

GXTerminalManager& GXTerminalManager::defaultManager()
{
    return gxProcessMember(GXHostServices::process().terminals, "GXTerminalManager");
}

GXTerminalManager::GXTerminalManager(std::shared_ptr<pw::Clock> clock)
    : m_showContentThread(std::make_unique<pw::RunLoopThread>(QStringLiteral("GXTerminalManager"), std::move(clock)))
{
    m_showContentThread->start();
}

GXTerminalManager::~GXTerminalManager()
{
    // Queued deliveries hold `this` and read the list, so the thread has to end before the members
    // go.
    m_showContentThread->stop();
}

bool GXTerminalManager::registerTerminal(std::shared_ptr<GXTerminal> terminal)
{
    if (!terminal)
        return false;
    std::lock_guard lock(m_terminalsMutex);
    // Displays are compared by address. Registering one twice leaves a single entry in its first
    // position, and the answer is still true.
    if (std::find(m_terminals.begin(), m_terminals.end(), terminal) == m_terminals.end())
        m_terminals.push_back(std::move(terminal));
    return true;
}

void GXTerminalManager::unregisterTerminal(const GXTerminal* terminal)
{
    // Declared before the lock and so destroyed after it: if this was the last reference, the
    // display's destructor runs with the mutex free and may call the registry itself.
    std::shared_ptr<GXTerminal> removed; // released outside the lock
    std::lock_guard lock(m_terminalsMutex);
    auto it = std::find_if(m_terminals.begin(), m_terminals.end(),
                           [terminal](const auto& t) { return t.get() == terminal; });
    if (it != m_terminals.end()) {
        removed = std::move(*it);
        m_terminals.erase(it);
    }
}

std::vector<std::shared_ptr<GXTerminal>> GXTerminalManager::snapshot() const
{
    std::lock_guard lock(m_terminalsMutex);
    return m_terminals;
}

template <typename Deliver>
void GXTerminalManager::deliver(Deliver deliverOne)
{
    auto run = [this, deliverOne = std::move(deliverOne)]() {
        // The snapshot keeps a display that unregisters meanwhile alive until this delivery ends.
        for (const auto& terminal : snapshot())
            deliverOne(*terminal);
    };
    // On the registry thread the nested delivery runs to its end first, so displays later in the
    // list get it before the one still under way.
    if (m_showContentThread->isCurrent())
        run(); // a display calling back from inside its own operation
    else
        m_showContentThread->perform(std::move(run));
}

void GXTerminalManager::showContent(GXTerminalContent::Ptr content)
{
    deliver([content = std::move(content)](GXTerminal& t) { t.showContent(content); });
}

void GXTerminalManager::setPlayerState(bool playing)
{
    deliver([playing](GXTerminal& t) { t.setPlayingState(playing); });
}

void GXTerminalManager::operationNotifier(pw::Dictionary record)
{
    const pw::Value value(std::move(record));
    // A record without a number gives 0, which lies outside the known codes.
    const auto opType = GXTerminal::OPType(int(value.integerForKey(QStringLiteral("opType")).value_or(0)));
    const QString message = value.stringForKey(QStringLiteral("message")).value_or(QString());
    deliver([opType, message](GXTerminal& t) { t.setOSDWithOPType(opType, message); });
}

pw::Dictionary GXTerminalManager::operationRecord(GXTerminal::OPType opType, const QString& message)
{
    pw::Dictionary record{{QStringLiteral("opType"), int(opType)}};
    // Tests for null, not empty: an empty message is stored and arrives as an empty string, while
    // a null one is left out and operationNotifier makes it null again.
    if (!message.isNull())
        record[QStringLiteral("message")] = message;
    return record;
}

pw::RunLoopThread& GXTerminalManager::thread() const
{
    return *m_showContentThread;
}
