// Synchronising a 500-photo My Gallery channel onto a frame: every record and
// picture from the gallery in a temporary folder to the frame simulator's
// card on loopback (one exchange with its confirmation per file), against a
// plain loopback TCP transfer of the same bytes in the same run. All report
// bytes per second (medians of repetitions); the synchronisation's counter
// "ratio" is its rate over the plain transfer's, and it aims at 0.8 or more. The protocol confirms
// every file before the next one leaves, so the same transfer with a
// two-byte answer after each file is measured too ("ratio_confirmed": the
// synchronisation's rate over that one's): it is the floor the frame's
// protocol itself sets.

#include "BenchHost.h"
#include "BenchSupport.h"

#include "frame-link/GXFrameFiles.h"
#include "frame-link/GXFrameSocket.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "platform/Socket.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QUuid>

#include <chrono>
#include <thread>

namespace {

constexpr int kPhotos = 500;
const QString kHost = QStringLiteral("127.79.0.1");
const QString kFrame = QStringLiteral("127.79.0.2");
constexpr uint16_t kRawPort = 6667;

QString newUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

struct World {
    QTemporaryDir dir;
    pw::bench::GalleryServices gallery{dir.path(), dir.filePath("gallery")};
    GXHostServices& services = gallery.services;
    std::shared_ptr<GXPhotoLibraryManager> library;
    GXPLChannel::Ptr channel;
    // The bytes of every file the synchronisation sends, in its order.
    std::vector<QByteArray> files;

    World()
    {
        pw::bench::setFrameAddresses(*gallery.configuration, kHost, kFrame);
        library = GXPhotoLibraryManager::create(services);
        services.gallery = library.get();

        // Pictures smaller than 960 x 960 travel as stored, so that the run
        // measures the link; a larger one is fitted and encoded again first,
        // which bench_image measures.
        const QByteArray picture = pw::bench::makePhotoJpeg(QSize(900, 600));
        channel = GXPLChannel::channel();
        channel->setUuid(newUUID());
        channel->setTitle(QStringLiteral("Five hundred"));
        library->addChannel(channel);
        auto album = GXPLAlbum::album();
        album->setUuid(newUUID());
        album->setAlbumID(album->uuid());
        album->setTitle(QStringLiteral("All of them"));
        channel->addAlbum(album);
        files.push_back(gxframe::uploadData(gxframe::channelRecordPath(channel->uuid()),
                                            gxframe::channelSyncRecord(channel->title(), {}, "Unknown")));
        files.push_back(gxframe::uploadData(gxframe::albumRecordPath(channel->uuid(), album->uuid()),
                                            gxframe::syncRecord(album->title(), {})));
        for (int i = 0; i < kPhotos; ++i) {
            auto photo = GXPLPhoto::photo();
            photo->setPid(photo->uuid());
            photo->setTitle(QStringLiteral("Photo %1").arg(i));
            album->addPhoto(photo);
            photo->writeImageData(picture);
            const QString base = gxframe::photoBasePath(channel->uuid(), album->uuid(), photo->uuid());
            files.push_back(gxframe::uploadData(base + ".INI", gxframe::syncRecord(photo->title(), {})));
            files.push_back(gxframe::uploadData(base + ".JPG", picture));
        }
    }

