// One fixture per dialect, each exercising every field rule of that dialect.

#include "gxrss/GXRSSChannel.h"
#include "gxrss/GXRSSFeed.h"
#include "gxrss/GXRSSImage.h"
#include "gxrss/GXRSSItem.h"
#include "gxrss/GXRSSMediaContent.h"

#include <gtest/gtest.h>

namespace {

// Several elements are here to catch mix-ups: a repeated title, an image and a textInput with
// titles of their own, inline markup in the description, a second media element with few
// attributes, and a last item whose link is not an address. Changing one of them weakens the
// matching check in the RSS 2 test.
const char* kRss2 = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel>
    <title>Early title</title>
    <title>Harbour Photos</title>
    <link>http://harbour.example/</link>
    <description>Boats &amp; <b>docks</b></description>
    <language>en-gb</language>
    <copyright>(c) Harbour</copyright>
    <category>photos</category>
    <ttl>60</ttl>
    <image>
      <url>http://harbour.example/logo.png</url>
      <title>Harbour logo</title>
      <link>http://harbour.example/home</link>
      <width>88</width>
      <height>31</height>
    </image>
    <rating>PG</rating>
    <textInput><title>Search</title></textInput>
    <skipHours><hour>1</hour></skipHours>
    <skipDays><day>Monday</day></skipDays>
    <pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate>
    <lastBuildDate>Tue, 10 Jun 2003 09:41:01 GMT</lastBuildDate>
    <docs>http://blogs.law.harvard.edu/tech/rss</docs>
    <generator>Gen 1.0</generator>
    <managingEditor>editor@harbour.example</managingEditor>
    <webMaster>web@harbour.example</webMaster>
    <item>
      <title>First boat</title>
      <link>http://harbour.example/1</link>
      <description><![CDATA[<p>A <img src="http://harbour.example/1.jpg"/> boat</p>]]></description>
      <author>ann@harbour.example</author>
      <category>boats</category>
      <comments>http://harbour.example/1#comments</comments>
      <enclosure url="http://harbour.example/1.mp3" length="12" type="audio/mpeg"/>
      <guid isPermaLink="false">boat-1</guid>
      <pubDate>Tue, 03 Jun 2003 09:39:21 GMT</pubDate>
      <dc:date>2003-06-03T09:39:21Z</dc:date>
      <source url="http://other.example/rss">Other</source>
      <media:content url="http://harbour.example/1.jpg" type="image/jpeg" height="480" width="640" medium="image" fileSize="1000"/>
      <media:content url="http://harbour.example/1b.jpg" width="wide"/>
    </item>
    <item>
      <title>Second boat</title>
      <link>http://harbour.example/2?a=1&amp;b=%20x</link>
      <description>&lt;b&gt;escaped&lt;/b&gt; markup</description>
    </item>
    <item>
      <title>No link, no guid</title>
      <link>not a url</link>
    </item>
  </channel>
</rss>)";

// One item comes before the channel and one after it. The channel's own image has just an
// rdf:resource attribute, while the url sits in a separate image under the root. The sole date is
// a dc:date.
const char* kRss1 = R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/"
         xmlns:dc="http://purl.org/dc/elements/1.1/">
  <item rdf:about="http://lake.example/a">
    <title>Before the channel</title>
    <link>http://lake.example/a</link>
    <description>first</description>
    <dc:date>2004-01-01T10:00:00Z</dc:date>
  </item>
  <channel rdf:about="http://lake.example/rss">
    <title>Lake</title>
    <link>http://lake.example/</link>
    <description>Lake pictures</description>
    <image rdf:resource="http://lake.example/logo.png"/>
    <items><rdf:Seq><rdf:li rdf:resource="http://lake.example/a"/></rdf:Seq></items>
  </channel>
  <image rdf:about="http://lake.example/logo.png"><url>http://lake.example/logo.png</url></image>
  <item rdf:about="http://lake.example/b">
    <title>After the channel</title>
    <link>http://lake.example/b</link>
  </item>
</rdf:RDF>)";

