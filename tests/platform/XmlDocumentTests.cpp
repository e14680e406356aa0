/*
 * Parses small XML texts with XmlDocument and checks the tree that comes back, the bytes the
 * writer makes of it, or the error string. Strict mode refuses malformed markup while Tidy mode
 * repairs it, and many tests loop over both to show that a rule holds in either. Trees are often
 * compared by serialising them, and several tests feed written bytes into a strict parse to prove
 * that the output is well-formed. The helpers in the anonymous namespace only build inputs and
 * flatten results; they share no state, so the tests do not depend on their order.
 */
#include "platform/XmlDocument.h"

#include "doubles/WarningCatcher.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <iterator>

using pw::XmlDocument;
using pw::XmlElement;
using Mode = pw::XmlDocument::Mode;
using pw::test::WarningCatcher;

namespace {

// The text ends at its first NUL, so tests whose bytes contain zeros, such as the UTF-16 ones,
// call XmlDocument::parse with a sized QByteArray instead. A test that means strict parsing has to
// say so.
std::unique_ptr<XmlDocument> parse(const char* text, Mode mode = Mode::Tidy, QString* error = nullptr)
{
    return XmlDocument::parse(QByteArray(text), mode, error);
}

QStringList names(const std::vector<const XmlElement*>& elements)
{
    QStringList out;
    for (const XmlElement* e : elements)
        out << e->name();
    return out;
}

// ` a0="v" a1="v" ...`: `count` attributes, all different.
QByteArray attributes(int count, const QByteArray& name = "a")
{
    QByteArray out;
    // Each piece starts with a space, so the result can follow a tag name directly. Numbering
    // starts at 0: attributes(256) ends with a255.
    for (int i = 0; i < count; ++i)
        out += " " + name + QByteArray::number(i) + "=\"v\"";
    return out;
}

// ` a0 CDATA "v" a1 CDATA "v" ...` for an attribute-list declaration.
QByteArray declarations(int count, const QByteArray& typeAndDefault)
{
    QByteArray out;
    // Uses the same a0, a1, ... names as attributes() does by default, so declarations(256, ...)
    // and attributes(256) describe the same 256 attributes, not 512.
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + " " + typeAndDefault;
    return out;
}

// ASCII text in EBCDIC (code page 037), for the letters, digits and marks of a small document.
QByteArray toEbcdic(const QByteArray& ascii)
{
    // A stretch of ASCII characters whose EBCDIC codes are consecutive too, `code` being that of
    // `first`. Each alphabet needs three runs because EBCDIC leaves gaps after i and after r.
    struct Run {
        char first, last;
        unsigned char code;
    };
    static const Run runs[] = {
        {'a', 'i', 0x81}, {'j', 'r', 0x91}, {'s', 'z', 0xA2}, {'A', 'I', 0xC1}, {'J', 'R', 0xD1}, {'S', 'Z', 0xE2},
        {'0', '9', 0xF0}, {' ', ' ', 0x40}, {'.', '.', 0x4B}, {'<', '<', 0x4C}, {'-', '-', 0x60}, {'/', '/', 0x61},
        {'>', '>', 0x6E}, {'?', '?', 0x6F}, {'=', '=', 0x7E}, {'"', '"', 0x7F},
    };
    QByteArray out;
    for (char c : ascii) {
        const Run* run = std::find_if(std::begin(runs), std::end(runs),
                                      [c](const Run& r) { return c >= r.first && c <= r.last; });
        // 'k' is one past 'j' in the run starting at 0x91, so it becomes 0x92. A character in no
        // run becomes the ASCII byte 0x3F, not the EBCDIC question mark 0x6F, so inputs must keep
        // to the characters in the table.
        out += run == std::end(runs) ? '?' : char(run->code + (c - run->first));
    }
    return out;
}

} // namespace

