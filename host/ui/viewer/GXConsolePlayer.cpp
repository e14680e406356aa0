/*
 * Runs the viewer: it receives slides and state changes from the display registry, shows them in
 * one slide view, and turns menu items, buttons and notices into calls on the playback manager and
 * the settings. The slide view and the control panels are created once under a hidden holder,
 * m_views, and are reparented between it, the viewer's window and the full-screen window, which
 * come and go. They must therefore leave a window before it is destroyed. Work for the widgets
 * that arrives through the registry or a notice is mostly queued to the main thread.
 */
#include "ui/viewer/GXConsolePlayer.h"

#include "ui/common/GXImages.h"
#include "ui/common/GXLocalized.h"
#include "ui/common/GXMainThread.h"
#include "ui/common/GXTerminalRelay.h"
#include "ui/menus/GXSettingsActions.h"
#include "ui/menus/GXValueMenu.h"
#include "ui/slideview/GXContentView.h"
#include "ui/viewer/GXConsolePlayerWindow.h"
#include "ui/viewer/GXControlPanel.h"
#include "ui/viewer/GXCPButton.h"
#include "ui/viewer/GXCPButtonPanel.h"
#include "ui/viewer/GXFSConsolePlayerWindow.h"
#include "ui/viewer/GXPlayerOSD.h"

#include "channels/GXChannel.h"
#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"
#include "gxaddon/GXLog.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXPlaybackSettings.h"
#include "playback/GXTerminalManager.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <map>

// What the display registry holds in the viewer's place.
class GXConsolePlayer::Display : public GXTerminalRelay<GXConsolePlayer> {
public:
    using GXTerminalRelay::GXTerminalRelay;
};

namespace {

QString key(const char* name)
{
    // Setting and notice names are Latin-1 constants; the settings and notification calls here
    // take them as QString.
    return QString::fromLatin1(name);
}

int intSetting(const GXHostServices& services, const char* name, const char* category)
{
    return GXConfigurationManager::intValue(services.configuration->getValueForKey(key(name), key(category)));
}

} // namespace

// ---------------------------------------------------------------------------
// Set-up

