// The content IDs frames get with each slide and name again in their requests.

#include "playback/GXContentIDRegistry.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace {

TEST(ContentIDRegistry, IDsAreShortAndNameEachChannelAndAlbumObject)
{
    GXContentIDRegistry registry;
    auto channel = std::make_shared<int>(1);
    auto a1 = std::make_shared<int>(2);
    auto a2 = std::make_shared<int>(3);
    const QRegularExpression form(QStringLiteral("^[0-9a-f]+-[0-9a-f]+-[0-9]+$"));
    const QString id1 = registry.contentID(channel, a1, 12);
    EXPECT_TRUE(form.match(id1).hasMatch()) << id1.toStdString();
    EXPECT_LE(id1.size(), 28);
    EXPECT_EQ(registry.contentID(channel, a1, 12), id1);
    EXPECT_NE(registry.contentID(channel, a2, 12), id1);
    EXPECT_TRUE(registry.contentID(channel, nullptr, 0).endsWith(QStringLiteral("-0-0")));
}

TEST(ContentIDRegistry, ANewObjectNeverTakesOverTheNumberOfADeadOne)
{
    GXContentIDRegistry registry;
    // Objects made and dropped one after another often share an address; past
    // the table's pruning too, every one gets a number of its own.
    QStringList seen;
    for (int i = 0; i < 5000; ++i) {
        auto album = std::make_shared<int>(i);
        seen << QString::number(registry.serialOf(album));
    }
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 5000);
    auto kept = std::make_shared<int>(0);
    const uint32_t serial = registry.serialOf(kept);
    for (int i = 0; i < 5000; ++i)
        registry.serialOf(std::make_shared<int>(i));
    EXPECT_EQ(registry.serialOf(kept), serial);
}

} // namespace
