/*
 * Changes which card holds a frame's gallery: the user picks a card, then a new gallery is created
 * there, one found there is adopted, or the current one is moved. The sheets live on the main
 * thread; each Next button reads its sheet, hides it and starts a detached job that sends commands
 * to the frame and waits for the answers. Jobs reach the widgets only through onMain(), which
 * blocks until the main thread has run the work or dropped it. Changes on the frame lie between an
 * accepted setSyncProperty() and sendSyncResult(), and each path past the handshake has to reach
 * the latter.
 */
#include "ui/frames/GXFrameGalleryLocationController.h"

#include "ui/common/GXBusyIndicator.h"
#include "ui/common/GXLocalized.h"
#include "ui/common/GXMainThread.h"

#include "ui_GXGalleryOperationSheet.h"
#include "ui_GXNewMyGallerySheet.h"
#include "ui_GXSyncLocationSheet.h"

#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QDialog>
#include <QItemSelectionModel>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

QString localized(const char* key)
{
    return GXLocalized::text(key);
}

// A localized format filled with names from the frame, which stand as they are.
QString formatted(const char* key, const QStringList& names)
{
    return GXLog::format(localized(key).toUtf8().constData(), names);
}

std::optional<pw::Value> cardNamed(const pw::Value& deviceProperty, const QString& name)
{
    // The first card with this name wins. A property without a card list gives no card, just like
    // an unknown name.
    if (const pw::Array* cards = deviceProperty.arrayForKey(QStringLiteral("cards")))
        for (const pw::Value& card : *cards)
            if (card.stringForKey(QStringLiteral("CardName")) == name)
                return card;
    return std::nullopt;
}

bool hasGallery(const pw::Value& card)
{
    // The flag may come as a boolean or as a number, so the number is read when there is no
    // boolean; with neither, the card counts as having no gallery.
    if (const auto flag = card.boolForKey(QStringLiteral("hasGallery")))
        return *flag;
    return card.integerForKey(QStringLiteral("hasGallery")).value_or(0) != 0;
}

std::optional<int64_t> freeSpace(const pw::Value& card)
{
    // An absent figure stays distinct from 0 here: waitForFreeSpaceChange() compares the optionals
    // themselves, while sizeCheck() counts an absent one as 0.
    return card.integerForKey(QStringLiteral("CardTotalFree"));
}

// A command that ended well: an answer whose "result" is 0.
bool succeeded(const std::optional<pw::Dictionary>& answer)
{
    // An answer without a "result" fails too, since an empty optional does not equal 0.
    return answer && pw::Value(*answer).integerForKey(QStringLiteral("result")) == 0;
}

// The cards of the frame as rows, each named by its card name looked up as a key.
class CardListModel : public QAbstractTableModel {
public:
    explicit CardListModel(std::function<pw::Array()> cards, QObject* parent)
        : QAbstractTableModel(parent), m_cards(std::move(cards))
    {
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() >= int(m_rows.size()))
            return {};
        return GXLocalized::text(m_rows[index.row()].stringForKey(QStringLiteral("CardName")).value_or(QString()));
    }
    void reload()
    {
        beginResetModel();
        // The rows are held from one reload to the next, so a selected row number still names the
        // same card after the frame's properties change. The controller reads its choice from this
        // same list through rows().
        m_rows = m_cards();
        endResetModel();
    }
    const pw::Array& rows() const { return m_rows; }

private:
    std::function<pw::Array()> m_cards;
    pw::Array m_rows;
};

} // namespace

// What the controller and its jobs share: the main-thread object the jobs hand
// their work to, kept alive by whoever holds it last, the gate of those
// hand-offs, which the controller closes as it goes, and its end.
struct GXFrameGalleryLocationController::Shared {
    // The last holder may be a job thread, and a QObject must not be deleted outside its own
    // thread while events may reach it; deleteLater() leaves that to the thread the object lives
    // in.
    std::shared_ptr<QObject> context{new QObject, [](QObject* o) { o->deleteLater(); }};
    // Must stay declared after context, because members are initialised in order and this one
    // takes its pointer.
    GXHandOffGate handOffs{context.get()};
    std::atomic<bool> gone{false};
    // Counts the jobs started by startJob(); the extra thread that finishNewMyGallery() starts for
    // a deletion is not included.
    std::atomic<int> running{0};
};

