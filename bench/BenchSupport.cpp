#include "BenchSupport.h"

#include "platform/Exif.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in megabytes.
double statusMegabytes(const char* field)
{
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

} // namespace pw::bench
