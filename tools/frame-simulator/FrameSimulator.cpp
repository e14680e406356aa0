/*
 * Plays a picture frame towards a host over one UDP socket and two TCP links, and records what the
 * host sends. discoveryLoop() answers probes, while linkLoop() accepts the links, the first as
 * request link and the second as command link, and passes commands to serveCommand(). That applies
 * a scripted Reaction and the change to the in-memory cards, confirms on the command link and may
 * then answer on the request link. Tests act from other threads: m_lock guards the shared state,
 * m_requestLock the writes to the request link, and m_changed wakes waiters. start() comes first;
 * stop() joins both threads before it closes the sockets.
 */
#include "frame-simulator/FrameSimulator.h"

#include "frame-link/GXFrameFiles.h"
#include "frame-link/GXFrameSocket.h"
#include "platform/Socket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace framesim {

namespace {

// The longest single wait of the two loops and of a held command, and so roughly how long they
// take to notice m_stop, which stop() sets without waking anyone.
constexpr Milliseconds kPollSlice(20);

void sleepFor(Milliseconds d)
{
    if (d.count() > 0)
        std::this_thread::sleep_for(d);
}

} // namespace

// The command link's bytes in as few receives as they come in: a packet's head
// and short data in one receive into a small room, long data straight into
// its place. What a receive brought beyond a packet is the next packet's.
class FrameSimulator::CommandReader {
public:
    explicit CommandReader(int fd = -1) : m_fd(fd) {}

    int fd() const { return m_fd; }
    bool buffered() const { return m_begin < m_end; }

    // `n` bytes into `out`; fewer only when the link ended or failed.
    size_t read(char* out, size_t n)
    {
        // Bytes left from the last receive go out first. If they do not cover the request, the
        // room is empty from here on, so the loop may overwrite it or bypass it without losing
        // data.
        size_t got = std::min(n, m_end - m_begin);
        std::memcpy(out, m_room.data() + m_begin, got);
        m_begin += got;
        while (got < n) {
            // A remainder of at least 4096 bytes is read straight into the caller's memory, for
            // exactly the missing length, so nothing of the next packet is taken along.
            if (n - got >= m_room.size())
                return got + size_t(gxframe::readn(m_fd, out + got, n - got));
            const ssize_t rc = pw::net::receive(m_fd, m_room.data(), m_room.size());
            if (rc <= 0)
                return got;
            const size_t take = std::min(n - got, size_t(rc));
            std::memcpy(out + got, m_room.data(), take);
            got += take;
            // What the receive brought beyond the request stays for the next read. If 1 byte was
            // asked for and 40 arrived, m_begin is 1 and m_end is 40, which leaves 39 buffered.
            m_begin = take;
            m_end = size_t(rc);
        }
        return got;
    }

    // `n` bytes, read together with `extra` more that are not kept (a
    // terminator); nothing when the link ended first.
    std::optional<QByteArray> readBytes(size_t n, size_t extra = 0)
    {
        // Both parts are read in one go and the tail is cut off: n = 100 with extra = 4 consumes
        // 104 bytes and returns the first 100, which leaves the link at the start of the next
        // packet.
        QByteArray bytes(qsizetype(n + extra), Qt::Uninitialized);
        if (read(bytes.data(), n + extra) < n + extra)
            return std::nullopt;
        bytes.truncate(qsizetype(n));
        return bytes;
    }

private:
    int m_fd;
    std::array<char, 4096> m_room;
    size_t m_begin = 0;
    size_t m_end = 0;
};

FrameSimulator::FrameSimulator(Settings settings) : m_settings(std::move(settings)) {}

FrameSimulator::~FrameSimulator()
{
    stop();
}

bool FrameSimulator::start(QString* error)
{
    // Both sockets are opened before any thread starts, so a failure can be reported with nothing
    // running and the UDP socket closed again. A second start() needs a stop() in between, because
    // assigning to a std::thread that is still joinable ends the program.
    const Settings s = settings();
    m_udp = pw::net::udpSocket(true);
    if (m_udp < 0 || !pw::net::bindIpv4(m_udp, s.address, s.discoveryPort)) {
        if (error)
            *error = QStringLiteral("cannot bind UDP %1:%2: %3").arg(s.address).arg(s.discoveryPort)
                         .arg(pw::net::errorText(pw::net::lastError()));
        pw::net::close(m_udp);
        m_udp = -1;
        return false;
    }
    m_listen = pw::net::tcpListen(s.address, s.linkPort);
    if (m_listen < 0) {
        if (error)
            *error = QStringLiteral("cannot listen on TCP %1:%2: %3").arg(s.address).arg(s.linkPort)
                         .arg(pw::net::errorText(pw::net::lastError()));
        pw::net::close(m_udp);
        m_udp = -1;
        return false;
    }
    m_stop.store(false);
    m_discoveryThread = std::thread([this] { discoveryLoop(); });
    m_linkThread = std::thread([this] { linkLoop(); });
    return true;
}

