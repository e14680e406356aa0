#pragma once
// GXPlayerWindow: the base of the slide viewer's two windows. It turns keys
// and horizontal scrolling into slide-show commands: those for the show go
// straight to the playback manager, those for the viewer itself (direction,
// rotation, web page, repeat mode) leave as notices on the notification
// centre, with the window as object, which the viewer observes. The window
// system's maximise button enters full screen instead. The windows reach the
// viewer only through their delegate. The viewer makes and owns both windows.
//
// Threading: main thread only; the notices are posted there.

#include "services/GXHostServices.h"

#include <QSize>
#include <QWidget>

class GXPlayerWindow;

// What the viewer windows ask of their owner; every operation is optional.
class GXPlayerWindowDelegate {
public:
    virtual ~GXPlayerWindowDelegate() = default;
    virtual void goFullScreen(QWidget* sender) { (void)sender; }
    virtual void goWindowMode(QWidget* sender) { (void)sender; }
    // The size a user's resize may take (the proposed one by default).
    virtual QSize windowWillResize(GXPlayerWindow* window, QSize proposed)
    {
        (void)window;
        return proposed;
    }
    virtual void windowDidResize(GXPlayerWindow* window) { (void)window; }
    virtual void windowDidBecomeKey(GXPlayerWindow* window) { (void)window; }
    virtual void windowDidResignKey(GXPlayerWindow* window) { (void)window; }
    virtual void windowWillClose(GXPlayerWindow* window) { (void)window; }
    virtual void windowContextMenu(GXPlayerWindow* window, const QPoint& globalPosition)
    {
        (void)window, (void)globalPosition;
    }
};

class GXPlayerWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPlayerMouseActivity = "PlayerMouseActivity";
    static constexpr const char* kPlayerToggleDirection = "PlayerToggleDirection";
    static constexpr const char* kPlayerGotoURL = "PlayerGotoURL";
    static constexpr const char* kPlayerChangeRepeatMode = "PlayerChangeRepeatMode";
    static constexpr const char* kPlayerRightRotation = "PlayerRightRotation";
    static constexpr const char* kPlayerLeftRotation = "PlayerLeftRotation";
    // A horizontal scroll must be larger than this to step a slide.
    static constexpr double kScrollThreshold = 4.0;

    GXPlayerWindow(const GXHostServices& services, Qt::WindowFlags flags, QWidget* parent = nullptr);

    void setDelegate(GXPlayerWindowDelegate* delegate) { m_delegate = delegate; }
    GXPlayerWindowDelegate* delegate() const { return m_delegate; }

    // The key map shared by both windows; true when the key was one of it
    // (every key is swallowed either way).
    bool handleKey(QKeyEvent* event);
    // A horizontal scroll of `delta` points (positive: towards the left).
    void scrollHorizontally(double delta);
    // The window system's zoom (maximise) button.
    void zoom();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    void post(const char* name);
    const GXHostServices& services() const { return m_services; }

private:
    const GXHostServices& m_services;
    GXPlayerWindowDelegate* m_delegate = nullptr;
    bool m_correctingSize = false;
};
