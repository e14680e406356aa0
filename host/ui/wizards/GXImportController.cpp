/*
 * Runs the import wizard: it reads a channel-list file, lets the user pick from it, and imports
 * the choice on a thread of its own. next() reads the file on the main thread and shows the page
 * that fits its type; importChosen() copies the choices into an Import and starts the thread. The
 * thread reads the file again, compares it with what the user saw, and then changes the channel
 * manager. It shares a Run with the controller and reaches it through main-thread hand-offs, the
 * last of which, importEnded(), joins the thread and closes the wizard.
 */
#include "ui/wizards/GXImportController.h"

#include "ui/common/GXLocalized.h"
#include "ui/common/GXMainThread.h"
#include "ui/wizards/GXChannelListFile.h"
#include "ui/wizards/GXPickLists.h"
#include "ui/wizards/GXWizardWindow.h"

#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"
#include "gxaddon/GXWidgetTexts.h"

#include "ui_Import.h"

#include "platform/ClockWait.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using ChannelList = GXChannelManager::ChannelList;

// Returns an empty text when the user cancels, which browse() takes as no change.
QString defaultOpenPanel(QWidget* window)
{
    return QFileDialog::getOpenFileName(window, QString(), QString(),
                                        QStringLiteral("*.") + QLatin1String(GXChannelListFile::kExtension));
}

// What a list holds, by the file's UUIDs and titles: the file read again for
// the import must be the one the user picked from.
struct Shape {
    // UUID and title of each channel, in file order; order counts when two shapes are compared.
    std::vector<std::pair<QString, QString>> channels;
    std::vector<std::pair<QString, QStringList>> groups;
    int type = 0;
    bool operator==(const Shape&) const = default;
};

// Reduces a list to the values compared before the import. An entry without a channel gets a null
// title instead of being dropped, so positions still match the list.
Shape shapeOf(const ChannelList& list)
{
    Shape shape;
    shape.type = list.type;
    for (const auto& [uuid, channel] : list.channels)
        shape.channels.emplace_back(uuid, channel ? channel->title() : QString());
    for (const ChannelList::Group& group : list.groups)
        shape.groups.emplace_back(group.title, group.channelUUIDs);
    return shape;
}

} // namespace

// One import as the user chose it, taken along by the import thread.
struct GXImportController::Import {
    // Held by value, so the thread needs no widget or member of the controller to know what was
    // chosen.
    QString path;
    Shape shape;
    bool replace = false;
    std::vector<int> channels; // type 1: picked, in the order picked
    std::vector<int> groups;   // type 2: picked, in the order picked
    QString newGroup;          // type 1: the group to gather them in, or null
};

// What an import thread shares with its controller, which may go first.
struct GXImportController::Run {
    // Owned jointly by the controller and the thread's lambda, so the lock and the flags outlive
    // whichever goes first.
    explicit Run(QObject* owner) : handOffs(owner) {}
    GXHandOffGate handOffs;        // closed when the controller goes
    std::atomic<bool> stop{false}; // the controller gave up waiting: change nothing
    std::mutex lock;               // guards ended
    std::condition_variable changed;
    bool ended = false;
};