TEST(XmlDocument, NamesKeepTheirPrefixWhetherOrNotItIsDeclared)
{
    const char* text = R"(<rss xmlns:m="urn:m"><media:content media:x="1" url="u"/><m:thumb m:y="2" xml:lang="en"/></rss>)";
    // `media` is bound to no URI. That breaks the namespace rules but not well-formedness, so even
    // Strict has to accept it and keep the name whole.
    for (Mode mode : {Mode::Strict, Mode::Tidy}) {
        auto doc = parse(text, mode);
        ASSERT_TRUE(doc);
        const XmlElement* root = doc->rootElement();
        EXPECT_EQ(names(root->childElements()), (QStringList{"media:content", "m:thumb"}));
        const XmlElement* media = root->childElements()[0];
        ASSERT_TRUE(media->attribute(u"media:x"));
        EXPECT_EQ(*media->attribute(u"media:x"), "1");
        const XmlElement* thumb = root->childElements()[1];
        EXPECT_TRUE(thumb->hasAttribute(u"m:y"));
        EXPECT_TRUE(thumb->hasAttribute(u"xml:lang"));
        // Lookup goes by the full name as written; the part after the colon alone finds nothing.
        EXPECT_FALSE(thumb->hasAttribute(u"y"));
    }
}

TEST(XmlDocument, AttributesComeInDocumentOrderWithoutNamespaceDeclarations)
{
    auto doc = parse(R"(<a xmlns="urn:x" xmlns:p="urn:p" z="1" b="2&amp;3" p:a="4"/>)");
    ASSERT_TRUE(doc);
    const auto& attributes = doc->rootElement()->attributes();
    // Five attributes are written, but the two xmlns declarations are not listed. z before b shows
    // that the list is not sorted.
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[0].name, "z");
    EXPECT_EQ(attributes[1].name, "b");
    EXPECT_EQ(attributes[1].value, "2&3");
    EXPECT_EQ(attributes[2].name, "p:a");
    EXPECT_EQ(doc->rootElement()->attribute(u"missing"), nullptr);
}

TEST(XmlDocument, StringValueIsAllDescendantTextUntrimmed)
{
    auto doc = parse("<?xml version=\"1.0\"?>\n"
                     "<!DOCTYPE a [<!ENTITY who \"world\">]>\n"
                     "<a> one <b>two<c>&amp;three</c></b><!-- not text --><![CDATA[<four>]]> &who; &#233;<e/></a>");
    ASSERT_TRUE(doc);
    const XmlElement* root = doc->rootElement();
    // The pieces in document order are " one ", "two", "&three", "<four>", " world " and the
    // e-acute. The comment adds nothing, the CDATA content is not read as markup, and &who; comes
    // from the internal DTD.
    EXPECT_EQ(root->stringValue(), QString::fromUtf8(" one two&three<four> world \xC3\xA9"));
    EXPECT_EQ(root->firstChildElement(u"b")->stringValue(), "two&three");
    const XmlElement* empty = root->firstChildElement(u"e");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->stringValue().isEmpty());
    // QString tells null from empty; an element without text gives the empty one.
    EXPECT_FALSE(empty->stringValue().isNull());
}

TEST(XmlDocument, ChildrenKeepDocumentOrderAndKnowTheirParent)
{
    auto doc = parse("<r>x<a/>y<b><c/></b><a/></r>");
    ASSERT_TRUE(doc);
    const XmlElement* root = doc->rootElement();
    EXPECT_EQ(root->parent(), nullptr);
    // Text nodes count as children: x, a, y, b, a make five, while childElements() skips the two
    // texts and returns three.
    ASSERT_EQ(root->children().size(), 5u);
    EXPECT_FALSE(root->children()[0]->isElement());
    EXPECT_EQ(root->children()[0]->stringValue(), "x");
    EXPECT_EQ(names(root->childElements()), (QStringList{"a", "b", "a"}));
    const XmlElement* c = root->firstChildElement(u"b")->firstChildElement(u"c");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->parent()->name(), "b");
    EXPECT_EQ(c->parent()->parent(), root);
}

TEST(XmlDocument, TidyModeRepairsWhatStrictModeRefuses)
{
    // Four things are wrong here: a bare ampersand, an item title and a br that are never closed,
    // and no end tag for rss. Tidy has to get past all of them and still keep title and item under
    // channel.
    const char* broken = "<rss><channel><title>Fish & Chips</title><item><title>one</item><br></channel>";
    QString error;
    EXPECT_EQ(parse(broken, Mode::Strict, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());

    auto doc = parse(broken, Mode::Tidy);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->rootElement()->name(), "rss");
    const XmlElement* channel = doc->rootElement()->firstChildElement(u"channel");
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->firstChildElement(u"title"));
    EXPECT_TRUE(channel->firstChildElement(u"item"));
}

