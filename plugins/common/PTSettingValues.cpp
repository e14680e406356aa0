/*
 * Looks a key up in a settings dictionary and hands its value back only in the type asked for,
 * otherwise a fallback, an empty string or an empty list. integer() tries the integer, boolean and
 * real readings in that order and takes the first that fits.
 */
#include "PTSettingValues.h"

int64_t PTSettingValues::integer(const pw::Dictionary& settings, const char* key, int64_t fallback)
{
    auto it = settings.find(QString::fromLatin1(key));
    if (it == settings.end())
        return fallback;
    if (std::optional<int64_t> value = it->second.toInteger())
        return *value;
    if (std::optional<bool> flag = it->second.toBool())
        return *flag ? 1 : 0;
    if (std::optional<double> real = it->second.toReal()) {
        // Out of range reals (and NaN) are no usable count.
        if (!(*real > -9.0e18 && *real < 9.0e18))
            return fallback;
        // The cast cuts towards zero, 2.9 to 2 and -2.9 to -2. The range test above keeps it
        // defined, since converting a real beyond int64_t's limits is undefined behaviour.
        return int64_t(*real);
    }
    return fallback;
}

QString PTSettingValues::string(const pw::Dictionary& settings, const char* key)
{
    auto it = settings.find(QString::fromLatin1(key));
    return it != settings.end() && it->second.string() ? *it->second.string() : QString();
}

QStringList PTSettingValues::strings(const pw::Dictionary& settings, const char* key)
{
    QStringList out;
    auto it = settings.find(QString::fromLatin1(key));
    // An array of "a", 5, "b" gives "a", "b", so positions in the result need not match those in
    // the stored array.
    if (it != settings.end() && it->second.array())
        for (const pw::Value& element : *it->second.array())
            if (element.string())
                out << *element.string();
    return out;
}

pw::Array PTSettingValues::dictionaries(const pw::Dictionary& settings, const char* key)
{
    pw::Array out;
    auto it = settings.find(QString::fromLatin1(key));
    if (it != settings.end() && it->second.array())
        for (const pw::Value& element : *it->second.array())
            if (element.dictionary())
                out.push_back(element);
    return out;
}