GXImportController::GXImportController(GXChannelManager& channels, QObject* parent, std::shared_ptr<pw::Clock> clock)
    : QObject(parent), m_channels(channels), m_ui(std::make_unique<Ui::Import>()), m_openPanel(defaultOpenPanel),
      m_clock(clock ? std::move(clock) : pw::Clock::system())
{
    // A temporary parent for the form's widgets, deleted once the pages and button groups have
    // moved to the wizard's window.
    auto* holder = new QWidget;
    m_ui->setupUi(holder);
    GXWidgetTexts::localize(holder, GXLocalized::applicationBundle());
    Ui::Import& ui = *m_ui;
    m_pages = std::make_unique<GXWizardWindow>(
        GXLocalized::text("ImportChannelList"), ui.pages,
        std::initializer_list<QWidget*>{ui.browseView, ui.channelImportView, ui.groupImportView, ui.createGroupView,
                                        ui.restoreModeView, ui.progressView});
    // The "tag" numbers of the form become button ids. importChosen() relies on id 0 meaning
    // "replace" in restoreMode and "make a new group" in groupCreateType.
    for (QButtonGroup* group : {ui.groupCreateType, ui.restoreMode}) {
        for (QAbstractButton* button : group->buttons())
            group->setId(button, button->property("tag").toInt());
        group->setParent(m_pages->window()); // made as a child of the holder
    }
    delete holder;

    m_channelLists = std::make_unique<GXPickLists>(
        GXPickLists::Widgets{ui.candidateChannelTable, ui.importChannelTable, ui.addChannelButton,
                             ui.addAllChannelsButton, ui.removeChannelButton, ui.removeAllChannelsButton});
    m_groupLists = std::make_unique<GXPickLists>(
        GXPickLists::Widgets{ui.candidateGroupTable, ui.importGroupTable, ui.addGroupButton, ui.addAllGroupsButton,
                             ui.removeGroupButton, ui.removeAllGroupsButton, nullptr, ui.candidateGroupContentTable,
                             ui.importGroupContentTable});

    connect(ui.browseButton, &QPushButton::clicked, this, &GXImportController::browse);
    for (QPushButton* button : {ui.browseNext, ui.channelNext})
        connect(button, &QPushButton::clicked, this, &GXImportController::next);
    for (QPushButton* button : {ui.channelPrevious, ui.groupPrevious, ui.createGroupPrevious, ui.restoreModePrevious})
        connect(button, &QPushButton::clicked, this, &GXImportController::previous);
    for (QPushButton* button : {ui.groupNext, ui.createGroupImport, ui.restoreModeImport})
        connect(button, &QPushButton::clicked, this, &GXImportController::importChosen);
    for (QPushButton* button : {ui.browseCancel, ui.channelCancel, ui.groupCancel, ui.createGroupCancel,
                                ui.restoreModeCancel})
        connect(button, &QPushButton::clicked, this, &GXImportController::close);
    // Return in the file field presses Next, the page's default button.
    m_pages->setCloseHandler([this] {
        // While the import runs, the window refuses to close; importEnded() calls close() when the
        // thread is done.
        if (currentPage() == m_ui->progressView)
            return false; // the import ends the wizard itself
        close();
        return true;
    });

    // The first state of both choices, which close() sets again: make a new group, and add rather
    // than replace.
    ui.groupCreateMake->setChecked(true);
    ui.restoreModeAdd->setChecked(true);
}

// Waits a limited time for a running import. A thread that reports its end in time is joined;
// otherwise it is told to stop and detached, because destroying a joinable std::thread would
// terminate the program.
GXImportController::~GXImportController()
{
    // Nothing to wait for: no import was started, or its thread has already been joined.
    if (!m_importThread.joinable())
        return;
    // No hand-off of the thread reaches this object from here on.
    m_run->handOffs.close();
    std::unique_lock lock(m_run->lock);
    const bool ended =
        pw::waitOnClock(*m_clock, m_run->changed, lock, [this] { return m_run->ended; }, pw::seconds(kStopTimeOut));
    // Released before going on, since a thread still running needs this lock to report its end.
    lock.unlock();
    if (ended) {
        m_importThread.join();
        return;
    }
    GXLOG("The import of %@ did not end in time; it goes on without the wizard", m_readPath);
    // Read once by the thread, just before it changes the channels; an import already past that
    // point is carried through.
    m_run->stop.store(true);
    m_importThread.detach();
}

QMainWindow* GXImportController::window() const
{
    return m_pages->window();
}

QWidget* GXImportController::currentPage() const
{
    return m_pages->currentPage();
}

void GXImportController::switchToView(QWidget* page)
{
    m_pages->switchToView(page);
}

void GXImportController::openPanel(const QString& fileToOpen)
{
    // A wizard already open keeps its state, and the file passed in is ignored.
    if (window()->isVisible())
        return;
    // Read before the window is shown, so the wizard opens directly on the page for that file. If
    // the file is refused, the alert comes first and the window then opens on the file page.
    if (!fileToOpen.isEmpty())
        prepareViewAndCheckIfNeedToShow(fileToOpen);
    m_pages->show();
}