TEST(XmlDocument, TidyModeKeepsAmpersandsAndLessThanSignsThatStartNothingItCanReadAsText)
{
    struct Case {
        const char* document;
        const char* text;      // the root's string value
        const char* attribute; // its "u", when it has one
    };
    // `&#zz;`, `&#` and `&#x;` have no valid digits, and `&#X43` has a capital X and no semicolon,
    // so none is a character reference. A less-than sign before a space, a digit or another
    // less-than sign cannot open a tag and stays as text: in `x<</a>` the first one is kept and
    // the second begins the end tag, giving `x<`.
    const Case cases[] = {
        {"<a>Fish & Chips</a>", "Fish & Chips", nullptr},
        {"<a>AT&T</a>", "AT&T", nullptr},
        {"<a>http://x/?a=1&b=2&c</a>", "http://x/?a=1&b=2&c", nullptr},
        {"<a u=\"http://x/p.jpg?w=1&h=2\"/>", "", "http://x/p.jpg?w=1&h=2"},
        {"<a>&#zz; &# &#x; &</a>", "&#zz; &# &#x; &", nullptr},
        {"<a>1 < 2, <3 and x<</a>", "1 < 2, <3 and x<", nullptr},
        // An HTML name that nothing declares stays as written, for HTML decoding later.
        {"<a u=\"?c=&copy;\">caf&eacute; &nbsp;x</a>", "caf&eacute; &nbsp;x", "?c=&copy;"},
        // Well-formed references are still read as references...
        {"<a>&amp;&lt;&#65;&#x42;&#X43</a>", "&<AB&#X43", nullptr},
        // ...and character data is left alone.
        {"<a><![CDATA[a &amp; b & c]]></a>", "a &amp; b & c", nullptr},
        {"<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"E\">]><a>&e; & f</a>", "E & f", nullptr},
        // Declaring some entities leaves the others undeclared (a parameter entity is not one for text).
        {"<!DOCTYPE a [<!ENTITY e \"E\"><!ENTITY % p \"\">]><a u=\"&e;&copy;\">&e; caf&eacute; &p;</a>",
         "E caf&eacute; &p;", "E&copy;"},
        {"<!DOCTYPE a SYSTEM \"http://x/a.dtd\"><a>caf&eacute;</a>", "caf&eacute;", nullptr},
    };
    for (const Case& c : cases) {
        auto doc = parse(c.document, Mode::Tidy);
        ASSERT_TRUE(doc) << c.document;
        EXPECT_EQ(doc->rootElement()->stringValue(), QString::fromUtf8(c.text)) << c.document;
        // A null `attribute` means the case makes no claim about "u".
        if (c.attribute) {
            const QString* u = doc->rootElement()->attribute(u"u");
            ASSERT_TRUE(u) << c.document;
            EXPECT_EQ(*u, QString::fromUtf8(c.attribute)) << c.document;
        }
    }
    EXPECT_EQ(parse("<a>AT&T</a>", Mode::Strict), nullptr);

    // A UTF-16 document is read as it is.
    const QString text = QStringLiteral("<a>x &amp; y</a>");
    // FF FE is the little-endian byte-order mark. The code units are appended as they lie in
    // memory, so this relies on a little-endian machine, and size() is doubled because it counts
    // 16-bit units, not bytes.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    auto doc = XmlDocument::parse(utf16, Mode::Tidy);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->rootElement()->stringValue(), QStringLiteral("x & y"));
}

