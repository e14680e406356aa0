/*
 * Carries settings between the host, a settings controller and the stored channel. A request to
 * show settings keeps the delegate and selector, readies a controller, remembers the channel's
 * UUID and fills the window; the result returns through a callback, which builds a fresh channel
 * info and passes it to the delegate. Reads of channel settings share one routine, which moves
 * clear secrets into the credential store under a process-wide lock and writes the changed
 * settings back to the channel info.
 */
#include "PTPictroveBase.h"

#include "PTSettingsArchive.h"

#include "gxaddon/GXLog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <utility>

namespace {

// Two retrieval threads may read the same old channel at once; one lock keeps
// them from each moving its secrets under a reference of its own.
std::mutex g_secretMoveMutex;

// The size is settled first because the alignment centres whatever size the window has at that
// moment. The available geometry leaves out space the desktop reserves, such as task bars.
void centreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->adjustSize();
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                            screen->availableGeometry()));
}

} // namespace

PTPictroveBase::PTPictroveBase(const QString& bundlePath) : _bundle(pw::Bundle::bundleAtPath(bundlePath))
{
    if (!_bundle)
        GXLOG("The plug-in folder %@ cannot be read; its texts show as keys", bundlePath);
}

PTPictroveBase::PTPictroveBase(pw::Bundle::Ptr bundle) : _bundle(std::move(bundle)) {}

PTPictroveBase::~PTPictroveBase() = default;

QString PTPictroveBase::localizedString(const QString& key) const
{
    return _bundle ? _bundle->localizedString(key) : key;
}

QString PTPictroveBase::pictroveName() const
{
    return localizedString(QStringLiteral("ModuleName"));
}

QString PTPictroveBase::pictroveDescription() const
{
    return localizedString(QStringLiteral("ModuleDescription"));
}

std::shared_ptr<pw::CredentialStore> PTPictroveBase::credentialStore() const
{
    // The pointer is copied under the lock, so the caller's store stays alive even if another
    // thread sets a different one meanwhile.
    std::lock_guard lock(m_storeMutex);
    return m_credentialStore ? m_credentialStore : pw::CredentialStore::defaultStore();
}

void PTPictroveBase::setCredentialStore(std::shared_ptr<pw::CredentialStore> store)
{
    std::lock_guard lock(m_storeMutex);
    m_credentialStore = std::move(store);
}

QUrl PTPictroveBase::channelURLForSettings(const pw::Dictionary&) const
{
    return {};
}

std::optional<pw::Dictionary> PTPictroveBase::channelSettings(const GXChannelInfo::Ptr& channelInfo) const
{
    return readSettings(channelInfo, nullptr);
}

bool PTPictroveBase::secureChannelSettings(GXChannelInfo::Ptr channelInfo)
{
    bool moved = false;
    readSettings(channelInfo, &moved);
    return moved;
}

// True means that a clear value was dropped and the result was written back. False covers a null
// channel, no secret keys, settings that do not decode, nothing to remove and a failed write
// alike.
bool PTPictroveBase::removeClearSecrets(GXChannelInfo::Ptr channelInfo)
{
    const std::vector<PTSecretKey> keys = secretKeys();
    if (!channelInfo || keys.empty())
        return false;
    std::optional<pw::Dictionary> settings = PTSettingsArchive::unarchive(channelInfo->userInfo());
    if (!settings || !PTSecretSettings::removeClearSecrets(*settings, keys))
        return false;
    return PTSettingsArchive::archiveInto(*channelInfo, *settings);
}

