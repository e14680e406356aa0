/*
 * Shows or hides a widget by animating an opacity effect attached to it. Showing makes the widget
 * visible before the animation, while hiding waits for the animation's end. The effect stays on
 * the widget and is reused by the next fade.
 */
#include "ui/viewer/GXViewFade.h"

#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace GXViewFade {

void setHidden(QWidget* view, bool hidden, bool fade, bool blocking, double seconds)
{
    if (!view || view->isHidden() == hidden)
        return;
    if (!fade) {
        view->setVisible(!hidden);
        return;
    }
    // A view that already has an opacity effect keeps it; setting a new one would delete the old.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    if (!hidden) {
        effect->setOpacity(0.0);
        view->setVisible(true);
    }
    auto* animation = new QPropertyAnimation(effect, "opacity", view);
    // Seconds become whole milliseconds: 0.25 gives 250.
    animation->setDuration(int(seconds * 1000));
    animation->setStartValue(hidden ? 1.0 : 0.0);
    animation->setEndValue(hidden ? 0.0 : 1.0);
    QPointer<QWidget> guarded = view;
    if (hidden)
        QObject::connect(animation, &QPropertyAnimation::finished, view, [guarded, effect] {
            if (!guarded)
                return;
            guarded->setVisible(false);
            // The hidden view gets full opacity back, or a later show without a fade would leave
            // it transparent.
            effect->setOpacity(1.0);
        });
    QEventLoop wait;
    if (blocking)
        QObject::connect(animation, &QPropertyAnimation::finished, &wait, &QEventLoop::quit);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    if (blocking)
        wait.exec();
}

} // namespace GXViewFade
