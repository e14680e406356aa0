/*
 * Turns a printf-like format and typed arguments into one line and hands it to the installed sink,
 * or to standard error. The argument() overloads reduce each value to an Arg that remembers its
 * kind, so a conversion that does not suit the kind can fall back to readable text. Formatting
 * scans the format, parses one directive at a time, renders the next argument and pads it. The
 * finished line is built before the output lock is taken; one mutex guards both the sink and the
 * delivery.
 */
#include "gxaddon/GXLog.h"

#include "platform/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QUrl>

#include <cstdio>
#include <mutex>

namespace gxlog {

QString Arg::readable() const
{
    switch (kind) {
    case Kind::Text:
        return text;
    case Kind::Signed:
        return QString::number(s);
    case Kind::Unsigned:
        return QString::number(u);
    case Kind::Real:
        // Six significant digits: 1234567.0 reads 1.23457e+06.
        return QString::number(d, 'g', 6);
    case Kind::Pointer:
        return QStringLiteral("0x") + QString::number(u, 16);
    }
    return text;
}

Arg argument(const QString& v) { return Arg(v); }
Arg argument(const char* v) { return Arg(v ? QString::fromUtf8(v) : QStringLiteral("(null)")); }
Arg argument(const std::string& v) { return Arg(QString::fromUtf8(v.data(), qsizetype(v.size()))); }
Arg argument(std::string_view v) { return Arg(QString::fromUtf8(v.data(), qsizetype(v.size()))); }
Arg argument(const QStringList& v) { return Arg(QStringLiteral("(") + v.join(QStringLiteral(", ")) + QStringLiteral(")")); }
Arg argument(const QUrl& v) { return Arg(v.toString(QUrl::RemovePassword)); }

Arg argument(const QByteArray& v)
{
    // Text stays readable; anything else is shown as hex, as data is elsewhere.
    QString text = QString::fromUtf8(v);
    // Invalid UTF-8 decodes to U+FFFD, which encodes to other bytes, so the round trip fails: the
    // single byte FF is shown as <ff>.
    if (text.toUtf8() == v)
        return Arg(text);
    return Arg(QStringLiteral("<") + QString::fromLatin1(v.toHex()) + QStringLiteral(">"));
}

Arg argument(const QDateTime& v) { return Arg(v.isValid() ? v.toString(Qt::ISODateWithMs) : QStringLiteral("(invalid date)")); }
Arg argument(const pw::Value& v) { return Arg(v.debugString()); }
Arg argument(const std::exception& e) { return Arg(QString::fromUtf8(e.what())); }
Arg argument(const void* p) { return Arg::fromPointer(p); }
// Held as text, so even "%d" prints YES or NO.
Arg argument(bool v) { return Arg(v ? QStringLiteral("YES") : QStringLiteral("NO")); }
Arg argument(double v) { return Arg::fromReal(v); }

} // namespace gxlog

