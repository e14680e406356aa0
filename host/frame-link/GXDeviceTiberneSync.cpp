// Synchronisation: the commands of a transfer (its start and result, the
// uploads, the file list, the deletions), their answers on the reader thread,
// and the synchronisation and deletion threads that use them.

#include "frame-link/GXDeviceTiberne.h"

#include "channels/GXChannel.h"
#include "frame-link/GXFrameFiles.h"
#include "frame-link/GXFrameSocket.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "platform/Bundle.h"
#include "platform/ClockWait.h"
#include "platform/Socket.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>

namespace {

QString localized(const char* key)
{
    return pw::Bundle::mainBundle().localizedString(QString::fromLatin1(key));
}

// A text that says how many things failed ("%1" stands for the count).
QString countMessage(const char* key, int count)
{
    // The count goes in only where the text has its placeholder: QString::arg on a text without
    // one prints a warning.
    const QString text = localized(key);
    return text.contains(QLatin1String("%1")) ? text.arg(count) : text;
}

// `saved` only matters for kConfirmSaveFailed: with 0 items saved so far the first text is used,
// otherwise the second. A code without a case of its own, a refusal included, reads as a network
// error.
QString uploadFailureMessage(int code, int saved)
{
    switch (code) {
    case kConfirmSavingFailed:
        return localized("SyncSaveFailed");
    case kConfirmCardFull:
        return localized("SyncDiskFull");
    case kConfirmSaveFailed:
        return localized(saved == 0 ? "SyncCouldNotSaveTheFiles1" : "SyncCouldNotSaveTheFiles2");
    default:
        return QStringLiteral("Network Error");
    }
}

// The upload of a photo's picture as stored, built in `packet`, when it fits
// the frame as it is; false when it is to be fitted first (or unreadable).
// Its size comes from its header alone: reading the whole picture with its
// properties, as fitting does, cost more than sending it.
bool storedPictureUpload(const GXPLPhoto& photo, const QString& cardPath, int side, QByteArray& packet)
{
    if (!gxframe::readUploadPacket(photo.path(), cardPath, packet))
        return false;
    // A view into `packet`, not a copy: it leaves out what stands before the file and the 4 bytes
    // after it. It holds only as long as `packet` is neither changed nor freed.
    const auto fileBytes = QByteArray::fromRawData(packet.constData() + gxframe::kUploadFileOffset,
                                                   packet.size() - gxframe::kUploadFileOffset - 4);
    QBuffer buffer;
    buffer.setData(fileBytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    // Both sides must be strictly smaller than `side`, so a picture of exactly that width is
    // fitted. One limit serves both sides, so a turned picture gives the same answer.
    return size.isValid() && !size.isEmpty() && size.width() < side && size.height() < side;
}

// -1 and -2 of the exchange (closed link, failed send) are -3 to a caller.
int uploadResult(int exchangeResult)
{
    // Turns the result of an exchange into the convention of the upload methods: 0 for success,
    // the frame's own refusals unchanged, and kConfirmInvalid for the rest.
    if (exchangeResult == kConfirmAccepted)
        return 0;
    if (exchangeResult <= kConfirmRefused && exchangeResult >= kConfirmSavingFailed)
        return exchangeResult;
    return kConfirmInvalid;
}

} // namespace

// What one transfer thread keeps while it runs.
struct GXDeviceTiberne::Transfer {
    uint64_t generation = 0; // of the link the transfer began on
    // Set by transferStopped and not cleared again, so that a link opened later cannot revive this
    // transfer.
    bool linkLost = false;
    // Set with the first message, so that a link lost afterwards does not add a network error to
    // it.
    bool messagePosted = false;
    // Successful uploads of channels, albums and photos together; a photo counts once although it
    // is two files.
    int saved = 0;
    // Photos reached so far, those already on the card included, so that it can run up to `total`.
    int position = 0;
    int total = 0;
    // Photos whose picture could not be read. They do not end the transfer, but its result is then
    // "not completed".
    int failedPhotos = 0;
    int failedDeletions = 0;
};

// A photo's picture read for its upload: when it fits the frame as stored,
// the whole upload packet; else it is fitted when its turn comes.
struct GXDeviceTiberne::PictureUpload {
    // Serves as a tag that is compared by address; null means that the room holds nothing usable.
    const GXPLPhoto* photo = nullptr; // the photo it was read for
    bool stored = false;
    QByteArray packet; // its room serves one photo after another