void FrameSimulator::stop()
{
    // The threads use m_udp and m_listen without a lock, so they have to be joined before the
    // descriptors are closed.
    m_stop.store(true);
    if (m_discoveryThread.joinable())
        m_discoveryThread.join();
    if (m_linkThread.joinable())
        m_linkThread.join();
    {
        // A test thread may still be sending on the request link; taking both locks waits for that
        // send to end before the descriptor is closed.
        std::scoped_lock lock(m_requestLock, m_lock);
        closeLinksLocked();
    }
    pw::net::close(m_udp);
    pw::net::close(m_listen);
    m_udp = m_listen = -1;
    // The cards are written after the join, when no further command can change them. A failure is
    // only printed, since the destructor also comes through here and has no one to report to.
    if (const QString folder = settings().cardFolder; !folder.isEmpty()) {
        QString error;
        if (!writeCards(folder, &error))
            std::fprintf(stderr, "frame-simulator: %s\n", qPrintable(error));
    }
}

Settings FrameSimulator::settings() const
{
    std::lock_guard lock(m_lock);
    return m_settings;
}

void FrameSimulator::setSettings(const Settings& settings)
{
    std::lock_guard lock(m_lock);
    m_settings = settings;
    m_gallery.reset(); // the gallery card may be another one now
}

void FrameSimulator::setReplyStatus(char status)
{
    std::lock_guard lock(m_lock);
    m_settings.replyStatus = status;
}

void FrameSimulator::setAnswerDiscovery(bool answer)
{
    std::lock_guard lock(m_lock);
    m_settings.answerDiscovery = answer;
}

QString FrameSimulator::devID() const
{
    const auto mac = settings().mac;
    return QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// Reactions of one mode queue up and are used in the order they were scripted; other modes have
// queues of their own.
void FrameSimulator::script(uint8_t mode, Reaction reaction)
{
    std::lock_guard lock(m_lock);
    m_script[mode].push_back(reaction);
}

void FrameSimulator::clearScript()
{
    std::lock_guard lock(m_lock);
    m_script.clear();
}

Reaction FrameSimulator::nextReactionLocked(uint8_t mode)
{
    auto& queue = m_script[mode];
    if (queue.empty())
        return Reaction{};
    Reaction reaction = queue.front();
    // A reaction with times = 2 serves two commands and is then removed, so the next one in the
    // queue takes over. With zero or a negative count it stays at the front and hides those behind
    // it until clearScript().
    if (reaction.times > 0 && --queue.front().times == 0)
        queue.pop_front();
    return reaction;
}

// Lets one held command go on and returns once its confirmation has been sent. Both waits share
// one deadline, so the whole call takes about timeOut at most. A held reaction that closes the
// link or stays silent sends no confirmation, and the call then returns false although the command
// was released.
bool FrameSimulator::releaseHeld(Milliseconds timeOut)
{
    std::unique_lock lock(m_lock);
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    // m_released counts releases not yet taken up by the link thread, so a command that was
    // already released does not satisfy the wait a second time.
    if (!m_changed.wait_until(lock, deadline, [&] { return m_holding > m_released; }))
        return false;
    // Read before the release and under the same lock, so the confirmation cannot slip in between
    // and be missed.
    const int confirmed = m_heldConfirmed;
    ++m_released;
    m_changed.notify_all();
    return m_changed.wait_until(lock, deadline, [&] { return m_heldConfirmed > confirmed; });
}

// Records

std::vector<Packet> FrameSimulator::received() const
{
    std::lock_guard lock(m_lock);
    return m_received;
}

std::vector<Packet> FrameSimulator::received(uint8_t mode) const
{
    std::vector<Packet> result;
    // Works on the copy that received() returns, so the lock is not held while filtering.
    for (const Packet& p : received())
        if (p.head.mode == mode)
            result.push_back(p);
    return result;
}

std::vector<Datagram> FrameSimulator::probes() const
{
    std::lock_guard lock(m_lock);
    return m_probes;
}

std::vector<Datagram> FrameSimulator::answers() const
{
    std::lock_guard lock(m_lock);
    return m_answers;
}

void FrameSimulator::clearRecords()
{
    std::lock_guard lock(m_lock);
    m_received.clear();
    m_probes.clear();
    m_answers.clear();
}

// Counts the packets still on record, including those that came before the call; clearRecords()
// starts the count afresh. A slide is recorded only once its picture has arrived, so a refused
// slide is not counted.
bool FrameSimulator::waitForPacket(uint8_t mode, size_t count, Milliseconds timeOut) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, timeOut, [&] {
        size_t n = 0;
        for (const Packet& p : m_received)
            n += p.head.mode == mode;
        return n >= count;
    });
}

bool FrameSimulator::waitForAnswers(size_t count, Milliseconds timeOut) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, timeOut, [&] { return m_answers.size() >= count; });
}

bool FrameSimulator::waitForLinks(bool up, Milliseconds timeOut) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, timeOut, [&] { return m_linksUp == up; });
}

bool FrameSimulator::linksUp() const
{
    std::lock_guard lock(m_lock);
    return m_linksUp;
}

int FrameSimulator::linksAccepted() const
{
    std::lock_guard lock(m_lock);
    return m_linksAccepted;
}

// The frame's answers

QByteArray FrameSimulator::reply(const Settings& s)
{
    // The order of the fields is the wire format: status, '$', 6 bytes of hardware address,
    // firmware in 8 and the name in 50.
    QByteArray out;
    out.append(s.replyStatus);
    out.append('$');
    out.append(reinterpret_cast<const char*>(s.mac.data()), 6);
    out.append(gxframe::fixedField(s.firmware, 8));
    out.append(gxframe::fixedField(s.name.toUtf8(), 50));
    return out;
}

