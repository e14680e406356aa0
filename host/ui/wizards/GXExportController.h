#pragma once
// GXExportController: the channel-list export wizard. Page 1 chooses what to
// export (everything, chosen channels, chosen groups); everything is written at
// once, channels and groups are first picked on a page of their own. The file
// is the channel manager's export dictionary written atomically where the save
// panel says; a failed write is told to the user. GexlanMain makes it once and
// keeps it; it is modal to the application while it is open and starts on
// page 1 with nothing picked every time.
//
// Threading: main thread only; the export dictionaries are read from the
// channel manager synchronously.

#include "channels/GXChannelManager.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMainWindow;
class QWidget;
class GXPickLists;
class GXWizardWindow;
namespace Ui {
class Export;
}

class GXExportController : public QObject {
    Q_OBJECT
public:
    // The save panel: asks for a path, proposing a name in a folder; an empty
    // text when the user cancels. Tests hand in their own.
    using SavePanel = std::function<QString(QWidget* window, const QString& folder, const QString& proposedName)>;

    explicit GXExportController(GXChannelManager& channels, QObject* parent = nullptr);
    ~GXExportController() override;

    // Centres the window and shows it, modal to the application.
    void openPanel();

    // Actions.
    void next();
    void previous();
    void exportChosen(); // the pages' Export buttons
    void close();

    void setSavePanel(SavePanel panel) { m_savePanel = std::move(panel); }

    QMainWindow* window() const;
    Ui::Export& ui() const { return *m_ui; }
    QWidget* currentPage() const;
    GXPickLists& channelLists() const { return *m_channelLists; }
    GXPickLists& groupLists() const { return *m_groupLists; }

signals:
    // The wizard's window went away (after an export, a cancel or a failure).
    void closed();

private:
    void switchToView(QWidget* page);
    void save(const pw::Value& channelList);
    GXChannelManager::Playlists groups() const;

    GXChannelManager& m_channels;
    std::unique_ptr<Ui::Export> m_ui;
    std::unique_ptr<GXWizardWindow> m_pages;
    std::unique_ptr<GXPickLists> m_channelLists;
    std::unique_ptr<GXPickLists> m_groupLists;
    // What the lists showed when they were last read.
    GXChannelManager::Channels m_channelSource;
    GXChannelManager::Playlists m_groupSource;
    SavePanel m_savePanel;
    QString m_lastFolder;
};
