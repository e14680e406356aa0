#pragma once
// The thin layer over POSIX sockets that the frame link and its simulator use:
// IPv4 UDP and TCP descriptors, readiness waits, single sends and receives, and
// the computer's IPv4 interfaces. Descriptors are plain ints, -1 meaning closed,
// so that the frame link can hold and compare them as its protocol does.
//
// Stateless: every function may be called from any thread. Functions that fail
// return -1 (or false, or nothing) and leave errno set; errorText() names it.
// Sends never raise SIGPIPE.

#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace pw::net {

using Milliseconds = std::chrono::milliseconds;

struct Ipv4Interface {
    QString name;
    QString address; // dotted decimal
    QString netmask; // dotted decimal
    bool loopback = false;
};

// The computer's IPv4 interface addresses that are up, in the system's order.
std::vector<Ipv4Interface> ipv4Interfaces();

// "a.b.c.d" in host byte order, or nothing for anything else.
std::optional<uint32_t> parseIpv4(const QString& text);
QString formatIpv4(uint32_t address);

int lastError();
QString errorText(int error);

// A UDP socket, broadcasting on when asked; -1 on failure.
int udpSocket(bool broadcast);
// Binds to address:port (port 0: any free port).
bool bindIpv4(int fd, const QString& address, uint16_t port, bool reuseAddress = false);
// The datagram's size sent, or -1.
ssize_t sendTo(int fd, const void* data, size_t size, const QString& address, uint16_t port);
// One datagram, at most `capacity` bytes; the sender's address and port when
// asked. -1 on failure.
ssize_t receiveFrom(int fd, void* buffer, size_t capacity, QString* fromAddress = nullptr,
                    uint16_t* fromPort = nullptr);

// Send and receive time-outs (0 means none) and lingering off.
bool setTimeOuts(int fd, Milliseconds send, Milliseconds receive);
bool setLingerOff(int fd);
bool setNoDelay(int fd, bool on);
// A TCP connection to address:port with the time-outs set before connecting
// (the send time-out also bounds the connect); -1 on failure.
int tcpConnect(const QString& address, uint16_t port, Milliseconds sendTimeOut, Milliseconds receiveTimeOut);
// A listening TCP socket on address:port (address reuse on); -1 on failure.
int tcpListen(const QString& address, uint16_t port, int backlog = 4);
// The next connection of a listening socket, or -1; the peer's address when asked.
int acceptConnection(int listenFd, QString* peerAddress = nullptr);
// Two connected stream sockets (for tests and in-process peers).
bool socketPair(int fds[2]);
// The port a socket is bound to, or nothing.
std::optional<uint16_t> localPort(int fd);

// Waits until `fd` can be read (or has reached its end): 1 readable, 0 time-out,
// -1 failure. A time-out of 0 only looks.
int waitReadable(int fd, Milliseconds timeOut);
// The same for several descriptors; `ready` gets those that can be read.
int waitReadable(const std::vector<int>& fds, Milliseconds timeOut, std::vector<int>* ready);

// One receive (interrupted calls are repeated): the count, 0 at the peer's end,
// -1 on failure or when the receive time-out expired.
ssize_t receive(int fd, void* buffer, size_t size);
// One send: the count sent (possibly fewer than `size`) or -1.
ssize_t send(int fd, const void* data, size_t size);
// Ends both directions without closing, so that a thread waiting on the
// descriptor wakes at once.
void shutdownBoth(int fd);
void close(int fd);

} // namespace pw::net
