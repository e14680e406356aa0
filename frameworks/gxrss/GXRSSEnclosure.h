#pragma once
// GXRSSEnclosure: a file attached to an item (URL, length in bytes, MIME type).
// Part of the feed model's interface; the parsers do not make it. Owned by whoever
// holds the shared pointer; every property is atomic, so it may be read from any thread.

#include "gxrss/GXRSSProperty.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <memory>

class GXRSSEnclosure : public GXRSSObject {
public:
    using Ptr = std::shared_ptr<GXRSSEnclosure>;
    static Ptr enclosure() { return std::make_shared<GXRSSEnclosure>(); }

    GXRSS_PROPERTY(QUrl, url, setUrl)
    GXRSS_PROPERTY(QString, MIMEType, setMIMEType)

    uint32_t length() const { return m_length.load(std::memory_order_relaxed); }
    void setLength(uint32_t value) { m_length.store(value, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_length{0};
};
