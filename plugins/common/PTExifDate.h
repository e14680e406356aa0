#pragma once
// The date a picture was taken, from its EXIF facts: "{Exif}" "DateTimeOriginal"
// ("YYYY:MM:DD HH:MM:SS") read as a local date and time.
//
// Stateless; any thread.

#include "platform/Value.h"

#include <QDateTime>

class PTExifDate {
public:
    // A null date when the facts hold no readable DateTimeOriginal.
    static QDateTime dateFromExif(const pw::Value& exif);
    // The text form alone, for callers that hold the value itself.
    static QDateTime dateFromExifText(const QString& dateTimeOriginal);
};
