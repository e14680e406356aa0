/*
 * Looks keys up in the main bundle, the one applicationBundle() also gives out.
 */
#include "ui/common/GXLocalized.h"

#include "platform/Bundle.h"

namespace GXLocalized {

const pw::Bundle& applicationBundle()
{
    return pw::Bundle::mainBundle();
}

QString text(const QString& key)
{
    return pw::localizedString(applicationBundle(), key);
}

} // namespace GXLocalized