    // Fills the room for one photo. The card path is built into the packet, so the packet fits
    // only this photo at this path.
    void read(const GXPLPhoto& of, const QString& cardPath)
    {
        photo = &of;
        stored = storedPictureUpload(of, cardPath, kSyncPictureSide, packet);
    }
};

// Commands

QString GXDeviceTiberne::nextCommandID()
{
    // The atomic step gives two threads different IDs. A counter of 26 gives "1A", the next call
    // "1B".
    return QString::number(m_asyncCmdCounter.fetch_add(1), 16).toUpper();
}

// Sends a command whose real answer comes later, through the reader thread and storeAnswer. The
// returned ID is what waitForAsyncCmdResult needs to collect it; an empty one means that the frame
// did not take the command in three attempts or that the link is closed.
QString GXDeviceTiberne::asyncCommand(const char* name, const GXItemHead& head, const QByteArray& data,
                                      const QString& commandID)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        {
            // Made before the command leaves, so that an answer at once finds it.
            std::lock_guard lock(m_poolLock);
            // An entry without a value means "still waiting". storeAnswer drops an answer that
            // finds no entry.
            m_asyncCmdPool[commandID] = std::nullopt;
        }
        const int result = exchange(command(name, head, data));
        if (result == kConfirmAccepted)
            return commandID;
        {
            std::lock_guard lock(m_poolLock);
            m_asyncCmdPool.erase(commandID);
        }
        // Another attempt cannot help on a closed link, so the remaining ones are skipped.
        if (result == kLinkClosed)
            return {};
    }
    return {};
}

// Claims the device for one transfer and announces it to the frame. On success the status stays
// Syncing until sendSyncResult puts it back; on failure it is put back here, since otherwise no
// later transfer could begin.
QString GXDeviceTiberne::setSyncProperty()
{
    // One step from idle to syncing: of two starts at once only one passes.
    if (!changeStatus(Connected, Syncing))
        return {};
    if (!isLinkOpen()) {
        changeStatus(Syncing, Connected);
        return {};
    }
    const QString id = QString::fromLatin1(kSyncPropertyID);
    GXItemHead head = GXItemHead::withMode(MODE_START_SYNC);
    head.setId(id);
    {
        std::lock_guard lock(m_poolLock);
        // The ID is the same for each transfer, so this also wipes an answer left over from an
        // earlier one.
        m_asyncCmdPool[id] = std::nullopt;
    }
    if (exchange(command("setSyncProperty", head)) != kConfirmAccepted) {
        {
            std::lock_guard lock(m_poolLock);
            m_asyncCmdPool.erase(id);
        }
        changeStatus(Syncing, Connected);
        return {};
    }
    return id;
}

// Ends what setSyncProperty began. The status leaves Syncing before anything is sent, so the
// device is free again even when the frame does not take the result. A transfer that did not
// complete is reported by a key instead of a sync packet.
bool GXDeviceTiberne::sendSyncResult(bool completed)
{
    changeStatus(Syncing, Connected);
    if (!completed)
        return sendKey(kKeySyncNotCompleted);
    GXItemHead head = GXItemHead::withMode(MODE_SET_FILE_SYNC);
    head.type = 1;
    return exchange(command("sendSyncResult", head)) == kConfirmAccepted;
}

int GXDeviceTiberne::sendFile(const QString& path, const QByteArray& fileBytes)
{
    // Checked here as well as in sendUpload, so that no packet is built for a closed link.
    if (!isLinkOpen())
        return kConfirmInvalid;
    return sendUpload(path, gxframe::hostPacket(GXItemHead::withMode(MODE_SET_FILE_SYNC),
                                                gxframe::uploadData(path, fileBytes)));
}

// Sends a finished upload packet and returns 0 or a failure code. `meanwhile` goes along with the
// command; on a closed link it is not called, so a caller must not count on it having run.
int GXDeviceTiberne::sendUpload(const QString& path, const QByteArray& packet, const std::function<void()>& meanwhile)
{
    if (!isLinkOpen())
        return kConfirmInvalid;
    Command c;
    c.name = "sendFile";
    c.packet = packet;
    c.meanwhile = meanwhile;
    const int result = uploadResult(exchange(c));
    if (result != 0)
        GXLOG("sendFile %@: %d", path, result);
    return result;
}