QByteArray FrameSimulator::deviceInfoAnswer(const Settings& s)
{
    QByteArray out;
    out.append(gxframe::fixedField(s.type, 9));
    // The reported name lets a test have the frame give a name here that differs from the one in
    // its discovery reply; empty means the two agree.
    out.append(gxframe::fixedField((s.reportedName.isEmpty() ? s.name : s.reportedName).toUtf8(), 50));
    out.append(gxframe::fixedField(s.address.toUtf8(), 16));
    out.append(gxframe::fixedField(s.galleryLocation, 6));
    // -1000 is the mark for "count the cards". Other values are sent as they are in one signed
    // byte, so a test can report a count that does not fit the names below, such as -1, which goes
    // out as 0xFF.
    const int count = s.reportedCardCount == -1000 ? int(s.cards.size()) : s.reportedCardCount;
    out.append(char(int8_t(count)));
    QByteArray nameSlots;
    // There is room for 9 names of 6 bytes, which makes the 54 bytes of the next field. Further
    // cards are left out of the names but still counted above.
    for (size_t i = 0; i < s.cards.size() && i < 9; ++i)
        nameSlots.append(gxframe::fixedField(s.cards[i].name.toUtf8(), 6));
    out.append(gxframe::fixedField(nameSlots, 54));
    char size[4];
    qToBigEndian<uint16_t>(s.width, size);
    qToBigEndian<uint16_t>(s.height, size + 2);
    out.append(size, 4);
    out.append(char(s.rotated ? 1 : 0));
    return out;
}

QByteArray FrameSimulator::cardAnswer(const Card& card)
{
    QByteArray out;
    out.append(gxframe::fixedField(card.name.toUtf8(), 6));
    out.append(gxframe::fixedField(card.description.toUtf8(), 50));
    char numbers[8];
    qToBigEndian<int32_t>(card.totalSize, numbers);
    qToBigEndian<int32_t>(card.totalFree, numbers + 4);
    out.append(numbers, 8);
    // Name, description and the two numbers take 6 + 50 + 8 = 64 bytes, so the zero fill ends at
    // 2112 and the gallery flag is the byte after it.
    out.append(2112 - 64, '\0');
    out.append(char(card.hasGallery ? 1 : 0));
    return out;
}

QByteArray FrameSimulator::generalInfoAnswer(const Settings& s)
{
    QByteArray out(10, '\0');
    out.append(reinterpret_cast<const char*>(s.generalValues.data()), 10);
    return out;
}

// Discovery

void FrameSimulator::discoveryLoop()
{
    while (!m_stop.load()) {
        if (pw::net::waitReadable(m_udp, kPollSlice) <= 0)
            continue;
        QByteArray buffer(256, '\0');
        QString from;
        uint16_t port = 0;
        const ssize_t got = pw::net::receiveFrom(m_udp, buffer.data(), size_t(buffer.size()), &from, &port);
        if (got <= 0)
            continue;
        buffer.truncate(int(got));
        // Probes and replies both carry '$' as their second byte; anything else on the port is
        // dropped without a record.
        if (buffer.size() < 2 || buffer[1] != '$')
            continue;
        Settings s;
        {
            // The settings are copied in the same locked step that records the probe, so a test
            // that waits for the record and then changes them does not alter this reply.
            std::lock_guard lock(m_lock);
            if (buffer[0] == '#')
                m_probes.push_back({buffer, from});
            else if (buffer[0] == '+' || buffer[0] == '-')
                m_answers.push_back({buffer, from});
            s = m_settings;
        }
        m_changed.notify_all();
        if (buffer[0] == '#' && s.answerDiscovery) {
            // The delay holds up the whole loop: datagrams that arrive meanwhile wait in the
            // socket and are recorded later.
            sleepFor(s.replyDelay);
            const QByteArray r = reply(s);
            pw::net::sendTo(m_udp, r.constData(), size_t(r.size()), from, port);
        }
    }
}

// The links

void FrameSimulator::linkLoop()
{
    // The descriptors change only here (an accept, a link's end), and the
    // set waited on with them.
    std::vector<int> fds{m_listen};
    std::vector<int> ready;
    CommandReader commands;
    int request = -1;
    // Brings the loop's own copies in line with the members. Both callers hold the locks and have
    // just changed a link.
    const auto linksChanged = [&] {
        request = m_requestLink;
        fds = {m_listen};
        if (m_commandLink >= 0)
            fds.push_back(m_commandLink);
        if (m_requestLink >= 0)
            fds.push_back(m_requestLink);
        // A new reader drops bytes buffered from the old link. A replaced pair passes through -1
        // first, because the new request link arrives before its command link, so a descriptor
        // number that the system hands out again is not mistaken for the old link.
        if (commands.fd() != m_commandLink)
            commands = CommandReader(m_commandLink);
    };
    const auto endLinks = [&] {
        std::scoped_lock lock(m_requestLock, m_lock);
        closeLinksLocked();
        linksChanged();
    };
    while (!m_stop.load()) {
        if (pw::net::waitReadable(fds, kPollSlice, &ready) <= 0)
            continue;
        for (int fd : ready) {
            if (fd == m_listen) {
                const int accepted = pw::net::acceptConnection(m_listen);
                if (accepted < 0)
                    continue;
                std::scoped_lock lock(m_requestLock, m_lock);
                // Links are told apart by their order of arrival alone. With both up, a third
                // connection closes the pair and becomes the request link of a new one, so
                // m_linksUp stays false until a fourth arrives.
                if (m_requestLink >= 0 && m_commandLink >= 0)
                    closeLinksLocked(); // a new link replaces the old one
                if (m_requestLink < 0)
                    m_requestLink = accepted;
                else
                    m_commandLink = accepted;
                m_linksUp = m_requestLink >= 0 && m_commandLink >= 0;
                ++m_linksAccepted;
                m_changed.notify_all();
                linksChanged();
                break; // the others of `ready` may be gone
            }
            if (fd == commands.fd()) {
                // Bytes already read in are packets too: no wait reports them.
                bool up = serveCommand(commands);
                // One receive can bring several packets. Without this loop, those already in the
                // reader's room would lie there until the host sent something more.
                while (up && commands.buffered())
                    up = serveCommand(commands);
                if (!up) {
                    endLinks();
                    // Both descriptors are closed now, so the rest of `ready` must not be used.
                    break;
                }
            } else if (fd == request) {
                // The host never writes here: readable means it closed.
                char scratch[64];
                // Bytes that do arrive are read and thrown away, so that they do not keep the
                // descriptor readable.
                if (pw::net::receive(fd, scratch, sizeof(scratch)) <= 0) {
                    endLinks();
                    break;
                }
            }
        }
    }
}

