/*
 * Converts bytes to text, strips markup, decodes character references and formats IPv4 addresses,
 * with no state kept between calls. decode() walks from one "&" to the next and hands each to
 * readReference(), which parses numeric forms itself and asks lookUpName() for named ones.
 * stripHTMLTags() runs withoutTags(), collapseWhiteSpace() and decode() in that order, so
 * characters that come out of references are neither taken for tags nor collapsed as white space.
 * stringWithData() handles the single-byte encodings directly and leaves UTF-8 and UTF-16 to Qt's
 * decoder, reporting invalid input as an empty optional.
 */
#include "gxaddon/GXStringExtend.h"

#include <QStringDecoder>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The name is stored without its "&" and ";" because readReference() passes only the part between
// them.
struct NamedReference {
    std::string_view name;
    char32_t code;
};

// The names every reference decoder knows: the markup four, then Latin-1 from
// U+00A0 to U+00FF in code order.
constexpr NamedReference kBasicNames[] = {
    {"amp", 0x26}, {"lt", 0x3C}, {"gt", 0x3E}, {"quot", 0x22},
    {"nbsp", 0xA0}, {"iexcl", 0xA1}, {"cent", 0xA2}, {"pound", 0xA3}, {"curren", 0xA4}, {"yen", 0xA5},
    {"brvbar", 0xA6}, {"sect", 0xA7}, {"uml", 0xA8}, {"copy", 0xA9}, {"ordf", 0xAA}, {"laquo", 0xAB},
    {"not", 0xAC}, {"shy", 0xAD}, {"reg", 0xAE}, {"macr", 0xAF}, {"deg", 0xB0}, {"plusmn", 0xB1},
    {"sup2", 0xB2}, {"sup3", 0xB3}, {"acute", 0xB4}, {"micro", 0xB5}, {"para", 0xB6}, {"middot", 0xB7},
    {"cedil", 0xB8}, {"sup1", 0xB9}, {"ordm", 0xBA}, {"raquo", 0xBB}, {"frac14", 0xBC}, {"frac12", 0xBD},
    {"frac34", 0xBE}, {"iquest", 0xBF}, {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Atilde", 0xC3},
    {"Auml", 0xC4}, {"Aring", 0xC5}, {"AElig", 0xC6}, {"Ccedil", 0xC7}, {"Egrave", 0xC8}, {"Eacute", 0xC9},
    {"Ecirc", 0xCA}, {"Euml", 0xCB}, {"Igrave", 0xCC}, {"Iacute", 0xCD}, {"Icirc", 0xCE}, {"Iuml", 0xCF},
    {"ETH", 0xD0}, {"Ntilde", 0xD1}, {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4}, {"Otilde", 0xD5},
    {"Ouml", 0xD6}, {"times", 0xD7}, {"Oslash", 0xD8}, {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},
    {"Uuml", 0xDC}, {"Yacute", 0xDD}, {"THORN", 0xDE}, {"szlig", 0xDF}, {"agrave", 0xE0}, {"aacute", 0xE1},
    {"acirc", 0xE2}, {"atilde", 0xE3}, {"auml", 0xE4}, {"aring", 0xE5}, {"aelig", 0xE6}, {"ccedil", 0xE7},
    {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA}, {"euml", 0xEB}, {"igrave", 0xEC}, {"iacute", 0xED},
    {"icirc", 0xEE}, {"iuml", 0xEF}, {"eth", 0xF0}, {"ntilde", 0xF1}, {"ograve", 0xF2}, {"oacute", 0xF3},
    {"ocirc", 0xF4}, {"otilde", 0xF5}, {"ouml", 0xF6}, {"divide", 0xF7}, {"oslash", 0xF8}, {"ugrave", 0xF9},
    {"uacute", 0xFA}, {"ucirc", 0xFB}, {"uuml", 0xFC}, {"yacute", 0xFD}, {"thorn", 0xFE}, {"yuml", 0xFF},
};
// Four markup names plus the 96 codes from 0xA0 to 0xFF make 100, so a dropped or doubled row
// stops the build; a wrong code in a row does not.
static_assert(std::size(kBasicNames) == 100);

// The other names of HTML 4 (and "&apos;"), which text read as HTML also decodes.
constexpr NamedReference kHTMLNames[] = {
    {"apos", 0x27}, {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},
    {"fnof", 402}, {"circ", 710}, {"tilde", 732},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918},
    {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924},
    {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931},
    {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956},
    {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962},
    {"sigma", 963}, {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968},
    {"omega", 969}, {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206},
    {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218},
    {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226},
    {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243}, {"lsaquo", 8249}, {"rsaquo", 8250},
    {"oline", 8254}, {"frasl", 8260}, {"euro", 8364}, {"image", 8465}, {"weierp", 8472}, {"real", 8476},
    {"trade", 8482}, {"alefsym", 8501}, {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595},
    {"harr", 8596}, {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659},
    {"hArr", 8660}, {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711},
    {"isin", 8712}, {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721}, {"minus", 8722},
    {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734}, {"ang", 8736}, {"and", 8743},
    {"or", 8744}, {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764},
    {"cong", 8773}, {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805},
    {"sub", 8834}, {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970},
    {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002}, {"loz", 9674}, {"spades", 9824}, {"clubs", 9827},
    {"hearts", 9829}, {"diams", 9830},
};

