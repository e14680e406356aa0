// Property-list reading and writing. The bytes come from files and peers, so
// both readers are our own and take time and memory in proportion to the input:
// the binary reader checks the object graph (references inside the file, no
// cycle, bounded nesting, and a bound on what shared references expand to) as it
// builds, sharing each object's value among its references; the XML reader runs
// on libxml2's SAX parser with no network, no DTD and no entities of the
// document's own. The writers are our own too, linear in their output (a
// channel list of many thousand records is saved in one pass). What the writers
// cannot keep whole (a string with a NUL character or a broken surrogate pair,
// a date outside their range) is refused on writing, never cut, and refused on
// reading, so that a value read can always be written back.

#include "platform/Value.h"

#include "platform/Utf8.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <QHash>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace pw {

namespace {

// Far beyond any list the application writes; within libxml2's element depth.
constexpr int kMaxNesting = 250;
// Milliseconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr qint64 kDateEpochMSecs = 978307200000LL;
// The binary writer keeps 32 bits of a UID (an object index of a keyed archive).
constexpr int64_t kMaxUid = std::numeric_limits<uint32_t>::max();

// What a binary list may expand to once every shared reference is copied out
// (as a writer or a walk over the value does): a multiple of the file's size,
// with a floor for small files and a fixed ceiling. An object counts its payload
// and a fixed cost.
constexpr uint64_t kObjectCost = 64;
constexpr uint64_t kExpansionPerByte = 64;
constexpr uint64_t kExpansionFloor = uint64_t(16) << 20;
constexpr uint64_t kExpansionCeiling = uint64_t(1) << 30;

// ---- what the writers can hold ----------------------------------------------

// Whole seconds since 2001 as the writers take them (32 bits), or nothing.
std::optional<std::pair<int32_t, int32_t>> writableDate(qint64 msSince2001)
{
    qint64 sec = msSince2001 / 1000;
    qint64 rest = msSince2001 % 1000;
    if (rest < 0) {
        rest += 1000;
        --sec;
    }
    if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return std::make_pair(int32_t(sec), int32_t(rest * 1000));
}

// A date read from a file: nothing when the writers could not write it back.
std::optional<QDateTime> readableDate(qint64 msSince2001)
{
    if (!writableDate(msSince2001))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(msSince2001 + kDateEpochMSecs, Qt::UTC);
}

Value uidOrDictionary(Dictionary dictionary)
{
    // The XML form of a UID, which the binary form may carry as well.
    if (dictionary.size() == 1) {
        auto found = dictionary.find(QStringLiteral("CF$UID"));
        if (found != dictionary.end()) {
            if (auto index = found->second.toInteger(); index && *index >= 0 && *index <= kMaxUid)
                return Value(Uid{uint64_t(*index)});
        }
    }
    return Value(std::move(dictionary));
}

// ---- binary reader --------------------------------------------------------

uint64_t readBigEndian(const uchar* p, int size)
{
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const uchar*>(bytes.constData())), m_size(uint64_t(bytes.size()))
    {
        const uint64_t allowed = std::max(kExpansionFloor, m_size * kExpansionPerByte);
        m_maxExpansion = std::min(allowed, kExpansionCeiling);
    }

    std::optional<Value> read();

private:
    enum State : uchar { Unseen, Open, Done };
    // One object met on the walk from the top.
    struct Node {
        Value value;
        uint64_t expanded = 0; // bytes once every shared reference is copied out
        uint16_t depth = 0;
        State state = Unseen;
        bool absent = false; // read, but a writer could not write it: counts as absent
        // A container's references: `count` children from `refs` on (dictionaries:
        // `count` keys, then `count` values).
        uchar kind = 0;
        uint64_t refs = 0;
        uint64_t count = 0;
    };
    struct Frame {
        uint32_t node;
        uint64_t next;
    };

    bool readTrailer();
    // The node of object `index`, made and its header read on first use; nullptr
    // when the object is broken.
    Node* nodeOf(uint64_t index, uint32_t* slot);
    bool readLength(uint64_t& pos, uint64_t& length) const;
    bool readLeaf(Node& node, uchar marker, uint64_t pos);
    std::optional<QString> readString(uchar kind, uint64_t pos, uint64_t length) const;
    uint64_t ref(uint64_t at) const { return readBigEndian(m_data + at, m_refSize); }
    bool finish(Node& node);

    const uchar* m_data;
    uint64_t m_size;
    uint64_t m_maxExpansion;
    int m_offsetSize = 0;
    int m_refSize = 0;
    uint64_t m_count = 0;
    uint64_t m_top = 0;
    uint64_t m_table = 0; // the offset table, where the objects end
    std::vector<uint32_t> m_slots; // object index → m_nodes index
    std::vector<Node> m_nodes;
};

bool BinaryReader::readTrailer()
{
    constexpr uint64_t kTrailer = 32;
    if (m_size < 8 + kTrailer + 1)
        return false;
    const uchar* trailer = m_data + m_size - kTrailer;
    m_offsetSize = trailer[6];
    m_refSize = trailer[7];
    m_count = readBigEndian(trailer + 8, 8);
    m_top = readBigEndian(trailer + 16, 8);
    m_table = readBigEndian(trailer + 24, 8);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
        return false;
    const uint64_t tableEnd = m_size - kTrailer;
    if (m_count == 0 || m_top >= m_count || m_table < 9 || m_table > tableEnd)
        return false;
    if (m_count > (tableEnd - m_table) / uint64_t(m_offsetSize))
        return false;
    m_slots.assign(m_count, std::numeric_limits<uint32_t>::max());
    return true;
}