// Reads one packet and carries it through to its confirmation and answer. False means that the
// links are to be closed: the host's end is gone, a send failed, the reaction asks for it, or
// stop() came during a hold.
bool FrameSimulator::serveCommand(CommandReader& in)
{
    char lead = 0;
    if (in.read(&lead, 1) < 1)
        return false;
    // One stray byte is skipped per call, so the reader finds its way back to the next lead byte
    // without dropping the link.
    if (lead != GXItemHead::kLeadByte)
        return true;
    char header[GXItemHead::kSize];
    if (in.read(header, sizeof(header)) < sizeof(header))
        return false;
    Packet packet;
    packet.head = GXItemHead::decode(reinterpret_cast<const uint8_t*>(header));
    if (packet.head.mode == MODE_SLIDE)
        return serveSlide(in, packet);
    // An upload's file is read apart from its path field, so that the card
    // keeps the bytes as they came instead of a copy; the terminator comes
    // with the last part.
    QByteArray file;
    if (packet.head.datalen > 0) {
        // Only a file packet with room for the whole path field is split; a shorter one is read in
        // one piece, and applyUploadLocked() then leaves the cards alone.
        const bool upload = packet.head.mode == MODE_SET_FILE_SYNC && packet.head.type == 0
                         && packet.head.datalen >= uint32_t(gxframe::kUploadPathSize);
        const auto data = upload ? in.readBytes(size_t(gxframe::kUploadPathSize)) : in.readBytes(packet.head.datalen, 4);
        if (!data)
            return false;
        packet.data = *data;
        if (upload) {
            auto bytes = in.readBytes(packet.head.datalen - uint32_t(gxframe::kUploadPathSize), 4);
            if (!bytes)
                return false;
            file = std::move(*bytes);
        }
    }
    bool scripted = false;
    Reaction reaction;
    {
        std::lock_guard lock(m_lock);
        m_received.push_back(packet);
        // By default the record keeps just the path field of an upload, which spares the memory of
        // a second copy of every file.
        if (m_settings.keepUploadData)
            m_received.back().data += file;
        // Asked before nextReactionLocked(), which may take the last reaction off the queue and
        // leave no sign that there was one.
        scripted = !m_script[packet.head.mode].empty();
        reaction = nextReactionLocked(packet.head.mode);
    }
    m_changed.notify_all();
    sleepFor(reaction.delay);
    if (reaction.held) {
        std::unique_lock lock(m_lock);
        ++m_holding;
        m_changed.notify_all();
        // Waits in slices because stop() does not signal m_changed. If the loop ends with nothing
        // released, the simulator is stopping.
        while (m_released == 0 && !m_stop.load())
            m_changed.wait_for(lock, kPollSlice);
        --m_holding;
        if (m_released == 0)
            return false;
        --m_released;
    }
    if (reaction.kind == Reaction::Close)
        return false;
    if (reaction.kind == Reaction::Silent)
        return true;
    int value = reaction.confirmation;
    int32_t deleteError = 0;
    {
        // The cards change only for a command that is about to be confirmed with 0, so a scripted
        // refusal leaves them untouched. applyToCardsLocked() may turn the 0 into a refusal of its
        // own, such as a full card.
        std::lock_guard lock(m_lock);
        if (value == 0)
            applyToCardsLocked(packet, file, &value);
        deleteError = m_settings.deleteFileError;
    }
    QByteArray confirmation = gxframe::confirmationBytes(value);
    if (packet.head.mode == MODE_DELETE_FILE) {
        // The error number first; a frame that failed sends nothing after it.
        char error[4];
        qToBigEndian<int32_t>(deleteError, error);
        confirmation = deleteError == 0 ? QByteArray(error, 4) + confirmation : QByteArray(error, 4);
    }
    // A scripted reaction takes precedence, so a test can still give a ping an ordinary
    // confirmation or a failing one.
    if (packet.head.mode == MODE_PING && !scripted)
        confirmation = settings().keepAliveAnswer;
    if (packet.head.mode == MODE_GET_SETTINGS) {
        // The block comes first, then the confirmation.
        const auto block = settingsBlock();
        confirmation.prepend(QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size())));
    }
    if (packet.head.mode == MODE_SET_SETTINGS && reaction.confirmation == 0 && packet.data.size() == 10) {
        std::lock_guard lock(m_lock);
        std::copy(packet.data.begin(), packet.data.end(), m_settings.settingsBlock.begin());
    }
    // An empty confirmation, possible through keepAliveAnswer, sends nothing and keeps the link
    // up.
    if (!confirmation.isEmpty() && gxframe::sendAll(in.fd(), confirmation) < size_t(confirmation.size()))
        return false;
    if (reaction.held) {
        {
            // Counted after the send, because releaseHeld() promises its caller that the
            // confirmation is out.
            std::lock_guard lock(m_lock);
            ++m_heldConfirmed;
        }
        m_changed.notify_all();
    }
    // The host gets the confirmation before the answer, and a refused command gets no answer at
    // all.
    if (reaction.answer && value == 0)
        answerOnRequestLink(packet, reaction);
    return true;
}

