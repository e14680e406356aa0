// The channel-list import wizard driven as a user drives it: the page for each
// type of file, adding and replacing, picked channels and groups, the question
// before the import, and broken files that leave everything as it was.

#include "WizardTestSupport.h"
#include "../Deadline.h"

#include "doubles/ManualClock.h"

#include "ui/common/GXLocalized.h"
#include "ui/wizards/GXPickLists.h"

#include "ui_Export.h"
#include "ui_Import.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>

#include <condition_variable>
#include <future>
#include <mutex>

using namespace wizardtest;

namespace {

// Runs a GXImportController against a manager that starts with the channel Mine in one group, so
// each test can tell what an import added, replaced or left alone. open hands over a file, whose
// type decides the page shown. importWith lays down the answer to the question, presses the
// button, waits for the import and then processes events, so that results can be checked.
// allChannels and groups read the manager in memory, storedFiles what is on disk. Later tests
// measure page layouts, use the keyboard and destroy a wizard in the middle of its import.
class ImportWizard : public WizardFixture {
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        mine = addChannel(channels, "Mine");
        addGroup(channels, "Mine only", {mine});
        ui = &wizard.ui();
    }

    // Opens the wizard on a file as the desktop hands it over.
    void open(const QString& path)
    {
        // The wizard has to be closed: on an open one openPanel changes neither page nor file. A
        // failed ASSERT here ends this helper, not the test that called it.
        wizard.openPanel(path);
        ASSERT_TRUE(wizard.window()->isVisible());
    }
    // Presses an Import button and lets the import end.
    void importWith(QAbstractButton* button, GXAlertButton answer = GXAlertButton::Default)
    {
        // The answer is laid down before the click that raises the question. Default imports,
        // Other goes back to the page and Alternate cancels.
        alerts->answer(answer);
        click(button);
        wizard.waitForImport();
        // Waiting ends the import's work, but what it hands to this thread runs when events are
        // processed; the lists and the window are checked after that.
        QCoreApplication::processEvents();
    }
public:
    // Public because PrintTo, outside the fixture, names it. Equality covers the title and the
    // channel titles in order.
    struct Group {
        QString title;
        QStringList channels;
        bool operator==(const Group&) const = default;
    };
protected:
    std::vector<Group> groups() const
    {
        std::vector<Group> out;
        for (const GXPlaylist::Ptr& group : channels.normalPlaylists())
            out.push_back({group->title(), titlesOf(group->channels())});
        return out;
    }
    QStringList allChannels() const { return titlesOf(channels.firstPlaylist()->channels()); }
    // Both stored files joined, so one byte comparison shows that neither the channels nor the
    // groups on disk have changed.
    QByteArray storedFiles() const
    {
        return pw::test::readFile(channels.pathForChannelDataFile()) + pw::test::readFile(channels.pathForPlaylistDataFile());
    }

    GXChannelManager channels{services(), home.dataFolder()};
    GXImportController wizard{channels};
    Ui::Import* ui = nullptr;
    GXChannel::Ptr mine;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// fixture; without it a failed comparison prints raw bytes.
void PrintTo(const ImportWizard::Group& group, std::ostream* os)
{
    *os << '"' << group.title.toStdString() << "\": " << group.channels.join(", ").toStdString();
}

} // namespace

TEST_F(ImportWizard, AnExportedListAddedTwiceGivesEveryChannelTwiceAndNumbersTheGroups)
{
    // Round trip: this computer's lists exported through the export wizard.
    GXChannelManager source(services(), folder.path() + "/source");
    GXChannel::Ptr a = addChannel(source, "A");
    GXChannel::Ptr b = addChannel(source, "B");
    addGroup(source, "One", {b, a});
    const QString path = folder.path() + "/all.pwgm";
    GXExportController exporter(source);
    exporter.setSavePanel([&](QWidget*, const QString&, const QString&) { return path; });
    exporter.openPanel();
    click(exporter.ui().categoryNext);

    open(path);
    EXPECT_EQ(ui->importFilePath->text(), path);
    ASSERT_EQ(wizard.currentPage(), ui->restoreModeView);
    EXPECT_TRUE(ui->restoreModeAdd->isChecked());
    importWith(ui->restoreModeImport);
    ASSERT_GE(alerts->shown().size(), 2u);
    EXPECT_EQ(alerts->shown()[0].message, GXLocalized::text("ImportedChannelsGroupsWillBeAddToCurrentList"));
    EXPECT_EQ(alerts->shown()[0].defaultButton, GXLocalized::text("Import"));
    EXPECT_EQ(alerts->shown().back().message, GXLocalized::text("ImportCompleted"));
    EXPECT_FALSE(wizard.window()->isVisible());

    open(path);
    importWith(ui->restoreModeImport);
    EXPECT_EQ(allChannels(), (QStringList{"Mine", "A", "B", "A", "B"}));
    EXPECT_EQ(groups(), (std::vector<Group>{{"Mine only", {"Mine"}}, {"One", {"B", "A"}}, {"One (2)", {"B", "A"}}}));
    const auto imported = channels.firstPlaylist()->channels();
    // Index 0 is Mine and is skipped. After it come A, B, A, B, so an odd index, 1 or 3, is
    // compared with A and an even one with B.
    for (size_t i = 1; i < imported.size(); ++i) {
        EXPECT_NE(imported[i]->uuid(), a->uuid()) << "new UUIDs";
        EXPECT_NE(imported[i]->uuid(), b->uuid());
        EXPECT_EQ(imported[i]->channelInfo()->userInfo(), (i % 2 ? a : b)->channelInfo()->userInfo()) << "the settings as exported";
    }
}

