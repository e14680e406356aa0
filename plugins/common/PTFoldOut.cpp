#include "PTFoldOut.h"

#include <QPropertyAnimation>
#include <QRect>
#include <QWidget>

#include <atomic>

namespace {

std::atomic<bool> g_animated{true};

constexpr int kAnimationMilliseconds = 200;

// The window's height changes with its top edge kept.
void resizeWindow(QWidget* window, int delta, QWidget* boxToShowAfter)
{
    QRect target = window->geometry();
    target.setHeight(qMax(0, target.height() + delta));
    if (delta < 0)
        window->setMinimumHeight(qMin(window->minimumHeight(), target.height()));
    if (!g_animated.load() || !window->isVisible()) {
        window->setGeometry(target);
        if (boxToShowAfter)
            boxToShowAfter->show();
        return;
    }
    auto* animation = new QPropertyAnimation(window, "geometry", window);
    animation->setDuration(kAnimationMilliseconds);
    animation->setEndValue(target);
    if (boxToShowAfter) {
        QObject::connect(animation, &QPropertyAnimation::finished, boxToShowAfter, [boxToShowAfter] { boxToShowAfter->show(); });
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void PTFoldOut::setAnimated(bool animated)
{
    g_animated.store(animated);
}

bool PTFoldOut::isAnimated()
{
    return g_animated.load();
}

void PTFoldOut::open(QWidget* window, QWidget* box, int height)
{
    if (!window || !box)
        return;
    resizeWindow(window, height, box);
}

void PTFoldOut::fold(QWidget* window, QWidget* box, int height)
{
    if (!window || !box)
        return;
    box->hide();
    resizeWindow(window, -height, nullptr);
}

bool PTFoldOut::toggle(QWidget* window, QWidget* box, int height)
{
    if (!box || !window)
        return false;
    if (box->isHidden()) {
        open(window, box, height);
        return true;
    }
    fold(window, box, height);
    return false;
}