constexpr char32_t kReplacement = 0xFFFD;
// readReference() stops reading a name after this many characters and then expects ";", so adding
// a longer name to either table needs a larger value here, or the name is never found.
constexpr qsizetype kLongestName = 8; // "thetasym"

// The comparison is case-sensitive, as the tables need: "Auml" is 0xC4 and "auml" is 0xE4. The
// basic table is searched for both kinds of caller, the HTML one only on request.
std::optional<char32_t> lookUpName(const QString& name, bool allHTMLNames)
{
    // The caller passes ASCII letters and digits only, so nothing is lost here. The key is a view
    // into this array, which therefore has to stay alive until the searches end.
    const QByteArray latin = name.toLatin1();
    const std::string_view key(latin.constData(), size_t(latin.size()));
    for (const NamedReference& r : kBasicNames)
        if (r.name == key)
            return r.code;
    if (allHTMLNames)
        for (const NamedReference& r : kHTMLNames)
            if (r.name == key)
                return r.code;
    return std::nullopt;
}

// Gives -1 for anything that is not a digit in the base, which ends the caller's digit run. Only
// ASCII digits count; digits of other scripts give -1 too.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (base == 16 && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (base == 16 && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads one reference starting at the '&' at `at`; on success gives the code
// point and the position after the ';'.
std::optional<std::pair<char32_t, qsizetype>> readReference(const QString& text, qsizetype at, bool allHTMLNames)
{
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    if (i < n && text[i] == QLatin1Char('#')) {
        ++i;
        int base = 10;
        if (i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
            base = 16;
            ++i;
        }
        const qsizetype digitsStart = i;
        // For "&#x41;" the base is 16 and the value goes 4, then 4 * 16 + 1 = 65, with the loop
        // stopping at the ";".
        uint64_t value = 0;
        bool tooLarge = false;
        for (; i < n; ++i) {
            const int d = digitValue(text[i], base);
            if (d < 0)
                break;
            value = value * uint64_t(base) + uint64_t(d);
            // Once past the limit the value restarts from 0x110000 at each further digit, and even
            // 0x110000 * 16 + 15 fits easily in 64 bits. The loop goes on because the rest of the
            // digits must still be consumed to find the ";".
            if (value > 0x10FFFF) {
                tooLarge = true;
                value = 0x110000; // keeps a very long run from overflowing
            }
        }
        // Rejects "&#;" (no digits), "&#65" (the text ends) and "&#6a;" (a stray character in base
        // 10). An empty result makes decode() keep the characters as they are.
        if (i == digitsStart || i >= n || text[i] != QLatin1Char(';'))
            return std::nullopt;
        char32_t code = char32_t(value);
        if (tooLarge || code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            code = kReplacement;
        return std::make_pair(code, i + 1);
    }
    const qsizetype nameStart = i;
    // The length test runs before the next character is taken, so an eight-letter name leaves i on
    // the character after it, where the ";" is expected. The limit also keeps the scan short after
    // an ampersand that starts no reference.
    while (i < n && i - nameStart < kLongestName && text[i].isLetterOrNumber() && text[i].unicode() < 0x80)
        ++i;
    if (i == nameStart || i >= n || text[i] != QLatin1Char(';'))
        return std::nullopt;
    const auto code = lookUpName(text.mid(nameStart, i - nameStart), allHTMLNames);
    if (!code)
        return std::nullopt;
    return std::make_pair(*code, i + 1);
}

// Everything before `copied` has already been dealt with in `out`, and the stretch from there to
// the next good reference is appended in one piece. For "a&lt;b" the reference is found at 1 and
// ends at 5, so "a" and "<" are appended, and the "b" follows after the loop.
QString decode(const QString& text, bool allHTMLNames)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype at = text.indexOf(QLatin1Char('&'));
    while (at >= 0) {
        if (const auto ref = readReference(text, at, allHTMLNames)) {
            out += QStringView(text).mid(copied, at - copied);
            // A code above U+FFFF becomes a surrogate pair, so one reference can add two QChars.
            out += QString::fromUcs4(&ref->first, 1);
            copied = ref->second;
            // The search resumes in the source text after the reference, not in the output, which
            // is why a decoded "&" can never start another reference.
            at = text.indexOf(QLatin1Char('&'), copied);
        } else {
            // `copied` stays put, so the rejected "&" goes out with the next stretch. Moving on by
            // one character only lets a reference right behind it be found: "&&amp;" gives "&&".
            at = text.indexOf(QLatin1Char('&'), at + 1);
        }
    }
    out += QStringView(text).mid(copied);
    return out;
}