// Falls back to "Unknown" when the channel, its source or its online record is missing. A source
// that names itself by channel info needs that online record; the others give one fixed name.
QString GXDeviceTiberne::sourceNameOf(const GXPLChannel::Ptr& channel) const
{
    const QString unknown = QStringLiteral("Unknown");
    const auto source = channel ? channel->pictrove() : nullptr;
    if (!source)
        return unknown;
    if (!source->supportsPictroveNameByChannelInfo())
        return source->pictroveName();
    const auto library = channel->library();
    const auto online = library ? library->onlineChannel(channel->uuid()) : nullptr;
    return online ? source->pictroveNameByChannelInfo(online->channelInfo()) : unknown;
}

// Sends what belongs to one library object: a single record for a channel or an album, a record
// and a picture for a photo. An album or photo without its channel gives kConfirmInvalid, because
// the card path starts from the channel's ID.
int GXDeviceTiberne::syncPhotoLibraryInfo(const std::shared_ptr<GXPLObject>& object)
{
    if (const auto channel = std::dynamic_pointer_cast<GXPLChannel>(object)) {
        return sendFile(gxframe::channelRecordPath(channel->uuid()),
                        gxframe::channelSyncRecord(channel->title(), channel->description(), sourceNameOf(channel)));
    }
    if (const auto album = std::dynamic_pointer_cast<GXPLAlbum>(object)) {
        const auto channel = album->channel();
        if (!channel)
            return kConfirmInvalid;
        return sendFile(gxframe::albumRecordPath(channel->uuid(), album->uuid()),
                        gxframe::syncRecord(album->title(), album->description()));
    }
    if (const auto photo = std::dynamic_pointer_cast<GXPLPhoto>(object)) {
        const auto album = photo->album();
        const auto channel = album ? album->channel() : nullptr;
        if (!channel)
            return kConfirmInvalid;
        const QString base = gxframe::photoBasePath(channel->uuid(), album->uuid(), photo->uuid());
        // Kept for each thread, so that the packet's room is reused from call to call without two
        // threads sharing it.
        thread_local PictureUpload picture;
        picture.read(*photo, base + QStringLiteral(".JPG"));
        return uploadPhoto(*photo, base, picture, {});
    }
    return kConfirmInvalid;
}

// Sends a photo's record and then its picture. `picture` must have been read for this photo and
// this base path, since a stored packet already carries its path. Returns 0, kPhotoUnreadable when
// nothing was sent, or the code of the upload that failed.
int GXDeviceTiberne::uploadPhoto(const GXPLPhoto& photo, const QString& basePath, PictureUpload& picture,
                                 const std::function<void()>& meanwhile)
{
    const QString picturePath = basePath + QStringLiteral(".JPG");
    // Read first: a photo without a picture leaves nothing on the card.
    QByteArray fitted;
    // A picture that does not fit as stored is scaled here, on its turn, and not during the
    // reading ahead.
    if (!picture.stored) {
        fitted = photo.imageDataForResolution(QSizeF(kSyncPictureSide, kSyncPictureSide));
        if (fitted.isEmpty()) {
            GXLOG("The photo %@ cannot be read; nothing of it is sent", photo.path());
            return kPhotoUnreadable;
        }
    }
    // A record that the frame does not take ends the photo here; its picture is not sent.
    const int record = sendFile(basePath + QStringLiteral(".INI"), gxframe::syncRecord(photo.title(), photo.description()));
    if (record != 0)
        return record;
    if (picture.stored)
        return sendUpload(picturePath, picture.packet, meanwhile);
    return sendUpload(picturePath,
                      gxframe::hostPacket(GXItemHead::withMode(MODE_SET_FILE_SYNC), gxframe::uploadData(picturePath, fitted)),
                      meanwhile);
}

// Common path of the commands that carry one text and are answered later. An empty text gives an
// empty ID, which deleteAndWait counts as a failed deletion.
QString GXDeviceTiberne::textCommand(const char* name, uint8_t mode, const QString& text)
{
    if (text.isEmpty() || !isLinkOpen())
        return {};
    const QString id = nextCommandID();
    GXItemHead head = GXItemHead::withMode(mode);
    head.setId(id);
    return asyncCommand(name, head, text.toUtf8(), id);
}

// The answer arrives in handleGetFileListPacket, which stores it already parsed under the returned
// ID.
QString GXDeviceTiberne::getFileList(const QString& channelUUID)
{
    return textCommand("getFileList", MODE_GET_FILELIST, channelUUID);
}

QString GXDeviceTiberne::deleteChannel(const QString& channelID)
{
    return textCommand("deleteChannel", MODE_DELETE_CHANNEL, channelID);
}