// The virtual cards

namespace {

QString fieldText(const QByteArray& data, int offset, int width)
{
    if (data.size() < offset)
        return QString();
    // A field cut short by the end of the data gives the part that is there: with 9 bytes, offset
    // 6 and width 6, the length passed is min(6, 3) = 3.
    return QString::fromUtf8(gxframe::textField(data.constData() + offset, size_t(std::min(width, int(data.size()) - offset))));
}

void eraseFolder(CardFiles& files, const QString& folder)
{
    // The slash keeps neighbours with a longer name: erasing "/abc" removes "/abc/1.jpg" but not
    // "/abcd/1.jpg" or "/abc.INI".
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = files.begin(); it != files.end();)
        it = it->first.startsWith(prefix) ? files.erase(it) : std::next(it);
}

int64_t bytesOn(const CardFiles& files)
{
    int64_t total = 0;
    for (const auto& [path, bytes] : files)
        total += bytes.size();
    return total;
}

QByteArray bigEndian32(int32_t value)
{
    char bytes[4];
    qToBigEndian<int32_t>(value, bytes);
    return QByteArray(bytes, 4);
}

} // namespace

QString FrameSimulator::galleryCardLocked() const
{
    return QString::fromUtf8(gxframe::textField(m_settings.galleryLocation.constData(),
                                                size_t(std::min(6, int(m_settings.galleryLocation.size())))));
}

// Stores the file on the gallery card, or sets a refusal in *confirmation and stores nothing.
// Named refusals are looked up before the room, so they apply on a full card too.
void FrameSimulator::applyUploadLocked(const Packet& packet, const QByteArray& file, int* confirmation)
{
    if (packet.head.type != 0 || packet.data.size() < gxframe::kUploadPathSize)
        return;
    const QString path = fieldText(packet.data, 0, gxframe::kUploadPathSize);
    if (const auto refused = m_settings.refusedFiles.find(path); refused != m_settings.refusedFiles.end()) {
        *confirmation = refused->second;
        return;
    }
    // Worked out once and then kept up to date: summing the card per upload
    // made each upload slower than the last.
    if (!m_gallery) {
        const QString name = galleryCardLocked();
        GalleryState state;
        // The pointer stays good because a std::map does not move its entries. Code that removes
        // entries or changes files by another way has to reset m_gallery, or the pointer or the
        // byte count goes stale.
        state.files = &m_cards[name];
        state.bytes = bytesOn(*state.files);
        for (const Card& card : m_settings.cards)
            if (card.name.toUtf8().left(6) == name.toUtf8())
                state.room = std::min(state.room.value_or(INT64_MAX), int64_t(card.totalFree) * 1024);
        m_gallery = state;
    }
    CardFiles& gallery = *m_gallery->files;
    const auto at = gallery.lower_bound(path);
    const bool existing = at != gallery.end() && at->first == path;
    // A file that is replaced gives its bytes back first. With totalFree = 100 the room is 102400;
    // at 102000 bytes held, replacing a file of 1000 by one of 1400 gives 101000 + 1400 = 102400,
    // which still fits.
    const int64_t used = m_gallery->bytes - (existing ? at->second.size() : 0);
    if (m_gallery->room && used + file.size() > *m_gallery->room) {
        *confirmation = kConfirmCardFull;
        return;
    }
    if (existing)
        at->second = file;
    else
        gallery.emplace_hint(at, path, file);
    m_gallery->bytes = used + file.size();
}

