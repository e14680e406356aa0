#pragma once
// The picture types the image reader accepts, as file-name extensions, for
// the sources that tell pictures by their names (disk-source by file name,
// rss-source by the address of a picture in a feed).
//
// Stateless; any thread (the list is made once, on first use).

#include <QString>
#include <QStringList>

class PTImageTypes {
public:
    // Each format the image reader knows, in lower and in upper case ("jpg",
    // "JPG"); compared exactly, so "Jpg" is no picture.
    static const QStringList& pictureExtensions();
    static bool isPictureExtension(const QString& extension);
};
