/*
 * Runs the panel in which the user picks a plug-in as the source of a new channel. openPanel
 * remembers the target playlist and shows the list; selecting a row updates the description and
 * the Continue button. Confirming opens the plug-in's own settings and closes the panel, and the
 * plug-in's answer arrives in settingDidEnd, which adds the channel and, if it is new, puts it in
 * the remembered playlist. Rows are matched to plug-ins by index, so table and plug-in manager
 * must keep the same order.
 */
#include "ui/plugins/GXPictrovePlugInController.h"

#include "ui/common/GXLocalized.h"

#include "channels/GXChannelManager.h"
#include "plugins/GXPictroveManager.h"

#include "ui_GXPictrovePlugInPanel.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>

#include <set>

namespace {

// The panel's table: one row per loaded plug-in, in loading order, its name in
// the column "name" (the built-in sources are not listed). The host's list
// never changes once it has scanned, so the rows are read once.
class PlugInTable : public QAbstractTableModel {
public:
    PlugInTable(const GXPictroveManager& plugins, QObject* parent)
        : QAbstractTableModel(parent), m_plugIns(plugins.plugins())
    {
    }
    // A valid parent means a cell, and cells of a flat table have no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_plugIns.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= m_plugIns.size())
            return {};
        return m_plugIns[size_t(index.row())]->pictroveName();
    }

private:
    std::vector<std::shared_ptr<GXPictrove>> m_plugIns;
};

// Return or Enter in the list confirms, as Continue does; Escape in the panel cancels.
class ConfirmKeys : public QObject {
public:
    ConfirmKeys(GXPictrovePlugInController& panel, QObject* parent) : QObject(parent), m_panel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // One filter serves both the table and the window, so the watched object decides. Key
        // presses a child does not accept travel up to its parent, so Escape pressed inside the
        // panel can arrive here too.
        if (key == Qt::Key_Escape && watched == m_panel.window()) {
            m_panel.clostPanel();
            return true;
        }
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || watched != m_panel.ui().plugInTable)
            return false;
        m_panel.showPlugInSettings();
        // Returning true consumes the key, so the table does not handle it as well.
        return true;
    }

private:
    GXPictrovePlugInController& m_panel;
};

} // namespace