TEST(XmlDocument, TidyModeClosesEveryElementUpToTheOneAnEndTagNames)
{
    struct Case {
        const char* document;
        const char* tree;
    };
    // In `<r><i><t></i></i>x</r>` the first `</i>` closes t and then i. The second finds no open i
    // and is dropped, so x lands in r. In the unclosed title case `</item>` closes the title
    // first, which keeps the next item a sibling instead of a descendant.
    const Case cases[] = {
        // Markup left unescaped in a description must not swallow the rest of the feed.
        {"<rss><channel><item><description>a<br>b</description><link>http://x/1</link></item>"
         "<item><title>two</title></item></channel></rss>",
         "<rss><channel><item><description>a<br>b</br></description><link>http://x/1</link></item>"
         "<item><title>two</title></item></channel></rss>"},
        {"<rss><channel><item><title>one</item><item><title>two</title></item></channel></rss>",
         "<rss><channel><item><title>one</title></item><item><title>two</title></item></channel></rss>"},
        {"<r><m:a><b>x</m:a><c/></r>", "<r><m:a><b>x</b></m:a><c/></r>"},
        // An end tag that names nothing open closes nothing...
        {"<a><b>x</c>y</b></a>", "<a><b>xy</b></a>"},
        {"<r><i><t></i></i>x</r>", "<r><i><t/></i>x</r>"},
        // ...and one that names the root inside it keeps the root open.
        {"<r><a></r>x<b/></r>", "<r><a/>x<b/></r>"},
    };
    for (const Case& c : cases) {
        // The repairs must come out the same with a DOCTYPE in front. Its name need not match the
        // root, as the rss and a cases show, because nothing is validated against it.
        for (const QByteArray& prefix : {QByteArray(), QByteArray("<!DOCTYPE r>")}) {
            auto doc = XmlDocument::parse(prefix + c.document, Mode::Tidy);
            ASSERT_TRUE(doc) << c.document;
            EXPECT_EQ(doc->rootElement()->toXml().toStdString(), c.tree) << prefix.constData() << c.document;
        }
    }
}

TEST(XmlDocument, BytesThatAreNotXmlGiveNoDocument)
{
    // The binary case needs the explicit length: its first byte is zero, so a plain C string would
    // be empty and merely repeat the first case. The XML declaration alone fails because no root
    // element follows.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("just some words"),
        QByteArray("<"),
        QByteArray("<?xml version=\"1.0\"?>"),
        QByteArray("\x00\x01\x02\xff\xfe", 5),
        QByteArray("{\"json\": true}"),
    };
    for (const QByteArray& bytes : cases) {
        for (Mode mode : {Mode::Strict, Mode::Tidy}) {
            // Declared inside the loop so that a message left by one round cannot satisfy the
            // check in the next.
            QString error;
            EXPECT_EQ(XmlDocument::parse(bytes, mode, &error), nullptr) << bytes.toHex().constData();
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(XmlDocument, DeclaredEncodingIsHonoured)
{
    // A lone E9 byte before `<` is not valid UTF-8, so this strict parse can succeed only when the
    // declared encoding is used.
    const QByteArray latin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9</a>");
    auto doc = XmlDocument::parse(latin1, Mode::Strict);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->rootElement()->stringValue(), QString::fromUtf8("caf\xC3\xA9"));
}

TEST(XmlDocument, BillionLaughsNeitherHangsNorExplodes)
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    // Each level repeats the one below ten times, so lol9 stands for 10^9 copies of "lol", three
    // billion characters, and the body refers to it three times.
    for (int i = 1; i <= 9; ++i) {
        QByteArray previous = i == 1 ? "lol" : "lol" + QByteArray::number(i - 1);
        text += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            text += "&" + previous + ";";
        text += "\">\n";
    }
    text += "]>\n<lolz><a>&lol9;</a><b>&lol9;&lol9;</b></lolz>";

    for (Mode mode : {Mode::Strict, Mode::Tidy}) {
        QElapsedTimer timer;
        timer.start();
        auto doc = XmlDocument::parse(text, mode);
        // Both outcomes are accepted: a refusal, or a document whose text stays within 2 << 20,
        // that is 2,097,152 characters.
        if (doc) {
            EXPECT_LE(doc->rootElement()->stringValue().size(), 2 << 20);
        }
        EXPECT_LT(timer.elapsed(), 10000); // a safety net, not a speed goal
    }
}

