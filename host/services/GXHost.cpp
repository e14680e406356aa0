/*
 * Fills a set of services step by step and empties it again. The constructor makes one manager
 * after another and puts each one's address into the set at once, so that the next can find it
 * there. shutDown() closes the gate of the background jobs and ends the playing thread, but leaves
 * the managers standing. The destructor runs it first and then destroys the managers, users before
 * the ones they use. startProcess() does the building for the process-wide set and applies the one
 * setting that concerns every HTTP request.
 */
#include "services/GXHost.h"

#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "frame-link/GXDeviceManager.h"
#include "gallery/GXPhotoLibraryViewer.h"
#include "plugins/GXPictroveManager.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXTerminalManager.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/ScreenSaver.h"
#include "services/GXBackgroundJobs.h"
#include "gxaddon/GXLog.h"

#include <mutex>
#include <utility>

// Leaves builtInSources, gallery and frameLink at their defaults, so the process gets My Gallery
// as its one built-in source.
GXHost::Options GXHost::processOptions()
{
    Options options;
    options.dataFolder = pw::paths::dataFolder();
    options.seedFolder = pw::paths::applicationResourceFolder();
    options.pluginFolders = GXPictroveManager::standardPluginFolders();
    options.clock = pw::Clock::system();
    options.notificationCenter = &pw::NotificationCenter::defaultCenter();
    options.credentials = pw::CredentialStore::defaultStore();
    options.keepAwake = [] { pw::simulateUserActivity(); };
    return options;
}

// Only a reference to m_ownServices is passed on while that member is not yet constructed. The
// other constructor initialises it before its body writes to the set.
GXHost::GXHost(Options options)
    : GXHost(std::move(options), m_ownServices)
{
}

GXHost::GXHost(Options options, GXHostServices& services)
    : m_services(services)
{
    m_services.clock = options.clock ? options.clock : pw::Clock::system();
    m_services.notificationCenter = options.notificationCenter;
    m_services.credentials = options.credentials;
    m_services.keepAwake = options.keepAwake;
    // The gate has to exist before the managers, which receive the set in their constructors.
    m_services.jobs = std::make_shared<GXBackgroundJobs>();

    // Each manager may use those made before it while it is made, and any
    // member of the set once the set is complete.
    m_configuration = std::make_unique<GXConfigurationManager>(m_services, options.dataFolder, options.seedFolder);
    m_services.configuration = m_configuration.get();
    m_terminals = std::make_unique<GXTerminalManager>(m_services.clock);
    m_services.terminals = m_terminals.get();

    m_gallerySource = std::make_shared<GXPhotoLibraryViewer>(m_services);
    std::vector<GXPictroveManager::SourcePtr> builtIns{m_gallerySource};
    // My Gallery stays the first built-in source; those of the options follow in their given
    // order.
    builtIns.insert(builtIns.end(), options.builtInSources.begin(), options.builtInSources.end());
    m_plugins = std::make_unique<GXPictroveManager>(options.pluginFolders, std::move(builtIns));
    m_services.plugins = m_plugins.get();

    // Reachable before it loads: observers of its loading may ask for it.
    m_channels = std::make_unique<GXChannelManager>(m_services, options.dataFolder, false);
    m_services.channels = m_channels.get();
    m_channels->loadPlaylistDataFromDisk();
    m_playback = std::make_unique<GXPlaybackManager>(m_services);
    m_services.playback = m_playback.get();
    m_gallery = GXPhotoLibraryManager::create(m_services, std::move(options.gallery));
    m_services.gallery = m_gallery.get();
    m_devices = std::make_unique<GXDeviceManager>(m_services,
                                                  options.frameLink ? *options.frameLink : GXFrameLinkOptions{});
    m_services.devices = m_devices.get();
}

void GXHost::shutDown()
{
    if (std::exchange(m_shutDown, true))
        return;
    // Closed first: the playing thread's waits for albums end with it.
    const bool ended = m_services.jobs->close(*m_services.clock, pw::seconds(0));
    if (m_playback)
        m_playback->stopPlayingThread();
    // Skipped when the first close already found no job and no pass. Otherwise the second call
    // waits again on the closed gate.
    if (!ended && !m_services.jobs->close(*m_services.clock, pw::seconds(GXBackgroundJobs::kShutDownTimeOut)))
        GXLOG("Background jobs still running at shut-down are left to end on their own");
}

GXHost::~GXHost()
{
    shutDown();
    // Threads first, while everything they may touch still exists.
    m_devices.reset();
    m_services.devices = nullptr;
    m_gallery.reset();
    m_services.gallery = nullptr;
    m_playback.reset();
    m_services.playback = nullptr;
    m_channels.reset();
    m_services.channels = nullptr;
    m_plugins.reset();
    m_services.plugins = nullptr;
    m_gallerySource.reset();
    m_terminals.reset();
    m_services.terminals = nullptr;
    m_configuration.reset();
    m_services.configuration = nullptr;
}

// The options of later calls are ignored. As the host is never deleted, its destructor does not
// run, and an orderly end depends on a call of shutDown().
GXHost& GXHost::startProcess(Options options)
{
    static std::once_flag once;
    static GXHost* host = nullptr;
    std::call_once(once, [&] {
        host = new GXHost(std::move(options), GXHostServices::process());
        // Some image hosts want another client name; the setting replaces ours.
        const pw::Value agent = host->configuration().getValueForKey(QString::fromLatin1(kUserAgentKey),
                                                                      QString::fromLatin1(GXSettingsKeys::kGeneric));
        // A value that is missing, not a string or empty leaves the default client name in place.
        if (const QString* text = agent.string(); text && !text->isEmpty())
            pw::setDefaultUserAgent(text->toUtf8());
    });
    return *host;
}
