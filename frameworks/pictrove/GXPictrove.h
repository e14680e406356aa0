#pragma once
// GXPictrove: the contract every source of photos implements (each plug-in's
// principal class and the built-in My Gallery source).
//
// Threading: one instance serves every channel of its source. The retrieval
// operations are called synchronously, never on the main thread, often on
// several threads at once; name, description, identity and the optional
// operations may be asked from any thread. An implementation keeps no call state
// in shared fields without its own lock. showSettings() and the end callback run
// on the main thread. No exception may leave any operation.

#include "pictrove/GXAlbum.h"
#include "pictrove/GXChannelInfo.h"
#include "pictrove/GXContent.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <vector>

class GXPictrove;

// The receiver of a finished settings window (the plug-in panel in the application).
class GXSettingsDelegate {
public:
    virtual ~GXSettingsDelegate() = default;
    // The end selector's form: the new channel info and the source that made it.
    using DidEndSelector = void (GXSettingsDelegate::*)(GXChannelInfo::Ptr newInfo, GXPictrove* sender);
    virtual void settingDidEnd(GXChannelInfo::Ptr newInfo, GXPictrove* sender) = 0;
};

class GXPictrove {
public:
    virtual ~GXPictrove() = default;

    // Opens the source's modeless settings window and returns at once. Finishing
    // calls (delegate->*didEndSelector)(newInfo, this) with title, userInfo and
    // the uuid of `channelInfo` (null for a new channel); cancelling calls nothing.
    virtual void showSettings(GXChannelInfo::Ptr channelInfo, GXSettingsDelegate* modelessDelegate,
                              GXSettingsDelegate::DidEndSelector didEndSelector) = 0;

    // Albums of a channel; empty when nothing can be fetched (nil and empty are one).
    virtual std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) = 0;
    // One parameter per picture; parameters naming the same picture compare equal.
    virtual pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum,
                                                   double timeOut) = 0;
    // The picture and facts of one parameter, or nullptr.
    virtual GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) = 0;

    virtual QString pictroveName() const = 0;
    virtual QString pictroveDescription() const = 0;
    virtual QString pictroveUUID() const = 0;

    // Optional operations: callers ask supports...() first; the defaults say
    // "not answered" and the plain answers are the host's fall-backs.
    virtual bool supportsShouldUseCustomLayout() const { return false; }
    virtual bool shouldUseCustomLayout(GXChannelInfo::Ptr) { return false; }

    virtual bool supportsComposedContent() const { return false; }
    // The finished slide at the given size, or a null image (the host then draws it).
    virtual QImage composedContent(GXContent::Ptr, QSizeF /*forResolution*/) { return {}; }

    virtual bool supportsPictroveNameByChannelInfo() const { return false; }
    virtual QString pictroveNameByChannelInfo(GXChannelInfo::Ptr) { return pictroveName(); }

    virtual bool supportsShouldPurgeOldDataBeforeImport() const { return false; }
    virtual bool shouldPurgeOldDataBeforeImport(GXChannelInfo::Ptr) { return false; }

    // Settings of older channels may still hold user secrets in clear. The
    // host has the source secure them before a channel file is kept and before
    // a channel list is exported, since it cannot look inside the settings.
    virtual bool supportsSecureChannelSettings() const { return false; }
    // Moves the clear secrets of the info's settings into the credential store,
    // leaving only their references. A secret the store cannot take stays (so
    // nothing is lost). Returns true when the info's userInfo changed.
    virtual bool secureChannelSettings(GXChannelInfo::Ptr) { return false; }
    // Drops every clear secret still in the info's settings: for a copy that is
    // about to leave the machine. Returns true when the info's userInfo changed.
    virtual bool removeClearSecrets(GXChannelInfo::Ptr) { return false; }
};