// Acts as if the user had entered the path and pressed Next, so the wizard must be on the file
// page, where close() leaves it. The result is true even when the file was refused.
bool GXImportController::prepareViewAndCheckIfNeedToShow(const QString& path)
{
    if (!path.isEmpty()) {
        m_ui->importFilePath->setText(path);
        next();
    }
    return true;
}

void GXImportController::browse()
{
    const QString path = m_openPanel ? m_openPanel(window()) : QString();
    // After a cancelled panel the path entered earlier stays.
    if (!path.isEmpty())
        m_ui->importFilePath->setText(path);
}

// Returns the index of the first channel with this UUID, so the earlier of two duplicates wins, or
// -1 when there is no list or no match.
int GXImportController::findChannelByUUID(const QString& uuid) const
{
    if (!m_list)
        return -1;
    for (size_t i = 0; i < m_list->channels.size(); ++i) {
        if (m_list->channels[i].first == uuid)
            return int(i);
    }
    return -1;
}

// Needs a loaded list and a valid group index. A UUID without a channel gives an empty title, so
// the result has one row for each UUID of the group.
QStringList GXImportController::channelTitlesOfGroup(int group) const
{
    QStringList titles;
    for (const QString& uuid : m_list->groups[size_t(group)].channelUUIDs) {
        const int channel = findChannelByUUID(uuid);
        titles << (channel >= 0 ? m_list->channels[size_t(channel)].second->title() : QString());
    }
    return titles;
}

// Moves on from the current page; on pages without a branch here it does nothing.
void GXImportController::next()
{
    Ui::Import& ui = *m_ui;
    QWidget* page = currentPage();
    if (page == ui.browseView) {
        const QString path = ui.importFilePath->text();
        QString error;
        // Read on the main thread; this list serves the display, and the import thread reads the
        // file again for itself.
        std::optional<ChannelList> list = GXChannelListFile::read(path, m_channels, &error);
        if (!list) {
            GXLOG("The channel list %@ cannot be imported: %@", path, error);
            GXRunAlertPanel(GXLocalized::applicationBundle(), QStringLiteral("ImportFailed"),
                            GXLocalized::text("ImportFileUnusable").arg(QFileInfo(path).fileName(), error),
                            QStringLiteral("Ok"), std::nullopt, std::nullopt);
            return; // stays on the file page
        }
        // Replaced after a successful read only; the pick lists' functions below read from it by
        // row.
        m_list = std::move(list);
        m_type = m_list->type;
        // Kept apart from the text field, because the import must read this very file again.
        m_readPath = path;
        const QString fileName = QFileInfo(path).fileName();
        // The type decides the page: 2 picks groups, 1 picks channels, and 0 has nothing to pick,
        // just the choice between adding and replacing.
        if (m_type == 2) {
            ui.fileInGroupView->setText(fileName);
            m_groupLists->setSource({[this] { return int(m_list->groups.size()); },
                                     [this](int i) { return m_list->groups[size_t(i)].title; },
                                     [this](int i) { return channelTitlesOfGroup(i); }});
            switchToView(ui.groupImportView);
        } else if (m_type == 1) {
            ui.fileInChannelView->setText(fileName);
            m_channelLists->setSource({[this] { return int(m_list->channels.size()); },
                                       [this](int i) { return m_list->channels[size_t(i)].second->title(); }, {}});
            switchToView(ui.channelImportView);
        } else {
            switchToView(ui.restoreModeView);
        }
    } else if (page == ui.groupImportView) {
        importChosen();
    } else if (page == ui.channelImportView) {
        // The proposed group name is the file's name with its extension, such as "list.pwgm".
        ui.newGroupName->setText(QFileInfo(m_readPath).fileName());
        switchToView(ui.createGroupView);
    }
}

void GXImportController::previous()
{
    Ui::Import& ui = *m_ui;
    QWidget* page = currentPage();
    // The list read stays loaded when going back; pressing Next on the file page reads the file
    // anew and sets the pick lists again.
    if (page == ui.channelImportView || page == ui.groupImportView || page == ui.restoreModeView)
        switchToView(ui.browseView);
    else if (page == ui.createGroupView)
        switchToView(m_type == 2 ? ui.groupImportView : ui.channelImportView);
}

