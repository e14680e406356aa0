#pragma once
// The four socket routines of the frame link that every sender and every
// reader thread use, plus whole-buffer sends and readiness waits on the frame
// link's clock. Over platform/Socket; they keep no state.
//
// Threading: any thread; callers serialise their use of one descriptor (the
// frame's socket-lock section on the command link, the reader thread alone on
// the request link).

#include "platform/Clock.h"

#include <QByteArray>

#include <cstddef>

namespace gxframe {

// Reads until `n` bytes have arrived, the peer has closed or a read failed
// (the receive time-out included); the count read, 0 to n, never negative.
int readn(int fd, void* buffer, size_t n);
// Reads `n` bytes into a byte array; shorter when readn came up short.
QByteArray readBytes(int fd, size_t n);
// A four-byte big-endian length word (n with data, 0 without), then the data:
// n on success, the failed send's negative result at once otherwise. With no
// data it writes the four-byte terminator.
int send_data(int fd, const void* data, size_t n);
// Reads the frame's two-byte confirmation; the value of the confirmation table.
int confirm_frame_received(int fd);
// Discards what the descriptor already holds; the last wait's result or 0.
int cleanPipe(int fd);

// Sends the whole buffer by repeated sends; the count sent, which is smaller
// than the buffer's size only when a send failed (its result in `failure`).
size_t sendAll(int fd, const QByteArray& bytes, int* failure = nullptr);

// Waits until `fd` can be read or `timeOut` of `clock` has passed: 1 readable,
// 0 time-out, -1 failure. On the system clock this is one wait of the system;
// on another clock (a test's) it looks for a few real milliseconds and then
// sleeps a small step of that clock, in turn, and gives up at once when the
// calling run-loop thread is being stopped.
int waitReadable(int fd, pw::Clock& clock, pw::Clock::Duration timeOut);
// The same for a thread that takes no part in a test's clock (a frame's reader):
// on another clock than the system's it looks in short real-time slices and
// times out only once that clock has moved past `timeOut`, so that it reads
// what arrives at once and never holds the clock back.
int pollReadable(int fd, pw::Clock& clock, pw::Clock::Duration timeOut);

} // namespace gxframe
