// Feed parsing speed: a generated 5 MB RSS 2.0 feed with Media RSS (5,000 items,
// HTML descriptions, media elements) parsed into feed objects, against libxml2's
// own parse of the same bytes into its tree (the floor). Goal: within 2x.
// A single cold run of either swings several-fold with what ran before it (the
// allocator's state), so each is warmed first and judged by the median of many.

#include "gxrss/GXRSSChannel.h"
#include "gxrss/GXRSSFeed.h"
#include "gxrss/GXRSSItem.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kItems = 5000;

QByteArray makeFeed()
{
    QByteArray out;
    out.reserve(5600 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n"
           "<title>Benchmark photos</title>\n<link>http://photos.example/</link>\n"
           "<description>Generated feed</description>\n<language>en-us</language>\n"
           "<image><url>http://photos.example/logo.png</url><title>Logo</title>"
           "<link>http://photos.example/</link></image>\n";
    for (int i = 0; i < kItems; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "<item>\n<title>Photo number " + n + "</title>\n";
        out += "<link>http://photos.example/photo/" + n + "?size=large&amp;ref=feed</link>\n";
        out += "<description>&lt;p&gt;&lt;a href=\"http://photos.example/photo/" + n
            + "\"&gt;&lt;img src=\"http://photos.example/thumbs/" + n
            + ".jpg\" width=\"240\" height=\"160\" alt=\"Photo " + n
            + "\"/&gt;&lt;/a&gt;&lt;/p&gt;&lt;p&gt;Boats in the harbour and gulls over the water, "
              "just after sunrise. &lt;b&gt;Tags:&lt;/b&gt; harbour, dawn&lt;/p&gt;</description>\n";
        out += "<author>photographer" + n + "@photos.example</author>\n";
        out += "<category>harbour</category>\n<comments>http://photos.example/photo/" + n + "#comments</comments>\n";
        out += "<guid isPermaLink=\"false\">photo-" + n + "</guid>\n";
        out += "<pubDate>Mon, 06 Sep 2010 16:45:00 +0000</pubDate>\n<dc:date>2010-09-06T16:45:00Z</dc:date>\n";
        out += "<media:content url=\"http://photos.example/full/" + n
            + ".jpg\" type=\"image/jpeg\" medium=\"image\" width=\"1600\" height=\"1067\" fileSize=\"482113\"/>\n";
        out += "<media:content url=\"http://photos.example/medium/" + n
            + ".jpg\" type=\"image/jpeg\" width=\"800\" height=\"533\"/>\n";
        out += "<media:title>Photo " + n + "</media:title>\n";
        out += "<media:thumbnail url=\"http://photos.example/thumbs/" + n + ".jpg\" width=\"240\" height=\"160\"/>\n";
        out += "</item>\n";
    }
    out += "</channel>\n</rss>\n";
    return out;
}

const QByteArray& feedBytes()
{
    static const QByteArray bytes = makeFeed();
    return bytes;
}

// The same options as the tidy parse of the platform layer.
constexpr int kOptions = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOXINCNODE;

size_t libxmlTree(const QByteArray& bytes)
{
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, kOptions);
    size_t ok = doc && xmlDocGetRootElement(doc) ? 1 : 0;
    xmlFreeDoc(doc);
    return ok;
}

size_t feedObjects(const QByteArray& bytes)
{
    auto feed = GXRSSFeed::parseXML(bytes);
    if (!feed || feed->entries().isEmpty())
        return 0;
    return size_t(feed->entries().first()->entries().size());
}

void BM_LibxmlTree(benchmark::State& state)
{
    const QByteArray& bytes = feedBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(libxmlTree(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LibxmlTree)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FeedObjects(benchmark::State& state)
{
    const QByteArray& bytes = feedBytes();
    for (auto _ : state) {
        size_t items = feedObjects(bytes);
        if (items != size_t(kItems))
            state.SkipWithError("wrong item count");
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_FeedObjects)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

struct Timing {
    double best;
    double median;
};

// Each parse runs in a loop of its own, as in the benchmarks above, so that each
// pays for its own frees: the allocator settles what one parse freed during the
// next one's first allocations, and alternating the two would bill each for the
// other's garbage.
template <typename F>
Timing timeLoop(F f, int runs, int warmUps = 5)
{
    for (int i = 0; i < warmUps; ++i)
        benchmark::DoNotOptimize(f(feedBytes()));
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f(feedBytes()));
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    return Timing{times.front(), times[times.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    xmlInitParser();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Timing floor = timeLoop(libxmlTree, 21);
    const Timing ours = timeLoop(feedObjects, 21);
    std::printf("feed of %.2f MB, %d items; median (best) of 21 runs each after 5 warm-up runs\n",
                feedBytes().size() / (1024.0 * 1024.0), kItems);
    std::printf("libxml2 tree:  %8.2f ms (%.2f)\n", floor.median, floor.best);
    std::printf("feed objects:  %8.2f ms (%.2f)\n", ours.median, ours.best);
    std::printf("ratio:         %8.2f (goal <= 2.00)\n", ours.median / floor.median);
    return 0;
}
