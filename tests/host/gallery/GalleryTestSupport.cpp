/*
 * Scripts a picture source and runs a private gallery store against it on a clock that the test
 * moves by hand. GalleryWorld resets the one shared ScriptedSource onto its own clock, wires the
 * services in dependency order and creates the store last. The store then reaches the source
 * through the plug-in manager, and calls for parameter lists and contents can be held at a gate.
 * Script, gates and counters share one mutex, while the test thread drives time with advanceUntil,
 * whose predicates read the counters or the store's queue.
 */
#include "GalleryTestSupport.h"

#include "plugins/GXPictroveManager.h"
#include "gallery/GXPLPhoto.h"
#include "gallery/GXPhotoLibraryViewer.h"
#include "gxaddon/GXLog.h"
#include "platform/Exif.h"
#include "platform/ClockWait.h"
#include "platform/Image.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace gallerytest {

namespace {

// Properties that are not a dictionary leave the JPEG as the writer made it. If the properties
// cannot be written, value_or falls back to the same plain bytes, so the caller gets a picture
// without EXIF and no error.
QByteArray encode(const QImage& image, const pw::Value& properties, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    if (properties.dictionary())
        return pw::exif::writeProperties(bytes, properties, image.size()).value_or(bytes);
    return bytes;
}

} // namespace

QByteArray jpeg(QSize size, QColor color, const pw::Value& properties, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return encode(image, properties, quality);
}

QByteArray quarteredJpeg(QSize size, const pw::Value& properties)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // The right and lower quarters take the remainder, so odd sizes are covered too: a width of 65
    // gives 32 and 33. A new QImage is not initialised, so the four rectangles must leave no gap.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    // Painting has to end before encode reads the image.
    painter.end();
    return encode(image, properties);
}

std::vector<ScriptedItem> items(const QString& prefix, int count, QSize size, QColor color)
{
    std::vector<ScriptedItem> list;
    // Without a valid colour the hue moves on by 40 degrees per item: items 0 to 8 differ, and
    // item 9 is back at the hue of item 0.
    for (int i = 0; i < count; ++i)
        list.push_back({QStringLiteral("%1-%2").arg(prefix).arg(i), QStringLiteral("%1 #%2").arg(prefix).arg(i),
                        jpeg(size, color.isValid() ? color : QColor::fromHsv((i * 40) % 360, 200, 200))});
    return list;
}

Quiet::Quiet()
{
    GXLog::setSink([](const QString&) {});
}

Quiet::~Quiet()
{
    // Sets a null sink instead of putting back an earlier one, so overlapping Quiet objects do not
    // nest.
    GXLog::setSink(nullptr);
}

QStringList pids(const GXPLAlbum::Ptr& album)
{
    QStringList out;
    for (const GXPLPhoto::Ptr& photo : album->photos())
        out << photo->pid();
    return out;
}

std::shared_ptr<ScriptedSource> ScriptedSource::shared()
{
    // One instance serves the whole process, so a script outlives the test that set it until reset
    // is called; GalleryWorld does that on construction.
    static const std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
    return source;
}

// The counters go back to zero as well, so the numbers given to the waitFor methods count from the
// last reset. Waiters are notified after the lock is released, because the gates are open again.
void ScriptedSource::reset(std::shared_ptr<pw::ManualClock> clock)
{
    {
        std::lock_guard lock(m_lock);
        m_clock = std::move(clock);
        m_albums.clear();
        m_gateOpen = true;
        m_listGateOpen = true;
        m_contentCalls = 0;
        m_listCalls = 0;
        m_listed.clear();
    }
    m_customLayout.store(false);
    m_purge.store(false);
    m_changed.notify_all();
}

// A known albumID is replaced where it stands and a new one goes to the end, so retrieveAlbums
// keeps the order in which the IDs were first set.
void ScriptedSource::setAlbum(const QString& albumID, const QString& title, std::vector<ScriptedItem> items)
{
    std::lock_guard lock(m_lock);
    for (Album& album : m_albums) {
        if (album.albumID == albumID) {
            album.title = title;
            album.items = std::move(items);
            return;
        }
    }
    m_albums.push_back({albumID, title, std::move(items)});
}

// Nobody needs to be notified, since closing releases no waiter. A call that has already passed
// the gate is not held back.
void ScriptedSource::closeGate()
{
    std::lock_guard lock(m_lock);
    m_gateOpen = false;
}

void ScriptedSource::openGate()
{
    {
        std::lock_guard lock(m_lock);
        m_gateOpen = true;
    }
    m_changed.notify_all();
}

void ScriptedSource::closeListGate()
{
    std::lock_guard lock(m_lock);
    m_listGateOpen = false;
}

