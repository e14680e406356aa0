// Playing to the frame: each slide composed at the frame's size, encoded and
// sent as a slide packet; on-screen messages drawn over the last slide; the
// frame's two on-screen-display commands. The work runs on the frame's player
// thread, so that the display registry hands the slide to the next display at
// once.

#include "frame-link/GXDeviceTiberne.h"

#include "composer/GXContentComposer.h"
#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"
#include "frame-link/GXFrameSocket.h"
#include "gxaddon/GXAttributedString.h"
#include "gxaddon/GXAttributedStringExtend.h"
#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"

#include <QFont>
#include <QPainter>
#include <QtEndian>

namespace {

// The operations whose message may appear on the frame. The others are turned away before the
// message timer is touched, so they do not cancel a message that is still waiting.
bool isShownOnFrame(GXTerminal::OPType code)
{
    switch (code) {
    case GXTerminal::OPPlay:
    case GXTerminal::OPPreviousChannel:
    case GXTerminal::OPNextChannel:
    case GXTerminal::OPChannelStarted:
    case GXTerminal::OPWarning:
        return true;
    default:
        return false;
    }
}

// The message's text: white Arial of 18 points (a point is a pixel of the
// frame's picture), in one line cut at its tail, with a small black shadow.
GXAttributedString messageText(const QString& message)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    font.setHintingPreference(QFont::PreferNoHinting);
    GXTextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = QColor(Qt::white);
    attributes.paragraphStyle = GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    attributes.shadow = GXShadow{QPointF(2, 2), 1.0, QColor(Qt::black)};
    return GXAttributedString(message, attributes);
}

} // namespace

// Starts the player thread on first use. The mutex keeps two callers from each creating a thread
// when they arrive together.
pw::RunLoopThread& GXDeviceTiberne::player()
{
    std::lock_guard lock(m_playerMutex);
    if (!m_player) {
        m_player = std::make_unique<pw::RunLoopThread>(QStringLiteral("frame player"), m_context->services.clock);
        m_player->start();
    }
    return *m_player;
}

bool GXDeviceTiberne::isRotated() const
{
    return deviceProperty().boolForKey(QStringLiteral("rotated")).value_or(false);
}

// The content is recorded before the connection is tested, so the current content is right even
// while no slide can be sent. Composing is left to the player thread, and the caller does not wait
// for it.
void GXDeviceTiberne::showContent(const GXTerminalContent::Ptr& content)
{
    setCurrentContent(content);
    if (status() != Connected || !content)
        return;
    player().perform([this, content] { composeAndPost(content); });
}

void GXDeviceTiberne::composeAndPost(const GXTerminalContent::Ptr& content)
{
    // Tested again because the task may run well after showContent() queued it, and the link may
    // have gone meanwhile.
    if (status() != Connected)
        return;
    GXConfigurationManager* configuration = m_context->services.configuration;
    if (!configuration) {
        GXLOG("No configuration store: the slide is not composed for frame %@", name());
        return;
    }
    const auto composer = GXContentComposer::composerWithContent(content, GXComposerServices::of(m_context->services));
    // The mode is read for each slide, so a changed setting takes effect with the next one.
    composer->setMode(GXConfigurationManager::intValue(configuration->getValueForKey(
        QString::fromLatin1(GXSettingsKeys::kComposerMode), QString::fromLatin1(GXSettingsKeys::kConsolePlayer))));
    QImage image;
    // The packet's picture has the same width and height either way. For a rotated frame the slide
    // is composed with the sides swapped, height by width, and then turned by 90 degrees, which
    // brings it back to width by height.
    if (!isRotated()) {
        composer->setDirection(0);
        image = composer->composedContentForResolution(QSize(kSlideWidth, kSlideHeight));
    } else {
        composer->setDirection(1);
        image = GXImageExtend::rotateByAngle(composer->composedContentForResolution(QSize(kSlideHeight, kSlideWidth)), 90);
    }
    if (image.isNull()) {
        GXLOG("The slide %@ could not be composed for frame %@", content->contentID(), name());
        return;
    }
    postImage(image, content->contentID(), 0);
}

// Encodes the picture and sends it. False covers a missing connection, an empty picture, a failed
// encoding and a failed transfer alike.
bool GXDeviceTiberne::postImage(const QImage& image, const QString& imageID, int effect)
{
    if (status() != Connected || image.isNull())
        return false;
    const QByteArray jpeg = GXImageExtend::JPEGRepresentation(image, kJPEGQuality);
    if (jpeg.isEmpty()) {
        GXLOG("The picture for %@ could not be encoded", imageID);
        return false;
    }
    const bool sent = postFrame(jpeg, imageID, effect);
    // Only a slide that reached the frame becomes the last image. If message pictures were kept
    // too, the next message would be drawn over the previous message's text and darkened once
    // more.
    if (sent && imageID != QLatin1String(kMessageImageID))
        m_lastImage.set(image);
    return sent;
}

