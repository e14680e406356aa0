#pragma once
// GXAddon: the toolkit's simple image loader, kept for plug-ins that use it.
//
// Threading: blocks the calling thread for the whole fetch; call from workers.

#include "platform/Image.h"

#include <QUrl>

class GXAddon {
public:
    // One GET with `timeoutInterval` seconds for the whole fetch (file URLs are
    // read directly). A final status outside 2xx, no bytes or bytes that are no
    // image give nullptr.
    static pw::Image::Ptr downloadImageFromUrl(const QUrl& url, double timeoutInterval);
};