// One job on its own thread, with the frame it works on.
class GXGalleryLocationJob {
public:
    GXGalleryLocationJob(std::shared_ptr<GXFrameGalleryLocationController::Shared> shared,
                         GXFrameGalleryLocationController* owner, std::shared_ptr<GXGalleryCardFrame> frame,
                         GXFrameGalleryLocationController::Limits limits, std::shared_ptr<pw::Clock> clock)
        : m_shared(std::move(shared)), m_owner(owner), m_frame(std::move(frame)), m_limits(limits),
          m_clock(std::move(clock))
    {
    }

    GXGalleryCardFrame& frame() { return *m_frame; }
    bool gone() const { return m_shared->gone.load(); }

    // Runs `work` with the controller on the main thread and waits for it;
    // false once the controller is gone.
    bool onMain(const std::function<void(GXFrameGalleryLocationController&)>& work)
    {
        if (gone())
            return false;
        auto shared = m_shared;
        auto* owner = m_owner;
        bool ran = false;
        // The closure holds `work` and `ran` by reference, which relies on the Wait mode: without
        // waiting, it could run after this function has returned.
        GXMainThread::perform(
            shared->handOffs,
            [&, shared, owner] {
                // Tested again on the main thread, because the controller may have gone while the
                // work was queued. It is destroyed on this same thread, so it cannot vanish
                // between the test and the call.
                if (shared->gone.load())
                    return;
                work(*owner);
                ran = true;
            },
            GXMainThread::Wait);
        return ran;
    }

    // An alert: 1 default, 0 alternate, -1 other; 0 (the safe answer) when it cannot be shown.
    int ask(const QString& message, const char* defaultButton, const char* alternateButton = nullptr,
            const char* otherButton = nullptr)
    {
        // Stays 0 when onMain() drops the work. The callers that act on an answer look for 1 or -1
        // before they go on, so a controller that has gone reads as a cancel.
        int answer = 0;
        auto key = [](const char* k) { return k ? std::optional<QString>(QString::fromLatin1(k)) : std::nullopt; };
        onMain([&](GXFrameGalleryLocationController&) {
            answer = GXRunAlertPanel(GXLocalized::applicationBundle(), std::nullopt, message, key(defaultButton),
                                     key(alternateButton), key(otherButton));
        });
        return answer;
    }
    void tell(const QString& message) { ask(message, "Ok"); }
    void sheet(const char* key)
    {
        const QString text = localized(key);
        onMain([text](GXFrameGalleryLocationController& c) { c.displayGalleryOperationSheet(text); });
    }
    void dismiss()
    {
        onMain([](GXFrameGalleryLocationController& c) { c.dismissGalleryOperationSheet(); });
    }
    std::optional<pw::Dictionary> wait(const QString& handle, double seconds)
    {
        // An empty handle stands for a command with nothing to wait for, and gives the same empty
        // result as an answer that did not come.
        if (handle.isEmpty())
            return std::nullopt;
        return m_frame->getAsyncCmdResult(handle, seconds);
    }
    // The start of a transfer, accepted by the frame within `seconds`. A
    // refusal ends what was begun and tells the user; nothing has changed.
    bool handshake(double seconds)
    {
        const QString handle = m_frame->setSyncProperty();
        if (!handle.isEmpty() && succeeded(wait(handle, seconds)))
            return true;
        // Only a transfer that got a handle has to be ended; with an empty handle nothing was
        // begun.
        if (!handle.isEmpty())
            m_frame->sendSyncResult(false);
        GXLOG("The frame did not accept the start of a gallery transfer");
        tell(localized("TheFrameRefusedTheChange"));
        return false;
    }
    QString location() const
    {
        // Read afresh on each call, so a job that needs the old location must fetch it before
        // calling setSyncLocation().
        return m_frame->deviceProperty().stringForKey(QStringLiteral("MyGalleryLocation")).value_or(QString());
    }
    std::optional<pw::Value> card(const QString& name) const { return cardNamed(m_frame->deviceProperty(), name); }
    void prepare(GXFrameGalleryLocationController::Form form, const QString& card)
    {
        // Read on the job's thread, so the main thread only fills the sheet from a finished value.
        const pw::Value property = m_frame->deviceProperty();
        onMain([&](GXFrameGalleryLocationController& c) { c.prepareNewGallerySheet(form, card, property); });
    }

