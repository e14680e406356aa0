// One frame of each of the eight slide transitions at the preview's and at a
// full-HD viewer's size, against a plain QPainter::drawImage of the same
// canvas. Every transition must stay under 33 ms a frame at 1920×1080 on one
// core (30 frames per second); dissolve and swipe within 3× of the plain draw.
//
// Each iteration draws the next of the 45 frames of a 1.5-s transition, with
// the eased times the slide view uses, so that effects whose cost depends on
// the moment are measured over their whole course.

#include "BenchSupport.h"

#include "ui/slideview/GXTransitionEffect.h"
#include "ui/slideview/GXTransitionFilter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <map>
#include <vector>

namespace {

const QSize kSizes[] = {QSize(800, 480), QSize(1920, 1080)};

struct Slides {
    QImage from;
    QImage to;
};

const Slides& slides(QSize size)
{
    static std::map<std::pair<int, int>, Slides> made;
    auto key = std::make_pair(size.width(), size.height());
    auto found = made.find(key);
    if (found == made.end()) {
        const QImage a = QImage::fromData(pw::bench::makePhotoJpeg(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage b = a.mirrored(true, false);
        found = made.emplace(key, Slides{a, b}).first;
    }
    return found->second;
}

std::vector<double> easedTimes()
{
    std::vector<double> times;
    for (int frame = 1; frame <= 45; ++frame)
        times.push_back(std::sin((frame / 30.0) * (M_PI / 2) / 1.5));
    return times;
}

void BM_Transition(benchmark::State& state)
{
    const int index = int(state.range(0));
    const QSize size = kSizes[state.range(1)];
    const Slides& s = slides(size);
    auto filter = GXTransitionEffect::makeFilter(index, size);
    filter->setInputImage(s.from);
    filter->setInputTargetImage(s.to);
    const std::vector<double> times = easedTimes();
    size_t i = 0;
    for (auto _ : state) {
        filter->setInputTime(times[i++ % times.size()]);
        QImage frame = GXTransitionFilter::crop(filter->outputImage(), QRectF(0, 0, size.width(), size.height()));
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(filter->name().toStdString() + " " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
}

void BM_PlainDrawImage(benchmark::State& state)
{
    const QSize size = kSizes[state.range(0)];
    const Slides& s = slides(size);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.drawImage(QPointF(0, 0), s.to);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.SetLabel(std::to_string(size.width()) + "x" + std::to_string(size.height()));
}

} // namespace

BENCHMARK(BM_PlainDrawImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transition)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
