// Notification delivery: matching, order, removal during delivery, re-entrant posts, threads.
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

using pw::Notification;
using pw::NotificationCenter;

namespace {
// Only the addresses matter: they serve as two distinct sender identities, and the values are
// never read.
const int kSenderA = 1;
const int kSenderB = 2;
const void* const a = &kSenderA;
const void* const b = &kSenderB;
} // namespace

TEST(NotificationCenter, DeliversByNameBySenderAndToObserversOfEverything)
{
    // One row pairs an observer's filter with a post. An empty name or a null object in the filter
    // matches anything, and both parts have to match. A filter on a given sender does not match a
    // post without one.
    struct Case {
        const char* observedName;
        const void* observedObject;
        const char* postedName;
        const void* postedObject;
        bool delivered;
    };
    const Case cases[] = {
        {"ChannelModified", nullptr, "ChannelModified", a, true},
        {"ChannelModified", nullptr, "PlaylistModified", a, false},
        {"ChannelModified", a, "ChannelModified", a, true},
        {"ChannelModified", a, "ChannelModified", b, false},
        {"ChannelModified", a, "ChannelModified", nullptr, false},
        {"", nullptr, "DeviceFound", b, true},
        {"", a, "DeviceFound", a, true},
        {"", a, "DeviceFound", b, false},
    };
    for (const Case& c : cases) {
        // A fresh center for each row keeps observers of earlier rows from being called.
        NotificationCenter center;
        int calls = 0;
        // These checks run only on delivery, so the count after the post is what catches a missing
        // or unwanted call.
        center.addObserver(c.observedName, c.observedObject, [&](const Notification& n) {
            ++calls;
            EXPECT_EQ(n.name, c.postedName);
            EXPECT_EQ(n.object, c.postedObject);
        });
        center.post(c.postedName, c.postedObject);
        EXPECT_EQ(calls, c.delivered ? 1 : 0) << c.observedName << " / " << c.postedName;
    }
}

TEST(NotificationCenter, ObserversAreCalledInTheOrderAddedWithTheUserInfo)
{
    NotificationCenter center;
    QStringList calls;
    // who is captured by value because it changes with each pass, while calls is shared by all
    // three handlers.
    for (const char* who : {"first", "second", "third"})
        center.addObserver("ConfigurationModified", nullptr, [&calls, who](const Notification& n) {
            // Tests the result before dereferencing it, so a category that holds no string shows
            // up as a mismatch such as "first:".
            calls << QString("%1:%2").arg(who, n.userInfo.at("category").string() ? *n.userInfo.at("category").string()
                                                                                     : QString());
        });
    center.post("ConfigurationModified", a, {{"category", pw::Value("Generic")}});
    EXPECT_EQ(calls, (QStringList{"first:Generic", "second:Generic", "third:Generic"}));
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalledAfterwards)
{
    NotificationCenter center;
    QStringList calls;
    // Captured by reference, since the first handler is registered before this token exists. It is
    // filled in before the first post.
    NotificationCenter::Token second = 0;
    center.addObserver("PlayingChannelChanged", nullptr, [&](const Notification&) {
        calls << "first";
        center.removeObserver(second);
    });
    second = center.addObserver("PlayingChannelChanged", nullptr, [&](const Notification&) { calls << "second"; });
    center.post("PlayingChannelChanged");
    center.post("PlayingChannelChanged");
    // "second" is missing even from the first post, so removal takes effect within the delivery
    // already under way. The second post removes the same token again, which does no harm.
    EXPECT_EQ(calls, (QStringList{"first", "first"}));
}

TEST(NotificationCenter, HandlerMayRemoveItselfAndPostAgain)
{
    NotificationCenter center;
    QStringList calls;
    NotificationCenter::Token self = 0;
    self = center.addObserver("DeviceSync", nullptr, [&](const Notification&) {
        calls << "sync";
        center.removeObserver(self); // must not wait for itself
        // A post from inside a handler reaches its observers although the outer delivery has not
        // ended.
        center.post("DeviceSyncFinished");
    });
    center.addObserver("DeviceSyncFinished", nullptr, [&](const Notification&) { calls << "finished"; });
    center.post("DeviceSync");
    // The handler removed itself during the first post, so this one finds no observer and adds
    // nothing to calls.
    center.post("DeviceSync");
    EXPECT_EQ(calls, (QStringList{"sync", "finished"}));
}

