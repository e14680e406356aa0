#pragma once
// What the benchmarks share: the 24-megapixel camera-like JPEG they feed the
// image code, the process's memory figures they report, the ratios of one
// benchmark's time to another's, and their main().
//
// The functions are stateless (any thread); a reporter and main() are the
// benchmark program's main thread's.

#include "platform/Value.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <string>
#include <vector>

namespace pw::bench {

// The stored size of the benchmarks' photo (24 megapixels).
constexpr QSize kPhotoSize(6000, 4000);

// A photo-like picture of kPhotoSize: gradients with grain, so that it encodes
// (JPEG, quality 90) to a few megabytes as camera files do. Non-null EXIF
// properties are written into the file.
QByteArray makePhotoJpeg(const pw::Value& exifProperties = pw::Value());
// The same picture at another size.
QByteArray makePhotoJpeg(QSize size, const pw::Value& exifProperties = pw::Value());

// The JPEG library's scaled decode of a picture at the given size (the floor
// of any decode the benchmarks measure).
QImage decodeScaled(const QByteArray& jpeg, QSize scaledSize);

// The process's resident memory and its peak, in megabytes.
double residentMegabytes();
double peakResidentMegabytes();

// The console's report, where a benchmark's result gets counters of time
// ratios: `counter` on the benchmark `on`, the time of `numerator` over that
// of `denominator` (names are prefixes of the benchmarks' function names).
// It reports once all results are in (interleaved repetitions come in any
// order); with repetitions, the ratios are of the medians.
struct TimeRatio {
    std::string counter;
    std::string on;
    std::string numerator;
    std::string denominator;
};
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<TimeRatio> ratios) : m_ratios(std::move(ratios)) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    // The median of a benchmark's repetitions, or its one run.
    const Run* result(const std::string& name) const;

    std::vector<TimeRatio> m_ratios;
    std::vector<std::vector<Run>> m_groups;
};

// A benchmark program's main(): a GUI application on the offscreen platform
// unless another is set (pictures and text need one; no screen is used), the
// log silenced, `leading` arguments before the command line's, `prepare`
// (what no timing may see) and then the benchmarks the command line names,
// reported by `reporter` (the console, when null).
int runBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {},
                  benchmark::BenchmarkReporter* reporter = nullptr, std::vector<std::string> leading = {});

} // namespace pw::bench
