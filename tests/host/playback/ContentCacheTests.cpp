// The content cache driven by a manual clock: the queue, the one-second
// dispatcher on the loop it is bound to, the download thread per source,
// re-queues of nil answers, exceptions from sources and the ten-entry LRU.

#include "PlaybackFakes.h"

#include "playback/GXContentCacheManager.h"
#include "gxaddon/GXLog.h"
#include "doubles/ManualClock.h"
#include "platform/RunLoopThread.h"

#include <gtest/gtest.h>

namespace {

class ContentCache : public ScriptedSourcesTest {
protected:
    void SetUp() override
    {
        ScriptedSourcesTest::SetUp();
        loop = std::make_unique<pw::RunLoopThread>(QStringLiteral("playing"), clock);
        loop->start();
        cache = std::make_unique<GXContentCacheManager>(*loop);
    }
    void TearDown() override
    {
        cache.reset();
        loop->stop();
        ScriptedSourcesTest::TearDown();
    }

    GXContentListItem::Ptr item(size_t sourceIndex, const QString& parameter)
    {
        return GXContentListItem::contentListItemWithSource(ScriptedSource::all().at(sourceIndex), parameter);
    }

    // Brings `it` into the cache: one miss, then the dispatcher and the fetch.
    void fill(const GXContentListItem::Ptr& it)
    {
        cache->prefetchContent(it);
        clock->advance(1.0);
    }

    std::unique_ptr<pw::RunLoopThread> loop;
    std::unique_ptr<GXContentCacheManager> cache;
};

TEST_F(ContentCache, MissQueuesTheItemAloneAndTheDispatcherFetchesIt)
{
    auto first = item(0, QStringLiteral("p1"));
    auto second = item(0, QStringLiteral("p2"));
    cache->prefetchContent(item(0, QStringLiteral("p0")));
    EXPECT_EQ(cache->loadContent(first), nullptr);
    EXPECT_EQ(cache->loadContent(second), nullptr);
    EXPECT_EQ(cache->queuedRequests(), std::vector<GXContentListItem::Ptr>{second});

    // The dispatcher runs on the loop it was given, not on the thread that made the cache.
    clock->advance(1.0);
    EXPECT_EQ(source(0).fetchLog(), QStringList{QStringLiteral("p2")});
    auto content = cache->loadContent(second);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->title(), QStringLiteral("Source A:p2"));
    EXPECT_EQ(cache->downloadThreadNames(), QStringList{QStringLiteral("Source A")});
}

TEST_F(ContentCache, PrefetchQueuesEachItemObjectOnceAndFetchesOnePerSecond)
{
    auto a = item(0, QStringLiteral("p"));
    auto twin = item(0, QStringLiteral("p"));
    cache->prefetchContent(a);
    cache->prefetchContent(a);
    cache->prefetchContent(twin);
    EXPECT_EQ(cache->queuedRequests().size(), 2u);
    clock->advance(1.0);
    EXPECT_EQ(cache->queuedRequests().size(), 1u);
    clock->advance(1.0);
    // The twin's fetch ends at once: its parameter is cached already.
    EXPECT_EQ(source(0).fetchLog(), QStringList{QStringLiteral("p")});
    EXPECT_EQ(cache->cachedCount(), 1u);
}

TEST_F(ContentCache, EqualParametersOfDifferentSourcesAreKeptApart)
{
    auto fromA = item(0, QStringLiteral("same"));
    auto fromB = item(1, QStringLiteral("same"));
    fill(fromA);
    EXPECT_EQ(cache->loadContent(fromB), nullptr);
    clock->advance(1.0);
    auto a = cache->loadContent(fromA);
    auto b = cache->loadContent(fromB);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->title(), QStringLiteral("Source A:same"));
    EXPECT_EQ(b->title(), QStringLiteral("Source B:same"));
    EXPECT_EQ(cache->downloadThreadNames().size(), 2);
}

TEST_F(ContentCache, EleventhContentDropsTheLeastRecentlyUsed)
{
    std::vector<GXContentListItem::Ptr> items;
    for (int i = 0; i < 11; ++i)
        items.push_back(item(0, QStringLiteral("p%1").arg(i)));
    for (int i = 0; i < 10; ++i)
        fill(items[size_t(i)]);
    EXPECT_EQ(cache->cachedCount(), 10u);
    ASSERT_TRUE(cache->loadContent(items[0])); // p0 becomes the most recently used
    fill(items[10]);
    EXPECT_EQ(cache->cachedCount(), 10u);
    EXPECT_TRUE(cache->loadContent(items[0]));
    EXPECT_FALSE(cache->loadContent(items[1])); // the next oldest went instead
}

TEST_F(ContentCache, NilAnswersAreQueuedAgainThreeTimes)
{
    source(0).setContentScript(QStringLiteral("bad"), {-1, false, 0});
    auto bad = item(0, QStringLiteral("bad"));
    cache->prefetchContent(bad);
    clock->advance(10.0);
    EXPECT_EQ(source(0).fetchLog().count(QStringLiteral("bad")), 4);
    EXPECT_EQ(bad->retry(), 3);
    EXPECT_TRUE(cache->queuedRequests().empty());

    // A lookup still asks again, once: the fetch does not re-queue it any more.
    EXPECT_EQ(cache->loadContent(bad), nullptr);
    clock->advance(10.0);
    EXPECT_EQ(source(0).fetchLog().count(QStringLiteral("bad")), 5);
}

TEST_F(ContentCache, ExceptionFromASourceDropsTheRequestAndTheThreadGoesOn)
{
    source(0).setContentScript(QStringLiteral("boom"), {0, true, 0});
    cache->prefetchContent(item(0, QStringLiteral("boom")));
    auto good = item(0, QStringLiteral("good"));
    cache->prefetchContent(good);
    clock->advance(5.0);
    EXPECT_EQ(source(0).fetchLog(), (QStringList{QStringLiteral("boom"), QStringLiteral("good")}));
    EXPECT_TRUE(cache->loadContent(good));
}

TEST_F(ContentCache, SlowSourceDoesNotHoldUpAnotherSource)
{
    source(0).setContentScript(QStringLiteral("slow"), {0, false, 30.0});
    auto slow = item(0, QStringLiteral("slow"));
    auto quick = item(1, QStringLiteral("quick"));
    cache->prefetchContent(slow);
    cache->prefetchContent(quick);
    clock->advance(3.0);
    EXPECT_TRUE(cache->loadContent(quick));
    EXPECT_FALSE(cache->loadContent(slow));
    clock->advance(30.0);
    EXPECT_TRUE(cache->loadContent(slow));
}

} // namespace