TEST(NotificationCenter, ObserverAddedDuringDeliveryWaitsForTheNextPost)
{
    NotificationCenter center;
    int late = 0;
    bool added = false;
    center.addObserver("PlaylistUpdated", nullptr, [&](const Notification&) {
        // Without this guard the second post would register yet another observer.
        if (!added) {
            added = true;
            center.addObserver("PlaylistUpdated", nullptr, [&](const Notification&) { ++late; });
        }
    });
    center.post("PlaylistUpdated");
    EXPECT_EQ(late, 0);
    center.post("PlaylistUpdated");
    EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, ThrowingHandlerDoesNotStopTheOthers)
{
    NotificationCenter center;
    bool reached = false;
    // Registered first, so that the exception comes before the handler that has to be reached. It
    // must not leave post() either, as the test does not catch it.
    center.addObserver("DeviceFound", nullptr, [](const Notification&) { throw std::runtime_error("bad observer"); });
    center.addObserver("DeviceFound", nullptr, [&](const Notification&) { reached = true; });
    center.post("DeviceFound");
    EXPECT_TRUE(reached);
}

TEST(NotificationCenter, RemoveObserverWaitsForItsHandlerOnAnotherThread)
{
    NotificationCenter center;
    // entered tells the test that the handler is running, and release keeps it there. They are
    // atomic because three threads besides the main one's checks would otherwise race on them.
    std::atomic<bool> entered{false}, release{false}, handlerDone{false}, removed{false};
    const auto token = center.addObserver("DeviceConnectionBroken", nullptr, [&](const Notification&) {
        entered = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        handlerDone = true;
    });
    std::thread poster([&] { center.post("DeviceConnectionBroken"); });
    // Removal may start only once the handler is inside, or there would be nothing for it to wait
    // for.
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread remover([&] {
        center.removeObserver(token);
        removed = true;
        EXPECT_TRUE(handlerDone); // the handler had finished before removal returned
    });
    // Gives the remover time to reach removeObserver(). If it is slow to start, removed is still
    // false, so the check below holds either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(removed);
    // Must precede the joins: the handler loops until it is set, and both threads depend on the
    // handler ending.
    release = true;
    remover.join();
    poster.join();
    EXPECT_TRUE(removed);
}

TEST(NotificationCenter, ObserverHandleRemovesItsObserver)
{
    NotificationCenter center;
    int calls = 0;
    {
        pw::ObserverHandle handle(center, center.addObserver("PhotoLibraryModified", nullptr,
                                                             [&](const Notification&) { ++calls; }));
        center.post("PhotoLibraryModified");
        // The observer has to survive the move, so the post that follows still counts. It is
        // removed when the new handle leaves the scope, which is why the third post leaves calls
        // at 2.
        pw::ObserverHandle moved = std::move(handle);
        center.post("PhotoLibraryModified");
    }
    center.post("PhotoLibraryModified");
    EXPECT_EQ(calls, 2);
    center.removeObserver(12345); // unknown: nothing happens
}

TEST(NotificationCenter, DefaultCenterIsOneForTheProcess)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    int calls = 0;
    // The default center outlives this test and its handler refers to the local calls, so the
    // observer must go before calls does. Declaring the handle after calls ensures that, as locals
    // are destroyed in reverse order.
    pw::ObserverHandle handle(NotificationCenter::defaultCenter(),
                              NotificationCenter::defaultCenter().addObserver(
                                  "DownloadInfoModified", a, [&](const Notification&) { ++calls; }));
    // Posting from another thread shows that it reaches the same center. The handler must have run
    // by the time that thread ends, because calls is read straight after the join.
    std::thread([] { NotificationCenter::defaultCenter().post("DownloadInfoModified", a); }).join();
    EXPECT_EQ(calls, 1);
}
