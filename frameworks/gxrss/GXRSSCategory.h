#pragma once
// GXRSSCategory: a category of a channel or an item (domain and text). Part of the
// feed model's interface; the parsers do not make it. Owned by whoever holds the
// shared pointer; every property is atomic, so it may be read from any thread.

#include "gxrss/GXRSSProperty.h"

#include <QString>

#include <memory>

class GXRSSCategory : public GXRSSObject {
public:
    using Ptr = std::shared_ptr<GXRSSCategory>;
    static Ptr category() { return std::make_shared<GXRSSCategory>(); }

    GXRSS_PROPERTY(QString, domain, setDomain)
    GXRSS_PROPERTY(QString, text, setText)
};
