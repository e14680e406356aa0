// The frame's link: discovery and handshake, the two TCP links, the reader
// thread and its dispatch, the keep-alive, the command exchange and the
// command pool. The frame's properties, playing, remote control and settings
// live in GXDeviceTiberne*.cpp files of their own: one class, one source file
// per area of the protocol.

#include "frame-link/GXDeviceTiberne.h"

#include "channels/GXChannel.h"
#include "channels/GXPlaylist.h"
#include "config/GXConfigurationManager.h"
#include "frame-link/GXFrameSocket.h"
#include "gxaddon/GXLog.h"
#include "playback/GXPlaybackManager.h"
#include "platform/ClockWait.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopThread.h"
#include "platform/Socket.h"

#include <chrono>

namespace {

// The cast truncates toward zero, so 1500 microseconds become 1 ms and anything under a
// millisecond becomes 0. openLinks() uses it for its socket time-out.
std::chrono::milliseconds toMilliseconds(pw::Clock::Duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

// A zero key would put a NUL character into the log line, so a space stands in for it. Other
// control codes, such as 0x0a, pass unchanged.
char printable(char key)
{
    return key ? key : ' ';
}

// The device thread is being stopped: a discovery or handshake gives up (on a
// test's clock, time no longer moves once the stop has begun).
bool threadStopping()
{
    // On a thread without a run loop there is no current loop and the answer is false. A discovery
    // running there ends only by its own conditions.
    const pw::RunLoopThread* loop = pw::RunLoopThread::current();
    return loop && loop->stopRequested();
}

} // namespace

GXDeviceTiberne::Ptr GXDeviceTiberne::create(GXFrameLinkContext::Ptr context)
{
    // The frame has to be owned by a shared_ptr: connect() calls shared_from_this() to keep it
    // alive for the reader thread, and that fails for a frame made any other way.
    return std::make_shared<GXDeviceTiberne>(std::move(context));
}

GXDeviceTiberne::GXDeviceTiberne(GXFrameLinkContext::Ptr context) : m_context(std::move(context))
{
    storeName(QStringLiteral("Tiberne"));
    if (pw::NotificationCenter* center = m_context->services.notificationCenter) {
        // Both callbacks capture a bare `this`, so they must not outlive the frame. The handles
        // are members for that reason, and the destructor resets them before anything else.
        m_playInfoObserver = pw::ObserverHandle(
            *center, center->addObserver(QString::fromLatin1(GXPlaybackManager::kNotificationPlayingChannelChanged),
                                         nullptr, [this](const pw::Notification&) { handlePlayInfoChanged(); }));
        m_settingsObserver = pw::ObserverHandle(
            *center, center->addObserver(QString::fromLatin1(GXConfigurationManager::kConfigurationModified), nullptr,
                                         [this](const pw::Notification& notice) { settingsModificationHandler(notice); }));
    }
}

GXDeviceTiberne::~GXDeviceTiberne()
{
    m_playInfoObserver.reset();
    m_settingsObserver.reset();
    {
        std::lock_guard lock(m_playerMutex);
        if (m_player)
            m_player->stop();
    }
    // The thread is moved out under m_readerMutex but joined after the lock is released. One of
    // join or detach has to happen, because destroying a std::thread that is still joinable ends
    // the whole process.
    std::thread reader;
    {
        std::lock_guard lock(m_readerMutex);
        m_terminateSocketHandler.store(true);
        reader = std::move(m_readerThread);
    }
    // The reader holds the frame alive, so a reader still present here is the
    // calling thread itself, on its way out.
    if (reader.joinable()) {
        if (reader.get_id() == std::this_thread::get_id())
            reader.detach();
        else
            reader.join();
    }
    std::lock_guard lock(m_socketLock);
    closeLinksLocked();
}

void GXDeviceTiberne::post(const char* name, pw::Dictionary userInfo) const
{
    // Without a notification centre the notification is dropped silently and the link works on as
    // usual.
    if (m_context->services.notificationCenter)
        m_context->services.notificationCenter->post(QString::fromLatin1(name), this, std::move(userInfo));
}

// Discovery

bool GXDeviceTiberne::enumTiberne(const GXFrameLinkContext::Ptr& context, const std::atomic<bool>& running,
                                  const std::function<void(const DiscoveryTable&)>& found)
{
    const GXFrameLinkOptions& options = context->options;
    GXConfigurationManager& configuration = *context->services.configuration;
    pw::Clock& clock = context->clock();
    const QString hostName = GXFrameDiscovery::hostName();
    const QByteArray identity = GXFrameDiscovery::applicationIdentity(configuration);
    const QStringList targets = GXFrameDiscovery::probeAddresses(configuration);
    // Keyed by sender address, which is also the duplicate check: a frame that answers several
    // probes is added and reported once.
    DiscoveryTable table;

    for (const GXFrameDiscovery::Adapter& adapter : GXFrameDiscovery::adapters(configuration)) {
        if (!running.load())
            break;
        GXFrameDiscovery::Session session;
        QString failedStep;
        GXLOG("Adapter IP: %s\n", adapter.address);
        if (!session.open(adapter, options.discoveryPort, &failedStep)) {
            if (failedStep == QLatin1String("socket"))
                GXLOG("socket error\n\r");
            else
                GXLOG("bind error:%d\n", pw::net::lastError());
            // A socket that can't be opened ends the whole discovery, not just this adapter's
            // turn. Frames found on earlier adapters have already been handed to `found`.
            return false;
        }
        GXFrameDiscovery::Session::Probing probing{GXFrameDiscovery::buildProbe(identity, hostName), targets,
                                                   options.discoveryPort, options.probeInterval,
                                                   options.probesPerAdapter, clock.now()};
        // Nothing in the loop body lowers probing.left; the loop relies on probeAndReceive() to
        // count the probes down. An empty wait comes back here too, so a stop is noticed after one
        // wait at the latest.
        while (probing.left > 0 && running.load() && !threadStopping()) {
            QByteArray datagram;
            QString sender;
            uint16_t senderPort = 0;
            const int got = session.probeAndReceive(clock, probing, options.discoveryWait, &datagram, &sender, &senderPort);
            if (got < 0) {
                GXLOG("select error:%d\n", pw::net::lastError());
                return false;
            }
            if (got == 0)
                continue;
            GXLOG("rc=%d, Received from [%s] => %c%c\n", int(datagram.size()), sender,
                  datagram.size() > 0 ? datagram[0] : ' ', datagram.size() > 1 ? datagram[1] : ' ');
            const auto reply = GXFrameDiscovery::parseReply(datagram);
            if (!reply || !session.acceptsSender(sender) || table.count(sender))
                continue;
            // Discovery only lists frames and pairs with none, so a '+' is answered with '-', the
            // same answer handshake() gives a frame it is not looking for. The frame is still
            // added to the table below.
            if (reply->status == '+') {
                GXLOG("Reply +$\n");
                session.sendTo(probing.probe, '-', sender, senderPort);
            }
            if (reply->status != '#' && reply->status != '+')
                continue;
            GXLOG("Add device: %@:%d\n", sender, int(senderPort));
            Ptr device = create(context);
            device->setAdapterIP(adapter.address);
            // The same mapping as in handshake() and checkAlive(): '#' is stored as 2 and '+' as
            // 3. Other statuses have been dropped above, so the two cases are enough.
            device->m_pairStatus.store(reply->status == '#' ? 2 : 3);
            device->setDevID(reply->devID);
            device->storeName(reply->name.isEmpty() ? QString::fromLatin1(GXFrameDiscovery::kDefaultFrameName)
                                                    : reply->name);
            device->setFwVersion(GXFrameDiscovery::firmwareText(reply->firmware));
            device->setDevIP(sender);
            table[sender] = device;
            found(table);
        }
    }
    GXLOG("Found %d devices\n", int(table.size()));
    return true;
}

// Probes from one adapter until this frame answers, refuses, or the probes run out. The frame is
// recognised by its device ID and not by its address, so it is found again after its IP address
// has changed; the new address is stored for openLinks().
GXDeviceTiberne::HandshakeResult GXDeviceTiberne::handshake(const GXFrameDiscovery::Adapter& adapter)
{
    const GXFrameLinkOptions& options = m_context->options;
    GXConfigurationManager& configuration = *m_context->services.configuration;
    pw::Clock& clock = m_context->clock();

    GXFrameDiscovery::Session session;
    QString failedStep;
    GXLOG("Adapter IP: %@\n", adapter.address);
    if (!session.open(adapter, options.discoveryPort, &failedStep)) {
        GXLOG("%@", failedStep == QLatin1String("socket") ? QStringLiteral("Failed to create socket.")
                                                          : QStringLiteral("Failed to bind socket."));
        return HandshakeResult::NoAnswer;
    }
    GXFrameDiscovery::Session::Probing probing{
        GXFrameDiscovery::buildProbe(GXFrameDiscovery::applicationIdentity(configuration), GXFrameDiscovery::hostName()),
        GXFrameDiscovery::probeAddresses(configuration), options.discoveryPort, options.probeInterval,
        options.probesPerAdapter, clock.now()};
    for (;;) {
        if (probing.left == 0 || threadStopping())
            return HandshakeResult::NoAnswer;
        QByteArray datagram;
        QString sender;
        uint16_t senderPort = 0;
        const int got = session.probeAndReceive(clock, probing, options.handshakeWait, &datagram, &sender, &senderPort);
        // A failed wait counts as no answer, so connect() can still try the next adapter.
        if (got < 0) {
            GXLOG("select error:%d\n", pw::net::lastError());
            GXLOG("Failed to select socket.");
            return HandshakeResult::NoAnswer;
        }
        if (got == 0)
            continue;
        const auto reply = GXFrameDiscovery::parseReply(datagram);
        if (!reply)
            continue;
        GXLOG("Response from device [%@], %@ : %c%c\n", sender, reply->devID, reply->status, '$');
        if (!session.acceptsSender(sender))
            continue;
        const bool itIsThisFrame = reply->devID == devID();
        // Only this frame's own '-' is a refusal, and it makes connect() give up at once. A '-'
        // from another frame on the network says nothing about this one and is skipped.
        if (reply->status == '-') {
            if (itIsThisFrame)
                return HandshakeResult::Refused;
            continue;
        }
        if (reply->status != '#' && reply->status != '+')
            continue;
        // Each frame that answers '#' or '+' gets a reply: '+' for the one being connected, '-'
        // for the others, after which probing goes on.
        const char answer = itIsThisFrame ? '+' : '-';
        GXLOG("Reply %c$\n", answer);
        session.sendTo(probing.probe, answer, sender, senderPort);
        if (answer == '-')
            continue;

        GXLOG("Connecting [%@]...\n", sender);
        session.close();
        // Stored before the firmware check, so a frame with unsupported firmware still shows its
        // present address and version. The adapter is kept too, and the next connect() then tries
        // that adapter alone.
        setAdapterIP(adapter.address);
        m_pairStatus.store(reply->status == '#' ? 2 : 3);
        setFwVersion(GXFrameDiscovery::firmwareText(reply->firmware));
        setDevIP(sender);
        // Answering NoAnswer instead of Refused lets connect() go on to the adapters left, if any,
        // and otherwise end as Disconnected. The reason reaches observers through the notification
        // posted here.
        if (!GXFrameDiscovery::firmwareSupported(reply->firmware)) {
            post(kDeviceFirmwareNotSupported,
                 {{QStringLiteral("message"), QStringLiteral("FirmwareNotSupported")}, {QStringLiteral("name"), name()}});
            setShouldEndAutoReconnect(true);
            GXLOG("Firmware Error: %@", QStringLiteral("Unsupported firmware version."));
            return HandshakeResult::NoAnswer;
        }
        return HandshakeResult::Accepted;
    }
}

// Connection

bool GXDeviceTiberne::connect()
{
    // A frame that is connecting, connected or syncing is left as it is: the call returns false
    // and posts nothing.
    if (status() != Disconnected)
        return false;
    // After a short loss the remote's browsing state is kept, so the user carries on where they
    // were. It is cleared only when a loss date exists and lies further back than the lifetime;
    // the date is set by socketHandler() when a link breaks unasked.
    if (const auto lost = dateOfLossConnection();
        lost && m_context->clock().now() - *lost > m_context->options.browsingStateLifetime) {
        m_mode.store(0);
        setCurrentPlaylist(nullptr);
        setCurrentChannel(nullptr);
        setCurrentAlbum(nullptr);
    }
    // After a lost link the old reader has finished but its std::thread is still joinable. It has
    // to be joined here, because assigning a new thread to m_readerThread while the old one is
    // joinable would terminate the process.
    terminateSocketHandler();
    setStatus(Connecting);
    post(kDeviceConnecting);

    GXConfigurationManager& configuration = *m_context->services.configuration;
    std::vector<GXFrameDiscovery::Adapter> adapters;
    if (const QString known = adapterIP(); !known.isEmpty())
        adapters.push_back(GXFrameDiscovery::adapterFor(known, configuration));
    else
        adapters = GXFrameDiscovery::adapters(configuration);

    for (const GXFrameDiscovery::Adapter& adapter : adapters) {
        if (threadStopping())
            break;
        const HandshakeResult result = handshake(adapter);
        if (result == HandshakeResult::Refused) {
            setStatus(Disconnected);
            post(kDeviceConnectingFinished);
            return false;
        }
        if (result == HandshakeResult::NoAnswer)
            continue;
        if (!openLinks())
            continue;
        const char* failure = nullptr;
        // Both calls only send requests on the command link. The answers arrive on the request
        // link and wait in its socket buffer until the reader thread starts below.
        if (!getDeviceProperty())
            failure = "Can not get device property.";
        else if (!getGeneralProperty())
            failure = "Can not get general property.";
        if (failure) {
            std::lock_guard lock(m_socketLock);
            closeLinksLocked();
            GXLOG("Socket Error: %s\n", failure);
            continue;
        }
        // Set before the reader starts. The reader writes Disconnected when the link breaks, and a
        // Connected written afterwards would cover up a link that broke at once.
        setStatus(Connected);
        {
            std::lock_guard lock(m_readerMutex);
            // terminateSocketHandler() leaves the flag set, and a new reader would stop
            // immediately if it were not cleared. Holding m_readerMutex until the thread is stored
            // keeps another thread from seeing a half-made reader.
            m_terminateSocketHandler.store(false);
            m_readerSocket = m_socket1.load();
            const int sock = m_readerSocket;
            // The reader gets the descriptor by value, since m_socket1 may change under it. If the
            // link was already closed the value is -1: the loop is skipped and the loss is
            // reported as usual. The captured `self` keeps the frame alive for the thread's whole
            // run.
            m_readerThread = std::thread([self = std::static_pointer_cast<GXDeviceTiberne>(shared_from_this()), sock] {
                self->socketHandler(sock);
            });
        }
        post(kDeviceConnectingFinished);
        GXLOG("device connected\n");
        return true;
    }
    setStatus(Disconnected);
    post(kDeviceConnectingFinished);
    return false;
}

bool GXDeviceTiberne::openLinks()
{
    const GXFrameLinkOptions& options = m_context->options;
    const auto timeOut = toMilliseconds(options.socketTimeOut);
    const QString address = devIP();
    // Held over all attempts for both links, so no command can slip in while only one link is up.
    // The price is that other users of the lock wait through every time-out and retry.
    std::lock_guard lock(m_socketLock);
    // Each link has its own count of attempts. With connectAttempts at 3, the first two failures
    // are logged as retries and the third returns false.
    for (int attempt = 1;; ++attempt) {
        const int fd = pw::net::tcpConnect(address, options.linkPort, timeOut, timeOut);
        if (fd >= 0) {
            m_socket1.store(fd);
            break;
        }
        // The error text is taken before closeLinksLocked(), because closing a socket may
        // overwrite the last error.
        const QString reason = pw::net::errorText(pw::net::lastError());
        closeLinksLocked();
        if (attempt >= options.connectAttempts) {
            GXLOG("Socket Error: Failed to establish socket 1. error: %s", reason);
            return false;
        }
        GXLOG("Failed to establish socket 1. error: %s, retry...", reason);
    }
    for (int attempt = 1;; ++attempt) {
        const int fd = pw::net::tcpConnect(address, options.linkPort, timeOut, timeOut);
        if (fd >= 0) {
            m_socket2.store(fd);
            // Counted only when both links are up. A wait for an answer that began on an earlier
            // link sees the number move and ends, as its answer can't come on the new one.
            m_linkGeneration.fetch_add(1);
            return true;
        }
        const QString reason = pw::net::errorText(pw::net::lastError());
        if (attempt >= options.connectAttempts) {
            closeLinksLocked();
            GXLOG("Socket Error: Failed to establish socket 2. error: %s", reason);
            return false;
        }
        GXLOG("Failed to establish socket 2. error: %s, retry...", reason);
    }
}

void GXDeviceTiberne::closeLinksLocked()
{
    // The caller must hold m_socketLock. Swapping in -1 before closing means that isLinkOpen(),
    // which reads without the lock, never sees a descriptor number the system may already have
    // given to something else. It also makes a second call harmless, as it finds -1.
    if (const int fd = m_socket1.exchange(-1); fd >= 0) {
        GXLOG("close socket1\n");
        pw::net::close(fd);
    }
    if (const int fd = m_socket2.exchange(-1); fd >= 0) {
        GXLOG("close socket2\n");
        pw::net::close(fd);
    }
    // No answer comes on a closed link: whoever waits for one stops waiting.
    m_poolChanged.notify_all();
}

void GXDeviceTiberne::terminateSocketHandler()
{
    std::thread reader;
    int readerSocket = -1;
    {
        std::lock_guard lock(m_readerMutex);
        // Not joinable means that no reader was started or that another caller has already taken
        // it. Because the thread is moved out under the lock, just one caller joins it.
        if (!m_readerThread.joinable())
            return;
        m_terminateSocketHandler.store(true);
        reader = std::move(m_readerThread);
        readerSocket = std::exchange(m_readerSocket, -1);
    }
    if (reader.get_id() == std::this_thread::get_id()) {
        // A handler on the reader itself ended the link: the loop sees the flag.
        reader.detach();
        return;
    }
    {
        // Wake the reader from its wait; the descriptor is still this link's
        // as long as the reader has not closed it (it closes under this lock).
        std::lock_guard lock(m_socketLock);
        if (readerSocket >= 0 && m_socket1.load() == readerSocket)
            pw::net::shutdownBoth(readerSocket);
    }
    // Joined with neither lock held: the reader takes m_socketLock to close the links on its way
    // out, and waiting for it under that lock would deadlock.
    reader.join();
}

bool GXDeviceTiberne::disconnect()
{
    // This raises the stop flag while a reader exists, so the reader leaves without recording a
    // loss date or posting kDeviceConnectionBroken.
    terminateSocketHandler();
    {
        std::lock_guard lock(m_socketLock);
        // A stopped reader has closed both links already. This covers the cases where no reader
        // ran or where the call comes from the reader itself, which is then still in its loop.
        closeLinksLocked();
    }
    setStatus(Disconnected);
    return true;
}

bool GXDeviceTiberne::unpair()
{
    GXLOG("unpair\n");
    if (!isLinkOpen())
        return false;
    GXItemHead head = GXItemHead::withMode(MODE_SET_KEY_ACTION);
    head.key = kKeyUnpair;
    // exchange() takes m_socketLock itself, and the mutex is not recursive, so it must not be held
    // here. Unless the link was already closed, the link is ended whatever the frame answers; only
    // a confirmation gives true.
    const int result = exchange(command("unpair", head));
    if (result == kLinkClosed)
        return false;
    // The socket lock is free again: the reader takes it on its way out.
    setStatus(Disconnected);
    terminateSocketHandler();
    {
        std::lock_guard lock(m_socketLock);
        closeLinksLocked();
    }
    setStatus(Disconnected);
    return result == kConfirmAccepted;
}

bool GXDeviceTiberne::checkAlive()
{
    GXLOG("checkAlive");
    const QByteArray packet = gxframe::hostPacket(GXItemHead::withMode(MODE_PING),
                                                  GXFrameDiscovery::applicationIdentity(*m_context->services.configuration));
    uint8_t answer[2] = {0, 0};
    {
        std::lock_guard lock(m_socketLock);
        const int fd = m_socket2.load();
        if (fd < 0)
            return false;
        // Old bytes are drained first, so that the two bytes read below belong to this ping.
        gxframe::cleanPipe(fd);
        if (gxframe::sendAll(fd, packet) < size_t(packet.size()))
            return false;
        bool readable = false;
        // The waits add up while m_socketLock is held: three waits of one second would keep every
        // command out for up to three seconds.
        for (int wait = 0; wait < m_context->options.keepAliveWaits && !readable; ++wait) {
            const int rc = gxframe::pollReadable(fd, m_context->clock(), m_context->options.keepAliveWait);
            if (rc < 0) {
                GXLOG("select error:%d\n", pw::net::lastError());
                return false;
            }
            if (rc == 0)
                GXLOG("no data received\n");
            readable = rc > 0;
        }
        if (!readable || gxframe::readn(fd, answer, 2) < 2)
            return false;
    }
    // The first byte sets the pair status even when the result is false. For example "#$" stores 2
    // and returns false, and only "+$" counts as alive. If no whole answer came, the status stays
    // as it was.
    switch (answer[0]) {
    case '=':
        m_pairStatus.store(0);
        break;
    case '#':
        m_pairStatus.store(2);
        break;
    case '+':
        m_pairStatus.store(3);
        break;
    default:
        m_pairStatus.store(1);
        break;
    }
    return answer[0] == '+' && answer[1] == '$';
}

// Reader thread

void GXDeviceTiberne::socketHandler(int sock)
{
    const GXFrameLinkOptions& options = m_context->options;
    // Counts empty waits in a row. Say the keep-alive limit is 5 and the loss limit 8: the fifth
    // empty wait sends a ping, a failed one leaves the count standing, so the sixth and seventh
    // ping again, and a failure at the eighth ends the link. A good answer or any incoming data
    // starts again from 0.
    int idle = 0;
    while (!m_terminateSocketHandler.load() && sock != -1) {
        // The try block sits inside the loop, so an exception thrown while handling one packet is
        // logged and the reader goes on with the next.
        try {
            const int ready = gxframe::pollReadable(sock, m_context->clock(), options.readerWait);
            if (ready < 0) {
                GXLOG("select error:%d\n", pw::net::lastError());
                GXLOG("Fatal: %s\n", "Socket select error");
                break;
            }
            if (ready == 0) {
                // Checked again after the wait, so that no keep-alive is sent on a link that is
                // being ended.
                if (m_terminateSocketHandler.load())
                    break;
                ++idle;
                if (idle >= options.idleWaitsBeforeKeepAlive) {
                    if (checkAlive()) {
                        idle = 0;
                    } else if (idle >= options.idleWaitsBeforeLoss) {
                        GXLOG("Fatal: %s\n", "CheckAlive Failed");
                        break;
                    }
                }
                continue;
            }
            idle = 0;
            char lead = 0;
            // The socket was reported readable, so reading 0 bytes means that the frame has closed
            // its end.
            if (gxframe::readn(sock, &lead, 1) == 0) {
                GXLOG("Fatal: %s\n", "recv 0");
                break;
            }
            // Bytes in front of a lead byte are skipped one per pass, which brings the reader back
            // into step after leftovers.
            if (lead != GXItemHead::kLeadByte)
                continue;
            uint8_t bytes[GXItemHead::kSize];
            const int got = gxframe::readn(sock, bytes, sizeof(bytes));
            if (got == 0) {
                GXLOG("recv error:%d\n", pw::net::lastError());
                GXLOG("Fatal: %s\n", "recv hdr error");
                break;
            }
            if (got < int(sizeof(bytes)))
                continue;
            const GXItemHead head = GXItemHead::decode(bytes);
            GXLOG("++++++++++++\n");
            GXLOG("socketHandler received: mode=%d, type=%d, key=%c, pages=%d, page_index=%d, cur_index=%d, datalen=%d\n",
                  int(head.mode), int(head.type), printable(head.key), int(head.pages), int(head.page_index),
                  int(head.cur_index), head.datalen);
            GXLOG("++++++++++++\n");
            if (dispatch(sock, head) == Dispatch::EndLink)
                break;
        } catch (const std::exception& e) {
            GXLOG("%@\n", e);
        }
    }
    {
        // Closed before the status changes and the notification goes out, so that an observer
        // which reacts by reconnecting doesn't meet the old descriptors.
        std::lock_guard lock(m_socketLock);
        closeLinksLocked();
    }
    // With the flag set the end was asked for, and whoever asked sets the status. Otherwise it is
    // a loss, and its date decides in connect() whether the browsing state is kept.
    if (!m_terminateSocketHandler.load()) {
        GXLOG("Loss device connection.");
        setDateOfLossConnection(m_context->clock().now());
        setStatus(Disconnected);
        post(kDeviceConnectionBroken);
    }
}

std::optional<QByteArray> GXDeviceTiberne::readPacketData(int sock, const GXItemHead& head, bool* endLink)
{
    *endLink = false;
    // Checked before reading, because the 32-bit length comes from the network and could otherwise
    // ask for up to 4 GiB.
    if (head.datalen > m_context->options.maxFrameDataLength) {
        GXLOG("The frame announced %u data bytes for mode %d, more than any packet carries; the link ends",
              head.datalen, int(head.mode));
        *endLink = true;
        return std::nullopt;
    }
    QByteArray data = gxframe::readBytes(sock, head.datalen);
    // A short read leaves endLink false, so the caller can tell a dropped packet from a broken
    // stream. If the link is really gone, the reader finds out at its next read.
    if (uint32_t(data.size()) < head.datalen) {
        GXLOG("The frame sent %d of %u data bytes for mode %d; the packet is dropped", int(data.size()), head.datalen,
              int(head.mode));
        return std::nullopt;
    }
    return data;
}

GXDeviceTiberne::Dispatch GXDeviceTiberne::dispatch(int sock, const GXItemHead& head)
{
    switch (head.mode) {
    case MODE_LIST:
        GXLOG("MODE_LIST\n");
        m_mode.store(0);
        return handleModeListRequest(sock, head);
    case MODE_SLIDE: {
        GXLOG("MODE_SLIDE\n");
        m_mode.store(1);
        // The ID follows the head in the stream and must be taken out whole before anything else
        // is read; without it the link ends.
        const auto slideID = readSlideID(sock);
        return slideID ? handleModeSlideRequest(sock, head, *slideID) : Dispatch::EndLink;
    }
    case MODE_F_SIZE: {
        GXLOG("MODE_F_SIZE");
        const auto slideID = readSlideID(sock);
        if (!slideID)
            return Dispatch::EndLink;
        m_mode.store(3);
        return handleModeFSizeRequest(head, *slideID);
    }
    case MODE_SET_FILE_SYNC:
        GXLOG("MODE_SET_FILE_SYNC\n");
        return handleTransferControl(head);
    case MODE_PING:
        GXLOG("MODE_PING\n");
        if (head.key == 'y') {
            if (auto* playback = m_context->services.playback)
                playback->pause();
        }
        return Dispatch::Continue;
    default:
        break;
    }
    // The answers and the modes that carry nothing for the host: a handler of
    // the packet's data, or none.
    using Handler = Dispatch (GXDeviceTiberne::*)(int, const GXItemHead&);
    struct ModeHandler {
        uint8_t mode;
        const char* name; // logged as the packet comes; null: not logged
        Handler handle;
    };
    // A null handler means the packet is recognised and needs no action beyond the log. To support
    // another mode, add a row here; the switch above is for modes that set the screen state or
    // need special reading.
    static constexpr ModeHandler kHandlers[] = {
        {MODE_THUMB, "MODE_THUMB", nullptr},
        {MODE_SET_TIME_SYNC, "MODE_SET_TIME_SYNC", nullptr},
        {MODE_SET_PACKET, "MODE_SET_PACKET", &GXDeviceTiberne::handleGeneralInfoPacket},
        {MODE_GET_DEVICE_INFO, "MODE_GET_DEVICE_INFO", &GXDeviceTiberne::handleDeviceInfoPacket},
        {MODE_GET_CARD_INFO, "MODE_GET_CARD_INFO", &GXDeviceTiberne::handleCardInfoPacket},
        {MODE_GET_KEY_ACTION, "MODE_GET_KEY_ACTION", &GXDeviceTiberne::handleFrameEvent},
        {MODE_GET_CHANNEL_INFO, "MODE_GET_CHANNEL_INFO", &GXDeviceTiberne::handleChannelInfoPacket},
        {MODE_STOP_GET_GALLERY_SIZE, "MODE_STOP_GET_GALLERY_SIZE", nullptr},
        {MODE_START_SYNC, "MODE_START_SYNC", &GXDeviceTiberne::handleStarSyncPacket},
        {MODE_GET_FILELIST, "MODE_GET_FILELIST", &GXDeviceTiberne::handleGetFileListPacket},
        {MODE_DELETE_CHANNEL, "MODE_DELETE_CHANNEL", &GXDeviceTiberne::handleDeleteAnswerPacket},
        {MODE_DELETE_ALBUM, "MODE_DELETE_ALBUM", &GXDeviceTiberne::handleDeleteAnswerPacket},
        {MODE_GET_GALLERY_SIZE, nullptr, &GXDeviceTiberne::handleGalleryAnswerPacket},
        {MODE_DELETE_GALLERY, nullptr, &GXDeviceTiberne::handleGalleryAnswerPacket},
        {MODE_COPY_GALLERY, nullptr, &GXDeviceTiberne::handleGalleryAnswerPacket},
    };
    for (const ModeHandler& h : kHandlers) {
        if (h.mode != head.mode)
            continue;
        if (h.name)
            GXLOG("%s\n", h.name);
        return h.handle ? (this->*h.handle)(sock, head) : Dispatch::Continue;
    }
    // A mode found in neither place is ignored, and the link stays up.
    return Dispatch::Continue;
}

std::optional<QString> GXDeviceTiberne::readSlideID(int sock)
{
    char id[kSlideIDSize];
    if (gxframe::readn(sock, id, sizeof(id)) < int(sizeof(id))) {
        // A cut ID is never acted on: the link broke in the middle of it.
        GXLOG("recv error:%d\n", pw::net::lastError());
        return std::nullopt;
    }
    return QString::fromUtf8(gxframe::textField(id, sizeof(id)));
}

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleTransferControl(const GXItemHead& head)
{
    // The same key means different things by type: 'y' pauses under type 0 and stops under type 1,
    // while 'p' only logs a start under type 0 and resumes under type 1.
    if (head.type == 0) {
        if (head.key == 'y') {
            GXLOG("Pause Sync\n");
            m_shouldPauseSync.store(true);
        } else if (head.key == 'p' || head.key == 0) {
            GXLOG("Start Sync\n");
        } else {
            GXLOG("Unknown state\n");
        }
    } else if (head.type == 1) {
        if (head.key == 'p') {
            GXLOG("Resume Sync\n");
            m_shouldPauseSync.store(false);
        } else if (head.key == 'y') {
            GXLOG("Stop Sync\n");
            // The flag is set before the waiters are woken, so a transfer waiting for an answer
            // finds it when it looks again. Pausing wakes nobody.
            m_shouldEndSync.store(true);
            m_poolChanged.notify_all();
        } else {
            GXLOG("Unknown state\n");
        }
    }
    return Dispatch::Continue;
}

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleFrameEvent(int sock, const GXItemHead& head)
{
    // A card change is told by page_index alone and is tested first, so the key of such a packet
    // is not looked at.
    if (head.page_index == 4) {
        GXLOG("Device Card Change\n");
        getDeviceProperty();
        return Dispatch::Continue;
    }
    switch (head.key) {
    case 'z':
        if (auto* playback = m_context->services.playback)
            playback->toggleSlideShow();
        break;
    case 'W':
        GXLOG("Device Setting Change\n");
        syncSettingsFromDevice();
        getGeneralProperty();
        break;
    case 'A': {
        GXLOG("Device Rotate\n");
        const auto slideID = readSlideID(sock);
        if (!slideID)
            return Dispatch::EndLink;
        const QString contentID = *slideID;
        // This only asks for fresh properties. The answer is read by this same thread, so it can't
        // be handled until this method has returned, and waiting for it here would never end.
        getDeviceProperty();
        GXLOG("rotate: %s\n", contentID);
        // Until that answer arrives, the stored orientation is turned over by hand, so that the
        // reload below works with the new one. A missing "rotated" counts as false and becomes
        // true.
        updateDeviceProperty([](const pw::Value& property) {
            pw::Dictionary changed = property.dictionary() ? *property.dictionary() : pw::Dictionary();
            changed[QStringLiteral("rotated")] = !property.boolForKey(QStringLiteral("rotated")).value_or(false);
            return pw::Value(std::move(changed));
        });
        if (auto* playback = m_context->services.playback)
            playback->reloadWithContentID(contentID);
        break;
    }
    default:
        break;
    }
    return Dispatch::Continue;
}

// Command exchange

GXDeviceTiberne::Command GXDeviceTiberne::command(const char* name, GXItemHead head, const QByteArray& data)
{
    Command c;
    c.name = name;
    c.packet = gxframe::hostPacket(head, data);
    return c;
}

int GXDeviceTiberne::exchange(const Command& c)
{
    // The header starts after the one lead byte. Its data length is needed only to tell at which
    // step a cut send stopped.
    const uint32_t dataLength = GXItemHead::decode(c.packet.mid(1, int(GXItemHead::kSize))).datalen;
    int result = kSendFailed;
    // Held over all attempts, from the drain to the confirmation. Callbacks in the command run
    // under it too, so they must not start another exchange or close the link: the mutex is not
    // recursive and the thread would block itself.
    std::lock_guard lock(m_socketLock);
    for (int attempt = 0; attempt < std::max(1, c.attempts); ++attempt) {
        const int fd = m_socket2.load();
        if (fd < 0) {
            if (c.logFailures)
                GXLOG("%s: %s", c.name, "Socket is closed.");
            // Retrying can't help here, as only openLinks() opens a link and it needs this lock.
            return kLinkClosed;
        }
        // Whatever an earlier exchange left unread is not this command's answer.
        gxframe::cleanPipe(fd);
        const size_t sent = gxframe::sendAll(fd, c.packet);
        // Runs only if the first attempt sent the whole packet. If that attempt was cut short, a
        // later one that succeeds doesn't run it, so the caller can't count on it having happened.
        if (c.meanwhile && attempt == 0 && sent == size_t(c.packet.size()))
            c.meanwhile();
        if (sent < size_t(c.packet.size())) {
            // Turns the count of bytes sent into an index for `reasons`. With a header of H bytes
            // and 5 data bytes, 0 sent gives 0 (lead byte), 1 to H gives 1 (header), H+1 to H+5
            // gives 2 (data), and H+6 gives 3 (terminator).
            const size_t step = sent < 1 ? 0 : sent < 1 + GXItemHead::kSize ? 1
                              : sent < 1 + GXItemHead::kSize + dataLength ? 2 : 3;
            if (c.logFailures)
                GXLOG("%s: %s", c.name, c.reasons[step]);
            result = kSendFailed;
            continue;
        }
        // The frame sends this answer ahead of its confirmation, so it must be read first. After a
        // failure, whatever is left of it is drained at the start of the next attempt.
        if (c.immediateAnswer && !c.immediateAnswer(fd)) {
            if (c.logFailures)
                GXLOG("%s: %s", c.name, c.answerReason);
            result = kSendFailed;
            continue;
        }
        const int confirmation = gxframe::confirm_frame_received(fd);
        if (confirmation == kConfirmAccepted)
            return kConfirmAccepted;
        if (c.logFailures)
            GXLOG("%s: %s", c.name, c.reasons[4]);
        // A negative confirmation is retried like a failed send, and the caller gets the result of
        // the last attempt. With three attempts, -12 twice and then an acceptance returns
        // kConfirmAccepted.
        result = confirmation;
    }
    return result;
}

// Command pool (the waits: GXDeviceTiberneSync.cpp)

std::optional<pw::Dictionary> GXDeviceTiberne::peekAsyncCmdResult(const QString& commandID) const
{
    std::lock_guard lock(m_poolLock);
    const auto it = m_asyncCmdPool.find(commandID);
    // The pool keeps an empty entry for a command that is still waiting for its answer. Such an
    // entry and an unknown ID both come back as nothing, so the caller can't tell them apart. The
    // entry stays in the pool.
    if (it == m_asyncCmdPool.end())
        return std::nullopt;
    return it->second;
}

// Browsing state

void GXDeviceTiberne::setCurrentAlbum(const GXAlbum::Ptr& album)
{
    // No album is stored as a null string, and currentAlbum() tests for null, not for empty.
    m_currentAlbumID.set(album ? album->albumID() : QString());
}

GXAlbum::Ptr GXDeviceTiberne::currentAlbum() const
{
    const auto channel = currentChannel();
    const QString albumID = m_currentAlbumID.get();
    if (!channel || albumID.isNull())
        return nullptr;
    // Only the ID is kept, and the album is looked up in the current channel on each call. After a
    // change of channel, an old ID is therefore searched for in the new channel.
    return channel->findAlbumByAlbumID(albumID);
}
