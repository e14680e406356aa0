#pragma once
// The categories and keys of "config.plist" as the file spells them: every
// reader and writer of a setting (the store's typed accessors, the playback
// settings, the slide item, the gallery, the frames, the windows and their
// tests) names them through these constants. A new setting gets its name here.
//
// Constants only; any thread.

namespace GXSettingsKeys {

// Categories.
inline constexpr char kGeneric[] = "Generic";
inline constexpr char kPlaybackManager[] = "PlaybackManager";
inline constexpr char kConsolePlayer[] = "ConsolePlayer";
inline constexpr char kSolvaneJ8[] = "Solvane J8";

// "Generic"
inline constexpr char kApplicationUUID[] = "ApplicationUUID";
inline constexpr char kSmartZoomIn[] = "SmartZoomIn";
inline constexpr char kDateTimeDisplay[] = "DateTimeDisplay";
inline constexpr char kMyGalleryLocation[] = "MyGalleryLocation";
inline constexpr char kUserAgent[] = "UserAgent";

// "PlaybackManager"
inline constexpr char kSlideShowInterval[] = "SlideShowInterval";
inline constexpr char kRepeatMode[] = "RepeatMode";
inline constexpr char kChannelTimer[] = "ChannelTimer";
inline constexpr char kRotateMode[] = "RotateMode";
inline constexpr char kDateFormat[] = "DateFormat";
inline constexpr char kTimeFormat[] = "timeFormat"; // lower-case t, as older files have it

// "ConsolePlayer"
inline constexpr char kComposerMode[] = "ComposerMode";
inline constexpr char kTransitionIndex[] = "TransitionIndex";
inline constexpr char kDirection[] = "Direction";

// "Solvane J8"
inline constexpr char kTransition[] = "transition";
inline constexpr char kSyncTime[] = "sync time";
inline constexpr char kAutoPlay[] = "auto play";

} // namespace GXSettingsKeys