    int64_t bytes() const
    {
        int64_t total = 0;
        for (const QByteArray& f : files)
            total += f.size();
        return total;
    }
};

World& world()
{
    static World* w = new World;
    return *w;
}

void BM_SyncToFrame(benchmark::State& state)
{
    World& w = world();
    framesim::Settings s;
    s.address = kFrame;
    s.cards = {framesim::Card{"SD", "SD card", 8 * 1024 * 1024, 8 * 1024 * 1024, true}};
    // The card holds the files; the records need only the paths.
    s.keepUploadData = false;
    framesim::FrameSimulator frame(s);
    const auto device =
        pw::bench::connectToSimulator(state, frame, std::make_shared<const GXFrameLinkContext>(w.services, GXFrameLinkOptions{}));
    if (!device)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        frame.clearCards();
        frame.clearRecords();
        state.ResumeTiming();
        device->syncToDevice({w.channel}, false);
        while (device->transferRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.PauseTiming();
        if (frame.cardFiles().size() != w.files.size()) {
            state.SkipWithError("the card does not hold every file");
            break;
        }
        state.ResumeTiming();
    }
    device->disconnect();
    frame.stop();
    state.SetBytesProcessed(state.iterations() * w.bytes());
}

// The same bytes, file after file, over one loopback connection to a reader
// that takes them as fast as they come.
void BM_PlainTransfer(benchmark::State& state)
{
    World& w = world();
    const int listener = pw::net::tcpListen(kHost, kRawPort);
    if (listener < 0) {
        state.SkipWithError("cannot listen");
        return;
    }
    const int64_t total = w.bytes();
    for (auto _ : state) {
        std::thread reader([&] {
            const int fd = pw::net::acceptConnection(listener);
            QByteArray buffer(1 << 20, '\0');
            int64_t got = 0;
            while (got < total) {
                const auto n = pw::net::receive(fd, buffer.data(), size_t(buffer.size()));
                if (n <= 0)
                    break;
                got += n;
            }
            pw::net::close(fd);
        });
        const int fd = pw::net::tcpConnect(kHost, kRawPort, std::chrono::seconds(5), std::chrono::seconds(5));
        for (const QByteArray& f : w.files)
            gxframe::sendAll(fd, f);
        reader.join();
        pw::net::close(fd);
    }
    pw::net::close(listener);
    state.SetBytesProcessed(state.iterations() * total);
}

// The same, with the reader answering two bytes after each file and the
// sender waiting for them, as the frame confirms each upload.
void BM_ConfirmedTransfer(benchmark::State& state)
{
    World& w = world();
    const int listener = pw::net::tcpListen(kHost, kRawPort + 1);
    if (listener < 0) {
        state.SkipWithError("cannot listen");
        return;
    }
    for (auto _ : state) {
        std::thread reader([&] {
            const int fd = pw::net::acceptConnection(listener);
            for (const QByteArray& f : w.files) {
                if (gxframe::readBytes(fd, size_t(f.size())).size() != f.size())
                    break;
                gxframe::sendAll(fd, QByteArrayLiteral("+$"));
            }
            pw::net::close(fd);
        });
        const int fd = pw::net::tcpConnect(kHost, kRawPort + 1, std::chrono::seconds(5), std::chrono::seconds(5));
        for (const QByteArray& f : w.files) {
            gxframe::sendAll(fd, f);
            gxframe::confirm_frame_received(fd);
        }
        reader.join();
        pw::net::close(fd);
    }
    pw::net::close(listener);
    state.SetBytesProcessed(state.iterations() * w.bytes());
}

// Each is repeated, the repetitions of all three interleaved in a random
// order, so that a busy machine weighs on them alike; the medians count (and
// leave out a first, cold repetition).
void configure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5)
        ->Repetitions(9)
        ->DisplayAggregatesOnly(true);
}

BENCHMARK(BM_PlainTransfer)->Apply(configure);
BENCHMARK(BM_ConfirmedTransfer)->Apply(configure);
BENCHMARK(BM_SyncToFrame)->Apply(configure);

} // namespace

int main(int argc, char** argv)
{
    // The synchronisation's counters: its rate over the plain transfer's and
    // over the confirmed one's.
    pw::bench::RatioReporter reporter({{"ratio", "BM_SyncToFrame", "BM_PlainTransfer", "BM_SyncToFrame"},
                                       {"ratio_confirmed", "BM_SyncToFrame", "BM_ConfirmedTransfer", "BM_SyncToFrame"}});
    return pw::bench::runBenchmarks(argc, argv, [] { world(); }, &reporter,
                                    {"--benchmark_enable_random_interleaving=true"});
}
