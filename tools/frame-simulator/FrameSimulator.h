#pragma once
// FrameSimulator: the frame's side of the frame protocol on one (loopback)
// address, for tests and for trying the application without a frame. It
// answers discovery probes on UDP, accepts the two TCP links (the first is the
// request link it writes to, the second the command link it reads), confirms
// or refuses each command as its script says (a confirmation, a delay,
// silence, a closed link, a late answer), answers the information requests on
// the request link, takes slides (saving them as JPEG files when asked) and keeps
// a settings block as a frame does, keeps a virtual card per card name (the
// files a synchronisation writes, the gallery it copies, measures and
// deletes), sends frame requests, remote-control keys, events and transfer
// control on demand, and records every packet and datagram it got.
//
// Threading: one thread answers discovery, one accepts the links and serves
// the command link. Every public member may be called from any thread; the
// records and the script are guarded by the simulator's lock, and waits are in
// real time (the simulator stands for a device outside the application).

#include "frame-link/GXItemHead.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace framesim {

using Milliseconds = std::chrono::milliseconds;

struct Card {
    QString name;        // at most 6 bytes travel
    QString description;
    int32_t totalSize = 0;
    int32_t totalFree = 0;
    bool hasGallery = false;
};

struct Settings {
    QString address = QStringLiteral("127.0.0.2");
    uint16_t discoveryPort = 7777;
    uint16_t linkPort = 6666;

    // What the discovery reply says.
    std::array<uint8_t, 6> mac = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    QByteArray firmware = QByteArrayLiteral("02000483");
    QString name = QStringLiteral("Simulated frame"); // the name command changes it
    char replyStatus = '#'; // '#', '+' or '-'
    bool answerDiscovery = true;
    Milliseconds replyDelay{0}; // before each discovery reply

    // The device information answer.
    QByteArray type = QByteArrayLiteral("J8");
    QString reportedName; // empty: `name`; the name command clears it
    QByteArray galleryLocation = QByteArrayLiteral("SD");
    uint16_t width = 800;
    uint16_t height = 480;
    bool rotated = false;
    std::vector<Card> cards = {Card{QStringLiteral("SD"), QStringLiteral("SD card"), 1966080, 1048576, true}};
    int reportedCardCount = -1000; // -1000: the number of cards; anything else is sent as it is

    // The channel list answer: a fragment of channel elements.
    QByteArray channelsFragment;
    // The ten value bytes of the general information answer.
    std::array<uint8_t, 10> generalValues = {2, 0, 1, 0, 0, 1, 0, 1, 5, 1};

    // The keep-alive answer; empty for none.
    QByteArray keepAliveAnswer = QByteArrayLiteral("+$");
    // The frame's settings block, read and written by the host.
    std::array<uint8_t, 10> settingsBlock = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    // Slides: kept in the records with their data (the benchmarks keep only
    // the count), and written as "<n>-<image ID>.jpg" into this folder when set.
    bool keepSlideData = true;
    QString slideFolder;
    // Uploads: kept in the records with their data; without, a record keeps
    // the path field alone (the card holds the file).
    bool keepUploadData = true;
    // Answers on the request link end with four zero bytes, which the host skips.
    bool answerTerminator = true;

    // The virtual cards. With `channelsFragment` empty, the channel list is
    // made from the gallery card's channel records. An upload that would take
    // the gallery card past its card's `totalFree` KiB is refused with "@$".
    // When `cardFolder` is set, stop() writes each card into a folder of
    // that name under it.
    QString cardFolder;
    // Uploads refused by path: the confirmation value to answer.
    std::map<QString, int> refusedFiles;
    // The result codes of the deletion and gallery answers, and the error
    // number the frame answers a file deletion with (not 0: nothing deleted).
    int32_t deleteChannelResult = 0;
    int32_t deleteAlbumResult = 0;
    int32_t deleteFileError = 0;
    int32_t copyGalleryResult = 0;
    int32_t deleteGalleryResult = 0;
    // The gallery size answered; -1 for the bytes the card holds.
    int64_t gallerySize = -1;
};

