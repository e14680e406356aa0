#pragma once
// GXRSSMediaContent: one Media RSS "media:content" of an item (URL, MIME type,
// pixel size). Made by parseXMLElement() and owned by its item (or whoever else
// holds the shared pointer). Properties are atomic; parsing touches no shared state.

#include "gxrss/GXRSSProperty.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <memory>

namespace pw {
class XmlElement;
}

class GXRSSMediaContent : public GXRSSObject {
public:
    using Ptr = std::shared_ptr<GXRSSMediaContent>;
    static Ptr mediaContent() { return std::make_shared<GXRSSMediaContent>(); }

    // An element named "media:content" (that prefix exactly); otherwise nullptr.
    // Reads the attributes only.
    static Ptr parseXMLElement(const pw::XmlElement& element);

    GXRSS_PROPERTY(QUrl, url, setUrl)
    GXRSS_PROPERTY(QString, type, setType)

    int32_t height() const { return m_height.load(std::memory_order_relaxed); }
    void setHeight(int32_t value) { m_height.store(value, std::memory_order_relaxed); }
    int32_t width() const { return m_width.load(std::memory_order_relaxed); }
    void setWidth(int32_t value) { m_width.store(value, std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_height{0};
    std::atomic<int32_t> m_width{0};
};
