#pragma once
// Property-list values: the data of settings, archives, plug-in answers, play
// states and content parameters. A Value is a small immutable value; arrays and
// dictionaries are shared, so copies are cheap. A Value may be read from any
// number of threads at once; build collections first, then wrap them.
//
// Outside data is read through the typed accessors: a value of the wrong type
// counts as absent (nullptr / std::nullopt), never as a converted value.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pw {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<QString, Value>;

// An object reference inside a keyed archive ("CF$UID").
struct Uid {
    uint64_t index = 0;
    bool operator==(const Uid&) const = default;
};

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Uid };

    Value() = default; // Null
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(int64_t(i)) {}
    Value(unsigned i) : m_v(int64_t(i)) {}
    Value(long i) : m_v(int64_t(i)) {}
    Value(long long i) : m_v(int64_t(i)) {}
    Value(unsigned long i) : m_v(int64_t(i)) {}
    Value(unsigned long long i) : m_v(int64_t(i)) {}
    Value(double d) : m_v(d) {}
    Value(const char* s) : m_v(QString::fromUtf8(s)) {}
    Value(const QString& s) : m_v(s) {}
    Value(const QByteArray& d) : m_v(d) {}
    Value(const QDateTime& t) : m_v(t) {}
    Value(Array a) : m_v(std::make_shared<const Array>(std::move(a))) {}
    Value(Dictionary d) : m_v(std::make_shared<const Dictionary>(std::move(d))) {}
    Value(Uid u) : m_v(u) {}
    Value(const void*) = delete; // no silent pointer-to-bool

    Type type() const { return Type(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Real; }

    // Strict accessors: the value of that exact type, or nothing.
    std::optional<bool> toBool() const;
    std::optional<int64_t> toInteger() const;  // Integer only
    std::optional<double> toReal() const;      // Real or Integer (both are numbers)
    const QString* string() const;
    const QByteArray* data() const;
    const QDateTime* date() const;
    const Array* array() const;
    const Dictionary* dictionary() const;
    std::optional<Uid> uid() const;

    // Dictionary look-ups; Null when this is not a dictionary or has no such key.
    const Value& operator[](const QString& key) const;
    const Value& operator[](const char* key) const { return (*this)[QString::fromUtf8(key)]; }
    // Array element; Null when out of range or not an array.
    const Value& at(size_t index) const;

    // Typed look-ups in a dictionary value (wrong type counts as absent).
    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<int64_t> integerForKey(const QString& key) const;
    std::optional<double> realForKey(const QString& key) const;
    std::optional<bool> boolForKey(const QString& key) const;
    const QByteArray* dataForKey(const QString& key) const;
    const Array* arrayForKey(const QString& key) const;
    const Dictionary* dictionaryForKey(const QString& key) const;

    // Deep equality by value; Integer 1 and Real 1.0 are different values, as
    // are Bool true and Integer 1.
    bool operator==(const Value& other) const;
    size_t hash() const;

    // A readable one-line form for logs and test failures.
    QString debugString() const;

    static const Value& null();

private:
    std::variant<std::monostate, bool, int64_t, double, QString, QByteArray, QDateTime,
                 std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>, Uid>
        m_v;
};

// Property-list files. The parser accepts XML and binary property lists and
// returns nothing for anything else (garbage, truncation, cycles, nesting deeper
// than 250, malformed numbers, an XML list that declares or uses entities of its
// own, a binary list whose shared references would expand past a bound in
// proportion to its size); it never throws, and its time and memory grow in
// proportion to the input. What it accepts the writers can write: a string they
// could not keep whole (a NUL character, a broken surrogate pair) refuses the
// whole list, and a date outside their range counts as absent (its dictionary
// entry is left out; in an array or as the root it refuses the list).
//
// The writers leave out Null entries of dictionaries (they read as absent
// anyway) and return an empty byte array for what a property list cannot hold
// (never a cut or changed value): a Null root or array element, a string or key
// that propertyListCanHoldString() refuses, a date that propertyListCanHoldDate()
// refuses, a UID past 32 bits, nesting deeper than 250. The XML writer also
// refuses a string or key holding a character XML 1.0 cannot carry (a control
// character other than tab, line feed and carriage return; U+FFFE, U+FFFF),
// which a binary list keeps; it keeps dates to the second. The readers refuse a
// UID past 32 bits too (an XML "CF$UID" dictionary holding one stays a dictionary).
std::optional<Value> parsePropertyList(const QByteArray& bytes);
QByteArray toXMLPropertyList(const Value& root);
QByteArray toBinaryPropertyList(const Value& root);

// No NUL character and no unpaired surrogate: a reader that takes the text
// through C strings or UTF-8 would cut or refuse it.
bool propertyListCanHoldString(const QString& string);
// A valid date whose whole seconds from 2001-01-01 fit 32 bits (1933-12-13 to 2069-01-19).
bool propertyListCanHoldDate(const QDateTime& date);

} // namespace pw

template <>
struct std::hash<pw::Value> {
    size_t operator()(const pw::Value& v) const { return v.hash(); }
};
