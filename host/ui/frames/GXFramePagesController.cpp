/*
 * Fills the page that lists the paired frames and the page of a single frame, and turns clicks on
 * them into calls on the device manager and on the frame. The tables hold little of their own:
 * their models ask the controller for rows, names and ticks, so a change shows after a reload.
 * showDevicePage sets m_shownDevice and builds the two sets of ticked rows, which the click
 * handlers then edit and the start actions turn back into channels. Progress returns through
 * updateDeviceInfo, which lets one-frame notices through for the shown frame alone and resets the
 * controls by the frame's status.
 */
#include "ui/frames/GXFramePagesController.h"

#include "ui/common/GXLocalized.h"
#include "ui/frames/GXDeviceBackgroundViews.h"
#include "ui/frames/GXDeviceCell.h"
#include "ui/frames/GXDeviceList.h"
#include "ui/frames/GXProgressBar.h"
#include "ui/lists/GXEmptyListHint.h"

#include "ui_GXDeviceInfoPage.h"
#include "ui_GXDeviceListPage.h"
#include "ui_GXDeviceRenameSheet.h"

#include "frame-link/GXDeviceManager.h"
#include "frame-link/GXDeviceTiberne.h"
#include "frame-link/GXSyncableDevice.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLPhoto.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace {

// The frame list: one row per paired frame, the frame in the first column,
// which spans the row; the other columns only place the cell's parts.
class FrameListModel : public QAbstractTableModel {
public:
    // Keeps a reference to the controller, which is also its QObject parent in the constructor
    // below. The model has no rows until the first reload(), so the list starts out empty.
    explicit FrameListModel(const GXFramePagesController& pages, QObject* parent)
        : QAbstractTableModel(parent), m_pages(pages)
    {
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The whole row is drawn from column 0, so the other columns answer nothing. The row is
        // checked against the snapshot because a view may still ask with an index from a longer
        // list.
        if (role != Qt::DisplayRole || index.column() != 0 || index.row() >= int(m_rows.size()))
            return {};
        return QVariant::fromValue(m_rows[index.row()]);
    }
    void reload()
    {
        // The new rows are taken between the begin and end calls, so that attached views drop
        // their indexes to the old ones. The reset also clears the selection, which is why
        // reloadFrameList puts it back.
        beginResetModel();
        m_rows = m_pages.frameRows();
        endResetModel();
    }
    const std::vector<GXDevice::Ptr>& rows() const { return m_rows; }

private:
    const GXFramePagesController& m_pages;
    // Snapshot from the last reload(), not the manager's present list. Selected row numbers must
    // be looked up here, since the manager's list may have changed in between.
    std::vector<GXDevice::Ptr> m_rows;
};

// A check list: a check box and a name per row, asked of the page each time.
class CheckListModel : public QAbstractTableModel {
public:
    // The three questions a list asks of the page. They are put again for each cell drawn, so they
    // must be cheap and must cope with a list that has become shorter since the count was taken.
    struct Source {
        std::function<int()> count;
        std::function<bool(int)> checked;
        std::function<QString(int)> name;
    };
    CheckListModel(Source source, QObject* parent) : QAbstractTableModel(parent), m_source(std::move(source)) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_source.count(); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The count is asked afresh: the channels behind the list can become fewer without a
        // reset, and a row past the new end then shows blank.
        if (!index.isValid() || index.row() >= m_source.count())
            return {};
        if (index.column() == 0 && role == Qt::CheckStateRole)
            return m_source.checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (index.column() == 1 && role == Qt::DisplayRole)
            return m_source.name(index.row());
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QAbstractTableModel::flags(index) & ~Qt::ItemIsUserCheckable; // the page toggles, on a click
    }
    void reload()
    {
        // There are no stored rows to replace, so the empty reset is enough to make the view ask
        // for the count, ticks and names again. Call it after changing a tick set, as nothing else
        // tells the view.
        beginResetModel();
        endResetModel();
    }

private:
    Source m_source;
};

// The card's stored location doubles as the key of its localized name. A frame whose property has
// no location gives an empty string, which blanks both card labels.
QString localizedCardName(const pw::Value& deviceProperty)
{
    const auto location = deviceProperty.stringForKey(QStringLiteral("MyGalleryLocation"));
    return location ? GXLocalized::text(*location) : QString();
}

} // namespace