TEST_F(ImportWizard, ReplacingLeavesExactlyTheFilesChannelsAndGroups)
{
    open(fixture("untyped.pwgm"));
    ASSERT_EQ(wizard.currentPage(), ui->restoreModeView) << "a file without type holds everything";
    ui->restoreModeReplace->setChecked(true);
    importWith(ui->restoreModeImport);
    EXPECT_EQ(alerts->shown()[0].message, GXLocalized::text("ImportedChannelsGroupsWillReplaceCurrentList"));
    EXPECT_EQ(allChannels(), QStringList{"Beach"});
    EXPECT_EQ(groups(), (std::vector<Group>{{"Seaside", {"Beach"}}}));
    EXPECT_NE(channels.firstPlaylist()->channels()[0]->uuid(), QStringLiteral("F11E0000-0000-0000-0000-00000000000A"));

    // What was stored is what a fresh start reads back.
    GXChannelManager reread(services(), home.dataFolder());
    // A new manager on the same data folder sees what reached the disk, not what the first one
    // holds in memory.
    reread.loadPlaylistDataFromDisk();
    EXPECT_EQ(titlesOf(reread.firstPlaylist()->channels()), QStringList{"Beach"});
}

TEST_F(ImportWizard, ABrokenFileIsToldAndChangesNothing)
{
    const QByteArray before = storedFiles();
    const QString notAList = folder.path() + "/notes.pwgm";
    ASSERT_TRUE(pw::test::writeFile(notAList, "these are no channels"));
    const QString badType = folder.path() + "/type.pwgm";
    // A type has to be a number: the text "0" is refused rather than read as 0, the type of a full
    // export.
    ASSERT_TRUE(pw::test::writeFile(badType, pw::toXMLPropertyList(pw::Dictionary{{"type", "0"}})));
    const QString unknownType = folder.path() + "/five.pwgm";
    ASSERT_TRUE(pw::test::writeFile(unknownType, pw::toXMLPropertyList(pw::Dictionary{{"type", 5}})));
    const QString rootList = folder.path() + "/list.pwgm";
    ASSERT_TRUE(pw::test::writeFile(rootList, pw::toXMLPropertyList(pw::Array{1})));
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"no property list", notAList},
        {"cut short", fixture("truncated.pwgm")},
        {"a group naming channels by numbers", fixture("wrong-types.pwgm")},
        {"a type of text", badType},
        {"an unknown type", unknownType},
        {"a list at the root", rootList},
        {"no file", folder.path() + "/missing.pwgm"},
    };
    for (const auto& c : cases) {
        const size_t shown = alerts->shown().size();
        open(c.path);
        EXPECT_EQ(wizard.currentPage(), ui->browseView) << c.name;
        ASSERT_EQ(alerts->shown().size(), shown + 1) << c.name;
        EXPECT_EQ(alerts->shown().back().title, GXLocalized::text("ImportFailed")) << c.name;
        EXPECT_TRUE(alerts->shown().back().message.contains(QFileInfo(c.path).fileName())) << c.name;
        // Cancel closes the wizard; left open, it would ignore the next file.
        click(ui->browseCancel);
    }
    EXPECT_EQ(allChannels(), QStringList{"Mine"});
    EXPECT_EQ(storedFiles(), before);
}

