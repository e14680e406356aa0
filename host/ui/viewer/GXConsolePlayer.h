#pragma once
// GXConsolePlayer: the slide viewer. It shows the running slide show in a
// window of its own, 5:3 landscape or 3:5 portrait, or full screen, with a
// control panel under the slide and the on-screen display over it. It is a
// display registered with the display registry for as long as it lives (the
// application's life), so it receives every slide, the playing state and the
// on-screen messages whether its window is open or not. Everything the user
// asks of it (buttons, menus, keys, mouse) becomes a call of the playback
// manager or the configuration store: the viewer keeps no playback state of
// its own. GexlanMain makes and owns it; it owns its views (its interface
// file), its menus and its two windows.
//
// Threading: made, used and destroyed on the main thread. The display
// operations arrive on the display registry's thread: the slide is composed
// from there by the slide view's thread, and the window title, the play/pause
// buttons and the on-screen display are handed to the main thread without
// waiting, in arrival order. `m_composerLock` guards the current composer.

#include "ui/viewer/GXConsolePlayerWindow.h"
#include "ui/viewer/GXFSConsolePlayerWindow.h"

#include "composer/GXContentComposer.h"
#include "playback/GXTerminal.h"
#include "platform/NotificationCenter.h"
#include "services/GXHostServices.h"

#include "ui_GXConsolePlayer.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class GXCPButton;
class QAction;
class QMenu;

class GXConsolePlayer : public QObject, public GXPlayerWindowDelegate {
    Q_OBJECT
public:
    static constexpr float kLandscapeRatio = 1.6666666f;
    static constexpr float kPortraitRatio = 0.6f;
    static constexpr int kMinimumWidth = 216;
    static constexpr int kWideButtonPanelWidth = 600;
    static constexpr int kMiddleButtonPanelWidth = 432;
    static constexpr double kFSControlPanelOpacity = 0.85;
    static constexpr double kFSPanelAnimationSeconds = 0.25;
    static constexpr const char* kWindowTitle = "Pellwick Photo Viewer";
    static constexpr const char* kWindowTitleWithChannel = "Pellwick Photo Viewer - %1";

    // The window levels of the window system, by their names there.
    enum class WindowLevel { Normal, Status, PopUpMenu };
    // A number from the process's one random generator.
    using RandomSource = std::function<long()>;

    // Sets itself up: registers as a display, observes the viewer notices,
    // shapes the slide area from "Direction" and builds its menus. No window yet.
    explicit GXConsolePlayer(const GXHostServices& services, QObject* parent = nullptr);
    ~GXConsolePlayer() override;

    void setRandomSource(RandomSource random) { m_random = std::move(random); }
    // How long the window takes to grow or shrink for the control panel (0: at once).
    void setAnimationDuration(double seconds) { m_animationSeconds = seconds; }
    // The window's resizing under way, if any (tests step it).
    QVariantAnimation* resizeAnimation() const { return m_resizeAnimation; }

    // The display operations (display registry's thread).
    void showContent(const GXTerminalContent::Ptr& content);
    void setPlayingState(bool playing);
    void setOSDWithOPType(GXTerminal::OPType opType, const QString& message);
    // The object registered with the display registry.
    std::shared_ptr<GXTerminal> display() const;

    // Operations of the other parts (main thread).
    // Opens the viewer's window, or makes it anew at the same top-left corner when open.
    void show();
    void toggleFullScreen();
    int transitionIndex() const;
    bool isOpened() const;

    // Actions of the buttons, menu items and notices.
    void toggleOpen();
    void expand() { expandControlPanel(false); }
    void collapse() { collapseControlPanel(false); }
    void toggleControlPanel();
    void toggleDirection();
    void gotoURL();
    void leftRotate();
    void rightRotate();
    void toggleSlideShow();
    void refresh(const void* sender);
    void changeRepeatMode();
    void repeatAllChannels();
    void repeatCurrentChannel();
    void changeRotateMode();
    void changeSmartZoomInMode(QAction* sender);
    void changeDateTimeDisplayMode();
    void setSlideShowInterval(QAction* sender);
    void setTransitionIndex(QAction* sender);
    void setChannelTimer(QAction* sender);
    void nextPhoto();
    void previousPhoto();
    void nextChannel();
    void previousChannel();
    // From a menu item its tag is the layout mode; otherwise the next mode.
    void changeMode(QAction* sender);
    void menuGoFullScreen();
    void menuGoWindowMode();
    void toggleWindowLevel();
    // The action an interface-file control names ("nextPhoto:"); false for an unknown name.
    bool sendAction(const QString& name, QObject* sender);

    // Each time one of the viewer's menus opens.
    void menuWillOpen(QMenu* menu);
    void handleActionNotification(const pw::Notification& notice);
    void resetControlPanelCollapseTimer() {}

