// Property-list reading and writing over libplist. The bytes come from files and
// peers, so they are checked before libplist walks them: libplist recurses per
// nesting level and, in binary lists, expands every shared reference afresh, so
// deep nesting or a reference "bomb" would exhaust the stack or the memory.

#include "platform/Value.h"

#include <plist/plist.h>

#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pw {

namespace {

// Far beyond any list the application writes; low enough for the stack.
constexpr int kMaxNesting = 256;
// Binary lists may share objects; this caps the tree libplist builds from them.
constexpr uint64_t kMaxExpandedObjects = 2'000'000;
// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr qint64 kDateEpochMSecs = 978307200000LL;

struct PlistDeleter {
    void operator()(plist_t node) const
    {
        if (node)
            plist_free(node);
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// ---- checks before parsing ------------------------------------------------

bool startsWith(const QByteArray& bytes, qsizetype at, const char* text)
{
    const qsizetype n = qsizetype(std::strlen(text));
    return at + n <= bytes.size() && std::memcmp(bytes.constData() + at, text, size_t(n)) == 0;
}

bool numberTextIsSound(const QByteArray& text, bool real)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    if (real) {
        if (text == "nan" || text == "+infinity" || text == "-infinity" || text == "inf" || text == "-inf")
            return true;
        text.toDouble(&ok);
        return ok;
    }
    if (text.startsWith('-'))
        text.mid(1).toULongLong(&ok, text.mid(1).startsWith("0x") ? 16 : 10);
    else
        text.toULongLong(&ok, text.startsWith("0x") ? 16 : 10);
    return ok;
}

// Deepest <array>/<dict> nesting of an XML list, or -1 when it is malformed in a
// way libplist would not notice.
int xmlNesting(const QByteArray& bytes)
{
    int depth = 0;
    int deepest = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes[i] != '<')
            continue;
        if (startsWith(bytes, i, "<!--")) {
            const qsizetype end = bytes.indexOf("-->", i + 4);
            if (end < 0)
                return -1;
            i = end + 2;
            continue;
        }
        if (startsWith(bytes, i, "<![CDATA[")) {
            const qsizetype end = bytes.indexOf("]]>", i + 9);
            if (end < 0)
                return -1;
            i = end + 2;
            continue;
        }
        const qsizetype close = bytes.indexOf('>', i + 1);
        if (close < 0)
            return -1;
        const bool closing = i + 1 < size && bytes[i + 1] == '/';
        const bool empty = bytes[close - 1] == '/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < close && bytes[nameEnd] != ' ' && bytes[nameEnd] != '/' && bytes[nameEnd] != '\t'
               && bytes[nameEnd] != '\n' && bytes[nameEnd] != '\r')
            ++nameEnd;
        const QByteArray name = bytes.mid(nameStart, nameEnd - nameStart);
        if (!closing && !empty && (name == "integer" || name == "real")) {
            // libplist reads a malformed number as 0; refuse it instead.
            const qsizetype end = bytes.indexOf('<', close + 1);
            if (end < 0 || !numberTextIsSound(bytes.mid(close + 1, end - close - 1).trimmed(), name == "real"))
                return -1;
        }
        if (name == "array" || name == "dict") {
            if (closing)
                --depth;
            else if (!empty)
                deepest = std::max(deepest, ++depth);
        }
        i = close;
    }
    return deepest;
}

