/*
 * Puts the home folder in place of a leading tilde and keeps the slash after it; a lone "~" stays
 * as it is.
 */
#include "PTHomePath.h"

#include "platform/Paths.h"

QString PTHomePath::expand(const QString& path)
{
    if (!path.startsWith(QLatin1String("~/")))
        return path;
    return pw::paths::homeFolder() + path.mid(1);
}