// Builds both pages and the rename sheet once; later calls only refill them. The pages and the
// sheet are created without a parent, so the destructor deletes them. Within each table the model
// is set before the columns are sized, because the header has no sections to resize until a model
// reports its columns.
GXFramePagesController::GXFramePagesController(const GXHostServices& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_renameWindow(new QDialog)
    , m_listUi(std::make_unique<Ui::GXDeviceListPage>())
    , m_infoUi(std::make_unique<Ui::GXDeviceInfoPage>())
    , m_renameUi(std::make_unique<Ui::GXDeviceRenameSheet>())
    , m_deviceCell(std::make_unique<GXDeviceCell>())
{
    auto* listPage = new GXDeviceView;
    m_listUi->setupUi(listPage);
    m_deviceView = listPage;
    auto* infoPage = new GXDeviceView;
    m_infoUi->setupUi(infoPage);
    m_deviceInfoView = infoPage;
    m_renameUi->setupUi(m_renameWindow);

    // The frame list.
    auto* frames = new FrameListModel(*this, this);
    m_frameModel = frames;
    GXDeviceList* list = m_listUi->deviceListView;
    // setModel also creates the selection model that deviceRowSelected, devicesAtSelectedRows and
    // reloadFrameList read.
    list->setModel(frames);
    new GXEmptyListHint(list, [] { return GXLocalized::text("NoFramesHint"); });
    list->setColumnIdentifiers({QStringLiteral("indicator"), QStringLiteral("name"), QStringLiteral("status"),
                                QStringLiteral("action")});
    // Set below the 20 of the narrowest column in the widths that follow.
    list->horizontalHeader()->setMinimumSectionSize(10);
    const int widths[] = {20, 260, 160, 130};
    for (int c = 0; c < 4; ++c)
        list->horizontalHeader()->resizeSection(c, widths[c]);
    list->setDefaultRowHeight(36);
    // One delegate for column 0 is enough, since reloadFrameList spans that column over all four.
    // The view does not take ownership of it; m_deviceCell does.
    list->setItemDelegateForColumn(0, m_deviceCell.get());
    m_deviceCell->setControlView(list);
    // Connect passes on the frame of the cell clicked. Disconnect drops it, and disconnectDevice
    // finds the frame from the sidebar or the selected row.
    m_deviceCell->setConnectButtonTarget([this](const GXDevice::Ptr& device) { connectDevice(device); });
    m_deviceCell->setDisconnectButtonTarget([this](const GXDevice::Ptr&) { disconnectDevice(); });
    list->setDoubleAction([this](GXCellSpanableTableView*) { handleDeviceDoubleAction(); });
    m_listUi->frameListTitle->setText(GXLocalized::text("Frames"));

    // The frame page.
    Ui::GXDeviceInfoPage& ui = *m_infoUi;
    ui.nameLabel->setText(GXLocalized::text("Name"));
    ui.fwVersionLabel->setText(GXLocalized::text("FirmwareVersion"));
    ui.serialLabel->setText(GXLocalized::text("HardwareAddress"));
    ui.ipLabel->setText(GXLocalized::text("IPAddress"));
    ui.renameButton->setText(GXLocalized::text("Rename"));
    ui.deviceSegControl->setLabels({GXLocalized::text("Sync"), GXLocalized::text("DeleteChannels")});
    ui.deviceSegControl->setSelectedSegment(0);
    ui.syncTargetLabel->setText(GXLocalized::text("GalleryCard"));
    ui.deleteTargetLabel->setText(GXLocalized::text("GalleryCard"));
    ui.changeSyncLocationSync->setText(GXLocalized::text("ChangeCard"));
    ui.changeSyncLocationDelete->setText(GXLocalized::text("ChangeCard"));
    ui.syncModeAll->setText(GXLocalized::text("SyncAllChannels"));
    ui.syncModeChosen->setText(GXLocalized::text("SyncChosenChannels"));
    ui.deleteModeAll->setText(GXLocalized::text("DeleteAllChannels"));
    ui.deleteModeChosen->setText(GXLocalized::text("DeleteChosenChannels"));
    ui.syncSwitch->setText(GXLocalized::text("Start"));
    ui.deleteDeviceChannelsButton->setText(GXLocalized::text("Delete"));
    ui.syncProgressBar->hide();
    // The ids carry meaning: 0 is all channels, 1 is the chosen ones. The same number is stored
    // under kSyncModeKey and compared in selectedTag's callers, so renumbering the buttons would
    // misread saved settings.
    m_syncMode = new QButtonGroup(this);
    m_syncMode->addButton(ui.syncModeAll, 0);
    m_syncMode->addButton(ui.syncModeChosen, 1);
    ui.syncModeAll->setChecked(true);
    m_deleteMode = new QButtonGroup(this);
    m_deleteMode->addButton(ui.deleteModeAll, 0);
    m_deleteMode->addButton(ui.deleteModeChosen, 1);
    ui.deleteModeAll->setChecked(true);
    // Matches the "all" choice just checked: the list takes clicks only while id 1 is chosen.
    ui.deviceChannelListView->setEnabled(false);

    // The rows are positions in galleryChannels(), and the ticks come from m_channelsToSync. The
    // name is bounds-checked again because the channels are fetched anew for each question: with 3
    // channels left, row 3 yields an empty name.
    auto* syncModel = new CheckListModel(
        {[this] { return int(galleryChannels().size()); }, [this](int row) { return m_channelsToSync.count(row) > 0; },
         [this](int row) {
             const auto channels = galleryChannels();
             return row < int(channels.size()) ? channels[row]->title() : QString();
         }},
        this);
    m_syncModel = syncModel;
    ui.syncListView->setModel(syncModel);
    new GXEmptyListHint(ui.syncListView, [] { return GXLocalized::text("MyGalleryIsEmptyHint"); });
    // Same pattern for the channels on the frame, with positions in existedChannels(). An entry
    // without a Name shows as a blank row that can still be ticked.
    auto* deleteModel = new CheckListModel(
        {[this] { return int(existedChannels().size()); },
         [this](int row) { return m_channelsToDelete.count(row) > 0; },
         [this](int row) {
             const pw::Array entries = existedChannels();
             return row < int(entries.size()) ? entries[row].stringForKey(QStringLiteral("Name")).value_or(QString())
                                              : QString();
         }},
        this);
    m_deleteModel = deleteModel;
    ui.deviceChannelListView->setModel(deleteModel);
    for (QTableView* table : {static_cast<QTableView*>(ui.syncListView), static_cast<QTableView*>(ui.deviceChannelListView)})
        table->horizontalHeader()->resizeSection(0, 28);

    connect(ui.deviceSegControl, &GXSegmentedControl::selectionChanged, this,
            &GXFramePagesController::selectDeviceInfoTab);
    // idClicked comes from the user's clicks and not from setChecked, so showDevicePage can check
    // the stored mode without this handler writing the settings back.
    connect(m_syncMode, &QButtonGroup::idClicked, this, &GXFramePagesController::selectSyncMode);
    connect(m_deleteMode, &QButtonGroup::idClicked, this, &GXFramePagesController::selectDeleteMode);
    // Only the row is passed on, so a click on the name toggles the tick just as a click on the
    // box does.
    connect(ui.syncListView, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { checkSyncChannel(index.row()); });
    connect(ui.deviceChannelListView, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { checkDeleteChannel(index.row()); });
    connect(ui.syncSwitch, &QPushButton::clicked, this, &GXFramePagesController::startStopSync);
    connect(ui.deleteDeviceChannelsButton, &QPushButton::clicked, this,
            &GXFramePagesController::startDeleteChannelsOnDevice);
    connect(ui.renameButton, &QPushButton::clicked, this, [this] { renameDevice(false); });
    connect(ui.changeSyncLocationSync, &QPushButton::clicked, this, &GXFramePagesController::changeSyncLocationRequested);
    connect(ui.changeSyncLocationDelete, &QPushButton::clicked, this,
            &GXFramePagesController::changeSyncLocationRequested);

    // The rename sheet: OK carries the tag 1, Cancel 0.
    m_renameWindow->setWindowTitle(GXLocalized::text("RenameFrame"));
    m_renameUi->renamePrompt->setText(GXLocalized::text("NewNameOfTheFrame"));
    m_renameUi->renameOk->setText(GXLocalized::text("Ok"));
    m_renameUi->renameCancel->setText(GXLocalized::text("Cancel"));
    connect(m_renameUi->renameOk, &QPushButton::clicked, this, [this] { endRenameDevice(1); });
    connect(m_renameUi->renameCancel, &QPushButton::clicked, this, [this] { endRenameDevice(0); });
}

GXFramePagesController::~GXFramePagesController()
{
    // The view points at the cell without owning it, so the tie is cut while both exist. The pages
    // with their tables are then deleted here, ahead of m_deviceCell and the models, which are
    // released after this body has run.
    m_listUi->deviceListView->setItemDelegateForColumn(0, nullptr);
    delete m_renameWindow;
    delete m_deviceInfoView;
    delete m_deviceView;
}

// ---------------------------------------------------------------------------
// What the pages show

std::vector<GXDevice::Ptr> GXFramePagesController::frameRows() const
{
    // Without a device manager the list is simply empty. The actions test for the manager in the
    // same way and then do nothing.
    return m_services.devices ? m_services.devices->allDevices() : std::vector<GXDevice::Ptr>{};
}

bool GXFramePagesController::deviceRowSelected() const
{
    return m_listUi->deviceListView->selectionModel()->hasSelection();
}

GXDeviceList* GXFramePagesController::deviceListView() const
{
    return m_listUi->deviceListView;
}

std::vector<GXPLChannel::Ptr> GXFramePagesController::galleryChannels() const
{
    // The order of this list gives the numbers in m_channelsToSync their meaning. What is saved is
    // the channels' uuids, and showDevicePage turns those back into positions.
    return m_services.gallery ? m_services.gallery->channels() : std::vector<GXPLChannel::Ptr>{};
}

pw::Array GXFramePagesController::existedChannels() const
{
    // The shown frame is used only when no sidebar callback is set. A callback that returns no
    // frame leads to an empty list, as does a frame that is not syncable. The numbers in
    // m_channelsToDelete are positions in the array returned here.
    auto* syncable = dynamic_cast<GXSyncableDevice*>(m_sidebar.selectedFrame ? m_sidebar.selectedFrame().get()
                                                                              : m_shownDevice.get());
    if (!syncable)
        return {};
    const pw::Value entries = syncable->existedChannels();
    return entries.array() ? *entries.array() : pw::Array{};
}

bool GXFramePagesController::isShownFrame(const void* object) const
{
    // A notice carries its sender as an untyped address. Casting to const void* gives the address
    // of the complete object, which can differ from the GXDevice pointer when a class has several
    // bases, so a plain pointer comparison could miss the shown frame. No shown frame or a null
    // object counts as no match.
    return m_shownDevice && object && dynamic_cast<const void*>(m_shownDevice.get()) == object;
}

// With several rows selected this is the topmost one, because devicesAtSelectedRows sorts them.
GXDevice::Ptr GXFramePagesController::deviceAtSelectedRow() const
{
    const auto rows = devicesAtSelectedRows();
    return rows.empty() ? nullptr : rows.front();
}

std::vector<GXDevice::Ptr> GXFramePagesController::devicesAtSelectedRows() const
{
    std::vector<GXDevice::Ptr> devices;
    const auto& rows = static_cast<FrameListModel*>(m_frameModel)->rows();
    // Qt gives the selected rows in no promised order, so they are sorted to return the frames
    // from top to bottom. Rows past the end of the model's snapshot are left out.
    QList<QModelIndex> selected = m_listUi->deviceListView->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : selected)
        if (index.row() < int(rows.size()))
            devices.push_back(rows[index.row()]);
    return devices;
}