// Makes the cards reflect a confirmed command, so that later lists and sizes agree with it. Where
// a setting scripts a failure result, the files stay, and the host learns the result from the
// answer or, for a single file, from the error number before the confirmation.
void FrameSimulator::applyToCardsLocked(const Packet& packet, const QByteArray& file, int* confirmation)
{
    if (packet.head.mode == MODE_SET_FILE_SYNC) {
        applyUploadLocked(packet, file, confirmation);
        return;
    }
    // Other commands may change files or the gallery's place, so the running total is dropped for
    // all of them and the next upload sums the card again.
    m_gallery.reset();
    CardFiles& gallery = m_cards[galleryCardLocked()];
    const QString text = QString::fromUtf8(packet.data);
    switch (packet.head.mode) {
    case MODE_DELETE_CHANNEL:
        if (m_settings.deleteChannelResult == 0) {
            // A channel comes as a bare id, so "abc" stands for "/abc.INI" and the folder "/abc/".
            // An album comes as a path and gets no slash in front.
            gallery.erase(QLatin1Char('/') + text + QStringLiteral(".INI"));
            eraseFolder(gallery, QLatin1Char('/') + text);
        }
        return;
    case MODE_DELETE_ALBUM:
        if (m_settings.deleteAlbumResult == 0) {
            gallery.erase(text + QStringLiteral(".INI"));
            eraseFolder(gallery, text);
        }
        return;
    case MODE_DELETE_FILE:
        if (m_settings.deleteFileError == 0) {
            // The name may come with or without its ending, so the path itself and both companions
            // are tried; erasing a key that is not there does nothing.
            gallery.erase(text);
            gallery.erase(text + QStringLiteral(".INI"));
            gallery.erase(text + QStringLiteral(".JPG"));
        }
        return;
    case MODE_SET_KEY_ACTION:
        if (packet.head.key == 9)
            eraseFolder(gallery, text);
        else if (packet.head.key == 0x0c)
            m_settings.galleryLocation = packet.data;
        else if (packet.head.key == 0x0b) {
            // A frame keeps the name it is given and reports it from then on.
            m_settings.name = QString::fromUtf8(packet.data);
            m_settings.reportedName.clear();
        }
        return;
    case MODE_DELETE_GALLERY:
        if (m_settings.deleteGalleryResult == 0) {
            const QString name = fieldText(packet.data, 0, 6);
            m_cards[name].clear();
            for (Card& card : m_settings.cards)
                if (card.name.toUtf8().left(6) == name.toUtf8())
                    card.hasGallery = false;
        }
        return;
    case MODE_COPY_GALLERY:
        if (m_settings.copyGalleryResult == 0) {
            const QString from = fieldText(packet.data, 0, 6);
            const QString to = fieldText(packet.data, 6, 6);
            const CardFiles copied = m_cards[from];
            // The target's files are replaced as a whole, not merged with the copy.
            m_cards[to] = copied;
            for (Card& card : m_settings.cards)
                if (card.name.toUtf8().left(6) == to.toUtf8())
                    card.hasGallery = true;
        }
        return;
    default:
        return;
    }
}

CardFiles FrameSimulator::cardFiles(const QString& card) const
{
    std::lock_guard lock(m_lock);
    // An empty name means the current gallery card. find() is used because operator[] would add an
    // empty card, which a const method cannot do.
    const auto it = m_cards.find(card.isEmpty() ? galleryCardLocked() : card);
    return it != m_cards.end() ? it->second : CardFiles();
}

void FrameSimulator::setCardFile(const QString& card, const QString& path, const QByteArray& bytes)
{
    std::lock_guard lock(m_lock);
    m_cards[card.isEmpty() ? galleryCardLocked() : card][path] = bytes;
    m_gallery.reset();
}

void FrameSimulator::clearCards()
{
    std::lock_guard lock(m_lock);
    m_cards.clear();
    m_gallery.reset();
}

// Goes on after a file that fails, so one bad path does not cost the others. The result is then
// false and `error` names the last failure; paths skipped by the checks below do not count as
// failures.
bool FrameSimulator::writeCards(const QString& folder, QString* error) const
{
    std::map<QString, CardFiles> cards;
    {
        std::lock_guard lock(m_lock);
        // Copied so that the slow disk work runs without the lock.
        cards = m_cards;
    }
    bool ok = true;
    for (const auto& [name, files] : cards) {
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            continue;
        const QDir root(QDir(folder).filePath(name));
        for (const auto& [path, bytes] : files) {
            // The paths come from the host: none may climb out of the card's folder.
            QStringList parts = path.split(QLatin1Char('/'));
            // A leading slash gives an empty first part, which is dropped: "/a/1.jpg" becomes
            // "a/1.jpg". An empty part further on, as in "//a", rules the path out.
            if (!parts.isEmpty() && parts.front().isEmpty())
                parts.pop_front();
            // The backslash is refused because it separates folders on Windows, where "..\\x"
            // would otherwise pass as one plain name.
            const bool safe = !parts.isEmpty() && std::none_of(parts.begin(), parts.end(), [](const QString& p) {
                return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..") || p.contains(QLatin1Char('\\'));
            });
            if (!safe)
                continue;
            const QString relative = parts.join(QLatin1Char('/'));
            QFile file(root.filePath(relative));
            if (!QDir().mkpath(QFileInfo(file.fileName()).path()) || !file.open(QIODevice::WriteOnly)
                || file.write(bytes) != bytes.size()) {
                if (error)
                    *error = QStringLiteral("cannot write %1").arg(file.fileName());
                ok = false;
            }
        }
    }
    return ok;
}

QByteArray FrameSimulator::fileListAnswer(const CardFiles& files, const QString& channelUUID)
{
    QByteArray list;
    const QString prefix = QLatin1Char('/') + channelUUID + QLatin1Char('/');
    for (const auto& [path, bytes] : files) {
        if (!path.startsWith(prefix))
            continue;
        // An ASCII path of up to 256 characters makes a line of 257 bytes with its line feed.
        // leftJustified() pads but does not cut, so a longer path makes a longer line.
        list += path.leftJustified(256, QLatin1Char(' ')).toUtf8();
        list += '\n';
    }
    return list;
}

QByteArray FrameSimulator::channelsFromCard(const CardFiles& files)
{
    QByteArray fragment;
    for (const auto& [path, bytes] : files) {
        // One slash and the ending .INI mark a channel at the top of the card; the files of albums
        // lie deeper and are passed over.
        if (path.count(QLatin1Char('/')) != 1 || !path.endsWith(QLatin1String(".INI")))
            continue;
        // The slash and ".INI" make 5 characters: "/abc.INI" has 8, so 3 are taken from position
        // 1, which gives "abc".
        const QString id = path.mid(1, path.size() - 5);
        const QString title = fieldText(bytes, 0, 256);
        // Both values go in through one arg() call, so a "%2" inside the id is not taken for a
        // place to fill.
        fragment += QStringLiteral("<channel id=\"%1\"><Name>%2</Name></channel>")
                        .arg(id.toHtmlEscaped(), title.toHtmlEscaped())
                        .toUtf8();
    }
    return fragment;
}

