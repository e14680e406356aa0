#pragma once
// GXPLThumbnailCache: the photo browser's thumbnails, read from the photo
// files on worker threads (scaled while decoding) and kept by photo UUID up to
// a memory budget. The requests of one turn of the event loop (one drawing of
// the browser) are read in the order asked, the top left first, and a later
// turn's go ahead of them, so the rows the user looks at now come before those
// scrolled past. The browser's model owns it.
//
// Threading: request(), thumbnail() and the signal are on the main thread;
// only the decoding runs on the cache's own thread pool, which the destructor
// waits for.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>

class GXPLThumbnailCache : public QObject {
    Q_OBJECT
public:
    // The longest side of a kept thumbnail; the browser scales it for its zoom.
    static constexpr int kThumbnailSide = 160;
    // Threads reading thumbnails: one a core but the main thread's, from four
    // to eight; a first screen is some forty decodes, and the main thread
    // mostly waits, so fewer than four leave a small machine's cores idle.
    static int readerCount();

    // Decodes one thumbnail from the file at a path (on a reader thread).
    using Reader = std::function<QImage(const QString& path)>;

    // Tests give fewer readers or another decoder; the default is readThumbnail().
    explicit GXPLThumbnailCache(QObject* parent = nullptr, qint64 budgetBytes = 96ll << 20,
                                int readers = readerCount(), Reader read = {});
    ~GXPLThumbnailCache() override;

    // The thumbnail when it is ready; otherwise a null image, and its reading
    // is queued (once) for the file at `path`.
    QImage thumbnail(const QString& uuid, const QString& path);
    bool contains(const QString& uuid) const { return m_cache.contains(uuid); }
    // Forgets pending reads that have not started and every thumbnail.
    void clear();
    // Waits until the reads queued so far are done (their signals are still to come).
    void waitForDone() { m_pool.waitForDone(); }

    // Decodes one thumbnail as the workers do: a null image when the file
    // cannot be read.
    static QImage readThumbnail(const QString& path, int side = kThumbnailSide);

signals:
    // The thumbnail of that photo is ready (or could not be read: then it stays null).
    void thumbnailReady(const QString& uuid);

private:
    void store(const QString& uuid, const QImage& image, quint64 generation);

    QThreadPool m_pool;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_pending;
    QSet<QString> m_unreadable;
    Reader m_read;
    int m_nextPriority = 0;
    // Whether this turn's requests have their priority yet.
    bool m_turnHasPriority = false;
    quint64 m_generation = 0;
};
