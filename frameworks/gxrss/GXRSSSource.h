#pragma once
// GXRSSSource: the channel an item came from (URL and text). Part of the feed
// model's interface; the parsers do not make it. Owned by whoever holds the shared
// pointer; every property is atomic, so it may be read from any thread.

#include "gxrss/GXRSSProperty.h"

#include <QString>
#include <QUrl>

#include <memory>

class GXRSSSource : public GXRSSObject {
public:
    using Ptr = std::shared_ptr<GXRSSSource>;
    static Ptr source() { return std::make_shared<GXRSSSource>(); }

    GXRSS_PROPERTY(QUrl, url, setUrl)
    GXRSS_PROPERTY(QString, text, setText)
};
