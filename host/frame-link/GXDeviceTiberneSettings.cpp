// The slide-show settings that frame and host share, as the frame's 10-byte
// block: read from the frame and applied to the host when the frame reports a
// change (with the frame as sender, so that it is not sent back), and sent to
// the frame when the host's settings change. Also the frame's clock.

#include "frame-link/GXDeviceTiberne.h"

#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"
#include "frame-link/GXFrameSocket.h"
#include "gxaddon/GXLog.h"
#include "playback/GXPlaybackManager.h"

#include <QDateTime>

namespace {

// The block's bytes.
enum Byte { Interval, Transition, Repeat, Zoom, DateTimeShown, DateFormat, TimeFormat, SyncTime, AutoPlay, Layout };

// What the frame may name in the bytes that pick from a table: the slide
// view's transitions (0 a cut, 1 to 8), the date formats (day, month or year
// first), the two clocks and the four slide layouts.
constexpr int kTransitions = 9;
constexpr int kDateFormats = 3;
constexpr int kTimeFormats = 2;
constexpr int kLayouts = 4;

// The cast keeps the digits to two per byte. Where char is signed, F0 would otherwise print as
// FFFFFFF0.
QString hexBytes(const QByteArray& block)
{
    QString text;
    for (char c : block)
        text += QString::asprintf("%02X ", uint8_t(c));
    return text;
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Checks a byte that picks from a table, so that one unknown value skips its own setting and the
// rest of the block still applies. With 9 transitions, 8 passes and 9 does not.
bool inTable(int value, int size, const char* what)
{
    if (value >= 0 && value < size)
        return true;
    GXLOG("The frame's %s %d names nothing the host knows; the host's setting is left as it is", what, value);
    return false;
}

} // namespace

std::optional<QByteArray> GXDeviceTiberne::getGeneralSettings()
{
    QByteArray block;
    Command c = command("getGeneralSettings", GXItemHead::withMode(MODE_GET_SETTINGS));
    c.reasons = {"Failed to write packet header $", "Failed to write packet header", "", "",
                 "Can not confirm packet received."};
    c.answerReason = "Failed to read settings";
    // The settings follow the command on the same socket and are read within the exchange, not by
    // a packet handler. Fewer than kSettingsSize bytes count as a failure, so a returned block is
    // always complete.
    c.immediateAnswer = [&block](int fd) {
        block = gxframe::readBytes(fd, kSettingsSize);
        return block.size() == kSettingsSize;
    };
    if (exchange(c) != kConfirmAccepted)
        return std::nullopt;
    return block;
}

bool GXDeviceTiberne::setGeneralSettings(const QByteArray& block)
{
    Command c = command("setGeneralSettings", GXItemHead::withMode(MODE_SET_SETTINGS), block);
    c.reasons = {"Failed to write packet header $", "Failed to write packet header", "Failed to write settings",
                 "Failed to send NULL", "Can not confirm packet received."};
    return exchange(c) == kConfirmAccepted;
}

bool GXDeviceTiberne::setTime(int year, int month, int day, int hour, int minute, int second)
{
    // Each 16-bit header field carries two values, one in each byte, and the packet needs no data.
    // Month 3 of the year 2000 gives 0x0364, hour 14 on day 15 gives 0x0E0F, and second 45 of
    // minute 30 gives 0x2D1E. The year counts from 1900 in one byte, so it reaches 2155.
    GXItemHead head = GXItemHead::withMode(MODE_SET_TIME_SYNC);
    head.pages = uint16_t(((month & 0xff) << 8) | ((year - 1900) & 0xff));
    head.page_index = uint16_t(((hour & 0xff) << 8) | (day & 0xff));
    head.cur_index = uint16_t(((second & 0xff) << 8) | (minute & 0xff));
    return exchange(command("setTime", head)) == kConfirmAccepted;
}

// Applies the frame's settings to the host. When the block cannot be read, nothing is changed and
// the result is false. Configuration and playback may each be missing; the settings of the other
// are still applied.
bool GXDeviceTiberne::syncSettingsFromDevice()
{
    const auto read = getGeneralSettings();
    if (!read)
        return false;
    const QByteArray block = *read;
    GXLOG("settings: %@", hexBytes(block));
    const auto* b = reinterpret_cast<const uint8_t*>(block.constData());
    GXConfigurationManager* configuration = m_context->services.configuration;
    GXPlaybackManager* playback = m_context->services.playback;
    // Passed with every change below. settingsModificationHandler() recognises it and does not
    // send the frame its own settings back.
    const void* sender = this;

    if (playback && inTable(b[Interval], int(slide_time.size()), "slide interval"))
        playback->setSlideShowInterval(slide_time[b[Interval]], sender);
    if (configuration && inTable(b[Transition], kTransitions, "transition"))
        configuration->setValue(int(b[Transition]), key(GXSettingsKeys::kTransition), key(GXSettingsKeys::kSolvaneJ8),
                                sender);
    if (playback)
        playback->setRepeatMode(b[Repeat] == 0 ? GXPlaybackManager::RepeatAllChannels
                                               : GXPlaybackManager::RepeatCurrentChannel,
                                sender);
    if (configuration) {
        // The two sides count the zoom in opposite directions: the frame's 0, 1 and 2 are the
        // host's 2, 1 and 0. hostSettingsBlock() holds the reverse mapping, and the two must be
        // changed together.
        switch (b[Zoom]) {
        case 0:
            configuration->setSmartZoomInMode(2, sender);
            break;
        case 1:
            configuration->setSmartZoomInMode(1, sender);
            break;
        case 2:
            configuration->setSmartZoomInMode(0, sender);
            break;
        default:
            break; // no zoom the host knows
        }
        // Zero means that date and time are shown, any other value that they are hidden.
        if (b[DateTimeShown] == 0)
            configuration->enableDateTimeDisplay(sender);
        else
            configuration->disableDateTimeDisplay(sender);
        if (inTable(b[DateFormat], kDateFormats, "date format"))
            configuration->setDateFormat(b[DateFormat], sender);
        if (inTable(b[TimeFormat], kTimeFormats, "time format"))
            configuration->setTimeFormat(b[TimeFormat], sender);
    }
    // Here too zero means on: the frame wants its clock set from the host's local time. A failure
    // is only logged, and the remaining settings are still applied.
    if (b[SyncTime] == 0) {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate date = now.date();
        const QTime time = now.time();
        if (!setTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()))
            GXLOG("The frame's clock could not be set");
    }
    if (configuration) {
        configuration->setValue(int(b[SyncTime]), key(GXSettingsKeys::kSyncTime), key(GXSettingsKeys::kSolvaneJ8),
                                sender);
        configuration->setValue(int(b[AutoPlay]), key(GXSettingsKeys::kAutoPlay), key(GXSettingsKeys::kSolvaneJ8),
                                sender);
    }
    if (playback && inTable(b[Layout], kLayouts, "layout mode"))
        playback->setRenderModeWithoutReload(b[Layout], sender);
    // Kept as the frame sent it, including bytes that the host did not take over. If the host's
    // block differs in such a byte, the next syncSettingsToDevice() sends it.
    m_cachedSettingsData.set(block);
    return true;
}