QString GXDeviceTiberne::deleteAlbum(const QString& albumPath)
{
    return textCommand("deleteAlbum", MODE_DELETE_ALBUM, albumPath);
}

// Unlike the deletion of channels and albums this has no command ID: the frame's answer is read
// within the exchange, and the result is known on return. A null path counts as done.
int GXDeviceTiberne::deleteFile(const QString& path)
{
    if (path.isNull())
        return 0;
    if (!isLinkOpen())
        return kConfirmInvalid;
    GXLOG("deleteFile: %@", path);
    Command c = command("deleteFile", GXItemHead::withMode(MODE_DELETE_FILE), path.toUtf8());
    c.attempts = 3;
    // The frame answers an error number first, and confirms only when it is 0.
    c.immediateAnswer = [](int fd) {
        uint8_t bytes[4];
        // A short read leaves no full number to judge, so it counts as a failure.
        if (gxframe::readn(fd, bytes, sizeof(bytes)) < int(sizeof(bytes)))
            return false;
        // The number comes high byte first: 00 00 00 02 is error 2.
        const int32_t error = qFromBigEndian<int32_t>(bytes);
        if (error != 0)
            GXLOG("deleteFile: error %d: %@", error, pw::net::errorText(error));
        return error == 0;
    };
    c.answerReason = "The frame did not delete the file.";
    return uploadResult(exchange(c));
}

// Sent as a key action with the path as its data. True means that the frame confirmed the command;
// there is no later answer to wait for.
bool GXDeviceTiberne::deleteFolder(const QString& path)
{
    if (path.isNull() || !isLinkOpen())
        return false;
    GXItemHead head = GXItemHead::withMode(MODE_SET_KEY_ACTION);
    head.key = kKeyDeleteFolder;
    Command c = command("deleteFolder", head, path.toUtf8());
    c.attempts = 3;
    return exchange(c) == kConfirmAccepted;
}

// Answers (reader thread)

bool GXDeviceTiberne::storeAnswer(const QString& commandID, pw::Dictionary answer)
{
    {
        std::lock_guard lock(m_poolLock);
        const auto it = m_asyncCmdPool.find(commandID);
        // A waiter removes its entry when it gives up, so an answer that comes after that ends
        // here.
        if (it == m_asyncCmdPool.end()) {
            GXLOG("An answer for the command %@, which nobody waits for, is dropped", commandID);
            return false;
        }
        it->second = std::move(answer);
    }
    // Notified after the lock is released, so that the woken thread does not at once block on it.
    m_poolChanged.notify_all();
    return true;
}

// Stores no answer; it only makes the waiters look at their stop flag and link again.
void GXDeviceTiberne::wakeWaiters()
{
    // Taken and released so that a waiter between its check and its wait sees the change.
    { std::lock_guard lock(m_poolLock); }
    m_poolChanged.notify_all();
}

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleStarSyncPacket(int sock, const GXItemHead& head)
{
    // The data is not used, but it must be taken off the socket, or the next head would be read
    // from the middle of it.
    if (head.datalen > 0) {
        bool endLink = false;
        if (!readPacketData(sock, head, &endLink) && endLink)
            return Dispatch::EndLink;
    }
    // The arrival alone is the answer: beginTransfer asks only whether there is one, not for its
    // value.
    storeAnswer(head.idText(), {{QStringLiteral("result"), 0}});
    return Dispatch::Continue;
}

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleGetFileListPacket(int sock, const GXItemHead& head)
{
    bool endLink = false;
    const auto data = readPacketData(sock, head, &endLink);
    // Data that could not be read on a link that goes on is dropped, and the waiter then runs into
    // its time limit.
    if (!data)
        return endLink ? Dispatch::EndLink : Dispatch::Continue;
    storeAnswer(head.idText(), {{QStringLiteral("result"), gxframe::parseFileList(*data)}});
    return Dispatch::Continue;
}

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleDeleteAnswerPacket(int sock, const GXItemHead& head)
{
    bool endLink = false;
    const auto data = readPacketData(sock, head, &endLink);
    if (!data)
        return endLink ? Dispatch::EndLink : Dispatch::Continue;
    // The conversion below reads four bytes whatever the size, so a shorter answer must not reach
    // it.
    if (data->size() < 4) {
        GXLOG("A deletion answer of %d bytes carries no result; it is dropped", int(data->size()));
        return Dispatch::Continue;
    }
    const int32_t code = qFromBigEndian<int32_t>(data->constData());
    storeAnswer(head.idText(), {{QStringLiteral("result"), int(code)}});
    return Dispatch::Continue;
}