// Collects the choices from the widgets, asks for confirmation and starts the import thread.
void GXImportController::importChosen()
{
    // The thread stays joinable until it is joined, so a second import cannot start before that;
    // assigning to a joinable std::thread would terminate the program.
    if (!m_list || m_importThread.joinable())
        return;
    Ui::Import& ui = *m_ui;
    Import import;
    import.path = m_readPath;
    import.shape = shapeOf(*m_list);
    import.replace = m_type == 0 && ui.restoreMode->checkedId() == 0;
    if (m_type == 1) {
        import.channels = m_channelLists->picked();
        // With an empty name newGroup stays null, and the channels are imported without a group.
        if (ui.groupCreateType->checkedId() == 0 && !ui.newGroupName->text().isEmpty())
            import.newGroup = ui.newGroupName->text();
    } else if (m_type == 2) {
        import.groups = m_groupLists->picked();
    }

    const int answer = GXRunAlertPanel(
        GXLocalized::applicationBundle(), std::nullopt,
        QString::fromLatin1(import.replace ? "ImportedChannelsGroupsWillReplaceCurrentList"
                                           : "ImportedChannelsGroupsWillBeAddToCurrentList"),
        QStringLiteral("Import"), QStringLiteral("Cancel"), QStringLiteral("Previous"));
    if (answer == -1)
        return; // "Previous": the page stays as it is
    // 1 is the Import button; anything else left at this point ends the wizard without an import.
    if (answer != 1) {
        close();
        return;
    }

    // Shown before the thread starts, since the close handler refuses to close on this page.
    switchToView(ui.progressView);
    setProgress(0.0);
    // A new Run for every import, so "ended" and "stop" start out false.
    m_run = std::make_shared<Run>(this);
    // The lambda holds its own reference to the Run. The controller's pointer is passed along as
    // "owner" and is used inside hand-offs, which the gate can hold back, never directly on this
    // thread.
    m_importThread = std::thread(
        [run = m_run, &channels = m_channels, hook = m_willImport, import = std::move(import), owner = this] {
            runImport(*run, channels, import, hook, owner);
            {
                // Set under the lock, so the destructor cannot miss the signal between testing the
                // flag and going to sleep.
                std::lock_guard lock(run->lock);
                run->ended = true;
            }
            run->changed.notify_all();
        });
}

