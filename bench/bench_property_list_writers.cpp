// The property-list writers and the keyed archiver on lists of 20,000 and
// 160,000 small records (the shape of a large channel list: a dictionary or an
// archived object per record, a few strings, numbers and flags each). Each case
// reports its time per record ("per_record"); the writers are linear when that
// figure at 160,000 is within about 1.5x of the figure at 20,000.

#include "platform/KeyedArchive.h"
#include "platform/Value.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <vector>

namespace {

pw::Value records(int count)
{
    const QDateTime added(QDate(2009, 3, 14), QTime(15, 9, 26), Qt::UTC);
    pw::Array list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        list.emplace_back(pw::Dictionary{
            {"name", pw::Value(QStringLiteral("Channel %1").arg(i))},
            {"url", pw::Value(QStringLiteral("http://example.com/feeds/%1.xml").arg(i))},
            {"index", pw::Value(i)},
            {"enabled", pw::Value(i % 3 != 0)},
            {"rating", pw::Value(i * 0.25)},
            {"added", pw::Value(added.addSecs(i))},
        });
    }
    return pw::Value(std::move(list));
}

void reportPerRecord(benchmark::State& state, qsizetype bytes)
{
    state.counters["per_record"] = benchmark::Counter(double(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
    state.counters["bytes"] = double(bytes);
}

void BM_PropertyList(benchmark::State& state, QByteArray (*write)(const pw::Value&))
{
    const pw::Value list = records(int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray out = write(list);
        bytes = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    reportPerRecord(state, bytes);
}

// A channel-like record: strings, a URL, a date, numbers and flags.
struct Record : pw::KeyedArchivable {
    QString title;
    QUrl url;
    QDateTime added;
    int64_t index = 0;
    bool enabled = false;
    double rating = 0;

    QString archiveClassName() const override { return QStringLiteral("PWBenchRecord"); }
    void encodeWithCoder(pw::KeyedArchiver& coder) const override
    {
        coder.encodeString("title", title);
        coder.encodeURL("url", url);
        coder.encodeDate("added", added);
        coder.encodeInteger("index", index);
        coder.encodeBool("enabled", enabled);
        coder.encodeDouble("rating", rating);
    }
};

void BM_KeyedArchive(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QDateTime added(QDate(2009, 3, 14), QTime(15, 9, 26), Qt::UTC);
    std::vector<std::shared_ptr<Record>> list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto r = std::make_shared<Record>();
        r->title = QStringLiteral("Channel %1").arg(i);
        r->url = QUrl(QStringLiteral("http://example.com/feeds/%1.xml").arg(i));
        r->added = added.addSecs(i);
        r->index = i;
        r->enabled = i % 3 != 0;
        r->rating = i * 0.25;
        list.push_back(std::move(r));
    }
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray out = pw::KeyedArchiver::archivedDataWithArray(list);
        bytes = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    reportPerRecord(state, bytes);
}

} // namespace

BENCHMARK_CAPTURE(BM_PropertyList, binary, pw::toBinaryPropertyList)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PropertyList, xml, pw::toXMLPropertyList)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedArchive)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