bool BinaryReader::readLength(uint64_t& pos, uint64_t& length) const
{
    if (length != 0x0F)
        return true;
    if (pos >= m_table)
        return false;
    const uchar intMarker = m_data[pos];
    if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3)
        return false;
    const int intSize = 1 << (intMarker & 0x0F);
    if (pos + 1 + uint64_t(intSize) > m_table)
        return false;
    length = readBigEndian(m_data + pos + 1, intSize);
    pos += 1 + uint64_t(intSize);
    return true;
}

std::optional<QString> BinaryReader::readString(uchar kind, uint64_t pos, uint64_t length) const
{
    const char* bytes = reinterpret_cast<const char*>(m_data + pos);
    if (length == 0)
        return QString(QLatin1String("")); // empty, not null
    if (kind == 0x5) {
        if (std::memchr(bytes, 0, size_t(length)))
            return std::nullopt; // a writer would cut it at the NUL
        return textFromUtf8(bytes, qsizetype(length));
    }
    QString s(qsizetype(length), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (uint64_t i = 0; i < length; ++i)
        out[i] = char16_t((m_data[pos + 2 * i] << 8) | m_data[pos + 2 * i + 1]);
    if (!propertyListCanHoldString(s))
        return std::nullopt;
    return s;
}

bool BinaryReader::readLeaf(Node& node, uchar marker, uint64_t pos)
{
    const int kind = marker >> 4;
    const int low = marker & 0x0F;
    switch (kind) {
    case 0x0:
        if (marker != 0x08 && marker != 0x09)
            return false; // null and fill objects hold nothing a value can be
        node.value = Value(marker == 0x09);
        node.expanded = kObjectCost;
        return true;
    case 0x1: {
        if (low > 4)
            return false;
        const int size = 1 << low;
        if (pos + uint64_t(size) > m_table)
            return false;
        if (size == 16) {
            // An unsigned value past 63 bits; more than 64 bits is no integer of ours.
            if (readBigEndian(m_data + pos, 8) != 0)
                return false;
            node.value = Value(int64_t(readBigEndian(m_data + pos + 8, 8)));
        } else {
            node.value = Value(int64_t(readBigEndian(m_data + pos, size)));
        }
        node.expanded = kObjectCost;
        return true;
    }
    case 0x2:
    case 0x3: {
        if ((kind == 0x2 && low != 2 && low != 3) || (kind == 0x3 && low != 3))
            return false;
        const int size = 1 << low;
        if (pos + uint64_t(size) > m_table)
            return false;
        const uint64_t bits = readBigEndian(m_data + pos, size);
        double d = 0;
        if (size == 4) {
            float f = 0;
            const uint32_t b32 = uint32_t(bits);
            std::memcpy(&f, &b32, 4);
            d = f;
        } else {
            std::memcpy(&d, &bits, 8);
        }
        node.expanded = kObjectCost;
        if (kind == 0x2) {
            node.value = Value(d);
            return true;
        }
        // Seconds since 2001; a date the writers cannot write counts as absent.
        std::optional<QDateTime> date;
        if (std::isfinite(d) && std::abs(d) < 1e12)
            date = readableDate(std::llround(d * 1000.0));
        if (date)
            node.value = Value(*date);
        else
            node.absent = true;
        return true;
    }
    case 0x4:
    case 0x5:
    case 0x6: {
        uint64_t length = uint64_t(low);
        if (!readLength(pos, length))
            return false;
        const uint64_t unit = kind == 0x6 ? 2 : 1;
        if (pos > m_table || length > (m_table - pos) / unit)
            return false;
        if (kind == 0x4) {
            node.value = Value(length == 0 ? QByteArray("")
                                           : QByteArray(reinterpret_cast<const char*>(m_data + pos), qsizetype(length)));
            node.expanded = kObjectCost + length;
            return true;
        }
        std::optional<QString> s = readString(uchar(kind), pos, length);
        if (!s)
            return false;
        node.value = Value(*s);
        node.expanded = kObjectCost + 2 * length;
        return true;
    }
    case 0x8: {
        const int size = low + 1;
        if (size > 8 || pos + uint64_t(size) > m_table)
            return false;
        const uint64_t index = readBigEndian(m_data + pos, size);
        if (index > uint64_t(kMaxUid))
            return false; // a writer would cut it
        node.value = Value(Uid{index});
        node.expanded = kObjectCost;
        return true;
    }
    default:
        return false;
    }
}

BinaryReader::Node* BinaryReader::nodeOf(uint64_t index, uint32_t* slot)
{
    if (index >= m_count)
        return nullptr;
    uint32_t& known = m_slots[index];
    if (known != std::numeric_limits<uint32_t>::max()) {
        *slot = known;
        return &m_nodes[known];
    }
    const uint64_t offset = readBigEndian(m_data + m_table + index * uint64_t(m_offsetSize), m_offsetSize);
    if (offset < 8 || offset >= m_table)
        return nullptr;
    Node node;
    const uchar marker = m_data[offset];
    const int kind = marker >> 4;
    uint64_t pos = offset + 1;
    if (kind == 0xA || kind == 0xC || kind == 0xD) {
        uint64_t items = marker & 0x0F;
        if (!readLength(pos, items))
            return nullptr;
        const uint64_t refs = kind == 0xD ? items * 2 : items;
        if (items > m_table || refs > (m_table - pos) / uint64_t(m_refSize))
            return nullptr;
        node.kind = uchar(kind);
        node.refs = pos;
        node.count = items;
    } else if (!readLeaf(node, marker, pos)) {
        return nullptr;
    } else {
        node.state = Done;
    }
    if (m_nodes.size() >= std::numeric_limits<uint32_t>::max() - 1)
        return nullptr;
    known = uint32_t(m_nodes.size());
    m_nodes.push_back(std::move(node));
    *slot = known;
    return &m_nodes.back();
}

// Builds a container's value from its finished children.
bool BinaryReader::finish(Node& node)
{
    uint64_t expanded = kObjectCost;
    uint16_t depth = 0;
    if (node.kind == 0xD) {
        Dictionary dictionary;
        for (uint64_t i = 0; i < node.count; ++i) {
            // The walk met every key and value before it came back here.
            const Node& key = m_nodes[m_slots[ref(node.refs + i * uint64_t(m_refSize))]];
            const Node& value = m_nodes[m_slots[ref(node.refs + (node.count + i) * uint64_t(m_refSize))]];
            expanded = saturatingAdd(expanded, saturatingAdd(key.expanded, value.expanded));
            if (expanded > m_maxExpansion)
                return false;
            depth = std::max<uint16_t>(depth, value.depth + 1);
            if (!value.absent)
                dictionary.insert_or_assign(*key.value.string(), value.value);
        }
        node.value = uidOrDictionary(std::move(dictionary));
    } else {
        Array array;
        array.reserve(size_t(node.count));
        for (uint64_t i = 0; i < node.count; ++i) {
            const Node& element = m_nodes[m_slots[ref(node.refs + i * uint64_t(m_refSize))]];
            if (element.absent)
                return false; // leaving it out would move every later element
            expanded = saturatingAdd(expanded, element.expanded);
            if (expanded > m_maxExpansion)
                return false;
            depth = std::max<uint16_t>(depth, element.depth + 1);
            array.push_back(element.value);
        }
        node.value = Value(std::move(array));
    }
    if (depth > kMaxNesting)
        return false;
    node.expanded = expanded;
    node.depth = depth;
    node.state = Done;
    return true;
}

std::optional<Value> BinaryReader::read()
{
    if (!readTrailer())
        return std::nullopt;
    uint32_t topSlot = 0;
    if (!nodeOf(m_top, &topSlot))
        return std::nullopt;
    // An iterative depth-first walk: each container is finished after its children.
    std::vector<Frame> stack;
    if (m_nodes[topSlot].state != Done) {
        m_nodes[topSlot].state = Open;
        stack.push_back({topSlot, 0});
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        Node& node = m_nodes[frame.node];
        if (frame.next < node.count) {
            const uint64_t i = frame.next++;
            const uint64_t first = node.kind == 0xD ? node.count : 0; // values follow the keys
            const uint64_t keyAt = node.refs + i * uint64_t(m_refSize);
            const uint64_t childAt = node.refs + (first + i) * uint64_t(m_refSize);
            if (node.kind == 0xD) {
                uint32_t keySlot = 0;
                const Node* key = nodeOf(ref(keyAt), &keySlot);
                if (!key || !key->value.string())
                    return std::nullopt; // a key that is no string (or no readable one)
            }
            uint32_t childSlot = 0;
            Node* child = nodeOf(ref(childAt), &childSlot);
            if (!child)
                return std::nullopt;
            if (child->state == Open)
                return std::nullopt; // a cycle
            if (child->state == Unseen) {
                if (stack.size() >= size_t(kMaxNesting))
                    return std::nullopt;
                child->state = Open;
                stack.push_back({childSlot, 0}); // `frame` and `node` may dangle from here
            }
            continue;
        }
        if (!finish(node))
            return std::nullopt;
        stack.pop_back();
    }
    const Node& top = m_nodes[topSlot];
    if (top.absent)
        return std::nullopt;
    return top.value;
}

// ---- XML reader -----------------------------------------------------------

class XmlReader {
public:
    std::optional<Value> read(const QByteArray& bytes);

private:
    enum class Kind { Plist, Array, Dictionary, Key, String, Integer, Real, Date, Data, True, False };
    struct Frame {
        Kind kind;
        Array array;
        Dictionary dictionary;
        std::optional<QString> key; // a dictionary's key waiting for its value
        QByteArray text;
        bool hasValue = false; // a <plist> holds one
    };

    static void onStart(void* self, const xmlChar* name, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                        int, int, const xmlChar**);
    static void onEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*);
    static void onText(void* self, const xmlChar* text, int length);
    static void onEntity(void* self, const xmlChar*);
    static void onEntityDeclaration(void* self, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*);
    static void onError(void* self, xmlErrorPtr error);

    void start(const char* name, bool prefixed);
    void end();
    void text(const char* data, int length);
    // A finished value (or one that counts as absent) into the frame below.
    void deliver(std::optional<Value> value, bool absent);
    std::optional<Value> leafValue(Frame& frame, bool& absent);
    void fail();

    xmlParserCtxtPtr m_context = nullptr;
    std::vector<Frame> m_stack;
    std::optional<Value> m_root;
    int m_containers = 0;
    bool m_failed = false;
};