TEST(XmlDocument, ModestInternalEntitiesExpandFully)
{
    auto doc = parse("<!DOCTYPE a [<!ENTITY x \"ab\"><!ENTITY y \"&x;&x;&x;\">]><a t=\"[&y;]\">&y;&y;</a>");
    // x is "ab" and y is three of them, "ababab". Two &y; in the text give twelve characters, one
    // in the attribute gives six between the brackets. Bounds on expansion must not cut ordinary
    // nesting like this.
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->rootElement()->stringValue(), "abababababab");
    EXPECT_EQ(*doc->rootElement()->attribute(u"t"), "[ababab]");
}

TEST(XmlDocument, ExternalEntitiesAndDtdsAreNeverLoaded)
{
    pw::test::TempDir dir;
    const QString secret = dir.file("secret.txt");
    const QString dtd = dir.file("evil.dtd");
    // Both files must really exist; otherwise the checks below would pass simply because there was
    // nothing to load.
    ASSERT_TRUE(pw::test::writeFile(secret, "TOP-SECRET"));
    ASSERT_TRUE(pw::test::writeFile(dtd, "<!ENTITY fromdtd \"DTD-TEXT\">"));
    const QByteArray secretUrl = "file://" + secret.toUtf8();
    const QByteArray dtdUrl = "file://" + dtd.toUtf8();

    // Four ways for a document to pull in another file: an external general entity, an external
    // parameter entity, an external DTD subset, and an XInclude element asking for plain text.
    const QByteArray cases[] = {
        "<!DOCTYPE a [<!ENTITY xxe SYSTEM \"" + secretUrl + "\">]><a>&xxe;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + dtdUrl + "\"> %p;]><a>&fromdtd;</a>",
        "<!DOCTYPE a SYSTEM \"" + dtdUrl + "\"><a>&fromdtd;</a>",
        "<a xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + secretUrl + "\" parse=\"text\"/></a>",
    };
    for (const QByteArray& text : cases) {
        for (Mode mode : {Mode::Strict, Mode::Tidy}) {
            auto doc = XmlDocument::parse(text, mode);
            // A refusal keeps the rule as well, since no text gets out; only a returned tree has
            // to be searched.
            if (!doc)
                continue;
            const QString value = doc->rootElement()->stringValue();
            EXPECT_FALSE(value.contains("TOP-SECRET")) << text.constData();
            EXPECT_FALSE(value.contains("DTD-TEXT")) << text.constData();
        }
    }
}

TEST(XmlDocument, WriterKeepsAttributeOrderAndWritesCompactUtf8)
{
    auto root = std::make_unique<XmlElement>("albums");
    XmlElement& album = root->appendElement("album");
    album.setAttribute("id", "A-1");
    album.setAttribute("albumID", "x");
    album.setAttribute("title", QString::fromUtf8("Caf\xC3\xA9 <&> \"quoted\""));
    album.setAttribute("checked", "N");
    album.setAttribute("description", "");
    album.setAttribute("checked", "Y"); // keeps its place
    auto detached = std::make_unique<XmlElement>("album");
    detached->setAttribute("id", "A-2");
    // The root takes ownership here, so `detached` must not be used afterwards.
    root->appendChild(std::move(detached));

    XmlDocument doc(std::move(root));
    // The only line break follows the XML declaration. The e-acute is written as its two UTF-8
    // bytes, not as a reference, and an empty value is still written out.
    EXPECT_EQ(doc.toXml(),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<albums><album id=\"A-1\" albumID=\"x\" title=\"Caf\xC3\xA9 &lt;&amp;&gt; &quot;quoted&quot;\" "
                         "checked=\"Y\" description=\"\"/><album id=\"A-2\"/></albums>"));
}

TEST(XmlDocument, WrittenDocumentReadsBackUnchanged)
{
    // A parser turns raw tabs and line breaks in an attribute value into spaces, and a raw CR LF
    // in text into LF. The string can come back equal only if the writer puts such characters out
    // as references. It also holds a character beyond U+FFFF, a surrogate pair in QString and four
    // bytes in UTF-8.
    const QString tricky = QString::fromUtf8("line one\nline two\ttab\r\n & <b>bold</b> \xF0\x9F\x93\xB7 'apos' \"q\"");
    auto root = std::make_unique<XmlElement>("photos");
    XmlElement& photo = root->appendElement("photo");
    photo.setAttribute("description", tricky);
    photo.appendText(tricky);
    const QByteArray bytes = XmlDocument(std::move(root)).toXml();

    auto back = XmlDocument::parse(bytes, Mode::Strict);
    ASSERT_TRUE(back);
    const XmlElement* read = back->rootElement()->firstChildElement(u"photo");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read->attribute(u"description"), tricky);
    EXPECT_EQ(read->stringValue(), tricky);
}

