/*
 * Writes and reads keyed archives: property lists whose objects lie in one flat "$objects" table
 * and refer to one another by index (Uid), index 0 being nil. When writing, objectUid() opens a
 * record, calls the object's encodeWithCoder(), and each encode call puts its item into the
 * innermost open record; finish() then wraps the table. When reading, open() has to succeed first,
 * because it sets up the table that references are resolved against. decodeObjectImpl() then makes
 * a record the current one while its callback reads fields by key. Both directions keep a stack of
 * records and remember finished objects, so a shared object is written once and decoded once. The
 * reader keeps only its first error.
 */
#include "platform/KeyedArchive.h"

#include <QHash>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace pw {

namespace {

// Of these the archiver writes only NSArray, NSDictionary, NSURL and NSDate records; strings and
// data go out as bare property-list items. The reader also accepts the mutable names, and strings
// and data wrapped in records.
const QString kNSArray = QStringLiteral("NSArray");
const QString kNSMutableArray = QStringLiteral("NSMutableArray");
const QString kNSDictionary = QStringLiteral("NSDictionary");
const QString kNSMutableDictionary = QStringLiteral("NSMutableDictionary");
const QString kNSURL = QStringLiteral("NSURL");
const QString kNSDate = QStringLiteral("NSDate");
const QString kNSString = QStringLiteral("NSString");
const QString kNSMutableString = QStringLiteral("NSMutableString");
const QString kNSData = QStringLiteral("NSData");
const QString kNSMutableData = QStringLiteral("NSMutableData");

// Milliseconds from 1970-01-01 to 2001-01-01, the epoch of "NS.time".
constexpr qint64 kDateEpochMSecs = 978307200000LL;

} // namespace

// Runs from the class itself up to the root. This default suits a class directly below NSObject;
// one with further ancestors has to list them in between.
QStringList KeyedArchivable::archiveClassChain() const
{
    return {archiveClassName(), QStringLiteral("NSObject")};
}

// ---- archiver -------------------------------------------------------------

struct KeyedArchiver::Impl {
    std::vector<Value> objects;                            // "$objects"; a slot is Null while its record is open
    QHash<QString, uint64_t> strings;                      // one object per distinct string
    std::map<QString, uint64_t> classes;                   // one record per class
    // Keyed by address, so an object must stay alive until the archive is finished: another object
    // created at a freed address would be taken for the old one.
    std::unordered_map<const void*, uint64_t> archivables; // one record per object
    std::vector<Dictionary> records;                       // records being filled, innermost last
    // A string or key the property list would have to cut: no archive.
    bool cut = false;

    // Occupies index 0, which is why the uid methods below can return 0 for "nothing to store" and
    // a reference to 0 reads back as nil.
    Impl() { objects.push_back(Value(QStringLiteral("$null"))); }

    // A refused string becomes an empty placeholder so that encoding can run on to its end; the
    // `cut` flag makes finish() discard the whole result.
    Value newString(const QString& s)
    {
        if (!propertyListCanHoldString(s)) {
            cut = true;
            return Value(QString());
        }
        return Value(s);
    }

    // Setting a key twice in one record keeps the later item.
    void setItem(Dictionary& dictionary, const QString& key, Value item)
    {
        if (!propertyListCanHoldString(key)) {
            cut = true;
            return;
        }
        dictionary.insert_or_assign(key, std::move(item));
    }

    // The number returned is a position in the table. Nothing is removed or reordered before
    // finish(), so a uid stays right however much is added after it.
    uint64_t add(Value value)
    {
        objects.push_back(std::move(value));
        return objects.size() - 1;
    }

    // A null and an empty QString compare equal, so both end up as one empty-string object; a
    // caller that wants nil for a null string has to test for it first, as encodeString() does.
    uint64_t stringUid(const QString& s)
    {
        auto it = strings.constFind(s);
        if (it != strings.constEnd())
            return *it;
        const uint64_t uid = add(newString(s));
        strings.insert(s, uid);
        return uid;
    }

