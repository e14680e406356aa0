#pragma once
// A plug-in's texts: the entries of its string table, and alerts made of them.
// Without a bundle (a window a test builds alone) a key stands for itself.
//
// localized() and texts() from any thread; alert() on the main thread.

#include <QString>

namespace pw {
class Bundle;
}

class PTTexts {
public:
    // The entry of `key` in the bundle's string table; the key without a bundle.
    static QString localized(const pw::Bundle* bundle, const char* key);
    // The bundle, or one without a string table whose keys show as written.
    static const pw::Bundle& texts(const pw::Bundle* bundle);
    // An alert with one "Ok" button; title and message are looked up in texts(bundle).
    static void alert(const pw::Bundle* bundle, const QString& titleKey, const QString& messageKey);
};
