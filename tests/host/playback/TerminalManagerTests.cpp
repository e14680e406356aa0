// The display registry: order of delivery, its own thread, registration rules.

#include "PlaybackFakes.h"

#include "playback/GXTerminalManager.h"
#include "platform/RunLoopThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Fixture for the display registry. Calls on the registry are carried out later on its own thread,
// so a test has to drain before it reads what a display recorded.
class TerminalRegistry : public ::testing::Test {
protected:
    // Everything submitted so far has been delivered.
    void drain() { registry.thread().performAndWait([] {}); }
    GXTerminalManager registry{pw::Clock::system()};
};

// Records the thread and the order of delivery across displays.
class OrderedDisplay : public RecordingDisplay {
public:
    // The vector is borrowed, not owned, and must live until the last delivery to this display is
    // done.
    OrderedDisplay(std::vector<int>* order, int id) : m_order(order), m_id(id) {}
    void showContent(const GXTerminalContent::Ptr& content) override
    {
        // Written on the delivering thread without a lock; the test reads it only after draining.
        thread = std::this_thread::get_id();
        m_order->push_back(m_id);
        RecordingDisplay::showContent(content);
    }
    std::thread::id thread;

private:
    std::vector<int>* m_order;
    int m_id;
};

GXTerminalContent::Ptr slideTitled(const QString& title)
{
    auto content = GXContent::content();
    content->setTitle(title);
    return GXTerminalContent::terminalContentWithContent(content);
}

TEST_F(TerminalRegistry, DeliversInRegistrationOrderOnItsOwnThread)
{
    std::vector<int> order; // written on the registry thread only
    auto first = std::make_shared<OrderedDisplay>(&order, 1);
    auto second = std::make_shared<OrderedDisplay>(&order, 2);
    EXPECT_TRUE(registry.registerTerminal(first));
    EXPECT_TRUE(registry.registerTerminal(second));
    // Registering again still reports success. A second entry would show up as an extra 1 in the
    // order.
    EXPECT_TRUE(registry.registerTerminal(first)); // twice: still one entry
    EXPECT_FALSE(registry.registerTerminal(nullptr));

    registry.showContent(slideTitled(QStringLiteral("one")));
    registry.operationNotifier(GXTerminalManager::operationRecord(GXTerminal::OPWarning, QStringLiteral("none")));
    registry.operationNotifier(GXTerminalManager::operationRecord(GXTerminal::OPPause));
    registry.setPlayerState(true);
    drain();

    // Only showContent writes to the vector, so the one slide gives {1, 2}; the two operations and
    // the state add nothing to it.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_NE(first->thread, std::this_thread::get_id());
    const auto events = first->events();
    // One event for each of the four calls, in the order they were made.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, RecordingDisplay::Event::Slide);
    EXPECT_EQ(events[1].code, GXTerminal::OPWarning);
    EXPECT_EQ(events[1].text, QStringLiteral("none"));
    EXPECT_EQ(events[2].code, GXTerminal::OPPause);
    // A record made without text arrives with a null string, while the text "none" above arrives
    // as ordinary text.
    EXPECT_TRUE(events[2].text.isNull());
    EXPECT_EQ(events[3].kind, RecordingDisplay::Event::State);
    EXPECT_TRUE(events[3].playing);
}

// Unregisters itself while it is being delivered to.
class LeavingDisplay : public RecordingDisplay {
public:
    explicit LeavingDisplay(GXTerminalManager& registry) : m_registry(registry) {}
    void showContent(const GXTerminalContent::Ptr& content) override
    {
        // Recorded before leaving, so the slide that triggers the removal still counts as
        // received.
        RecordingDisplay::showContent(content);
        // Runs on the registry's thread in the middle of a delivery, so the registry has to cope
        // with its list changing while it goes through the displays.
        m_registry.unregisterTerminal(this);
    }

private:
    GXTerminalManager& m_registry;
};

TEST_F(TerminalRegistry, DisplayLeavingDuringDeliveryDoesNotCutOffTheOthers)
{
    auto leaving = std::make_shared<LeavingDisplay>(registry);
    auto after = std::make_shared<RecordingDisplay>();
    // The leaving display goes first, so its removal happens before the other one has been
    // reached. In the reverse order a skipped display would go unnoticed.
    registry.registerTerminal(leaving);
    registry.registerTerminal(after);
    registry.showContent(slideTitled(QStringLiteral("one")));
    registry.showContent(slideTitled(QStringLiteral("two")));
    drain();
    // The second slide was submitted before draining, yet it misses the display that left during
    // the first.
    EXPECT_EQ(leaving->slideTitles(), QStringList{QStringLiteral("one")});
    EXPECT_EQ(after->slideTitles(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(TerminalRegistry, UnregisteredDisplayGetsNothingMore)
{
    auto display = std::make_shared<RecordingDisplay>();
    registry.setPlayerState(false); // nobody registered: consumed without effect
    registry.registerTerminal(display);
    // Removal goes by raw pointer, while registration takes the shared one.
    registry.unregisterTerminal(display.get());
    registry.unregisterTerminal(display.get()); // not registered: ignored
    registry.showContent(slideTitled(QStringLiteral("one")));
    drain();
    // Empty also means that the state set before registration was not replayed to the newcomer.
    EXPECT_TRUE(display->events().empty());
}

} // namespace
