#pragma once
// What the benchmarks of the host's gallery and frame link share: a My
// Gallery's services over a temporary folder, and a frame link connected to
// the frame simulator on loopback.
//
// Made and used on the benchmark's thread.

#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "frame-link/GXDeviceTiberne.h"
#include "frame-simulator/FrameSimulator.h"
#include "platform/NotificationCenter.h"
#include "plugins/GXPictroveManager.h"
#include "services/GXHostServices.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <memory>
#include <vector>

namespace pw::bench {

// The services a My Gallery at `gallery` needs: the system's clock, a
// notification centre, the plug-in host with `sources` (and no plug-ins), the
// settings in `folder`/data (seeded from `folder`/seeds) with the gallery's
// place set, and the channel list. The gallery itself is the benchmark's to
// make, once or per run.
struct GalleryServices {
    GalleryServices(const QString& folder, const QString& gallery,
                    std::vector<GXPictroveManager::SourcePtr> sources = {});

    pw::NotificationCenter center;
    GXPictroveManager plugins;
    GXHostServices services;
    std::unique_ptr<GXConfigurationManager> configuration;
    std::unique_ptr<GXChannelManager> channels;
};

// Points the frame link's discovery at the simulator: `host` the only
// adapter, `frame` the address probed.
void setFrameAddresses(GXConfigurationManager& configuration, const QString& host, const QString& frame);

// A frame link on `context`, connected to `frame` (started first when it is
// not running) and past its first answers; null, and the benchmark skipped
// with the reason, when the simulator cannot bind its address or the link
// does not connect.
GXDeviceTiberne::Ptr connectToSimulator(benchmark::State& state, framesim::FrameSimulator& frame,
                                        const GXFrameLinkContext::Ptr& context);

} // namespace pw::bench
