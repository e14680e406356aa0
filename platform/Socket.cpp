/*
 * Wraps the POSIX socket calls so that callers pass QString addresses, host-order ports and
 * milliseconds. Addresses come in through parseIpv4() and toSockaddr(), which puts them in network
 * order, and go out through formatIpv4(). A client starts with tcpConnect(), a server with
 * tcpListen() and then acceptConnection(); both exchange bytes with send() and receive() on a
 * plain descriptor that the caller must close(). The data calls and waits start again after EINTR,
 * and the cause of a failure travels only through errno, which lastError() reads.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pw::net {

namespace {

bool toSockaddr(const QString& address, uint16_t port, sockaddr_in* out)
{
    const auto parsed = parseIpv4(address);
    if (!parsed)
        return false;
    std::memset(out, 0, sizeof(*out));
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    out->sin_addr.s_addr = htonl(*parsed);
    return true;
}

timeval toTimeval(Milliseconds ms)
{
    timeval tv{};
    tv.tv_sec = time_t(ms.count() / 1000);
    // tv_usec must stay below one million, so only the rest after whole seconds goes here: 1500 ms
    // gives 1 s and 500000 us.
    tv.tv_usec = suseconds_t((ms.count() % 1000) * 1000);
    return tv;
}

int pollTimeout(Milliseconds ms)
{
    // poll() takes a negative time-out as "wait for ever"; a negative time here only looks, as 0
    // does.
    if (ms.count() <= 0)
        return 0;
    // Without the cap, 3000000000 ms would turn into a negative int and poll() would never time
    // out.
    return ms.count() > 0x7fffffff ? 0x7fffffff : int(ms.count());
}

} // namespace

std::vector<Ipv4Interface> ipv4Interfaces()
{
    std::vector<Ipv4Interface> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read. An interface with several IPv4 addresses gives one entry for each.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP))
            continue;
        Ipv4Interface entry;
        entry.name = QString::fromLocal8Bit(it->ifa_name);
        entry.address = formatIpv4(ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr));
        // Without a netmask the entry counts as a single host, so code that works out a subnet
        // from it gets that one address.
        entry.netmask = it->ifa_netmask
                            ? formatIpv4(ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr))
                            : QStringLiteral("255.255.255.255");
        entry.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        result.push_back(entry);
    }
    freeifaddrs(list);
    return result;
}

std::optional<uint32_t> parseIpv4(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    in_addr addr{};
    if (bytes.isEmpty() || inet_pton(AF_INET, bytes.constData(), &addr) != 1)
        return std::nullopt;
    return ntohl(addr.s_addr);
}

QString formatIpv4(uint32_t address)
{
    in_addr addr{};
    addr.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr, text, sizeof(text));
    return QString::fromLatin1(text);
}

int lastError()
{
    // errno belongs to the calling thread and the next system call may change it, so read it
    // straight after the failure.
    return errno;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int udpSocket(bool broadcast)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (broadcast) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    }
    return fd;
}

bool bindIpv4(int fd, const QString& address, uint16_t port, bool reuseAddress)
{
    sockaddr_in addr{};
    if (!toSockaddr(address, port, &addr)) {
        // toSockaddr() leaves errno alone when the text is no address; without this the caller
        // would read the error of some earlier call.
        errno = EINVAL;
        return false;
    }
    if (reuseAddress) {
        const int on = 1;
        // Has to come before bind(), which is where the option counts: it lets a server take its
        // port again while old connections linger in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    return ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
}

ssize_t sendTo(int fd, const void* data, size_t size, const QString& address, uint16_t port)
{
    sockaddr_in addr{};
    if (!toSockaddr(address, port, &addr)) {
        errno = EINVAL;
        return -1;
    }
    ssize_t rc;
    do {
        rc = ::sendto(fd, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    } while (rc < 0 && errno == EINTR);
    return rc;
}

ssize_t receiveFrom(int fd, void* buffer, size_t capacity, QString* fromAddress, uint16_t* fromPort)
{
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    ssize_t rc;
    do {
        // A datagram longer than `capacity` is cut and its rest is lost. A result of 0 is an empty
        // datagram, not an end, so the sender is filled in for it too.
        rc = ::recvfrom(fd, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&from), &length);
    } while (rc < 0 && errno == EINTR);
    if (rc >= 0) {
        if (fromAddress)
            *fromAddress = formatIpv4(ntohl(from.sin_addr.s_addr));
        if (fromPort)
            *fromPort = ntohs(from.sin_port);
    }
    return rc;
}

bool setTimeOuts(int fd, Milliseconds send, Milliseconds receive)
{
    const timeval s = toTimeval(send);
    const timeval r = toTimeval(receive);
    // The receive time-out is tried only once the send time-out has been accepted.
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &s, sizeof(s)) == 0
        && setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof(r)) == 0;
}

bool setLingerOff(int fd)
{
    linger l{};
    // With lingering off, closing returns at once and the system goes on sending what is still
    // queued.
    l.l_onoff = 0;
    l.l_linger = 0;
    return setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l)) == 0;
}

bool setNoDelay(int fd, bool on)
{
    const int value = on ? 1 : 0;
    return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value)) == 0;
}

int tcpConnect(const QString& address, uint16_t port, Milliseconds sendTimeOut, Milliseconds receiveTimeOut)
{
    sockaddr_in addr{};
    if (!toSockaddr(address, port, &addr)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    setLingerOff(fd);
    setTimeOuts(fd, sendTimeOut, receiveTimeOut);
    int rc;
    do {
        // When the send time-out runs out first, connect() fails with EINPROGRESS, which the
        // caller then finds in errno.
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    } while (rc < 0 && errno == EINTR);
    if (rc != 0) {
        // Closing may overwrite errno, so the reason of the failed connect is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int tcpListen(const QString& address, uint16_t port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The address is checked only after the socket exists, so a bad one also comes through here,
    // with EINVAL, and the descriptor is closed. listen() runs only on a bound socket.
    if (!bindIpv4(fd, address, port, true) || ::listen(fd, backlog) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int acceptConnection(int listenFd, QString* peerAddress)
{
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    int fd;
    do {
        // accept4() sets close-on-exec in the same step, leaving no moment in which another
        // thread's fork and exec could inherit the connection.
        fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && peerAddress)
        *peerAddress = formatIpv4(ntohl(from.sin_addr.s_addr));
    return fd;
}

bool socketPair(int fds[2])
{
    return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0;
}

std::optional<uint16_t> localPort(int fd)
{
    sockaddr_in addr{};
    socklen_t length = sizeof(addr);
    // After binding to port 0 this tells which port the system chose. An IPv4 socket not yet bound
    // reports 0, and one from socketPair() has no port, so it gives nothing.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0 || addr.sin_family != AF_INET)
        return std::nullopt;
    return ntohs(addr.sin_port);
}

int waitReadable(int fd, Milliseconds timeOut)
{
    // poll() skips negative descriptors, so a closed one would look like a time-out instead of a
    // failure.
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    pollfd p{};
    p.fd = fd;
    p.events = POLLIN;
    int rc;
    do {
        rc = ::poll(&p, 1, pollTimeout(timeOut));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return -1;
    if (rc == 0)
        return 0;
    // poll() counts a descriptor that is not open as ready, so its result of 1 must be turned into
    // a failure here.
    if (p.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    return 1; // readable, hung up or failed: a read tells which
}

// Negative entries are skipped by poll(): with {5, -1, 7} and only 7 readable, `ready` becomes {7}
// and the result is 1. An empty list just waits out the time.
int waitReadable(const std::vector<int>& fds, Milliseconds timeOut, std::vector<int>* ready)
{
    std::vector<pollfd> polls;
    for (int fd : fds) {
        pollfd p{};
        p.fd = fd;
        p.events = POLLIN;
        polls.push_back(p);
    }
    int rc;
    do {
        rc = ::poll(polls.data(), polls.size(), pollTimeout(timeOut));
    } while (rc < 0 && errno == EINTR);
    if (ready) {
        // Cleared after a time-out or failure as well, so no descriptor of an earlier call stays
        // in it.
        ready->clear();
        for (const pollfd& p : polls)
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                ready->push_back(p.fd);
    }
    return rc < 0 ? -1 : (rc == 0 ? 0 : 1);
}

ssize_t receive(int fd, void* buffer, size_t size)
{
    ssize_t rc;
    do {
        rc = ::recv(fd, buffer, size, 0);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

ssize_t send(int fd, const void* data, size_t size)
{
    ssize_t rc;
    do {
        // A peer that has gone gives -1 with EPIPE. The count may be short: if 600 of 1000 bytes
        // went out, the caller has to send the other 400.
        rc = ::send(fd, data, size, MSG_NOSIGNAL);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

void shutdownBoth(int fd)
{
    // The descriptor stays open and keeps its number, so it still needs close() afterwards.
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void close(int fd)
{
    // The leading :: picks the system call; a plain close(fd) would call this function again
    // without end.
    if (fd >= 0)
        ::close(fd);
}

} // namespace pw::net
