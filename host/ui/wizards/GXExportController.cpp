/*
 * Runs the export wizard from the choice of category to the written file. next() either saves
 * everything at once or copies the current channels or groups into a member and shows them in a
 * pick list. exportChosen() turns the picked row numbers back into entries of that same copy and
 * hands them to save(). Saving, cancelling and closing the window all end in close(), which resets
 * the pages for the next opening.
 */
#include "ui/wizards/GXExportController.h"

#include "ui/common/GXLocalized.h"
#include "ui/wizards/GXChannelListFile.h"
#include "ui/wizards/GXPickLists.h"
#include "ui/wizards/GXWizardWindow.h"

#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"
#include "gxaddon/GXWidgetTexts.h"
#include "platform/Paths.h"

#include "ui_Export.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>

namespace {

// Runs a modal file dialog and returns the chosen path, or a null text on cancel, which save()
// takes as nothing to write.
QString defaultSavePanel(QWidget* window, const QString& folder, const QString& proposedName)
{
    QFileDialog panel(window);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setNameFilter(QStringLiteral("*.") + QLatin1String(GXChannelListFile::kExtension));
    // A name typed without an extension gets this one: "list" becomes "list.pwgm".
    panel.setDefaultSuffix(QLatin1String(GXChannelListFile::kExtension));
    panel.setDirectory(folder);
    panel.selectFile(proposedName);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return QString();
    return panel.selectedFiles().first();
}

} // namespace

GXExportController::GXExportController(GXChannelManager& channels, QObject* parent)
    : QObject(parent), m_channels(channels), m_ui(std::make_unique<Ui::Export>()), m_savePanel(defaultSavePanel)
{
    // A temporary parent for the form's widgets; the pages move on to the wizard's window and the
    // holder is deleted.
    auto* holder = new QWidget;
    m_ui->setupUi(holder);
    GXWidgetTexts::localize(holder, GXLocalized::applicationBundle());
    Ui::Export& ui = *m_ui;
    // The form keeps each choice's number in its "tag" property. As the button's id it becomes the
    // value next() switches on: 0 for everything, 1 for channels, 2 for groups.
    for (QAbstractButton* button : ui.category->buttons())
        ui.category->setId(button, button->property("tag").toInt());
    m_pages = std::make_unique<GXWizardWindow>(GXLocalized::text("ExportChannelList"), ui.pages,
                                               std::initializer_list<QWidget*>{ui.categoryView, ui.channelsView,
                                                                               ui.groupsView});
    ui.category->setParent(m_pages->window()); // made as a child of the holder
    // Whatever still belongs to the holder dies here, so the pages and the button group must have
    // their new parent by now.
    delete holder;

    m_channelLists = std::make_unique<GXPickLists>(
        GXPickLists::Widgets{ui.currentChannelTable, ui.exportChannelTable, ui.addChannelButton, ui.addAllChannelsButton,
                             ui.removeChannelButton, ui.removeAllChannelsButton, ui.exportChannelsButton});
    m_groupLists = std::make_unique<GXPickLists>(
        GXPickLists::Widgets{ui.currentGroupTable, ui.exportGroupTable, ui.addGroupButton, ui.addAllGroupsButton,
                             ui.removeGroupButton, ui.removeAllGroupsButton, ui.exportGroupsButton,
                             ui.currentGroupContentTable, ui.exportGroupContentTable});

    connect(ui.categoryNext, &QPushButton::clicked, this, &GXExportController::next);
    for (QPushButton* button : {ui.channelsPrevious, ui.groupsPrevious})
        connect(button, &QPushButton::clicked, this, &GXExportController::previous);
    for (QPushButton* button : {ui.exportChannelsButton, ui.exportGroupsButton})
        connect(button, &QPushButton::clicked, this, &GXExportController::exportChosen);
    for (QPushButton* button : {ui.categoryCancel, ui.channelsCancel, ui.groupsCancel})
        connect(button, &QPushButton::clicked, this, &GXExportController::close);

    // Closing the window takes the same way as a Cancel button, so the state is reset then too.
    m_pages->setCloseHandler([this] {
        close();
        return true;
    });
    // The starting folder of the first save panel; save() replaces it with the folder chosen last.
    m_lastFolder = pw::paths::documentsFolder();
    ui.categoryAll->setChecked(true);
}

GXExportController::~GXExportController() = default;

QMainWindow* GXExportController::window() const
{
    return m_pages->window();
}

QWidget* GXExportController::currentPage() const
{
    return m_pages->currentPage();
}

