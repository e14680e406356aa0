// rss-source's retrieval of a 500-item feed with a picture each, from a web
// server on loopback: the time from retrieveAlbums to every item's content
// parameters, and to the first content item (its picture fetched), against
// the feed parse alone (the same bytes parsed into feed objects) and one
// picture fetch alone, measured in the same run. Then the picture search of
// one item's HTML text as it grows, in nanoseconds per byte (it must stay
// flat: the search is linear in the text).

#include "PTRSS.h"
#include "PTSettingsArchive.h"
#include "RSSPictureFinder.h"

#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "gxrss/GXRSSFeed.h"
#include "support/LoopbackWebServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <chrono>

namespace {

// Both the item count of the generated feed and the count BM_FeedRetrieval expects back: one album
// per item and one parameter set per album.
constexpr int kItems = 500;

// Encodes one flat 640×480 picture as JPEG in memory; QBuffer writes straight into `bytes`. Every
// picture address serves these same bytes.
QByteArray pictureBytes()
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return bytes;
}

// `base` is the root address of the running server. An item's only picture address is the img tag
// inside its escaped description, so retrieval has to find the picture by searching the HTML text.
QByteArray makeFeed(const QString& base)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
                     "<title>Benchmark photos</title>\n<link>http://photos.example/</link>\n";
    for (int i = 0; i < kItems; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "<item>\n<title>Photo number " + n + "</title>\n<link>http://photos.example/photo/" + n + "</link>\n";
        out += "<guid>photo-" + n + "</guid>\n<pubDate>Mon, 06 Sep 2010 16:45:00 +0000</pubDate>\n";
        out += "<description>&lt;p&gt;Boats in the harbour, just after sunrise.&lt;/p&gt;&lt;img src=\"" +
               base.toUtf8() + "/pics/" + n + ".jpg\" alt=\"Photo " + n + "\"/&gt;</description>\n</item>\n";
    }
    out += "</channel>\n</rss>\n";
    return out;
}

struct Feed {
    pw::test::LoopbackWebServer server;
    QByteArray feed;
    GXChannelInfo::Ptr channel;

    Feed()
    {
        // The server starts before the feed is made, because each item's picture address is built
        // from the server's own address.
        server.start();
        feed = makeFeed(server.urlText(QString()));
        server.serve("/feed.xml", feed, "application/rss+xml");
        // One wildcard route answers for all 500 picture addresses, so no picture needs a route of
        // its own.
        server.route("GET", "/pics/*", pictureBytes(), "image/jpeg");
        channel = GXChannelInfo::channelInfo();
        pw::Dictionary settings{{"mode", 0}};
        // The feed address goes into the settings before they are archived into the channel's user
        // info; the channel handed to PTRSS carries them from there.
        PTSettingsArchive::setURL(settings, QStringLiteral("url"), server.url("/feed.xml"));
        channel->setUserInfo(PTSettingsArchive::archive(settings));
    }
};

