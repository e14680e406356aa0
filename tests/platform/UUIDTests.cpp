// Fresh UUIDs: canonical upper-case form, never repeated.
#include "platform/UUID.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <set>

TEST(UUID, NewUUIDsAreCanonicalUpperCaseAndDistinct)
{
    // The groups give 8 + 4 + 4 + 4 + 12 = 32 digits and 4 hyphens, the 36 characters checked
    // below.
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    std::set<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = pw::newUUIDString();
        ASSERT_EQ(id.size(), 36);
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so a single repeat would leave 999.
    EXPECT_EQ(seen.size(), 1000u);
}