// A no-break space (U+00A0) is deliberately not in the set, so one that stands in the text
// survives collapsing.
bool isHTMLSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

// White space as HTML renders running text: each run becomes one space, and none
// is left at either end.
QString collapseWhiteSpace(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isHTMLSpace(c)) {
            // A space is only noted here and written when a further visible character arrives. At
            // the start `out` is still empty, so leading space is dropped, and trailing space is
            // never written: " a  b " gives "a b".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    return out;
}

// The text with tags ("<", one or more characters other than "<" and ">", ">")
// removed until none is left, including tags that only form once the tags inside
// them are gone ("<<b>i>" goes entirely). Deleting one tag never changes which
// other tags can be deleted, so the order of deletions does not matter and one
// pass from left to right gives the same text as deleting one tag at a time.
QString withoutTags(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Positions in `out` of every "<" since the last ">" that is kept; nothing
    // between two of them or after the last is "<" or ">".
    std::vector<qsizetype> opens;
    for (const QChar c : text) {
        if (c == QLatin1Char('<')) {
            opens.push_back(out.size());
            out += c;
        } else if (c == QLatin1Char('>')) {
            // The last open "<" must have at least one character after it, so "<>" is kept. In the
            // nested example above, the opens are 0 and 1 when the first ">" arrives with three
            // characters in `out`; cutting back to 1 leaves the outer "<", which then pairs with
            // the last ">".
            if (!opens.empty() && opens.back() < out.size() - 1) {
                out.truncate(opens.back()); // a tag: "<", its text, and this ">"
                opens.pop_back();
            } else {
                out += c; // no tag can reach across a kept ">"
                opens.clear();
            }
        } else {
            out += c;
        }
    }
    return out;
}

// A high surrogate directly followed by a low one is skipped as a pair; any other surrogate,
// including a high one at the very end, counts as unpaired.
bool hasUnpairedSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

namespace GXStringExtend {

std::optional<QString> stringWithData(const QByteArray& data, GXStringEncoding encoding)
{
    switch (encoding) {
    case GXStringEncoding::ASCII:
        // The cast matters because plain char may be signed, and a byte such as 0xE9 would then
        // compare as negative and pass.
        for (const char c : data)
            if (static_cast<unsigned char>(c) > 0x7F)
                return std::nullopt;
        return QString::fromLatin1(data);
    case GXStringEncoding::ISOLatin1:
        return QString::fromLatin1(data);
    default:
        break;
    }
    // UTF-8 is the starting value, so an encoding that none of the tests below names is read as
    // UTF-8.
    QStringConverter::Encoding qt = QStringConverter::Utf8;
    if (encoding == GXStringEncoding::UTF16BigEndian)
        qt = QStringConverter::Utf16BE;
    else if (encoding == GXStringEncoding::UTF16LittleEndian)
        qt = QStringConverter::Utf16LE;
    else if (encoding == GXStringEncoding::UTF16) {
        qt = QStringConverter::Utf16BE;
        if (data.startsWith("\xFF\xFE"))
            qt = QStringConverter::Utf16LE;
    }
    // UTF-16 is made of two-byte units, so an odd number of bytes cannot be whole text.
    if (qt != QStringConverter::Utf8 && data.size() % 2 != 0)
        return std::nullopt;
    // Stateless: a sequence cut off at the end is an error, not a pending state.
    QStringDecoder decoder(qt, QStringConverter::Flag::Stateless);
    // decode() returns a proxy that converts only when it is turned into a QString. The explicit
    // type therefore matters: with auto, hasError() below would be asked before anything was
    // decoded.
    QString text = decoder.decode(data);
    if (decoder.hasError() || hasUnpairedSurrogate(text))
        return std::nullopt;
    return text;
}

QString stripHTMLTags(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QString current = withoutTags(text);
    if (current.isEmpty())
        return current;
    // Decoding comes last, so "1 &lt; 2" ends as "1 < 2" with its sign intact, and a space from
    // "&nbsp;" is kept even at either end.
    return decode(collapseWhiteSpace(current), true);
}

QString decodeCharacterEntities(const QString& text) { return decode(text, false); }

QString ipStringFromInt32(uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

} // namespace GXStringExtend
