#include "PTExifDate.h"

QDateTime PTExifDate::dateFromExif(const pw::Value& exif)
{
    std::optional<QString> text = exif["{Exif}"].stringForKey(QStringLiteral("DateTimeOriginal"));
    return text ? dateFromExifText(*text) : QDateTime();
}

void PTExifDate::setExifAndDate(GXContent& content, const pw::Image& picture)
{
    const pw::Value exif = picture.properties().dictionary() ? picture.properties() : pw::Value(pw::Dictionary{});
    content.setExif(exif);
    content.setDate(dateFromExif(exif));
}

QDateTime PTExifDate::dateFromExifText(const QString& dateTimeOriginal)
{
    // Too short to hold a whole date: no date rather than a guess.
    if (dateTimeOriginal.size() < 10)
        return {};
    QString text = dateTimeOriginal.trimmed();
    for (int i = 0; i < 10 && i < text.size(); ++i) {
        if (text[i] == u':')
            text[i] = u'-';
    }
    // Cameras write a blank or nothing after the date; both read as the time given.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        QDateTime date = QDateTime::fromString(text, QString::fromLatin1(format));
        if (date.isValid())
            return date; // local time
    }
    return {};
}
