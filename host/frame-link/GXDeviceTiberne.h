#pragma once
// GXDeviceTiberne: the Wi-Fi frame as the application drives it. It finds the
// frame again by UDP handshake, keeps two TCP links to it (the frame's
// requests, answers and events arrive on the request link, read by the
// frame's reader thread; the host's commands go out on the command link, each
// confirmed by two bytes), keeps it alive, reads and sets its properties,
// shows the slide show (each slide composed at the frame's size, on-screen
// messages drawn over the last slide), answers the frame's remote control and
// keeps the slide-show settings of frame and host alike, copies My Gallery
// channels onto the frame's card and works on the gallery the card holds, and
// ends the link on request or when the frame goes silent. Made by the device registry
// (GXDeviceManager), which owns the paired frames.
//
// Threading:
//   - connect() runs on the registry's device thread; the reader thread runs
//     one per link and calls every answer and request handler, one at a time;
//     commands may come from any thread.
//   - The display operations hand their work to the frame's player thread
//     (a run loop on the link's clock): slides are composed, encoded and sent
//     there in the order shown, and the message delay runs on its timer, so
//     the display registry's thread never waits for this frame.
//   - Every exchange on the command link — drain, packet, confirmation and
//     any immediate answer — holds `m_socketLock`, so that no command takes
//     another's confirmation. The descriptors change only under that lock.
//   - Lock order: the frame object's lock (m_objectLock), then `m_socketLock`;
//     the command pool's lock is never held while waiting for either.
//   - A synchronisation or deletion runs on a thread of its own, one per
//     frame at a time (the status moves 2 → 3 in one step); it posts its
//     notifications there. Answers reach it through the command pool, under
//     `m_poolLock`, whose waits also end when the link they were sent on
//     closes or is replaced (`m_linkGeneration`).
//   - The reader and transfer threads hold the frame alive while they run;
//     the frame can be released anywhere, their own threads included.

#include "frame-link/GXDevice.h"
#include "frame-link/GXFrameDiscovery.h"
#include "frame-link/GXFrameLinkContext.h"
#include "frame-link/GXItemHead.h"
#include "frame-link/GXPlayableDevice.h"
#include "frame-link/GXSyncableDevice.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLPhoto.h"
#include "pictrove/GXAlbum.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopThread.h"
#include "platform/Value.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class GXChannel;
class GXPlaylist;

class GXDeviceTiberne : public GXDevice, public GXPlayableDevice, public GXSyncableDevice {
public:
    using Ptr = std::shared_ptr<GXDeviceTiberne>;

    static constexpr const char* kClassName = "GXDeviceTiberne";

    // Notifications (object: the frame).
    static constexpr const char* kDeviceFound = "DeviceFound";
    static constexpr const char* kDeviceConnecting = "DeviceConnecting";
    static constexpr const char* kDeviceConnectingFinished = "DeviceConnectingFinished";
    static constexpr const char* kDeviceConnectionBroken = "DeviceConnectionBroken";
    static constexpr const char* kDeviceFirmwareNotSupported = "DeviceFirmwareNotSupported";
    static constexpr const char* kDeviceInfoChanged = "DeviceInfoChanged";
    static constexpr const char* kDeviceCardInfoChanged = "DeviceCardInfoChanged";
    static constexpr const char* kDeviceChannelInfoChanged = "DeviceChannelInfoChanged";
    static constexpr const char* kDeviceGeneralInfoChanged = "DeviceGeneralInfoChanged";
    // A transfer: "type" (0 synchronisation, 1 deletion) with the first and
    // the last; "DeviceSync" before each photo with "channel", "album" and
    // "photo" (the gallery objects' UUIDs), "current" (1-based) and "total";
    // "DeviceDeleteChannel" with the existedChannels() entry; "DeviceSyncError"
    // with "message", the text to show (also the completion text).
    static constexpr const char* kDeviceSyncStarted = "DeviceSyncStarted";
    static constexpr const char* kDeviceSync = "DeviceSync";
    static constexpr const char* kDeviceSyncPaused = "DeviceSyncPaused";
    static constexpr const char* kDeviceSyncError = "DeviceSyncError";
    static constexpr const char* kDeviceSyncFinished = "DeviceSyncFinished";
    static constexpr const char* kDeviceDeleteChannel = "DeviceDeleteChannel";

