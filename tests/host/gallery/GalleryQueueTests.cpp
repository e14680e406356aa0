// The download queue and its tasks, driven by hand: the test is the
// downloader (a queue without downloader threads), so every interleaving of a
// downloader with the user's pause, resume and stop and with new requests is
// pinned exactly, at each point where the downloader asks what comes next.

#include "gallery/GXPLDownloadQueue.h"
#include "gallery/GXPLQueueItem.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXAlbum.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Status = GXPLQueueItem::Status;
using BatchEnd = GXPLQueueItem::BatchEnd;
using Lease = GXPLQueueItem::Lease;

// The album carries an ID and nothing else, because the ID is what these tests compare.
GXAlbum::Ptr album(const QString& albumID)
{
    GXAlbum::Ptr a = GXAlbum::album();
    a->setAlbumID(albumID);
    return a;
}

// Keeps the order and any duplicates of the input, so comparing with a literal list also catches
// an album that was doubled or moved.
QStringList albumIDs(const std::vector<GXAlbum::Ptr>& albums)
{
    QStringList ids;
    for (const GXAlbum::Ptr& a : albums)
        ids << a->albumID();
    return ids;
}

// A queue with no downloader threads and one gallery channel.
struct HandDrivenQueue {
    // The callback captures this, so the struct must stay where it was built: a copy's queue would
    // go on counting in the original's changes.
    HandDrivenQueue() : queue(nullptr, [this] { ++changes; }), channel(GXPLChannel::channel())
    {
        channel->setTitle(QStringLiteral("Hand"));
    }
    // Looks the task up afresh on each call. A test that follows a task past its leaving the queue
    // keeps its own Ptr, because after a new request this returns a different task.
    GXPLQueueItem::Ptr task() const { return queue.taskFor(channel); }
    // A request for the albums, then a downloader takes the task and starts it.
    Lease started(const QStringList& ids)
    {
        request(ids);
        Lease lease = queue.take();
        EXPECT_TRUE(lease);
        // The first finishBatch after take is the downloader's start: it moves the task from Taken
        // to Downloading. Without it the task would still be Taken and togglePause would have no
        // effect.
        EXPECT_EQ(queue.finishBatch(lease), BatchEnd::Continue);
        return lease;
    }
    void request(const QStringList& ids)
    {
        std::vector<GXAlbum::Ptr> albums;
        for (const QString& id : ids)
            albums.push_back(album(id));
        queue.request(channel, albums);
    }

    // Declared before queue on purpose: members are built in this order and destroyed in reverse,
    // so the counter exists for as long as the queue can call back.
    int changes = 0;
    GXPLDownloadQueue queue;
    GXPLChannel::Ptr channel;
};

} // namespace

// The task passes from one lease to a second by way of a pause, and then the spent first lease is
// used again. Ownership follows the lease, so a late call with the old one must not disturb the
// task.
TEST(DownloadQueue, AResumedTaskIsWorkedByOneDownloaderOnly)
{
    HandDrivenQueue q;
    Lease first = q.started({"A"});
    const GXPLQueueItem::Ptr task = q.task();
    EXPECT_EQ(task->status(), Status::Downloading);
    EXPECT_FALSE(q.queue.take()) << "a held task is not taken again";

    q.queue.togglePause(q.channel);
    EXPECT_EQ(task->status(), Status::PauseRequested);
    EXPECT_EQ(q.queue.finishBatch(first), BatchEnd::Paused);
    EXPECT_FALSE(first) << "the pause ended the first downloader's lease";
    EXPECT_EQ(task->status(), Status::Paused);

    q.queue.togglePause(q.channel); // resume
    EXPECT_EQ(task->status(), Status::Ready);
    Lease second = q.queue.take();
    ASSERT_TRUE(second);
    EXPECT_EQ(q.queue.finishBatch(second), BatchEnd::Continue);

    // The first downloader, had it gone on, moves nothing.
    EXPECT_EQ(q.queue.finishBatch(first), BatchEnd::Stopped);
    // A spent lease gets true from finish, which tells that downloader it is done. It does not
    // mean that the task left: the checks below still find it Downloading and counted.
    EXPECT_TRUE(q.queue.finish(first));
    EXPECT_EQ(task->status(), Status::Downloading);
    EXPECT_EQ(q.queue.count(), 1) << "the task stays with the second downloader";
    EXPECT_FALSE(q.queue.take());
    EXPECT_EQ(q.queue.finishBatch(second), BatchEnd::Continue);
}

