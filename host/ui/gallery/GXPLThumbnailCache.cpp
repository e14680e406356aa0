/*
 * Decodes thumbnails on a thread pool and keeps them in a cost-limited cache on the main thread.
 * thumbnail() answers from the cache or queues a read; the worker posts its image back to store(),
 * which files it and emits thumbnailReady(). The pending and unreadable sets stop a photo from
 * being queued again, and m_generation tells reads begun before a clear() from current ones.
 */
#include "ui/gallery/GXPLThumbnailCache.h"

#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QRunnable>
#include <QThread>

#include <algorithm>

GXPLThumbnailCache::GXPLThumbnailCache(QObject* parent, qint64 budgetBytes, int readers, Reader read)
    : QObject(parent), m_read(read ? std::move(read) : Reader([](const QString& path) { return readThumbnail(path); }))
{
    m_pool.setMaxThreadCount(std::max(readers, 1));
    m_pool.setObjectName(QStringLiteral("gallery thumbnails"));
    // Costs are bytes, as store() gives them; a smaller budget is raised to 1 MiB.
    m_cache.setMaxCost(qsizetype(std::max<qint64>(budgetBytes, 1 << 20)));
}

GXPLThumbnailCache::~GXPLThumbnailCache()
{
    // Waiting reads are dropped first, so that the wait is just for those already running.
    m_pool.clear();
    m_pool.waitForDone();
}

int GXPLThumbnailCache::readerCount()
{
    // 2 cores give 4 readers, 8 give 7 and 16 give 8.
    return std::clamp(QThread::idealThreadCount() - 1, 4, 8);
}

QImage GXPLThumbnailCache::readThumbnail(const QString& path, int side)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A 4000 by 3000 photo is decoded at 160 by 120 for side 160. This size is the one before
    // rotation, but the bound is square, so it holds for turned photos too.
    if (size.isValid() && (size.width() > side || size.height() > side))
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // Readers that cannot scale while decoding give the full picture.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage GXPLThumbnailCache::thumbnail(const QString& uuid, const QString& path)
{
    if (const QImage* image = m_cache.object(uuid))
        return *image;
    // An unreadable file is not tried again until clear(). An empty path leaves no mark, so a
    // later call with a path still queues the read.
    if (m_pending.contains(uuid) || m_unreadable.contains(uuid) || path.isEmpty())
        return QImage();
    m_pending.insert(uuid);
    // Items are asked for in drawing order, which same-priority reads keep.
    if (!m_turnHasPriority) {
        // The first request of a turn takes the next priority, say 7, and the rest share it; the
        // queued call runs once control is back in the event loop, so the next turn gets 8 and
        // goes first.
        m_turnHasPriority = true;
        ++m_nextPriority;
        QMetaObject::invokeMethod(this, [this] { m_turnHasPriority = false; }, Qt::QueuedConnection);
    }
    const QPointer<GXPLThumbnailCache> self(this);
    const quint64 generation = m_generation;
    m_pool.start(QRunnable::create([self, read = m_read, uuid, path, generation] {
                     const QImage image = read(path);
                     // Dropped when the cache went meanwhile.
                     QMetaObject::invokeMethod(
                         self.data(),
                         [self, uuid, image, generation] {
                             if (self)
                                 self->store(uuid, image, generation);
                         },
                         Qt::QueuedConnection);
                 }),
                 m_nextPriority);
    return QImage();
}

void GXPLThumbnailCache::store(const QString& uuid, const QImage& image, quint64 generation)
{
    // clear() cannot stop a running read. Its late result must not be stored, nor remove the
    // pending mark of a newer request for the same photo.
    if (generation != m_generation)
        return;
    m_pending.remove(uuid);
    if (image.isNull())
        m_unreadable.insert(uuid);
    else
        m_cache.insert(uuid, new QImage(image), qsizetype(std::max<qint64>(image.sizeInBytes(), 1)));
    emit thumbnailReady(uuid);
}

void GXPLThumbnailCache::clear()
{
    m_pool.clear();
    ++m_generation;
    m_pending.clear();
    m_unreadable.clear();
    m_cache.clear();
}