// Waiting for answers

std::optional<pw::Dictionary> GXDeviceTiberne::waitForAsyncCmdResult(const QString& commandID,
                                                                     pw::Clock::Duration timeOut, uint64_t generation,
                                                                     const std::atomic<bool>* stop)
{
    // An empty ID is how the commands report that they were not sent, so there is nothing to wait
    // for.
    if (commandID.isEmpty())
        return std::nullopt;
    // The wait ends on the answer, a missing entry, a stop, a change of link or the time limit.
    // The lock is held whenever the condition looks at the pool, as storeAnswer changes it from
    // another thread.
    std::unique_lock lock(m_poolLock);
    pw::waitOnClock(
        m_context->clock(), m_poolChanged, lock,
        [&] {
            const auto it = m_asyncCmdPool.find(commandID);
            if (it == m_asyncCmdPool.end() || it->second.has_value())
                return true;
            // An open link is not enough: when the old one was replaced during the wait, only the
            // generation shows it.
            return (stop && stop->load()) || m_linkGeneration.load() != generation || !isLinkOpen();
        },
        timeOut);
    std::optional<pw::Dictionary> answer;
    // The entry goes whatever ended the wait, so an ID can be collected once and a late answer
    // finds no place. An answer that came together with a stop is still returned.
    if (const auto it = m_asyncCmdPool.find(commandID); it != m_asyncCmdPool.end()) {
        answer = it->second;
        m_asyncCmdPool.erase(it);
    }
    return answer;
}

// Waits without a stop flag, on the link that is current at the call. A negative time counts as
// zero, so it only picks up an answer that is already there.
std::optional<pw::Dictionary> GXDeviceTiberne::getAsyncCmdResult(const QString& commandID, double timeOut)
{
    return waitForAsyncCmdResult(commandID, pw::seconds(std::max(0.0, timeOut)), m_linkGeneration.load(), nullptr);
}

// Transfers

void GXDeviceTiberne::startTransferThread(std::function<void()> body)
{
    // The clock counts the thread from here, so that a test's time waits for it.
    pw::Clock::Activity activity = m_context->clock().beginActivity();
    // Counted before the thread exists, so that the count cannot read zero while a thread is just
    // starting.
    m_transferThreads->fetch_add(1);
    // The bodies capture a bare `this`; this reference keeps the device alive for as long as the
    // detached thread runs.
    auto self = std::static_pointer_cast<GXDeviceTiberne>(shared_from_this());
    std::thread([self, running = m_transferThreads, body = std::move(body), activity = std::move(activity)]() mutable {
        activity.adopt();
        body();
        // The order matters: first the body with the channels it captured, then the device, then
        // the clock's activity, and the count last. Whoever sees the count fall knows that this
        // thread has let go of the rest. `running` is the thread's own reference, because the
        // device may be gone after the reset.
        body = nullptr;
        self.reset();
        activity.end();
        running->fetch_sub(1);
    }).detach();
}

void GXDeviceTiberne::syncToDevice(const std::vector<GXPLChannel::Ptr>& channels, bool deleteGalleryFirst)
{
    // An early way out only; setSyncProperty decides when two starts come together.
    if (status() != Connected)
        return;
    // Cleared before the thread starts, not inside it, so that a stop requested right after this
    // call is not lost.
    m_shouldEndSync.store(false);
    m_shouldPauseSync.store(false);
    startTransferThread([this, channels, deleteGalleryFirst] { syncToDeviceThread(channels, deleteGalleryFirst); });
}

// Only asks for the end. The thread notices at its next check, and waking the waiters spares it
// the rest of a wait for an answer.
void GXDeviceTiberne::stopSync()
{
    m_shouldEndSync.store(true);
    wakeWaiters();
}

// The stop flag is not cleared here, because a deletion does not look at it: its thread passes
// false for honourStop.
void GXDeviceTiberne::deleteFromDevice(const pw::Array& channels)
{
    if (isSyncing())
        return;
    startTransferThread([this, channels] { deleteFromDeviceThread(channels); });
}

// Posts a message for the user and notes that there was one. endTransfer also sends the text of a
// completed synchronisation this way.
void GXDeviceTiberne::postSyncError(Transfer& run, const QString& message)
{
    run.messagePosted = true;
    post(kDeviceSyncError, {{QStringLiteral("message"), message}});
}

