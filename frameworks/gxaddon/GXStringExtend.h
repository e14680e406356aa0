#pragma once
// GXStringExtend: the string helpers shared by the application and the plug-ins:
// strings from bytes, markup stripping for feed and web texts, character
// references, dotted IPv4 addresses.
//
// Threading: pure functions; call from any thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

enum class GXStringEncoding {
    UTF8,
    ASCII,
    ISOLatin1,
    UTF16,             // byte-order mark decides; big-endian without one
    UTF16BigEndian,
    UTF16LittleEndian,
};

namespace GXStringExtend {

// The bytes read in that encoding; nothing when they are not valid in it.
std::optional<QString> stringWithData(const QByteArray& data, GXStringEncoding encoding);

// The text without markup, read as HTML text: every tag ("<", one or more characters
// other than "<" and ">", ">") is removed until none is left, runs of white space
// collapse to one space, leading and trailing white space go, and character
// references (every HTML 4 name, "&apos;", numeric ones) are decoded. An empty text
// is returned unchanged.
QString stripHTMLTags(const QString& text);

// The text with character references decoded in one pass from left to right: the
// names "&amp;", "&lt;", "&gt;", "&quot;" and the Latin-1 names "&nbsp;" to "&yuml;",
// and the numeric forms "&#NNN;" and "&#xHHH;" / "&#XHHH;" as code points. A numeric
// reference to 0, a surrogate or a value past U+10FFFF gives U+FFFD. Anything
// malformed (no digits, a stray character, no ";") is left as it is, and decoded
// text is never decoded again ("&amp;#65;" gives "&#65;").
QString decodeCharacterEntities(const QString& text);

// "a.b.c.d" of the four bytes, most significant first (0x0A000001 gives "10.0.0.1").
QString ipStringFromInt32(uint32_t address);

} // namespace GXStringExtend