TEST_F(ImportWizard, AFileBrokenBeforeAReplaceLeavesTheListsAsTheyWere)
{
    const QString path = folder.path() + "/all.pwgm";
    // A copy, because the file is overwritten below and the fixture must stay whole for other
    // tests.
    ASSERT_TRUE(QFile::copy(fixture("untyped.pwgm"), path));
    open(path);
    ui->restoreModeReplace->setChecked(true);
    // The file changes between reading it and importing it.
    ASSERT_TRUE(pw::test::writeFile(path, pw::test::readFile(fixture("truncated.pwgm"))));
    const QByteArray before = storedFiles();
    // The page came from the whole file, yet the import must fail: it has to read the file again
    // and find it broken before it removes anything. Unlike a file refused on opening, this one
    // closes the wizard.
    importWith(ui->restoreModeImport);

    EXPECT_EQ(allChannels(), QStringList{"Mine"}) << "nothing was removed";
    EXPECT_EQ(groups(), (std::vector<Group>{{"Mine only", {"Mine"}}}));
    EXPECT_EQ(storedFiles(), before);
    EXPECT_EQ(alerts->shown().back().title, GXLocalized::text("ImportFailed"));
    EXPECT_FALSE(wizard.window()->isVisible());
}

TEST_F(ImportWizard, PickedChannelsGoIntoAGroupNamedAfterTheFileOrIntoNone)
{
    open(fixture("channels.pwgm"));
    ASSERT_EQ(wizard.currentPage(), ui->channelImportView);
    EXPECT_EQ(ui->fileInChannelView->text(), QStringLiteral("channels.pwgm"));
    EXPECT_EQ(rows(ui->candidateChannelTable), (QStringList{"Beach", "Trains", "Cats"}));
    select(ui->candidateChannelTable, {2, 0});
    click(ui->addChannelButton);
    EXPECT_EQ(rows(ui->importChannelTable), (QStringList{"Beach", "Cats"})) << "in row order";
    click(ui->channelNext);
    ASSERT_EQ(wizard.currentPage(), ui->createGroupView);
    EXPECT_EQ(ui->newGroupName->text(), QStringLiteral("channels.pwgm"));
    EXPECT_TRUE(ui->groupCreateMake->isChecked());
    click(ui->createGroupPrevious);
    EXPECT_EQ(wizard.currentPage(), ui->channelImportView);
    click(ui->channelNext);
    importWith(ui->createGroupImport);
    EXPECT_EQ(allChannels(), (QStringList{"Mine", "Beach", "Cats"}));
    EXPECT_EQ(groups(), (std::vector<Group>{{"Mine only", {"Mine"}}, {"channels.pwgm", {"Beach", "Cats"}}}));

    // With the name cleared, no group.
    open(fixture("channels.pwgm"));
    click(ui->addAllChannelsButton);
    click(ui->channelNext);
    // An empty name means no group: all three channels join the list, Beach and Cats a second
    // time, and the groups stay at Mine only and channels.pwgm.
    ui->newGroupName->clear();
    importWith(ui->createGroupImport);
    EXPECT_EQ(allChannels(), (QStringList{"Mine", "Beach", "Cats", "Beach", "Trains", "Cats"}));
    EXPECT_EQ(groups().size(), 2u);
}

TEST_F(ImportWizard, PickedGroupsBringTheirChannelsOnceEach)
{
    open(fixture("groups.pwgm"));
    ASSERT_EQ(wizard.currentPage(), ui->groupImportView);
    EXPECT_EQ(rows(ui->candidateGroupTable), (QStringList{"Holidays", "Pets", "Outdoors"}));
    select(ui->candidateGroupTable, {2});
    EXPECT_EQ(rows(ui->candidateGroupContentTable), (QStringList{"Trains", ""})) << "a UUID the file does not hold";
    select(ui->candidateGroupTable, {0, 2});
    EXPECT_TRUE(rows(ui->candidateGroupContentTable).isEmpty());
    click(ui->addGroupButton);
    EXPECT_EQ(rows(ui->importGroupTable), (QStringList{"Holidays", "Outdoors"}));
    // No page for a group name follows here; Next itself raises the question and starts the
    // import.
    importWith(ui->groupNext);

    EXPECT_EQ(allChannels(), (QStringList{"Mine", "Beach", "Trains"})) << "Trains, in both groups, once; no Cats";
    EXPECT_EQ(groups(), (std::vector<Group>{{"Mine only", {"Mine"}}, {"Holidays", {"Beach", "Trains"}},
                                            {"Outdoors", {"Trains"}}}));
    // Index 2 is Trains in the list Mine, Beach, Trains, and Outdoors among the groups Mine only,
    // Holidays, Outdoors. Comparing the pointers shows one shared object, where equal titles could
    // hide two. The UUID without a record has left no member behind.
    const auto all = channels.firstPlaylist()->channels();
    EXPECT_EQ(channels.normalPlaylists()[2]->channels()[0], all[2]) << "one channel in both groups";
}

