#pragma once
// The addresses of the pictures in a feed item's HTML text: the src value of
// each img tag, in the order the tags stand, a tag that occurs twice counted
// once. When no tag has its src value in double quotes, unquoted values are
// taken instead, each up to the next blank. "img" may be written in any case
// and must be followed by a blank; "src" must be lower case.
//
// The text is read once from left to right, so an item of any size is
// searched in time linear in its length.
//
// Stateless; any thread.

#include <QString>
#include <QStringList>

class RSSPictureFinder {
public:
    static QStringList pictureAddresses(const QString& html);

    // The text after the last "." of the address's last path component (a
    // query part included, "a.jpg?w=1" gives "jpg?w=1"); empty when there is none.
    static QString pathExtension(const QString& address);
};
