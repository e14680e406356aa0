// Opening a 1,000-photo album in My Gallery's photo browser: the page is
// shown on the offscreen platform and the clock runs until every thumbnail
// of the first screen is drawn, then until all 1,000 are read (each item
// asked for, as scrolling through the album would). The floor, measured in the
// same run, is reading the same thumbnails alone on as many threads. Reports
// the time to the first screen (target: within 200 ms), to all thumbnails,
// their ratio to the floor, the longest gap between two turns of the main
// thread's event loop (target: at most 50 ms) and resident memory.

#include "BenchHost.h"
#include "BenchSupport.h"

#include "ui/gallery/GXGalleryController.h"
#include "ui/gallery/GXPLImageBrowserView.h"
#include "ui/gallery/GXPLPhotoModel.h"
#include "ui/gallery/GXPLPhotoPage.h"

#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "plugins/GXPictroveManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

constexpr int kPhotos = 1000;
constexpr QSize kPhotoSize(1920, 1280); // as the store keeps them

QString id(int kind, int n)
{
    return QStringLiteral("%1-0000-4000-8000-%2").arg(kind, 8, 16, QChar(u'0')).arg(n, 12, 16, QChar(u'0')).toUpper();
}

// A gallery with one channel holding one album of kPhotos photos; the paths of the photo files.
QStringList writeGallery(const QString& root)
{
    const QByteArray jpeg = pw::bench::makePhotoJpeg(kPhotoSize);
    const QString channel = id(1, 0), album = id(2, 0);
    const QString folder = root + u'/' + channel + u'/' + album;
    QDir().mkpath(folder);
    pw::writeFileAtomically(root + QStringLiteral("/channels.xml"),
                            "<channels><channel id=\"" + channel.toUtf8() + "\" title=\"Big\" checked=\"Y\"/></channels>");
    pw::writeFileAtomically(root + u'/' + channel + QStringLiteral("/albums.xml"),
                            "<albums><album id=\"" + album.toUtf8() +
                                "\" albumID=\"all\" title=\"All\" checked=\"Y\" description=\"\"/></albums>");
    QByteArray list = "<photos>";
    QStringList files;
    for (int p = 0; p < kPhotos; ++p) {
        const QString photo = id(3, p);
        list += "<photo id=\"" + photo.toUtf8() + "\" title=\"photo " + QByteArray::number(p) +
                "\" description=\"\" pid=\"" + QByteArray::number(p) + "\"/>";
        files << folder + u'/' + photo + QStringLiteral(".jpg");
        pw::writeFileAtomically(files.last(), jpeg);
    }
    list += "</photos>";
    pw::writeFileAtomically(folder + QStringLiteral("/photos.xml"), list);
    return files;
}

// Reading the thumbnails alone, on as many threads as the browser uses.
double floorSeconds(const QStringList& files)
{
    QThreadPool pool;
    pool.setMaxThreadCount(GXPLThumbnailCache::readerCount());
    const auto start = std::chrono::steady_clock::now();
    for (const QString& file : files)
        pool.start([file] { benchmark::DoNotOptimize(GXPLThumbnailCache::readThumbnail(file)); });
    pool.waitForDone();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether every item visible in the browser has its thumbnail.
bool firstScreenDrawn(GXPLImageBrowserView* browser, GXPLPhotoModel* model)
{
    const QRect visible = browser->viewport()->rect();
    bool any = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (!browser->visualRect(index).intersects(visible))
            continue;
        any = true;
        if (!model->thumbnails().contains(index.data(GXPLPhotoModel::kUIDRole).toString()))
            return false;
    }
    return any;
}

void BM_GalleryBrowserOpen(benchmark::State& state)
{
    GXLog::setSink([](const QString&) {});
    QTemporaryDir dir;
    const QStringList files = writeGallery(dir.path() + QStringLiteral("/Gallery"));
    pw::bench::GalleryServices gallery(dir.path(), dir.path() + QStringLiteral("/Gallery"));
    GXHostServices& services = gallery.services;
    auto library = GXPhotoLibraryManager::create(services);
    services.gallery = library.get();
    library->loadChannels();
    const GXPLAlbum::Ptr album = library->channels().at(0)->albums().at(0);

    // The program's first window has loaded the fonts and the platform's
    // drawing by the time anyone opens an album.
    {
        QLabel warmUp(QStringLiteral("My Gallery"));
        warmUp.show();
        QCoreApplication::processEvents();
    }

    for (auto _ : state) {
        const double floor = floorSeconds(files);
        const double memoryBefore = pw::bench::residentMegabytes();
        GXGalleryController controller(services);
        GXPLPhotoModel* model = controller.photoModel();
        GXPLImageBrowserView* browser = controller.imageBrowserView();
        int ready = 0;
        QObject::connect(&model->thumbnails(), &GXPLThumbnailCache::thumbnailReady, [&] { ++ready; });

        // The event loop's turns, timed by a timer due every millisecond, which
        // a stall holds back. (One due at every turn would keep the main thread
        // busy: on a loaded machine it takes a core from the readers and times
        // its own time slices.)
        QElapsedTimer clock;
        qint64 lastTurn = 0, longestGap = 0;
        QTimer turns;
        turns.setTimerType(Qt::PreciseTimer);
        turns.setInterval(1);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastTurn);
            lastTurn = now;
        });

        clock.start();
        turns.start();
        QWidget* page = controller.pageForItem(album);
        page->resize(1024, 768);
        page->show();
        while (!firstScreenDrawn(browser, model) && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double firstScreen = double(clock.nsecsElapsed()) / 1e9;
        for (int row = 0; row < model->rowCount(); ++row)
            model->index(row, 0).data(Qt::DecorationRole);
        while (ready < kPhotos && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double all = double(clock.nsecsElapsed()) / 1e9;
        turns.stop();

        state.SetIterationTime(firstScreen);
        state.counters["first_screen_ms"] = firstScreen * 1000;
        state.counters["all_thumbnails_s"] = all;
        state.counters["floor_s"] = floor;
        state.counters["ratio_to_floor"] = floor > 0 ? all / floor : 0;
        state.counters["longest_main_thread_gap_ms"] = double(longestGap) / 1e6;
        state.counters["thumbnails_read"] = ready;
        state.counters["resident_MB"] = pw::bench::residentMegabytes();
        state.counters["resident_growth_MB"] = pw::bench::residentMegabytes() - memoryBefore;
        page->hide();
    }
    GXLog::setSink(nullptr);
}

} // namespace

BENCHMARK(BM_GalleryBrowserOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