void XmlReader::fail()
{
    if (!m_failed) {
        m_failed = true;
        xmlStopParser(m_context);
    }
}

void XmlReader::onStart(void* self, const xmlChar* name, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                        int, int, const xmlChar**)
{
    static_cast<XmlReader*>(self)->start(reinterpret_cast<const char*>(name), prefix != nullptr);
}

void XmlReader::onEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*)
{
    static_cast<XmlReader*>(self)->end();
}

void XmlReader::onText(void* self, const xmlChar* text, int length)
{
    static_cast<XmlReader*>(self)->text(reinterpret_cast<const char*>(text), length);
}

void XmlReader::onEntity(void* self, const xmlChar*)
{
    static_cast<XmlReader*>(self)->fail(); // an entity of the document's own
}

void XmlReader::onEntityDeclaration(void* self, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    static_cast<XmlReader*>(self)->fail();
}

void XmlReader::onError(void* self, xmlErrorPtr error)
{
    if (error && error->level >= XML_ERR_ERROR)
        static_cast<XmlReader*>(self)->fail();
}

void XmlReader::start(const char* name, bool prefixed)
{
    if (m_failed)
        return;
    static const std::pair<const char*, Kind> kNames[] = {
        {"plist", Kind::Plist},     {"array", Kind::Array}, {"dict", Kind::Dictionary}, {"key", Kind::Key},
        {"string", Kind::String},   {"integer", Kind::Integer}, {"real", Kind::Real},   {"date", Kind::Date},
        {"data", Kind::Data},       {"true", Kind::True},   {"false", Kind::False},
    };
    const Kind* kind = nullptr;
    for (const auto& [n, k] : kNames) {
        if (std::strcmp(n, name) == 0) {
            kind = &k;
            break;
        }
    }
    if (!kind || prefixed)
        return fail();
    if (m_stack.empty()) {
        if (m_root)
            return fail();
    } else {
        const Frame& parent = m_stack.back();
        switch (parent.kind) {
        case Kind::Plist:
            if (parent.hasValue || *kind == Kind::Plist)
                return fail();
            break;
        case Kind::Array:
            if (*kind == Kind::Plist)
                return fail();
            break;
        case Kind::Dictionary:
            // Keys and values take turns.
            if (parent.key ? (*kind == Kind::Plist || *kind == Kind::Key) : (*kind != Kind::Key))
                return fail();
            break;
        default:
            return fail(); // nothing nests in a leaf
        }
    }
    if (*kind == Kind::Array || *kind == Kind::Dictionary) {
        if (++m_containers > kMaxNesting)
            return fail();
    }
    m_stack.push_back(Frame{*kind, {}, {}, {}, {}, false});
}