    // Checks every poll until the card's free space is no longer `before`,
    // for at most the transfer limit and while the link stays up.
    void waitForFreeSpaceChange(const QString& name, std::optional<int64_t> before)
    {
        const auto deadline = m_clock->now() + std::chrono::duration_cast<pw::Clock::Duration>(
                                                   std::chrono::duration<double>(m_limits.transfer));
        // Asked for once; the loop then rereads the frame's device property until it shows another
        // figure.
        m_frame->getCardProperty(name);
        // Returns nothing, because the caller does not depend on the reason: whether the figure
        // changed, the time ran out or the link dropped, sizeCheck() judges the space afterwards.
        // With 1000 before, readings of 1000 and 1000 keep it waiting and 5200 ends it.
        while (!gone() && m_frame->isConnected()) {
            const auto now = card(name);
            // A card absent from the property does not count as a change, so the wait goes on.
            if (now && freeSpace(*now) != before)
                return;
            // Tested after the reading, so a connected frame's card is looked at once even with a
            // limit of 0.
            if (m_clock->now() >= deadline) {
                GXLOG("The free space of the card %@ did not change in time", name);
                return;
            }
            m_clock->sleepFor(m_limits.freeSpacePoll);
        }
    }

    // Whether the current gallery (on `source`) fits on `target`; false stops
    // the move (the user has been told, or offered a new gallery instead).
    bool sizeCheck(const QString& source, const QString& target)
    {
        sheet("GettingGallerySize");
        const auto answer = wait(m_frame->getGallerySize(source), m_limits.gallerySize);
        dismiss();
        // The size comes in the same "result" field that other commands use for success, so
        // succeeded() does not fit here: 0 is an empty gallery and a negative number a failure.
        const auto size = answer ? pw::Value(*answer).integerForKey(QStringLiteral("result")) : std::nullopt;
        if (!size || *size < 0) { // no answer is no size, not an empty gallery
            tell(localized("Get My Gallery size failed."));
            return false;
        }
        const auto targetCard = card(target);
        // A card that is absent or reports no figure counts as full, so the move is refused and
        // not tried blindly.
        const int64_t free = targetCard ? freeSpace(*targetCard).value_or(0) : 0;
        // The size is divided by 1024 before it is compared with the card's figure, and the
        // fraction is dropped: a result of 5000000 becomes 4882, which passes with 4882 free and
        // fails with 4881.
        if (free < *size / 1024) {
            const QString message = localized("NotEnoughFreeSpaceForMoving") + QStringLiteral("\n\n") +
                                    formatted("CreateANewMyGalleryFolderIn", {GXLocalized::text(target)});
            // Yes only opens the sheet for a new gallery; the move itself ends here with either
            // answer.
            if (ask(message, "Yes", "Cancel") == 1)
                prepare(GXFrameGalleryLocationController::Form::Create, target);
            return false;
        }
        return true;
    }

    const GXFrameGalleryLocationController::Limits& limits() const { return m_limits; }

private:
    std::shared_ptr<GXFrameGalleryLocationController::Shared> m_shared;
    GXFrameGalleryLocationController* m_owner;
    std::shared_ptr<GXGalleryCardFrame> m_frame;
    GXFrameGalleryLocationController::Limits m_limits;
    std::shared_ptr<pw::Clock> m_clock;
};