std::optional<pw::Dictionary> PTPictroveBase::readSettings(const GXChannelInfo::Ptr& channelInfo, bool* moved) const
{
    if (!channelInfo)
        return std::nullopt;
    const std::vector<PTSecretKey> keys = secretKeys();
    // With no secrets to move there is nothing to serialise, so these plug-ins never wait for the
    // lock.
    if (keys.empty())
        return PTSettingsArchive::unarchive(channelInfo->userInfo());

    std::lock_guard lock(g_secretMoveMutex);
    // The bytes must be read after the lock is taken: a thread that waited then sees the
    // references the first one wrote, not the old clear values.
    const QByteArray bytes = channelInfo->userInfo();
    std::optional<pw::Dictionary> settings = PTSettingsArchive::unarchive(bytes);
    if (!settings)
        return std::nullopt;
    std::shared_ptr<pw::CredentialStore> store = credentialStore();
    // The move changes the dictionary in place before it is archived. If archiving fails, `moved`
    // stays untouched although the returned dictionary already holds the references.
    if (store && PTSecretSettings::moveClearSecrets(*store, pictroveUUID(), *settings, keys)
        && PTSettingsArchive::archiveInto(*channelInfo, *settings)) {
        GXLOG("Moved the secrets of channel %@ into the credential store", channelInfo->uuid());
        if (moved)
            *moved = true;
    }
    return settings;
}

void PTPictroveBase::showSettings(GXChannelInfo::Ptr channelInfo, GXSettingsDelegate* modelessDelegate,
                                  GXSettingsDelegate::DidEndSelector didEndSelector)
{
    _delegate = modelessDelegate;
    _selector = didEndSelector;

    if (makesSettingControllerOnEveryRequest() || !settingController) {
        settingController = makeSettingController();
        if (!settingController) {
            GXLOG("The plug-in %@ made no settings window", pictroveUUID());
            return;
        }
        // For a controller that is reused, the result finds its channel through cachedChannelUUID,
        // which each later request sets anew.
        settingController->setResultDelegate(
            [this](const pw::Dictionary& settings, const QString& channelName) { receiveResult(settings, channelName); });
        if (QWidget* window = settingController->mainWindow())
            centreOnScreen(window);
    }
    if (closesSettingControllerBeforeFilling())
        settingController->close();

    // Reading may already rewrite the channel info, since clear secrets are moved on the way. A
    // null channel info opens the window for a new channel.
    std::optional<pw::Dictionary> settings = channelInfo ? channelSettings(channelInfo) : std::nullopt;
    // Settings that do not decode open as a new channel: finishing makes a new
    // channel rather than overwriting the old one with defaults.
    cachedChannelUUID = settings ? channelInfo->uuid() : QString();
    if (makesSettingControllerOnEveryRequest()) {
        // Each request has a controller of its own, which may still be open
        // when the next one opens: it finishes as an edit of the channel it
        // was opened for, whatever was opened since.
        settingController->setResultDelegate(
            [this, uuid = cachedChannelUUID](const pw::Dictionary& settings, const QString& channelName) {
                handOverResult(settings, channelName, uuid);
            });
    }
    settingController->showWindowWithUserInfo(settings ? &*settings : nullptr,
                                              channelInfo ? channelInfo->title() : QString());
}

void PTPictroveBase::receiveResult(const pw::Dictionary& settings, const QString& channelName)
{
    // The UUID is emptied as it is handed over, so a second result without a new request goes out
    // as a new channel and not as another edit of the old one.
    handOverResult(settings, channelName, std::exchange(cachedChannelUUID, QString()));
}

void PTPictroveBase::handOverResult(const pw::Dictionary& settings, const QString& channelName,
                                    const QString& channelUUID)
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    if (!PTSettingsArchive::archiveInto(*info, settings)) {
        // Handing on empty settings would wipe the channel's: nothing is sent.
        GXLOG("The settings of channel %@ cannot be stored; the channel stays as it was", channelName);
        return;
    }
    info->setTitle(channelName);
    // An empty UUID marks the result as a new channel; any other makes it an edit of that channel.
    info->setUuid(channelUUID);
    info->setUrl(channelURLForSettings(settings));
    if (_delegate && _selector)
        (_delegate->*_selector)(info, this);
}
