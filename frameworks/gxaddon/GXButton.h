#pragma once
// GXButton: a push button that knows whether the mouse is over it. Entering sets
// isMouseOver, leaving clears it, and both redraw; this class draws nothing
// differently, subclasses draw the hover state from isMouseOver(). The window
// system tracks the whole button wherever it moves, so there is no tracking
// rectangle to renew.
//
// Threading: main thread only.

#include <QPushButton>

class GXButton : public QPushButton {
    Q_OBJECT
public:
    explicit GXButton(QWidget* parent = nullptr);
    explicit GXButton(const QString& text, QWidget* parent = nullptr);

    bool isMouseOver() const { return m_isMouseOver; }
    void setIsMouseOver(bool over) { m_isMouseOver = over; }

    // What entering and leaving do; the events call them.
    void mouseEntered();
    void mouseExited();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_isMouseOver = false;
};