// What the downloader is told next, when the user's stop or pause and a new
// request land at each point where it asks: right after taking the task (its
// start) or after a batch.
TEST(DownloadQueue, ANewRequestCancelsAPendingPauseOrStopWhereverTheDownloaderStands)
{
    // One row of the table: what the user does, at which of the two points the downloader then
    // asks, and the answer, status and waiting albums that must result.
    struct Case {
        const char* name;
        std::function<void(HandDrivenQueue&)> user; // between taking or a batch and the next question
        bool atStart;                              // asked right after taking the task
        BatchEnd expected;
        Status after;
        QStringList candidates;
    };
    auto stopThenRequestB = [](HandDrivenQueue& q) {
        q.queue.stop(q.channel);
        q.request({"B"});
    };
    auto pauseThenRequestB = [](HandDrivenQueue& q) {
        q.queue.togglePause(q.channel);
        q.request({"B"});
    };
    // In the last row "A" is asked for again while it still waits, so the candidates come out as
    // A, B and not A, B, A. No row has a pause at the start, since a task that is merely Taken
    // ignores the pause button.
    const Case cases[] = {
        {"stop, then a request, at the start", stopThenRequestB, true, BatchEnd::Continue, Status::Downloading,
         {"A", "B"}},
        {"stop, then a request, after a batch", stopThenRequestB, false, BatchEnd::Continue, Status::Downloading,
         {"A", "B"}},
        {"pause, then a request, after a batch", pauseThenRequestB, false, BatchEnd::Continue, Status::Downloading,
         {"A", "B"}},
        {"stop alone, at the start", [](HandDrivenQueue& q) { q.queue.stop(q.channel); }, true, BatchEnd::Stopped,
         Status::StopRequested, {"A"}},
        {"stop alone, after a batch", [](HandDrivenQueue& q) { q.queue.stop(q.channel); }, false,
         BatchEnd::Stopped, Status::StopRequested, {"A"}},
        {"pause alone, after a batch", [](HandDrivenQueue& q) { q.queue.togglePause(q.channel); }, false,
         BatchEnd::Paused, Status::Paused, {"A"}},
        {"a request alone, after a batch", [](HandDrivenQueue& q) { q.request({"B", "A"}); }, false,
         BatchEnd::Continue, Status::Downloading, {"A", "B"}},
    };
    // Row two, traced: take gives Taken, the first finishBatch gives Downloading, the stop asks
    // for an end, the request for "B" withdraws it, and the next finishBatch answers Continue with
    // A and B waiting. Each row gets a fresh queue, so no state leaks between them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandDrivenQueue q;
        q.request({"A"});
        Lease lease = q.queue.take();
        ASSERT_TRUE(lease);
        const GXPLQueueItem::Ptr task = q.task();
        EXPECT_EQ(task->status(), Status::Taken);
        // For a row at the start this step is left out, which makes the finishBatch after the
        // user's action the task's very first one.
        if (!c.atStart) {
            ASSERT_EQ(q.queue.finishBatch(lease), BatchEnd::Continue);
        }
        c.user(q);
        EXPECT_EQ(q.queue.finishBatch(lease), c.expected);
        EXPECT_EQ(task->status(), c.after);
        EXPECT_EQ(albumIDs(task->candidateAlbums()), c.candidates) << "no requested album is lost or doubled";
        // Continue is the one answer that leaves the downloader its lease; both Paused and Stopped
        // end it.
        EXPECT_EQ(bool(lease), c.expected == BatchEnd::Continue);
        // A paused task still counts as queued although nobody holds it; a stopped one is gone.
        EXPECT_EQ(q.queue.count(), c.expected == BatchEnd::Stopped ? 0 : 1);
    }
}

TEST(DownloadQueue, ATaskLeavesWhenItsDownloaderFindsNothingLeftAndNoRequestCameMeanwhile)
{
    HandDrivenQueue q;
    Lease lease = q.started({"A"});
    const GXPLQueueItem::Ptr task = q.task();
    // Taking the candidates empties the list, as the second call below shows by returning "B"
    // alone. From here on the task has no album waiting, so finish would let it go.
    EXPECT_EQ(albumIDs(task->takeCandidateAlbums()), QStringList{"A"});
    const int before = q.changes;

    q.request({"B"}); // lands while the downloader looks for its next album
    // finish returns false when albums came in since the last take, and the lease stays valid. The
    // downloader must then go round again and must not drop the task.
    EXPECT_FALSE(q.queue.finish(lease)) << "the new album is downloaded first";
    EXPECT_TRUE(lease);
    EXPECT_EQ(q.queue.count(), 1);
    EXPECT_EQ(q.changes, before) << "a request to a task in the queue makes no new task";

    EXPECT_EQ(albumIDs(task->takeCandidateAlbums()), QStringList{"B"});
    EXPECT_TRUE(q.queue.finish(lease));
    EXPECT_FALSE(lease);
    EXPECT_EQ(q.queue.count(), 0);
    EXPECT_EQ(q.changes, before + 1) << "a finished task that leaves is announced";

    // A later request makes a new task, with its counts at zero.
    q.request({"C"});
    ASSERT_TRUE(q.task());
    // The old task is still held here, so its address cannot have been reused and the comparison
    // really shows a new object.
    EXPECT_NE(q.task(), task);
    EXPECT_EQ(q.task()->status(), Status::Ready);
    EXPECT_EQ(q.changes, before + 2);
}