    // The first chain given for a name is the one stored; later calls with the same name get that
    // record and their chain is ignored.
    uint64_t classUid(const QString& name, const QStringList& chain)
    {
        auto it = classes.find(name);
        if (it != classes.end())
            return it->second;
        Dictionary record;
        setItem(record, QStringLiteral("$classname"), newString(name));
        Array list;
        for (const QString& c : chain)
            list.push_back(newString(c));
        setItem(record, QStringLiteral("$classes"), Value(std::move(list)));
        const uint64_t uid = add(Value(std::move(record)));
        classes.emplace(name, uid);
        return uid;
    }

    // A record of one of the standard classes, with its "$class".
    Dictionary standardRecord(const QString& name, const QStringList& superclasses)
    {
        QStringList chain{name};
        chain << superclasses << QStringLiteral("NSObject");
        Dictionary record;
        setItem(record, QStringLiteral("$class"), Value(Uid{classUid(name, chain)}));
        return record;
    }

    // The URL is written whole, in its encoded form, as the relative part with a nil base. Each
    // call adds a new record, though equal URLs share the string object.
    uint64_t urlUid(const QUrl& url)
    {
        Dictionary record = standardRecord(kNSURL, {});
        setItem(record, QStringLiteral("NS.base"), Value(Uid{0}));
        const uint64_t relative = stringUid(QString::fromUtf8(url.toEncoded()));
        setItem(record, QStringLiteral("NS.relative"), Value(Uid{relative}));
        return add(Value(std::move(record)));
    }

    uint64_t dateUid(const QDateTime& date)
    {
        Dictionary record = standardRecord(kNSDate, {});
        // For example 2001-01-02 00:00 UTC is 978393600000 ms since 1970; less the epoch that is
        // 86400000 ms, stored as 86400.0 seconds.
        const double seconds = double(date.toMSecsSinceEpoch() - kDateEpochMSecs) / 1000.0;
        setItem(record, QStringLiteral("NS.time"), Value(seconds));
        return add(Value(std::move(record)));
    }

    static Value references(const std::vector<uint64_t>& uids)
    {
        Array list;
        list.reserve(uids.size());
        for (uint64_t uid : uids)
            list.emplace_back(Uid{uid});
        return Value(std::move(list));
    }

    uint64_t arrayUid(const std::vector<uint64_t>& elements)
    {
        Dictionary record = standardRecord(kNSArray, {});
        setItem(record, QStringLiteral("NS.objects"), references(elements));
        return add(Value(std::move(record)));
    }

    // Stores a plain value depth first: children are added before the record that refers to them,
    // so their uids are known when it is built. Numbers, flags and data get a new object each
    // time, while strings are shared through stringUid().
    uint64_t valueUid(const Value& value)
    {
        switch (value.type()) {
        case Value::Type::Null:
        case Value::Type::Uid: // a reference means nothing outside its own archive
            return 0;
        case Value::Type::Bool:
        case Value::Type::Integer:
        case Value::Type::Real:
        case Value::Type::Data:
            return add(value);
        case Value::Type::String:
            return stringUid(*value.string());
        case Value::Type::Date:
            return value.date()->isValid() ? dateUid(*value.date()) : 0;
        case Value::Type::Array: {
            std::vector<uint64_t> elements;
            for (const Value& element : *value.array())
                elements.push_back(valueUid(element));
            return arrayUid(elements);
        }
        case Value::Type::Dictionary: {
            // Keys and values are stored as two parallel lists, matched by position. A skipped
            // entry must therefore leave both lists alone, or the later pairs would shift.
            std::vector<uint64_t> keys;
            std::vector<uint64_t> values;
            for (const auto& [key, element] : *value.dictionary()) {
                if (element.isNull())
                    continue; // NSDictionary holds no nil
                keys.push_back(stringUid(key));
                values.push_back(valueUid(element));
            }
            Dictionary record = standardRecord(kNSDictionary, {});
            setItem(record, QStringLiteral("NS.keys"), references(keys));
            setItem(record, QStringLiteral("NS.objects"), references(values));
            return add(Value(std::move(record)));
        }
        }
        return 0;
    }

