/*
 * Writes a libuuid UUID as text; the 37th byte is its terminator.
 */
#include "platform/UUID.h"

#include <uuid/uuid.h>

namespace pw {

QString newUUIDString()
{
    uuid_t id;
    uuid_generate(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return QString::fromLatin1(text, 36);
}

} // namespace pw
