#pragma once
// GXLog: the one logging entry point. Every module logs through GXLOG(format, args...),
// which passes its own source file, function and line. The format is always a
// literal written in our code; outside text goes in as an argument, never as the
// format. Placeholders "%@", "%s", "%d", "%i", "%u", "%ld", "%lu", "%f", "%g", "%x",
// "%p" each take the next argument in its readable form; "%%" is a percent sign.
//
// Threading: safe from any thread; lines are written whole. Writes to standard
// error by default; setSink() redirects (tests capture lines).

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

class QUrl;
class QByteArray;
class QDateTime;
namespace pw {
class Value;
}

namespace gxlog {
QString argument(const QString& v);
QString argument(const char* v);
QString argument(const std::string& v);
QString argument(std::string_view v);
QString argument(const QUrl& v);
QString argument(const QByteArray& v);
QString argument(const QDateTime& v);
QString argument(const pw::Value& v);
QString argument(const std::exception& e);
QString argument(const void* p);
QString argument(bool v);
QString argument(double v);
template <typename T>
    requires std::is_integral_v<T>
QString argument(T v)
{
    return QString::number(v);
}
template <typename T>
    requires std::is_enum_v<T>
QString argument(T v)
{
    return QString::number(static_cast<std::underlying_type_t<T>>(v));
}
} // namespace gxlog

class GXLog {
public:
    using Sink = std::function<void(const QString& line)>;

    template <typename... Args>
    static void file(const char* file, const char* function, int lineNumber, const char* format, const Args&... args)
    {
        write(file, function, lineNumber, format, QStringList{gxlog::argument(args)...});
    }

    // Replaces the output (nullptr restores standard error). For tests and the application.
    static void setSink(Sink sink);

    // Substitutes the arguments into the format; exposed for tests.
    static QString format(const char* format, const QStringList& arguments);

private:
    static void write(const char* file, const char* function, int line, const char* format, const QStringList& arguments);
};

#define GXLOG(format, ...) GXLog::file(__FILE__, __func__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
