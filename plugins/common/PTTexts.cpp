/*
 * Looks up texts in a plug-in's bundle and lets the key itself stand in when there is no bundle.
 */
#include "PTTexts.h"

#include "gxaddon/GXRunAlertPanel.h"
#include "platform/Bundle.h"

QString PTTexts::localized(const pw::Bundle* bundle, const char* key)
{
    return bundle ? bundle->localizedString(QString::fromUtf8(key)) : QString::fromUtf8(key);
}

const pw::Bundle& PTTexts::texts(const pw::Bundle* bundle)
{
    // Created once on first use, which the language makes thread-safe, and never deleted, so the
    // returned reference stays valid until the program ends.
    static const pw::Bundle* const literal = new pw::Bundle(QString(), QString());
    return bundle ? *bundle : *literal;
}

void PTTexts::alert(const pw::Bundle* bundle, const QString& titleKey, const QString& messageKey)
{
    GXRunAlertPanel(texts(bundle), titleKey, messageKey, QStringLiteral("Ok"), std::nullopt, std::nullopt);
}
