#include "gxrss/GXRSSImage.h"

#include "gxrss/GXRSSParsing.h"
#include "platform/XmlDocument.h"

GXRSSImage::Ptr GXRSSImage::parseXMLElement(const pw::XmlElement& element)
{
    if (element.name() != u"image")
        return nullptr;
    auto image = GXRSSImage::image();
    for (const auto& node : element.children()) {
        const pw::XmlElement* child = node->element();
        if (!child)
            continue;
        if (child->name() == u"url")
            image->setUrl(gxrss::urlFromString(child->stringValue()));
        else if (child->name() == u"title")
            image->setTitle(child->stringValue());
        else if (child->name() == u"link")
            image->setLink(gxrss::urlFromString(child->stringValue()));
    }
    return image;
}