uint64_t readBigEndian(const uchar* p, int size)
{
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// libplist aborts on a dictionary key with a NUL character in it.
bool keyIsSound(const uchar* data, uint64_t end, uint64_t offset)
{
    if (offset < 8 || offset >= end)
        return false;
    const uchar marker = data[offset];
    const int kind = marker >> 4;
    if (kind != 0x5 && kind != 0x6)
        return false;
    uint64_t length = marker & 0x0F;
    uint64_t pos = offset + 1;
    if (length == 0x0F) {
        if (pos >= end || (data[pos] >> 4) != 0x1 || (data[pos] & 0x0F) > 3)
            return false;
        const int intSize = 1 << (data[pos] & 0x0F);
        if (pos + 1 + uint64_t(intSize) > end)
            return false;
        length = readBigEndian(data + pos + 1, intSize);
        pos += 1 + uint64_t(intSize);
    }
    const uint64_t unit = kind == 0x6 ? 2 : 1;
    if (length > (end - pos) / unit)
        return false;
    for (uint64_t i = 0; i < length; ++i) {
        if (unit == 1 ? data[pos + i] == 0 : (data[pos + 2 * i] == 0 && data[pos + 2 * i + 1] == 0))
            return false;
    }
    return true;
}

// Checks the object graph of a binary list: every reference inside the file,
// no cycle, bounded nesting and bounded expansion.
bool binaryListIsSound(const QByteArray& bytes)
{
    constexpr qsizetype kTrailer = 32;
    if (bytes.size() < 8 + kTrailer + 1)
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const uint64_t size = uint64_t(bytes.size());
    const uchar* trailer = data + size - kTrailer;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const uint64_t count = readBigEndian(trailer + 8, 8);
    const uint64_t top = readBigEndian(trailer + 16, 8);
    const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
        return false;
    const uint64_t tableEnd = size - kTrailer;
    if (count == 0 || top >= count || tableOffset < 8 || tableOffset > tableEnd)
        return false;
    if (count > (tableEnd - tableOffset) / uint64_t(offsetSize))
        return false;

    // Children (object indexes) of each container object.
    std::vector<uint64_t> childStart(count + 1, 0);
    std::vector<uint64_t> children;
    std::vector<uchar> keyChecked(count, 0);
    for (uint64_t i = 0; i < count; ++i) {
        childStart[i] = children.size();
        const uint64_t offset = readBigEndian(data + tableOffset + i * uint64_t(offsetSize), offsetSize);
        if (offset < 8 || offset >= tableOffset)
            return false;
        const uchar marker = data[offset];
        const int kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            continue;
        uint64_t items = marker & 0x0F;
        uint64_t pos = offset + 1;
        if (items == 0x0F) {
            if (pos >= tableOffset)
                return false;
            const uchar intMarker = data[pos];
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3)
                return false;
            const int intSize = 1 << (intMarker & 0x0F);
            if (pos + 1 + uint64_t(intSize) > tableOffset)
                return false;
            items = readBigEndian(data + pos + 1, intSize);
            pos += 1 + uint64_t(intSize);
        }
        const uint64_t refs = kind == 0xD ? items * 2 : items;
        if (items > tableOffset || refs > (tableOffset - pos) / uint64_t(refSize))
            return false;
        // Dictionary keys come first and are leaves; the values are the children.
        const uint64_t first = kind == 0xD ? items : 0;
        for (uint64_t r = 0; r < refs; ++r) {
            const uint64_t ref = readBigEndian(data + pos + r * uint64_t(refSize), refSize);
            if (ref >= count)
                return false;
            if (r >= first)
                children.push_back(ref);
            else if (!keyChecked[ref]) {
                const uint64_t keyOffset = readBigEndian(data + tableOffset + ref * uint64_t(offsetSize), offsetSize);
                if (!keyIsSound(data, tableOffset, keyOffset))
                    return false;
                keyChecked[ref] = 1;
            }
        }
    }
    childStart[count] = children.size();

    // Depth and expanded size of every object, by an iterative depth-first walk.
    enum : uchar { Unseen, Open, Done };
    std::vector<uchar> state(count, Unseen);
    std::vector<uint32_t> depth(count, 0);
    std::vector<uint64_t> expanded(count, 0);
    struct Frame {
        uint64_t node;
        uint64_t next;
    };
    std::vector<Frame> stack;
    stack.push_back({top, childStart[top]});
    state[top] = Open;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < childStart[frame.node + 1]) {
            const uint64_t child = children[frame.next++];
            if (state[child] == Open)
                return false; // a cycle
            if (state[child] == Unseen) {
                if (stack.size() >= size_t(kMaxNesting))
                    return false;
                state[child] = Open;
                stack.push_back({child, childStart[child]});
            }
            continue;
        }
        const uint64_t node = frame.node;
        uint32_t d = 0;
        uint64_t n = 1;
        for (uint64_t c = childStart[node]; c < childStart[node + 1]; ++c) {
            d = std::max(d, depth[children[c]] + 1);
            n += expanded[children[c]];
            if (n > kMaxExpandedObjects)
                return false;
        }
        if (d > uint32_t(kMaxNesting))
            return false;
        depth[node] = d;
        expanded[node] = n;
        state[node] = Done;
        stack.pop_back();
    }
    return true;
}

// ---- libplist to Value ----------------------------------------------------

QDateTime dateFromPlist(plist_t node)
{
    int32_t sec = 0;
    int32_t usec = 0;
    plist_get_date_val(node, &sec, &usec);
    // libplist hands out the fraction of a date before 2001 without its sign,
    // and a binary date's fraction a hair below the millisecond it was.
    const qint64 fractionMs = (std::llabs(usec) + 500) / 1000;
    const qint64 ms = qint64(sec) * 1000 + (sec < 0 ? -fractionMs : fractionMs);
    return QDateTime::fromMSecsSinceEpoch(ms + kDateEpochMSecs, Qt::UTC);
}