void XmlReader::text(const char* data, int length)
{
    if (m_failed || m_stack.empty())
        return;
    Frame& frame = m_stack.back();
    switch (frame.kind) {
    case Kind::Plist:
    case Kind::Array:
    case Kind::Dictionary:
        for (int i = 0; i < length; ++i) {
            const char c = data[i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return fail(); // text between values
        }
        return;
    default:
        frame.text.append(data, length);
    }
}

bool parseInteger(const QByteArray& text, int64_t& out)
{
    QByteArray digits = text;
    bool negative = false;
    if (digits.startsWith('-') || digits.startsWith('+')) {
        negative = digits.startsWith('-');
        digits = digits.mid(1);
    }
    const bool hex = digits.startsWith("0x") || digits.startsWith("0X");
    if (hex)
        digits = digits.mid(2);
    if (digits.isEmpty())
        return false;
    for (char c : digits) {
        if (!(hex ? std::isxdigit(uchar(c)) : std::isdigit(uchar(c))))
            return false;
    }
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, hex ? 16 : 10);
    if (!ok)
        return false;
    if (negative) {
        if (magnitude > qulonglong(std::numeric_limits<int64_t>::max()) + 1)
            return false;
        out = int64_t(0 - uint64_t(magnitude));
    } else {
        out = int64_t(uint64_t(magnitude)); // past 63 bits: kept as the same 64 bits
    }
    return true;
}