    uint64_t objectUid(KeyedArchiver& coder, const KeyedArchivable* object)
    {
        if (!object)
            return 0;
        auto it = archivables.find(object);
        if (it != archivables.end())
            return it->second; // shared, or a back reference of a cycle
        // The slot is taken and registered before the object encodes itself, which is what ends a
        // cycle. If A is the first object it gets 1 and its class 2; B, encoded from within A,
        // gets 3 and its class 4; when B encodes A again, the lookup above returns 1 instead of
        // recursing.
        const uint64_t uid = add(Value());
        archivables.emplace(object, uid);
        const QString name = object->archiveClassName();
        QStringList chain = object->archiveClassChain();
        // The class list has to begin with the object's own class: for the name "Leaf", a chain of
        // "Base", "NSObject" becomes "Leaf", "Base", "NSObject".
        if (chain.isEmpty() || chain.first() != name)
            chain.prepend(name);
        const uint64_t classRecord = classUid(name, chain);
        Dictionary record;
        setItem(record, QStringLiteral("$class"), Value(Uid{classRecord}));
        records.push_back(std::move(record));
        object->encodeWithCoder(coder);
        // The slot is reached by index, and the record through records.back(), only after the
        // callback: nested objects may have grown both vectors meanwhile and moved their elements.
        // Nested calls pop what they push, so the innermost record is this object's again.
        objects[uid] = Value(std::move(records.back()));
        records.pop_back();
        return uid;
    }

    void set(const QString& key, Value item)
    {
        if (records.empty())
            return; // only meaningful inside encodeWithCoder
        setItem(records.back(), key, std::move(item));
    }

    // Ends the coder's use: the table is moved out, so uids remembered in the maps no longer point
    // at anything. An empty result means that some string or key could not be held.
    QByteArray finish(uint64_t root)
    {
        if (cut)
            return {};
        for (Value& object : objects) {
            if (object.isNull())
                object = Value(QStringLiteral("$null"));
        }
        Dictionary top;
        // KeyedUnarchiver::open() demands exactly this version number and the archiver name below,
        // so both sides must change together.
        top.emplace(QStringLiteral("$version"), Value(100000));
        top.emplace(QStringLiteral("$archiver"), Value(QStringLiteral("NSKeyedArchiver")));
        top.emplace(QStringLiteral("$top"), Value(Dictionary{{QStringLiteral("root"), Value(Uid{root})}}));
        top.emplace(QStringLiteral("$objects"), Value(std::move(objects)));
        objects.clear();
        return toBinaryPropertyList(Value(std::move(top)));
    }
};