// A tidy parse lets in what a strict one refuses; what the writer makes of it
// a strict parse reads back as the same tree: the first of a repeated
// attribute, and the namespace declarations the names were read with.
TEST(XmlDocument, WhatIsWrittenAStrictParseReadsBackAsTheSameTree)
{
    struct Case {
        const char* document;
        const char* written; // the root element
    };
    // Undeclared prefixes are kept without inventing a declaration for them. In the case with
    // urn:1 and urn:2, p means urn:2 on p:e but urn:1 again on p:f, so the inner declaration has
    // to stay on its own element.
    const Case cases[] = {
        {R"(<a x="1" y="2" x="3"/>)", R"(<a x="1" y="2"/>)"},
        {R"(<a><b p:x="1" p:x="2">t</b></a>)", R"(<a><b p:x="1">t</b></a>)"},
        {R"(<rss xmlns:media="urn:m"><media:content media:url="u"/></rss>)",
         R"(<rss xmlns:media="urn:m"><media:content media:url="u"/></rss>)"},
        {R"(<feed xmlns="urn:atom" xmlns:p="urn:p"><entry p:a="1"/></feed>)",
         R"(<feed xmlns="urn:atom" xmlns:p="urn:p"><entry p:a="1"/></feed>)"},
        {R"(<r xmlns:p="urn:1"><p:e xmlns:p="urn:2" p:a="x"/><p:f/></r>)",
         R"(<r xmlns:p="urn:1"><p:e xmlns:p="urn:2" p:a="x"/><p:f/></r>)"},
        {R"(<r xmlns:p="urn:1" p:a="1" p:a="2"><e a="1" a="1"/></r>)", R"(<r xmlns:p="urn:1" p:a="1"><e a="1"/></r>)"},
        // Through libxml2's tree (a DOCTYPE): the same rules.
        {R"(<!DOCTYPE r [<!ENTITY v "value">]><r xmlns:p="urn:1" p:a="&v;" p:a="2" b="1" b="2"/>)",
         R"(<r xmlns:p="urn:1" p:a="value" b="1"/>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        auto tidy = parse(c.document, Mode::Tidy);
        ASSERT_TRUE(tidy);
        EXPECT_EQ(tidy->rootElement()->toXml().toStdString(), c.written);
        const QByteArray written = tidy->toXml();
        QString error;
        auto strict = XmlDocument::parse(written, Mode::Strict, &error);
        ASSERT_TRUE(strict) << error.toStdString();
        // Writing what was read gives the same bytes again, so further rounds of reading and
        // writing change nothing.
        EXPECT_EQ(strict->toXml(), written);
    }

    // A tree built with a declaration as an attribute writes it once.
    auto root = std::make_unique<XmlElement>("rss");
    root->setAttribute("xmlns:media", "urn:m");
    root->appendElement("media:content").setAttribute("url", "u");
    const QByteArray built = XmlDocument(std::move(root)).toXml();
    auto read = XmlDocument::parse(built, Mode::Strict);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toXml(), built);
    EXPECT_EQ(read->rootElement()->toXml(), R"(<rss xmlns:media="urn:m"><media:content url="u"/></rss>)");
}

