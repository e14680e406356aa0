#pragma once
// GXSyncableDevice: a frame that My Gallery channels can be copied onto. The
// user interface asks for it (dynamic_cast) before it offers synchronisation.
//
// Threading: every member may be called from any thread and returns at once;
// the transfers run on threads of their own and report through the frame's
// notifications ("DeviceSyncStarted", "DeviceSync", "DeviceSyncPaused",
// "DeviceSyncError", "DeviceSyncFinished", "DeviceDeleteChannel").

#include "gallery/GXPLChannel.h"
#include "platform/Value.h"

#include <vector>

class GXSyncableDevice {
public:
    virtual ~GXSyncableDevice() = default;

    // A transfer (synchronisation or deletion) is running.
    virtual bool isSyncing() const = 0;
    // The channels on the frame as it last listed them: an array of
    // dictionaries, each with at least "id" and "Name".
    virtual pw::Value existedChannels() const = 0;
    // Connected and idle only: copies the gallery channels onto the frame in
    // their order; with `deleteGalleryFirst` the frame's channels that are not
    // among them are deleted first. Does nothing otherwise.
    virtual void syncToDevice(const std::vector<GXPLChannel::Ptr>& channels, bool deleteGalleryFirst) = 0;
    // Asks a running synchronisation to stop at its next check.
    virtual void stopSync() = 0;
    // Unless a transfer runs: deletes these entries of existedChannels() on
    // the frame, one by one. A deletion cannot be stopped.
    virtual void deleteFromDevice(const pw::Array& channels) = 0;
};