KeyedArchiver::KeyedArchiver() : d(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedData(const KeyedArchivable& root)
{
    KeyedArchiver coder;
    const uint64_t uid = coder.d->objectUid(coder, &root);
    return coder.d->finish(uid);
}

// The root is an NSArray in the order given. An object listed twice shares one record, and a null
// pointer keeps its place as a reference to nil.
QByteArray KeyedArchiver::archivedDataWithObjects(const std::vector<const KeyedArchivable*>& objects)
{
    KeyedArchiver coder;
    std::vector<uint64_t> elements;
    elements.reserve(objects.size());
    for (const KeyedArchivable* object : objects)
        elements.push_back(coder.d->objectUid(coder, object));
    const uint64_t uid = coder.d->arrayUid(elements);
    return coder.d->finish(uid);
}

// A Null root is stored as a reference to index 0, which unarchiveValue() turns back into a Null
// value.
QByteArray KeyedArchiver::archivedDataWithValue(const Value& root)
{
    KeyedArchiver coder;
    const uint64_t uid = coder.d->valueUid(root);
    return coder.d->finish(uid);
}

void KeyedArchiver::encodeString(const QString& key, const QString& value)
{
    // The key is written even for a null string, as a reference to nil; an empty but non-null
    // string is stored as a real, empty string.
    d->set(key, Value(Uid{value.isNull() ? 0 : d->stringUid(value)}));
}

void KeyedArchiver::encodeData(const QString& key, const QByteArray& value)
{
    d->set(key, Value(Uid{value.isNull() ? 0 : d->valueUid(Value(value))}));
}

void KeyedArchiver::encodeURL(const QString& key, const QUrl& value)
{
    d->set(key, Value(Uid{value.isEmpty() ? 0 : d->urlUid(value)}));
}

void KeyedArchiver::encodeDate(const QString& key, const QDateTime& value)
{
    d->set(key, Value(Uid{value.isValid() ? d->dateUid(value) : 0}));
}

void KeyedArchiver::encodeInteger(const QString& key, int64_t value)
{
    // Integers, flags and doubles sit inline in the record instead of taking a slot in the table;
    // scalarAt() on the reading side accepts both forms.
    d->set(key, Value(value));
}

void KeyedArchiver::encodeBool(const QString& key, bool value)
{
    d->set(key, Value(value));
}

void KeyedArchiver::encodeDouble(const QString& key, double value)
{
    d->set(key, Value(value));
}

void KeyedArchiver::encodeObject(const QString& key, const KeyedArchivable* object)
{
    // The object is encoded in full before the key is set. Its own record has been pushed and
    // popped by then, so set() reaches the record of the caller.
    const uint64_t uid = d->objectUid(*this, object);
    d->set(key, Value(Uid{uid}));
}

void KeyedArchiver::encodeObjects(const QString& key, const std::vector<const KeyedArchivable*>& objects)
{
    std::vector<uint64_t> elements;
    elements.reserve(objects.size());
    for (const KeyedArchivable* object : objects)
        elements.push_back(d->objectUid(*this, object));
    d->set(key, Value(Uid{d->arrayUid(elements)}));
}

void KeyedArchiver::encodeStrings(const QString& key, const QStringList& strings)
{
    std::vector<uint64_t> elements;
    elements.reserve(size_t(strings.size()));
    // A null string in the list becomes an empty string, not nil, so the list keeps its length and
    // decodeStrings() can read every element.
    for (const QString& s : strings)
        elements.push_back(d->stringUid(s));
    d->set(key, Value(Uid{d->arrayUid(elements)}));
}

void KeyedArchiver::encodeValue(const QString& key, const Value& value)
{
    d->set(key, Value(Uid{d->valueUid(value)}));
}

// ---- unarchiver -----------------------------------------------------------

struct KeyedUnarchiver::Impl {
    // Only Open is ever tested, to notice an object reached again from inside itself. Whether a
    // result exists is told by `decoded` and `values`, so an object that failed is Done without
    // being in either.
    enum State : uchar { Unseen, Open, Done };

    Value archive;                    // keeps the parsed list alive
    // Points into `archive` and is set by open(); resolve() uses it without a null check once it
    // has a Uid, so open() must have succeeded before.
    const Array* objects = nullptr;
    Value root;
    std::vector<State> state;
    // The class name is kept beside the untyped pointer because it is the only evidence that the
    // pointer may be handed out again as the type asked for.
    std::map<uint64_t, std::pair<QString, std::shared_ptr<void>>> decoded;
    std::map<uint64_t, Value> values;
    std::vector<const Value*> records; // records being decoded, innermost last
    int depth = 0;
    QString error;

    // The first reason wins. A failure deep inside makes each enclosing object fail in turn, and
    // their more general messages must not replace the real cause.
    void fail(const QString& reason)
    {
        if (error.isEmpty())
            error = reason;
    }

    // The object a reference points at; nullptr for nil and for a bad reference.
    const Value* resolve(const Value& reference, uint64_t* index = nullptr)
    {
        // Only an index past the table records an error; nil and a value that is no reference give
        // nullptr silently, which lets optional fields be absent. `index` is written only when an
        // object is returned.
        const auto uid = reference.uid();
        if (!uid)
            return nullptr;
        if (uid->index >= objects->size()) {
            fail(QStringLiteral("object reference %1 is outside the archive").arg(uid->index));
            return nullptr;
        }
        if (uid->index == 0)
            return nullptr;
        if (index)
            *index = uid->index;
        return &(*objects)[uid->index];
    }

    // "$classname" of a record, or a null string.
    QString className(const Value& record)
    {
        const Value* cls = resolve(record["$class"]);
        if (!cls)
            return {};
        if (auto name = cls->stringForKey(QStringLiteral("$classname")))
            return *name;
        return {};
    }

    const Value& field(const QString& key) const
    {
        // Outside a decode callback there is no current record, so every key reads as Null and the
        // decode methods return nothing.
        return records.empty() ? Value::null() : (*records.back())[key];
    }

    std::optional<QString> stringAt(const Value& reference)
    {
        // Nil or an object of another type gives nullopt without an error; the caller decides
        // whether the string was required.
        const Value* object = resolve(reference);
        if (!object)
            return std::nullopt;
        if (const QString* s = object->string())
            return *s;
        const QString cls = className(*object);
        if (cls == kNSString || cls == kNSMutableString)
            return object->stringForKey(QStringLiteral("NS.string"));
        return std::nullopt;
    }

    std::optional<QByteArray> dataAt(const Value& reference)
    {
        const Value* object = resolve(reference);
        if (!object)
            return std::nullopt;
        if (const QByteArray* bytes = object->data())
            return *bytes;
        const QString cls = className(*object);
        if (cls == kNSData || cls == kNSMutableData) {
            if (const QByteArray* bytes = object->dataForKey(QStringLiteral("NS.bytes")))
                return *bytes;
        }
        return std::nullopt;
    }

    std::optional<QDateTime> dateAt(const Value& reference)
    {
        const Value* object = resolve(reference);
        if (!object || className(*object) != kNSDate)
            return std::nullopt;
        const auto seconds = object->realForKey(QStringLiteral("NS.time"));
        // The bound keeps the conversion below in range: 1e13 seconds are 1e16 ms, well within a
        // 64-bit integer. NaN and infinity have no rounded integer, so they are refused too.
        if (!seconds || !std::isfinite(*seconds) || std::abs(*seconds) > 1e13)
            return std::nullopt;
        // Rounding matters because the product may fall just short: 1.005 * 1000.0 is
        // 1004.9999999999999, which truncation would make 1004 instead of 1005.
        const qint64 ms = qint64(std::llround(*seconds * 1000.0));
        return QDateTime::fromMSecsSinceEpoch(ms + kDateEpochMSecs, Qt::UTC);
    }

    std::optional<QUrl> urlAt(const Value& reference)
    {
        uint64_t index = 0;
        const Value* object = resolve(reference, &index);
        if (!object || className(*object) != kNSURL)
            return std::nullopt;
        // Bases are followed recursively. The Open mark catches a URL that is its own base,
        // directly or through others, and the depth limit, shared with objects and collections,
        // bounds long chains without a loop.
        if (state[index] == Open || depth >= kMaxDepth) {
            fail(QStringLiteral("URL %1 refers to itself or nests too deep").arg(index));
            return std::nullopt;
        }
        auto relative = stringAt((*object)["NS.relative"]);
        if (!relative || relative->isEmpty())
            return std::nullopt;
        // Strict parsing refuses a malformed address, where Qt's default mode would try to repair
        // it.
        QUrl url(*relative, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        const Value& baseReference = (*object)["NS.base"];
        if (resolve(baseReference)) {
            state[index] = Open;
            ++depth;
            auto base = urlAt(baseReference);
            --depth;
            state[index] = Done;
            // A base that is present but unreadable fails the whole URL, since the relative part
            // alone would be a different address. With a good base, path /a/b and relative c give
            // /a/c.
            if (!base)
                return std::nullopt;
            url = base->resolved(url);
        }
        return url;
    }

    // The element references of an NSArray record (inside the parsed archive).
    const Array* arrayElements(const Value& reference)
    {
        const Value* object = resolve(reference);
        if (!object)
            return nullptr;
        const QString cls = className(*object);
        if (cls != kNSArray && cls != kNSMutableArray)
            return nullptr;
        const Array* list = object->arrayForKey(QStringLiteral("NS.objects"));
        if (!list)
            return nullptr;
        // The whole list is checked before it is handed out, so callers can rely on each element
        // being a reference. It may still be a reference to nil or past the table, which shows
        // only when it is resolved.
        for (const Value& element : *list) {
            if (!element.uid())
                return nullptr;
        }
        return list;
    }

    // A scalar stored inline in a record or as an object of its own.
    const Value* scalarAt(const Value& reference)
    {
        // The result points into the archive or at the argument itself, so it lives no longer than
        // the reference passed in.
        if (reference.uid())
            return resolve(reference);
        return reference.isNull() ? nullptr : &reference;
    }

    std::optional<Value> valueAt(const Value& reference)
    {
        if (!reference.uid()) {
            // Numbers and flags may sit inline in a record.
            const auto t = reference.type();
            if (t == Value::Type::Bool || t == Value::Type::Integer || t == Value::Type::Real)
                return reference;
            return std::nullopt;
        }
        uint64_t index = 0;
        const Value* object = resolve(reference, &index);
        if (!object)
            return std::nullopt;
        // These types cannot refer to other objects, so they return at once, without the cache,
        // the Open mark or the depth count that records need.
        switch (object->type()) {
        case Value::Type::Bool:
        case Value::Type::Integer:
        case Value::Type::Real:
        case Value::Type::String:
        case Value::Type::Data:
            return *object;
        case Value::Type::Dictionary:
            break;
        default:
            return std::nullopt;
        }
        // A record reached by several references is decoded once: an array naming the same child
        // twice finds the second one here.
        if (auto it = values.find(index); it != values.end())
            return it->second;
        if (state[index] == Open) {
            fail(QStringLiteral("object %1 contains itself").arg(index));
            return std::nullopt;
        }
        if (depth >= kMaxDepth) {
            fail(QStringLiteral("objects nest deeper than %1").arg(kMaxDepth));
            return std::nullopt;
        }
        // Marked Open before descending, so that if object 4 is an array holding a reference to 4,
        // the inner call meets the mark and fails instead of recursing. The mark and the depth are
        // undone on failure as well, since collectionAt() returns normally either way.
        state[index] = Open;
        ++depth;
        auto value = collectionAt(*object);
        --depth;
        state[index] = Done;
        if (value)
            values.emplace(index, *value);
        return value;
    }

    // Builds the value of one record, all or nothing: a single unreadable element refuses the
    // whole collection. It sets no marks itself and relies on valueAt() having marked the record
    // Open.
    std::optional<Value> collectionAt(const Value& record)
    {
        const QString cls = className(record);
        if (cls == kNSArray || cls == kNSMutableArray) {
            const Array* list = record.arrayForKey(QStringLiteral("NS.objects"));
            if (!list)
                return std::nullopt;
            Array out;
            out.reserve(list->size());
            for (const Value& element : *list) {
                if (!element.uid())
                    return std::nullopt;
                // A nil element has no value here, so it refuses the array rather than shortening
                // it and shifting the elements behind it.
                auto value = valueAt(element);
                if (!value)
                    return std::nullopt;
                out.push_back(std::move(*value));
            }
            return Value(std::move(out));
        }
        if (cls == kNSDictionary || cls == kNSMutableDictionary) {
            const Array* keys = record.arrayForKey(QStringLiteral("NS.keys"));
            const Array* list = record.arrayForKey(QStringLiteral("NS.objects"));
            if (!keys || !list || keys->size() != list->size())
                return std::nullopt;
            Dictionary out;
            for (size_t i = 0; i < keys->size(); ++i) {
                if (!(*keys)[i].uid() || !(*list)[i].uid())
                    return std::nullopt;
                // Entry i pairs keys[i] with objects[i], hence the equal sizes demanded above.
                // Keys must be strings, and when a key occurs twice the later entry wins.
                auto key = stringAt((*keys)[i]);
                auto value = valueAt((*list)[i]);
                if (!key || !value)
                    return std::nullopt;
                out.insert_or_assign(*key, std::move(*value));
            }
            return Value(std::move(out));
        }
        if (cls == kNSDate) {
            // dateAt wants a reference; read the record directly.
            const auto seconds = record.realForKey(QStringLiteral("NS.time"));
            if (!seconds || !std::isfinite(*seconds) || std::abs(*seconds) > 1e13)
                return std::nullopt;
            const qint64 ms = qint64(std::llround(*seconds * 1000.0));
            return Value(QDateTime::fromMSecsSinceEpoch(ms + kDateEpochMSecs, Qt::UTC));
        }
        if (cls == kNSString || cls == kNSMutableString) {
            if (auto s = record.stringForKey(QStringLiteral("NS.string")))
                return Value(*s);
            return std::nullopt;
        }
        if (cls == kNSData || cls == kNSMutableData) {
            if (const QByteArray* bytes = record.dataForKey(QStringLiteral("NS.bytes")))
                return Value(*bytes);
            return std::nullopt;
        }
        return std::nullopt; // a class of its own (or NSURL): not a plain value
    }
};

KeyedUnarchiver::KeyedUnarchiver() : d(std::make_unique<Impl>()) {}
KeyedUnarchiver::~KeyedUnarchiver() = default;

bool KeyedUnarchiver::open(const QByteArray& bytes, QString* error)
{
    auto parsed = parsePropertyList(bytes);
    QString reason;
    // The order matters: each test assumes the ones before it, starting with a parsed dictionary.
    // A missing "$archiver" or "$version" is an empty optional, which compares unequal and is
    // refused like a wrong one. Nothing is stored until all tests pass, so a failed open() leaves
    // the coder as it was.
    if (!parsed || !parsed->dictionary())
        reason = QStringLiteral("not a property list");
    else if ((*parsed).stringForKey(QStringLiteral("$archiver")) != QStringLiteral("NSKeyedArchiver"))
        reason = QStringLiteral("not a keyed archive");
    else if ((*parsed).integerForKey(QStringLiteral("$version")) != 100000)
        reason = QStringLiteral("unknown keyed-archive version");
    else if (!(*parsed).arrayForKey(QStringLiteral("$objects")) || (*parsed)["$objects"].array()->empty())
        reason = QStringLiteral("keyed archive without objects");
    else if (!(*parsed)["$top"]["root"].uid())
        reason = QStringLiteral("keyed archive without a root object");
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    d->archive = std::move(*parsed);
    // Taken from the member after the move, not from the parsed value, so that the pointer refers
    // to the list this coder keeps.
    d->objects = d->archive["$objects"].array();
    d->root = d->archive["$top"]["root"];
    // One state for each object, so an index that resolve() has accepted is also valid here.
    d->state.assign(d->objects->size(), Impl::Unseen);
    return true;
}

void KeyedUnarchiver::reportError(QString* error) const
{
    // Also overwrites the caller's string when nothing failed, then with an empty one.
    if (error)
        *error = d->error;
}

Value KeyedUnarchiver::rootReference() const
{
    return d->root;
}

Value KeyedUnarchiver::referenceForKey(const QString& key) const
{
    return d->field(key);
}

std::shared_ptr<void> KeyedUnarchiver::decodeObjectImpl(const Value& reference, const QString& className,
                                                        const Decode& decode)
{
    uint64_t index = 0;
    const Value* record = d->resolve(reference, &index);
    if (!record)
        return nullptr;
    // A second reference gets the same shared pointer, so sharing in the archive is sharing in
    // memory. Asking for the object under another class name is an error.
    if (auto it = d->decoded.find(index); it != d->decoded.end()) {
        if (it->second.first == className)
            return it->second.second;
        d->fail(QStringLiteral("object %1 is a %2, not a %3").arg(index).arg(it->second.first, className));
        return nullptr;
    }
    // The object's pointer exists only once its callback has returned, so a back reference to it
    // from within has nothing to return and is refused.
    if (d->state[index] == Impl::Open) {
        d->fail(QStringLiteral("object %1 contains itself").arg(index));
        return nullptr;
    }
    if (!record->dictionary()) {
        d->fail(QStringLiteral("object %1 is not a %2").arg(index).arg(className));
        return nullptr;
    }
    const QString actual = d->className(*record);
    // The name must match exactly; the "$classes" list is not consulted, so a record of a subclass
    // is not accepted for its base class.
    if (actual != className) {
        d->fail(QStringLiteral("object %1 is a %2, not a %3")
                    .arg(index)
                    .arg(actual.isEmpty() ? QStringLiteral("record without class") : actual, className));
        return nullptr;
    }
    if (d->depth >= kMaxDepth) {
        d->fail(QStringLiteral("objects nest deeper than %1").arg(kMaxDepth));
        return nullptr;
    }
    d->state[index] = Impl::Open;
    // While the callback runs this record is the innermost one, so its decode calls by key read
    // this object's fields. Popping it afterwards gives the enclosing object its own fields back.
    d->records.push_back(record);
    ++d->depth;
    std::shared_ptr<void> object = decode(*this);
    --d->depth;
    d->records.pop_back();
    d->state[index] = Impl::Done;
    if (!object) {
        // Takes effect only if nothing more specific was recorded while the callback ran.
        d->fail(QStringLiteral("the %1 in object %2 was refused").arg(className).arg(index));
        return nullptr;
    }
    d->decoded.emplace(index, std::make_pair(className, object));
    return object;
}

const Array* KeyedUnarchiver::arrayReferences(const Value& reference)
{
    const Array* elements = d->arrayElements(reference);
    // Nil and a missing field are not errors here. For an index past the table resolve() has
    // already recorded its reason, and that one stays.
    if (!elements && reference.uid() && reference.uid()->index != 0)
        d->fail(QStringLiteral("object %1 is not an array").arg(reference.uid()->index));
    return elements;
}

std::optional<Value> KeyedUnarchiver::unarchiveValue(const QByteArray& bytes, QString* error)
{
    KeyedUnarchiver coder;
    if (!coder.open(bytes, error))
        return std::nullopt;
    // A nil root is a valid archive of a Null value; valueAt() would report it as no value at all,
    // so it is answered first.
    if (coder.d->root.uid()->index == 0)
        return Value();
    auto value = coder.d->valueAt(coder.d->root);
    // Some refusals record no reason, for example a root that is an NSURL or of a custom class;
    // the caller still gets a message then.
    if (!value && coder.d->error.isEmpty())
        coder.d->fail(QStringLiteral("the root is not a plain value"));
    coder.reportError(error);
    return value;
}

bool KeyedUnarchiver::containsValue(const QString& key) const
{
    const Value& v = d->field(key);
    // False for a missing key as well as for one written as nil, such as a null string passed to
    // encodeString().
    return !v.isNull() && v != Value(Uid{0});
}

std::optional<QString> KeyedUnarchiver::decodeString(const QString& key)
{
    // Missing, nil and wrongly typed fields all give nullopt; containsValue() tells a field that
    // holds something unreadable from one that holds nothing.
    return d->stringAt(d->field(key));
}

std::optional<QByteArray> KeyedUnarchiver::decodeData(const QString& key)
{
    return d->dataAt(d->field(key));
}

std::optional<QUrl> KeyedUnarchiver::decodeURL(const QString& key)
{
    return d->urlAt(d->field(key));
}

std::optional<QDateTime> KeyedUnarchiver::decodeDate(const QString& key)
{
    return d->dateAt(d->field(key));
}

std::optional<int64_t> KeyedUnarchiver::decodeInteger(const QString& key)
{
    const Value* v = d->scalarAt(d->field(key));
    return v ? v->toInteger() : std::nullopt;
}

std::optional<bool> KeyedUnarchiver::decodeBool(const QString& key)
{
    const Value* v = d->scalarAt(d->field(key));
    return v ? v->toBool() : std::nullopt;
}

std::optional<double> KeyedUnarchiver::decodeDouble(const QString& key)
{
    const Value* v = d->scalarAt(d->field(key));
    return v ? v->toReal() : std::nullopt;
}

std::optional<QStringList> KeyedUnarchiver::decodeStrings(const QString& key)
{
    const Array* elements = d->arrayElements(d->field(key));
    if (!elements)
        return std::nullopt;
    QStringList out;
    out.reserve(qsizetype(elements->size()));
    // One element that is nil or no string refuses the whole list, so a returned list has as many
    // entries as the archive's.
    for (const Value& element : *elements) {
        auto s = d->stringAt(element);
        if (!s)
            return std::nullopt;
        out << *s;
    }
    return out;
}

std::optional<Value> KeyedUnarchiver::decodeValue(const QString& key)
{
    // A field written from a Null value reads back as nullopt, unlike a Null root in
    // unarchiveValue().
    return d->valueAt(d->field(key));
}

} // namespace pw
