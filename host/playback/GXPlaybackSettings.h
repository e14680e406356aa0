#pragma once
// GXPlaybackSettings: the slide show's settings as typed values (slide
// interval, repeat mode, channel timer, rotate mode and layout mode) on the
// configuration store it is given. Nothing is cached: each read asks the store,
// so a change applies from the next slide; each write goes through the store's
// notifying setter with the sender given, so a frame knows its own changes. The
// engine and each slide item hold one; it is a small value, copied freely.
//
// Threading: any thread; the store serialises its own reads and writes.

class GXConfigurationManager;

class GXPlaybackSettings {
public:
    // "RepeatMode" may hold another number, which repeats nothing special.
    enum RepeatMode : int { RepeatAllChannels = 1, RepeatCurrentChannel = 2 };

    explicit GXPlaybackSettings(GXConfigurationManager& store) : m_store(&store) {}

    // Stores the default of each "PlaybackManager" key that has no value
    // ("SlideShowInterval" 5.0, "RepeatMode" 1, "ChannelTimer" 0.0, "RotateMode" 1).
    void fillDefaults(const void* sender) const;

    // Seconds a slide stays; kept as a float, read widened.
    double slideShowInterval() const;
    void setSlideShowInterval(double seconds, const void* sender) const;
    RepeatMode repeatMode() const;
    void setRepeatMode(RepeatMode mode, const void* sender) const;
    // Seconds per channel before the automatic switch; 0 is off.
    double channelTimer() const;
    void setChannelTimer(double seconds, const void* sender) const;
    // 1: slides are turned upright by their EXIF orientation; 0: not.
    int rotateMode() const;
    void setRotateMode(int mode, const void* sender) const;
    // The slide layout mode ("ConsolePlayer"/"ComposerMode"); 0 when absent.
    int composerMode() const;
    void setComposerMode(int mode, const void* sender) const;

private:
    GXConfigurationManager* m_store;
};