std::optional<Value> fromPlist(plist_t node, int depth)
{
    if (!node || depth > kMaxNesting)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return Value(int64_t(v));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        return Value(s ? QString::fromUtf8(s, qsizetype(length)) : QString(QLatin1String("")));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        return Value(p ? QByteArray(p, qsizetype(length)) : QByteArray(""));
    }
    case PLIST_DATE:
        return Value(dateFromPlist(node));
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return Value(Uid{v});
    }
    case PLIST_ARRAY: {
        Array array;
        const uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            auto element = fromPlist(plist_array_get_item(node, i), depth + 1);
            if (!element)
                return std::nullopt;
            array.push_back(std::move(*element));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Dictionary dictionary;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it)
            return std::nullopt;
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            auto value = fromPlist(item, depth + 1);
            if (!value || !key)
                ok = false;
            else
                dictionary.insert_or_assign(QString::fromUtf8(key), std::move(*value));
            std::free(key);
            if (!ok)
                break;
        }
        std::free(it);
        if (!ok)
            return std::nullopt;
        // The XML form of a UID.
        if (dictionary.size() == 1) {
            auto found = dictionary.find(QStringLiteral("CF$UID"));
            if (found != dictionary.end()) {
                if (auto index = found->second.toInteger(); index && *index >= 0)
                    return Value(Uid{uint64_t(*index)});
            }
        }
        return Value(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

// ---- Value to libplist ----------------------------------------------------

plist_t toPlist(const Value& value, int depth)
{
    if (depth > kMaxNesting)
        return nullptr;
    switch (value.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return plist_new_bool(*value.toBool() ? 1 : 0);
    case Value::Type::Integer:
        return plist_new_uint(uint64_t(*value.toInteger()));
    case Value::Type::Real:
        return plist_new_real(*value.toReal());
    case Value::Type::String:
        return plist_new_string(value.string()->toUtf8().constData());
    case Value::Type::Data: {
        const QByteArray& d = *value.data();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case Value::Type::Date: {
        const QDateTime& t = *value.date();
        if (!t.isValid())
            return nullptr;
        const qint64 ms = t.toMSecsSinceEpoch() - kDateEpochMSecs;
        qint64 sec = ms / 1000;
        qint64 rest = ms % 1000;
        if (rest < 0) {
            rest += 1000;
            --sec;
        }
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(int32_t(sec), int32_t(rest * 1000));
    }
    case Value::Type::Uid:
        return plist_new_uid(value.uid()->index);
    case Value::Type::Array: {
        PlistPtr array(plist_new_array());
        for (const Value& element : *value.array()) {
            plist_t item = toPlist(element, depth + 1);
            if (!item)
                return nullptr;
            plist_array_append_item(array.get(), item);
        }
        return array.release();
    }
    case Value::Type::Dictionary: {
        PlistPtr dictionary(plist_new_dict());
        for (const auto& [key, element] : *value.dictionary()) {
            if (element.isNull())
                continue; // a Null entry reads as absent anyway
            plist_t item = toPlist(element, depth + 1);
            if (!item)
                return nullptr;
            plist_dict_set_item(dictionary.get(), key.toUtf8().constData(), item);
        }
        return dictionary.release();
    }
    }
    return nullptr;
}

} // namespace

std::optional<Value> parsePropertyList(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return std::nullopt;
    plist_t root = nullptr;
    if (bytes.startsWith("bplist00")) {
        if (!binaryListIsSound(bytes))
            return std::nullopt;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    } else {
        const int nesting = xmlNesting(bytes);
        if (nesting < 0 || nesting > kMaxNesting)
            return std::nullopt;
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    }
    PlistPtr owner(root);
    if (!root)
        return std::nullopt;
    return fromPlist(root, 0);
}

QByteArray toXMLPropertyList(const Value& root)
{
    PlistPtr node(toPlist(root, 0));
    if (!node)
        return {};
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &xml, &length);
    QByteArray out = xml ? QByteArray(xml, qsizetype(length)) : QByteArray();
    if (xml)
        plist_to_xml_free(xml);
    return out;
}

QByteArray toBinaryPropertyList(const Value& root)
{
    PlistPtr node(toPlist(root, 0));
    if (!node)
        return {};
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node.get(), &bin, &length);
    QByteArray out = bin ? QByteArray(bin, qsizetype(length)) : QByteArray();
    if (bin)
        plist_to_bin_free(bin);
    return out;
}

} // namespace pw