namespace {

QString foundGalleryQuestion(const QString& target)
{
    return formatted("FoundAnotherExistingGalleryIn", {GXLocalized::text(target)}) + QStringLiteral("\n") +
           localized("UseFoundGallery");
}

// Create job: a new gallery on the card, or the one found there adopted.
void createNewMyGalleryInNewLocation(GXGalleryLocationJob& job, const QString& name)
{
    // This job changes nothing on the frame. It reads the card's state and opens the second sheet,
    // whose Next starts finishNewMyGallery().
    const auto target = job.card(name);
    if (!target)
        return;
    if (hasGallery(*target)) {
        // Yes adopts the found gallery and No goes on to replace it. Cancel gives 0, as does an
        // alert that could not be shown, and both end the job.
        switch (job.ask(foundGalleryQuestion(name), "Yes", "Cancel", "No")) {
        case 1:
            job.prepare(GXFrameGalleryLocationController::Form::Adopt, name);
            return;
        case -1:
            job.prepare(GXFrameGalleryLocationController::Form::Create, name);
            return;
        default:
            return;
        }
    }
    job.prepare(GXFrameGalleryLocationController::Form::Create, name);
}

// The end of a move that copied the gallery: the frame's gallery is the new
// card's; the old one is deleted. Answers whether all of it worked.
bool finishCopy(GXGalleryLocationJob& job, const QString& source, const QString& target, bool sheetForDeletion)
{
    // The location is switched before the old gallery is deleted, so the frame does not point at a
    // card whose gallery has just gone.
    job.frame().setSyncLocation(target);
    // With the flag set, the moving sheet gives way to a deletion sheet and the properties are
    // asked for after the deletion. Without it, the moving sheet stays up until the dismiss()
    // below and they are asked for first.
    if (sheetForDeletion) {
        job.dismiss();
        job.sheet("DeletingGallery");
    } else {
        job.frame().getDeviceProperty();
    }
    const auto deleted = job.wait(job.frame().deleteGallery(source), job.limits().transfer);
    job.dismiss();
    if (sheetForDeletion)
        job.frame().getDeviceProperty();
    if (!succeeded(deleted)) {
        GXLOG("The old gallery on %@ was not deleted", source);
        job.tell(localized("Error occured during deleting"));
        return false;
    }
    job.tell(localized("ChangeCompleted"));
    return true;
}

// Move job: the current gallery copied onto the card and deleted where it was.
void moveCurrentMyGalleryToNewLocation(GXGalleryLocationJob& job, const QString& name)
{
    // Fetched before anything changes, because finishCopy() switches the location and still needs
    // the old card to delete from.
    const QString source = job.location();
    const auto target = job.card(name);
    if (!target)
        return;
    // These are display names for the messages. Commands to the frame take `name` and `source`,
    // the untranslated card names.
    const QString t = GXLocalized::text(name), o = GXLocalized::text(source);
    if (hasGallery(*target)) {
        const int answer = job.ask(foundGalleryQuestion(name), "Yes", "Cancel", "No");
        if (answer == 1) {
            job.prepare(GXFrameGalleryLocationController::Form::Adopt, name);
            return;
        }
        // Only No goes on from here. It leads to replacing the found gallery, which the next
        // question spells out before anything is deleted.
        if (answer != -1)
            return;
        const QString confirm = formatted("MyGalleryFolderInWillBeMovedToAsNewSolvaneDefault", {o, t}) +
                                QStringLiteral("\n\n") + formatted("ExistingMyGalleryFolderInWillBeDeleted", {t});
        if (job.ask(confirm, "Ok", "Cancel") != 1)
            return;
        if (!job.handshake(job.limits().handshake))
            return;
        // The transfer is open from here to sendSyncResult() at the end of this block. There is no
        // return between the two, and a new branch must keep it so, or the frame is not told how
        // the transfer ended.
        bool completed = false;
        job.sheet("DeletingGallery");
        const auto deleted = job.wait(job.frame().deleteGallery(name), job.limits().transfer);
        if (!succeeded(deleted)) {
            job.dismiss();
            job.tell(localized("Error occured during deleting"));
        } else {
            // Passes the free space read before the deletion. Without this wait sizeCheck() could
            // still see the old figure and refuse a gallery that now fits.
            job.waitForFreeSpaceChange(name, freeSpace(*target));
            job.dismiss();
            if (job.sizeCheck(source, name)) {
                job.sheet("MovingGallery");
                const auto copied = job.wait(job.frame().copyGalleryFrom(source, name), job.limits().transfer);
                // No answer within the limit is told apart from an answer with an error, and the
                // user gets a different message for each.
                if (!copied) {
                    job.dismiss();
                    job.tell(localized("Moving My Gallery timeout"));
                } else if (succeeded(copied)) {
                    completed = finishCopy(job, source, name, true);
                } else {
                    job.dismiss();
                    job.tell(localized("Error occured during copying My Gallery"));
                }
            } else {
                completed = true; // nothing was lost: the transfer ends as it began
            }
        }
        job.frame().sendSyncResult(completed);
        return;
    }

    // On a card without a gallery, the size check and the question both come before the handshake,
    // so stopping at either leaves no transfer to end.
    if (!job.sizeCheck(source, name))
        return;
    if (job.ask(formatted("MyGalleryFolderInWillBeMovedToAsSolvaneDefault", {o, t}), "Ok", "Cancel") != 1)
        return;
    if (!job.handshake(job.limits().handshakeToEmptyCard))
        return;
    job.sheet("MovingGallery");
    const auto copied = job.wait(job.frame().copyGalleryFrom(source, name), job.limits().transfer);
    bool completed = false;
    if (!copied) {
        job.dismiss();
        job.tell(localized("Moving My Gallery timeout"));
    } else if (succeeded(copied)) {
        completed = finishCopy(job, source, name, false);
    } else {
        // strerror() takes positive numbers, so the sign is dropped before the lookup: a result of
        // -28 is looked up as 28. An answer without a result counts as -1 and is looked up as 1.
        const int64_t code = pw::Value(*copied).integerForKey(QStringLiteral("result")).value_or(-1);
        job.dismiss();
        GXLOG("The frame could not move its gallery: %@", QString::fromLocal8Bit(std::strerror(int(std::llabs(code)))));
        job.tell(localized("Error occured during moving"));
    }
    // Reached on each path after the handshake. `completed` is true only when finishCopy() has
    // seen both the copy and the deletion of the old gallery through.
    job.frame().sendSyncResult(completed);
}

// Finishing job: after Next on the new-gallery sheet.
void finishNewMyGallery(GXGalleryLocationJob& job, char processType, const QString& location, bool keepOld)
{
    if (!job.handshake(job.limits().handshake))
        return;
    if (processType == GXFrameGalleryLocationController::CreateNew) {
        // The card is looked up again, as its state may have changed while the sheet was open.
        // Adopting skips this block, since there the gallery found is the one to keep.
        const auto target = job.card(location);
        if (target && hasGallery(*target)) {
            job.sheet("DeletingGallery");
            const auto deleted = job.wait(job.frame().deleteGallery(location), job.limits().transfer);
            job.dismiss();
            if (!succeeded(deleted)) {
                job.tell(localized("Error occured during deleting"));
                // The location has not been switched yet, so the transfer ends with the frame
                // still on its old gallery.
                job.frame().sendSyncResult(false);
                return;
            }
        }
    }
    if (keepOld) {
        job.frame().setSyncLocation(location);
        job.frame().getDeviceProperty();
        job.tell(localized("ChangeCompleted"));
    } else {
        // Must be read before setSyncLocation(): afterwards location() may name the new card, and
        // the deletion below would then hit the gallery just chosen.
        const QString old = job.location();
        job.sheet("DeletingGallery");
        job.frame().setSyncLocation(location);
        job.frame().getDeviceProperty();
        const QString command = job.frame().deleteGallery(old);
        // The old gallery's deletion is waited for beside the transfer's end.
        auto waiter = std::make_shared<GXGalleryLocationJob>(job);
        // The thread owns a copy of the job, which shares the frame, the clock and the shared
        // state, so it can outlive this function and the job that started it. Its messages still
        // pass through onMain() and are dropped once the controller has gone.
        std::thread([waiter, command, old] {
            const auto deleted = waiter->wait(command, waiter->limits().transfer);
            waiter->dismiss();
            if (succeeded(deleted)) {
                waiter->tell(localized("ChangeCompleted"));
            } else {
                GXLOG("The old gallery on %@ was not deleted", old);
                waiter->tell(localized("Error occured during deleting"));
            }
        }).detach();
    }
    // True stands for the switch of location. When the old gallery is being deleted, that result
    // is not known yet and goes to the user only.
    job.frame().sendSyncResult(true);
}

} // namespace

