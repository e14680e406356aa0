#pragma once
// GXImportController: the channel-list import wizard. It reads a channel-list
// file and, by the file's type, adds or replaces everything (type 0), imports
// picked channels, gathered in a new group if asked (type 1), or picked groups
// with their channels (type 2). Imported channels always get new UUIDs. The
// whole file is read and its types checked before anything changes: a broken
// file is told to the user and leaves the channels and groups as they were,
// and a replace takes place only once the new lists are built. GexlanMain
// makes it once and keeps it; it is modal to the application while open and
// starts on the file page every time.
//
// Threading: the wizard runs on the main thread. The import itself runs on a
// thread of its own, which reads the file again, hands the new lists to the
// channel manager (callable from any thread) and hands its progress and its
// end to the main thread without waiting. One import runs at a time. The
// import thread touches the controller only through those hand-offs, whose
// gate the destructor closes; the destructor then waits at most kStopTimeOut
// of the clock for an import under way. One that takes longer (a thread held
// up in a read or in a notice's handler) is left to end on its own and
// changes nothing if it had not begun to change the lists; the channel manager
// outlives the controller.

#include "channels/GXChannelManager.h"
#include "platform/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QMainWindow;
class QWidget;
class GXPickLists;
class GXWizardWindow;
namespace Ui {
class Import;
}

class GXImportController : public QObject {
    Q_OBJECT
public:
    // The open panel: a "pwgm" file to read, or an empty text when cancelled.
    using OpenPanel = std::function<QString(QWidget* window)>;

    // How long the destructor waits for an import under way, in seconds.
    static constexpr double kStopTimeOut = 3.0;

    // The clock times the destructor's wait (the system clock when null).
    explicit GXImportController(GXChannelManager& channels, QObject* parent = nullptr,
                                std::shared_ptr<pw::Clock> clock = nullptr);
    ~GXImportController() override;

    // Centres and shows the window, modal to the application, first prepared
    // for `fileToOpen` when one is given; nothing when it is already open.
    void openPanel(const QString& fileToOpen = QString());
    // Puts the path into the file field and goes on as Next does. Always true.
    bool prepareViewAndCheckIfNeedToShow(const QString& path);

    // Actions.
    void browse();
    void next();
    void previous();
    void importChosen(); // the Import buttons
    void close();

    // The index of the file's first channel with that UUID, or -1.
    int findChannelByUUID(const QString& uuid) const;
    int type() const { return m_type; }

    void setOpenPanel(OpenPanel panel) { m_openPanel = std::move(panel); }
    // Called on the import thread once the file is read again, before the
    // lists change (tests hold the import there).
    void setWillImportHook(std::function<void()> hook) { m_willImport = std::move(hook); }
    // Tests: until the import thread has ended (its hand-offs are then queued).
    void waitForImport();

    QMainWindow* window() const;
    Ui::Import& ui() const { return *m_ui; }
    QWidget* currentPage() const;
    GXPickLists& channelLists() const { return *m_channelLists; }
    GXPickLists& groupLists() const { return *m_groupLists; }

signals:
    // The wizard's window went away.
    void closed();

private:
    struct Import;
    struct Run;
    void switchToView(QWidget* page);
    // The import thread's work; `owner` is reached only through the run's hand-offs.
    static void runImport(Run& run, GXChannelManager& channels, const Import& import,
                          const std::function<void()>& willImport, GXImportController* owner);
    void importEnded(const QString& failure);
    void setProgress(double fraction);
    QStringList channelTitlesOfGroup(int group) const;

    GXChannelManager& m_channels;
    std::unique_ptr<Ui::Import> m_ui;
    std::unique_ptr<GXWizardWindow> m_pages;
    std::unique_ptr<GXPickLists> m_channelLists;
    std::unique_ptr<GXPickLists> m_groupLists;
    OpenPanel m_openPanel;

    // The file as read by Next.
    std::optional<GXChannelManager::ChannelList> m_list;
    int m_type = 0;
    QString m_readPath;

    std::shared_ptr<pw::Clock> m_clock;
    std::function<void()> m_willImport;
    std::shared_ptr<Run> m_run; // what the import thread shares, while one runs
    std::thread m_importThread;
};
