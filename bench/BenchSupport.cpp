/*
 * Makes the test picture, reads the process's memory figures, works out time ratios and runs a
 * benchmark program. The runner hands the reporter to the library, which passes it groups of
 * results and finalizes it once at the end. Until then the reporter only stores the groups; at the
 * end it adds the ratios and prints everything.
 */
#include "BenchSupport.h"

#include "gxaddon/GXLog.h"
#include "platform/Exif.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in megabytes.
double statusMegabytes(const char* field)
{
    // A line such as "VmRSS: 204800 kB" gives 200, as stod skips the blanks and stops at the unit.
    // A field that is not found gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    }
    return 0;
}

} // namespace

namespace pw::bench {

QByteArray makePhotoJpeg(const pw::Value& exifProperties)
{
    return makePhotoJpeg(kPhotoSize, exifProperties);
}

QByteArray makePhotoJpeg(QSize size, const pw::Value& exifProperties)
{
    QImage image(size, QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give a grain of 0 to 15, and the fixed seed repeats the same
            // picture in every run. At x 2400, y 1600 all three gradients are 100 before the
            // grain.
            const int grain = int(seed >> 28);
            line[x] = qRgb((x / 24 + grain) & 255, (y / 16 + grain) & 255, ((x + y) / 40 + (grain >> 1)) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    if (exifProperties.isNull())
        return bytes;
    return pw::exif::writeProperties(bytes, exifProperties, size).value_or(bytes);
}

QImage decodeScaled(const QByteArray& jpeg, QSize scaledSize)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setScaledSize(scaledSize);
    return reader.read();
}

double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
}

double peakResidentMegabytes()
{
    return statusMegabytes("VmHWM:");
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    if (!runs.empty())
        m_groups.push_back(runs);
}

const RatioReporter::Run* RatioReporter::result(const std::string& name) const
{
    const Run* single = nullptr;
    for (const std::vector<Run>& group : m_groups) {
        for (const Run& run : group) {
            if (run.run_name.function_name.rfind(name, 0) != 0)
                continue;
            // A median ends the search at once; without one, the first matching single run is
            // used.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                return &run;
            if (run.run_type == Run::RT_Iteration && !single)
                single = &run;
        }
    }
    return single;
}

void RatioReporter::Finalize()
{
    // Puts interleaved groups back in order of registration. This must precede result(), whose
    // pointers lead into m_groups.
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const auto& a, const auto& b) {
        return a.at(0).family_index < b.at(0).family_index;
    });
    for (const TimeRatio& ratio : m_ratios) {
        const Run* numerator = result(ratio.numerator);
        const Run* denominator = result(ratio.denominator);
        Run* on = const_cast<Run*>(result(ratio.on));
        // Times are per iteration in each benchmark's own unit, so both must use the same one: 30
        // ms over 20 ms gives 1.5. If a benchmark was filtered out, the counter is left off.
        if (on && numerator && denominator && denominator->GetAdjustedRealTime() > 0)
            on->counters[ratio.counter] =
                benchmark::Counter(numerator->GetAdjustedRealTime() / denominator->GetAdjustedRealTime());
    }
    for (const std::vector<Run>& group : m_groups)
        ConsoleReporter::ReportRuns(group);
    ConsoleReporter::Finalize();
}

int runBenchmarks(int argc, char** argv, const std::function<void()>& prepare, benchmark::BenchmarkReporter* reporter,
                  std::vector<std::string> leading)
{
    // Qt picks its platform when the application is constructed, so this comes first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    GXLog::setSink([](const QString&) {});
    std::vector<char*> args(argv, argv + argc);
    // The slots open up after the program name and point into the strings of leading, which live
    // until this function returns.
    args.insert(args.begin() + 1, leading.size(), nullptr);
    for (size_t i = 0; i < leading.size(); ++i)
        args[1 + i] = leading[i].data();
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    GXLog::setSink(nullptr);
    return 0;
}

} // namespace pw::bench
