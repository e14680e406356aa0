// Moving the My Gallery folder: which places are refused, a move with its
// progress, failed and incomplete copies that keep the old gallery in use, an
// existing target, and downloads asked for while the move runs.

#include "GalleryPaneFixture.h"
#include "../Deadline.h"

#include "ui/gallery/GXGalleryFolderMove.h"
#include "ui/gallery/GXGalleryMoveController.h"
#include "ui/gallery/GXGalleryProgressWindow.h"
#include "ui/gallery/GXMyGallerySettingWindow.h"
#include "ui/common/GXLocalized.h"

#include "config/GXConfigurationManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace gallerypane;
using gallerytest::ScriptedSource;
using Target = GXGalleryFolderMove::Target;

namespace {

// Counts files and folders at every depth, but not the folder itself: a folder holding only
// sub/a.txt gives 2, a missing one 0. The move's progress maximum and its number of hook calls are
// compared with this number, so a change in what is counted here affects those tests too.
int entriesBelow(const QString& folder)
{
    int count = 0;
    // Without Hidden and System, dot files and special entries would be left out of the count.
    // Links to folders are counted but not followed.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

// The target is the chosen parent plus the gallery folder's own name. Choosing disk gives
// disk/Gallery, the gallery itself, hence Same; choosing taken gives taken/Gallery, which is there
// already, hence Exists.
TEST(GalleryFolderMove, TargetsAreComparedAsCanonicalPaths)
{
    pw::test::TempDir root;
    const QString gallery = root.file("disk/Gallery");
    ASSERT_TRUE(QDir().mkpath(gallery + "/sub"));
    // This path begins with the text of the gallery's path without lying inside it, so a plain
    // prefix comparison would refuse it wrongly.
    ASSERT_TRUE(QDir().mkpath(root.file("disk/GalleryCopy")));
    ASSERT_TRUE(QDir().mkpath(root.file("elsewhere")));
    ASSERT_TRUE(QDir().mkpath(root.file("taken/Gallery")));
    // The links reach the gallery and its parent under other names, which only resolving them can
    // reveal.
    ASSERT_TRUE(QFile::link(gallery, root.file("link-to-gallery")));
    ASSERT_TRUE(QFile::link(root.file("disk"), root.file("link-to-disk")));
    struct Case {
        QString chosen;
        Target expected;
    };
    // Several of these paths do not exist, among them disk/sub, Gallery/sub/new/deeper and
    // not/yet/made. Qt returns an empty canonical path for a missing entry, so the check cannot
    // rest on canonicalising the chosen path alone.
    const std::vector<Case> cases = {
        {root.file("disk"), Target::Same},
        {root.file("disk/"), Target::Same},
        {root.file("disk/sub/.."), Target::Same},
        {root.file("link-to-disk"), Target::Same},
        {gallery, Target::Inside},
        {gallery + "/", Target::Inside},
        {gallery + "/sub", Target::Inside},
        {gallery + "/sub/new/deeper", Target::Inside},
        {root.file("link-to-gallery"), Target::Inside},
        {root.file("link-to-gallery/sub/"), Target::Inside},
        {root.file("disk/GalleryCopy"), Target::Acceptable}, // the gallery's path as text only
        {root.file("elsewhere"), Target::Acceptable},
        {root.file("not/yet/made"), Target::Acceptable},
        {root.file("taken"), Target::Exists},
        {QString(), Target::Unusable},
        {QStringLiteral("   "), Target::Unusable},
        {QStringLiteral("relative/folder"), Target::Unusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        EXPECT_EQ(GXGalleryFolderMove::checkTarget(c.chosen, gallery), c.expected);
    }
    // Trailing slashes on either argument must not change the result. With gallery + "/" the last
    // component would otherwise be empty and the name Gallery lost.
    EXPECT_EQ(GXGalleryFolderMove::targetFolder(root.file("elsewhere/"), gallery + "/"), root.file("elsewhere/Gallery"));
}

// Starts each test with one downloaded channel of two albums, three pictures and two, and a move
// controller on a bare parent window. Most tests choose a new parent through moveTo() and then
// compare the library's path and the number of entries with oldFolder and counted.
class GalleryMove : public GalleryPane {
protected:
    // The order matters: the base makes the library, the albums are scripted before the download
    // that fetches them, and the entries are counted once the files are on disk.
    void SetUp() override
    {
        GalleryPane::SetUp();
        ScriptedSource::shared()->setAlbum("A", "Alpine", pictures("a", 3));
        ScriptedSource::shared()->setAlbum("B", "Beach", pictures("b", 2));
        channel = download(QStringLiteral("First"));
        ASSERT_TRUE(channel);
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        mover = std::make_unique<GXGalleryMoveController>(services, window.get());
        oldFolder = library->photoLibraryPath();
        counted = entriesBelow(oldFolder);
        // Two tests break the copy at its fourth entry, so the gallery has to hold clearly more
        // entries than that.
        ASSERT_GT(counted, 8);
    }
    // The mover goes first, as it was given the parent window and services that point to the
    // library, which the base's TearDown destroys.
    void TearDown() override
    {
        mover.reset();
        window.reset();
        GalleryPane::TearDown();
    }

    // Chooses `parent` in the sheet and goes on; true once a move started and ended.
    bool moveTo(const QString& parent)
    {
        // The sheet stays hidden when the move is refused at the outset, for instance while a
        // download task exists.
        mover->changeMyGalleryLocation();
        if (!mover->myGallerySettingWindow()->isVisible())
            return false;
        mover->myGallerySettingWindow()->ui.myGalleryLocation->setText(parent);
        // The spy has to be connected before the call that may start the move, or an early signal
        // would be missed.
        QSignalSpy finished(mover.get(), &GXGalleryMoveController::moveFinished);
        mover->endChangeMyGalleryLocation(1);
        // Neither moving nor finished means that the choice was refused or the confirmation
        // cancelled.
        if (!mover->isMoving() && finished.isEmpty())
            return false;
        // wait() looks for a further signal, so one that has already arrived is checked first. The
        // result says only that the move ended; a failed copy gives true as well.
        return finished.size() > 0 || finished.wait(20000);
    }
    QString lastAlertMessage() const
    {
        const QStringList messages = alertMessages();
        return messages.isEmpty() ? QString() : messages.last();
    }
    // Reads the location from the configuration itself, so that tests can tell the saved setting
    // from the path the library currently uses. A value that is not a string gives an empty
    // result.
    QString storedLocation()
    {
        const pw::Value value = world.configuration().getValueForKey(
            QString::fromLatin1(GXPhotoLibraryManager::kLocationKey), QString::fromLatin1(GXPhotoLibraryManager::kCategory));
        return value.string() ? *value.string() : QString();
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<GXGalleryMoveController> mover;
    GXPLChannel::Ptr channel;
    QString oldFolder;
    int counted = 0;
    // A fresh folder for each test, so a Gallery below it exists only if the test or the move has
    // made it.
    pw::test::TempDir elsewhere;
};

TEST_F(GalleryMove, TheSameFolderDoesNothingAndInsideIsRefused)
{
    EXPECT_FALSE(moveTo(QFileInfo(oldFolder).path() + "/"));
    EXPECT_TRUE(alerts->shown().empty());
    EXPECT_FALSE(moveTo(oldFolder + "/" + channel->uuid()));
    EXPECT_EQ(lastAlertMessage(), GXLocalized::text("CanNotMoveToSelfOrChildPath"));
    EXPECT_FALSE(moveTo(QStringLiteral("relative")));
    // One alert for the folder inside the gallery and one for the relative path; the unchanged
    // folder added none.
    EXPECT_EQ(alertMessages().size(), 2);
    EXPECT_EQ(library->photoLibraryPath(), oldFolder);
}

TEST_F(GalleryMove, TheSheetStartsAtTheGallerysParentAndTheChooserFillsIt)
{
    QString startedIn;
    // Stands in for the folder dialog: it notes where the dialog would open and answers at once
    // with the new folder.
    mover->setFolderChooser([&](QWidget*, const QString& start, std::function<void(const QString&)> done) {
        startedIn = start;
        done(elsewhere.path());
    });
    mover->changeMyGalleryLocation();
    GXMyGallerySettingWindow* sheet = mover->myGallerySettingWindow();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->ui.myGalleryLocation->text(), QFileInfo(oldFolder).path());
    QTest::mouseClick(sheet->ui.browseButton, Qt::LeftButton);
    // The chooser opens in the gallery folder itself, while the text field holds its parent.
    EXPECT_EQ(startedIn, oldFolder);
    EXPECT_EQ(sheet->ui.myGalleryLocation->text(), elsewhere.path());
    QTest::mouseClick(sheet->ui.cancelButton, Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(alerts->shown().empty());
    EXPECT_FALSE(QFileInfo::exists(elsewhere.file("Gallery")));
}

TEST_F(GalleryMove, CancellingTheConfirmationMovesNothing)
{
    // No answer is scripted, so the confirmation gets its default. Tests that want the move to go
    // on script Alternate first.
    EXPECT_FALSE(moveTo(elsewhere.path())); // the default button is Cancel
    EXPECT_EQ(lastAlertMessage(), GXLocalized::text("ThisActionWillMoveMyGallery"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.file("Gallery")));
    EXPECT_EQ(library->photoLibraryPath(), oldFolder);
}

TEST_F(GalleryMove, AMoveCopiesWithProgressSwitchesTheStoreAndDeletesTheOldFolder)
{
    int steps = 0;
    // The hook runs on the moving thread, once for each entry. The count is read only after
    // moveTo() has seen the move end.
    mover->setWillProcessPathHook([&](const QString&) { ++steps; });
    alerts->answer(GXAlertButton::Alternate);
    ASSERT_TRUE(moveTo(elsewhere.path()));
    const QString target = elsewhere.file("Gallery");
    EXPECT_EQ(mover->progressWindow()->ui.progressIndicator->maximum(), counted);
    // Lets progress updates still queued for the main thread reach the indicator before its value
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(mover->progressWindow()->ui.progressIndicator->value(), counted);
    EXPECT_EQ(steps, counted);
    EXPECT_FALSE(mover->progressWindow()->isVisible());
    EXPECT_EQ(lastAlertMessage(), GXLocalized::text("MyGalleryHasBeenMoved"));
    EXPECT_EQ(library->photoLibraryPath(), target);
    EXPECT_EQ(storedLocation(), target);
    EXPECT_FALSE(QFileInfo::exists(oldFolder));
    EXPECT_EQ(entriesBelow(target), counted);
    // The store's objects find their files in the new folder.
    const GXPLPhoto::Ptr photo = channel->albums()[0]->photos()[0];
    EXPECT_TRUE(photo->path().startsWith(target));
    EXPECT_TRUE(photo->image());
    EXPECT_FALSE(library->isMoving());
}

TEST_F(GalleryMove, AFailingCopyKeepsTheOldGalleryInUseAndSaysWhy)
{
    const QString target = elsewhere.file("Gallery");
    int step = 0;
    // The copy's folder goes away under it after a few entries.
    mover->setWillProcessPathHook([&](const QString&) {
        // The hook is called before an entry is processed. Three entries go through, and at the
        // fourth the target folder vanishes, so the copy has nowhere to write.
        if (++step == 4)
            QDir(target).removeRecursively();
    });
    alerts->answer(GXAlertButton::Alternate);
    // True here means that the move started and ended; its failure shows in the alert and in the
    // unchanged paths.
    ASSERT_TRUE(moveTo(elsewhere.path()));
    EXPECT_TRUE(lastAlertMessage().contains(GXLocalized::text("MyGalleryStaysInItsOldFolder")));
    EXPECT_TRUE(lastAlertMessage().contains("could not")) << lastAlertMessage().toStdString();
    EXPECT_FALSE(mover->progressWindow()->isVisible());
    EXPECT_EQ(library->photoLibraryPath(), oldFolder);
    // The saved setting is checked as well as the library's path, since a setting already switched
    // would point to the broken copy at the next start.
    EXPECT_EQ(storedLocation(), oldFolder);
    EXPECT_EQ(entriesBelow(oldFolder), counted);
    EXPECT_TRUE(channel->albums()[0]->photos()[0]->image());
    EXPECT_FALSE(library->isMoving());
}

TEST_F(GalleryMove, AnIncompleteCopyNeverReplacesTheOldFolder)
{
    const QString target = elsewhere.file("Gallery");
    int step = 0;
    // Before the last entry something removes a file of the copy behind the copier's back.
    mover->setWillProcessPathHook([&](const QString&) {
        // The hook runs counted times. With 12 entries, calls 1 to 11 return here and the twelfth
        // removes a file copied earlier. No copying step fails because of that, so only a check of
        // the finished copy can notice the loss before the old folder is deleted.
        if (++step < counted)
            return;
        QDirIterator files(target, QDir::Files, QDirIterator::Subdirectories);
        if (files.hasNext())
            QFile::remove(files.next());
    });
    alerts->answer(GXAlertButton::Alternate);
    ASSERT_TRUE(moveTo(elsewhere.path()));
    EXPECT_TRUE(lastAlertMessage().startsWith(GXLocalized::text("TheCopyOfMyGalleryIsIncomplete")));
    EXPECT_EQ(library->photoLibraryPath(), oldFolder);
    EXPECT_EQ(entriesBelow(oldFolder), counted);
}

TEST_F(GalleryMove, ACopyThatCannotStartLeavesEverythingAsItWas)
{
    // The chosen parent is a file: nothing can be made below it.
    ASSERT_TRUE(pw::test::writeFile(elsewhere.file("a-file"), "x"));
    alerts->answer(GXAlertButton::Alternate);
    // The move does start, and it fails when the target folder is to be made, so moveTo() gives
    // true and the failure is reported by an alert.
    ASSERT_TRUE(moveTo(elsewhere.file("a-file")));
    EXPECT_TRUE(lastAlertMessage().contains(GXLocalized::text("MyGalleryStaysInItsOldFolder")));
    EXPECT_EQ(library->photoLibraryPath(), oldFolder);
    EXPECT_EQ(entriesBelow(oldFolder), counted);
}

TEST_F(GalleryMove, AnExistingTargetIsRefusedBeforeAnythingIsCopied)
{
    ASSERT_TRUE(QDir().mkpath(elsewhere.file("Gallery")));
    ASSERT_TRUE(pw::test::writeFile(elsewhere.file("Gallery/keep.txt"), "mine"));
    // With the confirming answer ready, the refusal cannot be put down to the default Cancel.
    alerts->answer(GXAlertButton::Alternate);
    EXPECT_FALSE(moveTo(elsewhere.path()));
    EXPECT_EQ(lastAlertMessage(), GXLocalized::text("TargetFolderAlreadyExists"));
    // keep.txt is still the only entry, so nothing was copied into the folder or removed from it.
    EXPECT_EQ(entriesBelow(elsewhere.file("Gallery")), 1);
    EXPECT_EQ(library->photoLibraryPath(), oldFolder);
}

TEST_F(GalleryMove, WithADownloadTaskTheMoveIsRefusedAtTheStart)
{
    // The closed gate holds the download, so its task is still there when the move is asked for.
    ScriptedSource::shared()->closeGate();
    library->updateChannels({channel});
    // The request is handled asynchronously; waiting for it makes sure that the task is counted on
    // the next line.
    library->waitForPendingRequests();
    ASSERT_EQ(library->numOfDownloadTask(), 1);
    mover->changeMyGalleryLocation();
    EXPECT_FALSE(mover->myGallerySettingWindow()->isVisible());
    EXPECT_EQ(lastAlertMessage(), GXLocalized::text("PlzTerminateAllTheTasksInMyGallery"));
    // The held download has to finish before the test ends, so that no task is left for TearDown.
    ScriptedSource::shared()->openGate();
    EXPECT_TRUE(waitForEmptyQueue());
}

TEST_F(GalleryMove, DownloadsAskedForDuringTheMoveAreRefused)
{
    GXChannel::Ptr online = world.addOnlineChannel(QStringLiteral("Second"));
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false;
    bool released = false;
    // Holds the moving thread at its first entry, which keeps the move running for as long as the
    // test needs. Once released is true it stays so, and later entries pass without waiting.
    mover->setWillProcessPathHook([&](const QString&) {
        std::unique_lock hold(lock);
        reached = true;
        changed.notify_all();
        changed.wait(hold, [&] { return released; });
    });
    alerts->answer(GXAlertButton::Alternate);
    // The steps of moveTo() are written out here because it would wait for the end of a move that
    // the hook is holding.
    mover->changeMyGalleryLocation();
    mover->myGallerySettingWindow()->ui.myGalleryLocation->setText(elsewhere.path());
    QSignalSpy finished(mover.get(), &GXGalleryMoveController::moveFinished);
    mover->endChangeMyGalleryLocation(1);
    {
        // The inner scope gives the mutex back before the main thread goes on; the hook needs it
        // again to wake up.
        std::unique_lock hold(lock);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(20), [&] { return reached; }));
    }
    ASSERT_TRUE(library->isMoving());
    // The request is made in two ways: through the controller, which tells the user, and then
    // directly to the library, which must add no task.
    controller->downloadItem({online, nullptr});
    EXPECT_EQ(lastAlertMessage(), GXLocalized::text("PlzWaitUntilMyGalleryHasBeenMoved"));
    library->downloadItems({{online->uuid(), {}}});
    library->updateAllChannels();
    library->waitForPendingRequests();
    EXPECT_EQ(library->numOfDownloadTask(), 0);
    {
        std::lock_guard hold(lock);
        released = true;
    }
    // The flag is set under the lock before this call, so the hook cannot miss the change between
    // testing it and going to sleep.
    changed.notify_all();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished[0][0].toBool());
    // The request made during the move was dropped, not kept for later.
    EXPECT_FALSE(library->findChannelByUUID(online->uuid()));
    // After the move downloads go on as before.
    library->downloadItems({{online->uuid(), {}}});
    EXPECT_TRUE(waitForEmptyQueue());
    EXPECT_TRUE(library->findChannelByUUID(online->uuid()));
}

TEST_F(GalleryMove, TheMainWindowMayGoFirst)
{
    // The sheet goes with its parent window, so the controller has to answer with a null pointer
    // and both calls below must do nothing.
    window.reset();
    EXPECT_EQ(mover->myGallerySettingWindow(), nullptr);
    mover->changeMyGalleryLocation();
    mover->endChangeMyGalleryLocation(1);
    mover.reset();
    EXPECT_EQ(library->photoLibraryPath(), oldFolder);
}

// The controller goes (the application quits) while the moving thread hands
// an alert to the main thread, which turns no loop any more: the hand-off is
// dropped, the thread ends and the old folder stays in use.
TEST_F(GalleryMove, GoingAwayWhileTheMoveWaitsForAnAlertEndsTheMove)
{
    const QString target = elsewhere.file("Gallery");
    std::mutex lock;
    std::condition_variable changed;
    bool failing = false;
    int step = 0;
    mover->setWillProcessPathHook([&](const QString&) {
        if (++step != 4)
            return;
        QDir(target).removeRecursively(); // the copy fails here, and its alert follows
        // The flag is raised only after the folder has been removed, so once the main thread sees
        // it the copy can no longer succeed.
        std::lock_guard hold(lock);
        failing = true;
        changed.notify_all();
    });
    alerts->answer(GXAlertButton::Alternate);
    mover->changeMyGalleryLocation();
    mover->myGallerySettingWindow()->ui.myGalleryLocation->setText(elsewhere.path());
    mover->endChangeMyGalleryLocation(1);
    {
        std::unique_lock hold(lock);
        // This wait blocks the main thread without turning its event loop, so an alert handed over
        // meanwhile stays pending.
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(20), [&] { return failing; }));
    }
    // The confirmation is already among these alerts, hence a comparison with the count before and
    // not with zero.
    const size_t alertsBefore = alertMessages().size();
    // Should the controller wait for a thread that itself waits for the main thread, neither would
    // go on; the deadline keeps that from hanging the whole run.
    uitest::withinDeadline(std::chrono::seconds(20), [&] { mover.reset(); }, "the controller's end");
    EXPECT_EQ(alertMessages().size(), alertsBefore) << "no alert of a controller that is gone";
    EXPECT_FALSE(library->isMoving());
    EXPECT_EQ(library->photoLibraryPath(), oldFolder);
    EXPECT_EQ(entriesBelow(oldFolder), counted);
    // Delivers whatever is still queued for the main thread, which must not reach the controller
    // that is gone.
    QCoreApplication::processEvents();
}
