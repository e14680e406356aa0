/*
 * Fills a GXRSSImage from the direct children of an "image" element; where a name repeats, the
 * later child wins.
 */
#include "gxrss/GXRSSImage.h"

#include "gxrss/GXRSSParsing.h"
#include "platform/XmlDocument.h"

GXRSSImage::Ptr GXRSSImage::parseXMLElement(const pw::XmlElement& element)
{
    if (!gxrss::named(element.name(), u"image"))
        return nullptr;
    auto image = GXRSSImage::image();
    for (const auto& node : element.children()) {
        // Nodes that are not elements, such as the whitespace between tags, give null here and are
        // skipped.
        const pw::XmlElement* child = node->element();
        if (!child)
            continue;
        if (gxrss::named(child->name(), u"url"))
            image->setUrl(gxrss::urlFromString(child->stringValue()));
        else if (gxrss::named(child->name(), u"title"))
            image->setTitle(child->stringValue());
        else if (gxrss::named(child->name(), u"link"))
            image->setLink(gxrss::urlFromString(child->stringValue()));
    }
    return image;
}