// Runs on the import thread, with everything it needs passed in. A failed read or a changed file
// is reported before the channel manager's list is touched.
void GXImportController::runImport(Run& run, GXChannelManager& channels, const Import& import,
                                   const std::function<void()>& willImport, GXImportController* owner)
{
    // The file is read again here; what changes is built in full first.
    QString error;
    std::optional<ChannelList> list = GXChannelListFile::read(import.path, channels, &error);
    // The picked row numbers refer to the list the user saw. If the file had five channels then
    // and has three now, row 4 would lie outside the list; equal shapes keep each row in range and
    // on the same entry.
    if (list && !(shapeOf(*list) == import.shape)) {
        error = QStringLiteral("it changed since it was read");
        list.reset();
    }
    if (!list) {
        GXLOG("The channel list %@ was not imported: %@", import.path, error);
        // NoWait matters: importEnded() joins this thread, so waiting here for it to finish would
        // lock both threads up.
        GXMainThread::perform(run.handOffs, [owner, error] { owner->importEnded(error); }, GXMainThread::NoWait);
        return;
    }
    GXMainThread::perform(run.handOffs, [owner] { owner->setProgress(0.5); }, GXMainThread::NoWait);
    // The hook runs after the file has been checked and before the stop flag is read, so a stop
    // set while it runs still prevents the change.
    if (willImport)
        willImport();
    // The last point at which the import can be dropped. No hand-off is needed, because the flag
    // is set by the controller's destructor.
    if (run.stop.load()) {
        GXLOG("The import of %@ was given up with the wizard; nothing changed", import.path);
        return;
    }

    ChannelList chosen;
    chosen.type = list->type;
    if (list->type == 0) {
        // A list of everything is taken whole, groups included; no picks apply.
        chosen = std::move(*list);
    } else if (list->type == 1) {
        // Each picked channel once under a key of its own, so the new group
        // names exactly the picked channels whatever UUIDs the file gave.
        ChannelList::Group group;
        group.title = import.newGroup;
        for (int index : import.channels) {
            // Numbered by the channels gathered so far: picking rows 3 and 1 gives "picked-0" for
            // row 3 and "picked-1" for row 1.
            const QString key = QStringLiteral("picked-%1").arg(chosen.channels.size());
            chosen.channels.emplace_back(key, list->channels[size_t(index)].second);
            group.channelUUIDs << key;
        }
        // The group is added just when a name was given; without one the channels stand alone.
        if (!import.newGroup.isNull())
            chosen.groups.push_back(std::move(group));
    } else {
        // UUIDs named by the picked groups. Being a set, it holds a UUID shared by two groups
        // once.
        QSet<QString> named;
        for (int index : import.groups) {
            chosen.groups.push_back(list->groups[size_t(index)]);
            for (const QString& uuid : list->groups[size_t(index)].channelUUIDs)
                named.insert(uuid);
        }
        // Only the channels a picked group names.
        for (const auto& entry : list->channels) {
            // Going through the file's channels rather than the groups keeps file order and adds a
            // shared channel's entry once: groups naming x, y and y, z bring in x, y and z.
            // Channels without a UUID are left out.
            if (!entry.first.isEmpty() && named.contains(entry.first))
                chosen.channels.push_back(entry);
        }
    }
    channels.importChannelList(chosen, import.replace);
    GXMainThread::perform(run.handOffs, [owner] { owner->importEnded(QString()); }, GXMainThread::NoWait);
}

// Runs on the main thread as the import's last hand-off. A null text means success, so a failure
// has to carry a text that is not null.
void GXImportController::importEnded(const QString& failure)
{
    // Joined first, so that a new import can start and the destructor finds nothing to wait for.
    // The wait is short: the thread has only its end left to report. waitForImport() may have
    // joined it already.
    if (m_importThread.joinable())
        m_importThread.join();
    setProgress(1.0);
    // The wizard is reset and hidden before the alert; m_readPath survives close() and still names
    // the file below.
    close();
    if (failure.isNull()) {
        GXRunAlertPanel(GXLocalized::applicationBundle(), std::nullopt, QStringLiteral("ImportCompleted"),
                        QStringLiteral("Ok"), std::nullopt, std::nullopt);
    } else {
        GXRunAlertPanel(GXLocalized::applicationBundle(), QStringLiteral("ImportFailed"),
                        GXLocalized::text("ImportFileUnusable").arg(QFileInfo(m_readPath).fileName(), failure),
                        QStringLiteral("Ok"), std::nullopt, std::nullopt);
    }
}

// Scales a fraction from 0 to 1 to the indicator's range: with a maximum of 100, 0.5 sets 50.
void GXImportController::setProgress(double fraction)
{
    m_ui->progressIndicator->setValue(int(fraction * m_ui->progressIndicator->maximum()));
}

// Blocks until the import thread has ended. A hand-off still waiting for the main thread is not
// run by this, so importEnded() may come after it.
void GXImportController::waitForImport()
{
    // The id test keeps the import thread from joining itself.
    if (m_importThread.joinable() && m_importThread.get_id() != std::this_thread::get_id())
        m_importThread.join();
}

// Shared end of a cancel, a closed window and a finished import; puts every page back to its first
// state.
void GXImportController::close()
{
    Ui::Import& ui = *m_ui;
    switchToView(ui.browseView);
    ui.groupCreateMake->setChecked(true);
    ui.restoreModeAdd->setChecked(true);
    // The pick lists let go of their functions before m_list is reset, because those functions
    // read through it.
    m_channelLists->setSource({});
    m_groupLists->setSource({});
    m_list.reset();
    ui.importFilePath->clear();
    setProgress(0.0);
    m_pages->hide();
    // Emitted last, when the wizard is hidden and ready to be opened again.
    emit closed();
}