int GXFramePagesController::selectedTag(const QButtonGroup* group) const
{
    // checkedId() is -1 when no button is checked; that is read as 0, the "all" choice.
    return std::max(0, group->checkedId());
}

// Returns a copy, so a caller that changes it has to hand it back through setCache. A cache that
// is not a dictionary, null included, reads as empty settings.
pw::Dictionary GXFramePagesController::syncSettings(const GXDevice::Ptr& device) const
{
    const pw::Value cache = device->cache();
    return cache.dictionary() ? *cache.dictionary() : pw::Dictionary{};
}

void GXFramePagesController::storeSyncSettings(const GXDevice::Ptr& device, const pw::Dictionary& settings)
{
    // The frame gets the settings before the save, since saveDevices is passed nothing. If the
    // save fails, the new settings still hold in memory and the failure is only logged.
    device->setCache(settings);
    if (m_services.devices && !m_services.devices->saveDevices())
        GXLOG("The frames' settings could not be saved");
}

void GXFramePagesController::showTargets(const GXDevice::Ptr& device)
{
    const QString card = localizedCardName(device->deviceProperty());
    m_infoUi->syncTarget->setText(card);
    m_infoUi->deleteTarget->setText(card);
}

// Synchronising and deleting are offered only while the card that holds the gallery is among the
// frame's cards. With location B and cards A and B both buttons are enabled; with card A alone, or
// with no location at all, both are disabled.
void GXFramePagesController::applyCardRule(const GXDevice::Ptr& device)
{
    const pw::Value property = device->deviceProperty();
    const auto location = property.stringForKey(QStringLiteral("MyGalleryLocation"));
    bool found = false;
    if (location) {
        if (const pw::Array* cards = property.arrayForKey(QStringLiteral("cards")))
            for (const pw::Value& card : *cards)
                if (card.stringForKey(QStringLiteral("CardName")) == *location)
                    found = true;
    }
    m_infoUi->syncSwitch->setEnabled(found);
    m_infoUi->deleteDeviceChannelsButton->setEnabled(found);
}

