// Documents at the edges: odd structure, wrong names, broken or hostile input.

#include "gxrss/GXRSSChannel.h"
#include "gxrss/GXRSSFeed.h"
#include "gxrss/GXRSSImage.h"
#include "gxrss/GXRSSItem.h"
#include "gxrss/GXRSSMediaContent.h"
#include "platform/XmlDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace {

// Wraps a NUL-terminated literal. QByteArray(text) measures the length by looking for the first
// NUL, so input that holds a NUL byte has to build its own QByteArray with a length. A refused
// document comes back as a null pointer, which is why the callers assert on the result before they
// use it.
GXRSSFeed::Ptr parse(const char* text)
{
    return GXRSSFeed::parseXML(QByteArray(text));
}

// Flattens the items to their titles, so that one comparison checks the number of items, their
// titles and their order together.
QStringList titles(const QList<GXRSSItem::Ptr>& items)
{
    QStringList out;
    for (const auto& item : items)
        out << item->title();
    return out;
}

} // namespace

TEST(GXRSSFeed, RssWithTwoChannelsKeepsTheFirstOnly)
{
    auto feed = parse("<rss><channel><title>A</title><item><title>a1</title></item></channel>"
                      "<channel><title>B</title><item><title>b1</title></item></channel></rss>");
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->entries().size(), 1);
    EXPECT_EQ(feed->entries().first()->title(), "A");
}

TEST(GXRSSFeed, RssWithoutChannelHasAnEmptyEntryList)
{
    // The item lies directly under the root, outside a channel, and has nothing to attach to. A
    // missing channel is still not a parse failure: the feed exists with an empty list, so code
    // that calls entries().first() has to check for emptiness first.
    auto feed = parse("<rss version=\"2.0\"><item><title>stray</title></item></rss>");
    ASSERT_TRUE(feed);
    EXPECT_TRUE(feed->entries().isEmpty());
}

// RDF items are siblings of the channel and are handed to it from the root. With no channel to
// receive them they are lost, but the feed itself is still returned.
TEST(GXRSSFeed, RdfWithoutChannelDropsItsItems)
{
    auto feed = parse("<rdf:RDF><item><title>a</title></item><item><title>b</title></item></rdf:RDF>");
    ASSERT_TRUE(feed);
    EXPECT_TRUE(feed->entries().isEmpty());
}

TEST(GXRSSFeed, RdfWithTwoChannelsKeepsTheLastWithEveryItem)
{
    // Items stand before, between and after two channels. Expecting 1, 2, 3 shows that items are
    // gathered from the whole root in document order and that none is lost with the first channel.
    // Note the contrast with the rss root, where the first channel is the one kept.
    auto feed = parse("<rdf:RDF><item><title>1</title></item><channel><title>first</title></channel>"
                      "<item><title>2</title></item><channel><title>last</title></channel>"
                      "<item><title>3</title></item></rdf:RDF>");
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->entries().size(), 1);
    auto channel = feed->entries().first();
    EXPECT_EQ(channel->title(), "last");
    EXPECT_EQ(channel->rssFeed(), feed);
    EXPECT_EQ(titles(channel->entries()), (QStringList{"1", "2", "3"}));
}

