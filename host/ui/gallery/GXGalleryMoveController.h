#pragma once
// GXGalleryMoveController: moving the My Gallery folder to another parent
// folder: the gallery-location sheet with its folder chooser, the checks, the
// confirmation, and the moving thread behind the progress sheet, which copies
// the folder, checks the copy, switches the store to it and only then deletes
// the old folder. A move that fails or stops leaves the old folder in place
// and in use, and says why. While it runs the store starts no download.
// GexlanMain owns it.
//
// Threading: the sheets, alerts and the bar are on the main thread; the count,
// copy, check and deletion run on the moving thread, which hands every step
// of the interface to the main thread (GXMainThread) and waits for alerts.
// The destructor stops a move under way at its next entry, closes the
// thread's hand-off gate (a hand-off it waits for is dropped, later ones are
// refused) and joins the thread; the old folder then stays in use.

#include "services/GXHostServices.h"
#include "ui/common/GXMainThread.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class GXGalleryProgressWindow;
class GXMyGallerySettingWindow;
class QDialog;
class QWidget;

class GXGalleryMoveController : public QObject {
    Q_OBJECT
public:
    // Shows a folder chooser on `sheet` starting in `start` and calls `done`
    // with the chosen folder (not at all when cancelled).
    using FolderChooser =
        std::function<void(QWidget* sheet, const QString& start, std::function<void(const QString& folder)> done)>;

    GXGalleryMoveController(const GXHostServices& services, QWidget* mainWindow, QObject* parent = nullptr);
    ~GXGalleryMoveController() override;

    GXMyGallerySettingWindow* myGallerySettingWindow() const;
    GXGalleryProgressWindow* progressWindow() const;
    bool isMoving() const { return m_thread.joinable() && !m_finished.load(); }
    // The gallery folder a move under way (or the last one) copies to.
    QString targetFolder() const { return m_target; }

    // The menu's action: refused while download tasks exist; otherwise the
    // sheet opens with the gallery's parent folder.
    void changeMyGalleryLocation();
    void browseMyGalleryLocation();
    void openPanelDidEnd(int returnCode, const QString& directory);
    // The sheet's buttons: hides it and ends it with the tag as return code.
    void endChangeMyGalleryLocation(int tag);
    // The end of one of this controller's sheets; false for any other sheet.
    bool sheetDidEnd(QDialog* sheet, int returnCode);

    void setFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }
    // Called on the moving thread before each entry is copied (tests hold the
    // move there).
    void setWillProcessPathHook(std::function<void(const QString& path)> hook) { m_hook = std::move(hook); }

signals:
    // The move has ended: `moved` when the store now uses the new folder.
    void moveFinished(bool moved);

private:
    void startMoving(const QString& oldFolder, const QString& target);
    void myGalleryMovingThreadProc(const QString& oldFolder, const QString& target);
    // Main-thread steps of the moving thread; false when the hand-off was dropped.
    bool onMainThread(std::function<void()> work, bool wait);
    void alert(const QString& title, const QString& message);
    void endProgressSheet();

    const GXHostServices& m_services;
    QPointer<QWidget> m_mainWindow;
    // Children of the main window, which may go first.
    QPointer<GXMyGallerySettingWindow> m_settingWindow;
    QPointer<GXGalleryProgressWindow> m_progressWindow;
    FolderChooser m_chooser;
    std::function<void(const QString&)> m_hook;
    QString m_target;
    // What the moving thread's hand-offs run in, and their gate, closed
    // before the thread is joined.
    std::unique_ptr<QObject> m_threadContext;
    GXHandOffGate m_handOffs{m_threadContext.get()};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
};
