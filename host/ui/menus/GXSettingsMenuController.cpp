/*
 * Builds the settings menu and connects it in both directions. A chosen item runs an action
 * method, which passes the item's tag, or a plain toggle, to the playback manager or to
 * GXSettingsActions. A menu about to show runs menuWillOpen, which reads the stored value back and
 * sets the check marks. The frame menu comes from outside through setPairMenu and shares that
 * second path, with callbacks that tell what is selected at that moment.
 */
#include "ui/menus/GXSettingsMenuController.h"

#include "ui/common/GXLocalized.h"
#include "ui/menus/GXSettingsActions.h"
#include "ui/menus/GXValueMenu.h"

#include "config/GXConfigurationManager.h"
#include "frame-link/GXDevice.h"
#include "platform/Value.h"
#include "playback/GXPlaybackManager.h"

#include <QAction>
#include <QMenu>

GXSettingsMenuController::GXSettingsMenuController(const GXHostServices& services, const void* sender, QObject* parent)
    : QObject(parent), m_services(services), m_sender(sender)
{
    // Created before any addSubmenu call, which adds to it. It has no parent widget, so the
    // destructor deletes it.
    m_settingMenu = new QMenu(GXLocalized::text("Settings"));
    m_repeatModeMenu = addSubmenu("Repeat");
    GXValueMenu::fill(*m_repeatModeMenu, GXValueMenu::repeatModes(), [this](QAction* item) { changeRepeatMode(item); });
    m_modeMenu = addSubmenu("Layout");
    GXValueMenu::fill(*m_modeMenu, GXValueMenu::renderModes(), [this](QAction* item) { changeRenderMode(item); });
    m_smartZoomAndFitMenu = addSubmenu("Smart Zoom");
    GXValueMenu::fill(*m_smartZoomAndFitMenu, GXValueMenu::smartZoomModes(),
                      [this](QAction* item) { changeSmartZoomInMode(item); });
    // This item and the next are switches: their handlers ignore the tag, so 0 carries no value
    // here.
    m_autoExifRotate = GXValueMenu::addItem(*m_settingMenu, "Auto Rotate", 0, [this](QAction*) { toggleExifRotate(); });
    m_displayPhotoDate =
        GXValueMenu::addItem(*m_settingMenu, "Show Photo Date", 0, [this](QAction*) { toggleDateDisplay(); });
    m_settingMenu->addSeparator();
    m_slideShowIntervalMenu = addSubmenu("Slide Interval");
    GXValueMenu::fill(*m_slideShowIntervalMenu, GXValueMenu::slideShowIntervals(),
                      [this](QAction* item) { setSlideShowInterval(item); });
    m_transitionMenu = addSubmenu("Transition");
    GXValueMenu::fill(*m_transitionMenu, GXValueMenu::transitions(), [this](QAction* item) { setTransitionIndex(item); });
    m_channelTimerMenu = addSubmenu("Channel Timer");
    GXValueMenu::fill(*m_channelTimerMenu, GXValueMenu::channelTimers(), [this](QAction* item) { setChannelTimer(item); });

    // Submenus announce their own opening, so every one is connected and not just the top menu.
    // The menu is captured by value because the loop variable changes.
    for (QMenu* menu : {m_settingMenu, m_repeatModeMenu, m_modeMenu, m_smartZoomAndFitMenu, m_slideShowIntervalMenu,
                        m_transitionMenu, m_channelTimerMenu})
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuWillOpen(menu); });
}

GXSettingsMenuController::~GXSettingsMenuController()
{
    // The submenus and items are children of this menu and go with it.
    delete m_settingMenu;
}

QMenu* GXSettingsMenuController::addSubmenu(const char* titleKey)
{
    return m_settingMenu->addMenu(GXLocalized::text(titleKey));
}

void GXSettingsMenuController::setPairMenu(QMenu* pairMenu, std::function<std::any()> effectiveFunctionViewItem,
                                           std::function<bool()> deviceRowSelected)
{
    // The callbacks are kept and asked again at each opening, so the frame item follows the
    // current selection. Either may be empty; menuWillOpen then takes it as no item or no selected
    // row.
    m_pairMenu = pairMenu;
    m_effectiveFunctionViewItem = std::move(effectiveFunctionViewItem);
    m_deviceRowSelected = std::move(deviceRowSelected);
    if (pairMenu)
        connect(pairMenu, &QMenu::aboutToShow, this, [this, pairMenu] { menuWillOpen(pairMenu); });
}