// A card's files: path as the host sent it → bytes.
using CardFiles = std::map<QString, QByteArray>;

// What the simulator does with one command on the command link.
struct Reaction {
    enum Kind { Confirm, Silent, Close };
    Kind kind = Confirm;
    int confirmation = 0;   // a value of the confirmation table (0, -12 ... -15, -3)
    Milliseconds delay{0};  // before confirming
    bool held = false;      // confirms only once releaseHeld() lets it go
    bool answer = true;     // the mode's answer on the request link, when it has one
    Milliseconds answerDelay{0};
    int times = 1;          // how many commands of the mode it serves; -1 for all
};

// One packet the host sent on the command link.
struct Packet {
    GXItemHead head;
    QByteArray data; // the data part (without the terminator)
};

// The position record of a browse or slide-view request.
struct ListPosition {
    uint32_t category = 0, channel = 0, album = 0, index = 0;
};

// One datagram the host sent to the discovery port.
struct Datagram {
    QByteArray bytes;
    QString from;
};

class FrameSimulator {
public:
    explicit FrameSimulator(Settings settings = {});
    ~FrameSimulator();
    FrameSimulator(const FrameSimulator&) = delete;
    FrameSimulator& operator=(const FrameSimulator&) = delete;

    // Binds UDP and TCP on the address and starts both threads; false (and
    // the reason in `error`) when a port cannot be bound.
    bool start(QString* error = nullptr);
    void stop();
    // Started and not stopped since.
    bool isRunning() const { return m_linkThread.joinable(); }

    Settings settings() const;
    void setSettings(const Settings& settings);
    void setReplyStatus(char status);
    void setAnswerDiscovery(bool answer);
    QString devID() const; // the MAC as the host writes it

    // Reactions for the next commands of a mode, used in order; once used up,
    // commands are confirmed and answered.
    void script(uint8_t mode, Reaction reaction);
    void clearScript();
    // Lets the held command go and returns once its confirmation is sent
    // (a late answer, with no race against the host's time-out); false when
    // no command was held within `timeOut`.
    bool releaseHeld(Milliseconds timeOut = Milliseconds(5000));

    // Sends a packet on the request link: '$', the header and `after` as they
    // are (the caller sets `datalen`). False when no link is up.
    bool sendRequest(const GXItemHead& head, const QByteArray& after = QByteArray());
    // Raw bytes on the request link.
    bool sendRaw(const QByteArray& bytes);
    // Ends both links as a frame that is switched off would.
    void closeLinks();
    bool linksUp() const;
    int linksAccepted() const;

    // The remote control and the frame's events, as the frame sends them.
    bool sendListRequest(uint16_t level, char key, ListPosition position);
    // A slide-view key: the slide ID, then the position record (`datalen` 16
    // unless given).
    bool sendSlideKey(char key, const QString& slideID, uint16_t type = 0, ListPosition position = {},
                      uint32_t datalen = 16);
    bool sendFullSizeKey(char key, const QString& slideID);
    // A frame event (MODE_GET_KEY_ACTION) with `after` following the header.
    bool sendEvent(char key, uint16_t pageIndex = 0, const QByteArray& after = QByteArray());
    // The frame holds, resumes or stops a transfer (type 0 'y' pauses, type 1
    // 'p' resumes, type 1 'y' stops).
    bool sendTransferControl(uint16_t type, char key);
    // The user changed a setting on the frame: the new block, then the event.
    bool changeSettings(const std::array<uint8_t, 10>& block);
    std::array<uint8_t, 10> settingsBlock() const;

    // Slides received (message pictures included) and when the last one's
    // final byte arrived.
    int slidesReceived() const;
    std::chrono::steady_clock::time_point lastSlideAt() const;
    bool waitForSlides(int count, Milliseconds timeOut = Milliseconds(5000)) const;
    // A received slide's image ID and JPEG bytes.
    static QString slideID(const Packet& slide);
    static QByteArray slideJpeg(const Packet& slide);

