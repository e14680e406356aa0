#pragma once
// GXLog: the one logging entry point. Every module logs through GXLOG(format, args...),
// which passes its own source file, function and line. The format must be a string
// literal written in our code (checked at compile time); outside text goes in as an
// argument and is printed as it is, never read as a format. Conversions take the next
// argument: "%@" and "%s" its readable text; "%d", "%i", "%u" a decimal number;
// "%x", "%X", "%o" an integer in hex or octal; "%f", "%e", "%g" a real (precision as
// in printf); "%c" a character; "%p" an address. Flags, width, precision and length
// modifiers ("%ld", "%-8s", "%.2f", "%08x", "%zu") are accepted. "%%" is a percent
// sign; anything else, or a conversion with no argument left, is printed literally.
//
// Threading: safe from any thread; each call writes one whole line, never interleaved
// with another. Writes to standard error by default; setSink() redirects (tests
// capture lines). A sink must not block for long: every logging thread waits for it.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QUrl;
class QByteArray;
class QDateTime;
namespace pw {
class Value;
}

namespace gxlog {

// One argument in a form the formatter can print by any conversion.
struct Arg {
    enum class Kind { Text, Signed, Unsigned, Real, Pointer };

    Arg(QString t) : kind(Kind::Text), text(std::move(t)) {}
    static Arg fromSigned(int64_t v, int bits) { return Arg(Kind::Signed, v, 0, 0, bits); }
    static Arg fromUnsigned(uint64_t v, int bits) { return Arg(Kind::Unsigned, 0, v, 0, bits); }
    static Arg fromReal(double v) { return Arg(Kind::Real, 0, 0, v, 64); }
    static Arg fromPointer(const void* p) { return Arg(Kind::Pointer, 0, uint64_t(reinterpret_cast<uintptr_t>(p)), 0, 64); }

    Kind kind;
    QString text; // the readable form; numbers fill it on demand
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0;
    int bits = 64; // width of the original integer type, for "%x" of negatives

    QString readable() const;

private:
    Arg(Kind k, int64_t sv, uint64_t uv, double dv, int b) : kind(k), s(sv), u(uv), d(dv), bits(b) {}
};

Arg argument(const QString& v);
Arg argument(const char* v);
Arg argument(const std::string& v);
Arg argument(std::string_view v);
Arg argument(const QStringList& v);
Arg argument(const QUrl& v); // a password in the URL is left out
Arg argument(const QByteArray& v);
Arg argument(const QDateTime& v);
Arg argument(const pw::Value& v);
Arg argument(const std::exception& e);
Arg argument(const void* p);
Arg argument(bool v);
Arg argument(double v);
template <typename T>
    requires std::is_integral_v<T>
Arg argument(T v)
{
    if constexpr (std::is_signed_v<T>)
        return Arg::fromSigned(int64_t(v), int(sizeof(T) * 8));
    else
        return Arg::fromUnsigned(uint64_t(v), int(sizeof(T) * 8));
}
template <typename T>
    requires std::is_enum_v<T>
Arg argument(T v)
{
    return argument(static_cast<std::underlying_type_t<T>>(v));
}

// The format of a log call: only a string literal converts to it.
struct Format {
    template <std::size_t N>
    consteval Format(const char (&literal)[N]) : text(literal)
    {
    }
    const char* text;
};

} // namespace gxlog

class GXLog {
public:
    using Sink = std::function<void(const QString& line)>;

    template <typename... Args>
    static void file(const char* file, const char* function, int lineNumber, gxlog::Format format, const Args&... args)
    {
        write(file, function, lineNumber, format.text, std::vector<gxlog::Arg>{gxlog::argument(args)...});
    }

    // Replaces the output (nullptr restores standard error). The sink gets each
    // line without its line break. For tests and the application.
    static void setSink(Sink sink);

    // Substitutes the arguments into the format; exposed for tests.
    static QString format(const char* format, const std::vector<gxlog::Arg>& arguments);
    static QString format(const char* format, const QStringList& arguments);

    // The line written for one call: "<file name>:<line> <function>: <message>",
    // with the message's trailing line breaks dropped.
    static QString line(const char* file, const char* function, int lineNumber, const QString& message);

private:
    static void write(const char* file, const char* function, int line, const char* format,
                      const std::vector<gxlog::Arg>& arguments);
};

#define GXLOG(format, ...) GXLog::file(__FILE__, __func__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
