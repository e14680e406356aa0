#include "frame-link/GXFrameSocket.h"

#include "frame-link/GXItemHead.h"
#include "gxaddon/GXLog.h"
#include "platform/RunLoopThread.h"
#include "platform/Socket.h"

#include <QtEndian>

#include <algorithm>
#include <chrono>

namespace gxframe {

namespace {

// How often a wait on a test's clock looks at the descriptor: in steps of that
// clock, or in real milliseconds for a thread outside it.
constexpr double kClockStep = 0.01;
constexpr int kPollSlice = 5;

std::chrono::milliseconds toMilliseconds(pw::Clock::Duration d)
{
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(d, pw::Clock::Duration::zero()));
}

} // namespace

int readn(int fd, void* buffer, size_t n)
{
    auto* out = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < n) {
        const ssize_t rc = pw::net::receive(fd, out + got, n - got);
        if (rc <= 0)
            break;
        got += size_t(rc);
    }
    return int(got);
}

QByteArray readBytes(int fd, size_t n)
{
    // Left unfilled: the read writes every byte that is kept.
    QByteArray bytes;
    bytes.resize(qsizetype(n));
    const int got = n ? readn(fd, bytes.data(), n) : 0;
    bytes.truncate(got);
    return bytes;
}

int send_data(int fd, const void* data, size_t n)
{
    const size_t length = data ? n : 0;
    QByteArray bytes(4, '\0');
    qToBigEndian<uint32_t>(uint32_t(length), bytes.data());
    if (length)
        bytes.append(static_cast<const char*>(data), int(length));
    int failure = 0;
    if (sendAll(fd, bytes, &failure) < size_t(bytes.size()))
        return failure < 0 ? failure : -1;
    return int(length);
}

int confirm_frame_received(int fd)
{
    uint8_t key[2] = {0, 0};
    const int got = readn(fd, key, 2);
    GXLOG("key[] = %c%c\n", char(key[0]), char(key[1]));
    return confirmationValue(key, size_t(got));
}

int cleanPipe(int fd)
{
    int rc = 0;
    for (;;) {
        rc = pw::net::waitReadable(fd, std::chrono::milliseconds(0));
        if (rc <= 0)
            break;
        char scratch[256];
        const ssize_t got = pw::net::receive(fd, scratch, sizeof(scratch));
        if (got <= 0)
            break;
        GXLOG("clean %d bytes", int(got));
    }
    return rc;
}

size_t sendAll(int fd, const QByteArray& bytes, int* failure)
{
    size_t sent = 0;
    const size_t total = size_t(bytes.size());
    while (sent < total) {
        const ssize_t rc = pw::net::send(fd, bytes.constData() + sent, total - sent);
        if (rc <= 0) {
            if (failure)
                *failure = rc < 0 ? int(rc) : -1;
            break;
        }
        sent += size_t(rc);
    }
    return sent;
}

namespace {

// A wait on `clock`: on the system clock one wait of the system; on a test's
// clock short real waits (the peer answers in real time, however fast the
// test's clock runs) until that clock has passed `timeOut`, and with
// `stepClock` a small step of it slept between them, given up at once when
// the calling loop thread is being stopped (that clock no longer moves for it).
int waitOnClock(int fd, pw::Clock& clock, pw::Clock::Duration timeOut, bool stepClock)
{
    if (&clock == pw::Clock::system().get())
        return pw::net::waitReadable(fd, toMilliseconds(timeOut));
    const auto start = clock.now();
    for (;;) {
        const int rc = pw::net::waitReadable(fd, std::chrono::milliseconds(kPollSlice));
        if (rc != 0)
            return rc;
        const auto passed = clock.now() - start;
        if (passed >= timeOut)
            return 0;
        if (!stepClock)
            continue;
        const pw::RunLoopThread* loop = pw::RunLoopThread::current();
        if (loop && loop->stopRequested())
            return 0;
        clock.sleepFor(std::min(pw::seconds(kClockStep), timeOut - passed));
    }
}

} // namespace

int waitReadable(int fd, pw::Clock& clock, pw::Clock::Duration timeOut)
{
    return waitOnClock(fd, clock, timeOut, true);
}

int pollReadable(int fd, pw::Clock& clock, pw::Clock::Duration timeOut)
{
    return waitOnClock(fd, clock, timeOut, false);
}

} // namespace gxframe