// U+FEFF may begin a name, a value or a text; a UTF-8 conversion would take it
// for a byte-order mark and drop it, leaving an element without a name.
TEST(XmlDocument, ALeadingZeroWidthNoBreakSpaceIsKept)
{
    const QString bom = QString(QChar(0xFEFF));
    for (Mode mode : {Mode::Strict, Mode::Tidy}) {
        QByteArray text = "<r><~e ~a=\"~v\">~t</~e></r>";
        // Each tilde becomes the three UTF-8 bytes of U+FEFF. Writing the bytes straight into the
        // literal would not work before e or a, since a hex escape takes in every hex digit that
        // follows. replace() changes `text` itself, so the string is built anew for each mode.
        auto doc = XmlDocument::parse(text.replace("~", "\xEF\xBB\xBF"), mode);
        ASSERT_TRUE(doc);
        const XmlElement* e = doc->rootElement()->childElements().at(0);
        EXPECT_EQ(e->name(), bom + "e");
        ASSERT_TRUE(e->attribute(QString(bom + "a")));
        EXPECT_EQ(*e->attribute(QString(bom + "a")), bom + "v");
        EXPECT_EQ(e->stringValue(), bom + "t");
        EXPECT_TRUE(XmlDocument::parse(doc->toXml(), Mode::Strict));
    }
}

TEST(XmlDocument, CharactersXmlCannotCarryAreReplacedSoTheFileStaysReadable)
{
    QString bad = QStringLiteral("a");
    // XML 1.0 does not allow U+0001 even as a character reference, and a lone surrogate has no
    // UTF-8 form. Each is replaced by one U+FFFD, so four characters go in and four come back.
    bad += QChar(0x0001);
    bad += QChar(0xD800); // lone surrogate
    bad += QStringLiteral("b");
    auto root = std::make_unique<XmlElement>("r");
    root->setAttribute("v", bad);
    root->appendText(bad);
    auto back = XmlDocument::parse(XmlDocument(std::move(root)).toXml(), Mode::Strict);
    ASSERT_TRUE(back);
    const QString expected = QStringLiteral("a\uFFFD\uFFFDb");
    EXPECT_EQ(*back->rootElement()->attribute(u"v"), expected);
    EXPECT_EQ(back->rootElement()->stringValue(), expected);
}

TEST(XmlDocument, EntityExpansionStopsAtItsBudget)
{
    // Well-formed and small, but 250 million characters once expanded.
    QByteArray text = "<!DOCTYPE a [<!ENTITY e \"" + QByteArray(5000, 'x') + "\"><!ENTITY f \"";
    // One f is 100 times 5,000, or 500,000 characters, and the body asks for 500 of them.
    for (int i = 0; i < 100; ++i)
        text += "&e;";
    text += "\">]><a>";
    for (int i = 0; i < 500; ++i)
        text += "&f;";
    text += "</a>";

    for (Mode mode : {Mode::Strict, Mode::Tidy}) {
        QString error;
        auto doc = XmlDocument::parse(text, mode, &error);
        ASSERT_TRUE(doc);
        const qsizetype size = doc->rootElement()->stringValue().size();
        EXPECT_GT(size, 0);
        // 1 << 20 is 1,048,576, just over two expansions of f. Unlike a refusal, going over budget
        // still returns a document, with part of the text and the error set. A non-null result is
        // therefore no proof of complete text; the error string has to be read too.
        EXPECT_LE(size, qsizetype(1) << 20);
        EXPECT_EQ(error, "entity expansion over budget");
    }
}

TEST(XmlDocument, DocumentsWithADoctypeReadLikeThoseWithout)
{
    // A DOCTYPE sends a document down the entity-resolving path; the tree must not differ.
    const char* bodies[] = {
        "<r a=\"1 &amp; 2\" b='&lt;&#233;&#x41;'>t &amp; <![CDATA[<c>]]><!-- c --><?pi x?><e x=\"&quot;\"/>tail</r>",
        "<rss><media:content url=\"u?a=1&amp;b=2\"/><x:y xmlns:x=\"urn:x\" x:z=\"1\">\n  <k>v</k>\n</x:y></rss>",
        "<r><open>no end<b>bold</r>",
        "<r>Fish & Chips <i>x</r>",
    };
    for (const char* body : bodies) {
        for (Mode mode : {Mode::Strict, Mode::Tidy}) {
            auto plain = parse(body, mode);
            auto withDoctype = XmlDocument::parse(QByteArray("<!DOCTYPE r>") + body, mode);
            // The two paths must also agree on refusing: the last two bodies are malformed, so in
            // Strict mode there is no tree to compare.
            ASSERT_EQ(bool(plain), bool(withDoctype)) << body;
            if (plain) {
                EXPECT_EQ(plain->toXml(), withDoctype->toXml()) << body;
            }
        }
    }
}