// Puts the same links under the feed and under an entry, because the two follow different rules.
// The channel takes the last link whatever its rel. The entry takes a link that is alternate or
// has no rel, and that link also becomes the guid when there is no id. In the third row the
// channel therefore ends at e.jpg, while the entry keeps alt for both link and guid.
TEST(GXRSSFeed, AtomLinksFollowTheirRel)
{
    struct Case {
        const char* links;
        const char* channelLink; // "" = none
        const char* entryLink;
        const char* entryGuid;   // nullptr = unset
    };
    // The last row has no href at all: the element's text is then used as the address, for the
    // channel and the entry alike.
    const Case cases[] = {
        {R"(<link rel="self" href="http://x/self"/>)", "http://x/self", "", nullptr},
        {R"(<link href="http://x/plain"/>)", "http://x/plain", "http://x/plain", "http://x/plain"},
        {R"(<link rel="alternate" href="http://x/alt"/><link rel="enclosure" href="http://x/e.jpg"/>)",
         "http://x/e.jpg", "http://x/alt", "http://x/alt"},
        {R"(<link rel="enclosure" href="http://x/e.jpg"/>)", "http://x/e.jpg", "", nullptr},
        {R"(<link>http://x/text</link>)", "http://x/text", "http://x/text", "http://x/text"},
    };
    for (const Case& c : cases) {
        const QByteArray text = QByteArray("<feed>") + c.links + "<entry>" + c.links + "</entry></feed>";
        auto feed = GXRSSFeed::parseXML(text);
        ASSERT_TRUE(feed) << c.links;
        auto channel = feed->entries().first();
        EXPECT_EQ(channel->link(), QUrl(QString::fromUtf8(c.channelLink))) << c.links;
        auto entry = channel->entries().first();
        EXPECT_EQ(entry->link(), QUrl(QString::fromUtf8(c.entryLink))) << c.links;
        // QString treats null and empty as equal, so a plain comparison could not tell an unset
        // guid from an empty one. The unset rows need isNull().
        if (c.entryGuid) {
            EXPECT_EQ(entry->guid(), c.entryGuid) << c.links;
        } else {
            EXPECT_TRUE(entry->guid().isNull()) << c.links;
        }
    }
}

TEST(GXRSSFeed, MediaPrefixIsMatchedAsWrittenDeclaredOrNot)
{
    // Undeclared prefix: still "media:content".
    auto undeclared = parse("<rss><channel><item><media:content url=\"http://x/a.jpg\" width=\" 12px\"/>"
                            "</item></channel></rss>");
    ASSERT_TRUE(undeclared);
    auto media = undeclared->entries().first()->entries().first()->mediaContents();
    ASSERT_EQ(media.size(), 1);
    EXPECT_EQ(media.first()->url(), QUrl("http://x/a.jpg"));
    // The leading space is skipped and reading stops at "p", so " 12px" gives 12.
    EXPECT_EQ(media.first()->width(), 12);

    // The Media RSS namespace under another prefix is not recognised.
    auto otherPrefix = parse("<rss xmlns:m=\"http://search.yahoo.com/mrss/\"><channel><item>"
                             "<m:content url=\"http://x/a.jpg\"/><dc:date>d</dc:date></item></channel></rss>");
    ASSERT_TRUE(otherPrefix);
    auto item = otherPrefix->entries().first()->entries().first();
    // The dc:date in the same item is still read, although its prefix is not declared either. This
    // shows that the item itself was parsed and that the spelling "m:content" alone made the media
    // element go unnoticed.
    EXPECT_TRUE(item->mediaContents().isEmpty());
    EXPECT_EQ(item->pubDate(), "d");
}

TEST(GXRSSFeed, MediaSizesReadTheLeadingInteger)
{
    // Leading spaces and one sign are accepted, then digits are read up to the first other
    // character: "1.9" stops at the dot and gives 1, while "- 5" meets a space right after its
    // sign and gives 0. Values outside the 32-bit range are clamped and do not wrap, so
    // 99999999999 becomes 2147483647.
    const std::pair<const char*, int32_t> cases[] = {
        {"640", 640},       {"  -7", -7},  {"+3", 3},     {"42px", 42},         {"abc", 0},
        {"", 0},            {"1.9", 1},    {"- 5", 0},    {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& [text, expected] : cases) {
        // Building the element directly keeps the XML parser out of the test, so the attribute
        // text reaches the factory exactly as written. Both attributes get the same text because
        // they must follow the same rule.
        pw::XmlElement element("media:content");
        element.setAttribute("width", QString::fromUtf8(text));
        element.setAttribute("height", QString::fromUtf8(text));
        auto media = GXRSSMediaContent::parseXMLElement(element);
        ASSERT_TRUE(media);
        EXPECT_EQ(media->width(), expected) << text;
        EXPECT_EQ(media->height(), expected) << text;
    }
}

// Root names are compared exactly, including case and prefix. "RSS", "Feed" and "rdf:rdf" differ
// from accepted names in case alone, "media:rss" shows that a prefix is not stripped, and a bare
// channel does not count as a document.
TEST(GXRSSFeed, RootOfAnyOtherNameGivesNoFeed)
{
    for (const char* text : {"<RSS><channel/></RSS>", "<html><body>hi</body></html>", "<rdf:rdf/>",
                             "<Feed/>", "<media:rss/>", "<channel><title>t</title></channel>"}) {
        EXPECT_EQ(parse(text), nullptr) << text;
    }
    // The cast selects the overload that takes a document, where a null pointer must give no feed
    // instead of being dereferenced.
    EXPECT_EQ(GXRSSFeed::parseXML(static_cast<const pw::XmlDocument*>(nullptr)), nullptr);
}

TEST(GXRSSFeed, BytesThatAreNotXmlGiveNoFeed)
{
    // The third entry passes its length, 10, because it contains a NUL after four bytes; without
    // the length the array would end there.
    const QByteArray cases[] = {QByteArray(), QByteArray("HTTP/1.1 404 Not Found"),
                                QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10), QByteArray("<<<>>>")};
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(GXRSSFeed::parseXML(bytes), nullptr) << bytes.toHex().constData();
}

// Each factory checks the element name for itself and returns null on a mismatch, so callers can
// offer it an element without checking first. For media the prefix is part of the name: plain
// "content" has to be refused, since in an Atom entry that element holds the body text.
TEST(GXRSSFeed, FactoriesRefuseElementsOfAnotherName)
{
    for (const char* name : {"Channel", "items", "rss", "media:content"}) {
        pw::XmlElement element(QString::fromUtf8(name));
        EXPECT_EQ(GXRSSChannel::parseXMLElement(element), nullptr) << name;
    }
    for (const char* name : {"Item", "entries", "channel"}) {
        pw::XmlElement element(QString::fromUtf8(name));
        EXPECT_EQ(GXRSSItem::parseXMLElement(element), nullptr) << name;
    }
    for (const char* name : {"img", "logo", "media:thumbnail"}) {
        pw::XmlElement element(QString::fromUtf8(name));
        EXPECT_EQ(GXRSSImage::parseXMLElement(element), nullptr) << name;
    }
    for (const char* name : {"content", "m:content", "media:Content", "media:thumbnail"}) {
        pw::XmlElement element(QString::fromUtf8(name));
        EXPECT_EQ(GXRSSMediaContent::parseXMLElement(element), nullptr) << name;
    }
}

TEST(GXRSSFeed, BrokenFeedIsRepairedByTheTolerantParse)
{
    // Unescaped ampersands, an unclosed item and a missing end of document.
    auto feed = parse("<rss version=\"2.0\"><channel><title>Fish & Chips</title>"
                      "<item><title>one</title><link>http://x/1?a=1&b=2</link>"
                      "<item><title>two</title><media:content url=\"http://x/2.jpg\"/></item>");
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->entries().size(), 1);
    auto channel = feed->entries().first();
    EXPECT_EQ(channel->title(), "Fish & Chips");
    // Checks for at least one item instead of an exact count: the first item is never closed, so
    // whether the second ends up beside it or inside it depends on how the parser repairs the
    // document.
    ASSERT_FALSE(channel->entries().isEmpty());
    EXPECT_EQ(channel->entries().first()->title(), "one");
    EXPECT_EQ(channel->entries().first()->link(), QUrl("http://x/1?a=1&b=2"));
}

TEST(GXRSSFeed, TextsAreKeptUntrimmedAndUnparsed)
{
    auto feed = parse("<rss><channel><item><title>  spaced  </title><pubDate> not a date </pubDate>"
                      "<guid></guid><link>http://x/1</link></item></channel></rss>");
    ASSERT_TRUE(feed);
    auto item = feed->entries().first()->entries().first();
    EXPECT_EQ(item->title(), "  spaced  ");
    // The publication date is stored as the feed's text and not checked or converted, so whoever
    // turns it into a date must expect spaces and nonsense.
    EXPECT_EQ(item->pubDate(), " not a date ");
    // An empty guid is still a guid: the link does not replace it.
    EXPECT_FALSE(item->guid().isNull());
    EXPECT_TRUE(item->guid().isEmpty());
}

// Ownership runs downwards from feed to channel to item, and the pointers back up are weak. If
// either were a strong pointer, parent and child would hold each other and the expired() check
// below would fail.
TEST(GXRSSFeed, BackPointersDoNotKeepParentsAlive)
{
    GXRSSItem::Ptr item;
    // Held weakly so that the test does not itself keep the channel alive. The lock() calls below
    // make temporaries that end with their statements.
    std::weak_ptr<GXRSSChannel> channel;
    {
        auto feed = parse("<rss><channel><item><title>kept</title></item></channel></rss>");
        ASSERT_TRUE(feed);
        channel = feed->entries().first();
        item = feed->entries().first()->entries().first();
        EXPECT_EQ(item->rssChannel(), channel.lock());
        EXPECT_EQ(channel.lock()->rssFeed(), feed);
    }
    EXPECT_TRUE(channel.expired());
    // Once the parent is gone the back-pointer reads as null, so code that holds an item longer
    // than its feed must check it. The item's own data stays usable.
    EXPECT_EQ(item->rssChannel(), nullptr);
    EXPECT_EQ(item->title(), "kept");
}

TEST(GXRSSFeed, HostileEntitiesNeitherExpandNorLeak)
{
    // Entity a is 10 characters and each later one refers to the one before it ten times, so b
    // would be 100 and j, the tenth letter, 10 to the power of 10 characters if fully expanded.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c) {
        laughs += QByteArray("<!ENTITY ") + c + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += QByteArray("&") + char(c - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><rss><channel><title>&j;</title><item><title>&j;</title></item></channel></rss>";
    auto feed = GXRSSFeed::parseXML(laughs);
    // Refusing the document and reading it are both acceptable outcomes. If it is read, the title
    // may hold at most 2 << 20, that is 2097152, characters.
    if (feed && !feed->entries().isEmpty()) {
        EXPECT_LE(feed->entries().first()->title().size(), 2 << 20);
    }

    auto xxe = parse("<!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                     "<rss><channel><title>[&x;]</title></channel></rss>");
    // Unlike the nested entities above, this document must still give a feed with its channel; the
    // file's text just may not appear in the title.
    ASSERT_TRUE(xxe);
    ASSERT_EQ(xxe->entries().size(), 1);
    EXPECT_FALSE(xxe->entries().first()->title().contains("root:"));
}

TEST(GXRSSFeed, SeveralThreadsParseAtOnce)
{
    QByteArray text = "<rss xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><title>T</title>";
    for (int i = 0; i < 200; ++i)
        text += "<item><title>item " + QByteArray::number(i) + "</title><link>http://x/" + QByteArray::number(i)
            + "</link><media:content url=\"http://x/" + QByteArray::number(i) + ".jpg\" width=\"10\"/></item>";
    text += "</channel></rss>";

    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The threads share one byte array by reference and only read it. Results go into an
        // atomic counter because several threads may raise it at the same moment.
        threads.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                auto feed = GXRSSFeed::parseXML(text);
                // The last guid comes from the last item's link, so this also confirms that the
                // items arrived complete and in order.
                if (feed && feed->entries().size() == 1 && feed->entries().first()->entries().size() == 200
                    && feed->entries().first()->entries().last()->guid() == "http://x/199")
                    ++good;
            }
        });
    }
    // The threads hold references to text and good, so they must be joined before the counter is
    // read and before those locals go out of scope. Four threads of ten rounds give the expected
    // 40.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 40);
}