void GXFramePagesController::reloadLists()
{
    static_cast<CheckListModel*>(m_syncModel)->reload();
    static_cast<CheckListModel*>(m_deleteModel)->reload();
}

// ---------------------------------------------------------------------------
// Pages

void GXFramePagesController::reloadFrameList()
{
    // The rows chosen stay chosen (with their Connect or Disconnect button)
    // across the reload that a change of their state brings.
    auto* frames = static_cast<FrameListModel*>(m_frameModel);
    GXDeviceList* list = m_listUi->deviceListView;
    std::vector<GXDevice::Ptr> chosen;
    // The frames themselves are remembered, not their row numbers, because a frame may stand in
    // another row after the reload. This has to happen before frames->reload() replaces the
    // snapshot and clears the selection.
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        if (size_t(index.row()) < frames->rows().size())
            chosen.push_back(frames->rows()[size_t(index.row())]);
    frames->reload();
    // The span is set for each row present, so that a row which has just appeared is drawn as one
    // cell too.
    for (int r = 0; r < m_frameModel->rowCount(QModelIndex()); ++r) {
        list->setSpan(r, 0, 1, 4);
        // A frame that has left the list is not found and so drops out of the selection. The Rows
        // flag matters: selectedRows() reports only rows that are selected in all their columns.
        if (std::find(chosen.begin(), chosen.end(), frames->rows()[size_t(r)]) != chosen.end())
            list->selectionModel()->select(m_frameModel->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void GXFramePagesController::showDeviceListPage()
{
    reloadFrameList();
    if (m_sidebar.showPage)
        m_sidebar.showPage(m_deviceView);
}

// Makes the given frame the shown one and refills the page from its saved settings. A null frame
// leaves the page as it was.
void GXFramePagesController::showDevicePage(const GXDevice::Ptr& device)
{
    if (!device)
        return;
    pw::Dictionary settings = syncSettings(device);
    // A frame without settings starts with mode 0 and no chosen channels.
    if (device->cache().isNull()) {
        settings = {{QString::fromLatin1(kSyncModeKey), pw::Value(0)},
                    {QString::fromLatin1(kSyncCandidateKey), pw::Value(pw::Array{})}};
        device->setCache(settings); // written with the next save
    }
    // Set before the page is filled: the click handlers store into this frame, and isShownFrame
    // decides by it which notices the page takes.
    m_shownDevice = device;
    if (m_sidebar.showPage)
        m_sidebar.showPage(m_deviceInfoView);

    Ui::GXDeviceInfoPage& ui = *m_infoUi;
    showTargets(device);
    ui.deviceInfoName->setText(device->name());
    ui.deviceInfoFWVersion->setText(device->fwVersion());
    ui.deviceInfoSerialNO->setText(device->devID());
    ui.deviceInfoIP->setText(device->devIP());

    const pw::Value record(settings);
    const int64_t mode = record.integerForKey(QString::fromLatin1(kSyncModeKey)).value_or(0);
    // A stored mode without a button, for instance 5, leaves the previous choice checked; a
    // missing mode counts as 0.
    if (QAbstractButton* button = m_syncMode->button(int(mode)))
        button->setChecked(true);
    ui.syncListView->setEnabled(mode != 0);

    // Saved uuids become row numbers. With channels X, Y, Z and saved uuids X and Z the set
    // becomes 0 and 2. A uuid the gallery does not have gets no tick, but it stays in the saved
    // settings, because nothing is written back here.
    m_channelsToSync.clear();
    const auto channels = galleryChannels();
    if (const pw::Array* candidates = record.arrayForKey(QString::fromLatin1(kSyncCandidateKey)))
        for (const pw::Value& uuid : *candidates) {
            const QString* text = uuid.string();
            if (!text)
                continue;
            const auto it = std::find_if(channels.begin(), channels.end(),
                                         [&](const GXPLChannel::Ptr& c) { return c->uuid() == *text; });
            if (it != channels.end())
                m_channelsToSync.insert(int(it - channels.begin()));
        }
    // Deletion choices are not saved, so each showing of the page starts with none ticked. The
    // lists are reloaded only once both sets are final.
    m_channelsToDelete.clear();
    reloadLists();
    // The card rule comes second because the setup enables the Start and Delete buttons for a
    // connected frame without looking at its cards.
    setupDevicePageByDevice(device);
    applyCardRule(device);
}

// Sets the controls for one of three cases: synchronising, deleting, or connected and idle. With
// another status the controls stay as they are. The running job's tab is brought to the front and
// the tab control is locked, so it is enough to disable the controls of that tab.
void GXFramePagesController::setupDevicePageByDevice(const GXDevice::Ptr& device)
{
    if (!device)
        return;
    Ui::GXDeviceInfoPage& ui = *m_infoUi;
    const int status = device->status();
    if (status == GXDevice::Syncing && device->syncType() == GXDevice::SyncTypeSynchronisation) {
        ui.deviceSegControl->setEnabled(false);
        ui.changeSyncLocationSync->setEnabled(false);
        ui.syncModeAll->setEnabled(false);
        ui.syncModeChosen->setEnabled(false);
        ui.syncListView->setEnabled(false);
        ui.syncProgressBar->show();
        // The same button stops the job. It has to be enabled here because startStopSync disables
        // it after each click.
        ui.syncSwitch->setText(GXLocalized::text("Stop"));
        ui.syncSwitch->setEnabled(true);
        ui.deviceSegControl->setSelectedSegment(0);
        ui.deviceInfoTabView->setCurrentIndex(0);
    } else if (status == GXDevice::Syncing && device->syncType() == GXDevice::SyncTypeDeletion) {
        ui.deviceSegControl->setEnabled(false);
        ui.changeSyncLocationDelete->setEnabled(false);
        ui.deleteModeAll->setEnabled(false);
        ui.deleteModeChosen->setEnabled(false);
        ui.deviceChannelListView->setEnabled(false);
        // A deletion has no Stop: the button stays disabled until the frame is connected and idle
        // again.
        ui.deleteDeviceChannelsButton->setEnabled(false);
        ui.deviceSegControl->setSelectedSegment(1);
        ui.deviceInfoTabView->setCurrentIndex(1);
    } else if (status == GXDevice::Connected) {
        ui.deviceSegControl->setEnabled(true);
        ui.changeSyncLocationSync->setEnabled(true);
        ui.syncModeAll->setEnabled(true);
        ui.syncModeChosen->setEnabled(true);
        // The list follows the mode button, so returning to idle does not open it for clicks while
        // "all" is chosen. The deletion list below works the same way.
        ui.syncListView->setEnabled(selectedTag(m_syncMode) == 1);
        ui.syncSwitch->setText(GXLocalized::text("Start"));
        ui.syncSwitch->setEnabled(true);
        ui.syncProgressBar->hide();
        ui.changeSyncLocationDelete->setEnabled(true);
        ui.deleteModeAll->setEnabled(true);
        ui.deleteModeChosen->setEnabled(true);
        ui.deviceChannelListView->setEnabled(selectedTag(m_deleteMode) == 1);
        ui.deleteDeviceChannelsButton->setEnabled(true);
    }
}

// ---------------------------------------------------------------------------
// Actions

void GXFramePagesController::connectDevice(const GXDevice::Ptr& device)
{
    // The cell names its frame; a call without one falls back on the topmost selected row.
    const GXDevice::Ptr frame = device ? device : deviceAtSelectedRow();
    if (frame && m_services.devices)
        m_services.devices->pairDevice(frame, this);
}

void GXFramePagesController::disconnectDevice()
{
    if (!m_services.devices)
        return;
    // The sidebar's frame comes first. The row selected in the frame list counts only while the
    // sidebar stands on that list, so a selection left behind on a page out of view does not
    // disconnect a frame.
    GXDevice::Ptr frame = m_sidebar.selectedFrame ? m_sidebar.selectedFrame() : nullptr;
    if (!frame && m_sidebar.frameListSelected && m_sidebar.frameListSelected())
        frame = deviceAtSelectedRow();
    if (frame)
        m_services.devices->disconnectDevice(frame);
}

void GXFramePagesController::disconnectDeviceFromEjectButton(const GXDevice::Ptr& device)
{
    if (device && m_services.devices)
        m_services.devices->disconnectDevice(device);
}

void GXFramePagesController::unpairDevice()
{
    if (!m_services.devices)
        return;
    // A frame chosen in the sidebar is unpaired alone. Otherwise the request covers all selected
    // rows of the frame list, and the array passed may be empty.
    if (GXDevice::Ptr frame = m_sidebar.selectedFrame ? m_sidebar.selectedFrame() : nullptr) {
        m_services.devices->unpairDevice(frame);
        return;
    }
    m_services.devices->unpairDevices(devicesAtSelectedRows());
}

void GXFramePagesController::handleDeviceDoubleAction()
{
    const GXDevice::Ptr frame = deviceAtSelectedRow();
    if (frame && m_sidebar.selectFrame)
        m_sidebar.selectFrame(frame);
}

// Two ways to rename: from the menu the sidebar's own name is edited in place, from the page the
// sheet opens and endRenameDevice finishes the work. Either way a frame that is syncing is refused
// with an alert first; a frame that is not syncable passes this check.
void GXFramePagesController::renameDevice(bool fromMenu)
{
    const GXDevice::Ptr frame =
        fromMenu ? (m_sidebar.selectedFrame ? m_sidebar.selectedFrame() : nullptr) : onlySelectedDevice();
    if (!frame)
        return;
    if (auto* syncable = dynamic_cast<GXSyncableDevice*>(frame.get()); syncable && syncable->isSyncing()) {
        GXRunAlertPanel(GXLocalized::applicationBundle(), QStringLiteral("UnableToRename"),
                        QStringLiteral("PlzCancelTheSyncOperationThenRename"), QStringLiteral("Ok"), std::nullopt,
                        std::nullopt);
        return;
    }
    if (fromMenu) {
        if (m_sidebar.editSelectedName)
            m_sidebar.editSelectedName();
        return;
    }
    m_renameUi->nameOfDevice->setText(frame->name());
    // Changing the parent resets the window flags and hides the widget, so the sheet flag is
    // passed along and show() comes last. The modality also has to be set while the sheet is
    // hidden to take effect.
    m_renameWindow->setParent(m_sheetParent, Qt::Sheet);
    m_renameWindow->setWindowModality(Qt::WindowModal);
    m_renameWindow->show();
}

// The sheet closes on either button, and only code 1 renames. The name goes to m_shownDevice, then
// into the saved list, the sidebar's row and the page's label, so that all of them agree.
void GXFramePagesController::endRenameDevice(int returnCode)
{
    m_renameWindow->hide();
    if (returnCode != 1 || !m_shownDevice)
        return;
    const QString name = m_renameUi->nameOfDevice->text();
    m_shownDevice->setName(name);
    if (m_services.devices && !m_services.devices->saveDevices())
        GXLOG("The frames' names could not be saved");
    if (m_sidebar.reloadFrame)
        m_sidebar.reloadFrame(m_shownDevice);
    m_infoUi->deviceInfoName->setText(name);
}

void GXFramePagesController::selectDeviceInfoTab(int segment)
{
    m_infoUi->deviceInfoTabView->setCurrentIndex(segment);
}

void GXFramePagesController::selectSyncMode(int tag)
{
    // The list opens or closes even when no frame is shown; only the saving needs a frame.
    m_infoUi->syncListView->setEnabled(tag == 1);
    if (!m_shownDevice)
        return;
    pw::Dictionary settings = syncSettings(m_shownDevice);
    // Only the mode is replaced. The chosen channels stay in the settings, so switching to "all"
    // and back keeps them.
    settings[QString::fromLatin1(kSyncModeKey)] = pw::Value(tag);
    storeSyncSettings(m_shownDevice, settings);
}

// Toggles one channel in two places that must agree: the row in m_channelsToSync, which draws the
// tick, and the uuid in the frame's settings, which survives a restart. With X saved, a click on
// Y's row makes the saved list X, Y; a second click takes it back to X.
void GXFramePagesController::checkSyncChannel(int row)
{
    // An invalid index has row -1.
    if (row < 0)
        return;
    if (m_shownDevice) {
        const auto channels = galleryChannels();
        const QString uuid = row < int(channels.size()) ? channels[row]->uuid() : QString();
        pw::Dictionary settings = syncSettings(m_shownDevice);
        const pw::Value record(settings);
        pw::Array candidates;
        if (const pw::Array* stored = record.arrayForKey(QString::fromLatin1(kSyncCandidateKey)))
            candidates = *stored;
        // The tick set decides the direction of the toggle, not the saved list.
        if (m_channelsToSync.count(row)) {
            m_channelsToSync.erase(row);
            const auto it = std::find(candidates.begin(), candidates.end(), pw::Value(uuid));
            if (it != candidates.end())
                candidates.erase(it);
        } else {
            m_channelsToSync.insert(row);
            if (std::find(candidates.begin(), candidates.end(), pw::Value(uuid)) != candidates.end())
                return; // already a candidate: nothing to save
            candidates.push_back(uuid);
        }
        settings[QString::fromLatin1(kSyncCandidateKey)] = pw::Value(std::move(candidates));
        // Handed to the frame before saveDevices below, so that the save includes it.
        m_shownDevice->setCache(settings);
    }
    if (m_services.devices && !m_services.devices->saveDevices())
        GXLOG("The frames' settings could not be saved");
    static_cast<CheckListModel*>(m_syncModel)->reload();
}

// One button both starts and stops. What it does depends on the frame's own isSyncing() and not on
// the button's text. With a sidebar callback set, the sidebar's frame is used, otherwise the shown
// one; no frame, or one that cannot sync, ends the call.
void GXFramePagesController::startStopSync()
{
    const GXDevice::Ptr frame = m_sidebar.selectedFrame ? m_sidebar.selectedFrame() : m_shownDevice;
    auto* syncable = dynamic_cast<GXSyncableDevice*>(frame.get());
    if (!syncable)
        return;
    if (syncable->isSyncing()) {
        syncable->stopSync();
    } else {
        // The gallery's files are on their way to another folder: nothing to send from.
        if (m_services.gallery && m_services.gallery->isMoving()) {
            GXRunAlertPanel(GXLocalized::applicationBundle(), std::nullopt, QStringLiteral("MyGalleryIsMoving"),
                            QStringLiteral("Ok"), std::nullopt, std::nullopt);
            return;
        }
        const auto channels = galleryChannels();
        // The flag true goes with the whole gallery, false with a selection.
        if (selectedTag(m_syncMode) == 0) {
            syncable->syncToDevice(channels, true);
        } else {
            std::vector<GXPLChannel::Ptr> chosen;
            // Rows past the end of the present channel list are skipped: rows 0 and 4 with 3
            // channels send channel 0 only.
            for (int row : m_channelsToSync) // ascending
                if (row < int(channels.size()))
                    chosen.push_back(channels[row]);
            syncable->syncToDevice(chosen, false);
        }
    }
    // Disabled after either request so that a second click cannot repeat it.
    // setupDevicePageByDevice enables it again when a started or finished notice arrives and the
    // status fits. The return for a moving gallery comes earlier and leaves the button usable.
    m_infoUi->syncSwitch->setEnabled(false);
}

void GXFramePagesController::selectDeleteMode(int tag)
{
    // Unlike the sync mode, this choice is not stored with the frame.
    m_infoUi->deviceChannelListView->setEnabled(tag == 1);
}

void GXFramePagesController::checkDeleteChannel(int row)
{
    if (row < 0)
        return;
    // erase() returns how many entries it removed. For an unticked row that is 0, so the row is
    // inserted; for a ticked row it is 1 and the tick is gone.
    if (!m_channelsToDelete.erase(row))
        m_channelsToDelete.insert(row);
    static_cast<CheckListModel*>(m_deleteModel)->reload();
}

void GXFramePagesController::startDeleteChannelsOnDevice()
{
    const GXDevice::Ptr frame = m_sidebar.selectedFrame ? m_sidebar.selectedFrame() : m_shownDevice;
    auto* syncable = dynamic_cast<GXSyncableDevice*>(frame.get());
    if (!syncable)
        return;
    // Fetched once, so the size check and the entries picked belong to the same list. The frame is
    // given whole entries, not just their names.
    const pw::Array entries = existedChannels();
    pw::Array chosen;
    if (selectedTag(m_deleteMode) == 0) {
        chosen = entries;
    } else {
        for (int row : m_channelsToDelete)
            if (row < int(entries.size()))
                chosen.push_back(entries[row]);
    }
    syncable->deleteFromDevice(chosen);
    // The numbers refer to the list as it was before the deletion; kept, they could mark other
    // channels once it becomes shorter. The table is asked again when DeviceSyncFinished arrives.
    m_channelsToDelete.clear();
}

// ---------------------------------------------------------------------------
// Notices

void GXFramePagesController::updateDeviceInfo(const pw::Notification& notice)
{
    const QString& name = notice.name;
    Ui::GXDeviceInfoPage& ui = *m_infoUi;
    // These two may concern a frame in the list that is not the shown one, so they are handled
    // before the check on the sender.
    if (name == QLatin1String("DeviceConnecting") || name == QLatin1String("DeviceConnectingFinished")) {
        m_listUi->deviceListView->viewport()->update();
        reloadFrameList();
        return;
    }
    // Everything below describes one frame: only the frame shown takes it.
    if (!isShownFrame(notice.object))
        return;
    const pw::Value info(notice.userInfo);
    if (name == QLatin1String("DeviceSync")) {
        // Each title is looked up inside the one before it, so an unknown channel leaves all three
        // empty, and a known channel with an unknown album leaves the last two empty. The text
        // keeps its slashes either way.
        QString channelTitle, albumTitle, photoTitle;
        if (m_services.gallery) {
            const auto channel = m_services.gallery->findChannelByUUID(info.stringForKey(QStringLiteral("channel")).value_or(QString()));
            if (channel) {
                channelTitle = channel->title();
                if (const auto album = channel->findAlbumByUUID(info.stringForKey(QStringLiteral("album")).value_or(QString()))) {
                    albumTitle = album->title();
                    if (const auto photo = album->findPhotoByUUID(info.stringForKey(QStringLiteral("photo")).value_or(QString())))
                        photoTitle = photo->title();
                }
            }
        }
        ui.deviceInfoStatus->setText(GXLog::format("%@ %@ / %@ / %@", QStringList{GXLocalized::text("Syncing:"), channelTitle,
                                                                                 albumTitle, photoTitle}));
        // A missing total or current counts as 0, the value the bar also has at the start of a
        // run.
        ui.syncProgressBar->setMaxValue(info.realForKey(QStringLiteral("total")).value_or(0));
        ui.syncProgressBar->setCurrentValue(info.realForKey(QStringLiteral("current")).value_or(0));
        ui.syncProgressBar->update();
    } else if (name == QLatin1String("DeviceSyncPaused")) {
        ui.deviceInfoStatus->setText(GXLocalized::text("Pausing"));
    } else if (name == QLatin1String("DeviceSyncStarted")) {
        // Cleared before the setup below shows the bar, so the figures of the previous run do not
        // appear.
        ui.syncProgressBar->setMaxValue(0);
        ui.syncProgressBar->setCurrentValue(0);
        ui.syncProgressBar->update();
        setupDevicePageByDevice(m_shownDevice);
        ui.deviceInfoStatus->setText(GXLocalized::text("PreparingForSyncing"));
    } else if (name == QLatin1String("DeviceSyncFinished")) {
        // Goes by the status the frame has at this moment: the controls open again only if it is
        // Connected by then. The list of channels on the frame is reloaded as well, since the job
        // may have changed it.
        setupDevicePageByDevice(m_shownDevice);
        ui.deviceInfoStatus->clear();
        ui.deleteStatus->clear();
        static_cast<CheckListModel*>(m_deleteModel)->reload();
    } else if (name == QLatin1String("DeviceDeleteChannel")) {
        const QString text = GXLog::format("%@ %@", QStringList{GXLocalized::text("Deleting"),
                                                                info.stringForKey(QStringLiteral("Name")).value_or(QString())});
        // The text goes to both labels, and DeviceSyncFinished clears both.
        ui.deviceInfoStatus->setText(text);
        ui.deleteStatus->setText(text);
    } else if (name == QLatin1String("DeviceInfoChanged")) {
        // Only this kind of frame has its card shown anew and the card rule applied again; for
        // others the labels and buttons stay as they are.
        if (!dynamic_cast<GXDeviceTiberne*>(m_shownDevice.get()))
            return;
        showTargets(m_shownDevice);
        applyCardRule(m_shownDevice);
    } else if (name == QLatin1String("DeviceChannelInfoChanged")) {
        static_cast<CheckListModel*>(m_deleteModel)->reload();
    }
}

void GXFramePagesController::displaySyncError(const pw::Notification& notice)
{
    // Shown whichever frame sent it, since there is no check against the shown frame. A notice
    // without a message gives an alert with empty text.
    const QString message = pw::Value(notice.userInfo).stringForKey(QStringLiteral("message")).value_or(QString());
    // Already a text to show: GXRunAlertPanel shows a message that is no key as it stands.
    GXRunAlertPanel(GXLocalized::applicationBundle(), std::nullopt, message, QStringLiteral("Ok"), std::nullopt,
                    std::nullopt);
}

void GXFramePagesController::displayConnectError(const pw::Notification& notice)
{
    const pw::Value info(notice.userInfo);
    // The notice carries a key. It is translated first and the name filled in afterwards, so each
    // language can place the name where it belongs: "Cannot reach %@" with the name Hall becomes
    // "Cannot reach Hall".
    const QString format = GXLocalized::text(info.stringForKey(QStringLiteral("message")).value_or(QString()));
    const QString frameName = info.stringForKey(QStringLiteral("name")).value_or(QString());
    // The frame's name fills the placeholder as it stands; it is never read as a format.
    const QString message = GXLog::format(format.toUtf8().constData(), QStringList{frameName});
    GXRunAlertPanel(GXLocalized::applicationBundle(), std::nullopt, message, QStringLiteral("Ok"), std::nullopt,
                    std::nullopt);
}