    // The window delegate.
    void goFullScreen(QWidget* sender) override;
    void goWindowMode(QWidget* sender) override;
    QSize windowWillResize(GXPlayerWindow* window, QSize proposed) override;
    void windowDidResize(GXPlayerWindow* window) override;
    void windowDidBecomeKey(GXPlayerWindow* window) override;
    void windowDidResignKey(GXPlayerWindow* window) override;
    // Closing the full-screen window (the window system's close key) returns to the window.
    void windowWillClose(GXPlayerWindow* window) override;
    void windowContextMenu(GXPlayerWindow* window, const QPoint& globalPosition) override;

    // Shape and control panel.
    void setWindowDirection();
    void setupButtonPanel();
    void adjustControlPanelHeightTo(int height);
    void alignWindowFrame();
    void expandControlPanel(bool animate);
    void collapseControlPanel(bool animate);
    bool isControlPanelCollapsed() const;

    // Outlets and fields.
    Ui::GXConsolePlayerViews ui;
    GXContentView* contentView() const { return ui.contentView; }
    GXPlayerOSD* osd() const { return ui.osd; }
    QMenu* playMenu() const { return m_playMenu; }
    QMenu* timeIntervalMenu() const { return m_timeIntervalMenu; }
    QMenu* transitionMenu() const { return m_transitionMenu; }
    QMenu* renderModeMenu() const { return m_renderModeMenu; }
    QMenu* channelTimerMenu() const { return m_channelTimerMenu; }
    struct PlayMenuItems {
        QAction* itemPlay = nullptr;
        QAction* itemPause = nullptr;
        QAction* itemAutoRotate = nullptr;
        QAction* itemNoSmartZoomIn = nullptr;
        QAction* itemSmartZoomIn = nullptr;
        QAction* itemSmartZoomInAndFitIn = nullptr;
        QAction* itemDateTimeDisplay = nullptr;
        QAction* itemFullScreen = nullptr;
        QAction* itemWindowMode = nullptr;
        QAction* itemAlwaysOnTop = nullptr;
        QAction* itemRepeatAll = nullptr;
        QAction* itemRepeatOne = nullptr;
    };
    const PlayMenuItems& items() const { return m_items; }
    GXConsolePlayerWindow* playerWindow() const { return m_playerWindow; }
    GXFSConsolePlayerWindow* fullScreenWindow() const { return m_fullScreenWindow; }
    QWidget* placeHolder() const { return m_placeHolder; }
    QWidget* currentButtonPanel() const { return m_currentButtonPanel; }
    bool isFSControlPanelCollapsed() const { return m_isFSControlPanelCollapsed; }
    float widthHeightRatio() const { return m_widthHeightRatio; }
    GXContentComposer::Ptr currentContentComposer() const;
    WindowLevel playerWindowLevel() const;
    WindowLevel fullScreenWindowLevel() const { return m_fullScreenLevel; }
    // The four play/pause buttons.
    std::vector<GXCPButton*> playPauseButtons() const;

protected:
    // Right-button releases, and the release that ends a double click which
    // switched windows, are not clicks on the slide.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Display;
    void buildMenus();
    void wireButtons();
    void observeNotices();
    void layoutWindow();
    void resizeWindowHeight(int height, bool animate, std::function<void()> done);
    int windowedHeightFor(int width) const;
    void setTitle(const QString& title);
    void setWindowLevel(QWidget* window, WindowLevel level);
    int transitionFor(int index) const;

    const GXHostServices& m_services;
    QWidget* m_views = nullptr; // the interface file's views; holds what no window shows
    std::shared_ptr<Display> m_terminal;
    std::vector<pw::ObserverHandle> m_observers;
    RandomSource m_random;

    QMenu* m_playMenu = nullptr;
    QMenu* m_timeIntervalMenu = nullptr;
    QMenu* m_transitionMenu = nullptr;
    QMenu* m_renderModeMenu = nullptr;
    QMenu* m_channelTimerMenu = nullptr;
    PlayMenuItems m_items;

    QPointer<GXConsolePlayerWindow> m_playerWindow;
    QPointer<GXFSConsolePlayerWindow> m_fullScreenWindow;
    QPointer<QWidget> m_placeHolder;
    QWidget* m_currentButtonPanel = nullptr;
    bool m_controlPanelExpanded = false;
    bool m_isFSControlPanelCollapsed = false;
    float m_widthHeightRatio = kLandscapeRatio;
    WindowLevel m_fullScreenLevel = WindowLevel::Normal;
    bool m_swallowNextRelease = false;
    double m_animationSeconds = GXConsolePlayerWindow::kAnimationResizeTime;
    bool m_animatingResize = false;
    QPointer<QVariantAnimation> m_resizeAnimation;
    QPointer<QAbstractAnimation> m_panelAnimation;

    mutable std::mutex m_composerLock;
    GXContentComposer::Ptr m_currentContentComposer;
};