// The check made between the steps of a transfer. The first time it finds the link closed or
// replaced, it remembers that and posts a network error unless a message has gone out already.
// With honourStop false only the link counts, not a requested stop.
bool GXDeviceTiberne::transferStopped(Transfer& run, bool honourStop)
{
    if (!run.linkLost && (m_linkGeneration.load() != run.generation || !isLinkOpen())) {
        GXLOG("The frame's link ended during the transfer");
        run.linkLost = true;
        if (!run.messagePosted)
            postSyncError(run, QStringLiteral("Network Error"));
    }
    return run.linkLost || (honourStop && m_shouldEndSync.load());
}

bool GXDeviceTiberne::beginTransfer(Transfer& run)
{
    // Taken before the start is announced, so that a link replaced during the announcement already
    // counts as lost.
    run.generation = m_linkGeneration.load();
    const QString id = setSyncProperty();
    if (id.isEmpty())
        return false;
    if (!waitForAsyncCmdResult(id, m_context->options.syncStartWait, run.generation, nullptr)) {
        GXLOG("The frame did not answer the start of the transfer");
        // Also returns the status from Syncing to Connected, which setSyncProperty left to the end
        // of the transfer.
        sendSyncResult(false);
        return false;
    }
    return true;
}

// Waits for the answer to a deletion that was already sent. A failure is counted and the transfer
// goes on; endTransfer reports the sum.
bool GXDeviceTiberne::deleteAndWait(Transfer& run, const QString& commandID, bool honourStop)
{
    if (commandID.isEmpty()) {
        ++run.failedDeletions;
        return false;
    }
    const auto answer = waitForAsyncCmdResult(commandID, m_context->options.deletionAnswerWait, run.generation,
                                              honourStop ? &m_shouldEndSync : nullptr);
    // Comes before the answer is judged, so that a deletion cut short by a stop or a lost link is
    // not counted as failed.
    if (transferStopped(run, honourStop))
        return false;
    const auto code = answer ? pw::Value(*answer).integerForKey(QStringLiteral("result")) : std::nullopt;
    // An optional without a value is not equal to 0, so a missing answer and an answer without a
    // number both fall through to the failure.
    if (code == 0)
        return true;
    GXLOG("The frame did not delete (command %@): %@", commandID,
          answer ? QStringLiteral("result %1").arg(code.value_or(-1)) : QStringLiteral("no answer"));
    ++run.failedDeletions;
    return false;
}

bool GXDeviceTiberne::upload(Transfer& run, const std::shared_ptr<GXPLObject>& object)
{
    return uploaded(run, syncPhotoLibraryInfo(object));
}

// Tells whether the transfer may go on. An unreadable photo is counted and passed over. Any other
// failure posts its message and raises the stop flag, which makes endTransfer report "not
// completed" without a second message.
bool GXDeviceTiberne::uploaded(Transfer& run, int result)
{
    if (result == 0) {
        ++run.saved;
        return true;
    }
    if (result == kPhotoUnreadable) {
        ++run.failedPhotos;
        return true;
    }
    postSyncError(run, uploadFailureMessage(result, run.saved));
    m_shouldEndSync.store(true);
    return false;
}

// Returns at once when there is no pause, and false when the transfer is to end. The limit is
// measured from this call, so each pause gets the full time.
bool GXDeviceTiberne::waitWhilePaused(Transfer& run)
{
    const auto since = m_context->clock().now();
    while (m_shouldPauseSync.load()) {
        if (transferStopped(run, false))
            return false;
        if (m_shouldEndSync.load() || m_context->clock().now() - since >= m_context->options.syncPauseLimit) {
            postSyncError(run, QStringLiteral("Sync operation has been canceled."));
            m_shouldEndSync.store(true);
            return false;
        }
        // Posted again at each interval for as long as the pause lasts.
        post(kDeviceSyncPaused);
        m_context->clock().sleepFor(m_context->options.syncPausedInterval);
    }
    return true;
}

