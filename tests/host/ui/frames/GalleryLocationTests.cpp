// Moving a frame's gallery between its cards, with a scripted frame: the card
// sheet, the create, adopt and move flows with their questions, and what the
// frame is asked to do when it accepts, refuses, stays silent or fails.

#include "ui/frames/GXFrameGalleryLocationController.h"

#include "ui_GXGalleryOperationSheet.h"
#include "ui_GXNewMyGallerySheet.h"
#include "ui_GXSyncLocationSheet.h"

#include "../Deadline.h"

#include "doubles/GXScriptedAlertPresenter.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// A frame whose answers a test writes down. Every command is logged in order.
class ScriptedCardFrame : public GXGalleryCardFrame {
public:
    // One card as the frame reports it; free space is in KiB, as in the property built below.
    struct Card {
        QString name;
        int64_t freeKiB = 1000;
        bool gallery = false;
    };
    // Answers: nothing is silence; a number is the "result".
    std::optional<int64_t> handshake = 0, size = 2048, copy = 0, deleteSource = 0, deleteTarget = 0;
    // What a card's free space becomes once it is asked again (a deletion freed space).
    std::optional<int64_t> freeAfterRefresh;

    // The location should name one of the cards, since the controller reads both from the same
    // property.
    ScriptedCardFrame(QString location, std::vector<Card> cards) : m_location(std::move(location)), m_cards(std::move(cards)) {}

    // Built from the present state on every call, under the lock because the controller's jobs may
    // ask from their own thread. A changed location or free space is therefore visible at once.
    pw::Value deviceProperty() const override
    {
        std::lock_guard lock(m_lock);
        pw::Array cards;
        for (const Card& c : m_cards)
            cards.push_back(pw::Dictionary{{QStringLiteral("CardName"), c.name},
                                           {QStringLiteral("CardTotalFree"), c.freeKiB},
                                           {QStringLiteral("hasGallery"), c.gallery}});
        return pw::Dictionary{{QStringLiteral("MyGalleryLocation"), m_location}, {QStringLiteral("cards"), cards}};
    }
    bool isConnected() const override { return true; }
    QString setSyncProperty() override { return command(QStringLiteral("setSyncProperty"), handshake); }
    // Closes what setSyncProperty opened. The log tells a completed change from an abandoned one,
    // which many tests check as the last call.
    bool sendSyncResult(bool completed) override
    {
        log(completed ? QStringLiteral("end:YES") : QStringLiteral("end:NO"));
        return true;
    }
    QString deleteGallery(const QString& card) override
    {
        return command(QStringLiteral("delete:") + card, card == m_location ? deleteSource : deleteTarget);
    }
    QString copyGalleryFrom(const QString& from, const QString& to) override
    {
        return command(QStringLiteral("copy:%1>%2").arg(from, to), copy);
    }
    QString getGallerySize(const QString& card) override { return command(QStringLiteral("size:") + card, size); }
    // Answers at once and ignores the time allowed, so a test of silence does not have to sit
    // through a timeout. An unknown handle and a command written down as unanswered both give
    // nothing.
    std::optional<pw::Dictionary> getAsyncCmdResult(const QString& handle, double) override
    {
        std::lock_guard lock(m_lock);
        const auto it = m_answers.find(handle);
        if (it == m_answers.end() || !it->second)
            return std::nullopt;
        return pw::Dictionary{{QStringLiteral("result"), *it->second}};
    }
    bool setSyncLocation(const QString& card) override
    {
        // Logged before the lock is taken, because log() takes the same mutex and std::mutex
        // cannot be locked twice by one thread.
        log(QStringLiteral("location:") + card);
        std::lock_guard lock(m_lock);
        // The location really changes, so a later deviceProperty() reports the new card.
        m_location = card;
        return true;
    }
    // Only logged: the property is built afresh on each read, so there is nothing to fetch.
    bool getDeviceProperty() override
    {
        log(QStringLiteral("getDeviceProperty"));
        return true;
    }
    bool getCardProperty(const QString& card) override
    {
        log(QStringLiteral("getCardProperty:") + card);
        std::lock_guard lock(m_lock);
        // Only the card asked about changes, and only when the test set freeAfterRefresh. This is
        // how space freed by a deletion becomes visible after a refresh.
        for (Card& c : m_cards)
            if (c.name == card && freeAfterRefresh)
                c.freeKiB = *freeAfterRefresh;
        return true;
    }

    // Returns a copy taken under the lock, so a test can compare it while a job may still be
    // adding calls.
    QStringList calls() const
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }

private:
    // Logs the command and files its answer under a new handle: the first command gets h0, the
    // next h1. The answer is fixed when the command is given, so changing the field afterwards
    // affects only later commands.
    QString command(const QString& name, std::optional<int64_t> answer)
    {
        log(name);
        std::lock_guard lock(m_lock);
        const QString handle = QStringLiteral("h%1").arg(m_answers.size());
        m_answers[handle] = answer;
        return handle;
    }
    void log(const QString& call)
    {
        std::lock_guard lock(m_lock);
        m_calls << call;
    }

    // Mutable, so that the const readers can lock it too.
    mutable std::mutex m_lock;
    QString m_location;
    std::vector<Card> m_cards;
    // An entry without a number is a command that was accepted and never answered.
    std::map<QString, std::optional<int64_t>> m_answers;
    QStringList m_calls;
};

// The application's string table, before anything looks a text up.
struct ApplicationTexts {
    ApplicationTexts() { qputenv("PW_RESOURCE_DIR", PW_TEST_RESOURCE_DIR); }
};

// ApplicationTexts is a base class because bases are built before members: the resource directory
// is set before m_controller exists.
class GalleryLocation : public ::testing::Test, private ApplicationTexts {
protected:
    GalleryLocation()
    {
        m_previous = GXSetAlertPresenter(m_alerts);
        // The provider reads m_frame on each call, so a test can bring in another frame with
        // useFrame() and keep the controller.
        m_controller.setFrameProvider([this] { return m_frame; });
    }
    ~GalleryLocation() override
    {
        // Jobs must end while the frame and the scripted alerts are still in place. The wait turns
        // the event loop, which a job needs when it hands work to the main thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_controller.runningJobs() == 0; }, 5000));
        GXSetAlertPresenter(m_previous);
    }
    // Row 0 is SD, which holds the gallery and has 500 KiB free; row 1 is USB, the target, with
    // the given room and possibly a gallery of its own.
    void useFrame(bool targetHasGallery, int64_t targetFree = 1000)
    {
        m_frame = std::make_shared<ScriptedCardFrame>(
            QStringLiteral("SD"), std::vector<ScriptedCardFrame::Card>{{QStringLiteral("SD"), 500, true},
                                                                       {QStringLiteral("USB"), targetFree, targetHasGallery}});
    }
    // Opens the card sheet, picks the card in `row`, the create (0) or move (1)
    // choice, presses Next and waits for the job.
    void choose(int row, int createOrMove)
    {
        m_controller.changeSyncLocation();
        auto& sheet = m_controller.cardSheet();
        // An ASSERT in a helper ends only the helper. The test itself goes on, so its later checks
        // may fail as well.
        ASSERT_EQ(sheet.syncLocationList->model()->rowCount(), 2);
        // The row has to be picked first: Next stays disabled until a card other than the present
        // one is selected.
        sheet.syncLocationList->selectRow(row);
        (createOrMove ? sheet.moveCurrentGallery : sheet.createNewGallery)->setChecked(true);
        ASSERT_TRUE(sheet.changeSyncLocationNext->isEnabled());
        QTest::mouseClick(sheet.changeSyncLocationNext, Qt::LeftButton);
        settle();
    }
    void settle()
    {
        // Counts jobs only. An alert or a sheet that follows a job's end may still be queued,
        // which is why the events are processed once more below.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_controller.runningJobs() == 0; }, 5000));
        QCoreApplication::processEvents();
    }
    // The new-gallery sheet's Next, keeping (1) or deleting (0) the old gallery.
    void finish(int deleteOrKeep)
    {
        // The sheet must already be open, so choose() has to come first and lead to a new or an
        // adopted gallery.
        auto& sheet = m_controller.newGallerySheet();
        (deleteOrKeep ? sheet.keepOldGallery : sheet.deleteOldGallery)->setChecked(true);
        QTest::mouseClick(sheet.newGalleryNext, Qt::LeftButton);
        settle();
    }
    QStringList messages() const
    {
        QStringList out;
        for (const GXAlert& alert : m_alerts->shown())
            out << alert.message;
        return out;
    }
    // Matches a part of the text, so the checks need not repeat whole sentences with card names,
    // and looks through every alert shown so far.
    bool alerted(const QString& text) const
    {
        for (const QString& m : messages())
            if (m.contains(text))
                return true;
        return false;
    }

    std::shared_ptr<GXScriptedAlertPresenter> m_alerts = std::make_shared<GXScriptedAlertPresenter>();
    std::shared_ptr<GXAlertPresenter> m_previous;
    std::shared_ptr<ScriptedCardFrame> m_frame;
    // Declared last and so destroyed first, while the frame and the alerts it uses still exist.
    GXFrameGalleryLocationController m_controller{nullptr};
};