    // Key codes of the key command.
    static constexpr char kKeySyncNotCompleted = 0x08;
    static constexpr char kKeyDeleteFolder = 0x09;
    static constexpr char kKeyUnpair = 0x0a;
    static constexpr char kKeySetName = 0x0b;
    static constexpr char kKeySetSyncLocation = 0x0c;

    // The frame's picture, and the image ID of a message picture.
    static constexpr int kSlideWidth = 800;
    static constexpr int kSlideHeight = 480;
    static constexpr const char* kMessageImageID = "#";
    static constexpr double kJPEGQuality = 0.9;
    // A list page holds at most this many titles of this many bytes.
    static constexpr int kPageEntries = 7;
    static constexpr int kTitleSize = 80;
    static constexpr int kSettingsSize = 10;
    // Photos travel fitted into this square.
    static constexpr int kSyncPictureSide = 960;
    // The command id of the start of a transfer.
    static constexpr const char* kSyncPropertyID = "setSyncProperty";
    // What syncPhotoLibraryInfo() answers for a photo whose picture cannot be
    // read: nothing was sent.
    static constexpr int kPhotoUnreadable = -4;

    // Sizes of the frame's answers.
    static constexpr int kDeviceInfoSize = 141;
    static constexpr int kCardInfoSize = 2113;
    static constexpr int kGeneralInfoSize = 20;
    static constexpr int kMaxCards = 9;
    static constexpr int kSlideIDSize = 32;
    // The frame's slide intervals in seconds, named by their index.
    static constexpr std::array<int32_t, 7> slide_time = {5, 10, 30, 60, 600, 3600, 86400};
    // The options asked for by the general information request.
    static constexpr std::array<uint8_t, 10> g_slide_options = {0x00, 0x07, 0x01, 0x02, 0x18,
                                                                0x09, 0x26, 0x2A, 0x2B, 0x28};

    // The table of one discovery: frame address → frame.
    using DiscoveryTable = std::map<QString, Ptr>;

    static Ptr create(GXFrameLinkContext::Ptr context);
    explicit GXDeviceTiberne(GXFrameLinkContext::Ptr context);
    ~GXDeviceTiberne() override;

    QString className() const override { return QString::fromLatin1(kClassName); }

    // Discovery on the calling thread (the registry's device thread): probes
    // from every adapter, calling `found` with a copy of the table after each
    // new frame. Runs while `running` holds; false when a socket could not be
    // made, bound or waited on.
    static bool enumTiberne(const GXFrameLinkContext::Ptr& context, const std::atomic<bool>& running,
                            const std::function<void(const DiscoveryTable&)>& found);

    // The link. connect() runs the handshake, opens both links, asks for the
    // device and general information and starts the reader; true when the
    // frame is connected. disconnect() always answers true; unpair() tells the
    // frame to forget this host and ends the link (true when it confirmed).
    bool connect() override;
    bool disconnect() override;
    bool unpair() override;
    // One keep-alive exchange; true when the frame answered "+$".
    bool checkAlive();
    // Stops the reader thread and waits for it (not when called on it).
    void terminateSocketHandler();
    // The application quits: the link ends.
    void applicationWillTerminate() { disconnect(); }

    // Answers that arrive later: the command id's entry in the pool.
    std::optional<pw::Dictionary> peekAsyncCmdResult(const QString& commandID) const;
    // Waits up to `timeOut` seconds for the answer (a dictionary with
    // "result"); removes the entry either way. Nothing for an empty or
    // unknown id, and nothing once the link closes or is replaced (no answer
    // can come then). Blocks the calling thread; 0 only removes the entry.
    std::optional<pw::Dictionary> getAsyncCmdResult(const QString& commandID, double timeOut);

