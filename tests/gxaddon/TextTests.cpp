#include "gxaddon/GXAttributedString.h"
#include "gxaddon/GXAttributedStringExtend.h"
#include "gxaddon/GXStringExtend.h"

#include "GXTestPrinters.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace GXStringExtend;
using namespace GXAttributedStringExtend;

namespace {

struct TextCase {
    const char* name;
    QString input;
    QString expected;
};

QFont testFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(20);
    return f;
}

// Rows of the image that hold any pixel darker than the white background.
std::pair<int, int> inkRows(const QImage& img)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(img.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

int inkColumns(const QImage& img)
{
    int last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128)
                last = x;
    return last;
}

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

} // namespace

TEST(GXStringExtend, NumericAndNamedReferencesDecodeInOnePass)
{
    const TextCase cases[] = {
        {"named latin-1", "&eacute;t&eacute;", "été"},
        {"decimal and hex", "&#65;&#x42;", "AB"},
        {"upper X", "&#X43;&#X6a;", "Cj"},
        {"astral code point", "&#x1F600;&#128512;", QString::fromUcs4(U"\U0001F600\U0001F600")},
        {"largest code point", "&#x10FFFF;", QString::fromUcs4(U"\U0010FFFF")},
        {"zero", "a&#0;b", "a\uFFFDb"},
        {"surrogate", "&#xD800;&#57343;", "\uFFFD\uFFFD"},
        {"past U+10FFFF", "&#x110000;&#1114112;", "\uFFFD\uFFFD"},
        {"very long digit run", "&#999999999999999999999999999999999999;x", "\uFFFDx"},
        {"very long zero run", "&#0000000000000000000000065;", "A"},
        {"missing semicolon", "&#65 and later;", "&#65 and later;"},
        {"missing semicolon at end", "x&#65", "x&#65"},
        {"no digits", "&#;&#x;&#X;", "&#;&#x;&#X;"},
        {"stray character", "&#6a5;&#xG1;", "&#6a5;&#xG1;"},
        {"no double decoding of numeric", "&amp;#65;", "&#65;"},
        {"no double decoding of named", "&amp;lt;", "&lt;"},
        {"decoded ampersand does not start a reference", "&#38;#65;", "&#65;"},
        {"plain ampersand", "AT&T", "AT&T"},
        {"markup four", "&lt;b&gt; &quot;x&quot; &amp;", "<b> \"x\" &"},
        {"nbsp and yuml", "&nbsp;&yuml;", "\u00A0\u00FF"},
        {"names are case-sensitive", "&EACUTE;&Eacute;", "&EACUTE;É"},
        {"names outside the table stay", "&hellip;&rsquo;&bogus;", "&hellip;&rsquo;&bogus;"},
        {"lone ampersand at end", "a &", "a &"},
        {"no ampersand", "plain", "plain"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(decodeCharacterEntities(c.input), c.expected) << c.name;
}

TEST(GXStringExtend, StripHTMLTagsRemovesMarkupAndReadsTheRestAsHTML)
{
    const TextCase cases[] = {
        {"tags go", "a <b>b</b>", "a b"},
        {"only tags", "<br><p></p>", ""},
        {"no tags still decoded", "a &amp; b", "a & b"},
        {"white space collapses", "  one\n\t two  <br/>  three \r\n", "one two three"},
        {"non-ASCII kept", "café <b>x</b>", "café x"},
        {"all HTML names decode", "&hellip;&rsquo;&euro;&apos;", "…’€'"},
        {"nbsp is not white space", "a&nbsp; b", "a\u00A0 b"},
        {"numeric reference", "&#8220;q&#x201D;", "“q”"},
        {"tag made by removing a tag", "<<b>i>x", "x"},
        {"nested tags made by removals", "<a<b<c>d>e>f", "f"},
        {"empty brackets block a later tag", "<a<>b>c", "<a<>b>c"},
        {"tag after a kept bracket", "x>y<p>z", "x>yz"},
        {"unclosed tag stays", "a <b c", "a <b c"},
        {"unpaired brackets stay", "1 < 2 <> 3", "1 < 2 <> 3"},
        {"spaced brackets are a tag", "a < b > c", "a c"},
        {"attributes with quotes", "<a href=\"http://x/?a=1&amp;b=2\">link</a>", "link"},
        {"comment", "x<!-- note -->y", "xy"},
        {"reference text is not a tag", "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(stripHTMLTags(c.input), c.expected) << c.name;
    EXPECT_TRUE(stripHTMLTags(QString()).isNull());
    EXPECT_EQ(stripHTMLTags(QStringLiteral("")), QStringLiteral(""));
}

TEST(GXStringExtend, StripHTMLTagsFinishesOnLongAndBrokenInput)
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("<span id=\"%1\">w</span>").arg(i);
    const QString stripped = stripHTMLTags(text);
    EXPECT_EQ(stripped, QString(2000, QLatin1Char('w')));

    // Tags that form one inside the other, deep.
    QString nested;
    for (int i = 0; i < 50000; ++i)
        nested += QStringLiteral("<x");
    nested += QStringLiteral("<y>");
    for (int i = 0; i < 50000; ++i)
        nested += QStringLiteral("x>");
    EXPECT_EQ(stripHTMLTags(nested + QStringLiteral("end")), "end");

    // A lone surrogate inside a tag must not stall the search.
    const QString broken = QStringLiteral("<a") + QChar(0xD800) + QStringLiteral(">x");
    EXPECT_EQ(stripHTMLTags(broken), "x");
}

// Tag removal done the slow way: find the first tag, delete that exact text
// everywhere, start again until no tag is left.
QString withoutTagsOneByOne(QString text)
{
    const QRegularExpression tag(QStringLiteral("<[^<>]+>"));
    for (auto m = tag.match(text); m.hasMatch(); m = tag.match(text))
        text.remove(m.captured(0));
    return text;
}

TEST(GXStringExtend, TagRemovalMatchesDeletingOneTagAtATime)
{
    // Small texts over an alphabet that makes many overlapping and nested tags.
    const QString alphabet = QStringLiteral("<<>>ab ");
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 5000; ++round) {
        QString text;
        const int length = int(next() % 24);
        for (int i = 0; i < length; ++i)
            text += alphabet[qsizetype(next() % alphabet.size())];
        text += QStringLiteral("z"); // keeps the importer step from seeing an empty text
        const QString expected = withoutTagsOneByOne(text).simplified();
        ASSERT_EQ(stripHTMLTags(text), expected) << text.toStdString();
    }
}

TEST(GXStringExtend, StringWithDataRejectsBytesInvalidInTheEncoding)
{
    EXPECT_EQ(stringWithData(QByteArray("caf\xC3\xA9"), GXStringEncoding::UTF8), QStringLiteral("café"));
    EXPECT_FALSE(stringWithData(QByteArray("caf\xC3"), GXStringEncoding::UTF8));
    EXPECT_FALSE(stringWithData(QByteArray("\xFF\xFE"), GXStringEncoding::UTF8));
    EXPECT_EQ(stringWithData(QByteArray("abc"), GXStringEncoding::ASCII), QStringLiteral("abc"));
    EXPECT_FALSE(stringWithData(QByteArray("ab\xE9"), GXStringEncoding::ASCII));
    EXPECT_EQ(stringWithData(QByteArray("ab\xE9"), GXStringEncoding::ISOLatin1), QStringLiteral("abé"));
    EXPECT_EQ(stringWithData(QByteArray("\x00h\x00i", 4), GXStringEncoding::UTF16BigEndian), QStringLiteral("hi"));
    EXPECT_EQ(stringWithData(QByteArray("h\x00i\x00", 4), GXStringEncoding::UTF16LittleEndian), QStringLiteral("hi"));
    EXPECT_EQ(stringWithData(QByteArray("\xFF\xFEh\x00", 4), GXStringEncoding::UTF16), QStringLiteral("h"));
    EXPECT_FALSE(stringWithData(QByteArray("\x00h\x00", 3), GXStringEncoding::UTF16BigEndian));
    EXPECT_FALSE(stringWithData(QByteArray("\xD8\x00\x00h", 4), GXStringEncoding::UTF16BigEndian));
    EXPECT_EQ(stringWithData(QByteArray(), GXStringEncoding::UTF8), QStringLiteral(""));
}

TEST(GXStringExtend, IPStringTakesMostSignificantByteFirst)
{
    EXPECT_EQ(ipStringFromInt32(0x0A000001u), "10.0.0.1");
    EXPECT_EQ(ipStringFromInt32((192u << 24) | (168u << 16) | (1u << 8) | 2u), "192.168.1.2");
    EXPECT_EQ(ipStringFromInt32(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(ipStringFromInt32(0), "0.0.0.0");
}

TEST(GXAttributedStringExtend, FactoriesGiveNothingForNoString)
{
    EXPECT_FALSE(attributedStringWithString(QString()));
    EXPECT_FALSE(attributedStringWithString(QString(), GXTextAttributes{}));
    EXPECT_FALSE(attributedStringWithAttributedString(std::nullopt));
    const auto empty = attributedStringWithString(QStringLiteral(""));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    GXTextAttributes red;
    red.foregroundColor = QColor(Qt::red);
    const auto s = attributedStringWithString(QStringLiteral("abc"), red);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->attributesAt(1).foregroundColor, QColor(Qt::red));
    const auto copy = attributedStringWithAttributedString(s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, *s);
}

TEST(GXAttributedString, AttributeRangesSplitAndMerge)
{
    GXAttributedString s(QStringLiteral("abcdef"));
    GXTextAttributes bold;
    bold.font = testFont();
    s.setAttributes(bold, 2, 2);
    ASSERT_EQ(s.runs().size(), 3u);
    EXPECT_EQ(s.runs()[1].start, 2);
    EXPECT_EQ(s.runs()[1].length, 2);
    EXPECT_FALSE(s.attributesAt(1).font);
    EXPECT_TRUE(s.attributesAt(3).font);

    GXTextAttributes blue;
    blue.foregroundColor = QColor(Qt::blue);
    s.addAttributes(blue, 0, 100); // clamped to the text
    for (qsizetype i = 0; i < s.length(); ++i)
        EXPECT_EQ(s.attributesAt(i).foregroundColor, QColor(Qt::blue)) << i;
    EXPECT_TRUE(s.attributesAt(2).font);

    s.setAttributes(s.attributesAt(0), 0, s.length());
    EXPECT_EQ(s.runs().size(), 1u);
}

TEST(GXAttributedStringExtend, AlignedRectFollowsTheAlignmentTable)
{
    const QRectF r(10, 20, 100, 60);
    EXPECT_EQ(alignedRect(r, 20, GXVerticalAlignMiddle), QRectF(10, 40, 100, 20));
    EXPECT_EQ(alignedRect(r, 20, GXVerticalAlignBottom), QRectF(10, 60, 100, 20));
    EXPECT_EQ(alignedRect(r, 20, GXVerticalAlignTop), r);
    EXPECT_EQ(alignedRect(r, 20, 7), r);
    EXPECT_EQ(alignedRect(r, 20, -1), r);
}

TEST(GXAttributedStringExtend, DrawInRectPlacesOneLineTopMiddleOrBottom)
{
    GXTextAttributes a;
    a.font = testFont();
    const GXAttributedString s(QStringLiteral("Hxg"), a);
    const QRectF rect(0, 0, 200, 200);
    auto draw = [&](int valign) {
        QImage img = canvas(200, 200);
        QPainter p(&img);
        drawInRect(s, p, rect, valign);
        p.end();
        return inkRows(img);
    };
    const auto top = draw(GXVerticalAlignTop);
    const auto middle = draw(GXVerticalAlignMiddle);
    const auto bottom = draw(GXVerticalAlignBottom);
    ASSERT_GE(top.first, 0);
    EXPECT_LT(top.second, 40);
    EXPECT_GT(middle.first, 80);
    EXPECT_LT(middle.second, 120);
    EXPECT_GT(bottom.first, 160);
    EXPECT_LE(bottom.second, 199);
    // The same glyphs, only moved.
    EXPECT_EQ(middle.second - middle.first, top.second - top.first);
}

TEST(GXAttributedString, SizeIsTheUnwrappedSizeOfEveryParagraph)
{
    GXTextAttributes a;
    a.font = testFont();
    QImage img = canvas(10, 10);
    const QFontMetricsF fm(testFont(), &img);
    const GXAttributedString one(QStringLiteral("Hello"), a);
    const QSizeF s1 = one.size(&img);
    EXPECT_NEAR(s1.width(), fm.horizontalAdvance(QStringLiteral("Hello")), 1.0);
    EXPECT_NEAR(s1.height(), fm.height(), 1.0);
    const GXAttributedString two(QStringLiteral("Hello\nworld, wider line"), a);
    const QSizeF s2 = two.size(&img);
    EXPECT_NEAR(s2.height(), 2 * s1.height(), 1.0);
    EXPECT_NEAR(s2.width(), fm.horizontalAdvance(QStringLiteral("world, wider line")), 1.0);
    EXPECT_EQ(GXAttributedString().size(), QSizeF(0, 0));
}

TEST(GXAttributedString, TruncatingTailStaysInsideTheRectangleOnOneLine)
{
    GXTextAttributes a;
    a.font = testFont();
    a.paragraphStyle = GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    const GXAttributedString s(QStringLiteral("A rather long title that cannot fit in the box"), a);
    QImage img = canvas(300, 100);
    QPainter p(&img);
    s.draw(p, QRectF(0, 0, 120, 100));
    p.end();
    EXPECT_LT(inkColumns(img), 120);
    const auto rows = inkRows(img);
    EXPECT_LT(rows.second, 30); // one line only

    GXTextAttributes wrap = a;
    wrap.paragraphStyle = GXParagraphStyle{};
    QImage wrapped = canvas(300, 100);
    QPainter q(&wrapped);
    GXAttributedString(s.string(), wrap).draw(q, QRectF(0, 0, 120, 100));
    q.end();
    EXPECT_GT(inkRows(wrapped).second, 40); // word wrapping takes several lines
}

TEST(GXAttributedString, ShadowIsDrawnAtItsOffset)
{
    GXTextAttributes a;
    a.font = testFont();
    a.foregroundColor = QColor(Qt::white);
    a.shadow = GXShadow{QPointF(0, 30), 2, QColor(Qt::black)};
    const GXAttributedString s(QStringLiteral("HHH"), a);
    QImage img = canvas(200, 100);
    QPainter p(&img);
    s.draw(p, QRectF(0, 0, 200, 30));
    p.end();
    // White glyphs on white: the only ink is the shadow, 30 pixels further down.
    const auto rows = inkRows(img);
    EXPECT_GE(rows.first, 30);
    EXPECT_LT(rows.second, 70);
}