TEST(GXRSSFeed, TruncatedOrMangledFeedsNeverCrash)
{
    const QByteArray feed = "<?xml version=\"1.0\"?><rss xmlns:media=\"http://search.yahoo.com/mrss/\">"
                            "<channel><title>T &amp; U</title><link>http://x/</link><image><url>http://x/i</url></image>"
                            "<item><title>a</title><link href=\"http://x/a\" rel=\"alternate\"/><guid>g</guid>"
                            "<description><![CDATA[<b>x</b>]]></description>"
                            "<media:content url=\"http://x/a.jpg\" width=\"1\" height=\"2\" type=\"image/jpeg\"/>"
                            "</item></channel></rss>";
    int parsed = 0;
    // The bound is inclusive, so the cuts run from empty input to the complete document. Results
    // are just counted here, since a cut may or may not leave something readable.
    for (qsizetype cut = 0; cut <= feed.size(); ++cut) {
        if (GXRSSFeed::parseXML(feed.left(cut)))
            ++parsed;
    }
    // Each byte in turn replaced by characters that break markup.
    for (qsizetype at = 0; at < feed.size(); ++at) {
        for (char c : {'<', '&', '"', '\0', '\xff'}) {
            // A fresh copy for each change keeps the damage to one byte at a time. Passing the
            // array itself, not a C string, lets the bytes after an inserted NUL reach the parser
            // too.
            QByteArray mangled = feed;
            mangled[at] = c;
            if (GXRSSFeed::parseXML(mangled))
                ++parsed;
        }
    }
    EXPECT_GT(parsed, 0); // the tolerant parse still reads most of them
}
