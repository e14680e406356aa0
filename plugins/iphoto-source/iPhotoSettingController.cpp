/*
 * Fills a settings window from a channel's stored settings and turns the user's choices back into
 * settings when the window is finished. loadLibrary reads the entries and drops the checks,
 * setInfo checks rows by their stored IDs, and apply translates the checked rows into IDs for the
 * result selector. Checks are kept as row numbers, so they hold only for the entry lists they were
 * made on, and loading has to come before setInfo. The list models take their rows from the table
 * methods here, and reloadLists tells them that something changed.
 */
#include "iPhotoSettingController.h"

#include "PTTexts.h"
#include "ui_MainSetting.h"

#include "PTCheckListModel.h"
#include "PTCheckListTable.h"
#include "PTFolderChooser.h"
#include "PTFoldOut.h"
#include "PTHomePath.h"
#include "PTLocalizedWidgets.h"
#include "PTSettingValues.h"
#include "PTWizardPages.h"
#include "PTiPhoto.h"

#include <algorithm>
#include <QButtonGroup>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>

iPhotoSettingController::iPhotoSettingController(const pw::Bundle* bundle)
    : m_bundle(bundle), m_ui(std::make_unique<Ui::MainSetting>())
{
    m_window = new QWidget(nullptr, Qt::Window);
    Ui::MainSetting& ui = *m_ui;
    ui.setupUi(m_window);
    PTLocalizedWidgets::localize(m_window, m_bundle);
    // Has to run before button(0) is asked for below: Qt gives buttons added without an ID
    // negative ones, from -2 down, and checkedTag and selectTag count on 0 and 1.
    for (QButtonGroup* group : {ui.checkMode, ui.eCheckMode, ui.playMode})
        PTWizardPages::idsFromTags(group);

    // Names from the library show as they are written (the cell draws plain text).
    auto modelOf = [this](const QObject* table, const char* titleKey) {
        // The captured table pointer tells the shared data source which list is meant. The models
        // belong to this object, so the captured this stays valid for them.
        return std::make_unique<PTCheckListModel>(
            [this, table] { return numberOfRowsInTableView(table); },
            [this, table](int row) { return tableViewObjectValue(table, QStringLiteral("title"), row).toString(); },
            [this, table](int row) { return tableViewObjectValue(table, QStringLiteral("checkbox"), row).toInt() != 0; },
            localized(titleKey));
    };
    m_albumModel = modelOf(ui.albumList, "AlbumColumn");
    m_eventModel = modelOf(ui.eventList, "EventColumn");
    const std::pair<PTCheckListTable*, PTCheckListModel*> lists[] = {{ui.albumList, m_albumModel.get()},
                                                                      {ui.eventList, m_eventModel.get()}};
    for (const auto& [table, model] : lists) {
        // The model comes first: the header has no section to size until a model gives it columns.
        table->setModel(model);
        table->setTitleColumn(PTCheckListModel::kTitleColumn);
        table->horizontalHeader()->setSectionResizeMode(PTCheckListModel::kCheckColumn, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setStretchLastSection(true);
    }
    // Only a click in the check column changes a check; one on the title does not. checkAlbum does
    // not look at the mode: the list is disabled while all albums are chosen, and a disabled
    // widget gets no clicks.
    connect(ui.albumList, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == PTCheckListModel::kCheckColumn)
            checkAlbum(index.row());
    });
    connect(ui.eventList, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == PTCheckListModel::kCheckColumn)
            checkEvent(index.row());
    });

    PTWizardPages::styleAsLink(ui.settingModeSwitch, false, 12);

    connect(ui.finishButton, &QPushButton::clicked, this, [this] { apply(); });
    connect(ui.cancelButton, &QPushButton::clicked, this, [this] { close(); });
    connect(ui.settingModeSwitch, &QPushButton::clicked, this, [this] { toggleSettingMode(); });
    connect(ui.resetChannelName, &QPushButton::clicked, this, [this] { resetChannelName(); });
    connect(ui.browseLibrary, &QPushButton::clicked, this, [this] { browseLibrary(); });
    // idClicked comes from a click, not from setChecked, so code that selects a button has to call
    // setAlbumCheckMode or setEventCheckMode itself.
    connect(ui.checkMode, &QButtonGroup::idClicked, this, [this] { setAlbumCheckMode(); });
    connect(ui.eCheckMode, &QButtonGroup::idClicked, this, [this] { setEventCheckMode(); });
    // Finish answers the Return key of the name field; in the folder field
    // Return reads the library named there.
    connect(ui.channelName, &QLineEdit::returnPressed, this, [this] { m_ui->finishButton->click(); });
    // editingFinished also comes when the field merely loses the focus. Without the comparison,
    // leaving the field unchanged would read the library again and drop the checks.
    connect(ui.libraryFolder, &QLineEdit::editingFinished, this, [this] {
        if (m_ui->libraryFolder->text() != m_loadedFolder)
            loadLibrary();
    });

    // Each of the three groups needs a button with ID 0 in the Designer file; the pointer is used
    // unchecked.
    ui.checkMode->button(0)->setChecked(true);
    ui.eCheckMode->button(0)->setChecked(true);
    ui.playMode->button(0)->setChecked(true);
    setAlbumCheckMode();
    setEventCheckMode();

    // Hidden before adjustSize, so that the window takes its folded size and is centred with it.
    ui.advancedSetting->hide();
    ui.settingModeSwitch->setChecked(false);
    m_window->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

