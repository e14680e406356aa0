#pragma once
// GXProgressBar: the synchronisation progress bar of the frame page: a green
// gradient filled to current/maximum with "current/maximum" written over it
// ("---/---" while the maximum is 0). It does not redraw by itself when its
// values change; the page calls update() after setting them.
//
// Threading: main thread only.

#include <QLinearGradient>
#include <QWidget>

class GXProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit GXProgressBar(QWidget* parent = nullptr);

    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }
    double currentValue() const { return m_currentValue; }
    void setCurrentValue(double value) { m_currentValue = value; }

    // The filled width for a visible width: 0 unless current >= 0 and maximum > 0.
    static double filledWidth(double visibleWidth, double current, double maximum);
    // "---/---" for maximum 0, else "%d/%d".
    static QString progressText(double current, double maximum);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_maxValue = 0;
    double m_currentValue = 0;
};
