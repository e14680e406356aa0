#pragma once
// The remote control as an event source: the remote's buttons as one-bit
// codes, a multi-click layer that turns presses following each other within
// a maximum interval into one press with its click count, and the source that
// feeds it. A Linux machine gets such a remote as an input device with media
// keys (volume up/down, menu, play/pause, next, previous): the source reads
// them from the application's key events while it listens, or, where the
// kernel's input devices are readable, from each device that has the remote's
// keys and no letters (then the key events are left alone, so that a press is
// not seen twice). A button held past kHoldTime gives its "held" code.
//
// Threading: made, started, stopped and destroyed on the main thread, where
// the key events and device reads arrive and where the layer's delegate is
// called (queued on `context`). Presses may be fed from any thread. The
// layer's state and its timers (the click interval, the hold time) live on its
// own run-loop thread on the clock it is given.

#include "platform/Clock.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace pw {

class RunLoopThread;

enum RemoteButton : int {
    RemoteButtonPlus = 2,
    RemoteButtonMinus = 4,
    RemoteButtonMenu = 8,
    RemoteButtonPlay = 16,
    RemoteButtonRight = 32,
    RemoteButtonLeft = 64,
    RemoteButtonRightHold = 128,
    RemoteButtonLeftHold = 256,
    RemoteButtonMenuHold = 512,
    RemoteButtonPlayHold = 1024,
    RemoteControlSwitched = 2048,
    RemoteButtonPlusHold = 4096,
    RemoteButtonMinusHold = 8192,
};

// The held code of a button; 0 for one without.
int remoteHoldCode(int button);

class RemoteClickLayer {
public:
    // (button, pressed down, click count), on the main thread.
    using Delegate = std::function<void(int button, bool pressedDown, unsigned clickCount)>;
    static constexpr double kDefaultMaximumClickCountTimeDifference = 0.5;

    // The delegate runs queued on `context`, and not once `context` is gone.
    RemoteClickLayer(std::shared_ptr<Clock> clock, QObject* context, Delegate delegate);
    ~RemoteClickLayer();
    RemoteClickLayer(const RemoteClickLayer&) = delete;
    RemoteClickLayer& operator=(const RemoteClickLayer&) = delete;

    void setClickCountingEnabled(bool enabled);
    // The buttons whose clicks are counted (a mask of codes); others pass at once with a count of 1.
    void setClickCountEnabledButtons(int mask);
    void setMaximumClickCountTimeDifference(double seconds);

    // A button went down or up (the source calls it; any thread).
    void sendRemoteButtonEvent(int button, bool pressedDown);
    // Forgets a multi-click under way (listening stopped).
    void reset();

    RunLoopThread& thread() const { return *m_thread; }

private:
    struct State;
    void deliver(int button, bool pressedDown, unsigned clickCount);
    void flush();

    std::unique_ptr<RunLoopThread> m_thread;
    std::shared_ptr<State> m_state; // loop thread only
    QObject* m_context;
    Delegate m_delegate;
};

class RemoteSource : public QObject {
    Q_OBJECT
public:
    static constexpr double kHoldTime = 0.6;

    // Feeds `layer`, which must outlive the source; the hold time runs on the layer's thread.
    explicit RemoteSource(RemoteClickLayer& layer);
    ~RemoteSource() override;

    // Listening: the application's key events, and the readable input devices
    // that look like a remote. Presses while not listening do nothing.
    void startListening();
    void stopListening();
    bool isListening() const { return m_listening; }
    // Whether the input devices are being read (the key events are then not).
    bool readsInputDevices() const { return !m_devices.empty(); }

    // A key event of the application: true when it is one of the remote's
    // keys and was taken (only while listening and not reading devices).
    bool handleKey(int qtKey, bool pressed, bool autoRepeat);
    // Reads the kernel's input events from `fd` (a device, or a test's pipe)
    // while listening; the source closes it when listening stops.
    void addInputDevice(int fd);
    // The input devices to read: "/dev/input/event*" that open for reading and
    // have the remote's keys but no letters.
    static std::vector<int> openRemoteDevices();

    // The button of a Qt key or a kernel key code; 0 for none.
    static int buttonForQtKey(int qtKey);
    static int buttonForKernelKey(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Device;
    void readDevice(Device& device);
    void buttonEvent(int button, bool pressed);
    void closeDevices();

    RemoteClickLayer& m_layer;
    struct HoldState;
    std::shared_ptr<HoldState> m_hold; // layer's thread only
    bool m_listening = false;
    std::vector<std::unique_ptr<Device>> m_devices;
};

} // namespace pw