bool parseReal(const QByteArray& text, double& out)
{
    if (text == "nan" || text == "NaN") {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == "+infinity" || text == "infinity" || text == "inf" || text == "+inf") {
        out = std::numeric_limits<double>::infinity();
        return true;
    }
    if (text == "-infinity" || text == "-inf") {
        out = -std::numeric_limits<double>::infinity();
        return true;
    }
    if (text.isEmpty())
        return false;
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

// "2009-03-14T15:09:26Z", with an optional fraction of a second and 'Z'.
std::optional<qint64> parseDate(const QByteArray& text)
{
    auto number = [&](qsizetype at, int digits, int& value) {
        if (at + digits > text.size())
            return false;
        value = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = text[at + i];
            if (!std::isdigit(uchar(c)))
                return false;
            value = value * 10 + (c - '0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (text.size() < 19 || !number(0, 4, y) || text[4] != '-' || !number(5, 2, mo) || text[7] != '-'
        || !number(8, 2, d) || text[10] != 'T' || !number(11, 2, h) || text[13] != ':' || !number(14, 2, mi)
        || text[16] != ':' || !number(17, 2, s))
        return std::nullopt;
    qsizetype at = 19;
    int ms = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int scale = 100;
        const qsizetype digitsStart = at;
        while (at < text.size() && std::isdigit(uchar(text[at]))) {
            ms += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == digitsStart)
            return std::nullopt;
    }
    if (at < text.size() && text[at] == 'Z')
        ++at;
    if (at != text.size())
        return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - kDateEpochMSecs;
}

std::optional<Value> XmlReader::leafValue(Frame& frame, bool& absent)
{
    switch (frame.kind) {
    case Kind::Key:
    case Kind::String:
        return Value(frame.text.isEmpty() ? QString(QLatin1String("")) : textFromUtf8(frame.text));
    case Kind::True:
    case Kind::False:
        return Value(frame.kind == Kind::True);
    case Kind::Integer: {
        int64_t v = 0;
        if (!parseInteger(frame.text.trimmed(), v))
            return std::nullopt;
        return Value(v);
    }
    case Kind::Real: {
        double v = 0;
        if (!parseReal(frame.text.trimmed(), v))
            return std::nullopt;
        return Value(v);
    }
    case Kind::Date: {
        const std::optional<qint64> ms = parseDate(frame.text.trimmed());
        if (!ms)
            return std::nullopt;
        if (std::optional<QDateTime> date = readableDate(*ms))
            return Value(*date);
        absent = true; // a date the writers cannot write counts as absent
        return Value();
    }
    case Kind::Data: {
        QByteArray compact;
        compact.reserve(frame.text.size());
        for (char c : frame.text) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                compact.append(c);
        }
        auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return Value(decoded.decoded.isNull() ? QByteArray("") : decoded.decoded);
    }
    default:
        return std::nullopt;
    }
}

void XmlReader::end()
{
    if (m_failed || m_stack.empty())
        return;
    Frame frame = std::move(m_stack.back());
    m_stack.pop_back();
    bool absent = false;
    std::optional<Value> value;
    switch (frame.kind) {
    case Kind::Plist:
        if (!frame.hasValue)
            return fail();
        return; // the value went to m_root already
    case Kind::Array:
        --m_containers;
        value = Value(std::move(frame.array));
        break;
    case Kind::Dictionary:
        --m_containers;
        if (frame.key)
            return fail(); // a key without its value
        value = uidOrDictionary(std::move(frame.dictionary));
        break;
    default:
        value = leafValue(frame, absent);
        if (!value)
            return fail();
        if (frame.kind == Kind::Key && !m_stack.empty() && m_stack.back().kind == Kind::Dictionary) {
            m_stack.back().key = *value->string();
            return;
        }
    }
    deliver(std::move(value), absent);
}

void XmlReader::deliver(std::optional<Value> value, bool absent)
{
    if (m_stack.empty() || m_stack.back().kind == Kind::Plist) {
        if (absent)
            return fail();
        m_root = std::move(value);
        if (!m_stack.empty())
            m_stack.back().hasValue = true;
        return;
    }
    Frame& parent = m_stack.back();
    if (parent.kind == Kind::Array) {
        if (absent)
            return fail(); // leaving it out would move every later element
        parent.array.push_back(std::move(*value));
        return;
    }
    if (!absent)
        parent.dictionary.insert_or_assign(*parent.key, std::move(*value));
    parent.key.reset();
}

std::optional<Value> XmlReader::read(const QByteArray& bytes)
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });

    m_context = xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (!m_context)
        return std::nullopt;
    // No network, no DTD; entities of the document's own are refused by the
    // handler below, so nothing is substituted or fetched.
    xmlCtxtUseOptions(m_context, XML_PARSE_NONET | XML_PARSE_NOCDATA);
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStart;
    sax.endElementNs = onEnd;
    sax.characters = onText;
    sax.cdataBlock = onText;
    sax.reference = onEntity;
    sax.entityDecl = onEntityDeclaration;
    sax.serror = onError;
    *m_context->sax = sax;
    m_context->userData = this;
    xmlParseDocument(m_context);
    const bool wellFormed = m_context->wellFormed != 0;
    // An entity declaration makes libxml2 start a document of its own to hold
    // it, even without a tree; the context does not free it.
    if (m_context->myDoc) {
        xmlFreeDoc(m_context->myDoc);
        m_context->myDoc = nullptr;
    }
    xmlFreeParserCtxt(m_context);
    m_context = nullptr;
    if (m_failed || !wellFormed || !m_stack.empty())
        return std::nullopt;
    return std::move(m_root);
}

// ---- writers --------------------------------------------------------------

enum class Form { Binary, Xml };

