#pragma once
// iphoto-source's settings window (the Designer file "MainSetting"): the
// library folder, the channel name and, folded away, the choice of all or
// some events and albums and the play order. The lists are read from the
// library at every opening and whenever another library folder is chosen.
// Finishing hands the settings and the name to the principal class.
//
// Owned by PTiPhoto; main thread only.

#include "iPhoto.h"

#include "PTSettingController.h"

#include "platform/Bundle.h"

#include <QObject>
#include <QString>

#include <memory>
#include <set>
#include <vector>

namespace Ui {
class MainSetting;
}

class PTCheckListModel;
class QButtonGroup;
class QWidget;
class PTCheckListTable;

class iPhotoSettingController : public QObject, public PTSettingController {
    Q_OBJECT
public:
    explicit iPhotoSettingController(const pw::Bundle* bundle);
    ~iPhotoSettingController() override;

    void setResultDelegate(ResultSelector selector) override;
    QWidget* mainWindow() override;
    void showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName) override;
    void close() override;

    void setInfo(const pw::Dictionary* settings, const QString& channelName);
    void setDefaultValue();

    // Actions.
    void apply();
    void toggleSettingMode();
    void resetChannelName();
    void setAlbumCheckMode();
    void setEventCheckMode();
    void checkAlbum(int row);
    void checkEvent(int row);
    void browseLibrary();
    // The end of the folder chooser: 1 is OK.
    void libraryPanelDidEnd(int returnCode, const QString& chosenFolder);
    // Reads the lists from the library in the folder field; the checks go.
    void loadLibrary();

    // Table data source of both lists: "title" or "checkbox".
    int numberOfRowsInTableView(const QObject* tableView) const;
    QVariant tableViewObjectValue(const QObject* tableView, const QString& columnIdentifier, int row) const;

    // What the tests look at.
    Ui::MainSetting& ui() const { return *m_ui; }
    const std::vector<iPhoto::Entry>& albums() const { return m_albums; }
    const std::vector<iPhoto::Entry>& events() const { return m_events; }
    const std::set<int>& selectedAlbums() const { return m_selectedAlbums; }
    const std::set<int>& selectedEvents() const { return m_selectedEvents; }

private:
    QString localized(const char* key) const;
    void reloadLists();
    void checkRows(const std::vector<iPhoto::Entry>& entries, const std::vector<int64_t>& ids, std::set<int>& rows);
    static int checkedTag(const QButtonGroup* group);
    static void selectTag(QButtonGroup* group, int64_t tag);

    const pw::Bundle* m_bundle; // the plug-in's, lives as long as PTiPhoto
    std::unique_ptr<Ui::MainSetting> m_ui;
    QWidget* m_window = nullptr;
    ResultSelector m_selector;
    std::unique_ptr<PTCheckListModel> m_albumModel;
    std::unique_ptr<PTCheckListModel> m_eventModel;

    std::vector<iPhoto::Entry> m_albums;
    std::vector<iPhoto::Entry> m_events;
    std::set<int> m_selectedAlbums;
    std::set<int> m_selectedEvents;
    QString m_loadedFolder; // the folder field's text the lists were read for
};