iPhotoSettingController::~iPhotoSettingController()
{
    // The window has no Qt parent, so it is deleted here. This runs before the members are
    // destroyed, so the tables go while the models they show still exist.
    delete m_window;
}

QString iPhotoSettingController::localized(const char* key) const
{
    return PTTexts::localized(m_bundle, key);
}

void iPhotoSettingController::setResultDelegate(ResultSelector selector)
{
    m_selector = std::move(selector);
}

QWidget* iPhotoSettingController::mainWindow()
{
    return m_window;
}

// The order matters: the folder field decides what loadLibrary reads, loadLibrary clears the
// checks, and setInfo can check only rows that are loaded. The last reload shows the checks that
// setInfo made after loadLibrary's own reload.
void iPhotoSettingController::showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName)
{
    // The library this channel reads, or the one the preferences name.
    const QString chosen = userInfo ? PTSettingValues::string(*userInfo, PTiPhoto::kLibraryPathKey) : QString();
    // A folder found through the preferences becomes ordinary text in the field, so finishing
    // stores it with the channel unless the field is emptied.
    m_ui->libraryFolder->setText(chosen.isEmpty() ? iPhoto::libraryFolder().value_or(QString()) : chosen);
    loadLibrary();
    setInfo(userInfo, channelName);
    PTWizardPages::showInFront(m_window);
    reloadLists();
}

void iPhotoSettingController::close()
{
    m_window->hide();
}

void iPhotoSettingController::loadLibrary()
{
    // Noted before the reading, so a folder that fails is not tried again each time the field
    // loses the focus.
    m_loadedFolder = m_ui->libraryFolder->text();
    m_albums.clear();
    m_events.clear();
    // The checks are row numbers of the old lists and would point at other entries, or past the
    // end, in the new ones.
    m_selectedAlbums.clear();
    m_selectedEvents.clear();
    // If either step fails, both lists stay empty and the window can still be used.
    if (const std::optional<QString> folder = iPhoto::libraryFolder(m_loadedFolder)) {
        if (const std::optional<pw::Dictionary> albumData = iPhoto::albumData(*folder)) {
            m_albums = iPhoto::albums(*albumData);
            m_events = iPhoto::events(*albumData);
        }
    }
    reloadLists();
}

void iPhotoSettingController::reloadLists()
{
    m_albumModel->reload();
    m_eventModel->reload();
}

void iPhotoSettingController::setDefaultValue()
{
    m_ui->channelName->setText(QString::fromLatin1(PTiPhoto::kDefaultChannelName));
    m_selectedAlbums.clear();
    m_selectedEvents.clear();
}