// Whether an XML list carries the text as it is: XML 1.0 has no way to write
// most control characters or U+FFFE and U+FFFF, and a reader would refuse the
// whole file.
bool xmlCanCarry(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF)
            return false;
    }
    return true;
}

bool canHold(const QString& text, Form form)
{
    return propertyListCanHoldString(text) && (form == Form::Binary || xmlCanCarry(text));
}

// Whole seconds and milliseconds since 2001 of a date the writers can write.
std::optional<std::pair<int32_t, int32_t>> datePartsToWrite(const Value& value)
{
    const QDateTime& t = *value.date();
    if (!t.isValid())
        return std::nullopt;
    const auto date = writableDate(t.toMSecsSinceEpoch() - kDateEpochMSecs);
    if (!date)
        return std::nullopt;
    return std::make_pair(date->first, date->second / 1000);
}

void putBigEndian(char* p, uint64_t v, int size)
{
    for (int i = size - 1; i >= 0; --i)
        *p++ = char((v >> (8 * i)) & 0xff);
}

void appendBigEndian(QByteArray& out, uint64_t v, int size)
{
    char bytes[8];
    putBigEndian(bytes, v, size);
    out.append(bytes, size);
}

// Room for `size` more bytes at the end of `out`, to be filled in place.
char* grow(QByteArray& out, qsizetype size)
{
    const qsizetype at = out.size();
    out.resize(at + size);
    return out.data() + at;
}

// The fewest of 1, 2, 4 or 8 bytes below whose range `v` lies.
int bytesBelow(uint64_t v)
{
    return v < (uint64_t(1) << 8) ? 1 : v < (uint64_t(1) << 16) ? 2 : v < (uint64_t(1) << 32) ? 4 : 8;
}

bool isAscii(const QString& s)
{
    for (const QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// "bplist00": every value becomes an object (equal strings share one), the top
// object first; objects are numbered in a first pass so that references take the
// fewest bytes, then written in a second. Both passes are linear in the output.
class BinaryWriter {
public:
    QByteArray write(const Value& root);

private:
    struct Object {
        const Value* value = nullptr;   // a leaf or a container
        const QString* string = nullptr; // a string object (a key or a string value)
        size_t firstRef = 0;             // containers: their references in m_refs
        size_t refCount = 0;             // dictionaries: the keys, then the values
    };

    bool collect(const Value& value, int depth, uint64_t& index);
    bool stringObject(const QString& s, uint64_t& index);
    void writeMarker(uchar kind, uint64_t count);
    void writeInteger(int64_t v);
    void writeDouble(uchar marker, double d);
    void writeObject(const Object& object);

    std::vector<Object> m_objects;
    std::vector<uint64_t> m_refs;
    std::vector<uint64_t> m_pending; // children of the containers being collected
    QHash<QString, uint64_t> m_strings;
    QByteArray m_out;
    int m_refSize = 1;
};

// A string met before was checked then.
bool BinaryWriter::stringObject(const QString& s, uint64_t& index)
{
    auto found = m_strings.constFind(s);
    if (found != m_strings.constEnd()) {
        index = *found;
        return true;
    }
    if (!canHold(s, Form::Binary))
        return false; // never cut or changed
    index = m_objects.size();
    m_objects.push_back(Object{nullptr, &s, 0, 0});
    m_strings.insert(s, index);
    return true;
}

bool BinaryWriter::collect(const Value& value, int depth, uint64_t& index)
{
    if (depth > kMaxNesting)
        return false;
    switch (value.type()) {
    case Value::Type::Null:
        return false; // a list has no null
    case Value::Type::String:
        return stringObject(*value.string(), index);
    case Value::Type::Date:
        if (!datePartsToWrite(value))
            return false;
        break;
    case Value::Type::Uid:
        if (value.uid()->index > uint64_t(kMaxUid))
            return false; // never cut
        break;
    case Value::Type::Array: {
        index = m_objects.size();
        m_objects.push_back(Object{&value, nullptr, 0, 0});
        const size_t start = m_pending.size();
        for (const Value& element : *value.array()) {
            uint64_t child = 0;
            if (!collect(element, depth + 1, child))
                return false;
            m_pending.push_back(child);
        }
        m_objects[index].firstRef = m_refs.size();
        m_objects[index].refCount = m_pending.size() - start;
        m_refs.insert(m_refs.end(), m_pending.begin() + std::ptrdiff_t(start), m_pending.end());
        m_pending.resize(start);
        return true;
    }
    case Value::Type::Dictionary: {
        index = m_objects.size();
        m_objects.push_back(Object{&value, nullptr, 0, 0});
        const size_t start = m_pending.size();
        for (const auto& [key, element] : *value.dictionary()) {
            if (element.isNull())
                continue; // a Null entry reads as absent anyway
            uint64_t keyObject = 0;
            uint64_t child = 0;
            if (!stringObject(key, keyObject) || !collect(element, depth + 1, child))
                return false;
            m_pending.push_back(keyObject);
            m_pending.push_back(child);
        }
        const size_t pairs = (m_pending.size() - start) / 2;
        m_objects[index].firstRef = m_refs.size();
        m_objects[index].refCount = 2 * pairs;
        for (size_t i = 0; i < pairs; ++i)
            m_refs.push_back(m_pending[start + 2 * i]);
        for (size_t i = 0; i < pairs; ++i)
            m_refs.push_back(m_pending[start + 2 * i + 1]);
        m_pending.resize(start);
        return true;
    }
    default:
        break;
    }
    index = m_objects.size();
    m_objects.push_back(Object{&value, nullptr, 0, 0});
    return true;
}

// A marker with its count: in its low four bits, or 0xF and an integer object.
void BinaryWriter::writeMarker(uchar kind, uint64_t count)
{
    if (count < 15) {
        m_out.append(char((kind << 4) | count));
        return;
    }
    m_out.append(char((kind << 4) | 0x0F));
    writeInteger(int64_t(count));
}

void BinaryWriter::writeInteger(int64_t v)
{
    // A negative number takes all eight bytes (two's complement), as readers expect.
    const int size = v < 0 ? 8 : bytesBelow(uint64_t(v));
    const int exponent = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
    m_out.append(char(0x10 | exponent));
    appendBigEndian(m_out, uint64_t(v), size);
}

// A real (0x23) or a date (0x33): eight bytes of a double.
void BinaryWriter::writeDouble(uchar marker, double d)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &d, 8);
    m_out.append(char(marker));
    appendBigEndian(m_out, bits, 8);
}

