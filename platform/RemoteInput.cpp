/*
 * Turns key events and kernel input events into button codes, then into clicks with a count. Both
 * inputs meet in buttonEvent, which moves to the layer's run-loop thread and waits for the release
 * or the hold time to tell a click from a held press. The result enters the click layer, which
 * passes it on at once or gathers it until the interval runs out, and then queues the delegate on
 * the context object. Hold state and click state are touched only on that one thread, so neither
 * needs a lock. Stopping clears both.
 */
#include "platform/RemoteInput.h"

#include "platform/RunLoopThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace pw {

int remoteHoldCode(int button)
{
    // The held codes keep no fixed distance from their buttons (2 gives 4096, 32 gives 128), so
    // they are listed one by one. Each button the key tables below can return has an entry here.
    switch (button) {
    case RemoteButtonPlus: return RemoteButtonPlusHold;
    case RemoteButtonMinus: return RemoteButtonMinusHold;
    case RemoteButtonMenu: return RemoteButtonMenuHold;
    case RemoteButtonPlay: return RemoteButtonPlayHold;
    case RemoteButtonRight: return RemoteButtonRightHold;
    case RemoteButtonLeft: return RemoteButtonLeftHold;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// The multi-click layer

struct RemoteClickLayer::State {
    // Pending button, count and timer belong together: with no multi-click under way all three are
    // 0.
    bool counting = true;
    int countedButtons = 0;
    double interval = kDefaultMaximumClickCountTimeDifference;
    int pendingButton = 0;
    unsigned pendingCount = 0;
    RunLoopThread::TimerId timer = 0;
};

RemoteClickLayer::RemoteClickLayer(std::shared_ptr<Clock> clock, QObject* context, Delegate delegate)
    : m_thread(std::make_unique<RunLoopThread>(QStringLiteral("RemoteClickLayer"), clock ? clock : Clock::system())),
      m_state(std::make_shared<State>()), m_context(context), m_delegate(std::move(delegate))
{
    // Started last, when the state, context and delegate that its tasks use are in place.
    m_thread->start();
}

RemoteClickLayer::~RemoteClickLayer()
{
    // Tasks and timers capture `this`, so the loop ends before the members are destroyed.
    m_thread->stop();
}

void RemoteClickLayer::setClickCountingEnabled(bool enabled)
{
    // Waits, so the setting holds for presses sent after the call returns. A count already under
    // way is left as it is.
    m_thread->performAndWait([this, enabled] { m_state->counting = enabled; });
}

void RemoteClickLayer::setClickCountEnabledButtons(int mask)
{
    m_thread->performAndWait([this, mask] { m_state->countedButtons = mask; });
}

void RemoteClickLayer::setMaximumClickCountTimeDifference(double seconds)
{
    // Read when a press schedules its timer; a timer already running keeps the old interval.
    m_thread->performAndWait([this, seconds] { m_state->interval = seconds; });
}

void RemoteClickLayer::reset()
{
    // Unlike flush, this drops the pending clicks without delivering them.
    m_thread->perform([this] {
        m_thread->cancelTimer(m_state->timer);
        m_state->timer = 0;
        m_state->pendingButton = 0;
        m_state->pendingCount = 0;
    });
}

void RemoteClickLayer::deliver(int button, bool pressedDown, unsigned clickCount)
{
    QPointer<QObject> context = m_context;
    if (!context || !m_delegate)
        return;
    // The queued call carries its own copy of the delegate, so it does not reach back into the
    // layer when it runs later.
    Delegate delegate = m_delegate;
    QMetaObject::invokeMethod(
        context.data(), [delegate, button, pressedDown, clickCount] { delegate(button, pressedDown, clickCount); },
        Qt::QueuedConnection);
}

// The multi-click under way is over: its press and release with the count.
void RemoteClickLayer::flush()
{
    State& s = *m_state;
    // Also needed when flush is called early by another button; otherwise the old timer could cut
    // short the next multi-click.
    m_thread->cancelTimer(s.timer);
    s.timer = 0;
    if (!s.pendingButton)
        return;
    const int button = s.pendingButton;
    const unsigned count = s.pendingCount;
    s.pendingButton = 0;
    s.pendingCount = 0;
    deliver(button, true, count);
    deliver(button, false, count);
}

void RemoteClickLayer::sendRemoteButtonEvent(int button, bool pressedDown)
{
    m_thread->perform([this, button, pressedDown] {
        State& s = *m_state;
        // A mask test: with a mask of 24 (menu and play), play gives 16 & 24 = 16 and is counted,
        // while right gives 32 & 24 = 0 and passes at once.
        const bool counted = s.counting && (button & s.countedButtons);
        if (!counted) {
            // Pending clicks go out first, so the delegate sees the buttons in the order they were
            // pressed.
            flush();
            deliver(button, pressedDown, 1);
            return;
        }
        if (!pressedDown)
            return; // the release comes with the count
        // Another button ends the count under way. For the first press the pending button is 0,
        // and flush delivers nothing.
        if (s.pendingButton != button) {
            flush();
            s.pendingButton = button;
        }
        ++s.pendingCount;
        // Each press restarts the interval. With 0.5 s, play pressed at 0 and 0.3 s is delivered
        // at 0.8 s as a press and a release, both with count 2.
        m_thread->cancelTimer(s.timer);
        s.timer = m_thread->scheduleTimer(seconds(s.interval), false, [this] {
            // This timer has fired, so its id is cleared before flush would cancel it.
            m_state->timer = 0;
            flush();
        });
    });
}

// ---------------------------------------------------------------------------
// The source

struct RemoteSource::HoldState {
    // Exists from a button's down to its up; `held` records that the held code was sent, which
    // decides what the release sends.
    struct Press {
        RunLoopThread::TimerId timer = 0;
        bool held = false;
    };
    std::map<int, Press> down; // buttons held down now
};

struct RemoteSource::Device {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray pending; // a partly read event
    ~Device()
    {
        // The notifier goes before the descriptor is closed, so it never watches a closed or
        // reused number.
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

RemoteSource::RemoteSource(RemoteClickLayer& layer) : m_layer(layer), m_hold(std::make_shared<HoldState>()) {}

RemoteSource::~RemoteSource()
{
    stopListening();
}

int RemoteSource::buttonForQtKey(int qtKey)
{
    // Several keys share a button, and holds are tracked by button: pause going down while play is
    // down counts as a repeat.
    switch (qtKey) {
    case Qt::Key_VolumeUp: return RemoteButtonPlus;
    case Qt::Key_VolumeDown: return RemoteButtonMinus;
    case Qt::Key_Menu: return RemoteButtonMenu;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause: return RemoteButtonPlay;
    case Qt::Key_MediaNext:
    case Qt::Key_Forward: return RemoteButtonRight;
    case Qt::Key_MediaPrevious:
    case Qt::Key_Back: return RemoteButtonLeft;
    default: return 0;
    }
}

int RemoteSource::buttonForKernelKey(int code)
{
    switch (code) {
    case KEY_VOLUMEUP: return RemoteButtonPlus;
    case KEY_VOLUMEDOWN: return RemoteButtonMinus;
    case KEY_MENU: return RemoteButtonMenu;
    case KEY_PLAYPAUSE:
    case KEY_PLAY:
    case KEY_PAUSE: return RemoteButtonPlay;
    case KEY_NEXTSONG:
    case KEY_FORWARD: return RemoteButtonRight;
    case KEY_PREVIOUSSONG:
    case KEY_BACK: return RemoteButtonLeft;
    default: return 0;
    }
}

void RemoteSource::startListening()
{
    if (m_listening)
        return;
    // Set before the devices are added, because addInputDevice closes any descriptor it is given
    // while not listening.
    m_listening = true;
    for (int fd : openRemoteDevices())
        addInputDevice(fd);
    // Installed even when devices were found; handleKey then declines the keys and they travel on
    // as usual.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void RemoteSource::stopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    closeDevices();
    // Nothing held or counted carries over to the next time.
    std::shared_ptr<HoldState> hold = m_hold;
    RunLoopThread& thread = m_layer.thread();
    // Captures the shared hold state and the layer's thread but not the source, so it may still
    // run after the source is destroyed.
    thread.perform([hold, &thread] {
        for (auto& [button, press] : hold->down)
            thread.cancelTimer(press.timer);
        hold->down.clear();
    });
    m_layer.reset();
}

void RemoteSource::closeDevices()
{
    m_devices.clear();
}

bool RemoteSource::handleKey(int qtKey, bool pressed, bool autoRepeat)
{
    const int button = buttonForQtKey(qtKey);
    if (!button || !m_listening || readsInputDevices())
        return false;
    // A repeat is taken but not passed on, so the application does not see it either.
    if (!autoRepeat)
        buttonEvent(button, pressed);
    return true;
}

bool RemoteSource::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true stops the event here, before the watched object gets it.
        if (handleKey(key->key(), event->type() == QEvent::KeyPress, key->isAutoRepeat()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// Down starts the hold time; up before it is a click, after it ends the held press.
void RemoteSource::buttonEvent(int button, bool pressed)
{
    std::shared_ptr<HoldState> hold = m_hold;
    RemoteClickLayer* layer = &m_layer;
    RunLoopThread& thread = m_layer.thread();
    // Nothing is sent on the way down. A volume-up press released at 0.4 s sends 2 down and up
    // together; one released at 1.0 s sends 4096 down at 0.6 s and 4096 up at 1.0 s.
    thread.perform([hold, layer, &thread, button, pressed] {
        auto found = hold->down.find(button);
        if (pressed) {
            if (found != hold->down.end())
                return; // the key repeats
            HoldState::Press& press = hold->down[button];
            press.timer = thread.scheduleTimer(seconds(kHoldTime), false, [hold, layer, button] {
                // Looked up again instead of keeping a reference, since the entry may have been
                // erased by a release or by stopping.
                auto again = hold->down.find(button);
                if (again == hold->down.end())
                    return;
                again->second.timer = 0;
                again->second.held = true;
                layer->sendRemoteButtonEvent(remoteHoldCode(button), true);
            });
            return;
        }
        // A release whose press was not seen, for instance one from before listening began, sends
        // nothing.
        if (found == hold->down.end())
            return;
        // Copied because the erase below destroys the entry.
        const HoldState::Press press = found->second;
        hold->down.erase(found);
        thread.cancelTimer(press.timer);
        if (press.held) {
            layer->sendRemoteButtonEvent(remoteHoldCode(button), false);
        } else {
            layer->sendRemoteButtonEvent(button, true);
            layer->sendRemoteButtonEvent(button, false);
        }
    });
}

// ---------------------------------------------------------------------------
// The kernel's input devices

void RemoteSource::addInputDevice(int fd)
{
    // Takes ownership of the descriptor: a negative one is ignored, and one that comes while not
    // listening is closed at once.
    if (fd < 0)
        return;
    if (!m_listening) {
        ::close(fd);
        return;
    }
    auto device = std::make_unique<Device>();
    device->fd = fd;
    device->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // The raw pointer stays valid for the slot, since the device owns the notifier and the signal
    // ends with it.
    Device* raw = device.get();
    connect(device->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { readDevice(*raw); });
    m_devices.push_back(std::move(device));
}

void RemoteSource::readDevice(Device& device)
{
    char buffer[sizeof(input_event) * 32];
    const ssize_t n = ::read(device.fd, buffer, sizeof buffer);
    if (n <= 0) {
        // At its end a descriptor stays readable, so the notifier would fire again and again if
        // left enabled. EAGAIN and EINTR only mean that there is nothing to read this time.
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            device.notifier->setEnabled(false); // the device went away
        return;
    }
    device.pending.append(buffer, int(n));
    // A read may end inside an event. With 24-byte events, 40 bytes give one event and leave 16
    // that wait for the next read.
    while (device.pending.size() >= int(sizeof(input_event))) {
        input_event event;
        // Copied out, as the bytes in the array need not be aligned for the struct.
        std::memcpy(&event, device.pending.constData(), sizeof event);
        device.pending.remove(0, sizeof event);
        // 1 down, 0 up; 2 is the kernel's key repeat, which the hold time replaces.
        if (event.type != EV_KEY || event.value == 2)
            continue;
        if (const int button = buttonForKernelKey(event.code))
            buttonEvent(button, event.value == 1);
    }
}

namespace {

bool hasBit(const std::vector<unsigned long>& bits, int bit)
{
    // Bit 139 with 64-bit words is bit 11 of word 2. A bit beyond the array counts as not set.
    const size_t per = sizeof(unsigned long) * 8;
    return size_t(bit) / per < bits.size() && (bits[size_t(bit) / per] >> (size_t(bit) % per)) & 1UL;
}

} // namespace

std::vector<int> RemoteSource::openRemoteDevices()
{
    std::vector<int> found;
    const QDir folder(QStringLiteral("/dev/input"));
    // Device nodes are neither plain files nor folders, so QDir lists them only with the System
    // filter.
    for (const QString& name : folder.entryList({QStringLiteral("event*")}, QDir::System)) {
        const QByteArray path = folder.filePath(name).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue; // not readable for this user: the key events serve
        // The added word covers the remainder of the division; the ioctl below takes the size in
        // bytes, not in words.
        std::vector<unsigned long> keys((KEY_MAX + 1) / (sizeof(unsigned long) * 8) + 1, 0);
        const bool known = ::ioctl(fd, EVIOCGBIT(EV_KEY, int(keys.size() * sizeof(unsigned long))), keys.data()) >= 0;
        // The absence of a letter key rules out full keyboards, which often have the same media
        // keys. If the ioctl failed, the device is not taken.
        const bool remote = known && hasBit(keys, KEY_MENU) && hasBit(keys, KEY_PLAYPAUSE) &&
                            hasBit(keys, KEY_VOLUMEUP) && hasBit(keys, KEY_VOLUMEDOWN) &&
                            (hasBit(keys, KEY_FORWARD) || hasBit(keys, KEY_NEXTSONG)) && !hasBit(keys, KEY_A);
        // Descriptors that match stay open and pass to the caller, which has to close them; the
        // others are closed here.
        if (remote)
            found.push_back(fd);
        else
            ::close(fd);
    }
    return found;
}

} // namespace pw
