/*
 * Leads a gallery move from the location sheet to the switched store. The sheet's end reaches
 * sheetDidEnd on the main thread, which checks the chosen parent, asks for confirmation, reserves
 * the store with beginMove and starts the thread. The thread counts, copies and counts again, then
 * sets the store's path before it deletes the old folder, and reaches the sheets and alerts
 * through onMainThread. Once beginMove has succeeded, each way out of the thread has to go through
 * its finish step, which calls endMove.
 */
#include "ui/gallery/GXGalleryMoveController.h"

#include "ui/common/GXLocalized.h"
#include "ui/common/GXMainThread.h"
#include "ui/gallery/GXGalleryFolderMove.h"
#include "ui/gallery/GXGalleryProgressWindow.h"
#include "ui/gallery/GXMyGallerySettingWindow.h"

#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Returns the panel's button code; without an alternate button the alert is a plain notice.
int run(const std::optional<QString>& title, const std::optional<QString>& message,
        const std::optional<QString>& defaultButton, const std::optional<QString>& alternateButton = std::nullopt)
{
    return GXRunAlertPanel(GXLocalized::applicationBundle(), title, message, defaultButton, alternateButton,
                           std::nullopt);
}

// open() returns at once, so `done` runs later, when a folder is accepted. The chooser deletes
// itself on closing, and the connection goes with it.
void openFolderChooser(QWidget* sheet, const QString& start, std::function<void(const QString&)> done)
{
    auto* chooser = new QFileDialog(sheet, QString(), start);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly, true);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    QObject::connect(chooser, &QFileDialog::fileSelected, chooser, [done](const QString& folder) { done(folder); });
    chooser->open();
}

} // namespace

// Must run on the main thread, where m_threadContext then lives. That member is declared before
// m_handOffs, whose initializer takes its pointer; swapping the two declarations would hand the
// gate an unset pointer.
GXGalleryMoveController::GXGalleryMoveController(const GXHostServices& services, QWidget* mainWindow, QObject* parent)
    : QObject(parent), m_services(services), m_mainWindow(mainWindow), m_chooser(openFolderChooser),
      m_threadContext(std::make_unique<QObject>())
{
    m_settingWindow = new GXMyGallerySettingWindow(mainWindow);
    m_progressWindow = new GXGalleryProgressWindow(mainWindow);
    for (QDialog* sheet : {static_cast<QDialog*>(m_settingWindow), static_cast<QDialog*>(m_progressWindow)}) {
        sheet->setWindowModality(Qt::WindowModal);
        sheet->setWindowFlag(Qt::Sheet);
    }
    Ui::GXMyGallerySettingWindow& ui = m_settingWindow->ui;
    // The field holds the folder the gallery folder goes into, not the gallery folder itself.
    m_settingWindow->setWindowTitle(GXLocalized::text("MoveMyGallery"));
    ui.prompt->setText(GXLocalized::text("MyGalleryLocation"));
    ui.browseButton->setText(GXLocalized::text("Browse"));
    ui.cancelButton->setText(GXLocalized::text("Cancel"));
    ui.okButton->setText(GXLocalized::text("Ok"));
    m_progressWindow->ui.message->setText(GXLocalized::text("MovingMyGallery"));
    connect(ui.browseButton, &QPushButton::clicked, this, &GXGalleryMoveController::browseMyGalleryLocation);
    // The tag is read at the click and becomes the return code, where 1 means go on. A button
    // without the property reads as 0 and therefore cancels.
    for (QPushButton* button : {ui.cancelButton, ui.okButton})
        connect(button, &QPushButton::clicked, this,
                [this, button] { endChangeMyGalleryLocation(button->property("tag").toInt()); });
    // Escape or the window's close button cancel like the tag-0 button.
    connect(m_settingWindow, &QDialog::rejected, this, [this] { sheetDidEnd(m_settingWindow, 0); });
}

// The order matters: the thread may be waiting for the main thread to show an alert, so joining
// before the gate is closed would leave both waiting for each other. A finished thread must be
// joined too, since destroying a joinable std::thread ends the program. The sheet pointers are
// null if the main window has already deleted its children, and deleting null does nothing.
GXGalleryMoveController::~GXGalleryMoveController()
{
    m_stop.store(true);
    m_handOffs.close();
    if (m_thread.joinable())
        m_thread.join();
    delete m_settingWindow.data();
    delete m_progressWindow.data();
}

GXMyGallerySettingWindow* GXGalleryMoveController::myGallerySettingWindow() const
{
    return m_settingWindow;
}

GXGalleryProgressWindow* GXGalleryMoveController::progressWindow() const
{
    return m_progressWindow;
}

// --- the sheet --------------------------------------------------------------