void BinaryWriter::writeObject(const Object& object)
{
    if (object.string) {
        const QString& s = *object.string;
        if (isAscii(s)) {
            writeMarker(0x5, uint64_t(s.size()));
            m_out.append(s.toLatin1());
        } else {
            writeMarker(0x6, uint64_t(s.size())); // UTF-16 units
            char* p = grow(m_out, 2 * s.size());
            for (const QChar c : s) {
                *p++ = char(c.unicode() >> 8);
                *p++ = char(c.unicode() & 0xff);
            }
        }
        return;
    }
    const Value& value = *object.value;
    switch (value.type()) {
    case Value::Type::Bool:
        m_out.append(char(*value.toBool() ? 0x09 : 0x08));
        return;
    case Value::Type::Integer:
        writeInteger(*value.toInteger());
        return;
    case Value::Type::Real:
        writeDouble(0x23, *value.toReal());
        return;
    case Value::Type::Date: {
        const auto parts = *datePartsToWrite(value);
        writeDouble(0x33, double(parts.first) + double(parts.second) / 1000.0);
        return;
    }
    case Value::Type::Data: {
        const QByteArray& d = *value.data();
        writeMarker(0x4, uint64_t(d.size()));
        m_out.append(d);
        return;
    }
    case Value::Type::Uid: {
        const uint64_t uid = value.uid()->index;
        const int size = bytesBelow(uid);
        m_out.append(char(0x80 | (size - 1)));
        appendBigEndian(m_out, uid, size);
        return;
    }
    case Value::Type::Array:
        writeMarker(0xA, object.refCount);
        break;
    case Value::Type::Dictionary:
        writeMarker(0xD, object.refCount / 2);
        break;
    default:
        return; // collect() let no other value through
    }
    char* p = grow(m_out, qsizetype(object.refCount) * m_refSize);
    for (size_t i = 0; i < object.refCount; ++i, p += m_refSize)
        putBigEndian(p, m_refs[object.firstRef + i], m_refSize);
}

QByteArray BinaryWriter::write(const Value& root)
{
    uint64_t top = 0;
    if (!collect(root, 0, top))
        return {};
    const uint64_t count = m_objects.size();
    // Readers ask that the count, and the offset table's place, lie below the
    // range of a reference and of an offset.
    m_refSize = bytesBelow(count);
    std::vector<uint64_t> offsets;
    offsets.reserve(size_t(count));
    m_out.reserve(qsizetype(16 + 9 * count + m_refs.size() * size_t(m_refSize)));
    m_out.append("bplist00", 8);
    for (const Object& object : m_objects) {
        offsets.push_back(uint64_t(m_out.size()));
        writeObject(object);
    }
    const uint64_t table = uint64_t(m_out.size());
    const int offsetSize = bytesBelow(table);
    char* p = grow(m_out, qsizetype(offsets.size()) * offsetSize);
    for (uint64_t offset : offsets) {
        putBigEndian(p, offset, offsetSize);
        p += offsetSize;
    }
    m_out.append(QByteArray(6, '\0')); // unused, and the sort version
    m_out.append(char(offsetSize));
    m_out.append(char(m_refSize));
    appendBigEndian(m_out, count, 8);
    appendBigEndian(m_out, top, 8);
    appendBigEndian(m_out, table, 8);
    return m_out;
}

// The XML form, laid out with tabs as the platform's tools lay it out.
class XmlWriter {
public:
    QByteArray write(const Value& root);

private:
    bool value(const Value& value, int depth);
    void indent(int depth) { m_out.append(QByteArray(depth, '\t')); }
    void text(const QString& s);
    void element(int depth, const char* open, const QByteArray& content, const char* close);

    QByteArray m_out;
};

