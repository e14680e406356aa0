#pragma once
// The date a picture was taken, from its EXIF facts: "{Exif}" "DateTimeOriginal"
// ("YYYY:MM:DD HH:MM:SS") read as a local date and time; and a picture file's
// facts with that date put on its content item.
//
// Stateless; any thread.

#include "pictrove/GXContent.h"
#include "platform/Image.h"
#include "platform/Value.h"

#include <QDateTime>

class PTExifDate {
public:
    // A null date when the facts hold no readable DateTimeOriginal.
    static QDateTime dateFromExif(const pw::Value& exif);
    // The text form alone, for callers that hold the value itself.
    static QDateTime dateFromExifText(const QString& dateTimeOriginal);
    // The picture's facts (an empty dictionary when it has none) as the item's
    // EXIF, and the date they give.
    static void setExifAndDate(GXContent& content, const pw::Image& picture);
};
