/*
 * Passes both arguments to GXImageExtend::imageFromURL and returns its result unchanged.
 */
#include "gxaddon/GXAddon.h"

#include "gxaddon/GXImageExtend.h"

pw::Image::Ptr GXAddon::downloadImageFromUrl(const QUrl& url, double timeoutInterval)
{
    return GXImageExtend::imageFromURL(url, timeoutInterval);
}
