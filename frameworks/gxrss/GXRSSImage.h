#pragma once
// GXRSSImage: a channel's logo. Made by parseXMLElement() and owned by its channel
// (or whoever else holds the shared pointer). Every property is atomic, so a
// finished image may be read from any thread; parsing touches no shared state.

#include "gxrss/GXRSSProperty.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

namespace pw {
class XmlElement;
}

class GXRSSImage : public GXRSSObject {
public:
    using Ptr = std::shared_ptr<GXRSSImage>;
    static Ptr image() { return std::make_shared<GXRSSImage>(); }

    // An element named "image"; any other name gives nullptr.
    static Ptr parseXMLElement(const pw::XmlElement& element);

    GXRSS_PROPERTY(QUrl, url, setUrl)
    GXRSS_PROPERTY(QString, title, setTitle)
    GXRSS_PROPERTY(QUrl, link, setLink)

    // Never filled by the parser.
    float width() const { return m_width.load(std::memory_order_relaxed); }
    void setWidth(float value) { m_width.store(value, std::memory_order_relaxed); }
    float height() const { return m_height.load(std::memory_order_relaxed); }
    void setHeight(float value) { m_height.store(value, std::memory_order_relaxed); }

private:
    std::atomic<float> m_width{0};
    std::atomic<float> m_height{0};
};