TEST(DownloadQueue, AStopRemovesATaskNobodyHoldsAtOnceAndAHeldOneAfterItsBatch)
{
    // bring gets the lease by reference, so that the paused case can hand its lease out; the other
    // two leave it empty.
    struct Case {
        const char* name;
        std::function<void(HandDrivenQueue&, Lease&)> bring; // brings the task to the state
        Status state;
    };
    const Case unheld[] = {
        {"made, before its albums came", [](HandDrivenQueue& q, Lease&) { q.queue.findOrMake(q.channel); },
         Status::Created},
        {"ready", [](HandDrivenQueue& q, Lease&) { q.request({"A"}); }, Status::Ready},
        {"paused",
         [](HandDrivenQueue& q, Lease& lease) {
             // Start, pause request, end of batch: all three are needed, as the task reaches
             // Paused only when its downloader ends the batch. That also ends the lease, so nobody
             // holds the task when the stop comes.
             lease = q.started({"A"});
             q.queue.togglePause(q.channel);
             q.queue.finishBatch(lease);
         },
         Status::Paused},
    };
    for (const Case& c : unheld) {
        SCOPED_TRACE(c.name);
        HandDrivenQueue q;
        Lease lease;
        c.bring(q, lease);
        ASSERT_TRUE(q.task());
        EXPECT_EQ(q.task()->status(), c.state);
        q.queue.stop(q.channel);
        EXPECT_EQ(q.queue.count(), 0);
        EXPECT_FALSE(q.queue.take());
    }

    // The second half covers a held task. Pause, stop, stop and pause again are pressed in a row
    // without the downloader asking, and StopRequested must win from the first stop on.
    HandDrivenQueue q;
    Lease lease = q.started({"A"});
    const GXPLQueueItem::Ptr task = q.task();
    q.queue.togglePause(q.channel);
    q.queue.stop(q.channel);
    EXPECT_EQ(task->status(), Status::StopRequested) << "a stop overrides a pending pause";
    q.queue.stop(q.channel);
    EXPECT_EQ(q.queue.count(), 1) << "it stays until its downloader has ended the batch";
    q.queue.togglePause(q.channel);
    EXPECT_EQ(task->status(), Status::StopRequested) << "the pause button leaves a stop alone";
    const int before = q.changes;
    EXPECT_EQ(q.queue.finishBatch(lease), BatchEnd::Stopped);
    EXPECT_EQ(q.queue.count(), 0);
    EXPECT_EQ(q.changes, before + 1) << "a stopped task that leaves is announced";
}

TEST(DownloadQueue, ThePauseButtonActsOnlyOnADownloadingOrPausedTask)
{
    HandDrivenQueue q;
    q.request({"A"});
    q.queue.togglePause(q.channel);
    EXPECT_EQ(q.task()->status(), Status::Ready);
    Lease lease = q.queue.take();
    q.queue.togglePause(q.channel);
    EXPECT_EQ(q.task()->status(), Status::Taken) << "not yet started: nothing to pause";
    EXPECT_EQ(q.queue.finishBatch(lease), BatchEnd::Continue);
    q.queue.togglePause(q.channel);
    // The second press comes while the pause is still pending. It does not switch back to
    // Downloading, so the downloader still gets Paused as its answer.
    q.queue.togglePause(q.channel);
    EXPECT_EQ(q.task()->status(), Status::PauseRequested) << "a pause on its way cannot be taken back";
    const int before = q.changes;
    EXPECT_EQ(q.queue.finishBatch(lease), BatchEnd::Paused);
    EXPECT_EQ(q.changes, before + 1) << "reaching the paused state is announced";
    q.request({"B"});
    EXPECT_EQ(q.task()->status(), Status::Ready) << "a new request resumes a paused task";
}

TEST(DownloadQueue, ADownloaderThatFailsLetsItsTaskGo)
{
    // The empty sink discards whatever is logged until the test clears it in its last line.
    GXLog::setSink([](const QString&) {});
    HandDrivenQueue q;
    Lease lease = q.started({"A"});
    // Album "A" was never taken and still waits, which would keep the task queued under finish.
    // abandon ends the lease and removes the task all the same.
    q.queue.abandon(lease);
    EXPECT_FALSE(lease);
    EXPECT_EQ(q.queue.count(), 0);
    GXLog::setSink(nullptr);
}
