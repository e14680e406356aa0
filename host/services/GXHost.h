#pragma once
// GXHost: builds the host's managers once, in the order they depend on each
// other (configuration store, display registry, plug-in host with the built-in
// My Gallery source, channel manager, playback engine, gallery store, device
// registry), owns them and the set of services they share, and takes them down
// in reverse order, after shutDown(). The program's start-up makes the
// process's host (startProcess), whose set is GXHostServices::process(); a test
// fixture makes its own on a temporary folder.
//
// Threading: made and destroyed on one thread (the main thread for the
// process); the managers it holds are then used from any thread as their own
// headers say. Nothing is registered behind its back: a source exists in the
// plug-in host only because the options name it or a plug-in folder holds it.

#include "config/GXSettingsKeys.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "services/GXHostServices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class GXPictrove;
class GXPhotoLibraryViewer;
struct GXFrameLinkOptions;

class GXHost {
public:
    // "Generic"/"UserAgent": the client name sent with every HTTP request of the
    // process instead of "Pellwick/<version>" (read once at start-up).
    static constexpr const char* kUserAgentKey = GXSettingsKeys::kUserAgent;

    struct Options {
        QString dataFolder;        // "config.plist", "channels.data", "playlist.data"
        QString seedFolder;        // the default channel and playlist files of a first run
        QStringList pluginFolders; // scanned in this order
        // Built-in sources besides My Gallery, found after the plug-ins.
        std::vector<std::shared_ptr<GXPictrove>> builtInSources;
        std::shared_ptr<pw::Clock> clock;                     // the system clock when null
        pw::NotificationCenter* notificationCenter = nullptr; // must be set
        std::shared_ptr<pw::CredentialStore> credentials;
        std::function<void()> keepAwake;
        GXPhotoLibraryManager::Options gallery;
        // The frame link's times and ports; null for the protocol's own.
        std::shared_ptr<const GXFrameLinkOptions> frameLink;
    };

    // The process's options: the user's data folder, the program's resources,
    // the standard plug-in folders, the system clock, the default notification
    // centre, the desktop's secret service and screen-saver activity.
    static Options processOptions();

    // Builds every manager on its own set of services.
    explicit GXHost(Options options);
    // Shuts down, then takes the managers down, the gallery's and the
    // engine's threads first.
    ~GXHost();
    GXHost(const GXHost&) = delete;
    GXHost& operator=(const GXHost&) = delete;

    // The end of the background work, bounded in time: no background job
    // starts any more and those that wait stop waiting; the playing thread
    // ends; then at most GXBackgroundJobs::kShutDownTimeOut of the clock for
    // the jobs under way. A job that takes longer (a source that does not
    // answer) ends on its own later, without touching the services. The
    // managers stay usable from the main thread. Called at quit; again, it
    // does nothing.
    void shutDown();

    const GXHostServices& services() const { return m_services; }
    GXConfigurationManager& configuration() const { return *m_services.configuration; }
    GXPictroveManager& plugins() const { return *m_services.plugins; }
    GXChannelManager& channels() const { return *m_services.channels; }
    GXTerminalManager& terminals() const { return *m_services.terminals; }
    GXPlaybackManager& playback() const { return *m_services.playback; }
    GXPhotoLibraryManager& gallery() const { return *m_services.gallery; }
    GXDeviceManager& devices() const { return *m_services.devices; }
    const std::shared_ptr<GXPhotoLibraryManager>& sharedGallery() const { return m_gallery; }
    const std::shared_ptr<GXPhotoLibraryViewer>& gallerySource() const { return m_gallerySource; }

    // Builds the process's host on `options` once and makes its set the
    // process's; later calls return the same host. Never destroyed: threads
    // still running at exit may use it.
    static GXHost& startProcess(Options options = processOptions());

private:
    GXHost(Options options, GXHostServices& services);

    bool m_shutDown = false;
    GXHostServices m_ownServices;
    GXHostServices& m_services;
    std::unique_ptr<GXConfigurationManager> m_configuration;
    std::unique_ptr<GXTerminalManager> m_terminals;
    std::shared_ptr<GXPhotoLibraryViewer> m_gallerySource;
    std::unique_ptr<GXPictroveManager> m_plugins;
    std::unique_ptr<GXChannelManager> m_channels;
    std::unique_ptr<GXPlaybackManager> m_playback;
    std::shared_ptr<GXPhotoLibraryManager> m_gallery;
    std::unique_ptr<GXDeviceManager> m_devices;
};
