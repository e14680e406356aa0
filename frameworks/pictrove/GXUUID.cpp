/*
 * Passes each request for a new UUID string to the platform layer.
 */
#include "pictrove/GXUUID.h"

#include "platform/UUID.h"

QString stringWithNewUUID()
{
    return pw::newUUIDString();
}
