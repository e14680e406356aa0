#pragma once
// Keyed archives: the binary property-list layout of the platform's keyed
// archiver ("$archiver" "NSKeyedArchiver", "$version" 100000, "$top" with the
// root under "root", "$objects" with "$null" first, references by UID, one
// {"$classname", "$classes"} record per class). The channel and playlist files
// are such archives, so the layout and the class names are part of the format.
//
// Threading: an archiver or unarchiver object belongs to the one call that made
// it (the static entry points below); separate archives may be made and read on
// any number of threads at once.
//
// Writing a class: derive from KeyedArchivable and encode the fields by key.
//     class GXFoo : public pw::KeyedArchivable {
//         static constexpr const char* kArchiveClassName = "GXFoo";
//         QString archiveClassName() const override { return kArchiveClassName; }
//         void encodeWithCoder(pw::KeyedArchiver& coder) const override {
//             coder.encodeString("title", title());
//             coder.encodeInteger("counter", counter());
//         }
//         // Reading: return nullptr to refuse the record.
//         static std::shared_ptr<GXFoo> initWithCoder(pw::KeyedUnarchiver& coder);
//     };
//     QByteArray bytes = pw::KeyedArchiver::archivedDataWithArray(foos);
//     auto foos = pw::KeyedUnarchiver::unarchiveArray<GXFoo>(bytes); // nullopt: refused
//
// Reading is strict: a reference to an object of another class or type than the
// one asked for, a UID outside "$objects", a cycle, or nesting deeper than
// kMaxDepth gives nothing (nullptr / std::nullopt), never a guess.

#include "platform/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pw {

class KeyedArchiver;
class KeyedUnarchiver;

// An object that can be written into a keyed archive.
class KeyedArchivable {
public:
    virtual ~KeyedArchivable() = default;
    // "$classname" of the object's class record.
    virtual QString archiveClassName() const = 0;
    // "$classes": the class and its ancestors, most derived first. The default
    // is { archiveClassName(), "NSObject" }.
    virtual QStringList archiveClassChain() const;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

// A class that can be read back: its class name and a decoder that returns the
// new object, or nullptr to refuse the record.
template <typename T>
concept KeyedDecodable = requires(KeyedUnarchiver& coder) {
    { T::kArchiveClassName } -> std::convertible_to<const char*>;
    { T::initWithCoder(coder) } -> std::convertible_to<std::shared_ptr<T>>;
};

class KeyedArchiver {
public:
    // Whole archives as binary property lists. The root is the object itself,
    // an array of objects (NSArray), or a value of the standard classes. An
    // archive that would have to cut a string or key (a NUL character, a broken
    // surrogate pair: see propertyListCanHoldString) is not made: the bytes are
    // empty, and the caller keeps what it had.
    static QByteArray archivedData(const KeyedArchivable& root);
    static QByteArray archivedDataWithObjects(const std::vector<const KeyedArchivable*>& objects);
    template <typename T>
    static QByteArray archivedDataWithArray(const std::vector<std::shared_ptr<T>>& objects)
    {
        std::vector<const KeyedArchivable*> plain;
        plain.reserve(objects.size());
        for (const auto& object : objects)
            plain.push_back(object.get());
        return archivedDataWithObjects(plain);
    }
    // Strings, numbers, bools, data, dates, arrays and dictionaries of them.
    static QByteArray archivedDataWithValue(const Value& root);

    // Calls for encodeWithCoder. A key encoded twice keeps its last value. A null
    // QString / QByteArray / QUrl / QDateTime and a nullptr object encode nil.
    void encodeString(const QString& key, const QString& value);
    void encodeData(const QString& key, const QByteArray& value);
    void encodeURL(const QString& key, const QUrl& value);  // NSURL {"NS.base", "NS.relative"}
    void encodeDate(const QString& key, const QDateTime& value); // NSDate {"NS.time"}
    void encodeInteger(const QString& key, int64_t value);  // inline in the record
    void encodeBool(const QString& key, bool value);        // inline in the record
    void encodeDouble(const QString& key, double value);    // inline in the record
    void encodeObject(const QString& key, const KeyedArchivable* object);
    void encodeObjects(const QString& key, const std::vector<const KeyedArchivable*>& objects); // NSArray
    template <typename T>
    void encodeArray(const QString& key, const std::vector<std::shared_ptr<T>>& objects)
    {
        std::vector<const KeyedArchivable*> plain;
        plain.reserve(objects.size());
        for (const auto& object : objects)
            plain.push_back(object.get());
        encodeObjects(key, plain);
    }
    void encodeStrings(const QString& key, const QStringList& strings); // NSArray of NSString
    // A value of the standard classes as an object; Null encodes nil.
    void encodeValue(const QString& key, const Value& value);

    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;
    ~KeyedArchiver();

private:
    KeyedArchiver();
    struct Impl;
    std::unique_ptr<Impl> d;
};

class KeyedUnarchiver {
public:
    static constexpr int kMaxDepth = 128;