// The three entries cover the link and id combinations: several links with an id, one link without
// rel or id, and an enclosure link alone with an id. The first also has both dates and both
// summary and content, to show which of each pair is used.
const char* kAtom = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom" xmlns:media="http://search.yahoo.com/mrss/">
  <title type="text">Mountain</title>
  <subtitle>Peaks</subtitle>
  <link rel="alternate" type="text/html" href="http://mountain.example/"/>
  <link rel="self" href="http://mountain.example/atom.xml"/>
  <updated>2005-07-31T12:29:29Z</updated>
  <id>tag:mountain.example,2005:feed</id>
  <generator>AtomGen</generator>
  <entry>
    <title>Summit</title>
    <link rel="enclosure" href="http://mountain.example/summit.jpg"/>
    <link rel="alternate" href="http://mountain.example/summit"/>
    <link rel="replies" href="http://mountain.example/summit/comments"/>
    <id>tag:mountain.example,2005:1</id>
    <published>2005-07-31T12:29:29Z</published>
    <updated>2005-08-01T00:00:00Z</updated>
    <summary>Short</summary>
    <content type="html">&lt;p&gt;Long&lt;/p&gt;</content>
    <author><name>Bea</name><email>bea@mountain.example</email></author>
    <media:content url="http://mountain.example/summit-big.jpg" type="image/jpeg" width="1024" height="768"/>
  </entry>
  <entry>
    <title>Ridge</title>
    <link href="http://mountain.example/ridge"/>
  </entry>
  <entry>
    <title>Valley</title>
    <link rel="enclosure" href="http://mountain.example/valley.jpg"/>
    <id>tag:mountain.example,2005:3</id>
  </entry>
</feed>)";

} // namespace

