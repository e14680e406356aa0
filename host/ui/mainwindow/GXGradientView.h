#pragma once
// GXGradientView: a view that fills itself with a linear gradient, the base of
// the main window's background views. The angle follows the drawing table's
// convention: 90 runs from the lower edge (location 0) to the upper edge
// (location 1), -90 from the upper edge to the lower one.
//
// Threading: main thread only.

#include <QColor>
#include <QGradientStops>
#include <QWidget>

class GXGradientView : public QWidget {
    Q_OBJECT
public:
    explicit GXGradientView(QWidget* parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void setGradient(int angle, const QGradientStops& stops)
    {
        m_angle = angle;
        m_stops = stops;
        update();
    }
    int angle() const { return m_angle; }
    const QGradientStops& stops() const { return m_stops; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_angle = 90;
    QGradientStops m_stops;
};