    // Synchronisation (GXSyncableDevice). The thread's waits have deadlines
    // (GXFrameLinkOptions), honour stopSync() and end with the link.
    bool isSyncing() const override { return status() == Syncing; }
    pw::Value existedChannels() const override { return m_existedChannels.get(); }
    void syncToDevice(const std::vector<GXPLChannel::Ptr>& channels, bool deleteGalleryFirst) override;
    void stopSync() override;
    void deleteFromDevice(const pw::Array& channels) override;
    // A transfer thread of this frame is still running (it ends just after
    // posting "DeviceSyncFinished").
    bool transferRunning() const { return m_transferThreads->load() > 0; }

    // The commands of a transfer. The asynchronous ones answer a command id
    // (empty when not sent) whose answer getAsyncCmdResult() waits for; the
    // uploads answer 0, a negative confirmation (-12 to -15) or -3.
    // setSyncProperty() starts a transfer only from status 2 and leaves the
    // status 3 while it runs; sendSyncResult() sets it back to 2.
    QString setSyncProperty();
    bool sendSyncResult(bool completed);
    int sendFile(const QString& path, const QByteArray& fileBytes);
    // Uploads a gallery channel's or album's record, or a photo's record and
    // picture; -3 for anything else, kPhotoUnreadable for a photo without a
    // readable picture (nothing is sent for it).
    int syncPhotoLibraryInfo(const std::shared_ptr<GXPLObject>& object);
    QString getFileList(const QString& channelUUID);
    QString deleteChannel(const QString& channelID);
    QString deleteAlbum(const QString& albumPath);
    int deleteFile(const QString& path);
    bool deleteFolder(const QString& path);
    // The source name a channel's record carries ("Unknown" without one).
    QString sourceNameOf(const GXPLChannel::Ptr& channel) const;

    // The gallery on the frame's cards (the user interface brackets a move
    // with setSyncProperty() and sendSyncResult()). The ids are "cp:<from>:<to>",
    // "del:<card>" and "size:<card>" of the names as their 6-byte fields hold
    // them; the answers' "result" is the copy's or deletion's code (0 done) or
    // the gallery's size in bytes. The answers also set the card's
    // "CopyResult", "hasGallery" (0 after a deletion) or "GallerySize" (KiB).
    QString copyGalleryFrom(const QString& fromCard, const QString& toCard);
    QString deleteGallery(const QString& cardName);
    QString getGallerySize(const QString& cardName);
    bool stopGetGallerySize();
    bool stopDeleteGallery();
    bool stopCopyGellery();

    // Frame properties: requests whose answers arrive on the reader thread.
    bool getDeviceProperty();
    bool getCardProperty(const QString& cardName);
    bool getChannelsProperty();
    bool getGeneralProperty();
    bool sendKey(char key);
    bool setDeviceName(const QString& name);
    bool setSyncLocation(const QString& cardName);
    // Stores the name and, with the link open, sends it (one hold of the
    // frame's lock).
    void setName(const QString& name) override;

    // The display contract. A slide is composed at 800 x 480 (480 x 800 turned
    // a quarter turn for a frame that stands upright), encoded as JPEG and
    // sent while the frame is connected; messages 1, 5, 6, 16 and 17 are drawn
    // over the last slide and sent as image "#", only the last of a burst.
    void showContent(const GXTerminalContent::Ptr& content) override;
    void setOSDWithOPType(OPType opType, const QString& message) override;
    bool postImage(const QImage& image, const QString& imageID, int effect) override;
    // One slide packet: the JPEG under its image ID (cut or padded to 32 bytes).
    bool postFrame(const QByteArray& jpeg, const QString& imageID, int effect);
    // The frame's two on-screen-display commands (the host never sends them).
    bool hideOSD();
    bool showOSDIcon(int icon);
    // The last slide sent under its own ID; null before the first and after
    // the frame went back to its lists.
    QImage lastImage() const { return m_lastImage.get(); }
    // The message picture for `message` over the last slide, unturned.
    QImage messageImage(const QString& message) const;

