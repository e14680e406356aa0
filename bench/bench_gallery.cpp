// Downloading a 500-photo channel into My Gallery: a fake source serves
// 12-megapixel JPEGs from memory (a fresh copy of the bytes per item, as a
// download would give), and the store's downloaders fit, encode and write
// each one into a gallery in a temporary folder. The floor, measured in the
// same run, is the picture work alone on three threads: decode-and-fit into
// 1920×1920, encode with the properties written back, write atomically.
// Reports photos per second of both and their ratio (target: at most 1.3).
//
// Loading a gallery whose index lists many albums, or an album many photos:
// reading is linear, so the time per entry stays flat from 1,000 to 30,000
// entries (it grew with the number of entries before).

#include "BenchHost.h"
#include "BenchSupport.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "plugins/GXPictroveManager.h"
#include "gallery/GXPLPhoto.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "platform/AtomicFile.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kPhotos = 500;
constexpr int kThreads = 3;
constexpr QSize kStored(4000, 3000); // 12 megapixels
constexpr const char* kSourceUUID = "6A1D2B3C-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// The shared camera-like picture at 12 megapixels, with a camera's properties.
QByteArray makeTwelveMegapixelJpeg()
{
    const pw::Value properties = pw::Dictionary{
        {"Orientation", 1},
        {"{TIFF}", pw::Dictionary{{"Orientation", 1}, {"Model", "K-200"}}},
        {"{Exif}", pw::Dictionary{{"ExposureTime", 0.004}, {"FNumber", 2.8}, {"DateTimeOriginal", "2008:07:14 10:20:30"}}},
    };
    return pw::bench::makePhotoJpeg(kStored, properties);
}

const QByteArray& photo()
{
    static const QByteArray bytes = makeTwelveMegapixelJpeg();
    return bytes;
}

GXContent::Ptr contentFor(int index)
{
    GXContent::Ptr content = GXContent::content();
    pw::Image::Ptr image = pw::Image::fromEncoded(QByteArray(photo().constData(), photo().size()));
    content->setMainImage(image);
    content->setExif(image ? image->properties() : pw::Value());
    content->setTitle(QStringLiteral("photo %1").arg(index));
    content->setUniqueID(QStringLiteral("photo-%1").arg(index));
    return content;
}

class MemorySource : public GXPictrove {
public:
    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override
    {
        auto album = GXAlbum::album();
        album->setAlbumID(QStringLiteral("all"));
        album->setTitle(QStringLiteral("All"));
        return {album};
    }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override
    {
        pw::Array list;
        for (int i = 0; i < kPhotos; ++i)
            list.push_back(QString::number(i));
        return list;
    }
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double) override
    {
        return contentFor(parameter.string() ? parameter.string()->toInt() : 0);
    }
    QString pictroveName() const override { return QStringLiteral("Memory"); }
    QString pictroveDescription() const override { return QString(); }
    QString pictroveUUID() const override { return QString::fromLatin1(kSourceUUID); }
};

std::shared_ptr<MemorySource>& source()
{
    static std::shared_ptr<MemorySource> s = std::make_shared<MemorySource>();
    return s;
}

// The picture work alone, on three threads.
double floorSeconds(const QString& folder)
{
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < kPhotos; i = next++) {
                const std::optional<QByteArray> jpeg = GXPLPhoto::jpegDataFromContent(contentFor(i));
                if (!jpeg || !pw::writeFileAtomically(folder + QStringLiteral("/%1.jpg").arg(i), *jpeg))
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failures.load() ? -1 : seconds;
}

double downloadSeconds(const QString& root, int itemsInParallel, int* stored)
{
    pw::bench::GalleryServices gallery(root, root + QStringLiteral("/Gallery"), {source()});
    GXHostServices& services = gallery.services;
    pw::NotificationCenter& center = gallery.center;
    auto info = GXChannelInfo::channelInfo();
    info->setTitle(QStringLiteral("Five hundred"));
    info->setPictroveUUID(QString::fromLatin1(kSourceUUID));
    GXChannel::Ptr online = gallery.channels->addChannelByChannelInfo(info);

    GXPhotoLibraryManager::Options options;
    options.itemsInParallel = itemsInParallel;
    auto library = GXPhotoLibraryManager::create(services, options);
    // Woken by the store's notices rather than polling it.
    std::mutex lock;
    std::condition_variable noticed;
    const auto token = center.addObserver(QString::fromLatin1(GXPhotoLibraryManager::kDownloadInfoModified), nullptr,
                                          [&](const pw::Notification&) {
                                              std::lock_guard guard(lock);
                                              noticed.notify_all();
                                          });

    const auto start = std::chrono::steady_clock::now();
    library->downloadItems({{online->uuid(), {}}});
    library->waitForPendingRequests();
    {
        std::unique_lock guard(lock);
        noticed.wait(guard, [&] { return library->isDownloadQueueEmpty(); });
    }
    center.removeObserver(token);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const GXPLChannel::Ptr channel = library->findChannelByUUID(online->uuid());
    *stored = channel ? channel->photoCount() : 0;
    return seconds;
}

