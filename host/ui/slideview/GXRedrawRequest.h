#pragma once
// GXRedrawRequest: a widget's redraw asked for from any thread. On the main
// thread the widget is updated at once; from another thread one update at a
// time is queued on the main thread (frames may come faster than a busy main
// thread draws them), and it draws what is newest when it runs.
//
// Owned by the widget it redraws, as a member: a queued update is dropped with
// the widget. request() may be called from any thread.

#include <atomic>

class QWidget;

class GXRedrawRequest {
public:
    explicit GXRedrawRequest(QWidget* widget) : m_widget(widget) {}
    GXRedrawRequest(const GXRedrawRequest&) = delete;
    GXRedrawRequest& operator=(const GXRedrawRequest&) = delete;

    void request();

private:
    QWidget* m_widget;
    std::atomic<bool> m_pending{false};
};