GXFrameGalleryLocationController::GXFrameGalleryLocationController(std::shared_ptr<pw::Clock> clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : pw::Clock::system())
    , m_shared(std::make_shared<Shared>())
    , m_cardWindow(new QDialog)
    , m_newWindow(new QDialog)
    , m_operationWindow(new QDialog)
    , m_cardUi(std::make_unique<Ui::GXSyncLocationSheet>())
    , m_newUi(std::make_unique<Ui::GXNewMyGallerySheet>())
    , m_operationUi(std::make_unique<Ui::GXGalleryOperationSheet>())
{
    m_cardUi->setupUi(m_cardWindow);
    m_newUi->setupUi(m_newWindow);
    m_operationUi->setupUi(m_operationWindow);

    m_cardWindow->setWindowTitle(localized("NewGalleryLocation"));
    m_cardUi->cardPrompt->setText(localized("ChooseTheGalleryCard"));
    m_cardUi->createNewGallery->setText(localized("CreateANewGallery"));
    m_cardUi->moveCurrentGallery->setText(localized("MoveTheCurrentGallery"));
    m_cardUi->cancelSyncLocation->setText(localized("Cancel"));
    m_cardUi->changeSyncLocationNext->setText(localized("Next"));
    // The ids carry the choice: 0 creates and 1 moves, and changeSyncLocationNext() tests for 1.
    m_createOrMove = new QButtonGroup(this);
    m_createOrMove->addButton(m_cardUi->createNewGallery, 0);
    m_createOrMove->addButton(m_cardUi->moveCurrentGallery, 1);
    auto* cardModel = new CardListModel([this] { return cards(); }, this);
    m_cardModel = cardModel;
    m_cardUi->syncLocationList->setModel(cardModel);
    // Connected after setModel(), which gives the list the selection model meant here.
    connect(m_cardUi->syncLocationList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GXFrameGalleryLocationController::tableViewSelectionDidChange);
    connect(m_cardUi->changeSyncLocationNext, &QPushButton::clicked, this,
            &GXFrameGalleryLocationController::changeSyncLocationNext);
    connect(m_cardUi->cancelSyncLocation, &QPushButton::clicked, this,
            &GXFrameGalleryLocationController::endChangeSyncLocation);

    m_newWindow->setWindowTitle(localized("NewGalleryLocation"));
    m_newUi->cancelNewGallery->setText(localized("Cancel"));
    m_newUi->newGalleryNext->setText(localized("Next"));
    // Id 0 deletes the old gallery and id 1 keeps it; setNewMyGalleryInNewLocationNext() tests for
    // 1.
    m_deleteOrKeep = new QButtonGroup(this);
    m_deleteOrKeep->addButton(m_newUi->deleteOldGallery, 0);
    m_deleteOrKeep->addButton(m_newUi->keepOldGallery, 1);
    m_newUi->deleteOldGallery->setChecked(true);
    connect(m_newUi->newGalleryNext, &QPushButton::clicked, this,
            &GXFrameGalleryLocationController::setNewMyGalleryInNewLocationNext);
    connect(m_newUi->cancelNewGallery, &QPushButton::clicked, this,
            &GXFrameGalleryLocationController::endSetNewMyGalleryInNewLocation);
}

