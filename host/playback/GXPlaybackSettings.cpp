/*
 * Typed access to the configuration store, in which each getter and setter goes through the
 * helpers read and write. The helpers turn the key and category into strings, and each method adds
 * just the conversion for its own type. The category is the playback one unless a method names
 * another, as the layout mode does.
 */
#include "playback/GXPlaybackSettings.h"

#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"

using namespace GXSettingsKeys;

namespace {

pw::Value read(const GXConfigurationManager& store, const char* key, const char* category = kPlaybackManager)
{
    return store.getValueForKey(QString::fromLatin1(key), QString::fromLatin1(category));
}

void write(GXConfigurationManager& store, const char* key, const pw::Value& value, const void* sender,
           const char* category = kPlaybackManager)
{
    store.setValue(value, QString::fromLatin1(key), QString::fromLatin1(category), sender);
}

} // namespace

// A stored value is kept whatever it is: a "RotateMode" of 0 is not null, so it stays 0. The
// layout mode gets no default here.
void GXPlaybackSettings::fillDefaults(const void* sender) const
{
    const struct {
        const char* key;
        pw::Value value;
    } defaults[] = {{kSlideShowInterval, 5.0}, {kRepeatMode, int(RepeatAllChannels)}, {kChannelTimer, 0.0}, {kRotateMode, 1}};
    for (const auto& d : defaults) {
        if (read(*m_store, d.key).isNull())
            write(*m_store, d.key, d.value, sender);
    }
}

double GXPlaybackSettings::slideShowInterval() const
{
    // Narrowed on reading as well as on writing, so a value stored at full precision by other code
    // reads the same as one set here: 0.1 comes back as about 0.1000000015, while 5.0 is exact.
    return double(float(GXConfigurationManager::doubleValue(read(*m_store, kSlideShowInterval))));
}

void GXPlaybackSettings::setSlideShowInterval(double seconds, const void* sender) const
{
    write(*m_store, kSlideShowInterval, double(float(seconds)), sender);
}

GXPlaybackSettings::RepeatMode GXPlaybackSettings::repeatMode() const
{
    // The enum has int as its fixed underlying type, so the cast is valid for a number that has no
    // name.
    return RepeatMode(GXConfigurationManager::intValue(read(*m_store, kRepeatMode)));
}

void GXPlaybackSettings::setRepeatMode(RepeatMode mode, const void* sender) const
{
    write(*m_store, kRepeatMode, int(mode), sender);
}

double GXPlaybackSettings::channelTimer() const
{
    return GXConfigurationManager::doubleValue(read(*m_store, kChannelTimer));
}

void GXPlaybackSettings::setChannelTimer(double seconds, const void* sender) const
{
    write(*m_store, kChannelTimer, seconds, sender);
}

int GXPlaybackSettings::rotateMode() const
{
    return GXConfigurationManager::intValue(read(*m_store, kRotateMode));
}

void GXPlaybackSettings::setRotateMode(int mode, const void* sender) const
{
    write(*m_store, kRotateMode, mode, sender);
}

int GXPlaybackSettings::composerMode() const
{
    return GXConfigurationManager::intValue(read(*m_store, kComposerMode, kConsolePlayer));
}

void GXPlaybackSettings::setComposerMode(int mode, const void* sender) const
{
    write(*m_store, kComposerMode, mode, sender, kConsolePlayer);
}