    // Settings: the frame's 10-byte block.
    std::optional<QByteArray> getGeneralSettings();
    bool setGeneralSettings(const QByteArray& block);
    bool setTime(int year, int month, int day, int hour, int minute, int second);
    // The frame's block applied to the host, the frame as sender; true when
    // one was read.
    bool syncSettingsFromDevice();
    // The host's block sent when it differs from the last one exchanged.
    bool syncSettingsToDevice();
    // The host's settings as the block they make.
    QByteArray hostSettingsBlock() const;
    std::optional<QByteArray> cachedSettingsData() const { return m_cachedSettingsData.get(); }

    // Remote control: the list level of the last browse request.
    int currentChannelLevel() const { return m_currentChannelLevel.load(); }

    // What the frame last reported.
    pw::Value generalProperty() const { return m_generalProperty.get(); }

    // Link state.
    QString adapterIP() const { return m_adapterIP.get(); }
    void setAdapterIP(const QString& address) { m_adapterIP.set(address); }
    int pairStatus() const { return m_pairStatus.load(); }
    std::optional<pw::Clock::TimePoint> dateOfLossConnection() const { return m_dateOfLossConnection.get(); }
    void setDateOfLossConnection(std::optional<pw::Clock::TimePoint> when) { m_dateOfLossConnection.set(when); }
    bool shouldPauseSync() const { return m_shouldPauseSync.load(); }
    bool shouldEndSync() const { return m_shouldEndSync.load(); }
    bool isLinkOpen() const { return m_socket2.load() >= 0; }

    // The remote's browsing state: the frame's screen (0 lists, 1 slide,
    // 3 full-size view) and what played while it showed slides.
    int mode() const { return m_mode.load(); }
    GX_PROPERTY(std::shared_ptr<GXPlaylist>, currentPlaylist, setCurrentPlaylist)
    GX_PROPERTY(std::shared_ptr<GXChannel>, currentChannel, setCurrentChannel)

public:
    void setCurrentAlbum(const GXAlbum::Ptr& album);
    // The album of the current channel with the kept album ID, or nullptr.
    GXAlbum::Ptr currentAlbum() const;

    const GXFrameLinkContext& context() const { return *m_context; }

protected:
    // What one command exchange on the command link looks like and how its
    // failures are logged.
    struct Command {
        const char* name = "";
        QByteArray packet; // '$', header, data and terminator
        int attempts = 1;
        // Failure reasons by step: the lead byte, the header, the data, the
        // terminator, the confirmation.
        std::array<const char*, 5> reasons = {"Can not write packet header $.", "Can not write packet header.",
                                              "Can not write packet data.", "Can not write NULL terminator.",
                                              "Can not confirm packet received."};
        // Read on the command link between the packet and its confirmation.
        std::function<bool(int fd)> immediateAnswer;
        const char* answerReason = "Can not read the answer.";
        // Run once, after the packet has gone and before its confirmation is
        // read: the sender's own work that the frame's handling then hides.
        std::function<void()> meanwhile;
        bool logFailures = true;
    };
    // 0 when confirmed; the confirmation's negative value (-3, -12 to -15),
    // kLinkClosed, or kSendFailed when a send or the immediate answer failed.
    static constexpr int kLinkClosed = -1;
    static constexpr int kSendFailed = -2;
    int exchange(const Command& command);
    static Command command(const char* name, GXItemHead head, const QByteArray& data = QByteArray());