TEST(XmlDocument, AnElementWithMoreThan256AttributesIsRefusedBeforeTheParserReadsIt)
{
    // The parser compares every pair of attributes of a tag: 200,000 took it half a minute.
    const QString wide = QString::fromLatin1("<r" + attributes(20000) + "/>");
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    QByteArray utf7 = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-r"; // "<" and "=" as other bytes
    // The start tag's bracket and the equals signs appear only after decoding, so a count over the
    // raw bytes would find no such tag. The bound has to hold for the decoded text.
    for (int i = 0; i < 20000; ++i)
        utf7 += " a" + QByteArray::number(i) + "+AD0-'v'";
    utf7 += "/+AD4-";
    struct Case {
        const char* what;
        QByteArray document;
    };
    // 257 is the smallest count refused, and it applies to a nested tag as well as to the root.
    // Namespace declarations count although attributes() leaves them out. In the entity case
    // `&#60;` turns into `<` when the entity is declared, so the wide tag appears only where &e;
    // is used. CDATA defaults would add their attributes to a bare `<r/>`; #IMPLIED ones add none,
    // yet that many declarations are refused too.
    const Case cases[] = {
        {"200,000 attributes", "<r" + attributes(200000) + "/>"},
        {"257 attributes deep inside", "<r><a><b/><c" + attributes(257) + ">x</c></a></r>"},
        {"namespace declarations", "<r" + attributes(300, "xmlns:p") + "/>"},
        {"UTF-16", utf16},
        {"UTF-7", utf7},
        {"EBCDIC", toEbcdic("<?xml version=\"1.0\" encoding=\"IBM037\"?><r" + attributes(20000) + "/>")},
        {"a tag in an entity's text", "<!DOCTYPE r [<!ENTITY e '&#60;b" + attributes(20000) + "/&#62;'>]><r>&e;</r>"},
        {"declared in the DTD", "<!DOCTYPE r [<!ATTLIST r" + declarations(20000, "CDATA 'v'") + ">]><r/>"},
        {"IDs declared in the DTD", "<!DOCTYPE r [<!ATTLIST r" + declarations(2000, "ID #IMPLIED") + ">]><r/>"},
    };
    for (const Case& c : cases) {
        for (Mode mode : {Mode::Strict, Mode::Tidy}) {
            WarningCatcher warnings;
            QString error;
            EXPECT_EQ(XmlDocument::parse(c.document, mode, &error), nullptr) << c.what;
            // Tidy does not repair this by dropping the surplus; both modes give the same refusal
            // and the same message.
            EXPECT_EQ(error, "an element has more than 256 attributes") << c.what;
            EXPECT_TRUE(warnings.messages().join('\n').contains("more than 256 attributes")) << c.what;
        }
    }

    // Up to the bound a document reads as before, in every encoding.
    const QString fine = QString::fromLatin1("<r" + attributes(256) + "/>");
    QByteArray fineUtf16("\xFF\xFE", 2);
    fineUtf16.append(reinterpret_cast<const char*>(fine.utf16()), fine.size() * 2);
    // 256 is the largest count accepted. The last document declares defaults for the very
    // attributes its tag writes, so the result must still have 256.
    const QByteArray fineDocuments[] = {
        fine.toLatin1(),
        fineUtf16,
        toEbcdic("<?xml version=\"1.0\" encoding=\"IBM037\"?>" + fine.toLatin1()),
        "<!DOCTYPE r [<!ATTLIST r" + declarations(256, "CDATA 'v'") + ">]>" + fine.toLatin1(),
    };
    for (const QByteArray& document : fineDocuments) {
        for (Mode mode : {Mode::Strict, Mode::Tidy}) {
            auto doc = XmlDocument::parse(document, mode);
            ASSERT_TRUE(doc) << document.left(60).toHex().constData();
            EXPECT_EQ(doc->rootElement()->attributes().size(), 256u);
            // The last name is looked up to show that the end of the list was not cut off.
            EXPECT_EQ(*doc->rootElement()->attribute(u"a255"), "v");
        }
    }
}
