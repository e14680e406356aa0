/*
 * Checks uuids and builds the on-disk names of gallery objects from them.
 */
#include "gallery/GXPLObject.h"

bool GXPLObject::isUUIDForm(const QString& string)
{
    if (string.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const QChar c = string.at(i);
        // The groups 8-4-4-4-12 put hyphens at index 8, 8+1+4 = 13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

QString GXPLObject::placeIn(const QString& parentFolder, const QString& suffix) const
{
    // Reads the uuid once, so the string checked is the string used even when another thread sets
    // it meanwhile.
    const QString id = uuid();
    if (parentFolder.isEmpty() || !isUUIDForm(id))
        return QString();
    return parentFolder + u'/' + id + suffix;
}

QString GXPLObject::attributeValue(const pw::XmlElement& element, const char* name)
{
    const QString* value = element.attribute(QString::fromLatin1(name));
    return value ? *value : QString();
}
