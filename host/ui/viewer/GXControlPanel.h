#pragma once
// GXControlPanel: the strip under the viewer's slide (and at the foot of the
// full-screen viewer) that holds a panel of control buttons; it draws a dark
// five-stop gradient, darker in the full-screen look. Owned by the viewer's
// interface file.
//
// Threading: main thread only.

#include <QWidget>

class GXControlPanel : public QWidget {
    Q_OBJECT
public:
    explicit GXControlPanel(QWidget* parent = nullptr);

    bool isFullScreenMode() const { return m_isFullScreenMode; }
    void setIsFullScreenMode(bool fullScreen);
    // The gradient's outer and inner colours of the current look, with the view's opacity.
    QColor outerColor() const;
    QColor innerColor() const;
    // The view's opacity (the full-screen panel is drawn at 0.85).
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double alpha);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isFullScreenMode = false;
    double m_alpha = 1.0;
};