// Runs the slide's two-step exchange. Only delay, kind and confirmation of the reaction count
// here; a hold has no effect on slides.
bool FrameSimulator::serveSlide(CommandReader& in, Packet packet)
{
    // The header is confirmed before the picture comes, and the picture after it.
    const int fd = in.fd();
    Reaction reaction;
    {
        std::lock_guard lock(m_lock);
        reaction = nextReactionLocked(MODE_SLIDE);
    }
    sleepFor(reaction.delay);
    if (reaction.kind == Reaction::Close)
        return false;
    if (reaction.kind == Reaction::Silent)
        return true;
    if (gxframe::sendAll(fd, gxframe::confirmationBytes(reaction.confirmation)) < 2)
        return false;
    if (reaction.confirmation != 0)
        return true; // not in the slide view: the host sends nothing more
    auto data = in.readBytes(packet.head.datalen, 4);
    if (!data)
        return false;
    packet.data = std::move(*data);
    const auto arrived = std::chrono::steady_clock::now();
    const Settings s = settings();
    int number = 0;
    {
        std::lock_guard lock(m_lock);
        number = ++m_slides;
        m_lastSlideAt = arrived;
        // Without keepSlideData the record holds just the 32 bytes of the slide's id, so a long
        // slide show does not pile up pictures in memory.
        if (s.keepSlideData) {
            m_received.push_back(packet);
        } else {
            Packet bare = packet;
            bare.data = packet.data.left(32);
            m_received.push_back(bare);
        }
    }
    // Waiters wake before the picture is written below, so the file may not be there yet when
    // waitForSlides() returns.
    m_changed.notify_all();
    if (!s.slideFolder.isEmpty()) {
        QString id = slideID(packet);
        // The id comes from the host and becomes part of a file name: slide 7 with the id "a/b" is
        // written as "0007-a_b.jpg".
        id.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("_"));
        QFile file(QDir(s.slideFolder).filePath(QStringLiteral("%1-%2.jpg").arg(number, 4, 10, QLatin1Char('0')).arg(id)));
        if (!file.open(QIODevice::WriteOnly) || file.write(slideJpeg(packet)) < 0)
            std::fprintf(stderr, "frame-simulator: cannot write %s\n", qPrintable(file.fileName()));
    }
    return gxframe::sendAll(fd, QByteArrayLiteral("+$")) == 2;
}

QString FrameSimulator::slideID(const Packet& slide)
{
    return QString::fromUtf8(gxframe::textField(slide.data.constData(), size_t(std::min(32, int(slide.data.size())))));
}

QByteArray FrameSimulator::slideJpeg(const Packet& slide)
{
    return slide.data.mid(32);
}

int FrameSimulator::slidesReceived() const
{
    std::lock_guard lock(m_lock);
    return m_slides;
}

std::chrono::steady_clock::time_point FrameSimulator::lastSlideAt() const
{
    std::lock_guard lock(m_lock);
    return m_lastSlideAt;
}

bool FrameSimulator::waitForSlides(int count, Milliseconds timeOut) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, timeOut, [&] { return m_slides >= count; });
}

std::array<uint8_t, 10> FrameSimulator::settingsBlock() const
{
    std::lock_guard lock(m_lock);
    return m_settings.settingsBlock;
}

namespace {

QByteArray positionRecord(const ListPosition& p)
{
    QByteArray record(16, '\0');
    qToBigEndian<uint32_t>(p.category, record.data());
    qToBigEndian<uint32_t>(p.channel, record.data() + 4);
    qToBigEndian<uint32_t>(p.album, record.data() + 8);
    qToBigEndian<uint32_t>(p.index, record.data() + 12);
    return record;
}

} // namespace

bool FrameSimulator::sendListRequest(uint16_t level, char key, ListPosition position)
{
    GXItemHead head = GXItemHead::withMode(MODE_LIST);
    head.type = level;
    head.key = key;
    head.datalen = 16;
    return sendRequest(head, positionRecord(position));
}

bool FrameSimulator::sendSlideKey(char key, const QString& slideID, uint16_t type, ListPosition position,
                                  uint32_t datalen)
{
    GXItemHead head = GXItemHead::withMode(MODE_SLIDE);
    head.type = type;
    head.key = key;
    head.datalen = datalen;
    // The 32 bytes of the id follow the header without being counted in datalen. The position is
    // added only for datalen 16, its own size; with another value the header announces data that
    // the caller does not get sent here.
    return sendRequest(head, gxframe::fixedField(slideID.toUtf8(), 32) + (datalen == 16 ? positionRecord(position) : QByteArray()));
}

bool FrameSimulator::sendFullSizeKey(char key, const QString& slideID)
{
    GXItemHead head = GXItemHead::withMode(MODE_F_SIZE);
    head.key = key;
    return sendRequest(head, gxframe::fixedField(slideID.toUtf8(), 32));
}

