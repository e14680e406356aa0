#pragma once
// Stored folder paths may begin with "~/" (disk-source's default "~/Pictures"
// does); they are expanded against the user's home folder before use.
//
// Stateless; any thread.

#include <QString>

class PTHomePath {
public:
    // "~/x" becomes "<home>/x"; any other text is returned unchanged.
    static QString expand(const QString& path);
};