void GXExportController::switchToView(QWidget* page)
{
    m_pages->switchToView(page);
}

// Entry i of the result is playlist i + 1 of the manager. An empty manager gives an empty list,
// since erasing the first entry of nothing would be undefined.
GXChannelManager::Playlists GXExportController::groups() const
{
    GXChannelManager::Playlists all = m_channels.playlists();
    if (!all.empty())
        all.erase(all.begin()); // playlist 0 holds every channel: no group
    return all;
}

void GXExportController::openPanel()
{
    m_pages->show();
}

void GXExportController::next()
{
    switch (m_ui->category->checkedId()) {
    case 0:
        save(m_channels.exportAll());
        break;
    case 1: {
        GXPlaylist::Ptr all = m_channels.firstPlaylist();
        // The rows are numbered by this copy. If the manager's list changes while the page is
        // open, a picked row still means the channel the user saw. Without a first playlist the
        // page is simply empty.
        m_channelSource = all ? all->channels() : GXChannelManager::Channels{};
        m_channelLists->setSource({[this] { return int(m_channelSource.size()); },
                                   [this](int i) { return m_channelSource[size_t(i)]->title(); }, {}});
        switchToView(m_ui->channelsView);
        break;
    }
    case 2:
        // Copied for the same reason as the channels: exportChosen() looks the picked rows up in
        // it.
        m_groupSource = groups();
        m_groupLists->setSource({[this] { return int(m_groupSource.size()); },
                                 [this](int i) { return m_groupSource[size_t(i)]->title(); },
                                 [this](int i) {
                                     QStringList titles;
                                     // Titles of the selected group's channels, for the content
                                     // tables beside the group lists.
                                     for (const GXChannel::Ptr& channel : m_groupSource[size_t(i)]->channels())
                                         titles << channel->title();
                                     return titles;
                                 }});
        switchToView(m_ui->groupsView);
        break;
    // With no category checked, checkedId() is -1 and the wizard stays where it is.
    default:
        break;
    }
}

void GXExportController::previous()
{
    switchToView(m_ui->categoryView);
}

// The current page tells which pick list counts. Picked rows are looked up in the copy made by
// next(): rows 2 and 0 export its third entry and then its first.
void GXExportController::exportChosen()
{
    if (currentPage() == m_ui->channelsView) {
        GXChannelManager::Channels chosen;
        for (int i : m_channelLists->picked())
            chosen.push_back(m_channelSource[size_t(i)]);
        save(m_channels.exportChannels(chosen));
    } else if (currentPage() == m_ui->groupsView) {
        GXChannelManager::Playlists chosen;
        for (int i : m_groupLists->picked())
            chosen.push_back(m_groupSource[size_t(i)]);
        save(m_channels.exportGroups(chosen));
    } else {
        close();
    }
}

void GXExportController::save(const pw::Value& channelList)
{
    // An export that is no dictionary asks for no path and goes straight to close().
    if (channelList.dictionary()) {
        const QString proposed = GXLocalized::text(GXChannelListFile::kProposedName);
        const QString path = m_savePanel ? m_savePanel(window(), m_lastFolder, proposed) : QString();
        // A cancelled save panel writes nothing, yet the wizard still closes below.
        if (!path.isEmpty()) {
            // Remembered before writing, so the folder is proposed again even after a failed
            // write.
            m_lastFolder = QFileInfo(path).absolutePath();
            QString error;
            if (!GXChannelListFile::write(path, channelList, &error)) {
                GXLOG("The channel list could not be written to %@: %@", path, error);
                // The reason goes in as an argument: it is never read as a format.
                GXRunAlertPanel(GXLocalized::applicationBundle(), QStringLiteral("ExportFailed"),
                                GXLocalized::text("ExportFailedMessage").arg(path, error), QStringLiteral("Ok"),
                                std::nullopt, std::nullopt);
            }
        }
    }
    // Reached on success, cancel and failure alike; after a failure the alert has been answered
    // first.
    close();
}

// Shared end of all ways out of the wizard.
void GXExportController::close()
{
    // Back to the first state for the next opening.
    switchToView(m_ui->categoryView);
    m_ui->categoryAll->setChecked(true);
    m_channelSource.clear();
    m_groupSource.clear();
    // Empty sources replace the functions that read the two copies, so neither list keeps rows
    // from this run.
    m_channelLists->setSource({});
    m_groupLists->setSource({});
    m_pages->hide();
    // Emitted last, when the window is hidden and the state is reset, so a receiver can open the
    // wizard again.
    emit closed();
}