    // Posting on the frame link's notification centre, object this frame.
    void post(const char* name, pw::Dictionary userInfo = {}) const;

private:
    enum class HandshakeResult { Accepted, Refused, NoAnswer };
    HandshakeResult handshake(const GXFrameDiscovery::Adapter& adapter);
    bool openLinks();
    void closeLinksLocked();
    void socketHandler(int sock);
    // The `datalen` bytes of a frame packet, or nothing when they could not be
    // read whole; `endLink` is set when the frame announced more than any
    // packet carries (the stream can no longer be trusted).
    std::optional<QByteArray> readPacketData(int sock, const GXItemHead& head, bool* endLink);
    // What a dispatched packet means for the link.
    enum class Dispatch { Continue, EndLink };
    Dispatch dispatch(int sock, const GXItemHead& head);
    Dispatch handleTransferControl(const GXItemHead& head);
    Dispatch handleFrameEvent(int sock, const GXItemHead& head);

    // Remote control (reader thread).
    struct ListPosition {
        uint32_t category = 0, channel = 0, album = 0, index = 0;
    };
    std::optional<ListPosition> readListPosition(int sock, const GXItemHead& head);
    Dispatch handleModeListRequest(int sock, const GXItemHead& head);
    Dispatch handleModeSlideRequest(int sock, const GXItemHead& head, const QString& slideID);
    Dispatch handleModeFSizeRequest(const GXItemHead& head, const QString& slideID);
    // The keys the slide and full-size views share; false for another key.
    bool handleViewKey(char key, const QString& slideID);
    void openSlidePage(const QString& slideID);
    bool sendPage(int level, uint32_t first);
    void handlePlayInfoChanged();
    // The frame's 32-byte slide ID; nothing when the link broke in it.
    std::optional<QString> readSlideID(int sock);

    // Playing (player thread).
    pw::RunLoopThread& player();
    void composeAndPost(const GXTerminalContent::Ptr& content);
    void showMessage(const QString& message);
    bool isRotated() const;

    // Settings.
    void settingsModificationHandler(const pw::Notification& notice);

    // Transfers (GXDeviceTiberneSync.cpp).
    struct Transfer;
    void startTransferThread(std::function<void()> body);
    void syncToDeviceThread(const std::vector<GXPLChannel::Ptr>& channels, bool deleteGallery);
    void deleteFromDeviceThread(const pw::Array& channels);
    void synchroniseChannels(Transfer& run, const std::vector<GXPLChannel::Ptr>& channels, bool deleteGallery);
    bool synchroniseChannel(Transfer& run, const GXPLChannel::Ptr& channel);
    bool beginTransfer(Transfer& run);
    void endTransfer(Transfer& run, int type);
    bool transferStopped(Transfer& run, bool honourStop = true);
    bool deleteAndWait(Transfer& run, const QString& commandID, bool honourStop);
    bool upload(Transfer& run, const std::shared_ptr<GXPLObject>& object);
    // Counts an upload's result; false when it ends the transfer.
    bool uploaded(Transfer& run, int result);
    bool waitWhilePaused(Transfer& run);
    void postSyncError(Transfer& run, const QString& message);
    // An asynchronous command: up to three attempts, each with its pool entry.
    QString asyncCommand(const char* name, const GXItemHead& head, const QByteArray& data, const QString& commandID);
    QString nextCommandID();
    // An asynchronous command whose data is `text` and whose id is the next one.
    QString textCommand(const char* name, uint8_t mode, const QString& text);
    // Sends an upload's whole packet (readUploadPacket(), hostPacket()).
    int sendUpload(const QString& path, const QByteArray& packet, const std::function<void()>& meanwhile = {});
    // A photo's picture as read for its upload.
    struct PictureUpload;
    // A photo's record, then its picture; `meanwhile` runs while the frame
    // takes the picture.
    int uploadPhoto(const GXPLPhoto& photo, const QString& basePath, PictureUpload& picture,
                    const std::function<void()>& meanwhile);
    // Waits for the answer under the pool's lock; ends early once `stop` is
    // set, or once the link of `generation` is gone.
    std::optional<pw::Dictionary> waitForAsyncCmdResult(const QString& commandID, pw::Clock::Duration timeOut,
                                                        uint64_t generation, const std::atomic<bool>* stop);
    // Stores an answer when the pool holds its id; false when it did not.
    bool storeAnswer(const QString& commandID, pw::Dictionary answer);
    void wakeWaiters();
    Dispatch handleStarSyncPacket(int sock, const GXItemHead& head);
    Dispatch handleGetFileListPacket(int sock, const GXItemHead& head);
    Dispatch handleDeleteAnswerPacket(int sock, const GXItemHead& head);

