#pragma once
// Reads the dates feeds write: the RFC 822 dates of RSS 2.0 ("Tue, 10 Jun
// 2003 04:00:00 GMT", with or without weekday and seconds, two- or four-digit
// years, numeric zones and the zone names of the standard) and the ISO 8601
// dates of Atom and Dublin Core ("2003-06-10T04:00:00Z", with or without
// fractions, zone or time). A date without a zone is local time.
//
// Stateless; any thread.

#include <QDateTime>
#include <QString>

class RSSDateReader {
public:
    // A null date when the text is none of these forms.
    static QDateTime dateFromString(const QString& text);
};