namespace {

using gxlog::Arg;

struct Directive {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zeroPad = false;
    int width = 0;
    // -1 means no precision was given, which differs from an explicit 0.
    int precision = -1;
    char conversion = 0;
};

uint64_t asUnsigned(const Arg& a)
{
    if (a.kind == Arg::Kind::Unsigned || a.kind == Arg::Kind::Pointer)
        return a.u;
    uint64_t v = uint64_t(a.s);
    // Cuts the sign extension back to the argument's own width: a 32-bit -1 becomes ffffffff, not
    // sixteen f's. A width of 64 skips this, since shifting by 64 is undefined.
    if (a.bits < 64)
        v &= (uint64_t(1) << a.bits) - 1;
    return v;
}

bool isInteger(const Arg& a) { return a.kind == Arg::Kind::Signed || a.kind == Arg::Kind::Unsigned; }

QString padded(QString body, const Directive& directive, bool numeric)
{
    const int missing = directive.width - int(body.size());
    if (missing <= 0)
        return body;
    if (directive.leftAlign)
        return body + QString(missing, QLatin1Char(' '));
    // With "%05d", -42 has two places missing and becomes -0042; with "%#06x", 255 becomes 0x00ff.
    // Left alignment was handled above, so it overrides the zero flag.
    if (directive.zeroPad && numeric) {
        // Zeros go after a sign or a "0x" prefix.
        qsizetype at = 0;
        if (!body.isEmpty() && (body[0] == QLatin1Char('-') || body[0] == QLatin1Char('+') || body[0] == QLatin1Char(' ')))
            at = 1;
        if (body.mid(at, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0)
            at += 2;
        body.insert(at, QString(missing, QLatin1Char('0')));
        return body;
    }
    return QString(missing, QLatin1Char(' ')) + body;
}

QString withSign(QString digits, bool negative, const Directive& directive)
{
    if (negative)
        return QLatin1Char('-') + digits;
    if (directive.plus)
        return QLatin1Char('+') + digits;
    if (directive.space)
        return QLatin1Char(' ') + digits;
    return digits;
}

QString render(const Directive& directive, const Arg& a)
{
    switch (directive.conversion) {
    case 'd':
    case 'i':
    case 'u':
        if (a.kind == Arg::Kind::Signed) {
            const bool negative = a.s < 0;
            // Negating as unsigned avoids overflow for the smallest int64_t, whose magnitude
            // 9223372036854775808 does not fit the signed type.
            const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(a.s) : uint64_t(a.s);
            return padded(withSign(QString::number(magnitude), negative, directive), directive, true);
        }
        if (a.kind == Arg::Kind::Unsigned)
            return padded(withSign(QString::number(a.u), false, directive), directive, true);
        break;
    case 'x':
    case 'X':
    case 'o':
        if (isInteger(a) || a.kind == Arg::Kind::Pointer) {
            const int base = directive.conversion == 'o' ? 8 : 16;
            QString digits = QString::number(asUnsigned(a), base);
            if (directive.conversion == 'X')
                digits = digits.toUpper();
            if (directive.alternate && asUnsigned(a) != 0)
                digits.prepend(base == 8 ? QStringLiteral("0") : (directive.conversion == 'X' ? QStringLiteral("0X") : QStringLiteral("0x")));
            return padded(digits, directive, true);
        }
        break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (a.kind == Arg::Kind::Real || isInteger(a)) {
            const double v = a.kind == Arg::Kind::Real ? a.d : (a.kind == Arg::Kind::Signed ? double(a.s) : double(a.u));
            char mode = char(directive.conversion | 0x20); // lower case
            // QString::number has no hexadecimal floating-point format, so "%a" prints like "%g".
            if (mode == 'a')
                mode = 'g';
            const int precision = directive.precision >= 0 ? directive.precision : 6;
            QString body = QString::number(v, mode, precision);
            if (directive.conversion >= 'A' && directive.conversion <= 'Z')
                body = body.toUpper();
            if (!body.startsWith(QLatin1Char('-')))
                body = withSign(body, false, directive);
            return padded(body, directive, true);
        }
        break;
    case 'c':
        if (isInteger(a)) {
            const char32_t c = char32_t(asUnsigned(a));
            return padded(QString::fromUcs4(&c, 1), directive, false);
        }
        break;
    case 'p':
        // Not numeric for padding, so a zero flag still pads with spaces.
        return padded(QStringLiteral("0x") + QString::number(asUnsigned(a), 16), directive, false);
    default:
        break;
    }
    // "%@", "%s" and every conversion whose argument is of another kind: readable text.
    QString text = a.readable();
    // Cutting comes before padding: "%8.3s" of abcdef gives five spaces and abc.
    if (directive.precision >= 0 && (directive.conversion == 's' || directive.conversion == '@'))
        text.truncate(directive.precision);
    return padded(text, directive, false);
}

// Parses one conversion after '%'; returns the position after it, or 0 when invalid.
size_t parseSpec(const char* f, size_t at, Directive& directive)
{
    for (;; ++at) {
        // A continue here advances the for loop; the default's break leaves only the switch, and
        // the break below it ends the flags.
        switch (f[at]) {
        case '-': directive.leftAlign = true; continue;
        case '+': directive.plus = true; continue;
        case ' ': directive.space = true; continue;
        case '#': directive.alternate = true; continue;
        case '0': directive.zeroPad = true; continue;
        default: break;
        }
        break;
    }
    while (f[at] >= '0' && f[at] <= '9') {
        // Stops growing at four digits, so a long run cannot overflow the int: 12345 gives 1234.
        // The remaining digits are still skipped.
        if (directive.width < 1000)
            directive.width = directive.width * 10 + (f[at] - '0');
        ++at;
    }
    if (f[at] == '.') {
        ++at;
        directive.precision = 0;
        while (f[at] >= '0' && f[at] <= '9') {
            if (directive.precision < 1000)
                directive.precision = directive.precision * 10 + (f[at] - '0');
            ++at;
        }
    }
    // Length modifiers carry no information here, since each Arg already knows its width.
    while (f[at] == 'h' || f[at] == 'l' || f[at] == 'L' || f[at] == 'q' || f[at] == 'j' || f[at] == 'z' || f[at] == 't')
        ++at;
    static const char kConversions[] = "@sdiuoxXfFeEgGaAcp";
    // A '*' is not in the list, so "%*d" is invalid and takes no argument. Returning 0 is
    // unambiguous, because a valid end lies past the '%'.
    if (f[at] == 0 || std::char_traits<char>::find(kConversions, sizeof kConversions - 1, f[at]) == nullptr)
        return 0;
    directive.conversion = f[at];
    return at + 1;
}

struct Output {
    std::mutex mutex;
    GXLog::Sink sink;
};

// Created on first use, so code that logs during static initialization finds it ready.
Output& output()
{
    static Output* o = new Output; // never destroyed: threads may log during exit
    return *o;
}

// Set while this thread runs the sink with the mutex held. A nested write() would lock the same
// non-recursive mutex again; being thread-local, the flag does not divert other threads.
thread_local bool tInsideSink = false;

void writeToStandardError(const QString& line)
{
    QByteArray bytes = line.toUtf8();
    // Joined first, so the text and its line break go out in one fwrite.
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

QString GXLog::format(const char* format, const std::vector<gxlog::Arg>& arguments)
{
    QString out;
    if (!format)
        return out;
    // next is the argument to use, literalStart the first byte not yet copied out, at the scan
    // position.
    size_t next = 0;
    size_t literalStart = 0;
    size_t at = 0;
    auto flushLiteral = [&](size_t end) {
        if (end > literalStart)
            out += QString::fromUtf8(format + literalStart, qsizetype(end - literalStart));
    };
    while (format[at]) {
        if (format[at] != '%') {
            ++at;
            continue;
        }
        flushLiteral(at);
        if (format[at + 1] == '%') {
            out += QLatin1Char('%');
            at += 2;
            literalStart = at;
            continue;
        }
        Directive directive;
        const size_t end = parseSpec(format, at + 1, directive);
        // An invalid directive uses up no argument: "%k %d" with 5 gives "%k 5".
        if (end == 0 || next >= arguments.size()) {
            // Not ours to interpret, or no argument left: keep the text as written.
            literalStart = at;
            ++at;
            continue;
        }
        out += render(directive, arguments[next++]);
        at = end;
        literalStart = at;
    }
    flushLiteral(at);
    return out;
}

QString GXLog::format(const char* format, const QStringList& arguments)
{
    std::vector<gxlog::Arg> args;
    args.reserve(size_t(arguments.size()));
    // Each string becomes a Text argument, so "%d" prints it unchanged as well.
    for (const QString& a : arguments)
        args.emplace_back(a);
    return GXLog::format(format, args);
}

QString GXLog::line(const char* file, const char* function, int lineNumber, const QString& message)
{
    QString name = file ? QString::fromUtf8(file) : QString();
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    QString text = message;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // The multi-argument arg() replaces all markers in one pass, so a "%1" inside the message is
    // left alone.
    return QStringLiteral("%1:%2 %3: %4")
        .arg(name, QString::number(lineNumber), function ? QString::fromUtf8(function) : QString(), text);
}

void GXLog::setSink(Sink sink)
{
    Output& o = output();
    // Waits for a line in delivery, so no other thread is still in the old sink afterwards. A sink
    // must not call this itself: its thread already holds the mutex.
    std::lock_guard lock(o.mutex);
    o.sink = std::move(sink);
}

void GXLog::write(const char* file, const char* function, int lineNumber, const char* format,
                  const std::vector<gxlog::Arg>& arguments)
{
    const QString text = line(file, function, lineNumber, GXLog::format(format, arguments));
    if (tInsideSink) {
        // A sink that logs must not wait for itself.
        writeToStandardError(text);
        return;
    }
    Output& o = output();
    std::lock_guard lock(o.mutex);
    if (o.sink) {
        tInsideSink = true;
        try {
            o.sink(text);
        } catch (...) {
            // Logging never fails its caller.
        }
        // Reached after an exception too; a flag left set would send this thread's later lines
        // past the sink.
        tInsideSink = false;
    } else {
        writeToStandardError(text);
    }
}