GXPictrovePlugInController::GXPictrovePlugInController(const GXHostServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_window(new QWidget(nullptr, Qt::Window)),
      m_ui(std::make_unique<Ui::GXPictrovePlugInPanel>())
{
    m_ui->setupUi(m_window);
    m_window->setWindowTitle(GXLocalized::text("AddChannel"));
    m_ui->prompt->setText(GXLocalized::text("ChooseASource"));
    m_ui->cancelButton->setText(GXLocalized::text("Cancel"));
    m_ui->continueButton->setText(GXLocalized::text("Continue"));
    // The model has to be set before the connection below, because setModel gives the view a new
    // selection model. The window owns the table model.
    m_ui->plugInTable->setModel(new PlugInTable(*m_services.plugins, m_window));
    m_ui->plugInTable->verticalHeader()->setDefaultSectionSize(24);
    connect(m_ui->plugInTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GXPictrovePlugInController::tableViewSelectionDidChange);
    connect(m_ui->plugInTable, &QAbstractItemView::doubleClicked, this, &GXPictrovePlugInController::showPlugInSettings);
    connect(m_ui->continueButton, &QPushButton::clicked, this, &GXPictrovePlugInController::showPlugInSettings);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &GXPictrovePlugInController::clostPanel);
    auto* keys = new ConfirmKeys(*this, m_window);
    m_ui->plugInTable->installEventFilter(keys);
    m_window->installEventFilter(keys);
    // Nothing is selected yet; tableViewSelectionDidChange enables the button later.
    m_ui->continueButton->setEnabled(false);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

GXPictrovePlugInController::~GXPictrovePlugInController()
{
    // The window has no parent, so it is deleted here. The table model and the key filter go with
    // it, while the controller that the filter refers to still exists.
    delete m_window;
}

void GXPictrovePlugInController::openPanel(const GXPlaylist::Ptr& playlist)
{
    // Kept after the panel closes, since settingDidEnd may need it later. A null playlist means a
    // new channel joins no group.
    m_playlist = playlist;
    // The panel opens with a source chosen and described, the first one unless one was chosen before.
    QAbstractItemView* table = m_ui->plugInTable;
    // Setting the current index also fires selectionChanged, which fills in the description. With
    // no plug-ins loaded nothing is selected and Continue stays disabled.
    if (!table->selectionModel()->hasSelection() && table->model()->rowCount() > 0)
        table->selectionModel()->setCurrentIndex(table->model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_ui->plugInTable->setFocus(Qt::OtherFocusReason); // the arrow keys choose a source
}

void GXPictrovePlugInController::clostPanel()
{
    m_window->close();
}

std::vector<std::shared_ptr<GXPictrove>> GXPictrovePlugInController::selectedPlugIns() const
{
    const std::vector<std::shared_ptr<GXPictrove>> plugIns = m_services.plugins->plugins();
    // The set puts the rows in table order and drops duplicates: rows selected as 3, 1 give
    // plug-ins 1 and 3.
    std::set<int> rows;
    for (const QModelIndex& index : m_ui->plugInTable->selectionModel()->selectedRows())
        rows.insert(index.row());
    std::vector<std::shared_ptr<GXPictrove>> chosen;
    for (int row : rows)
        if (row >= 0 && size_t(row) < plugIns.size())
            chosen.push_back(plugIns[size_t(row)]);
    return chosen;
}

void GXPictrovePlugInController::tableViewSelectionDidChange()
{
    const std::vector<std::shared_ptr<GXPictrove>> chosen = selectedPlugIns();
    // The description is cleared unless exactly one plug-in is selected.
    m_ui->plugInDescription->setText(chosen.size() == 1 ? chosen.front()->pictroveDescription() : QString());
    m_ui->continueButton->setEnabled(chosen.size() == 1);
}

void GXPictrovePlugInController::showPlugInSettings()
{
    const std::vector<std::shared_ptr<GXPictrove>> chosen = selectedPlugIns();
    // A double click or Return gets here without passing the Continue button, so its enabled state
    // is not enough and the count is checked again.
    if (chosen.size() != 1)
        return;
    // A null channel info asks for a new channel.
    showChannelSetting(chosen.front(), nullptr);
    clostPanel();
}

void GXPictrovePlugInController::showChannelSetting(const std::shared_ptr<GXPictrove>& plugIn,
                                                    GXChannelInfo::Ptr channelInfo)
{
    if (plugIn)
        plugIn->showSettings(std::move(channelInfo), this, &GXSettingsDelegate::settingDidEnd);
}

void GXPictrovePlugInController::settingDidEnd(GXChannelInfo::Ptr newInfo, GXPictrove* sender)
{
    // Without channel info there is nothing to store, and without a sender no owner to record.
    if (!newInfo || !sender)
        return;
    // The channel belongs to the plug-in that made it.
    newInfo->setPictroveUUID(sender->pictroveUUID());
    // Read before the info goes to the channel manager, so the answer does not depend on what
    // happens to the uuid there. An empty uuid marks a channel that was not stored before.
    const bool isNew = newInfo->uuid().isEmpty();
    GXChannelManager& channels = *m_services.channels;
    const GXChannel::Ptr channel = channels.addChannelByChannelInfo(newInfo);
    if (!channel || !isNew || !m_playlist)
        return; // an edit keeps its groups; a channel that went meanwhile is dropped
    m_playlist->addChannel(channel);
    // Saved after the playlist has received the channel, so that the new entry is included.
    channels.updatePlaylistsAndSaveToDisk(true);
}
