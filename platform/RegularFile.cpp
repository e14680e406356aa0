/*
 * Checks a path by name, opens it and checks the open descriptor again, then appends pieces to one
 * byte array until a read returns nothing. Each refusal goes through one helper that fills the
 * caller's reason and yields an empty result, while a guard object closes the descriptor on the
 * way out.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw {

namespace {

constexpr qint64 kPiece = 1 << 20;

// Lets a caller refuse and set the reason in one return statement; a null `error` just drops the
// reason.
std::optional<QByteArray> fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// Reads errno as it stands, so it has to be called before another system call can overwrite it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, const std::function<bool()>& cancelled,
                                          QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // Asked before opening: opening some devices already does something.
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0)
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, name.isEmpty() ? QStringLiteral("no name") : systemError()));
    if (!S_ISREG(info.st_mode))
        return fail(error, QStringLiteral("not a regular file: %1").arg(path));

    // Not blocking, in case the name was swapped for a fifo since; asked again below.
    FileDescriptor file;
    file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        return fail(error, QStringLiteral("cannot read %1: %2").arg(path, systemError()));
    // Asks the descriptor rather than the name, so a swap between stat and open is caught. It also
    // refreshes the size used below.
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return fail(error, QStringLiteral("not a regular file: %1").arg(path));
    if (info.st_size > maxBytes)
        return fail(error, QStringLiteral("%1 holds more than %2 bytes").arg(path).arg(maxBytes));

    QByteArray bytes;
    // The size is only a hint for the allocation, already bounded by the cap; the loop trusts what
    // read returns.
    bytes.reserve(qsizetype(info.st_size));
    for (;;) {
        if (cancelled && cancelled())
            return fail(error, QStringLiteral("cancelled"));
        // One byte past the cap tells a file that grew while it was read.
        const qint64 room = maxBytes + 1 - bytes.size();
        // At least 1 here, since a size above the cap has already returned. With a cap of 10 and
        // 10 bytes read, room is 1: a read of 0 means the end, a read of 1 means too large.
        const qsizetype piece = qsizetype(std::min(kPiece, room));
        const qsizetype at = bytes.size();
        bytes.resize(at + piece);
        const ssize_t got = ::read(file.fd, bytes.data() + at, size_t(piece));
        if (got < 0) {
            if (errno == EINTR) {
                // Drops the unfilled tail before trying again, which also asks `cancelled` once
                // more.
                bytes.resize(at);
                continue;
            }
            return fail(error, QStringLiteral("cannot read %1: %2").arg(path, systemError()));
        }
        bytes.resize(at + got);
        if (got == 0)
            break;
        if (bytes.size() > maxBytes)
            return fail(error, QStringLiteral("%1 holds more than %2 bytes").arg(path).arg(maxBytes));
    }
    return bytes;
}

} // namespace pw
