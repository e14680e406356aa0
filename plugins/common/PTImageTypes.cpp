/*
 * Builds the list of extensions once from the formats Qt reports and answers exact lookups against
 * it.
 */
#include "PTImageTypes.h"

#include <QImageReader>

const QStringList& PTImageTypes::pictureExtensions()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const QStringList extensions = [] {
        QStringList list;
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
            const QString lower = QString::fromLatin1(format).toLower();
            list << lower << lower.toUpper();
        }
        list.removeDuplicates();
        return list;
    }();
    return extensions;
}

bool PTImageTypes::isPictureExtension(const QString& extension)
{
    return !extension.isEmpty() && pictureExtensions().contains(extension, Qt::CaseSensitive);
}
