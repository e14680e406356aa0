#pragma once
// GXAddon: the toolkit's simple image loader, kept for plug-ins that use it.
//
// Threading: blocks the calling thread for the whole fetch; call from workers.

#include "platform/Image.h"

#include <QUrl>

class GXAddon {
public:
    // GXImageExtend::imageFromURL with `timeoutInterval` seconds for the whole
    // fetch: a final status outside 2xx, no bytes, bytes that are no image, or a
    // file URL of anything but a regular file give nullptr.
    static pw::Image::Ptr downloadImageFromUrl(const QUrl& url, double timeoutInterval);
};