void ScriptedSource::openListGate()
{
    {
        std::lock_guard lock(m_lock);
        m_listGateOpen = true;
    }
    m_changed.notify_all();
}

// `n` is a total since reset, not a number of further calls. The predicate takes m_lock through
// listCalls, so the caller must not hold it. m_clock is read here without the lock, so reset must
// not run at the same time.
bool ScriptedSource::waitForListCalls(int n)
{
    return advanceUntil(*m_clock, [&] { return listCalls() >= n; });
}

bool ScriptedSource::waitForContentCalls(int n)
{
    return advanceUntil(*m_clock, [&] { return contentCalls() >= n; });
}

int ScriptedSource::contentCalls() const
{
    std::lock_guard lock(m_lock);
    return m_contentCalls;
}

int ScriptedSource::listCalls() const
{
    std::lock_guard lock(m_lock);
    return m_listCalls;
}

std::vector<QString> ScriptedSource::listedAlbumIDs() const
{
    std::lock_guard lock(m_lock);
    return m_listed;
}

// Neither gated nor counted. It ignores the channel, so two online channels of this source see the
// same albums, and it builds new GXAlbum objects on each call.
std::vector<GXAlbum::Ptr> ScriptedSource::retrieveAlbums(GXChannelInfo::Ptr, double)
{
    std::lock_guard lock(m_lock);
    std::vector<GXAlbum::Ptr> albums;
    for (const Album& scripted : m_albums) {
        GXAlbum::Ptr album = GXAlbum::album();
        album->setAlbumID(scripted.albumID);
        album->setTitle(scripted.title);
        album->setDescription(scripted.title + QStringLiteral(" description"));
        albums.push_back(std::move(album));
    }
    return albums;
}

pw::Array ScriptedSource::retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr ofAlbum, double)
{
    std::unique_lock lock(m_lock);
    ++m_listCalls;
    // Counting comes before the wait, so a test can see that a call has begun while the gate still
    // holds it. The albums are read after the wait, so a script changed meanwhile is the one
    // served.
    pw::waitOnClock(*m_clock, m_changed, lock, [&] { return m_listGateOpen; });
    pw::Array parameters;
    if (!ofAlbum)
        return parameters;
    m_listed.push_back(ofAlbum->albumID());
    for (const Album& album : m_albums)
        if (album.albumID == ofAlbum->albumID())
            for (size_t i = 0; i < album.items.size(); ++i) {
                // A parameter is the album's ID, a newline and the item's index, such as "A",
                // newline, "1" for the second item of album A; retrieveContent splits it again.
                parameters.push_back(pw::Value(album.albumID + u'\n' + QString::number(i)));
            }
    return parameters;
}

GXContent::Ptr ScriptedSource::retrieveContent(const pw::Value& parameter, double)
{
    std::unique_lock lock(m_lock);
    ++m_contentCalls;
    pw::waitOnClock(*m_clock, m_changed, lock, [&] { return m_gateOpen; });
    // Anything but a string of exactly two parts with a numeric second part gives a null content,
    // so an albumID must not contain a newline itself.
    const QStringList parts = parameter.string() ? parameter.string()->split(u'\n') : QStringList();
    bool numeric = false;
    const std::optional<QString> albumID = parts.size() == 2 ? std::optional<QString>(parts[0]) : std::nullopt;
    const std::optional<int64_t> index =
        parts.size() == 2 ? std::optional<int64_t>(parts[1].toLongLong(&numeric)) : std::nullopt;
    if (!albumID || !index || !numeric)
        return nullptr;
    for (const Album& album : m_albums) {
        if (album.albumID != *albumID || *index < 0 || size_t(*index) >= album.items.size())
            continue;
        // Copied because the lock is released next, after which setAlbum or reset may replace the
        // vector. Decoding then runs without blocking other calls, and both ways out below return
        // without touching m_albums again.
        const ScriptedItem item = album.items[size_t(*index)];
        lock.unlock();
        if (item.missing)
            return nullptr;
        GXContent::Ptr content = GXContent::content();
        content->setTitle(item.title);
        content->setDescription(item.title + QStringLiteral(" text"));
        content->setUniqueID(item.uniqueID);
        content->setIsCopyrighted(item.copyrighted);
        if (!item.bytes.isEmpty()) {
            pw::Image::Ptr image = pw::Image::fromEncoded(item.bytes);
            content->setMainImage(image);
            // Scripted EXIF wins over the picture's own. If the bytes do not decode, there is no
            // image to ask and the Null value is passed on.
            content->setExif(item.exif.isNull() && image ? image->properties() : item.exif);
        }
        return content;
    }
    return nullptr;
}

