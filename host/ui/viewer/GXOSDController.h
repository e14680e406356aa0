#pragma once
// GXOSDController: a small translucent panel with rounded corners that the
// user can drag about, and that fades in and out but stays while the pointer
// is over it. Interface files may place one; nothing in code makes one.
//
// Threading: main thread only.

#include <QPoint>
#include <QWidget>

class GXOSDController : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFadeSeconds = 0.8;

    explicit GXOSDController(QWidget* parent = nullptr);

    // A request to hide while the pointer is inside does nothing.
    void setHidden(bool hidden, bool fade, bool blocking);
    bool alwaysShow() const { return m_alwaysShow; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint m_dragStarPoint;  // the view's origin when the drag began
    QPoint m_mouseDownPoint; // the pointer, in window coordinates, at the press
    bool m_alwaysShow = false;
};