bool FrameSimulator::sendEvent(char key, uint16_t pageIndex, const QByteArray& after)
{
    GXItemHead head = GXItemHead::withMode(MODE_GET_KEY_ACTION);
    head.key = key;
    head.page_index = pageIndex;
    // `after` is sent behind the header as it is, and datalen is not set to its length.
    return sendRequest(head, after);
}

bool FrameSimulator::sendTransferControl(uint16_t type, char key)
{
    GXItemHead head = GXItemHead::withMode(MODE_SET_FILE_SYNC);
    head.type = type;
    head.key = key;
    return sendRequest(head);
}

bool FrameSimulator::changeSettings(const std::array<uint8_t, 10>& block)
{
    {
        std::lock_guard lock(m_lock);
        // Stored before the event goes out, so a host that asks for the settings at once gets the
        // new block. The block stays changed even if the send fails.
        m_settings.settingsBlock = block;
    }
    return sendEvent('W');
}

// Builds the answer for a confirmed command from a snapshot of the settings and the cards. Modes
// that are not listed return without sending, whereas MODE_START_SYNC is answered with a header
// and no data.
void FrameSimulator::answerOnRequestLink(const Packet& packet, const Reaction& reaction)
{
    // Uploads, the bulk of a synchronisation, have no answer: no copy of the settings for them.
    if (packet.head.mode == MODE_SET_FILE_SYNC)
        return;
    const Settings s = settings();
    QByteArray data;
    switch (packet.head.mode) {
    case MODE_GET_DEVICE_INFO:
        data = deviceInfoAnswer(s);
        break;
    case MODE_GET_CARD_INFO: {
        const QByteArray asked = gxframe::textField(packet.data.constData(), size_t(std::min(6, int(packet.data.size()))));
        // A card the frame does not have is answered under the name asked for, with zero sizes and
        // no gallery.
        Card card{QString::fromUtf8(asked), QString(), 0, 0, false};
        for (const Card& c : s.cards)
            if (c.name.toUtf8().left(6) == asked)
                card = c;
        data = cardAnswer(card);
        break;
    }
    case MODE_GET_CHANNEL_INFO:
        // A fragment from the settings takes precedence; otherwise the channels follow from what
        // was uploaded and deleted so far.
        data = s.channelsFragment.isEmpty() ? channelsFromCard(cardFiles()) : s.channelsFragment;
        break;
    case MODE_SET_PACKET:
        data = generalInfoAnswer(s);
        break;
    case MODE_START_SYNC:
        break;
    case MODE_GET_FILELIST:
        data = fileListAnswer(cardFiles(), QString::fromUtf8(packet.data));
        break;
    case MODE_DELETE_CHANNEL:
        data = bigEndian32(s.deleteChannelResult);
        break;
    case MODE_DELETE_ALBUM:
        data = bigEndian32(s.deleteAlbumResult);
        break;
    case MODE_DELETE_GALLERY:
        data = bigEndian32(s.deleteGalleryResult);
        break;
    case MODE_COPY_GALLERY:
        data = bigEndian32(s.copyGalleryResult);
        break;
    case MODE_GET_GALLERY_SIZE: {
        // A size of 0 or more in the settings is sent as it is; a negative one means adding up the
        // files of the card named.
        const int64_t size = s.gallerySize >= 0 ? s.gallerySize : bytesOn(cardFiles(fieldText(packet.data, 0, 6)));
        data.resize(8);
        qToBigEndian<int64_t>(size, data.data());
        break;
    }
    default:
        return;
    }
    sleepFor(reaction.answerDelay);
    GXItemHead head = GXItemHead::withMode(packet.head.mode);
    // The answer carries the id of the command, which ties it to that command on a link where
    // frame requests travel too.
    head.id = packet.head.id;
    head.datalen = uint32_t(data.size());
    QByteArray bytes = gxframe::leadAndHeader(head) + data;
    // The four zero bytes are not part of datalen.
    if (s.answerTerminator)
        bytes.append(4, '\0');
    writeRequest(bytes);
}

bool FrameSimulator::sendRequest(const GXItemHead& head, const QByteArray& after)
{
    return writeRequest(gxframe::leadAndHeader(head) + after);
}

bool FrameSimulator::sendRaw(const QByteArray& bytes)
{
    return writeRequest(bytes);
}

bool FrameSimulator::writeRequest(const QByteArray& bytes)
{
    // Held for the whole send, so messages from the link thread and from tests do not mix, and the
    // link is not closed under the send, since closing takes this lock too. m_lock is held just to
    // fetch the descriptor, which lets records and waits go on while a send blocks.
    std::lock_guard writing(m_requestLock);
    int fd = -1;
    {
        std::lock_guard lock(m_lock);
        fd = m_requestLink;
    }
    return fd >= 0 && gxframe::sendAll(fd, bytes) == size_t(bytes.size());
}

void FrameSimulator::closeLinks()
{
    // m_requestLock is left alone on purpose of order: a send that blocks holds it, and the
    // shutdown is what ends such a send.
    std::lock_guard lock(m_lock);
    // The link thread closes them once it sees them end.
    pw::net::shutdownBoth(m_requestLink);
    pw::net::shutdownBoth(m_commandLink);
}

// The caller holds m_requestLock and m_lock. Both links go together, since the host has to connect
// the pair anew.
void FrameSimulator::closeLinksLocked()
{
    pw::net::close(m_requestLink);
    pw::net::close(m_commandLink);
    m_requestLink = m_commandLink = -1;
    m_linksUp = false;
    m_changed.notify_all();
}

} // namespace framesim
