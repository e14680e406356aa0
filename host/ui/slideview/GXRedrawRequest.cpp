/*
 * Merges redraw requests from other threads into one queued update by means of an atomic flag.
 */
#include "ui/slideview/GXRedrawRequest.h"

#include "ui/common/GXMainThread.h"

#include <QWidget>

void GXRedrawRequest::request()
{
    if (GXMainThread::isMainThread()) {
        m_widget->update();
        return;
    }
    if (m_pending.exchange(true))
        return;
    GXMainThread::perform(
        m_widget,
        [this] {
            // Cleared before update(), so that a request arriving from now on queues another
            // update.
            m_pending.store(false);
            m_widget->update();
        },
        GXMainThread::NoWait);
}