void GXDeviceTiberne::endTransfer(Transfer& run, int type)
{
    // A transfer whose link went away says nothing more to the frame: the
    // frame has dropped it, and a later link is not this transfer's.
    if (!run.linkLost && !transferStopped(run, false)) {
        // A stop ends only a synchronisation; the flag may still be set from an earlier one when a
        // deletion runs.
        const bool stopped = type == SyncTypeSynchronisation && m_shouldEndSync.load();
        const bool failed = run.failedPhotos > 0 || run.failedDeletions > 0;
        sendSyncResult(!stopped && !failed);
        // With 2 unreadable photos and 1 failed deletion both texts are posted as one message,
        // joined by a space. After a stop nothing is added here.
        if (!stopped && failed) {
            QStringList parts;
            if (run.failedPhotos > 0)
                parts << countMessage("SyncPhotosFailed", run.failedPhotos);
            if (run.failedDeletions > 0)
                parts << countMessage("SyncDeletionsFailed", run.failedDeletions);
            postSyncError(run, parts.join(QLatin1Char(' ')));
        } else if (!stopped && type == SyncTypeSynchronisation) {
            postSyncError(run, localized("SyncCompleted"));
        }
        getChannelsProperty();
    }
    // Posted for a lost link too, so that each start that was announced is followed by an end.
    post(kDeviceSyncFinished, {{QStringLiteral("type"), type}});
}

void GXDeviceTiberne::syncToDeviceThread(const std::vector<GXPLChannel::Ptr>& channels, bool deleteGallery)
{
    setSyncType(SyncTypeSynchronisation);
    Transfer run;
    if (!beginTransfer(run))
        return;
    post(kDeviceSyncStarted, {{QStringLiteral("type"), int(SyncTypeSynchronisation)}});
    synchroniseChannels(run, channels, deleteGallery);
    endTransfer(run, SyncTypeSynchronisation);
}

// Deletes the unwanted channels first when asked to, then brings the chosen ones onto the card one
// by one. A channel that returns false ends the whole run.
void GXDeviceTiberne::synchroniseChannels(Transfer& run, const std::vector<GXPLChannel::Ptr>& channels,
                                          bool deleteGallery)
{
    if (deleteGallery) {
        // The channels listed for the frame without the chosen ones: with A, B and C listed and B
        // chosen, A and C are deleted. An entry without an ID becomes an empty text and counts as
        // a failed deletion.
        QStringList others;
        if (const pw::Array* listed = existedChannels().array())
            for (const pw::Value& entry : *listed)
                others << entry.stringForKey(QStringLiteral("id")).value_or(QString());
        for (const auto& channel : channels)
            if (const int i = others.indexOf(channel->uuid()); i >= 0)
                others.removeAt(i);
        for (const QString& id : others) {
            if (transferStopped(run))
                return;
            deleteAndWait(run, deleteChannel(id), true);
        }
    }
    if (transferStopped(run))
        return;
    run.total = 0;
    // Photos already on the card are included, as `position` counts them too.
    for (const auto& channel : channels)
        run.total += channel->photoCount();
    for (const auto& channel : channels)
        if (!synchroniseChannel(run, channel))
            return;
}

