#pragma once
// Typed reads of a channel's settings dictionary, which comes from stored and
// imported files: a value of another type counts as absent.
//
// Stateless; any thread.

#include "platform/Value.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class PTSettingValues {
public:
    // An integer (a boolean counts as 0 or 1, a real is cut), or the fallback.
    static int64_t integer(const pw::Dictionary& settings, const char* key, int64_t fallback = 0);
    // The text, or an empty one.
    static QString string(const pw::Dictionary& settings, const char* key);
    // The strings of an array, in order; other elements are passed over.
    static QStringList strings(const pw::Dictionary& settings, const char* key);
    // The dictionaries of an array, in order; other elements are passed over.
    static pw::Array dictionaries(const pw::Dictionary& settings, const char* key);
};
