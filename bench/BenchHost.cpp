/*
 * Prepares what the gallery and frame benchmarks need before timing starts. The constructor makes
 * the folders, fills the shared services piece by piece and records the gallery's place. Callers
 * write the discovery addresses before connecting; the connecting helper then starts the simulator
 * if necessary and returns a connected device or null.
 */
#include "BenchHost.h"

#include "frame-link/GXFrameDiscovery.h"
#include "gallery/GXPhotoLibraryManager.h"

#include <QDir>

namespace pw::bench {

GalleryServices::GalleryServices(const QString& folder, const QString& gallery,
                                 std::vector<GXPictroveManager::SourcePtr> sources)
    : plugins(QStringList{}, std::move(sources))
{
    const QString seeds = QDir(folder).filePath(QStringLiteral("seeds"));
    QDir().mkpath(seeds);
    QDir().mkpath(gallery);
    // The order matters: the configuration manager is built from services that already hold the
    // clock, centre and plug-ins, the channel manager from services that also hold the
    // configuration. The raw pointers lead to this object's members and are valid only while it
    // lives.
    services.clock = pw::Clock::system();
    services.notificationCenter = &center;
    services.plugins = &plugins;
    configuration = std::make_unique<GXConfigurationManager>(services, QDir(folder).filePath(QStringLiteral("data")), seeds);
    services.configuration = configuration.get();
    configuration->setValue(gallery, QString::fromLatin1(GXPhotoLibraryManager::kLocationKey),
                            QString::fromLatin1(GXPhotoLibraryManager::kCategory));
    channels = std::make_unique<GXChannelManager>(services, QDir(folder).filePath(QStringLiteral("data")));
    services.channels = channels.get();
}

void setFrameAddresses(GXConfigurationManager& configuration, const QString& host, const QString& frame)
{
    configuration.setValue(pw::Array{host}, GXFrameDiscovery::kAdaptersKey, GXFrameDiscovery::kCategory);
    configuration.setValue(pw::Array{frame}, GXFrameDiscovery::kProbeAddressesKey, GXFrameDiscovery::kCategory);
}

GXDeviceTiberne::Ptr connectToSimulator(benchmark::State& state, framesim::FrameSimulator& frame,
                                        const GXFrameLinkContext::Ptr& context)
{
    if (!frame.isRunning() && !frame.start()) {
        // SkipWithError only marks the state, so the caller must still return when it gets null.
        state.SkipWithError("the simulator could not bind its address");
        return nullptr;
    }
    auto device = GXDeviceTiberne::create(context);
    device->setDevID(frame.devID());
    if (!device->connect()) {
        state.SkipWithError("the frame did not connect");
        return nullptr;
    }
    frame.waitForPacket(MODE_GET_CHANNEL_INFO);
    return device;
}

} // namespace pw::bench