GXConsolePlayer::GXConsolePlayer(const GXHostServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_random([] { return ::random(); })
{
    using namespace GXSettingsKeys;
    // The class's default, written once with the class as sender.
    if (m_services.configuration->getValueForKey(key(kTransitionIndex), key(kConsolePlayer)).isNull())
        m_services.configuration->setValue(0, key(kTransitionIndex), key(kConsolePlayer), &staticMetaObject);

    // The widgets must exist before the registration below, because the display operations reach
    // into `ui` as soon as the registry knows this viewer.
    m_views = new QWidget();
    ui.setupUi(m_views);
    ui.osd->setClock(m_services.clock);
    ui.osd->setVisible(true);

    // 1. A display from now on.
    m_terminal = std::make_shared<Display>(this);
    // The registry gets the relay object and not the viewer, so a reference that outlives the
    // viewer can be cut off with detach().
    m_services.terminals->registerTerminal(m_terminal);
    // 2. The slide view.
    ui.contentView->setClickTarget([this] { toggleControlPanel(); });
    ui.contentView->setDrawBorder(true);
    ui.contentView->setDefaultBackgroundImage(QStringLiteral("Pellwick"));
    ui.contentView->setMouseTracking(true);
    ui.contentView->installEventFilter(this);
    // 3. The notices of the windows and buttons.
    observeNotices();
    // 4. The shape, and the button panel for it.
    setWindowDirection();
    // Needs the direction first: while there is no window, the slide view's width decides which
    // button panel fits.
    setupButtonPanel();
    // 5. The full-screen panel's look.
    ui.fsControlPanel->setAlphaValue(kFSControlPanelOpacity);
    ui.fsControlPanel->setIsFullScreenMode(true);
    // 6. The menus, and the buttons' actions and pictures.
    buildMenus();
    // Must run while the panels still hang below m_views, because the buttons are searched for
    // from there.
    wireButtons();
}

GXConsolePlayer::~GXConsolePlayer()
{
    // Unregistering comes before detaching, and both before the views are torn down. Callers of
    // display() may still hold the shared pointer afterwards, which is why dropping the member
    // alone would not be enough.
    if (m_terminal) {
        m_services.terminals->unregisterTerminal(m_terminal.get());
        m_terminal->detach();
    }
    // Ends the subscriptions while the members their handlers use are still alive.
    m_observers.clear();
    // The views go back to the interface file's holder before the windows go.
    for (QWidget* view : {static_cast<QWidget*>(ui.contentView), static_cast<QWidget*>(ui.controlPanel),
                          static_cast<QWidget*>(ui.fsControlPanel)})
        view->setParent(m_views);
    // A widget deletes its children, so a view still inside one of these windows would have been
    // destroyed with it and not with m_views.
    delete m_fullScreenWindow.data();
    delete m_playerWindow.data();
    // Neither the menu nor the holder was given a parent, so both are deleted by hand; the
    // submenus go with the menu.
    delete m_playMenu;
    delete m_views;
}

void GXConsolePlayer::observeNotices()
{
    // Without a notification centre the viewer still works, but shortcuts and mouse activity
    // reported by notice have no effect.
    pw::NotificationCenter* center = m_services.notificationCenter;
    if (!center)
        return;
    const auto observe = [&](const char* name, std::function<void(const pw::Notification&)> handler) {
        // A notice may be posted from any thread, so the handler is queued to the main thread. It
        // captures its own copy of the notice, since the poster does not wait for it to run.
        m_observers.emplace_back(*center, center->addObserver(key(name), nullptr, [this, handler](const pw::Notification& n) {
            GXMainThread::perform(this, [handler, n] { handler(n); }, GXMainThread::NoWait);
        }));
    };
    // Activity in a window and on a button both restart the same collapse timer.
    for (const char* name : {GXPlayerWindow::kPlayerMouseActivity, GXCPButton::kCPButtonMouseActivity})
        observe(name, [this](const pw::Notification&) { resetControlPanelCollapseTimer(); });
    // These names must match the branches of handleActionNotification(); a name added to only one
    // of the two places does nothing.
    for (const char* name : {GXPlayerWindow::kPlayerToggleDirection, GXPlayerWindow::kPlayerRightRotation,
                             GXPlayerWindow::kPlayerLeftRotation, GXPlayerWindow::kPlayerGotoURL,
                             GXPlayerWindow::kPlayerChangeRepeatMode})
        observe(name, [this](const pw::Notification& n) { handleActionNotification(n); });
}

void GXConsolePlayer::buildMenus()
{
    // Builds the whole context menu once. Items whose state or visibility changes are kept in
    // m_items, and menuWillOpen() brings them up to date before each display.
    m_playMenu = new QMenu(GXLocalized::text("Play"));
    QMenu& menu = *m_playMenu;
    const auto item = [&](const char* title, std::function<void()> action) {
        QAction* a = menu.addAction(GXLocalized::text(title));
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    // Gives the action its own QAction as argument, which lets several items share one handler and
    // be told apart by pointer.
    const auto checkable = [&](const char* title, std::function<void(QAction*)> action) {
        return GXValueMenu::addItem(menu, title, 0, action);
    };
    // Play and Pause run the same toggle; menuWillOpen() shows just one of them, depending on the
    // playback state.
    m_items.itemPlay = item("Play", [this] { toggleSlideShow(); });
    m_items.itemPause = item("Pause", [this] { toggleSlideShow(); });
    item("Next Photo", [this] { nextPhoto(); });
    item("Previous Photo", [this] { previousPhoto(); });
    item("Next Channel", [this] { nextChannel(); });
    item("Previous Channel", [this] { previousChannel(); });
    item("Refresh", [this] { refresh(this); });
    menu.addSeparator();
    item("Rotate Left", [this] { leftRotate(); });
    item("Rotate Right", [this] { rightRotate(); });
    m_items.itemAutoRotate = checkable("Auto Rotate", [this](QAction*) { changeRotateMode(); });
    menu.addSeparator();
    // One handler for three items: changeSmartZoomInMode() finds the mode by comparing the sender
    // with the stored items, so these must be assigned to m_items.
    const auto zoom = [this](QAction* sender) { changeSmartZoomInMode(sender); };
    m_items.itemNoSmartZoomIn = checkable("No Smart Zoom", zoom);
    m_items.itemSmartZoomIn = checkable("Smart Zoom In", zoom);
    m_items.itemSmartZoomInAndFitIn = checkable("Smart Zoom In and Fit", zoom);
    m_items.itemDateTimeDisplay = checkable("Show Photo Date", [this](QAction*) { changeDateTimeDisplayMode(); });
    menu.addSeparator();
    m_timeIntervalMenu = menu.addMenu(GXLocalized::text("Slide Interval"));
    // The value menus carry their value as the item's tag, which the setters read back and
    // menuWillOpen() uses to place the check mark.
    GXValueMenu::fill(*m_timeIntervalMenu, GXValueMenu::slideShowIntervals(),
                      [this](QAction* sender) { setSlideShowInterval(sender); });
    m_transitionMenu = menu.addMenu(GXLocalized::text("Transition"));
    GXValueMenu::fill(*m_transitionMenu, GXValueMenu::transitions(), [this](QAction* sender) { setTransitionIndex(sender); });
    m_renderModeMenu = menu.addMenu(GXLocalized::text("Layout"));
    GXValueMenu::fill(*m_renderModeMenu, GXValueMenu::renderModes(), [this](QAction* sender) { changeMode(sender); });
    m_channelTimerMenu = menu.addMenu(GXLocalized::text("Channel Timer"));
    GXValueMenu::fill(*m_channelTimerMenu, GXValueMenu::channelTimers(), [this](QAction* sender) { setChannelTimer(sender); });
    menu.addSeparator();
    m_items.itemRepeatAll = checkable("Repeat All Channels", [this](QAction*) { repeatAllChannels(); });
    m_items.itemRepeatOne = checkable("Repeat Current Channel", [this](QAction*) { repeatCurrentChannel(); });
    menu.addSeparator();
    item("Landscape/Portrait", [this] { toggleDirection(); });
    item("Open the Photo's Page", [this] { gotoURL(); });
    item("Show/Hide Controls", [this] { toggleControlPanel(); });
    m_items.itemFullScreen = item("Full Screen", [this] { menuGoFullScreen(); });
    m_items.itemWindowMode = item("Window Mode", [this] { menuGoWindowMode(); });
    m_items.itemAlwaysOnTop = checkable("Always on Top", [this](QAction*) { toggleWindowLevel(); });

    // The interval and transition submenus are not in this list, because their check marks are set
    // when the play menu itself opens.
    for (QMenu* delegated : {m_playMenu, m_renderModeMenu, m_channelTimerMenu})
        connect(delegated, &QMenu::aboutToShow, this, [this, delegated] { menuWillOpen(delegated); });
}

void GXConsolePlayer::wireButtons()
{
    // Each button carries its picture names and its action as dynamic properties, so the interface
    // can gain a button without a change here, as long as sendAction() knows the action's name.
    // The search is recursive and also finds buttons in panels already moved into the control
    // panel.
    for (GXCPButton* button : m_views->findChildren<GXCPButton*>()) {
        button->setImages(button->property("pwImage").toString(), button->property("pwAlternateImage").toString());
        button->setNotificationCenter(m_services.notificationCenter);
        const QString action = button->property("pwAction").toString();
        connect(button, &QAbstractButton::clicked, this, [this, action, button] {
            // An unknown name is only logged, so a mistyped property shows up as a button that
            // does nothing.
            if (!sendAction(action, button))
                GXLOG("The viewer has no action %@", action);
        });
    }
}

// Runs an action by its name and tells whether the name was known. Actions without an argument sit
// in a table of member pointers, built at the first call; those that look at their sender are
// compared one by one below it.
bool GXConsolePlayer::sendAction(const QString& name, QObject* sender)
{
    static const std::map<QString, void (GXConsolePlayer::*)()> plain = {
        {QStringLiteral("toggleOpen:"), &GXConsolePlayer::toggleOpen},
        {QStringLiteral("expand:"), &GXConsolePlayer::expand},
        {QStringLiteral("collapse:"), &GXConsolePlayer::collapse},
        {QStringLiteral("toggleControlPanel:"), &GXConsolePlayer::toggleControlPanel},
        {QStringLiteral("toggleDirection:"), &GXConsolePlayer::toggleDirection},
        {QStringLiteral("gotoURL:"), &GXConsolePlayer::gotoURL},
        {QStringLiteral("leftRotate:"), &GXConsolePlayer::leftRotate},
        {QStringLiteral("rightRotate:"), &GXConsolePlayer::rightRotate},
        {QStringLiteral("toggleSlideShow:"), &GXConsolePlayer::toggleSlideShow},
        {QStringLiteral("changeRepeatMode:"), &GXConsolePlayer::changeRepeatMode},
        {QStringLiteral("repeatAllChannels:"), &GXConsolePlayer::repeatAllChannels},
        {QStringLiteral("repeatCurrentChannel:"), &GXConsolePlayer::repeatCurrentChannel},
        {QStringLiteral("changeRotateMode:"), &GXConsolePlayer::changeRotateMode},
        {QStringLiteral("changeDateTimeDisplayMode:"), &GXConsolePlayer::changeDateTimeDisplayMode},
        {QStringLiteral("nextPhoto:"), &GXConsolePlayer::nextPhoto},
        {QStringLiteral("previousPhoto:"), &GXConsolePlayer::previousPhoto},
        {QStringLiteral("nextChannel:"), &GXConsolePlayer::nextChannel},
        {QStringLiteral("previousChannel:"), &GXConsolePlayer::previousChannel},
        {QStringLiteral("menuGoFullScreen:"), &GXConsolePlayer::menuGoFullScreen},
        {QStringLiteral("menuGoWindowMode:"), &GXConsolePlayer::menuGoWindowMode},
        {QStringLiteral("toggleWindowLevel:"), &GXConsolePlayer::toggleWindowLevel},
    };
    if (const auto found = plain.find(name); found != plain.end()) {
        (this->*found->second)();
        return true;
    }
    // The cast gives null for a sender that is a button and not a menu item. changeMode() then
    // asks the manager to change the mode by itself, and changeSmartZoomInMode() reloads.
    QAction* item = qobject_cast<QAction*>(sender);
    if (name == QLatin1String("refresh:"))
        refresh(sender);
    else if (name == QLatin1String("changeMode:"))
        changeMode(item);
    else if (name == QLatin1String("changeSmartZoomInMode:"))
        changeSmartZoomInMode(item);
    else if (name == QLatin1String("setSlideShowInterval:"))
        setSlideShowInterval(item);
    else if (name == QLatin1String("setTransitionIndex:"))
        setTransitionIndex(item);
    else if (name == QLatin1String("setChannelTimer:"))
        setChannelTimer(item);
    else
        return false;
    return true;
}

std::shared_ptr<GXTerminal> GXConsolePlayer::display() const
{
    return m_terminal;
}

// ---------------------------------------------------------------------------
// The display operations (display registry's thread)

int GXConsolePlayer::transitionIndex() const
{
    return GXSettingsActions::transitionIndex(m_services);
}

int GXConsolePlayer::transitionFor(int index) const
{
    // A negative index asks for a random effect, while 0 and above are used as they are. A random
    // number of 13 gives 13 % 8 = 5, plus 1 is effect 6, so the result stays within 1 to 8 and is
    // never 0, the cut.
    if (index >= 0)
        return index;
    // The generator can be replaced, which makes the choice repeatable; an empty one falls back to
    // random().
    const long r = m_random ? m_random() : ::random();
    return int((r < 0 ? -r : r) % 8) + 1;
}

GXContentComposer::Ptr GXConsolePlayer::currentContentComposer() const
{
    // The composer is replaced on the registry's thread and read by actions on the main thread.
    // The copy made under the lock keeps it alive for the caller after a replacement.
    std::lock_guard lock(m_composerLock);
    return m_currentContentComposer;
}

// Takes a slide from the registry to the screen: it chooses the transition, gets a composer,
// queues the window title and gives the composer to the slide view. Null content is ignored and
// leaves the current slide standing.
void GXConsolePlayer::showContent(const GXTerminalContent::Ptr& content)
{
    if (!content)
        return;
    // Set before the slide is handed over, so that the choice is in place when the view starts the
    // change. With a random setting each call draws anew.
    ui.contentView->setRenderingMethod(transitionFor(transitionIndex()));
    GXContentComposer::Ptr composer;
    {
        std::lock_guard lock(m_composerLock);
        // Content that is shown again keeps its composer; only a different content object gets a
        // new one. The comparison is by pointer.
        if (!m_currentContentComposer || m_currentContentComposer->content() != content)
            m_currentContentComposer = GXContentComposer::composerWithContent(content, GXComposerServices::of(m_services));
        // The rest of the method works on this local reference, so the lock is not held while the
        // view is called.
        composer = m_currentContentComposer;
    }
    const std::shared_ptr<GXChannel> channel = content->channel();
    const QString title = QString::fromLatin1(kWindowTitleWithChannel).arg(channel ? channel->title() : QString());
    // A window may only be touched on the main thread. The title is built beforehand and travels
    // as a copy, and a slide without a channel leaves the channel's place empty.
    GXMainThread::perform(this, [this, title] { setTitle(title); }, GXMainThread::NoWait);
    // Read from the settings at each slide, so a composer that is reused also picks up a changed
    // layout.
    composer->setMode(GXPlaybackSettings(*m_services.configuration).composerMode());
    ui.contentView->showContent(composer);
}

void GXConsolePlayer::setTitle(const QString& title)
{
    // There may be no window by the time the queued call runs.
    if (m_playerWindow)
        m_playerWindow->setWindowTitle(title);
}

void GXConsolePlayer::setPlayingState(bool playing)
{
    GXMainThread::perform(
        this,
        [this, playing] {
            // The picture shows what a click will do, so playing shows the pause picture. For a
            // small button that gives "cp_pause_s" at rest and "cp_pause_click_s" while held.
            const QString big = playing ? QStringLiteral("cp_pause") : QStringLiteral("cp_play");
            for (GXCPButton* button : playPauseButtons()) {
                const bool small = button == ui.ssPlayPause || button == ui.sdPlayPause;
                const QString suffix = small ? QStringLiteral("_s") : QString();
                button->setImages(big + suffix, big + QStringLiteral("_click") + suffix);
            }
        },
        GXMainThread::NoWait);
}

std::vector<GXCPButton*> GXConsolePlayer::playPauseButtons() const
{
    // One button for each panel; all are updated together, since any of the panels may be shown
    // next.
    return {ui.bsPlayPause, ui.ssPlayPause, ui.sdPlayPause, ui.fsPlayPause};
}

// Maps an operation code to its on-screen sign. Only some operations pass their message on; the
// others show the icon alone.
void GXConsolePlayer::setOSDWithOPType(GXTerminal::OPType opType, const QString& message)
{
    GXMainThread::perform(
        this,
        [this, opType, message] {
            GXPlayerOSD& osd = *ui.osd;
            const auto icon = [](const char* name) { return GXImages::imageNamed(QString::fromLatin1(name)); };
            switch (opType) {
            case GXTerminal::OPPlay: osd.showThumb(icon("01-play"), message); break;
            case GXTerminal::OPPause:
                osd.showThumb(icon("02-pause"), QString());
                // A pause also ends the loading indicator, which would otherwise keep running
                // until a loading-finished code arrives.
                osd.stopLoadingIndicator();
                break;
            case GXTerminal::OPPrevious: osd.showThumb(icon("03-previous"), message); break;
            case GXTerminal::OPNext: osd.showThumb(icon("04-next"), message); break;
            case GXTerminal::OPPreviousChannel: osd.showThumb(icon("icon-ch-"), message); break;
            case GXTerminal::OPNextChannel: osd.showThumb(icon("icon-ch+"), message); break;
            case GXTerminal::OPRotateCounterClockwise: osd.showThumb(icon("icon-rotate-counterclockwise"), QString()); break;
            case GXTerminal::OPRotateClockwise: osd.showThumb(icon("icon-rotate-clockwise"), QString()); break;
            case GXTerminal::OPLayoutMode: osd.showThumb(icon("07-mode"), QString()); break;
            case GXTerminal::OPRefresh: osd.showThumb(icon("08-refresh"), message); break;
            case GXTerminal::OPGoToURL: osd.showThumb(icon("10-goto"), QString()); break;
            case GXTerminal::OPRepeatAll: osd.showThumb(icon("11-repeat-all"), QString()); break;
            case GXTerminal::OPRepeatOne: osd.showThumb(icon("12-repeat-one"), QString()); break;
            case GXTerminal::OPLoadingStarted: osd.startLoadingIndicator(); break;
            case GXTerminal::OPLoadingFinished: osd.stopLoadingIndicator(); break;
            // A channel start has no icon; the null image leaves just the message.
            case GXTerminal::OPChannelStarted: osd.showThumb(QImage(), message); break;
            case GXTerminal::OPWarning: osd.showWarningMessage(message); break;
            default: break; // other codes are not the viewer's
            }
        },
        GXMainThread::NoWait);
}

// ---------------------------------------------------------------------------
// The window's shape

void GXConsolePlayer::setWindowDirection()
{
    // Reshapes the slide view for the stored direction, 0 for landscape and any other value for
    // portrait. With ratios of 1.5 and its inverse, 600 x 400 turns into 400 x 600: portrait takes
    // the longer side as its height, landscape the shorter one, so switching back gives 600 x 400
    // again.
    const int direction = intSetting(m_services, GXSettingsKeys::kDirection, GXSettingsKeys::kConsolePlayer);
    const QSize frame = ui.contentView->size();
    QSize size;
    if (direction == 0) {
        const int height = std::min(frame.width(), frame.height());
        size = QSize(int(std::lround(height * kLandscapeRatio)), height);
        m_widthHeightRatio = kLandscapeRatio;
    } else {
        const int height = std::max(frame.width(), frame.height());
        size = QSize(int(std::lround(height * kPortraitRatio)), height);
        m_widthHeightRatio = kPortraitRatio;
    }
    ui.contentView->setGeometry(QRect(ui.contentView->pos(), size));
    // An open window is not reshaped but replaced; show() makes the new one from the slide view's
    // size set just above.
    if (m_playerWindow)
        show();
}

int GXConsolePlayer::windowedHeightFor(int width) const
{
    // The one formula for the window's height. At a ratio of 1.5, a width of 600 gives 400 for the
    // slide, and an expanded panel 60 high makes it 460. The ratio must have been set before,
    // which the constructor does through setWindowDirection().
    return int(std::lround(width / m_widthHeightRatio)) + (m_controlPanelExpanded ? ui.controlPanel->height() : 0);
}

QSize GXConsolePlayer::windowWillResize(GXPlayerWindow* window, QSize proposed)
{
    // During the viewer's own animation the proposal passes unchanged; otherwise each step would
    // be snapped straight to the final height.
    if (!m_playerWindow || window != m_playerWindow.data() || m_animatingResize)
        return proposed;
    // Only the proposed width counts. The height is recomputed from it, so a user's resize cannot
    // distort the slide's shape.
    const int width = std::max(proposed.width(), kMinimumWidth);
    return QSize(width, windowedHeightFor(width));
}

void GXConsolePlayer::windowDidResize(GXPlayerWindow* window)
{
    if (m_playerWindow && window == m_playerWindow.data()) {
        layoutWindow();
        // The animation changes the height only, and the choice of button panel depends on the
        // width, so its steps can skip this.
        if (!m_animatingResize)
            setupButtonPanel();
        return;
    }
    if (m_fullScreenWindow && window == m_fullScreenWindow.data()) {
        const QSize size = window->size();
        // While the view is being moved between windows it may still belong to the other one, and
        // is then left alone.
        if (ui.contentView->parentWidget() == window)
            ui.contentView->setGeometry(QRect(QPoint(0, 0), size));
        const int h = ui.fsControlPanel->height();
        // A collapsed panel lies just below the lower edge: on a screen 1080 high, a panel of 80
        // sits at 1080 when collapsed and at 1000 when shown.
        ui.fsControlPanel->setGeometry(0, m_isFSControlPanelCollapsed ? size.height() : size.height() - h, size.width(), h);
        ui.fsButtonPanel->move((size.width() - ui.fsButtonPanel->width()) / 2, h - ui.fsButtonPanel->height() - 5);
    }
}

// The slide view fills the window's width at the slide's shape, pinned to the
// top; an expanded control panel lies below it.
void GXConsolePlayer::layoutWindow()
{
    if (!m_playerWindow)
        return;
    // Everything is derived from the width alone, so the result is the same at any moment of a
    // height animation.
    const int width = m_playerWindow->width();
    const int slideHeight = int(std::lround(width / m_widthHeightRatio));
    // In full screen the slide view lives in the other window, and the place holder is sized in
    // its stead; goWindowMode() later reads its geometry.
    if (ui.contentView->parentWidget() == m_playerWindow.data())
        ui.contentView->setGeometry(0, 0, width, slideHeight);
    else if (m_placeHolder)
        m_placeHolder->setGeometry(0, 0, width, slideHeight);
    // The panel is placed below the slide even where the window does not reach yet, so a growing
    // window uncovers it.
    ui.controlPanel->setGeometry(0, slideHeight, width, ui.controlPanel->height());
    // Centred and aligned with the control panel's lower edge.
    if (m_currentButtonPanel)
        m_currentButtonPanel->move((width - m_currentButtonPanel->width()) / 2,
                                   ui.controlPanel->height() - m_currentButtonPanel->height());
}

// The window's height changes from below, the slide pinned to the top: at
// once, or over the window's resize time.
void GXConsolePlayer::resizeWindowHeight(int height, bool animate, std::function<void()> done)
{
    // Stopping an animation before its end emits no finished signal, so the interrupted change
    // never runs its `done`. The new call takes over from the height reached so far.
    if (m_resizeAnimation) {
        m_resizeAnimation->stop();
        delete m_resizeAnimation.data();
    }
    // Also the path for a window that is not visible, where an animation would have nothing to
    // show. Callers must make sure that m_playerWindow exists.
    if (!animate || m_animationSeconds <= 0 || !m_playerWindow->isVisible()) {
        m_playerWindow->resize(m_playerWindow->width(), height);
        // `done` runs before the layout here as in the animated case, so a panel it removes is
        // gone by then.
        if (done)
            done();
        layoutWindow();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(int(m_animationSeconds * 1000));
    animation->setStartValue(m_playerWindow->height());
    animation->setEndValue(height);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The window can be replaced or destroyed while the animation runs.
        if (!m_playerWindow)
            return;
        // Raised only around the resize itself, so windowWillResize() and windowDidResize() can
        // tell these steps from a resize by the user, even one that falls between two steps.
        m_animatingResize = true;
        m_playerWindow->resize(m_playerWindow->width(), value.toInt());
        m_animatingResize = false;
    });
    connect(animation, &QVariantAnimation::finished, this, [this, done] {
        if (done)
            done();
        layoutWindow();
    });
    m_resizeAnimation = animation;
    // The animation deletes itself when it stops. The member follows that deletion, so the checks
    // for a running animation stay valid.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------------------
// Opening

bool GXConsolePlayer::isOpened() const
{
    // Stays true in full screen, because the viewer's window is then made transparent and not
    // hidden.
    return m_playerWindow && m_playerWindow->isVisible();
}

void GXConsolePlayer::toggleOpen()
{
    if (isOpened())
        m_playerWindow->close();
    else
        show();
}

// Always makes a fresh window. It serves for the first opening, for opening again after a close,
// and for a change of direction, and takes over the position of a window that still exists.
void GXConsolePlayer::show()
{
    // Brings the slide view back first; otherwise the full-screen window would be left behind
    // without it.
    if (m_fullScreenWindow)
        goWindowMode(nullptr);
    // Otherwise a running height animation would go on to resize the new window.
    if (m_resizeAnimation)
        m_resizeAnimation->stop();
    // 1. The old window's place; the window goes (later: this may run inside its own event).
    std::optional<QPoint> oldTopLeft;
    if (GXConsolePlayerWindow* old = m_playerWindow.data()) {
        // The frame's corner includes the title bar, and move() positions the same corner, so the
        // new window does not creep downwards with each replacement.
        oldTopLeft = old->frameGeometry().topLeft();
        ui.contentView->setParent(m_views);
        ui.controlPanel->setParent(m_views);
        // From here on the old window can no longer report its hiding or closing to this object.
        old->setDelegate(nullptr);
        old->hide();
        old->deleteLater();
        m_playerWindow = nullptr;
    }
    // The control panel was handed back to the holder above, so the new window starts with the
    // slide alone.
    m_controlPanelExpanded = false;
    // 2. The new window, the slide view's size.
    auto* window = new GXConsolePlayerWindow(m_services);
    window->setWindowTitle(QString::fromLatin1(kWindowTitle));
    window->resize(ui.contentView->size());
    // Stored before the views move in, since the layout methods called later work on this member.
    m_playerWindow = window;
    // 3. The slide view at the content's origin.
    ui.contentView->setParent(window);
    ui.contentView->move(0, 0);
    // Changing a widget's parent hides it in Qt, so the view needs an explicit show().
    ui.contentView->show();
    // Set after the slide view is in place, so a resize reported to this object already finds the
    // view in its new window.
    window->setDelegate(this);
    // 4. Where the old one was, or in the middle of the screen.
    if (oldTopLeft) {
        window->move(*oldTopLeft);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres in the area left free by docks and menu bars. Without a screen the window system
        // chooses the place.
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    // 5. The button panel for its width.
    setupButtonPanel();
    window->show();
    window->raise();
    window->activateWindow();
}

// ---------------------------------------------------------------------------
// Control panel

bool GXConsolePlayer::isControlPanelCollapsed() const
{
    return !m_controlPanelExpanded;
}

void GXConsolePlayer::setupButtonPanel()
{
    // Chooses the widest button panel that the width allows, from two limits. Before there is a
    // window, the slide view's width stands in for it.
    const int width = m_playerWindow ? m_playerWindow->width() : ui.contentView->width();
    QWidget* wanted = width >= kWideButtonPanelWidth    ? static_cast<QWidget*>(ui.bsButtonPanel)
                      : width >= kMiddleButtonPanelWidth ? static_cast<QWidget*>(ui.ssButtonPanel)
                                                         : static_cast<QWidget*>(ui.sdButtonPanel);
    if (wanted == m_currentButtonPanel)
        return;
    if (m_currentButtonPanel)
        m_currentButtonPanel->setParent(m_views);
    // Stored before the height is adjusted, because that can resize the window, which leads back
    // here through windowDidResize(). The nested call then finds the wanted panel already current
    // and returns.
    m_currentButtonPanel = wanted;
    adjustControlPanelHeightTo(wanted->height());
    wanted->setParent(ui.controlPanel);
    // Uses the control panel's height, and so must come after the adjustment above.
    wanted->move((ui.controlPanel->width() - wanted->width()) / 2, ui.controlPanel->height() - wanted->height());
    wanted->show();
    ui.controlPanel->update();
}

void GXConsolePlayer::adjustControlPanelHeightTo(int height)
{
    if (ui.controlPanel->height() == height)
        return;
    // QRect's bottom() is the last row inside: a slide from 0 with height 400 ends at 399, and the
    // panel starts at 400.
    const QRect slide = ui.contentView->geometry();
    ui.controlPanel->setGeometry(0, slide.bottom() + 1, ui.controlPanel->width(), height);
    // A collapsed panel takes no part in the window's height, so only an expanded one makes the
    // window follow.
    if (m_controlPanelExpanded && m_playerWindow)
        alignWindowFrame();
}

void GXConsolePlayer::alignWindowFrame()
{
    if (!m_playerWindow)
        return;
    // The top stays; the bottom follows the control panel's.
    const int slideHeight = int(std::lround(m_playerWindow->width() / m_widthHeightRatio));
    const int height = slideHeight + (m_controlPanelExpanded ? ui.controlPanel->height() : 0);
    // A real change of height reports back through windowDidResize(), which does the layout. An
    // equal height causes no resize, so the layout is called directly.
    if (m_playerWindow->height() != height)
        m_playerWindow->resize(m_playerWindow->width(), height);
    else
        layoutWindow();
    m_playerWindow->update();
}

void GXConsolePlayer::expandControlPanel(bool animate)
{
    // Does nothing when the panel is already expanded or there is no window to hold it.
    if (!isControlPanelCollapsed() || !m_playerWindow)
        return;
    // Runs while the flag is still false. With the flag set, a change of panel height would resize
    // the window at once and leave nothing to animate.
    setupButtonPanel();
    m_controlPanelExpanded = true;
    // The move hides the panel; it is laid out first and then shown again, so it never appears at
    // its old place.
    ui.controlPanel->setParent(m_playerWindow);
    layoutWindow();
    ui.controlPanel->show();
    resizeWindowHeight(windowedHeightFor(m_playerWindow->width()), animate, nullptr);
}

void GXConsolePlayer::collapseControlPanel(bool animate)
{
    if (isControlPanelCollapsed())
        return;
    // Cleared first, because windowedHeightFor() reads it to work out the height without the
    // panel.
    m_controlPanelExpanded = false;
    // Without a window there is nothing to shrink, and the panel only goes back to its holder.
    if (!m_playerWindow) {
        ui.controlPanel->setParent(m_views);
        return;
    }
    // The panel leaves once the window has shrunk past it.
    resizeWindowHeight(windowedHeightFor(m_playerWindow->width()), animate, [this] {
        // Checked again at the end of the change: if the panel has been expanded in the meantime,
        // it must stay in the window.
        if (!m_controlPanelExpanded)
            ui.controlPanel->setParent(m_views);
    });
}

void GXConsolePlayer::toggleControlPanel()
{
    // In full screen this slides the overlay panel in or out and leaves the windowed panel's state
    // untouched.
    if (m_fullScreenWindow) {
        const int h = ui.fsControlPanel->height();
        const int bottom = m_fullScreenWindow->height();
        m_isFSControlPanelCollapsed = !m_isFSControlPanelCollapsed;
        const QPoint to(0, m_isFSControlPanelCollapsed ? bottom : bottom - h);
        // Two animations on the same position would work against each other. The new one has no
        // start value, so it begins where the stopped one left the panel.
        if (m_panelAnimation)
            m_panelAnimation->stop();
        // m_animationSeconds serves here just as a switch; the duration itself comes from the
        // full-screen constant.
        if (m_animationSeconds <= 0) {
            ui.fsControlPanel->move(to);
            return;
        }
        auto* animation = new QPropertyAnimation(ui.fsControlPanel, "pos", this);
        animation->setDuration(int(kFSPanelAnimationSeconds * 1000));
        animation->setEndValue(to);
        m_panelAnimation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    if (isControlPanelCollapsed())
        expandControlPanel(true);
    else
        collapseControlPanel(true);
}

// ---------------------------------------------------------------------------
// Full screen

void GXConsolePlayer::toggleFullScreen()
{
    if (m_fullScreenWindow)
        goWindowMode(nullptr);
    else
        goFullScreen(nullptr);
}

void GXConsolePlayer::goFullScreen(QWidget* sender)
{
    // Moves the slide view into a new window that covers the screen and leaves a place holder
    // behind. A second call while in full screen does nothing.
    if (m_fullScreenWindow)
        return;
    // The way back needs a viewer window to return to.
    if (!m_playerWindow)
        show();
    // A double click's last release belongs to the window it started in.
    m_swallowNextRelease = sender && QGuiApplication::mouseButtons() != Qt::NoButton;
    // Prefers the screen the viewer is on, with the primary one as fallback.
    QScreen* screen = m_playerWindow->screen() ? m_playerWindow->screen() : QGuiApplication::primaryScreen();
    auto* window = new GXFSConsolePlayerWindow(m_services);
    if (screen) {
        window->setScreen(screen);
        window->setGeometry(screen->geometry());
    }
    m_fullScreenWindow = window;
    m_fullScreenLevel = WindowLevel::PopUpMenu;
    // The place holder keeps the slide view's place in the viewer's window.
    m_placeHolder = new QWidget(m_playerWindow);
    m_placeHolder->setGeometry(ui.contentView->geometry());
    m_placeHolder->show();
    ui.contentView->setParent(window);
    // The border belongs to the windowed look; goWindowMode() turns it on again.
    ui.contentView->setDrawBorder(false);
    ui.contentView->setGeometry(QRect(QPoint(0, 0), window->size()));
    ui.contentView->show();
    // The full-screen panel, shown, over the slide.
    m_isFSControlPanelCollapsed = false;
    ui.fsControlPanel->setParent(window);
    ui.fsControlPanel->show();
    ui.fsControlPanel->raise();
    window->setDelegate(this);
    // Called by hand because the geometry was set before the delegate, and the panel must get its
    // place even if no further resize follows.
    windowDidResize(window);
    // Made transparent and not hidden, so the viewer still counts as open and keeps its place on
    // the screen.
    m_playerWindow->setWindowOpacity(0.0);
    window->showFullScreen();
    window->raise();
    window->activateWindow();
}

void GXConsolePlayer::goWindowMode(QWidget* sender)
{
    // Undoes goFullScreen() and does nothing in window mode, so callers need not check first.
    GXFSConsolePlayerWindow* window = m_fullScreenWindow.data();
    if (!window)
        return;
    m_swallowNextRelease = sender && QGuiApplication::mouseButtons() != Qt::NoButton;
    // Cut off first, so that hiding the window below cannot call back into this method through
    // windowWillClose().
    window->setDelegate(nullptr);
    if (m_playerWindow) {
        ui.contentView->setParent(m_playerWindow);
        // The place holder was kept in step with the window by layoutWindow(), so its geometry is
        // right even if the window was resized in the meantime.
        ui.contentView->setGeometry(m_placeHolder ? m_placeHolder->geometry() : QRect(QPoint(), ui.contentView->size()));
    } else {
        ui.contentView->setParent(m_views);
    }
    ui.contentView->setDrawBorder(true);
    ui.contentView->show();
    // Must be read before this point. With it gone and the view back in place, layoutWindow()
    // sizes the view itself again.
    delete m_placeHolder.data();
    ui.fsControlPanel->setParent(m_views);
    // Cleared before the layout and activation below, which must already see window mode.
    m_fullScreenWindow = nullptr;
    m_fullScreenLevel = WindowLevel::Normal;
    window->hide();
    // Deferred, since this can run inside the window's own close event.
    window->deleteLater();
    if (m_playerWindow) {
        m_playerWindow->setWindowOpacity(1.0);
        layoutWindow();
        m_playerWindow->raise();
        m_playerWindow->activateWindow();
    }
}

void GXConsolePlayer::menuGoFullScreen()
{
    // After the menu has closed.
    QTimer::singleShot(0, this, [this] { goFullScreen(nullptr); });
}

void GXConsolePlayer::menuGoWindowMode()
{
    // Deferred as well, so the full-screen window is not taken down while the menu is still
    // handling its click.
    QTimer::singleShot(0, this, [this] { goWindowMode(nullptr); });
}

// ---------------------------------------------------------------------------
// Window levels

void GXConsolePlayer::windowDidBecomeKey(GXPlayerWindow* window)
{
    // Only the full-screen window's level is tracked here; the viewer's window keeps its own in
    // its window flags.
    if (m_fullScreenWindow && window == m_fullScreenWindow.data())
        m_fullScreenLevel = WindowLevel::PopUpMenu;
}

void GXConsolePlayer::windowDidResignKey(GXPlayerWindow* window)
{
    // The window system keeps a full-screen window above the others only while
    // it is active; the level follows that.
    if (m_fullScreenWindow && window == m_fullScreenWindow.data())
        m_fullScreenLevel = WindowLevel::Normal;
}

void GXConsolePlayer::windowWillClose(GXPlayerWindow* window)
{
    // Closing the full-screen window means going back to the viewer and does not close it. The
    // viewer's own window needs nothing here.
    if (m_fullScreenWindow && window == m_fullScreenWindow.data())
        goWindowMode(nullptr);
}

GXConsolePlayer::WindowLevel GXConsolePlayer::playerWindowLevel() const
{
    if (!m_playerWindow)
        return WindowLevel::Normal;
    // The flag on the window is the only record of its level, so the two cannot drift apart. A
    // window made anew by show() is asked in the same way.
    return (m_playerWindow->windowFlags() & Qt::WindowStaysOnTopHint) ? WindowLevel::Status : WindowLevel::Normal;
}

void GXConsolePlayer::setWindowLevel(QWidget* window, WindowLevel level)
{
    if (!window)
        return;
    const bool onTop = level != WindowLevel::Normal;
    // Setting the flag hides the window, so an unchanged level must not get that far.
    if (bool(window->windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = window->isVisible();
    // Noted beforehand, because a window shown again could otherwise be placed elsewhere by the
    // window system. One that was hidden stays hidden.
    const QPoint place = window->pos();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop); // hides the window
    if (visible) {
        window->move(place);
        window->show();
    }
}

void GXConsolePlayer::toggleWindowLevel()
{
    setWindowLevel(m_playerWindow, playerWindowLevel() == WindowLevel::Normal ? WindowLevel::Status : WindowLevel::Normal);
}

// ---------------------------------------------------------------------------
// Menus

void GXConsolePlayer::menuWillOpen(QMenu* menu)
{
    // Brings the check marks and visible items up to date just before a menu opens, so changes
    // made elsewhere need not be tracked.
    GXPlaybackManager& playback = *m_services.playback;
    GXConfigurationManager& configuration = *m_services.configuration;
    if (menu == m_playMenu) {
        // Tags are whole numbers, so the interval in seconds is cut to an integer before it is
        // compared.
        GXValueMenu::checkItemWithTag(*m_timeIntervalMenu, int(playback.slideShowTimeInterval()));
        // Takes the stored setting, which may be negative for a random effect, and not the effect
        // drawn for the current slide.
        GXValueMenu::checkItemWithTag(*m_transitionMenu, transitionIndex());
        const bool playing = playback.state() == GXPlaybackManager::Playing;
        m_items.itemPlay->setVisible(!playing);
        m_items.itemPause->setVisible(playing);
        m_items.itemAutoRotate->setChecked(playback.rotateMode() == 1);
        const int zoom = configuration.smartZoomInMode();
        m_items.itemNoSmartZoomIn->setChecked(zoom == 0);
        m_items.itemSmartZoomIn->setChecked(zoom == 1);
        m_items.itemSmartZoomInAndFitIn->setChecked(zoom == 2);
        m_items.itemDateTimeDisplay->setChecked(configuration.isDateTimeDisplayEnabled());
        const bool fullScreen = bool(m_fullScreenWindow);
        // Always on Top goes away in full screen, since it acts on the viewer's window behind.
        m_items.itemFullScreen->setVisible(!fullScreen);
        m_items.itemAlwaysOnTop->setVisible(!fullScreen);
        m_items.itemWindowMode->setVisible(fullScreen);
        m_items.itemAlwaysOnTop->setChecked(playerWindowLevel() == WindowLevel::Status);
        const int repeat = playback.repeatMode();
        if (repeat == GXPlaybackManager::RepeatAllChannels || repeat == GXPlaybackManager::RepeatCurrentChannel) {
            m_items.itemRepeatAll->setChecked(repeat == GXPlaybackManager::RepeatAllChannels);
            m_items.itemRepeatOne->setChecked(repeat == GXPlaybackManager::RepeatCurrentChannel);
        }
    } else if (menu == m_renderModeMenu) {
        GXValueMenu::checkItemWithTag(*m_renderModeMenu, playback.renderMode());
    } else if (menu == m_channelTimerMenu) {
        GXValueMenu::checkItemWithTag(*m_channelTimerMenu, int(playback.channelTimer()));
    }
}

void GXConsolePlayer::windowContextMenu(GXPlayerWindow*, const QPoint& globalPosition)
{
    // popup() returns at once and does not wait for a choice, so the event that asked for the menu
    // can finish.
    m_playMenu->popup(globalPosition);
}

// ---------------------------------------------------------------------------
// Actions

void GXConsolePlayer::toggleDirection()
{
    // Collapsed without animation, because the window is about to be replaced and a running
    // animation would have to be stopped again.
    collapseControlPanel(false);
    const int direction = intSetting(m_services, GXSettingsKeys::kDirection, GXSettingsKeys::kConsolePlayer);
    // Flips the lowest bit, so 0 becomes 1 and 1 becomes 0. It must be stored before
    // setWindowDirection(), which reads it back.
    m_services.configuration->setValue(direction ^ 1, key(GXSettingsKeys::kDirection),
                                       key(GXSettingsKeys::kConsolePlayer), this);
    setWindowDirection();
    // The current slide is shown again because the view now has another shape.
    if (GXContentComposer::Ptr composer = currentContentComposer())
        ui.contentView->showContent(composer);
}

void GXConsolePlayer::gotoURL()
{
    // Leaves full screen first, as the window on top would cover the page that opens.
    goWindowMode(nullptr);
    const GXContentComposer::Ptr composer = currentContentComposer();
    const QUrl url = composer && composer->content() ? composer->content()->url() : QUrl();
    // An empty address ends the action without a sign on the screen. Beyond this point the sign
    // appears even if the page was refused or could not be opened.
    if (url.isEmpty())
        return;
    // A web page only, through the desktop's opener: a slide's address never
    // opens a file or starts a program.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        GXLOG("The slide's address %@ is no web page; it is not opened", url);
    else if (!QDesktopServices::openUrl(url))
        GXLOG("The desktop could not open %@", url);
    ui.osd->showThumb(GXImages::imageNamed(QStringLiteral("10-goto")), QString());
}

void GXConsolePlayer::leftRotate()
{
    // A positive angle turns counterclockwise; rightRotate() passes the negative one.
    m_services.playback->rotate(90);
}

void GXConsolePlayer::rightRotate()
{
    m_services.playback->rotate(-90);
}

void GXConsolePlayer::toggleSlideShow()
{
    m_services.playback->toggleSlideShow();
}

void GXConsolePlayer::refresh(const void* sender)
{
    m_services.playback->refresh(sender);
}

void GXConsolePlayer::changeRepeatMode()
{
    m_services.playback->changeRepeatMode();
}

void GXConsolePlayer::repeatAllChannels()
{
    m_services.playback->repeatAllChannels();
}

void GXConsolePlayer::repeatCurrentChannel()
{
    m_services.playback->repeatCurrentChannel();
}

void GXConsolePlayer::changeRotateMode()
{
    GXSettingsActions::changeRotateMode(m_services);
}

void GXConsolePlayer::changeSmartZoomInMode(QAction* sender)
{
    int mode = -1;
    // The sender is tested for null first, so a call without an item falls through to the reload
    // and cannot match an item that was never set.
    if (sender && sender == m_items.itemNoSmartZoomIn)
        mode = 0;
    else if (sender && sender == m_items.itemSmartZoomIn)
        mode = 1;
    else if (sender && sender == m_items.itemSmartZoomInAndFitIn)
        mode = 2;
    if (mode >= 0)
        GXSettingsActions::setSmartZoomInMode(m_services, mode, this);
    else
        m_services.playback->reload();
}

void GXConsolePlayer::changeDateTimeDisplayMode()
{
    GXSettingsActions::toggleDateTimeDisplay(m_services, this);
}

void GXConsolePlayer::setSlideShowInterval(QAction* sender)
{
    // The tag is the interval in whole seconds, the same number menuWillOpen() compares with.
    m_services.playback->setSlideShowInterval(double(GXValueMenu::tag(sender)), this);
}

void GXConsolePlayer::setTransitionIndex(QAction* sender)
{
    GXSettingsActions::setTransitionIndex(m_services, GXValueMenu::tag(sender), this);
}

void GXConsolePlayer::setChannelTimer(QAction* sender)
{
    m_services.playback->setChannelTimer(double(GXValueMenu::tag(sender)));
}

void GXConsolePlayer::nextPhoto()
{
    m_services.playback->next();
}

void GXConsolePlayer::previousPhoto()
{
    m_services.playback->previous();
}

void GXConsolePlayer::nextChannel()
{
    m_services.playback->switchToNextChannel();
}

void GXConsolePlayer::previousChannel()
{
    m_services.playback->switchToPreviousChannel();
}

void GXConsolePlayer::changeMode(QAction* sender)
{
    // A menu item names the mode it wants; a button has no tag, and leaves the choice of the new
    // mode to the manager.
    if (sender)
        m_services.playback->setRenderMode(GXValueMenu::tag(sender));
    else
        m_services.playback->changeMode();
}

void GXConsolePlayer::handleActionNotification(const pw::Notification& notice)
{
    // Runs on the main thread, where observeNotices() has queued it, so the actions may touch the
    // widgets directly.
    const QString& name = notice.name;
    if (name == QLatin1String(GXPlayerWindow::kPlayerToggleDirection))
        toggleDirection();
    else if (name == QLatin1String(GXPlayerWindow::kPlayerRightRotation))
        rightRotate();
    else if (name == QLatin1String(GXPlayerWindow::kPlayerLeftRotation))
        leftRotate();
    else if (name == QLatin1String(GXPlayerWindow::kPlayerGotoURL))
        gotoURL();
    else if (name == QLatin1String(GXPlayerWindow::kPlayerChangeRepeatMode))
        changeRepeatMode();
}

// ---------------------------------------------------------------------------
// Clicks on the slide

bool GXConsolePlayer::eventFilter(QObject* watched, QEvent* event)
{
    // Sees the slide view's mouse releases before the view does; returning true keeps them from
    // it.
    if (watched == ui.contentView && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button counts as a click on the slide, so the release after a right click
        // does not toggle the control panel.
        if (mouse->button() != Qt::LeftButton)
            return true;
        // Works once: the release left over from a switch between window and full screen is
        // dropped, and the next one counts again.
        if (m_swallowNextRelease) {
            m_swallowNextRelease = false;
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