void GXGalleryMoveController::changeMyGalleryLocation()
{
    GXPhotoLibraryManager& library = *m_services.gallery;
    if (isMoving() || !m_settingWindow)
        return;
    if (library.numOfDownloadTask() > 0) {
        run(QStringLiteral("DownloadTaskExist"), QStringLiteral("PlzTerminateAllTheTasksInMyGallery"),
            QStringLiteral("Ok"));
        return;
    }
    // Shows the parent, so "/home/u/Gallery" appears as "/home/u". The field is filled anew at
    // each opening, which discards a choice cancelled earlier.
    m_settingWindow->ui.myGalleryLocation->setText(QFileInfo(QDir::cleanPath(library.photoLibraryPath())).path());
    m_settingWindow->open();
}

void GXGalleryMoveController::browseMyGalleryLocation()
{
    if (!m_chooser)
        return;
    // The chooser may answer after this controller is gone, so the callback holds a guarded
    // pointer.
    const QPointer<GXGalleryMoveController> self(this);
    m_chooser(m_settingWindow, m_services.gallery->photoLibraryPath(), [self](const QString& folder) {
        if (self)
            self->openPanelDidEnd(1, folder);
    });
}

void GXGalleryMoveController::openPanelDidEnd(int returnCode, const QString& directory)
{
    if (returnCode == 1 && m_settingWindow)
        m_settingWindow->ui.myGalleryLocation->setText(directory);
}

void GXGalleryMoveController::endChangeMyGalleryLocation(int tag)
{
    if (!m_settingWindow)
        return;
    // hide() and setResult() emit no rejected signal, so sheetDidEnd runs once for a button.
    // Closing with reject() would also set off the constructor's connection.
    m_settingWindow->hide();
    m_settingWindow->setResult(tag);
    sheetDidEnd(m_settingWindow, tag);
}

// The answer tells whether the sheet is one of this controller's, not whether a move began: a
// cancelled or refused move returns true as well.
bool GXGalleryMoveController::sheetDidEnd(QDialog* sheet, int returnCode)
{
    if (!sheet)
        return false;
    if (sheet == m_progressWindow)
        return true;
    if (sheet != m_settingWindow)
        return false;
    if (returnCode != 1 || isMoving())
        return true;
    GXPhotoLibraryManager& library = *m_services.gallery;
    // Read before the move, because the store's path changes on success and the thread still needs
    // the old folder to delete it.
    const QString oldFolder = library.photoLibraryPath();
    const QString chosen = m_settingWindow->ui.myGalleryLocation->text();
    switch (GXGalleryFolderMove::checkTarget(chosen, oldFolder)) {
    case GXGalleryFolderMove::Target::Same:
        return true;
    case GXGalleryFolderMove::Target::Inside:
    case GXGalleryFolderMove::Target::Unusable:
        run(QStringLiteral("WrongTargetPath"), QStringLiteral("CanNotMoveToSelfOrChildPath"), QStringLiteral("Ok"));
        return true;
    case GXGalleryFolderMove::Target::Exists:
        run(QStringLiteral("WrongTargetPath"), QStringLiteral("TargetFolderAlreadyExists"), QStringLiteral("Ok"));
        return true;
    case GXGalleryFolderMove::Target::Acceptable:
        break;
    }
    // Cancel is the default button, so pressing Return does not start a move; a result of 0 is the
    // one that goes on.
    if (run(QStringLiteral("MoveMyGallery"), QStringLiteral("ThisActionWillMoveMyGallery"), QStringLiteral("Cancel"),
            QStringLiteral("Ok")) != 0)
        return true;
    // No download may start from here on; one that slipped in meanwhile
    // refuses the move as at the start.
    if (!library.beginMove()) {
        run(QStringLiteral("DownloadTaskExist"), QStringLiteral("PlzTerminateAllTheTasksInMyGallery"),
            QStringLiteral("Ok"));
        return true;
    }
    // Trimmed as in checkTarget, so that the folder copied to is the one that was checked.
    startMoving(oldFolder, QDir::cleanPath(GXGalleryFolderMove::targetFolder(chosen.trimmed(), oldFolder)));
    return true;
}

// --- the moving thread ------------------------------------------------------

void GXGalleryMoveController::startMoving(const QString& oldFolder, const QString& target)
{
    // Assigning to a joinable std::thread would end the program. The wait is short: the old thread
    // set m_finished, and its last hand-off does not wait for the main thread.
    if (m_thread.joinable())
        m_thread.join(); // the last move's thread, already done
    m_target = target;
    // Cleared before the thread starts. Done afterwards, it could overwrite the true set by a very
    // quick move, and isMoving() would stay true.
    m_finished.store(false);
    if (m_progressWindow) {
        m_progressWindow->ui.progressIndicator->setRange(0, 0); // indeterminate while counting
        m_progressWindow->open();
    }
    m_thread = std::thread([this, oldFolder, target] { myGalleryMovingThreadProc(oldFolder, target); });
}