    // The gallery on the cards (GXDeviceTiberneGallery.cpp).
    QString galleryCommand(const char* name, uint8_t mode, const QByteArray& data, const QString& commandID);
    bool galleryStopCommand(const char* name, uint8_t mode);
    Dispatch handleGalleryAnswerPacket(int sock, const GXItemHead& head);

    // Answer handlers (reader thread).
    Dispatch handleDeviceInfoPacket(int sock, const GXItemHead& head);
    Dispatch handleCardInfoPacket(int sock, const GXItemHead& head);
    Dispatch handleChannelInfoPacket(int sock, const GXItemHead& head);
    Dispatch handleGeneralInfoPacket(int sock, const GXItemHead& head);

    const GXFrameLinkContext::Ptr m_context;

    std::mutex m_socketLock; // the socket-lock section; guards the descriptors' changes
    std::atomic<int> m_socket1{-1};
    std::atomic<int> m_socket2{-1};

    std::mutex m_readerMutex; // m_readerThread, m_readerSocket
    std::thread m_readerThread;
    int m_readerSocket = -1;
    std::atomic<bool> m_terminateSocketHandler{false};

    std::atomic<int> m_pairStatus{0};
    GXAtomicField<QString> m_adapterIP;
    GXAtomicField<std::optional<pw::Clock::TimePoint>> m_dateOfLossConnection;
    std::atomic<bool> m_shouldPauseSync{false};
    std::atomic<bool> m_shouldEndSync{false};

    std::atomic<int> m_mode{0};
    GXAtomicField<QString> m_currentAlbumID;

    GXAtomicField<pw::Value> m_generalProperty;
    GXAtomicField<pw::Value> m_existedChannels;

    std::atomic<int> m_currentChannelLevel{0};
    // Snapshots of the lists shown on the frame's list screens (reader thread
    // only); nothing until taken, which counts as empty.
    std::optional<std::vector<std::shared_ptr<GXPlaylist>>> m_cachedPlaylists;
    std::optional<std::vector<std::shared_ptr<GXChannel>>> m_cachedChannels;
    std::optional<std::vector<GXAlbum::Ptr>> m_cachedAlbums;

    std::mutex m_playerMutex; // making m_player
    std::unique_ptr<pw::RunLoopThread> m_player;
    pw::RunLoopThread::TimerId m_messageTimer = 0; // player thread only
    GXAtomicField<QImage> m_lastImage;
    GXAtomicField<std::optional<QByteArray>> m_cachedSettingsData;

    mutable std::mutex m_poolLock; // the command pool
    std::condition_variable m_poolChanged;
    std::map<QString, std::optional<pw::Dictionary>> m_asyncCmdPool;
    std::atomic<int> m_asyncCmdCounter{0};
    // Counts the links opened; a wait for an answer ends once it moves.
    std::atomic<uint64_t> m_linkGeneration{0};
    // Outlives the frame: a transfer thread counts itself out after it let go
    // of the frame.
    const std::shared_ptr<std::atomic<int>> m_transferThreads = std::make_shared<std::atomic<int>>(0);

    pw::ObserverHandle m_playInfoObserver;
    pw::ObserverHandle m_settingsObserver;
};