// Builds the block that the frame would have if it matched the host. Bytes whose service is
// missing stay 0.
QByteArray GXDeviceTiberne::hostSettingsBlock() const
{
    QByteArray block(kSettingsSize, '\0');
    GXConfigurationManager* configuration = m_context->services.configuration;
    GXPlaybackManager* playback = m_context->services.playback;
    if (playback) {
        const double interval = playback->slideShowTimeInterval();
        for (size_t i = 0; i < slide_time.size(); ++i) {
            // The frame takes an index, so the interval must equal an entry of the table. One that
            // is not in it leaves the byte at 0, the index of the first entry.
            if (double(slide_time[i]) == interval) {
                block[Interval] = char(i);
                break;
            }
        }
        block[Repeat] = playback->repeatMode() == GXPlaybackManager::RepeatCurrentChannel ? 1 : 0;
        block[Layout] = char(playback->renderMode());
    }
    if (configuration) {
        // These values are read from the same group of settings into which
        // syncSettingsFromDevice() writes them.
        auto solvane = [&](const char* name) {
            return char(GXConfigurationManager::intValue(
                configuration->getValueForKey(key(name), key(GXSettingsKeys::kSolvaneJ8))));
        };
        block[Transition] = solvane(GXSettingsKeys::kTransition);
        switch (configuration->smartZoomInMode()) {
        case 0:
            block[Zoom] = 2;
            break;
        case 1:
            block[Zoom] = 1;
            break;
        // Mode 2 ends here, and so does any mode other than 0 and 1.
        default:
            block[Zoom] = 0;
            break;
        }
        block[DateTimeShown] = configuration->isDateTimeDisplayEnabled() ? 0 : 1;
        block[DateFormat] = char(configuration->dateFormat());
        block[TimeFormat] = char(configuration->timeFormat());
        block[SyncTime] = solvane(GXSettingsKeys::kSyncTime);
        block[AutoPlay] = solvane(GXSettingsKeys::kAutoPlay);
    }
    return block;
}

// False means either that the frame already has these settings or that sending them failed; true
// means that a new block was accepted.
bool GXDeviceTiberne::syncSettingsToDevice()
{
    const QByteArray block = hostSettingsBlock();
    GXLOG("settings: %@", hexBytes(block));
    // Without this comparison every change of a host setting would cause a transfer, even one that
    // leaves the 10 bytes as they are.
    if (cachedSettingsData() == block)
        return false;
    if (!setGeneralSettings(block))
        return false;
    // Updated only after the frame has accepted the block. After a failure the old one stays, so
    // the next change tries again.
    m_cachedSettingsData.set(block);
    return true;
}

void GXDeviceTiberne::settingsModificationHandler(const pw::Notification& notice)
{
    // A change this frame made came from its own block: nothing to send back.
    if (notice.object == this)
        return;
    if (isConnected())
        syncSettingsToDevice();
}