void BM_GalleryDownload(benchmark::State& state)
{
    GXLog::setSink([](const QString&) {});
    const int itemsInParallel = int(state.range(0));
    photo(); // made before the clock starts
    for (auto _ : state) {
        QTemporaryDir floorDir;
        QTemporaryDir galleryDir;
        const double floor = floorSeconds(floorDir.path());
        int stored = 0;
        const double download = downloadSeconds(galleryDir.path(), itemsInParallel, &stored);
        state.SetIterationTime(download);
        state.counters["photos_per_s"] = kPhotos / download;
        state.counters["floor_photos_per_s"] = floor > 0 ? kPhotos / floor : 0;
        state.counters["ratio_to_floor"] = floor > 0 ? download / floor : 0;
        state.counters["stored"] = stored;
        state.counters["jpeg_MB"] = double(photo().size()) / (1024.0 * 1024.0);
    }
    GXLog::setSink(nullptr);
}

// A gallery folder whose one channel lists `albums` albums, each with
// `photos` photos in its "photos.xml" (no picture files).
void writeGallery(const QString& root, int albums, int photos)
{
    auto id = [](int kind, int n) { return QStringLiteral("%1-0000-4000-8000-%2").arg(kind, 8, 16, QChar(u'0')).arg(n, 12, 16, QChar(u'0')).toUpper(); };
    const QString channel = id(1, 0);
    QDir().mkpath(root + u'/' + channel);
    pw::writeFileAtomically(root + QStringLiteral("/channels.xml"),
                            "<channels><channel id=\"" + channel.toUtf8() + "\" title=\"Big\" checked=\"Y\"/></channels>");
    QByteArray index = "<albums>";
    for (int a = 0; a < albums; ++a) {
        const QString album = id(2, a);
        index += "<album id=\"" + album.toUtf8() + "\" albumID=\"" + QByteArray::number(a) + "\" title=\"Album " +
                 QByteArray::number(a) + "\" checked=\"N\" description=\"\"/>";
        if (photos > 0) {
            QByteArray list = "<photos>";
            for (int p = 0; p < photos; ++p)
                list += "<photo id=\"" + id(3, a * photos + p).toUtf8() + "\" title=\"\" description=\"\" pid=\"" +
                        QByteArray::number(p) + "\"/>";
            list += "</photos>";
            QDir().mkpath(root + u'/' + channel + u'/' + album);
            pw::writeFileAtomically(root + u'/' + channel + u'/' + album + QStringLiteral("/photos.xml"), list);
        }
    }
    index += "</albums>";
    pw::writeFileAtomically(root + u'/' + channel + QStringLiteral("/albums.xml"), index);
}

// Arguments: albums in the channel, photos per album.
void BM_GalleryLoad(benchmark::State& state)
{
    GXLog::setSink([](const QString&) {});
    const int albums = int(state.range(0));
    const int photos = int(state.range(1));
    QTemporaryDir dir;
    writeGallery(dir.path() + QStringLiteral("/Gallery"), albums, photos);
    pw::bench::GalleryServices gallery(dir.path(), dir.path() + QStringLiteral("/Gallery"));
    const GXHostServices& services = gallery.services;
    size_t entries = 0;
    for (auto _ : state) {
        auto library = GXPhotoLibraryManager::create(services);
        const auto start = std::chrono::steady_clock::now();
        library->loadChannels();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        const auto loaded = library->channels();
        entries = loaded.empty() ? 0 : loaded[0]->albums().size() + size_t(loaded[0]->photoCount());
        state.counters["us_per_entry"] = entries ? seconds * 1e6 / double(entries) : 0;
    }
    state.counters["entries"] = double(entries);
    GXLog::setSink(nullptr);
}

} // namespace

BENCHMARK(BM_GalleryLoad)
    ->ArgNames({"albums", "photos_per_album"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({30000, 0})
    ->Args({1, 1000})
    ->Args({1, 10000})
    ->Args({1, 30000})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The argument is how many items of the album one task works on at once (3 is
// the store's setting; 1 is one item after another).
BENCHMARK(BM_GalleryDownload)->ArgName("items_in_parallel")->Arg(3)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