TEST_F(ImportWizard, PreviousInTheQuestionKeepsThePageAndCancelClosesWithoutChange)
{
    open(fixture("untyped.pwgm"));
    // No import starts after this answer, so waitForImport also has to return when there is
    // nothing to wait for.
    importWith(ui->restoreModeImport, GXAlertButton::Other);
    EXPECT_EQ(wizard.currentPage(), ui->restoreModeView);
    EXPECT_TRUE(wizard.window()->isVisible());
    importWith(ui->restoreModeImport, GXAlertButton::Alternate);
    EXPECT_FALSE(wizard.window()->isVisible());
    EXPECT_EQ(allChannels(), QStringList{"Mine"});

    // Back at the start for the next opening.
    wizard.openPanel();
    EXPECT_EQ(wizard.currentPage(), ui->browseView);
    EXPECT_TRUE(ui->importFilePath->text().isEmpty());
    EXPECT_TRUE(ui->restoreModeAdd->isChecked());
    EXPECT_EQ(ui->progressIndicator->value(), 0);
    wizard.openPanel(fixture("channels.pwgm"));
    EXPECT_EQ(wizard.currentPage(), ui->browseView) << "an open wizard is left as it is";
}

namespace {

// Every label of the page shown is as large as its text needs, at the width
// the window gives it. The page is kept as a picture among the test artefacts.
void expectTextsWhole(QMainWindow* window)
{
    QCoreApplication::processEvents();
    const QWidget* page = window->centralWidget();
    ASSERT_TRUE(page);
    SCOPED_TRACE(page->objectName().toStdString());
    QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR "/wizards"));
    window->grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/wizards/") + page->objectName() + QStringLiteral(".png"));
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->objectName().toStdString());
        // A wrapped label trades width for height, so its height is checked at the width it got; a
        // single line has to fit in width.
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
        EXPECT_GE(label->height(), label->minimumSizeHint().height());
    }
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->isVisible()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
        }
    }
}

TEST_F(ImportWizard, EveryPageShowsItsTextsWhole)
{
    wizard.openPanel();
    expectTextsWhole(wizard.window());
    for (const char* name : {"untyped.pwgm", "channels.pwgm", "groups.pwgm"}) {
        // An open wizard ignores a new file, so it is closed before each one, on the first round
        // after the browse page.
        wizard.close();
        open(fixture(name));
        expectTextsWhole(wizard.window());
    }
    click(ui->groupPrevious);
    wizard.close();
    open(fixture("channels.pwgm"));
    click(ui->addAllChannelsButton);
    click(ui->channelNext);
    ASSERT_EQ(wizard.currentPage(), ui->createGroupView);
    expectTextsWhole(wizard.window());
    wizard.close();

    GXExportController exporter(channels);
    exporter.openPanel();
    expectTextsWhole(exporter.window());
    exporter.ui().categoryChannels->setChecked(true);
    click(exporter.ui().categoryNext);
    expectTextsWhole(exporter.window());
    exporter.close();
}

TEST_F(ImportWizard, ReturnGoesOnAndTheWindowsCloseButtonOrEscapeStartsOver)
{
    // Counts three endings over the test: the window's close button, wizard.close() after the
    // reopening, and Escape.
    QSignalSpy closed(&wizard, &GXImportController::closed);
    wizard.openPanel();
    EXPECT_EQ(wizard.window()->focusWidget(), ui->importFilePath) << "the file field takes the typing";
    QTest::keyClicks(ui->importFilePath, fixture("channels.pwgm"));
    QTest::keyClick(ui->importFilePath, Qt::Key_Return);
    ASSERT_EQ(wizard.currentPage(), ui->channelImportView) << "Return is Next, once";
    click(ui->addAllChannelsButton);
    QTest::keyClick(ui->importChannelTable, Qt::Key_Return);
    ASSERT_EQ(wizard.currentPage(), ui->createGroupView);
    EXPECT_EQ(wizard.window()->focusWidget(), ui->newGroupName);

    // The window's close button: no import, and the next opening starts anew.
    EXPECT_TRUE(wizard.window()->close());
    EXPECT_FALSE(wizard.window()->isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(allChannels(), QStringList{"Mine"});
    wizard.openPanel();
    EXPECT_EQ(wizard.currentPage(), ui->browseView);
    EXPECT_TRUE(ui->importFilePath->text().isEmpty());

    // Escape alike, from the page for a file of everything, whose Import
    // button has the keyboard.
    wizard.close();
    open(fixture("untyped.pwgm"));
    // Import has the keyboard, so an Escape taken for a press of it would raise the question; the
    // empty alert list rules that out.
    ASSERT_EQ(wizard.window()->focusWidget(), ui->restoreModeImport);
    QTest::keyClick(ui->restoreModeImport, Qt::Key_Escape);
    EXPECT_FALSE(wizard.window()->isVisible());
    EXPECT_EQ(closed.count(), 3);
    EXPECT_TRUE(alerts->shown().empty()) << "nothing was asked";
}

} // namespace

