#pragma once
// GXPictrovePlugInController: the add-channel panel. It lists the loaded
// source plug-ins with the description of the one selected; confirming hands
// the chosen plug-in a new channel to set up in its own settings window and
// closes the panel. Whatever a plug-in's settings window finishes, for a new
// channel or an edited one, comes back here: the channel is bound to the
// plug-in, given to the channel manager and, when new, added to the group that
// was selected when the panel was opened. GexlanMain owns it.
//
// Threading: main thread only (the panel, the plug-ins' settings windows and
// their results).

#include "channels/GXPlaylist.h"
#include "pictrove/GXPictrove.h"
#include "services/GXHostServices.h"

#include <QObject>

#include <memory>

class QModelIndex;
class QWidget;
namespace Ui {
class GXPictrovePlugInPanel;
}

class GXPictrovePlugInController : public QObject, public GXSettingsDelegate {
    Q_OBJECT
public:
    explicit GXPictrovePlugInController(const GXHostServices& services, QObject* parent = nullptr);
    ~GXPictrovePlugInController() override;

    // Shows the panel (not modal); a new channel will join `playlist` (none: All Channels only).
    void openPanel(const GXPlaylist::Ptr& playlist);
    GXPlaylist::Ptr playlist() const { return m_playlist; }
    void setPlaylist(GXPlaylist::Ptr playlist) { m_playlist = std::move(playlist); }

    // With exactly one plug-in selected: its settings for a new channel, and the panel closes.
    void showPlugInSettings();
    void clostPanel();
    // The plug-in's settings window for a channel (none: a new one).
    void showChannelSetting(const std::shared_ptr<GXPictrove>& plugIn, GXChannelInfo::Ptr channelInfo);
    // The plug-in's result.
    void settingDidEnd(GXChannelInfo::Ptr newInfo, GXPictrove* sender) override;

    QWidget* window() const { return m_window; }
    Ui::GXPictrovePlugInPanel& ui() const { return *m_ui; }

private:
    void tableViewSelectionDidChange();
    std::vector<std::shared_ptr<GXPictrove>> selectedPlugIns() const;

    const GXHostServices& m_services;
    QWidget* m_window = nullptr;
    std::unique_ptr<Ui::GXPictrovePlugInPanel> m_ui;
    GXPlaylist::Ptr m_playlist;
};