bool GXGalleryMoveController::onMainThread(std::function<void()> work, bool wait)
{
    return GXMainThread::perform(m_handOffs, std::move(work), wait ? GXMainThread::Wait : GXMainThread::NoWait);
}

// Waits until the alert is answered, so the moving thread does nothing further meanwhile. An empty
// title is passed on as no title.
void GXGalleryMoveController::alert(const QString& title, const QString& message)
{
    onMainThread([title, message] { run(title.isEmpty() ? std::optional<QString>() : std::optional<QString>(title), message,
                                        QStringLiteral("Ok")); },
                 true);
}

// Waits as well, so the sheet is hidden before the thread takes its next step.
void GXGalleryMoveController::endProgressSheet()
{
    onMainThread(
        [this] {
            if (!m_progressWindow)
                return;
            m_progressWindow->hide();
            m_progressWindow->setResult(0);
            sheetDidEnd(m_progressWindow, 0);
        },
        true);
}

void GXGalleryMoveController::myGalleryMovingThreadProc(const QString& oldFolder, const QString& target)
{
    GXPhotoLibraryManager& library = *m_services.gallery;
    // Downloads are allowed again and m_finished is set before the signal is handed over, so a
    // moveFinished handler can already start downloads or another move. Nothing may touch the
    // moving state after this.
    const auto finish = [this, &library](bool moved) {
        library.endMove();
        m_finished.store(true);
        onMainThread([this, moved] { emit moveFinished(moved); }, false);
    };
    const QString keptOld = GXLocalized::text("MyGalleryStaysInItsOldFolder");

    // Taken before the first entry is copied; it sets the length of the bar and is the number the
    // copy is checked against.
    const int count = GXGalleryFolderMove::countEntries(oldFolder);
    onMainThread(
        [this, count] {
            if (!m_progressWindow)
                return;
            m_progressWindow->ui.progressIndicator->setRange(0, count);
            m_progressWindow->ui.progressIndicator->setValue(0);
        },
        false);

    const GXGalleryFolderMove::Result copy = GXGalleryFolderMove::copyFolder(
        oldFolder, target,
        [this](const QString& path) {
            if (m_hook)
                m_hook(path);
            // Not waited for, so a busy interface does not hold up the copy. The bar's value is
            // read and raised on the main thread, one step per entry.
            onMainThread(
                [this] {
                    if (!m_progressWindow)
                        return;
                    QProgressBar* bar = m_progressWindow->ui.progressIndicator;
                    // Entries added after the count would go past the end: with a maximum of 3, a
                    // fourth step leaves the bar at 3.
                    bar->setValue(std::min(bar->maximum(), bar->value() + 1));
                },
                false);
        },
        &m_stop);
    if (!copy.ok) {
        GXLOG("moving the gallery to %@ failed: %@", target, copy.error);
        alert(QString(), copy.error + QStringLiteral("\n\n") + keptOld);
        endProgressSheet();
        return finish(false);
    }
    // Only a copy with every entry counted before replaces the old folder.
    const int copied = GXGalleryFolderMove::countEntries(target);
    // Both numbers must match. With 120 counted, 121 processed means an entry appeared after the
    // count, and 119 found in the target means one is missing there; either way the old folder is
    // kept.
    if (copy.processed != count || copied != count) {
        GXLOG("the gallery's copy at %@ holds %d of %d entries; the old folder stays in use", target, copied, count);
        alert(QString(), GXLocalized::text("TheCopyOfMyGalleryIsIncomplete") + QStringLiteral("\n\n") + keptOld);
        endProgressSheet();
        return finish(false);
    }
    // Catches a stop set after the copy last looked. The destructor is what sets m_stop, and it
    // deletes the progress sheet itself, so there is no alert or sheet to end here.
    if (m_stop.load()) {
        GXLOG("the gallery's move to %@ was stopped; the old folder stays in use", target);
        return finish(false);
    }
    endProgressSheet();
    // The store is switched before anything is deleted, so it does not point at a folder that is
    // being taken apart.
    library.setPhotoLibraryPath(target);
    // A failed deletion is reported but does not undo the move: the store keeps the new folder and
    // moveFinished still carries true.
    if (const auto failure = GXGalleryFolderMove::deleteFolder(oldFolder)) {
        GXLOG("the old gallery folder %@ could not be deleted: %@", oldFolder, failure->reason);
        alert(failure->description, failure->reason);
    } else {
        alert(QString(), QStringLiteral("MyGalleryHasBeenMoved"));
    }
    finish(true);
}
