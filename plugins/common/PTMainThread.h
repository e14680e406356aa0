#pragma once
// The plug-ins' hand-off from a worker thread to the main thread: the work is
// queued on the application's event loop and runs there with its settings
// window, unless the window's controller has gone by then (the weak `self`
// reference a controller keeps for its workers has expired) or the
// application has.
//
// Threading: call from any thread; the work runs on the main thread.

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <utility>

namespace pt {

template <typename Controller, typename Work>
void onMainThread(std::weak_ptr<Controller*> self, Work work)
{
    QObject* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [self = std::move(self), work = std::move(work)]() mutable {
            if (const std::shared_ptr<Controller*> controller = self.lock())
                work(**controller);
        },
        Qt::QueuedConnection);
}

} // namespace pt