TEST(GXRSSFeed, Rss2FillsEveryChannelAndItemField)
{
    auto feed = GXRSSFeed::parseXML(QByteArray(kRss2));
    ASSERT_TRUE(feed);
    // The root does carry version="2.0", but the value is not copied into the feed.
    EXPECT_TRUE(feed->version().isNull());
    ASSERT_EQ(feed->entries().size(), 1);
    auto channel = feed->entries().first();
    // Compares the pointers themselves, so the channel must lead back to this very feed object and
    // not to an equal one.
    EXPECT_EQ(channel->rssFeed(), feed);

    EXPECT_EQ(channel->title(), "Harbour Photos"); // the later element wins
    EXPECT_EQ(channel->link(), QUrl("http://harbour.example/"));
    // The description is the element's whole text: the inline b element loses its tags but keeps
    // its words, and the entity is decoded.
    EXPECT_EQ(channel->description(), "Boats & docks");
    EXPECT_EQ(channel->language(), "en-gb");
    EXPECT_EQ(channel->copyright(), "(c) Harbour");
    // Kept as text like the other channel values, so a caller that wants a number has to convert
    // it and handle bad input.
    EXPECT_EQ(channel->ttl(), "60");
    EXPECT_EQ(channel->rating(), "PG");
    EXPECT_EQ(channel->pubDate(), "Tue, 10 Jun 2003 04:00:00 GMT");
    EXPECT_EQ(channel->lastBuildDate(), "Tue, 10 Jun 2003 09:41:01 GMT");
    EXPECT_EQ(channel->generator(), "Gen 1.0");
    EXPECT_EQ(channel->managingEditor(), "editor@harbour.example");
    EXPECT_EQ(channel->webMaster(), "web@harbour.example");
    // Declared by the model, never filled from a feed.
    EXPECT_EQ(channel->category(), nullptr);
    EXPECT_TRUE(channel->textInput().isNull());
    EXPECT_TRUE(channel->skipHours().isNull());
    EXPECT_TRUE(channel->skipDays().isNull());
    EXPECT_TRUE(channel->docs().isEmpty());

    // The image's title and link come after the channel's own in the document. If nested elements
    // were read as the channel's, they would have replaced the values checked above, since a later
    // element wins.
    auto image = channel->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->url(), QUrl("http://harbour.example/logo.png"));
    EXPECT_EQ(image->title(), "Harbour logo");
    EXPECT_EQ(image->link(), QUrl("http://harbour.example/home"));
    // The feed states 88 and 31, yet both sizes stay at zero, so a zero here does not mean that
    // the feed left the size out.
    EXPECT_EQ(image->width(), 0.0f);
    EXPECT_EQ(image->height(), 0.0f);

    const auto items = channel->entries();
    ASSERT_EQ(items.size(), 3);
    // In RSS 2 the items are children of the channel, and each one is given a pointer back to it.
    for (const auto& item : items)
        EXPECT_EQ(item->rssChannel(), channel);

    auto first = items[0];
    EXPECT_EQ(first->title(), "First boat");
    EXPECT_EQ(first->link(), QUrl("http://harbour.example/1"));
    // Inside CDATA the markup is plain text and comes through untouched, whereas the real b
    // element in the channel's description lost its tags.
    EXPECT_EQ(first->description(), R"(<p>A <img src="http://harbour.example/1.jpg"/> boat</p>)");
    EXPECT_EQ(first->author(), "ann@harbour.example");
    EXPECT_EQ(first->comments(), QUrl("http://harbour.example/1#comments"));
    // An explicit guid is used as it stands, whatever isPermaLink says, and the item's link does
    // not replace it.
    EXPECT_EQ(first->guid(), "boat-1");
    EXPECT_EQ(first->pubDate(), "2003-06-03T09:39:21Z"); // dc:date after pubDate wins
    // The item does contain category, enclosure and source elements, but they are not read. The
    // mp3 enclosure does not turn up among the media contents either, which hold just the two
    // media:content elements.
    EXPECT_TRUE(first->categories().isEmpty());
    EXPECT_EQ(first->enclosure(), nullptr);
    EXPECT_EQ(first->source(), nullptr);

    const auto media = first->mediaContents();
    ASSERT_EQ(media.size(), 2);
    EXPECT_EQ(media[0]->url(), QUrl("http://harbour.example/1.jpg"));
    EXPECT_EQ(media[0]->type(), "image/jpeg");
    EXPECT_EQ(media[0]->height(), 480);
    EXPECT_EQ(media[0]->width(), 640);
    // A media element with missing or unusable attributes is still kept. A missing type is null,
    // but a missing height and the unreadable width "wide" both give 0, so callers cannot tell
    // absent from zero.
    EXPECT_EQ(media[1]->url(), QUrl("http://harbour.example/1b.jpg"));
    EXPECT_TRUE(media[1]->type().isNull());
    EXPECT_EQ(media[1]->width(), 0); // not a number
    EXPECT_EQ(media[1]->height(), 0);

    auto second = items[1];
    // One level of escaping is removed, which turns the escaped tags into literal markup inside
    // the string.
    EXPECT_EQ(second->description(), "<b>escaped</b> markup");
    // The &amp;amp; of the document has become a plain ampersand, while %20 stays percent-encoded:
    // the guid has the encoded form of the address and not a display form with a space in it.
    EXPECT_EQ(second->guid(), "http://harbour.example/2?a=1&b=%20x"); // from the link
    EXPECT_TRUE(second->mediaContents().isEmpty());
    EXPECT_TRUE(second->pubDate().isNull());

    auto third = items[2];
    // The spaces make the text an invalid address, so the link stays empty. An empty link is not
    // used as a guid either, which leaves the guid unset instead of blank.
    EXPECT_TRUE(third->link().isEmpty()); // not a valid URL
    EXPECT_TRUE(third->guid().isNull());
}

