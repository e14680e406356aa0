/*
 * Reads one "media:content" element into a GXRSSMediaContent. Attributes that are absent leave
 * their defaults: empty URL and type, size 0.
 */
#include "gxrss/GXRSSMediaContent.h"

#include "gxrss/GXRSSParsing.h"
#include "platform/XmlDocument.h"

GXRSSMediaContent::Ptr GXRSSMediaContent::parseXMLElement(const pw::XmlElement& element)
{
    if (!gxrss::named(element.name(), u"media:content"))
        return nullptr;
    auto content = GXRSSMediaContent::mediaContent();
    // Sizes keep only their leading integer: "640px" gives 640, "auto" gives 0, and "99999999999"
    // is clamped to INT32_MAX.
    for (const pw::XmlAttribute& attribute : element.attributes()) {
        if (gxrss::named(attribute.name, u"url"))
            content->setUrl(gxrss::urlFromString(attribute.value));
        else if (gxrss::named(attribute.name, u"type"))
            content->setType(attribute.value);
        else if (gxrss::named(attribute.name, u"height"))
            content->setHeight(gxrss::integerFromString(attribute.value));
        else if (gxrss::named(attribute.name, u"width"))
            content->setWidth(gxrss::integerFromString(attribute.value));
    }
    return content;
}