TEST_F(GalleryLocation, TheCardHoldingTheGalleryCannotBeChosen)
{
    useFrame(false);
    m_controller.changeSyncLocation();
    auto& sheet = m_controller.cardSheet();
    EXPECT_TRUE(m_controller.syncLocationSettingWindow()->isVisible());
    EXPECT_FALSE(sheet.getGallerySizeIndicator->isVisible()) << "stopped, it shows no empty bar";
    // Nothing is selected when the sheet opens, so there is no card to go on with.
    EXPECT_FALSE(sheet.changeSyncLocationNext->isEnabled());
    // SD already holds the gallery, so selecting it does not enable Next; USB below does.
    sheet.syncLocationList->selectRow(0);
    EXPECT_FALSE(sheet.changeSyncLocationNext->isEnabled());
    sheet.syncLocationList->selectRow(1);
    EXPECT_TRUE(sheet.changeSyncLocationNext->isEnabled());
}

TEST_F(GalleryLocation, ANewGalleryOnAnEmptyCardDeletesTheOldOneAfterTheChange)
{
    useFrame(false);
    choose(1, 0);
    ASSERT_TRUE(m_controller.setNewMyGalleryWindow()->isVisible());
    EXPECT_TRUE(m_controller.newGallerySheet().setNewMyGalleryWindowBanner->text().contains(QStringLiteral("“USB”")));
    EXPECT_TRUE(m_frame->calls().isEmpty()) << "nothing is asked of the frame before Next";
    finish(0);
    // The closing alert may come after the job has ended, so it is waited for and not read at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerted(QStringLiteral("The change is complete.")); }, 5000));
    // The old gallery on SD is deleted only after the frame has taken the new location, so a
    // change that fails before that point costs nothing.
    EXPECT_EQ(m_frame->calls(), (QStringList{"setSyncProperty", "location:USB", "getDeviceProperty", "delete:SD",
                                             "end:YES"}));
    EXPECT_EQ(m_controller.syncLocation(), QStringLiteral("USB"));
    EXPECT_EQ(m_controller.processType(), GXFrameGalleryLocationController::CreateNew);
}

TEST_F(GalleryLocation, KeepingTheOldGalleryDeletesNothing)
{
    useFrame(false);
    choose(1, 0);
    finish(1);
    EXPECT_EQ(m_frame->calls(), (QStringList{"setSyncProperty", "location:USB", "getDeviceProperty", "end:YES"}));
    // Exactly one message: keeping the old gallery raises no question and no warning.
    EXPECT_EQ(messages(), (QStringList{"The change is complete."}));
}

TEST_F(GalleryLocation, AFrameThatDoesNotAcceptTheTransferLosesNothing)
{
    useFrame(true);
    m_frame->handshake.reset(); // silence
    // Answers are queued in advance, because the question comes up inside choose() and is answered
    // right there.
    m_alerts->answer(GXAlertButton::Other); // "No": replace the gallery found there
    choose(1, 0);
    finish(0);
    // No location change and no deletion follow the unanswered handshake, but the transfer is
    // still closed, as not completed.
    EXPECT_EQ(m_frame->calls(), (QStringList{"setSyncProperty", "end:NO"}));
    EXPECT_TRUE(alerted(QStringLiteral("did not accept")));
}

TEST_F(GalleryLocation, AFoundGalleryIsAdoptedWithoutAskingTheFrameUntilNext)
{
    useFrame(true);
    m_alerts->answer(GXAlertButton::Default); // "Yes"
    choose(1, 0);
    // The question is the only alert so far; its count is asserted before the first message is
    // read.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("Another gallery was found on “USB”.")));
    EXPECT_TRUE(m_controller.setNewMyGalleryWindow()->isVisible());
    EXPECT_EQ(m_controller.processType(), GXFrameGalleryLocationController::AdoptFound);
    EXPECT_TRUE(m_frame->calls().isEmpty());
    // Adopting sends the same commands as a new gallery with the old one kept. No deletion of USB
    // appears, which would destroy the gallery just adopted.
    finish(1);
    EXPECT_EQ(m_frame->calls(), (QStringList{"setSyncProperty", "location:USB", "getDeviceProperty", "end:YES"}))
        << "an adopted gallery is not deleted";
}