// Only &, < and > need a reference; a carriage return gets one too, since a
// reader turns one written as it is into a line feed.
void XmlWriter::text(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    qsizetype plain = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char* reference = nullptr;
        switch (utf8[i]) {
        case '&': reference = "&amp;"; break;
        case '<': reference = "&lt;"; break;
        case '>': reference = "&gt;"; break;
        case '\r': reference = "&#13;"; break;
        default: continue;
        }
        m_out.append(utf8.constData() + plain, i - plain);
        m_out.append(reference);
        plain = i + 1;
    }
    m_out.append(utf8.constData() + plain, utf8.size() - plain);
}

void XmlWriter::element(int depth, const char* open, const QByteArray& content, const char* close)
{
    indent(depth);
    m_out.append(open);
    m_out.append(content);
    m_out.append(close);
    m_out.append('\n');
}

QByteArray realText(double d)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "+infinity" : "-infinity";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d); // shortest that reads back
    return QByteArray(buffer, result.ptr - buffer);
}

QByteArray dateText(int32_t secondsSince2001)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(secondsSince2001) + kDateEpochMSecs / 1000, Qt::UTC);
    return t.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toLatin1();
}

// `depth` is also the indentation: the root sits at the left margin, inside <plist>.
bool XmlWriter::value(const Value& v, int depth)
{
    if (depth > kMaxNesting)
        return false;
    switch (v.type()) {
    case Value::Type::Null:
        return false;
    case Value::Type::Bool:
        indent(depth);
        m_out.append(*v.toBool() ? "<true/>\n" : "<false/>\n");
        return true;
    case Value::Type::Integer:
        element(depth, "<integer>", QByteArray::number(qlonglong(*v.toInteger())), "</integer>");
        return true;
    case Value::Type::Real:
        element(depth, "<real>", realText(*v.toReal()), "</real>");
        return true;
    case Value::Type::String:
        if (!canHold(*v.string(), Form::Xml))
            return false; // never cut or changed
        indent(depth);
        m_out.append("<string>");
        text(*v.string());
        m_out.append("</string>\n");
        return true;
    case Value::Type::Data: {
        // Base64 in lines of 68 characters, each at the element's own indentation.
        const QByteArray base64 = v.data()->toBase64();
        indent(depth);
        m_out.append("<data>\n");
        for (qsizetype at = 0; at < base64.size(); at += 68) {
            indent(depth);
            m_out.append(base64.constData() + at, std::min<qsizetype>(68, base64.size() - at));
            m_out.append('\n');
        }
        indent(depth);
        m_out.append("</data>\n");
        return true;
    }
    case Value::Type::Date: {
        const auto parts = datePartsToWrite(v);
        if (!parts)
            return false;
        element(depth, "<date>", dateText(parts->first), "</date>"); // whole seconds, the earlier one
        return true;
    }
    case Value::Type::Uid:
        if (v.uid()->index > uint64_t(kMaxUid))
            return false; // never cut
        indent(depth);
        m_out.append("<dict>\n");
        element(depth + 1, "<key>", "CF$UID", "</key>");
        element(depth + 1, "<integer>", QByteArray::number(qulonglong(v.uid()->index)), "</integer>");
        indent(depth);
        m_out.append("</dict>\n");
        return true;
    case Value::Type::Array: {
        const Array& array = *v.array();
        indent(depth);
        if (array.empty()) {
            m_out.append("<array/>\n");
            return true;
        }
        m_out.append("<array>\n");
        for (const Value& element : array) {
            if (!value(element, depth + 1))
                return false;
        }
        indent(depth);
        m_out.append("</array>\n");
        return true;
    }
    case Value::Type::Dictionary: {
        const Dictionary& dictionary = *v.dictionary();
        indent(depth);
        const qsizetype opening = m_out.size();
        m_out.append("<dict>\n");
        bool any = false;
        for (const auto& [key, element] : dictionary) {
            if (element.isNull())
                continue; // a Null entry reads as absent anyway
            if (!canHold(key, Form::Xml))
                return false;
            any = true;
            indent(depth + 1);
            m_out.append("<key>");
            text(key);
            m_out.append("</key>\n");
            if (!value(element, depth + 1))
                return false;
        }
        if (!any) {
            m_out.truncate(opening);
            m_out.append("<dict/>\n");
            return true;
        }
        indent(depth);
        m_out.append("</dict>\n");
        return true;
    }
    }
    return false;
}

QByteArray XmlWriter::write(const Value& root)
{
    m_out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n";
    if (!value(root, 0))
        return {};
    m_out.append("</plist>\n");
    return m_out;
}

} // namespace

bool propertyListCanHoldString(const QString& string)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(string.constData());
    const qsizetype n = string.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == 0)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= n || p[i + 1] < 0xDC00 || p[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

bool propertyListCanHoldDate(const QDateTime& date)
{
    return date.isValid() && writableDate(date.toMSecsSinceEpoch() - kDateEpochMSecs).has_value();
}

std::optional<Value> parsePropertyList(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > qsizetype(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    if (bytes.startsWith("bplist00"))
        return BinaryReader(bytes).read();
    return XmlReader().read(bytes);
}

QByteArray toXMLPropertyList(const Value& root)
{
    return XmlWriter().write(root);
}

QByteArray toBinaryPropertyList(const Value& root)
{
    return BinaryWriter().write(root);
}

} // namespace pw