// RDF puts the items beside the channel, so one may be met before the channel exists. They have to
// be collected from the whole root and joined to the channel, in document order.
TEST(GXRSSFeed, Rss1CollectsItemsBeforeAndAfterTheChannel)
{
    auto feed = GXRSSFeed::parseXML(QByteArray(kRss1));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->entries().size(), 1);
    auto channel = feed->entries().first();
    EXPECT_EQ(channel->rssFeed(), feed);
    EXPECT_EQ(channel->title(), "Lake");
    EXPECT_EQ(channel->link(), QUrl("http://lake.example/"));
    EXPECT_EQ(channel->description(), "Lake pictures");
    // The channel's "image" is only a reference here.
    ASSERT_TRUE(channel->image());
    // The root's separate image, which has the real url, is not merged in. An image object
    // therefore does not promise an address to load, and callers need to check the url as well.
    EXPECT_TRUE(channel->image()->url().isEmpty());

    const auto items = channel->entries();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->title(), "Before the channel");
    EXPECT_EQ(items[0]->description(), "first");
    // There is no pubDate element here: dc:date fills the same field, in its own date format. Code
    // that reads pubDate() has to cope with both this form and the RSS 2 one.
    EXPECT_EQ(items[0]->pubDate(), "2004-01-01T10:00:00Z");
    EXPECT_EQ(items[0]->guid(), "http://lake.example/a");
    EXPECT_EQ(items[1]->title(), "After the channel");
    EXPECT_EQ(items[1]->link(), QUrl("http://lake.example/b"));
    // Items of an RDF document are siblings of the channel and keep no back-pointer.
    EXPECT_EQ(items[0]->rssChannel(), nullptr);
    EXPECT_EQ(items[1]->rssChannel(), nullptr);
}

TEST(GXRSSFeed, AtomWithMediaRssFillsEveryField)
{
    auto feed = GXRSSFeed::parseXML(QByteArray(kAtom));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->entries().size(), 1);
    auto channel = feed->entries().first();
    EXPECT_EQ(channel->rssFeed(), feed);
    EXPECT_EQ(channel->title(), "Mountain");
    // The last link decides, whatever its "rel".
    EXPECT_EQ(channel->link(), QUrl("http://mountain.example/atom.xml"));
    EXPECT_EQ(channel->generator(), "AtomGen");
    EXPECT_TRUE(channel->description().isNull()); // "subtitle" is not read
    // The feed has an updated element, but it does not fill this field.
    EXPECT_TRUE(channel->lastBuildDate().isNull());

    const auto entries = channel->entries();
    ASSERT_EQ(entries.size(), 3);
    auto summit = entries[0];
    EXPECT_EQ(summit->rssChannel(), channel);
    EXPECT_EQ(summit->title(), "Summit");
    // The enclosure link stands before the alternate one and the replies link after it, so neither
    // order lets another rel take its place. The channel's rule is different, as its self link
    // shows above.
    EXPECT_EQ(summit->link(), QUrl("http://mountain.example/summit")); // only the alternate link
    EXPECT_EQ(summit->guid(), "tag:mountain.example,2005:1");
    // The updated element comes later in the entry but does not replace published, unlike dc:date,
    // which overwrites an earlier pubDate in RSS 2.
    EXPECT_EQ(summit->pubDate(), "2005-07-31T12:29:29Z");
    EXPECT_EQ(summit->description(), "<p>Long</p>"); // content, not summary
    // The author is the element's whole text, so the name "Bea" and the address run together with
    // no separator. Code that shows the author cannot count on a clean name.
    EXPECT_EQ(summit->author(), "Beabea@mountain.example");
    // Media elements are read in an Atom entry just as in an RSS item, with the same attributes.
    ASSERT_EQ(summit->mediaContents().size(), 1);
    auto media = summit->mediaContents().first();
    EXPECT_EQ(media->url(), QUrl("http://mountain.example/summit-big.jpg"));
    EXPECT_EQ(media->type(), "image/jpeg");
    EXPECT_EQ(media->width(), 1024);
    EXPECT_EQ(media->height(), 768);

    auto ridge = entries[1];
    EXPECT_EQ(ridge->link(), QUrl("http://mountain.example/ridge")); // no "rel" means alternate
    // This entry has no id, so its link supplies the guid.
    EXPECT_EQ(ridge->guid(), "http://mountain.example/ridge");

    auto valley = entries[2];
    EXPECT_TRUE(valley->link().isEmpty()); // an enclosure link is not the item's link
    // With no usable link to fall back on, the guid comes from the id alone. An entry can thus
    // have an identity and no address, so neither value may be taken to imply the other.
    EXPECT_EQ(valley->guid(), "tag:mountain.example,2005:3");
}