    // The virtual cards; an empty name means the gallery card.
    CardFiles cardFiles(const QString& card = QString()) const;
    void setCardFile(const QString& card, const QString& path, const QByteArray& bytes);
    // Empties every card.
    void clearCards();
    // Writes every card into `folder`/<card name>; paths that would leave the
    // folder are skipped. False when a file could not be written.
    bool writeCards(const QString& folder, QString* error = nullptr) const;
    // The file list the frame answers for a channel, and its channel list
    // made from a card's channel records.
    static QByteArray fileListAnswer(const CardFiles& files, const QString& channelUUID);
    static QByteArray channelsFromCard(const CardFiles& files);

    // Records.
    std::vector<Packet> received() const;
    std::vector<Packet> received(uint8_t mode) const;
    std::vector<Datagram> probes() const;   // '#$' datagrams
    std::vector<Datagram> answers() const;  // '+$' and '-$' datagrams
    void clearRecords();

    // Real-time waits for what the host sends; true when it came in time.
    bool waitForPacket(uint8_t mode, size_t count = 1, Milliseconds timeOut = Milliseconds(5000)) const;
    bool waitForAnswers(size_t count, Milliseconds timeOut = Milliseconds(5000)) const;
    bool waitForLinks(bool up, Milliseconds timeOut = Milliseconds(5000)) const;

    // The frame's answers (exposed for tests that check their layout).
    static QByteArray deviceInfoAnswer(const Settings& settings);
    static QByteArray cardAnswer(const Card& card);
    static QByteArray generalInfoAnswer(const Settings& settings);
    static QByteArray reply(const Settings& settings);

private:
    void discoveryLoop();
    void linkLoop();
    class CommandReader;
    // Reads and handles one packet of the command link; false when it closed.
    bool serveCommand(CommandReader& in);
    bool serveSlide(CommandReader& in, Packet packet);
    Reaction nextReactionLocked(uint8_t mode);
    void answerOnRequestLink(const Packet& packet, const Reaction& reaction);
    // What a confirmed command does to the cards (`file`: an upload's bytes
    // after its path field); may turn the confirmation into a refusal. Called
    // with m_lock held.
    void applyToCardsLocked(const Packet& packet, const QByteArray& file, int* confirmation);
    void applyUploadLocked(const Packet& packet, const QByteArray& file, int* confirmation);
    QString galleryCardLocked() const;
    void closeLinksLocked();
    bool writeRequest(const QByteArray& bytes);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    Settings m_settings;
    std::map<uint8_t, std::deque<Reaction>> m_script;
    std::map<QString, CardFiles> m_cards;
    // The gallery card while only uploads change the cards and the settings
    // stay: its files, the bytes on them and the most they may come to (none:
    // no limit). Empty: to be worked out again.
    struct GalleryState {
        CardFiles* files = nullptr;
        int64_t bytes = 0;
        std::optional<int64_t> room;
    };
    std::optional<GalleryState> m_gallery;
    std::vector<Packet> m_received;
    std::vector<Datagram> m_probes;
    std::vector<Datagram> m_answers;
    int m_linksAccepted = 0;
    int m_slides = 0;
    // Held commands: waiting, let go, and confirmed after being let go.
    int m_holding = 0;
    int m_released = 0;
    int m_heldConfirmed = 0;
    std::chrono::steady_clock::time_point m_lastSlideAt;

    // Writes on the request link; taken before m_lock when both are needed,
    // and with it whenever the links close.
    std::mutex m_requestLock;
    int m_udp = -1;
    int m_listen = -1;
    int m_requestLink = -1;
    int m_commandLink = -1;
    bool m_linksUp = false;
    std::atomic<bool> m_stop{false};
    std::thread m_discoveryThread;
    std::thread m_linkThread;
};

} // namespace framesim