// Matches by ID and not by position, so entries that moved in the library keep their checks. IDs
// that are gone are dropped. With the entries 3, 5, 7 and the stored IDs 7, 3, the rows become 0
// and 2.
void iPhotoSettingController::checkRows(const std::vector<iPhoto::Entry>& entries, const std::vector<int64_t>& ids,
                                        std::set<int>& rows)
{
    rows.clear();
    for (size_t row = 0; row < entries.size(); ++row) {
        if (std::find(ids.begin(), ids.end(), entries[row].id) != ids.end())
            rows.insert(int(row));
    }
}

void iPhotoSettingController::setInfo(const pw::Dictionary* settings, const QString& channelName)
{
    // isHidden and not isVisible: before the window is shown, isVisible is false for every widget
    // in it, even for an unfolded part.
    if (!m_ui->advancedSetting->isHidden()) {
        const bool animated = PTFoldOut::isAnimated();
        // The animation switch is static and not this window's own, so its former value is put
        // back after folding.
        PTFoldOut::setAnimated(false);
        m_ui->settingModeSwitch->setChecked(false);
        toggleSettingMode();
        PTFoldOut::setAnimated(animated);
    }
    if (!settings) {
        setDefaultValue();
        return;
    }
    // A null name leaves name, modes and checks as they are; an empty but non-null name goes on.
    if (channelName.isNull())
        return;
    m_ui->channelName->setText(channelName);
    selectTag(m_ui->checkMode, PTSettingValues::integer(*settings, PTiPhoto::kAlbumCheckModeKey));
    setAlbumCheckMode();
    checkRows(m_albums, PTiPhoto::integerListSetting(*settings, PTiPhoto::kAlbumIDsKey), m_selectedAlbums);
    selectTag(m_ui->eCheckMode, PTSettingValues::integer(*settings, PTiPhoto::kEventCheckModeKey));
    setEventCheckMode();
    checkRows(m_events, PTiPhoto::integerListSetting(*settings, PTiPhoto::kEventIDsKey), m_selectedEvents);
    selectTag(m_ui->playMode, PTSettingValues::integer(*settings, PTiPhoto::kPlayModeKey));
}

int iPhotoSettingController::checkedTag(const QButtonGroup* group)
{
    // checkedId is -1 when no button is checked, which counts as 0 here.
    return group->checkedId() == 1 ? 1 : 0;
}

void iPhotoSettingController::selectTag(QButtonGroup* group, int64_t tag)
{
    // Any stored number other than 1 selects button 0, so a value of 5 does not leave the group
    // without a choice.
    if (QAbstractButton* button = group->button(tag == 1 ? 1 : 0))
        button->setChecked(true);
}

void iPhotoSettingController::toggleSettingMode()
{
    PTFoldOut::followSwitch(m_window, m_ui->settingModeSwitch, m_ui->advancedSetting, localized("HideOptions"),
                            localized("ShowOptions"));
}

void iPhotoSettingController::resetChannelName()
{
    m_ui->channelName->setText(QString::fromLatin1(PTiPhoto::kDefaultChannelName));
}

void iPhotoSettingController::setAlbumCheckMode()
{
    m_ui->albumList->setEnabled(checkedTag(m_ui->checkMode) == 1);
}

void iPhotoSettingController::setEventCheckMode()
{
    m_ui->eventList->setEnabled(checkedTag(m_ui->eCheckMode) == 1);
}

void iPhotoSettingController::checkAlbum(int row)
{
    if (row < 0 || size_t(row) >= m_albums.size())
        return;
    // erase returns how many it removed: 1 for a checked row, which is then done, and 0 for an
    // unchecked one, which is inserted.
    if (!m_selectedAlbums.erase(row))
        m_selectedAlbums.insert(row);
    reloadLists();
}

void iPhotoSettingController::checkEvent(int row)
{
    if (row < 0 || size_t(row) >= m_events.size())
        return;
    if (!m_selectedEvents.erase(row))
        m_selectedEvents.insert(row);
    reloadLists();
}

