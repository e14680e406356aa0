#pragma once
// GXMainDisplayController: the main window as a display of the slide show.
// GexlanMain forwards the display operations here: each slide goes to the
// preview's slide view with the transition of "TransitionIndex" (a random one
// of 1 to 8 for each slide when negative) and the layout mode of
// "ComposerMode", and the status line names the playing channel, album and
// slide; the playing state switches the play/pause button, its caption and the
// indicator. On-screen messages are not shown in the main window.
//
// Threading: showContent(), setPlayingState() and setOSDWithOPType() are
// called on the display registry's thread and hand their work to the main
// thread without waiting, in the order they came; everything else runs on the
// main thread. `m_currentContentLock` guards the last slide.

#include "playback/GXTerminal.h"
#include "playback/GXTerminalContent.h"
#include "services/GXHostServices.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

class GXAttributedLabel;
class GXChannel;
class GXContentView;
class GXImageButton;
class QLabel;

class GXMainDisplayController {
public:
    struct Outlets {
        GXContentView* preview = nullptr;
        QLabel* statusField = nullptr;
        GXImageButton* playPause = nullptr;
        QLabel* playPauseIndicator = nullptr;
        GXAttributedLabel* playLabel = nullptr;
    };
    // A number from the process's one random generator (the C library's).
    using RandomSource = std::function<long()>;

    // `context` is the object whose life bounds the queued window work (GexlanMain).
    GXMainDisplayController(const GXHostServices& services, Outlets outlets, QObject* context);

    // Called when playback starts while the preview pane is closed.
    void setOpenPreview(std::function<bool()> isOpened, std::function<void()> open);
    void setRandomSource(RandomSource random) { m_random = std::move(random); }

    // The display operations (display registry's thread).
    void showContent(const GXTerminalContent::Ptr& content);
    void setPlayingState(bool playing);
    void setOSDWithOPType(GXTerminal::OPType opType, const QString& message);

    // Their window work (main thread).
    void showContentOnMainThread(const GXTerminalContent::Ptr& content);
    void setPlayingStateOnMainThread(bool playing);

    GXTerminalContent::Ptr currentContent() const;

    // "channel / album / slide" of the titles; nothing when all three are missing.
    static std::optional<QString> statusText(const QString& channelTitle, const QString& albumTitle,
                                             const QString& contentTitle);
    // The transition for the next slide from the setting's value.
    int transitionFor(int transitionIndex) const;
    int transitionIndexSetting() const;

private:
    const GXHostServices& m_services;
    Outlets m_outlets;
    QPointer<QObject> m_context;
    std::function<bool()> m_previewIsOpened;
    std::function<void()> m_openPreview;
    RandomSource m_random;
    mutable std::mutex m_currentContentLock;
    GXTerminalContent::Ptr m_currentContent;
};
