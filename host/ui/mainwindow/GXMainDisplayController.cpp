/*
 * Turns display calls from another thread into updates of the main window's widgets. The public
 * calls only queue a job; the matching OnMainThread methods do the work and skip outlets that are
 * null. The current slide is the one value read and written under a lock, so currentContent() can
 * be called from either side.
 */
#include "ui/mainwindow/GXMainDisplayController.h"

#include "ui/common/GXAttributedLabel.h"
#include "ui/common/GXImageButton.h"
#include "ui/common/GXImages.h"
#include "ui/common/GXLocalized.h"
#include "ui/common/GXMainThread.h"
#include "ui/mainwindow/GXButtonAreaView.h"
#include "ui/slideview/GXContentView.h"

#include "channels/GXChannel.h"
#include "composer/GXContentComposer.h"
#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXPlaybackSettings.h"

#include <QLabel>

#include <cstdlib>

GXMainDisplayController::GXMainDisplayController(const GXHostServices& services, Outlets outlets, QObject* context)
    : m_services(services), m_outlets(outlets), m_context(context), m_random([] { return ::random(); })
{
}

void GXMainDisplayController::setOpenPreview(std::function<bool()> isOpened, std::function<void()> open)
{
    m_previewIsOpened = std::move(isOpened);
    m_openPreview = std::move(open);
}

void GXMainDisplayController::showContent(const GXTerminalContent::Ptr& content)
{
    if (!content)
        return;
    // The lambda holds its own copy of the pointer, as the caller's may be gone when the job runs.
    // It also holds this, so the controller must live as long as the context object.
    GXMainThread::perform(
        m_context, [this, content] { showContentOnMainThread(content); }, GXMainThread::NoWait);
}

void GXMainDisplayController::setPlayingState(bool playing)
{
    GXMainThread::perform(
        m_context, [this, playing] { setPlayingStateOnMainThread(playing); }, GXMainThread::NoWait);
}

void GXMainDisplayController::setOSDWithOPType(GXTerminal::OPType, const QString&)
{
    // The main window shows no on-screen messages.
}

GXTerminalContent::Ptr GXMainDisplayController::currentContent() const
{
    std::lock_guard lock(m_currentContentLock);
    return m_currentContent;
}

std::optional<QString> GXMainDisplayController::statusText(const QString& channelTitle, const QString& albumTitle,
                                                           const QString& contentTitle)
{
    // One title is enough for a line, and missing ones leave gaps: only a slide "A" gives " /  /
    // A".
    if (channelTitle.isEmpty() && albumTitle.isEmpty() && contentTitle.isEmpty())
        return std::nullopt;
    // The three-argument arg() replaces all markers in one pass, so a title that contains "%2" is
    // not expanded again.
    return QStringLiteral("%1 / %2 / %3").arg(channelTitle, albumTitle, contentTitle);
}

int GXMainDisplayController::transitionIndexSetting() const
{
    return GXConfigurationManager::intValue(m_services.configuration->getValueForKey(
        QString::fromLatin1(GXSettingsKeys::kTransitionIndex), QString::fromLatin1(GXSettingsKeys::kConsolePlayer)));
}

int GXMainDisplayController::transitionFor(int transitionIndex) const
{
    // Zero and above are taken as they are; only a negative setting draws a random transition.
    if (transitionIndex >= 0)
        return transitionIndex;
    const long r = m_random ? m_random() : ::random();
    // The remainder 0 to 7 is moved up to 1 to 8: 15 gives 7 + 1 = 8, and -15 gives the same.
    return int((r < 0 ? -r : r) % 8) + 1;
}

void GXMainDisplayController::showContentOnMainThread(const GXTerminalContent::Ptr& content)
{
    if (!content)
        return;
    {
        // The lock covers just the assignment, so a thread that reads the slide does not wait for
        // the window work below.
        std::lock_guard lock(m_currentContentLock);
        m_currentContent = content;
    }
    // Channel and album are read when this job runs, not when the slide was queued. Without any
    // title the field keeps its former text.
    if (m_outlets.statusField && m_services.playback) {
        const std::shared_ptr<GXChannel> channel = m_services.playback->currentChannel();
        const GXAlbum::Ptr album = m_services.playback->currentAlbum();
        const std::optional<QString> text = statusText(channel ? channel->title() : QString(),
                                                       album ? album->title() : QString(), content->title());
        if (text)
            m_outlets.statusField->setText(*text);
    }
    if (!m_outlets.preview)
        return;
    // The setting is read again for each slide, so a change takes effect with the next one. The
    // method is set before the slide is handed over, so that it applies to this slide.
    m_outlets.preview->setRenderingMethod(transitionFor(transitionIndexSetting()));
    GXContentComposer::Ptr composer =
        GXContentComposer::composerWithContent(content, GXComposerServices::of(m_services));
    composer->setMode(GXPlaybackSettings(*m_services.configuration).composerMode());
    m_outlets.preview->showContent(composer);
}

void GXMainDisplayController::setPlayingStateOnMainThread(bool playing)
{
    if (m_outlets.playPause) {
        if (playing)
            m_outlets.playPause->setImages(QStringLiteral("button_pause"), QStringLiteral("button_pause_click"));
        else
            m_outlets.playPause->setImages(QStringLiteral("button_play"), QStringLiteral("button_play_click"));
    }
    // The pane is opened only if it is closed; a callback that toggles, as
    // GXMainFrameController::openPreview() does, would otherwise close it. Pausing leaves the pane
    // alone.
    if (playing && m_previewIsOpened && m_openPreview && !m_previewIsOpened())
        m_openPreview();
    if (m_outlets.playPauseIndicator)
        m_outlets.playPauseIndicator->setPixmap(
            GXImages::iconNamed(playing ? QStringLiteral("playingnow_wht") : QStringLiteral("pause_wht")).pixmap(16, 16));
    if (m_outlets.playLabel)
        m_outlets.playLabel->setAttributedStringValue(
            GXButtonAreaView::caption(GXLocalized::text(playing ? "Pause" : "Play")));
}