namespace {

// The wizard goes (the application quits) while its import is held up after
// reading the file: it waits a bounded time of its clock, and the import,
// given up, changes nothing and hands nothing to the wizard that is gone.
TEST_F(ImportWizard, GoingAwayMidImportWaitsABoundedTimeAndTheImportThenChangesNothing)
{
    // Its destructor fulfils the promise, so importEnded becomes ready once the last shared owner
    // is gone. That tells the test when the import has really ended, without asking the wizard,
    // which no longer exists by then.
    struct Ended {
        std::promise<void> promise;
        ~Ended() { promise.set_value(); }
    };
    auto ended = std::make_shared<Ended>();
    std::future<void> importEnded = ended->promise.get_future();
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, released = false, heldTooLong = false;
    auto clock = std::make_shared<pw::ManualClock>();
    // Held by pointer so the test chooses the moment of its end, with a manual clock that is read
    // before and after.
    auto leaving = std::make_unique<GXImportController>(channels, nullptr, clock);
    // Gone with the wizard and with the import thread's copy.
    leaving->setWillImportHook([&, ended] {
        // Runs on the import thread and stops it there until released is set. The wait gives up
        // the lock, so the test can set the flag, and ends by itself after 10 seconds, so a wizard
        // that waited without bound would show as heldTooLong instead of a hang.
        std::unique_lock hold(lock);
        held = true;
        changed.notify_all();
        heldTooLong = !changed.wait_for(hold, std::chrono::seconds(10), [&] { return released; });
    });
    // The test's own share has to go, or importEnded would never become ready.
    ended.reset();

    leaving->openPanel(fixture("untyped.pwgm"));
    ASSERT_EQ(leaving->currentPage(), leaving->ui().restoreModeView);
    alerts->answer(GXAlertButton::Default);
    click(leaving->ui().restoreModeImport);
    {
        std::unique_lock hold(lock);
        // The wizard must not end before the import is in the hook. The predicate also covers a
        // notification sent before this wait began.
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(10), [&] { return held; }));
    }
    const pw::Clock::TimePoint start = clock->now();
    // Destroys the wizard while its import is still held. A destructor that joined the thread
    // without limit would block until the hook's 10 seconds were over, well inside the 30 of this
    // deadline, so the check on heldTooLong reports it.
    uitest::withinDeadline(std::chrono::seconds(30), [&] { leaving.reset(); }, "the wizard's end");
    const pw::Clock::Duration waited = clock->now() - start;
    {
        std::lock_guard hold(lock);
        // Set under the same lock the hook holds when it tests the flag, so the wake-up cannot be
        // missed.
        released = true;
    }
    changed.notify_all();
    // The hook writes to locals of this test by reference, so the test must not reach its end
    // before the import is done. After this, heldTooLong can also be read without the lock.
    ASSERT_EQ(importEnded.wait_for(std::chrono::seconds(10)), std::future_status::ready);

    EXPECT_FALSE(heldTooLong) << "the wizard's end waited for the import without bound";
    // The wait is measured on the manual clock: at least kStopTimeOut, so the import got its full
    // time, and at most one second more.
    EXPECT_GE(waited, pw::seconds(GXImportController::kStopTimeOut));
    EXPECT_LE(waited, pw::seconds(GXImportController::kStopTimeOut + 1.0));
    EXPECT_EQ(allChannels(), QStringList{"Mine"}) << "an import given up changes nothing";
    QCoreApplication::processEvents(); // nothing of the gone wizard runs
}

} // namespace