// Sends one slide in two steps: the lead and header, which the frame must confirm, then the id,
// picture and terminator, which it must confirm again. The object lock is taken before the socket
// lock; code that needs both must keep this order, or two threads could block each other. The
// effect is not sent.
bool GXDeviceTiberne::postFrame(const QByteArray& jpeg, const QString& imageID, int)
{
    std::lock_guard objectLock(m_objectLock);
    if (status() != Connected) {
        GXLOG("Device is not connected, abort posting\n");
        return false;
    }
    GXLOG("Size: %d\n", int(jpeg.size()));
    GXItemHead head = GXItemHead::withMode(MODE_SLIDE);
    // The length counts the id field and the picture but not the 4 terminator bytes. A picture of
    // 50000 bytes gives kSlideIDSize + 50000, while 4 bytes more go out.
    head.datalen = uint32_t(kSlideIDSize + jpeg.size());
    QByteArray data = gxframe::fixedField(imageID.toUtf8(), kSlideIDSize);
    GXLOG("Post image with id: %s\n", imageID);
    data.reserve(data.size() + jpeg.size() + 4);
    data.append(jpeg);
    data.append(4, '\0'); // the terminator
    const QByteArray lead = gxframe::leadAndHeader(head);

    // Held from the header to the last confirmation, so that another sender using this lock cannot
    // put its bytes between them or take the frame's reply.
    std::lock_guard lock(m_socketLock);
    const int fd = m_socket2.load();
    const char* failure = nullptr;
    if (fd < 0) {
        failure = "Socket is closed.";
    } else {
        gxframe::cleanPipe(fd);
        const size_t sent = gxframe::sendAll(fd, lead);
        // The count sent tells the failures apart: nothing at all means that even the leader
        // failed, while a partial count means that the header was cut.
        if (sent < 1)
            failure = "Can not write packet header leader.";
        else if (sent < size_t(lead.size()))
            failure = "Write header failed.";
        else if (gxframe::confirm_frame_received(fd) != kConfirmAccepted)
            failure = "Solvane is not in slide mode now.";
        else if (const size_t body = gxframe::sendAll(fd, data); body < size_t(data.size()))
            failure = body < size_t(data.size()) - 4 ? "Write photo failed." : "Can not terminate packet.";
        else if (gxframe::confirm_frame_received(fd) != kConfirmAccepted)
            failure = "Can not confirm packet received.";
    }
    if (failure) {
        GXLOG("Socket Error: %s\n", failure);
        return false;
    }
    return true;
}

// Delays a message on the player thread and lets a newer one replace it. The timer id is read and
// written in that thread's tasks, so it has no lock of its own.
void GXDeviceTiberne::setOSDWithOPType(OPType opType, const QString& message)
{
    if (!isShownOnFrame(opType))
        return;
    pw::RunLoopThread& thread = player();
    thread.perform([this, message] {
        // Only the last message of a burst reaches the frame.
        pw::RunLoopThread& loop = *m_player;
        loop.cancelTimer(m_messageTimer);
        m_messageTimer = loop.scheduleTimer(m_context->options.messageDelay, false, [this, message] {
            // The timer has fired and its id is spent. It is cleared first, so that the next
            // message does not try to cancel it.
            m_messageTimer = 0;
            showMessage(message);
        });
    });
}

// Draws the message upright, as the viewer reads it; showMessage() turns the result to the
// packet's orientation. Without a last slide the text stands on plain black.
QImage GXDeviceTiberne::messageImage(const QString& message) const
{
    const bool rotated = isRotated();
    const QSize canvas = rotated ? QSize(kSlideHeight, kSlideWidth) : QSize(kSlideWidth, kSlideHeight);
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    const QImage last = lastImage();
    if (!last.isNull()) {
        // The last image is kept as it was sent, already turned by 90 degrees on a rotated frame,
        // so it is turned back before drawing.
        painter.drawImage(QPointF(0, 0), rotated ? GXImageExtend::rotateByAngle(last, -90) : last);
        // An alpha of 204 out of 255 leaves about a fifth of the slide's brightness behind the
        // text.
        painter.fillRect(image.rect(), QColor(0, 0, 0, int(0.8 * 255 + 0.5)));
    }
    // A strip along the top edge, from x 120 to 70 short of the right edge.
    const QRectF strip(120, 0, canvas.width() - 190, 28);
    GXAttributedStringExtend::drawInRect(messageText(message), painter, strip, GXVerticalAlignBottom);
    painter.end();
    return image;
}

// Runs when the delay is over, so the connection and the mode are judged now and not when the
// message was set. An empty message sends nothing and leaves the picture on the frame as it is.
void GXDeviceTiberne::showMessage(const QString& message)
{
    const int shown = mode();
    if (message.isEmpty() || status() != Connected || (shown != 1 && shown != 3))
        return;
    QImage image = messageImage(message);
    if (isRotated())
        image = GXImageExtend::rotateByAngle(image, 90);
    // The special id keeps postImage() from storing this picture as the last slide.
    postImage(image, QString::fromLatin1(kMessageImageID), 0);
}

bool GXDeviceTiberne::hideOSD()
{
    Command c = command("hideOSD", GXItemHead::withMode(MODE_HIDE_OSD));
    return exchange(c) == kConfirmAccepted;
}

bool GXDeviceTiberne::showOSDIcon(int icon)
{
    if (status() != Connected) {
        GXLOG("Device is not connected, abort showing osd icon\n");
        return false;
    }
    // The icon number travels as 4 big-endian bytes: 5 becomes 00 00 00 05.
    char number[4];
    qToBigEndian<int32_t>(icon, number);
    Command c = command("showOSDIcon", GXItemHead::withMode(MODE_SHOW_OSD_ICON), QByteArray(number, 4));
    c.reasons = {"Can not write packet header $.", "Can not write packet header.", "Failed to write icon inex",
                 "Failed to send NULL", "Can not confirm packet received."};
    return exchange(c) == kConfirmAccepted;
}