QImage ScriptedSource::composedContent(GXContent::Ptr, QSizeF size)
{
    // The content is ignored: a flat slide of the requested size is enough to tell a composed
    // slide from the item's own picture.
    QImage slide(size.toSize(), QImage::Format_RGB32);
    slide.fill(Qt::darkCyan);
    return slide;
}

QString ScriptedSource::pictroveNameByChannelInfo(GXChannelInfo::Ptr info)
{
    return QStringLiteral("Scripted: ") + (info ? info->title() : QString());
}

bool advanceUntil(pw::ManualClock& clock, const std::function<bool()>& predicate, double seconds)
{
    // The predicate is tested before each step and once more after the last, so with `seconds` at
    // 0 it is still asked once and the clock stays put.
    for (double passed = 0; passed < seconds; passed += 0.1) {
        if (predicate())
            return true;
        clock.advance(0.1);
    }
    return predicate();
}

GalleryWorld::GalleryWorld() : m_clock(std::make_shared<pw::ManualClock>())
{
    ScriptedSource::shared()->reset(m_clock);
    m_services.clock = m_clock;
    m_services.notificationCenter = &m_center;
    // Online channels find the scripted source, gallery channels the viewer.
    m_viewer = std::make_shared<GXPhotoLibraryViewer>(m_services);
    m_plugins = std::make_unique<GXPictroveManager>(QStringList{},
                                                    std::vector<GXPictroveManager::SourcePtr>{ScriptedSource::shared(), m_viewer});
    m_services.plugins = m_plugins.get();
    m_configuration = std::make_unique<GXConfigurationManager>(m_services, m_home.dataFolder(), m_seeds.path());
    m_services.configuration = m_configuration.get();
    // The folder is configured before the store is created below.
    m_configuration->setValue(galleryFolder(), QString::fromLatin1(GXPhotoLibraryManager::kLocationKey),
                              QString::fromLatin1(GXPhotoLibraryManager::kCategory));
    m_channels = std::make_unique<GXChannelManager>(m_services, m_home.dataFolder());
    m_services.channels = m_channels.get();
    // Registered before the store exists, so that notifications posted during its creation can be
    // counted too. The counts have a lock of their own, apart from the source's.
    m_token = m_center.addObserver(QString(), nullptr, [this](const pw::Notification& n) {
        std::lock_guard lock(m_countLock);
        ++m_counts[n.name];
    });
    m_library = GXPhotoLibraryManager::create(m_services);
    m_services.gallery = m_library.get();
}

GalleryWorld::~GalleryWorld()
{
    // The gates open before the store is destroyed, so that no thread of the store is left waiting
    // at one.
    ScriptedSource::shared()->openGate();
    ScriptedSource::shared()->openListGate();
    // Whoever waits at a gate sees it open at the next step of the clock.
    m_clock->advance(0.1);
    m_services.gallery = nullptr;
    m_library.reset();
    // The observer captures `this`, and the counts and their lock are declared after m_center and
    // so destroyed before it. It therefore has to be gone before the members are.
    m_center.removeObserver(m_token);
}

void GalleryWorld::restart(const std::function<void(GXPhotoLibraryManager::Options&)>& adjust)
{
    m_services.gallery = nullptr;
    // This drops only the world's own reference. A test that still holds libraryPtr() keeps the
    // old store alive beside the new one on the same folder.
    m_library.reset();
    GXPhotoLibraryManager::Options options;
    if (adjust)
        adjust(options);
    m_library = GXPhotoLibraryManager::create(m_services, std::move(options));
    m_services.gallery = m_library.get();
}

GXChannel::Ptr GalleryWorld::addOnlineChannel(const QString& title)
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setTitle(title);
    info->setDescription(title + QStringLiteral(" about"));
    info->setPictroveUUID(QString::fromLatin1(ScriptedSource::kUUID));
    return m_channels->addChannelByChannelInfo(info);
}

bool GalleryWorld::advanceUntil(const std::function<bool()>& predicate, double seconds)
{
    return gallerytest::advanceUntil(*m_clock, predicate, seconds);
}

bool GalleryWorld::waitForEmptyQueue()
{
    // Requests come first: a queue looked at before the request has been handled may be empty
    // merely because nothing has been put in it yet.
    m_library->waitForPendingRequests();
    return advanceUntil([this] { return m_library->isDownloadQueueEmpty(); });
}

int GalleryWorld::notifications(const QString& name) const
{
    std::lock_guard lock(m_countLock);
    // Looks the name up with find, so asking for a notification that never came gives 0 and adds
    // no entry.
    auto it = m_counts.find(name);
    return it == m_counts.end() ? 0 : it->second;
}

} // namespace gallerytest