GXFrameGalleryLocationController::~GXFrameGalleryLocationController()
{
    // Running jobs find the controller gone at their next hand-off; one that
    // waits for the main thread now is released (its work dropped), for this
    // thread may not turn its loop again.
    m_shared->gone.store(true);
    // The flag is set before the gate closes, so a job released here finds it set at its next
    // onMain() and does not queue more work.
    m_shared->handOffs.close();
    delete m_operationWindow;
    delete m_newWindow;
    delete m_cardWindow;
}

QString GXFrameGalleryLocationController::syncLocation() const
{
    std::lock_guard lock(m_locationLock);
    return m_syncLocation;
}

int GXFrameGalleryLocationController::runningJobs() const
{
    return m_shared->running.load();
}

pw::Array GXFrameGalleryLocationController::cards() const
{
    // Without a provider or a current frame the list is simply empty.
    const auto frame = m_frameProvider ? m_frameProvider() : nullptr;
    if (!frame)
        return {};
    const pw::Value property = frame->deviceProperty();
    const pw::Array* list = property.arrayForKey(QStringLiteral("cards"));
    return list ? *list : pw::Array{};
}

void GXFrameGalleryLocationController::showSheet(QDialog* sheet)
{
    // Done only when the parent differs, because setParent() hides the window and replaces its
    // flags; that is also why Qt::Sheet is passed along.
    if (m_sheetParent && sheet->parentWidget() != m_sheetParent)
        sheet->setParent(m_sheetParent, Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
}

void GXFrameGalleryLocationController::changeSyncLocation()
{
    GXBusyIndicator::setSpinning(m_cardUi->getGallerySizeIndicator, false);
    m_cardUi->createNewGallery->setChecked(true);
    static_cast<CardListModel*>(m_cardModel)->reload();
    // Set by hand because the model reset above emits no selectionChanged; without it the button
    // could keep its state from the last showing.
    m_cardUi->changeSyncLocationNext->setEnabled(false);
    showSheet(m_cardWindow);
}

void GXFrameGalleryLocationController::tableViewSelectionDidChange()
{
    const auto selected = m_cardUi->syncLocationList->selectionModel()->selectedRows();
    // A cleared selection leaves the Next button as it is; changeSyncLocation() turns it off for
    // the next showing.
    if (selected.isEmpty())
        return;
    const auto frame = m_frameProvider ? m_frameProvider() : nullptr;
    const QString location =
        frame ? frame->deviceProperty().stringForKey(QStringLiteral("MyGalleryLocation")).value_or(QString()) : QString();
    const pw::Array& rows = static_cast<CardListModel*>(m_cardModel)->rows();
    const int row = selected.first().row();
    const QString name = row < int(rows.size()) ? rows[row].stringForKey(QStringLiteral("CardName")).value_or(QString())
                                                : QString();
    // The card that already holds the gallery cannot be chosen, nor can a row without a name. With
    // the gallery on card A, selecting A disables Next and selecting B enables it.
    m_cardUi->changeSyncLocationNext->setEnabled(!name.isEmpty() && name != location);
}

void GXFrameGalleryLocationController::changeSyncLocationNext()
{
    m_cardUi->changeSyncLocationNext->setEnabled(false);
    const auto selected = m_cardUi->syncLocationList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const pw::Array& rows = static_cast<CardListModel*>(m_cardModel)->rows();
    const int row = selected.first().row();
    if (row >= int(rows.size()))
        return;
    // The name and the choice are copied out before the sheet closes, because closing clears the
    // selection and the job's thread must not read widgets.
    const QString name = rows[row].stringForKey(QStringLiteral("CardName")).value_or(QString());
    const bool move = m_createOrMove->checkedId() == 1;
    endChangeSyncLocation();
    startJob([name, move](GXGalleryLocationJob& job) {
        if (move)
            moveCurrentMyGalleryToNewLocation(job, name);
        else
            createNewMyGalleryInNewLocation(job, name);
    });
}

void GXFrameGalleryLocationController::endChangeSyncLocation()
{
    m_cardWindow->hide();
    m_cardUi->syncLocationList->clearSelection();
}

void GXFrameGalleryLocationController::prepareNewGallerySheet(Form form, const QString& card,
                                                              const pw::Value& deviceProperty)
{
    const QString t = GXLocalized::text(card);
    const QString o = GXLocalized::text(
        deviceProperty.stringForKey(QStringLiteral("MyGalleryLocation")).value_or(QString()));
    if (form == Form::Create) {
        m_newUi->setNewMyGalleryWindowBanner->setText(formatted("NewMyGalleryFolderWillBeCreatedIn", {t}) +
                                                       QStringLiteral("\n\n") +
                                                       formatted("AnyExistingMyGalleryFolderInWillBeDeleted", {t}));
        // A new gallery starts from "delete the old one" each time, whatever was chosen on an
        // earlier showing.
        m_newUi->deleteOldGallery->setChecked(true);
        // The process type and the sync location below carry the form and the card over to the
        // Next handler, which hands both to the finishing job.
        m_processType = CreateNew;
    } else {
        m_newUi->setNewMyGalleryWindowBanner->setText(
            formatted("FoundMyGalleryFolderInWillBeSetAsNewSolvaneDefault", {t}));
        m_processType = AdoptFound; // the radio keeps its last choice
    }
    m_newUi->deleteOldGallery->setText(formatted("DeleteTheOldMyGalleryFolderIn", {o}));
    m_newUi->keepOldGallery->setText(formatted("KeepTheOldMyGalleryFolderIn", {o}));
    {
        // The lock covers the assignment alone, so syncLocation() does not wait while the sheet is
        // being shown.
        std::lock_guard lock(m_locationLock);
        m_syncLocation = card;
    }
    showSheet(m_newWindow);
}

void GXFrameGalleryLocationController::setNewMyGalleryInNewLocationNext()
{
    // Everything the job needs is read now and captured by value, so a sheet prepared later cannot
    // alter a job already running.
    const bool keepOld = m_deleteOrKeep->checkedId() == 1;
    const char type = m_processType;
    const QString location = syncLocation();
    endSetNewMyGalleryInNewLocation();
    startJob([type, location, keepOld](GXGalleryLocationJob& job) { finishNewMyGallery(job, type, location, keepOld); });
}

void GXFrameGalleryLocationController::endSetNewMyGalleryInNewLocation()
{
    m_newWindow->hide();
}

void GXFrameGalleryLocationController::displayGalleryOperationSheet(const QString& text)
{
    // The same window serves all operations, so a second call replaces the text of the first, and
    // one dismissal hides it.
    m_operationUi->galleryOperationMessage->setText(text);
    GXBusyIndicator::setSpinning(m_operationUi->galleryOperationIndicator, true);
    showSheet(m_operationWindow);
}

void GXFrameGalleryLocationController::dismissGalleryOperationSheet()
{
    GXBusyIndicator::setSpinning(m_operationUi->galleryOperationIndicator, false);
    m_operationWindow->hide();
}

void GXFrameGalleryLocationController::startJob(std::function<void(GXGalleryLocationJob&)> body)
{
    // The frame is fetched once and held by the job, so a later change of the current frame does
    // not redirect a running job.
    auto frame = m_frameProvider ? m_frameProvider() : nullptr;
    if (!frame)
        return; // the sidebar's item is no frame of the frame link
    auto job = std::make_shared<GXGalleryLocationJob>(m_shared, this, std::move(frame), m_limits, m_clock);
    auto shared = m_shared;
    // Counted before the thread starts, so runningJobs() includes the job as soon as this function
    // returns.
    shared->running.fetch_add(1);
    // The thread holds the shared state itself, because the controller may be gone when the
    // counter is lowered at the end.
    std::thread([job, shared, body = std::move(body)] {
        body(*job);
        shared->running.fetch_sub(1);
    }).detach();
}