// Compares the channel with the frame's file list, deletes what the library no longer has and
// uploads what the card lacks. False means that the whole transfer must end, not just this
// channel.
bool GXDeviceTiberne::synchroniseChannel(Transfer& run, const GXPLChannel::Ptr& channel)
{
    if (transferStopped(run))
        return false;
    const QString channelUUID = channel->uuid();
    const auto answer = waitForAsyncCmdResult(getFileList(channelUUID), m_context->options.fileListWait,
                                              run.generation, &m_shouldEndSync);
    if (transferStopped(run))
        return false;
    // No answer and a channel missing from the list look the same from here on: `onCard` is null
    // and everything is uploaded. `onCard` points into `tree`, which must therefore outlive it.
    const pw::Value tree = answer ? pw::Value(*answer)[QStringLiteral("result")] : pw::Value();
    const pw::Dictionary* onCard = tree.dictionaryForKey(channelUUID);
    const GXPLChannel::Albums albums = channel->albums();

    if (onCard) {
        for (const auto& [albumKey, unused] : *onCard) {
            const bool kept = std::any_of(albums.begin(), albums.end(),
                                          [&](const GXPLChannel::AlbumPtr& a) { return a->uuid() == albumKey; });
            if (kept)
                continue;
            if (transferStopped(run))
                return false;
            deleteAndWait(run, deleteAlbum(gxframe::albumFolderPath(channelUUID, albumKey)), true);
        }
        // Needed after the last deletion, because the result of deleteAndWait is not looked at
        // above.
        if (transferStopped(run))
            return false;
    }
    // A channel that the card already holds does not get its record again; the same goes for
    // albums below.
    if (!onCard && !upload(run, channel))
        return false;

    // The next photo's picture is read while the frame takes this one's, in
    // two rooms by turns.
    PictureUpload pictures[2];
    int current = 0;
    for (const auto& album : albums) {
        if (transferStopped(run))
            return false;
        const GXPLAlbum::Photos photos = album->photos();
        const pw::Dictionary* albumOnCard = nullptr;
        if (onCard)
            if (const auto it = onCard->find(album->uuid()); it != onCard->end())
                albumOnCard = it->second.dictionary();
        if (albumOnCard) {
            for (const auto& [photoKey, unused] : *albumOnCard) {
                const bool kept = std::any_of(photos.begin(), photos.end(),
                                              [&](const GXPLAlbum::PhotoPtr& p) { return p->uuid() == photoKey; });
                // The path goes out without an extension, although the photo's record and picture
                // are two files.
                if (!kept)
                    deleteFile(gxframe::photoBasePath(channelUUID, album->uuid(), photoKey));
            }
        }
        if (transferStopped(run))
            return false;
        if (!albumOnCard && !upload(run, album))
            return false;
        // Presence is judged by the photo's ID alone, not by its content.
        const auto onCardAlready = [&](const GXPLAlbum::PhotoPtr& p) {
            return albumOnCard && albumOnCard->count(p->uuid());
        };
        const auto basePath = [&](const GXPLPhoto& p) {
            return gxframe::photoBasePath(channelUUID, album->uuid(), p.uuid());
        };
        for (size_t i = 0; i < photos.size(); ++i) {
            const GXPLAlbum::PhotoPtr& photo = photos[i];
            if (!waitWhilePaused(run) || transferStopped(run))
                return false;
            // Counted before the check for photos on the card, so that the progress also moves
            // over those that need no upload.
            ++run.position;
            post(kDeviceSync, {{QStringLiteral("channel"), channelUUID},
                               {QStringLiteral("album"), album->uuid()},
                               {QStringLiteral("photo"), photo->uuid()},
                               {QStringLiteral("current"), run.position},
                               {QStringLiteral("total"), run.total}});
            if (onCardAlready(photo))
                continue;
            const QString base = basePath(*photo);
            PictureUpload& picture = pictures[current];
            // True for the first new photo of an album, since reading ahead stays within one
            // album, and whenever the reading ahead did not run.
            if (picture.photo != photo.get())
                picture.read(*photo, base + QStringLiteral(".JPG"));
            PictureUpload& ahead = pictures[1 - current];
            // Untagged first: if the reading ahead does not run, the old contents cannot be taken
            // for the next photo's.
            ahead.photo = nullptr;
            // Looks past the photos on the card. With P0 new, P1 on the card and P2 new, P2 is
            // read during P0's upload; P1 is skipped without changing rooms, and P2 finds its
            // picture ready.
            const auto next = std::find_if(photos.begin() + i + 1, photos.end(),
                                           [&](const GXPLAlbum::PhotoPtr& p) { return !onCardAlready(p); });
            const GXPLPhoto* nextPhoto = next != photos.end() ? next->get() : nullptr;
            // Writes only to the other room, as the packet in `picture` belongs to the upload
            // under way.
            const auto readAhead = [&] {
                if (nextPhoto)
                    ahead.read(*nextPhoto, basePath(*nextPhoto) + QStringLiteral(".JPG"));
            };
            if (!uploaded(run, uploadPhoto(*photo, base, picture, readAhead)))
                return false;
            picture.photo = nullptr;
            current = 1 - current;
        }
    }
    return true;
}

void GXDeviceTiberne::deleteFromDeviceThread(const pw::Array& channels)
{
    Transfer run;
    if (!beginTransfer(run))
        return;
    setSyncType(SyncTypeDeletion);
    post(kDeviceSyncStarted, {{QStringLiteral("type"), int(SyncTypeDeletion)}});
    for (const pw::Value& entry : channels) {
        // Only a lost link ends the loop; a failed deletion is counted and the next channel
        // follows.
        if (transferStopped(run, false))
            break;
        // Announced before the deletion is sent, with an empty dictionary when the entry is none.
        post(kDeviceDeleteChannel, entry.dictionary() ? *entry.dictionary() : pw::Dictionary());
        deleteAndWait(run, deleteChannel(entry.stringForKey(QStringLiteral("id")).value_or(QString())), false);
    }
    endTransfer(run, SyncTypeDeletion);
}