TEST_F(GalleryLocation, AMoveToAnEmptyCardCopiesThenDeletesTheOld)
{
    useFrame(false);
    m_alerts->answer(GXAlertButton::Default); // Ok to the move
    choose(1, 1);
    // The size is read before the handshake, so a move that does not fit never opens a transfer.
    // The copy comes before the change of location, and the deletion of SD last, so a complete
    // gallery exists at every step.
    EXPECT_EQ(m_frame->calls(), (QStringList{"size:SD", "setSyncProperty", "copy:SD>USB", "location:USB",
                                             "getDeviceProperty", "delete:SD", "end:YES"}));
    EXPECT_EQ(messages().last(), QStringLiteral("The change is complete."));
    // The sheet shown during the operation has to be gone when the job is done.
    EXPECT_FALSE(m_controller.galleryOperationWindow()->isVisible());
}

TEST_F(GalleryLocation, MovesThatCannotGoOnStopBeforeTheFrameIsTouched)
{
    // The third case asks for 4 * 1024 * 1024 bytes, which is 4096 KiB, with 10 KiB free. A
    // negative size is treated like no answer, since it would otherwise seem to fit on every card.
    const struct {
        const char* name;
        std::optional<int64_t> size;
        int64_t targetFree;
        const char* message;
    } cases[] = {
        {"no size answer", std::nullopt, 1000, "could not be read"},
        {"a negative size", -5, 1000, "could not be read"},
        {"too little room", 4 * 1024 * 1024, 10, "not enough free space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new frame for each case, so its call log starts empty and can be compared as a whole.
        useFrame(false, c.targetFree);
        m_frame->size = c.size;
        m_alerts->answer(GXAlertButton::Alternate); // Cancel to any offer
        choose(1, 1);
        // Only the size was asked for. Without a handshake no transfer is open, so no end has to
        // be sent.
        EXPECT_EQ(m_frame->calls(), (QStringList{"size:SD"}));
        EXPECT_TRUE(alerted(QString::fromLatin1(c.message)));
    }
}

TEST_F(GalleryLocation, TooLittleRoomOffersANewGalleryInstead)
{
    // 1 KiB is free and the gallery needs 1024 * 1024 bytes, or 1024 KiB, so the move is turned
    // down and a new gallery offered.
    useFrame(false, 1);
    m_frame->size = 1024 * 1024;
    m_alerts->answer(GXAlertButton::Default); // Yes, create one
    choose(1, 1);
    EXPECT_TRUE(m_controller.setNewMyGalleryWindow()->isVisible());
    EXPECT_EQ(m_controller.processType(), GXFrameGalleryLocationController::CreateNew);
    // Accepting the offer only opens the sheet; the frame hears nothing more until Next is pressed
    // there.
    EXPECT_EQ(m_frame->calls(), (QStringList{"size:SD"}));
}

TEST_F(GalleryLocation, ACopyThatFailsOrGoesUnansweredKeepsTheOldGalleryAndEndsNotCompleted)
{
    // A result other than 0 is an error from the frame, and no result is a copy that never
    // reported its end. The two give different messages but the same commands.
    const struct {
        std::optional<int64_t> answer;
        const char* message;
    } cases[] = {{5, "error occurred while moving"}, {std::nullopt, "did not finish moving"}};
    for (const auto& c : cases) {
        useFrame(false);
        m_frame->copy = c.answer;
        m_alerts->answer(GXAlertButton::Default);
        choose(1, 1);
        // After the copy comes only the end: the location stays on SD and nothing is deleted
        // there.
        EXPECT_EQ(m_frame->calls(), (QStringList{"size:SD", "setSyncProperty", "copy:SD>USB", "end:NO"}));
        EXPECT_TRUE(alerted(QString::fromLatin1(c.message)));
    }
}

TEST_F(GalleryLocation, ReplacingAFoundGalleryDeletesItWaitsForTheSpaceAndMoves)
{
    useFrame(true, 100);
    // The card has 100 KiB free at first and 900 once it is asked again, as if the deletion had
    // freed the rest.
    m_frame->freeAfterRefresh = 900;
    m_alerts->answer(GXAlertButton::Other);   // "No": replace it
    // The answers are used in the order they are queued: the first turns down adopting the gallery
    // found, the second confirms the replacement.
    m_alerts->answer(GXAlertButton::Default); // Ok
    choose(1, 1);
    // The handshake comes first here, because the deletion on USB already changes the frame. Only
    // after USB's free space has been read again is the size asked for, so the room is judged
    // without the deleted gallery.
    EXPECT_EQ(m_frame->calls(), (QStringList{"setSyncProperty", "delete:USB", "getCardProperty:USB", "size:SD",
                                             "copy:SD>USB", "location:USB", "delete:SD", "getDeviceProperty",
                                             "end:YES"}));
    EXPECT_EQ(messages().last(), QStringLiteral("The change is complete."));
}

TEST_F(GalleryLocation, ADeletionThatGoesUnansweredStopsTheReplaceAndIsReported)
{
    useFrame(true);
    // The deletion on USB is left unanswered, so it is not known whether the space is free.
    m_frame->deleteTarget.reset();
    m_alerts->answer(GXAlertButton::Other);
    m_alerts->answer(GXAlertButton::Default);
    choose(1, 1);
    // Neither the size nor a copy is asked for after that, and the gallery on SD stays untouched.
    EXPECT_EQ(m_frame->calls(), (QStringList{"setSyncProperty", "delete:USB", "end:NO"}));
    EXPECT_TRUE(alerted(QStringLiteral("error occurred while deleting")));
}

// A frame that tells when a job has its answer to a command; the job's next
// step hands the dismissal of the operation sheet to the main thread.
class TellingCardFrame : public ScriptedCardFrame {
public:
    using ScriptedCardFrame::ScriptedCardFrame;
    // The flag is raised before the answer is returned, so answered() can be true slightly before
    // the job goes on.
    std::optional<pw::Dictionary> getAsyncCmdResult(const QString& handle, double seconds) override
    {
        {
            std::lock_guard hold(m_tellLock);
            m_answered = true;
        }
        m_told.notify_all();
        return ScriptedCardFrame::getAsyncCmdResult(handle, seconds);
    }
    // Polled from the main thread while the job's thread sets the flag, hence the lock.
    bool answered() const
    {
        std::lock_guard hold(m_tellLock);
        return m_answered;
    }

private:
    // A mutex of its own, since the base class keeps its one private.
    mutable std::mutex m_tellLock;
    std::condition_variable m_told;
    bool m_answered = false;
};

// The controller goes (at quit the main thread then turns no loop any more)
// while a job waits for the main thread: the job is released and ends.
TEST_F(GalleryLocation, AJobWaitingForTheMainThreadEndsWhenTheControllerGoes)
{
    // The job holds the frame, so the frame's destruction shows that the job has let go of it. The
    // promise carries that moment to the main thread.
    std::promise<void> frameReleased;
    std::future<void> jobEnded = frameReleased.get_future();
    std::shared_ptr<TellingCardFrame> frame(
        new TellingCardFrame(QStringLiteral("SD"), {{QStringLiteral("SD"), 500, true}, {QStringLiteral("USB"), 1000, false}}),
        [&](TellingCardFrame* f) {
            // Deleted first and reported afterwards, so the future becomes ready only when the
            // frame is really gone.
            delete f;
            frameReleased.set_value();
        });
    // A plain pointer to look at the frame without keeping it alive. It may be used only while the
    // controller or its job still holds the frame.
    TellingCardFrame* seen = frame.get();
    // A controller of its own, so that the test can destroy it in the middle of a job; the
    // fixture's stays idle.
    auto leaving = std::make_unique<GXFrameGalleryLocationController>(nullptr);
    leaving->setFrameProvider([frame] { return frame; });
    frame.reset(); // held by the controller and by its job only

    // These are the steps of choose() without settle(), which would turn the event loop until the
    // job had finished and leave nothing to test.
    leaving->changeSyncLocation();
    leaving->cardSheet().syncLocationList->selectRow(1);
    leaving->cardSheet().moveCurrentGallery->setChecked(true);
    QTest::mouseClick(leaving->cardSheet().changeSyncLocationNext, Qt::LeftButton);
    // The job's sheet comes up; then it reads the gallery's size and hands the
    // sheet's dismissal to the main thread, which from here on turns no loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->answered(); }, 5000));
    // Waiting on a future turns no event loop, so the dismissal stays queued and the job must
    // still be running after 200 milliseconds.
    EXPECT_NE(jobEnded.wait_for(std::chrono::milliseconds(200)), std::future_status::ready)
        << "the job waits for the main thread";
    // The destructor has to release the waiting job. It runs under a deadline because, if it
    // waited for the job without releasing it, neither would ever end.
    uitest::withinDeadline(std::chrono::seconds(20), [&] { leaving.reset(); }, "the controller's end");
    // Again without an event loop, so a job that ends here was released by the controller and not
    // served by the main thread.
    const bool ended = jobEnded.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the job still waits for a main thread that turns no loop";
    if (!ended) { // let it go, so that it does not outlive the test
        // This wait does turn the loop, which lets a stuck job finish. The deleter refers to the
        // local promise, so the frame must be released before the function returns.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return jobEnded.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000));
    }
}

} // namespace
