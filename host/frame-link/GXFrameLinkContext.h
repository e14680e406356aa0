#pragma once
// What the frame link talks to: the host's services and the link's times and
// ports. The device registry makes one and shares it with every frame it
// makes; services left null are ones the link does without (a frame then logs
// and ignores what would need them). The services' set outlives every frame,
// as it outlives every manager.
//
// Immutable once made; shared read-only by every thread of the frame link.

#include "frame-link/GXFrameLinkOptions.h"
#include "platform/Clock.h"
#include "services/GXHostServices.h"

#include <memory>

struct GXFrameLinkContext {
    using Ptr = std::shared_ptr<const GXFrameLinkContext>;

    GXFrameLinkContext(const GXHostServices& s, GXFrameLinkOptions o) : services(s), options(o) {}

    const GXHostServices& services;
    const GXFrameLinkOptions options;

    pw::Clock& clock() const { return *services.clock; }
};
