#pragma once
// GXSettingsMenuController: the main window's playback and display settings
// menus (repeat mode, layout mode, smart zoom, turning pictures upright,
// the picture's date, slide interval, transition and channel timer) and the
// visibility rule of the frame menu. Each item stores its value (its tag)
// through the playback manager or the configuration store, which is the only
// state: each time a menu opens its check marks are set again from the stored
// values, so a change made elsewhere (the slide viewer, a frame) shows there.
// GexlanMain owns it and puts its menu into the menu bar.
//
// Threading: main thread only.

#include "services/GXHostServices.h"

#include <QObject>

#include <any>
#include <functional>

class QAction;
class QMenu;

class GXSettingsMenuController : public QObject {
    Q_OBJECT
public:
    // `sender` is the object the settings' notices name (GexlanMain).
    GXSettingsMenuController(const GXHostServices& services, const void* sender, QObject* parent = nullptr);
    ~GXSettingsMenuController() override;

    // The menus; settingMenu holds the others and the two items.
    QMenu* settingMenu() const { return m_settingMenu; }
    QMenu* repeatModeMenu() const { return m_repeatModeMenu; }
    QMenu* channelTimerMenu() const { return m_channelTimerMenu; }
    QMenu* slideShowIntervalMenu() const { return m_slideShowIntervalMenu; }
    QMenu* transitionMenu() const { return m_transitionMenu; }
    QMenu* modeMenu() const { return m_modeMenu; }
    QMenu* smartZoomAndFitMenu() const { return m_smartZoomAndFitMenu; }
    QAction* autoExifRotate() const { return m_autoExifRotate; }
    QAction* displayPhotoDate() const { return m_displayPhotoDate; }

    // The frame menu, whose item with tag 1 shows only for a selected frame:
    // the sidebar's item is a frame, or the frame-list root with a row of the
    // frame table selected.
    void setPairMenu(QMenu* pairMenu, std::function<std::any()> effectiveFunctionViewItem,
                     std::function<bool()> deviceRowSelected);
    static bool pairItemShown(const std::any& effectiveFunctionViewItem, bool deviceRowSelected);

    // Sets the check marks (and the frame item) of the menu that opens.
    void menuWillOpen(QMenu* menu);

    // The actions; each takes its value from the item's tag.
    void changeRepeatMode(QAction* sender);
    void changeRenderMode(QAction* sender);
    void changeSmartZoomInMode(QAction* sender);
    void toggleExifRotate();
    void toggleDateDisplay();
    void setSlideShowInterval(QAction* sender);
    void setTransitionIndex(QAction* sender);
    void setChannelTimer(QAction* sender);

private:
    QMenu* addSubmenu(const char* titleKey);

    const GXHostServices& m_services;
    const void* m_sender;
    QMenu* m_settingMenu = nullptr;
    QMenu* m_repeatModeMenu = nullptr;
    QMenu* m_channelTimerMenu = nullptr;
    QMenu* m_slideShowIntervalMenu = nullptr;
    QMenu* m_transitionMenu = nullptr;
    QMenu* m_modeMenu = nullptr;
    QMenu* m_smartZoomAndFitMenu = nullptr;
    QAction* m_autoExifRotate = nullptr;
    QAction* m_displayPhotoDate = nullptr;
    QMenu* m_pairMenu = nullptr;
    std::function<std::any()> m_effectiveFunctionViewItem;
    std::function<bool()> m_deviceRowSelected;
};