bool GXSettingsMenuController::pairItemShown(const std::any& item, bool deviceRowSelected)
{
    // The pointer form of any_cast gives null for another type instead of throwing, so the types
    // can be tried in turn. A device pointer that is itself null counts as no frame.
    if (const auto* device = std::any_cast<GXDevice::Ptr>(&item))
        return bool(*device);
    // The root entry stands for the whole list, so it needs a selected table row as well: tag
    // "DeviceList" with a row gives true, without a row false. An empty item or one of another
    // type ends at the false below.
    if (const auto* root = std::any_cast<pw::Value>(&item))
        return (*root)["tag"] == pw::Value(QStringLiteral("DeviceList")) && deviceRowSelected;
    return false;
}

// ---------------------------------------------------------------------------
// Check marks

void GXSettingsMenuController::menuWillOpen(QMenu* menu)
{
    GXPlaybackManager& playback = *m_services.playback;
    GXConfigurationManager& configuration = *m_services.configuration;
    if (menu == m_settingMenu) {
        // Sets the mark from the store, overriding the flip that Qt makes when a checkable item is
        // chosen.
        m_autoExifRotate->setChecked(playback.rotateMode() == 1);
        m_displayPhotoDate->setChecked(configuration.isDateTimeDisplayEnabled());
    } else if (menu && menu == m_pairMenu) {
        const bool shown = pairItemShown(m_effectiveFunctionViewItem ? m_effectiveFunctionViewItem() : std::any(),
                                         m_deviceRowSelected && m_deviceRowSelected());
        if (QAction* item = GXValueMenu::itemWithTag(*m_pairMenu, 1))
            item->setVisible(shown);
    } else if (menu == m_repeatModeMenu) {
        const QList<QAction*> items = m_repeatModeMenu->actions();
        const int mode = playback.repeatMode();
        // The playback manager's modes are one higher than this menu's tags: mode 1 marks the
        // first item (tag 0) and mode 2 the second (tag 1). That is why items are picked by place
        // and not by checkItemWithTag. With any other mode the marks stay as they were.
        if (items.size() >= 2 && (mode == 1 || mode == 2)) {
            items[0]->setChecked(mode == 1);
            items[1]->setChecked(mode == 2);
        }
    } else if (menu == m_slideShowIntervalMenu) {
        // The interval is cut to whole seconds to compare with the tags: 5.0 marks "5 Seconds",
        // while 7.0 matches no item and leaves the menu without a mark.
        GXValueMenu::checkItemWithTag(*menu, int(playback.slideShowTimeInterval()));
    } else if (menu == m_channelTimerMenu) {
        GXValueMenu::checkItemWithTag(*menu, int(playback.channelTimer()));
    } else if (menu == m_modeMenu) {
        GXValueMenu::checkItemWithTag(*menu, playback.renderMode());
    } else if (menu == m_smartZoomAndFitMenu) {
        GXValueMenu::checkItemWithTag(*menu, configuration.smartZoomInMode());
    } else if (menu == m_transitionMenu) {
        GXValueMenu::checkItemWithTag(*menu, GXSettingsActions::transitionIndex(m_services));
    }
}

// ---------------------------------------------------------------------------
// Actions

void GXSettingsMenuController::changeRepeatMode(QAction* sender)
{
    // A null item reads as tag 0 and so repeats all channels.
    if (GXValueMenu::tag(sender) == 0)
        m_services.playback->repeatAllChannels();
    else
        m_services.playback->repeatCurrentChannel();
}

void GXSettingsMenuController::changeRenderMode(QAction* sender)
{
    m_services.playback->setRenderMode(GXValueMenu::tag(sender));
}

void GXSettingsMenuController::changeSmartZoomInMode(QAction* sender)
{
    GXSettingsActions::setSmartZoomInMode(m_services, GXValueMenu::tag(sender), m_sender);
}

void GXSettingsMenuController::toggleExifRotate()
{
    GXSettingsActions::changeRotateMode(m_services);
}

void GXSettingsMenuController::toggleDateDisplay()
{
    GXSettingsActions::toggleDateTimeDisplay(m_services, m_sender);
}

void GXSettingsMenuController::setSlideShowInterval(QAction* sender)
{
    // The tag is a number of seconds, 120 for "2 Minutes".
    m_services.playback->setSlideShowInterval(double(GXValueMenu::tag(sender)), m_sender);
}

void GXSettingsMenuController::setTransitionIndex(QAction* sender)
{
    // "Random" passes -1 through unchanged, so the index can be negative.
    GXSettingsActions::setTransitionIndex(m_services, GXValueMenu::tag(sender), m_sender);
}

void GXSettingsMenuController::setChannelTimer(QAction* sender)
{
    m_services.playback->setChannelTimer(double(GXValueMenu::tag(sender)));
}