    // Whole archives. `error`, when given, receives the reason for a refusal.
    template <KeyedDecodable T>
    static std::shared_ptr<T> unarchiveObject(const QByteArray& bytes, QString* error = nullptr)
    {
        KeyedUnarchiver coder;
        if (!coder.open(bytes, error))
            return nullptr;
        auto object = coder.decodeObjectAt<T>(coder.rootReference());
        coder.reportError(error);
        return object;
    }
    // The root must be an array whose every element is a T; else nothing.
    template <KeyedDecodable T>
    static std::optional<std::vector<std::shared_ptr<T>>> unarchiveArray(const QByteArray& bytes,
                                                                         QString* error = nullptr)
    {
        KeyedUnarchiver coder;
        if (!coder.open(bytes, error))
            return std::nullopt;
        auto objects = coder.decodeArrayAt<T>(coder.rootReference());
        coder.reportError(error);
        return objects;
    }
    // A root of the standard classes (no custom class anywhere inside).
    static std::optional<Value> unarchiveValue(const QByteArray& bytes, QString* error = nullptr);

    // Calls for initWithCoder, reading the record being decoded. Each gives
    // nothing when the key is absent, holds nil, or holds another type or class.
    // containsValue: the key is there and holds something other than nil.
    bool containsValue(const QString& key) const;
    std::optional<QString> decodeString(const QString& key);
    std::optional<QByteArray> decodeData(const QString& key);
    std::optional<QUrl> decodeURL(const QString& key);
    std::optional<QDateTime> decodeDate(const QString& key);
    std::optional<int64_t> decodeInteger(const QString& key); // inline or an NSNumber object
    std::optional<bool> decodeBool(const QString& key);
    std::optional<double> decodeDouble(const QString& key);   // real or integer
    std::optional<QStringList> decodeStrings(const QString& key);
    std::optional<Value> decodeValue(const QString& key);
    template <KeyedDecodable T>
    std::shared_ptr<T> decodeObject(const QString& key)
    {
        return decodeObjectAt<T>(referenceForKey(key));
    }
    template <KeyedDecodable T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeArray(const QString& key)
    {
        return decodeArrayAt<T>(referenceForKey(key));
    }

    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;
    ~KeyedUnarchiver();

private:
    using Decode = std::function<std::shared_ptr<void>(KeyedUnarchiver&)>;

    KeyedUnarchiver();
    bool open(const QByteArray& bytes, QString* error);
    void reportError(QString* error) const;
    Value rootReference() const;
    Value referenceForKey(const QString& key) const;
    std::shared_ptr<void> decodeObjectImpl(const Value& reference, const QString& className, const Decode& decode);
    // The element references of an NSArray object (alive as long as the coder), or nullptr.
    const Array* arrayReferences(const Value& reference);

    template <KeyedDecodable T>
    std::shared_ptr<T> decodeObjectAt(const Value& reference)
    {
        auto object = decodeObjectImpl(reference, QString::fromUtf8(T::kArchiveClassName),
                                       [](KeyedUnarchiver& coder) -> std::shared_ptr<void> {
                                           return std::shared_ptr<T>(T::initWithCoder(coder));
                                       });
        return std::static_pointer_cast<T>(object);
    }
    template <KeyedDecodable T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeArrayAt(const Value& reference)
    {
        const Array* references = arrayReferences(reference);
        if (!references)
            return std::nullopt;
        std::vector<std::shared_ptr<T>> objects;
        objects.reserve(references->size());
        for (const Value& element : *references) {
            auto object = decodeObjectAt<T>(element);
            if (!object)
                return std::nullopt;
            objects.push_back(std::move(object));
        }
        return objects;
    }

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pw