Feed& feed()
{
    // Built on the first call and never deleted, so the server's destructor does not run at exit,
    // after the QApplication in main() is gone.
    static Feed* f = new Feed;
    return *f;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes four timings per iteration: all parameters, the first content item, and the two floors.
// The variables are overwritten each time round, so the counters show the last iteration only,
// while the reported time covers all of them.
void BM_FeedRetrieval(benchmark::State& state)
{
    Feed& f = feed();
    PTRSS rss(QString{});
    double parameters = 0;
    double firstContent = 0;
    double parse = 0;
    double picture = 0;
    for (auto _ : state) {
        // Albums and every item's parameters.
        auto start = std::chrono::steady_clock::now();
        const std::vector<GXAlbum::Ptr> albums = rss.retrieveAlbums(f.channel, 60);
        size_t count = 0;
        for (const GXAlbum::Ptr& album : albums)
            count += rss.retrieveContentParameterList(f.channel, album, 180).size();
        parameters = secondsSince(start);
        if (albums.size() != size_t(kItems) || count != size_t(kItems))
            state.SkipWithError("wrong album or parameter count");

        // Albums, the first item's parameters and its content item.
        start = std::chrono::steady_clock::now();
        // The albums are retrieved again, so this figure stands for a whole run up to the first
        // picture and compares with one parse plus one picture fetch. The empty checks keep
        // `again[0]` and `first[0]` from being read when a step returned nothing.
        const std::vector<GXAlbum::Ptr> again = rss.retrieveAlbums(f.channel, 60);
        const pw::Array first = again.empty() ? pw::Array() : rss.retrieveContentParameterList(f.channel, again[0], 180);
        const GXContent::Ptr content = first.empty() ? nullptr : rss.retrieveContent(first[0], 60);
        firstContent = secondsSince(start);
        if (!content || !content->mainImage())
            state.SkipWithError("no first picture");

        // The floors: the feed's bytes parsed, one picture fetched.
        start = std::chrono::steady_clock::now();
        // Parses the bytes held in memory, so the floor contains no HTTP request, unlike the
        // retrieval it is compared with.
        const GXRSSFeed::Ptr parsed = GXRSSFeed::parseXML(f.feed);
        parse = secondsSince(start);
        benchmark::DoNotOptimize(parsed);
        start = std::chrono::steady_clock::now();
        const auto image = GXImageExtend::imageFromURL(f.server.url("/pics/0.jpg"), 60);
        picture = secondsSince(start);
        benchmark::DoNotOptimize(image);
        // Only the two retrievals count as iteration time; the floors are left out.
        state.SetIterationTime(parameters + firstContent);
    }
    state.counters["all_parameters_ms"] = parameters * 1000;
    state.counters["first_content_ms"] = firstContent * 1000;
    state.counters["feed_parse_ms"] = parse * 1000;
    state.counters["one_picture_ms"] = picture * 1000;
    // With 30 ms for the parameters and 20 ms for the parse this gives 1.5. A zero parse time
    // gives 0 instead of a division by zero.
    state.counters["parameters_to_parse"] = parse > 0 ? parameters / parse : 0;
    state.counters["first_content_to_parse_and_picture"] = parse + picture > 0 ? firstContent / (parse + picture) : 0;
    state.counters["feed_KB"] = double(f.feed.size()) / 1024;
}
// UseManualTime makes the benchmark use the value given to SetIterationTime; without it the floors
// would be timed too.
BENCHMARK(BM_FeedRetrieval)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One item's text with `pictures` tags and paragraphs between them.
QString itemText(int pictures)
{
    QString text;
    // An entry is 77 characters plus its number twice, at most 87 for the five-digit numbers of
    // the largest case, so 96 each avoids regrowth.
    text.reserve(pictures * 96);
    for (int i = 0; i < pictures; ++i)
        text += QStringLiteral("<p>Picture %1 of the harbour.</p><img src=\"http://photos.example/%1.jpg\" alt=\"\"/>").arg(i);
    return text;
}

void BM_PictureSearch(benchmark::State& state)
{
    const QString text = itemText(int(state.range(0)));
    for (auto _ : state) {
        const QStringList found = RSSPictureFinder::pictureAddresses(text);
        // Each tag has a different address, so the count must match exactly whether or not
        // repeated addresses are merged.
        if (found.size() != state.range(0))
            state.SkipWithError("wrong picture count");
        benchmark::DoNotOptimize(found);
    }
    // A QString holds two bytes per UTF-16 unit, hence the factor of 2.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
    // The inverted rate is time divided by characters: 10 ms for 100,000 characters shows as 100
    // ns. A linear search keeps it level from 100 to 100,000 pictures.
    state.counters["seconds_per_char"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["KB"] = double(text.size()) / 1024;
}
BENCHMARK(BM_PictureSearch)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is constructed, since the platform plug-in is chosen
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An empty sink drops the log messages, so writing them does not add to the timings.
    GXLog::setSink([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
