/*
 * Reads, compares, hashes and prints Value, whose variant index doubles as its Type, so the two
 * lists must keep the same order. The look-ups build on each other: stringForKey() calls
 * operator[], which calls dictionary(), and a miss yields the shared null(), whose accessors
 * return nothing in turn. A path of keys can therefore be followed without a check at each step.
 * operator== and hash() must change together, because equal values have to hash alike; both
 * recurse into nested arrays and dictionaries, as debugString() does.
 */
#include "platform/Value.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace pw {

namespace {

// The result depends on the order of mixing, so [1, 2] and [2, 1] normally hash apart.
size_t combine(size_t seed, size_t h)
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// NaN equals NaN here, so that every value equals itself and can key a container.
bool sameReal(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

size_t hashReal(double d)
{
    // sameReal() holds NaNs equal whatever their bits, so they must share one hash.
    if (std::isnan(d))
        return 0x7ff8;
    if (d == 0.0)
        d = 0.0; // -0.0 == 0.0
    return std::hash<double>{}(d);
}

QString quoted(const QString& s)
{
    QString out = s;
    // Backslashes go first; later, the ones added before quotes and line feeds would be doubled
    // themselves.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

const Value& Value::null()
{
    // Lives until the program ends, so a reference handed out for a missing key never dangles.
    static const Value instance;
    return instance;
}

std::optional<bool> Value::toBool() const
{
    if (const bool* b = std::get_if<bool>(&m_v))
        return *b;
    return std::nullopt;
}

std::optional<int64_t> Value::toInteger() const
{
    if (const int64_t* i = std::get_if<int64_t>(&m_v))
        return *i;
    return std::nullopt;
}

std::optional<double> Value::toReal() const
{
    if (const double* d = std::get_if<double>(&m_v))
        return *d;
    // Integers past 2^53 may round here: 9007199254740993 becomes 9007199254740992. toInteger()
    // keeps them exact.
    if (const int64_t* i = std::get_if<int64_t>(&m_v))
        return double(*i);
    return std::nullopt;
}

const QString* Value::string() const
{
    // Points into this Value, so it lasts only until the Value is assigned to or destroyed.
    return std::get_if<QString>(&m_v);
}

const QByteArray* Value::data() const
{
    return std::get_if<QByteArray>(&m_v);
}

const QDateTime* Value::date() const
{
    return std::get_if<QDateTime>(&m_v);
}

const Array* Value::array() const
{
    // Points to the shared array, which lives as long as some copy of this Value still holds it.
    if (const auto* a = std::get_if<std::shared_ptr<const Array>>(&m_v))
        return a->get();
    return nullptr;
}

const Dictionary* Value::dictionary() const
{
    if (const auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&m_v))
        return d->get();
    return nullptr;
}

std::optional<Uid> Value::uid() const
{
    if (const Uid* u = std::get_if<Uid>(&m_v))
        return *u;
    return std::nullopt;
}

const Value& Value::operator[](const QString& key) const
{
    const Dictionary* d = dictionary();
    if (!d)
        return null();
    auto it = d->find(key);
    // A key stored with a Null value and a missing key look the same to the caller.
    return it == d->end() ? null() : it->second;
}

const Value& Value::at(size_t index) const
{
    const Array* a = array();
    if (!a || index >= a->size())
        return null();
    return (*a)[index];
}

std::optional<QString> Value::stringForKey(const QString& key) const
{
    if (const QString* s = (*this)[key].string())
        return *s;
    return std::nullopt;
}

std::optional<int64_t> Value::integerForKey(const QString& key) const
{
    return (*this)[key].toInteger();
}

std::optional<double> Value::realForKey(const QString& key) const
{
    // Takes Integer entries too: 3 reads as 3.0 here, while integerForKey() gives nothing for 3.0.
    return (*this)[key].toReal();
}

std::optional<bool> Value::boolForKey(const QString& key) const
{
    return (*this)[key].toBool();
}

const QByteArray* Value::dataForKey(const QString& key) const
{
    return (*this)[key].data();
}

const Array* Value::arrayForKey(const QString& key) const
{
    return (*this)[key].array();
}

const Dictionary* Value::dictionaryForKey(const QString& key) const
{
    return (*this)[key].dictionary();
}

bool Value::operator==(const Value& other) const
{
    // Past this point both sides have the same type, so the accessors dereferenced below cannot
    // come back empty.
    if (m_v.index() != other.m_v.index())
        return false;
    switch (type()) {
    case Type::Null:
        return true;
    case Type::Bool:
        return *toBool() == *other.toBool();
    case Type::Integer:
        return *toInteger() == *other.toInteger();
    case Type::Real:
        return sameReal(std::get<double>(m_v), std::get<double>(other.m_v));
    case Type::String:
        return *string() == *other.string();
    case Type::Data:
        return *data() == *other.data();
    case Type::Date:
        // Compares moments, not their spelling: 12:00 UTC equals 13:00 at UTC+1.
        return *date() == *other.date();
    case Type::Array: {
        const Array* a = array();
        const Array* b = other.array();
        // Copies of a Value share one array, so the pointer test spares them the walk through the
        // elements.
        return a == b || *a == *b;
    }
    case Type::Dictionary: {
        const Dictionary* a = dictionary();
        const Dictionary* b = other.dictionary();
        return a == b || *a == *b;
    }
    case Type::Uid:
        return *uid() == *other.uid();
    }
    return false;
}

size_t Value::hash() const
{
    // Starting from the type keeps values apart that compare as different, such as Integer 1 and
    // Real 1.0, or an empty array and an empty dictionary.
    size_t h = m_v.index();
    switch (type()) {
    case Type::Null:
        break;
    case Type::Bool:
        h = combine(h, *toBool() ? 1 : 2);
        break;
    case Type::Integer:
        h = combine(h, std::hash<int64_t>{}(*toInteger()));
        break;
    case Type::Real:
        h = combine(h, hashReal(std::get<double>(m_v)));
        break;
    case Type::String:
        h = combine(h, qHash(*string()));
        break;
    case Type::Data:
        h = combine(h, qHash(*data()));
        break;
    case Type::Date: {
        const QDateTime& t = *date();
        // Hashes the moment in UTC, so dates equal across time zones hash alike. Invalid dates
        // have no moment and share 0.
        h = combine(h, t.isValid() ? std::hash<qint64>{}(t.toMSecsSinceEpoch()) : 0);
        break;
    }
    case Type::Array:
        for (const Value& v : *array())
            h = combine(h, v.hash());
        break;
    case Type::Dictionary:
        // The map walks its keys in sorted order, so equal dictionaries mix alike however they
        // were filled.
        for (const auto& [key, v] : *dictionary())
            h = combine(combine(h, qHash(key)), v.hash());
        break;
    case Type::Uid:
        h = combine(h, std::hash<uint64_t>{}(uid()->index));
        break;
    }
    return h;
}

QString Value::debugString() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return *toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Integer:
        return QString::number(*toInteger());
    case Type::Real: {
        // 17 significant digits are enough to tell any two doubles apart, at the price of 0.1
        // showing as 0.10000000000000001.
        QString s = QString::number(std::get<double>(m_v), 'g', 17);
        // Marks a Real that prints like an Integer: 3.0 comes out as "3" and becomes "3.0". The
        // 'e' leaves 1e+20 alone, the 'n' both "nan" and "inf".
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n')))
            s += QLatin1String(".0");
        return s;
    }
    case Type::String:
        return quoted(*string());
    case Type::Data:
        return QStringLiteral("<%1>").arg(QString::fromLatin1(data()->toHex()));
    case Type::Date:
        // Printed in UTC, so the text of a moment does not change with its time zone.
        return QStringLiteral("@") + date()->toUTC().toString(Qt::ISODateWithMs);
    case Type::Array: {
        QStringList parts;
        for (const Value& v : *array())
            parts << v.debugString();
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case Type::Dictionary: {
        QStringList parts;
        for (const auto& [key, v] : *dictionary())
            parts << quoted(key) + QLatin1String(": ") + v.debugString();
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    case Type::Uid:
        return QStringLiteral("UID(%1)").arg(uid()->index);
    }
    return {};
}

} // namespace pw