void iPhotoSettingController::browseLibrary()
{
    PTFolderChooser::open(m_window, PTHomePath::expand(m_ui->libraryFolder->text()),
                          [this](int returnCode, const QString& folder) { libraryPanelDidEnd(returnCode, folder); });
}

void iPhotoSettingController::libraryPanelDidEnd(int returnCode, const QString& chosenFolder)
{
    if (returnCode != 1 || chosenFolder.isEmpty())
        return;
    // setText does not send editingFinished, so the library is read by hand. Choosing the same
    // folder again also reads it anew and drops the checks.
    m_ui->libraryFolder->setText(QDir::cleanPath(chosenFolder));
    loadLibrary();
}

int iPhotoSettingController::numberOfRowsInTableView(const QObject* tableView) const
{
    if (tableView == m_ui->albumList)
        return int(m_albums.size());
    if (tableView == m_ui->eventList)
        return int(m_events.size());
    return 0;
}

QVariant iPhotoSettingController::tableViewObjectValue(const QObject* tableView, const QString& columnIdentifier,
                                                       int row) const
{
    const bool albums = tableView == m_ui->albumList;
    // A table that is neither list gets m_events here, but the next check returns before entries
    // is used.
    const std::vector<iPhoto::Entry>& entries = albums ? m_albums : m_events;
    if (tableView != m_ui->albumList && tableView != m_ui->eventList)
        return {};
    if (row < 0 || size_t(row) >= entries.size())
        return {};
    if (columnIdentifier == QLatin1String("title"))
        return entries[size_t(row)].name;
    // The model's check function reads this with toInt. The empty QVariant of an unknown row or
    // column gives 0 there, so it counts as unchecked.
    if (columnIdentifier == QLatin1String("checkbox"))
        return (albums ? m_selectedAlbums : m_selectedEvents).count(row) ? 1 : 0;
    return {};
}

void iPhotoSettingController::apply()
{
    if (m_ui->channelName->text().isEmpty()) {
        PTTexts::alert(m_bundle, QStringLiteral("ChannelNameNotSet"), QStringLiteral("PleaseSetChannelName"));
        // The window stays open, with everything entered, until there is a name.
        return;
    }
    if (m_selector) {
        // Rows index the entries unchecked. This holds because checkRows, checkAlbum and
        // checkEvent insert only rows that exist, and loadLibrary clears rows and entries
        // together. Entries 3, 5, 7 with rows 0 and 2 give the IDs 3 and 7.
        auto idsOf = [](const std::vector<iPhoto::Entry>& entries, const std::set<int>& rows) {
            pw::Array ids(rows.size());
            size_t i = 0;
            for (int row : rows) // a set goes in row order
                ids[i++] = pw::Value(entries[size_t(row)].id);
            return ids;
        };
        pw::Dictionary settings;
        const int albumMode = checkedTag(m_ui->checkMode);
        settings[QString::fromLatin1(PTiPhoto::kAlbumCheckModeKey)] = albumMode;
        // The IDs are written only when some albums are chosen; checks made before switching back
        // to all are not stored.
        if (albumMode == 1)
            settings[QString::fromLatin1(PTiPhoto::kAlbumIDsKey)] = idsOf(m_albums, m_selectedAlbums);
        const int eventMode = checkedTag(m_ui->eCheckMode);
        settings[QString::fromLatin1(PTiPhoto::kEventCheckModeKey)] = eventMode;
        if (eventMode == 1)
            settings[QString::fromLatin1(PTiPhoto::kEventIDsKey)] = idsOf(m_events, m_selectedEvents);
        settings[QString::fromLatin1(PTiPhoto::kPlayModeKey)] = checkedTag(m_ui->playMode);
        // An empty field writes none: the channel then follows the preferences.
        const QString folder = m_ui->libraryFolder->text().trimmed();
        // Stored as typed, so "~/" stays in the settings and is expanded at each reading by
        // iPhoto::libraryFolder.
        if (!folder.isEmpty())
            settings[QString::fromLatin1(PTiPhoto::kLibraryPathKey)] = folder;
        m_selector(settings, m_ui->channelName->text());
    }
    close();
}
