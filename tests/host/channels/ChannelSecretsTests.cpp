// Older channels whose settings still hold a user secret in clear: the channel
// manager has their source move it into the store when the channel file is
// loaded and before every export, and never exports it in clear.

#include "FakeSource.h"

#include "channels/GXChannelManager.h"
#include "pictrove/GXPictrove.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>

#include <map>
#include <mutex>

using pw::test::readFile;
using pw::test::ScopedHome;
using pw::test::writeFile;

namespace {

// A source whose settings are "key=value" lines: "password" holds the clear
// secret of older settings, "passwordRef" the reference into its own store.
class SecretKeepingSource : public GXPictrove {
public:
    // Ties channel records to this source: oldChannel writes it into each info and pictroveUUID
    // answers it. If the two differed, the channels would have no source to move their secret.
    static constexpr const char* kUUID = "7A1C2B3D-4E5F-4061-8273-5EC8E75008CE";
    static std::shared_ptr<SecretKeepingSource> shared()
    {
        // The shared pointer is allocated once and never deleted, so the source outlives every
        // other static object. All tests of the process get the same instance, which is why SetUp
        // has to reset it.
        static auto* source = new std::shared_ptr<SecretKeepingSource>(std::make_shared<SecretKeepingSource>());
        return *source;
    }

    // Emptying the store also restarts the references at "ref-1", since their number comes from
    // the store's size.
    void reset(bool storeAvailable)
    {
        std::lock_guard lock(m_lock);
        m_available = storeAvailable;
        m_store.clear();
    }
    // Leaves the entries alone, so a test can lock or unlock the store halfway without losing what
    // was already moved.
    void setStoreAvailable(bool available)
    {
        std::lock_guard lock(m_lock);
        m_available = available;
    }
    // Returns a copy taken under the lock, so a test can look through it while the source goes on
    // working.
    std::map<QByteArray, QByteArray> store() const
    {
        std::lock_guard lock(m_lock);
        return m_store;
    }

    // The map is walked in key order, so equal values give equal bytes: password and user become
    // "password=hunter2\nuser=me\n".
    static QByteArray settings(const std::map<QByteArray, QByteArray>& values)
    {
        QByteArray out;
        for (const auto& [key, value] : values)
            out += key + '=' + value + '\n';
        return out;
    }
    // Cuts at the first '=' only, so a value may itself contain one. The empty piece after the
    // last newline has no '=' (index -1) and a line starting with '=' has index 0; both are
    // skipped.
    static std::map<QByteArray, QByteArray> values(const QByteArray& settings)
    {
        std::map<QByteArray, QByteArray> out;
        for (const QByteArray& line : settings.split('\n'))
            if (const qsizetype eq = line.indexOf('='); eq > 0)
                out[line.left(eq)] = line.mid(eq + 1);
        return out;
    }

    bool supportsSecureChannelSettings() const override { return true; }
    // True means that the info was changed. Without a clear password, or with the store locked, it
    // returns false and leaves the info as it was, so a later call can still move the secret. The
    // lock is held from the availability check to the insertion, so two calls cannot take the same
    // reference.
    bool secureChannelSettings(GXChannelInfo::Ptr info) override
    {
        std::map<QByteArray, QByteArray> v = values(info->userInfo());
        auto clear = v.find("password");
        std::lock_guard lock(m_lock);
        if (clear == v.end() || !m_available)
            return false;
        // Entries are never removed singly, so size plus one is always free: the first secret gets
        // "ref-1", the second "ref-2".
        const QByteArray reference = "ref-" + QByteArray::number(int(m_store.size()) + 1);
        m_store[reference] = clear->second;
        // The iterator is dead after this line, so the password must already have been copied into
        // the store.
        v.erase(clear);
        v["passwordRef"] = reference;
        info->setUserInfo(settings(v));
        return true;
    }
    // Needs neither the store nor the lock, so it works while the store is locked. The password is
    // lost from the info it is given, so that info must not be the only place holding it.
    bool removeClearSecrets(GXChannelInfo::Ptr info) override
    {
        std::map<QByteArray, QByteArray> v = values(info->userInfo());
        if (!v.erase("password"))
            return false;
        info->setUserInfo(settings(v));
        return true;
    }

    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override { return {}; }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("Secret Keeping Source"); }
    QString pictroveDescription() const override { return QStringLiteral("keeps one password per channel"); }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }

private:
    // Guards m_available and m_store; mutable so that the const store() can lock it.
    mutable std::mutex m_lock;
    bool m_available = true;
    std::map<QByteArray, QByteArray> m_store;
};

// The services of these tests: the secret-keeping source is their one built-in source.
const GXHostServices& secretServices()
{
    static const GXHostServices& services = servicesWithSource(SecretKeepingSource::shared());
    return services;
}

// "hunter2" is the text the tests search for in files and exports, so it must not turn up in
// another value, such as a title.
const QByteArray kOldSettings = SecretKeepingSource::settings({{"password", "hunter2"}, {"user", "me"}});

GXChannel::Ptr oldChannel(const QString& uuid)
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setTitle(QStringLiteral("Old ") + uuid);
    info->setUuid(uuid);
    info->setPictroveUUID(QString::fromLatin1(SecretKeepingSource::kUUID));
    info->setUserInfo(kOldSettings);
    return GXChannel::channelWithChannelInfo(info, secretServices());
}

// The settings of every channel record of an export dictionary.
std::vector<QByteArray> exportedSettings(const pw::Value& exported)
{
    std::vector<QByteArray> out;
    if (const pw::Array* channels = exported.arrayForKey(QStringLiteral("channels"))) {
        for (const pw::Value& record : *channels) {
            // A record without settings still adds an empty entry, so the size of the result is
            // the number of exported channels and the tests can check it before looking inside.
            const QByteArray* settings = record["channelInfo"].dataForKey(QStringLiteral("userInfo"));
            out.push_back(settings ? *settings : QByteArray());
        }
    }
    return out;
}

class ChannelSecrets : public ::testing::Test {
protected:
    void SetUp() override
    {
        SecretKeepingSource::shared()->reset(true);
    }

    QString channelFile() const { return QDir(home.dataFolder()).filePath(QStringLiteral("channels.data")); }
    // A channel file written by an older version.
    void writeOldChannelFile(const GXChannelManager::Channels& channels)
    {
        // No manager has run yet at this point, so the folder may not exist. A failed ASSERT in
        // the next line leaves only this helper; the test itself goes on.
        QDir().mkpath(home.dataFolder());
        ASSERT_TRUE(writeFile(channelFile(), GXChannelManager::archiveChannels(channels)));
    }

    ScopedHome home;
};

} // namespace

TEST_F(ChannelSecrets, LoadingAnOldChannelFileMovesTheSecretAndSavesTheFile)
{
    writeOldChannelFile({oldChannel(QStringLiteral("A")), oldChannel(QStringLiteral("B"))});
    // Shows that archiving alone keeps the clear password, so its absence at the end is the work
    // of the manager.
    ASSERT_TRUE(readFile(channelFile()).contains("hunter2"));

    // Loading happens in the constructor: the checks that follow need no further call.
    GXChannelManager manager(secretServices(), home.dataFolder());
    ASSERT_EQ(manager.firstPlaylist()->count(), 2);
    EXPECT_EQ(SecretKeepingSource::shared()->store().size(), 2u);
    for (const GXChannel::Ptr& channel : manager.firstPlaylist()->channels()) {
        const auto values = SecretKeepingSource::values(channel->channelInfo()->userInfo());
        EXPECT_FALSE(values.count("password")) << channel->title().toStdString();
        EXPECT_TRUE(values.count("passwordRef"));
        EXPECT_EQ(values.at("user"), "me");
    }
    EXPECT_FALSE(readFile(channelFile()).contains("hunter2")) << "the file is saved with references only";
}

TEST_F(ChannelSecrets, ALockedStoreKeepsTheSecretOnDiskButOutOfEveryExport)
{
    writeOldChannelFile({oldChannel(QStringLiteral("A"))});
    // Must come before the manager is built, or loading would already move the secret.
    SecretKeepingSource::shared()->setStoreAvailable(false);
    GXChannelManager manager(secretServices(), home.dataFolder());
    const GXChannel::Ptr channel = manager.findChannelByChannelUUID(QStringLiteral("A"));
    ASSERT_TRUE(channel);
    GXPlaylist::Ptr group = GXPlaylist::playlist(secretServices());
    group->setTitle(QStringLiteral("G"));
    group->addChannel(channel);
    manager.addPlaylist(group);

    // All three exports run here, while the store is locked. The channel sits in the first
    // playlist and in group G, yet each export must list it once.
    const struct {
        const char* name;
        pw::Value exported;
    } cases[] = {
        {"exportAll", manager.exportAll()},
        {"exportChannels", manager.exportChannels({channel})},
        {"exportGroups", manager.exportGroups({group})},
    };
    for (const auto& c : cases) {
        const std::vector<QByteArray> settings = exportedSettings(c.exported);
        ASSERT_EQ(settings.size(), 1u) << c.name;
        EXPECT_FALSE(settings[0].contains("hunter2")) << c.name;
        EXPECT_EQ(SecretKeepingSource::values(settings[0]),
                  (std::map<QByteArray, QByteArray>{{"user", "me"}}))
            << c.name << ": the other settings travel";
    }
    // The exports had to drop the password from their own output and not from the channel, whose
    // settings must be unchanged byte for byte.
    EXPECT_EQ(channel->channelInfo()->userInfo(), kOldSettings) << "nothing is lost while the store is locked";
    EXPECT_TRUE(SecretKeepingSource::shared()->store().empty());
}

TEST_F(ChannelSecrets, AnExportMovesTheSecretFirstAndSavesTheChannelFile)
{
    // Locked during loading, so the password is still in clear, in memory and on disk, when the
    // export begins.
    SecretKeepingSource::shared()->setStoreAvailable(false);
    writeOldChannelFile({oldChannel(QStringLiteral("A"))});
    GXChannelManager manager(secretServices(), home.dataFolder());
    ASSERT_TRUE(readFile(channelFile()).contains("hunter2"));

    SecretKeepingSource::shared()->setStoreAvailable(true);
    const std::vector<QByteArray> settings = exportedSettings(manager.exportAll());
    ASSERT_EQ(settings.size(), 1u);
    const auto values = SecretKeepingSource::values(settings[0]);
    EXPECT_FALSE(values.count("password"));
    ASSERT_TRUE(values.count("passwordRef")) << "the export carries the reference";
    // Follows the exported reference back into the store: the secret was moved, not just dropped.
    EXPECT_EQ(SecretKeepingSource::shared()->store().at(values.at("passwordRef")), "hunter2");
    EXPECT_FALSE(readFile(channelFile()).contains("hunter2"));
}

TEST_F(ChannelSecrets, AnImportedOldListIsStoredWithReferencesOnly)
{
    const pw::Value list = pw::Dictionary{
        {QStringLiteral("channels"), pw::Array{oldChannel(QStringLiteral("A"))->exportDictionary()}},
        {QStringLiteral("type"), 1},
    };
    // With the store locked the password has nowhere to go, so the next check sees it dropped, not
    // moved.
    SecretKeepingSource::shared()->setStoreAvailable(false);
    ASSERT_FALSE(exportedSettings(list).at(0).contains("hunter2")) << "a channel's own export drops it too";

    SecretKeepingSource::shared()->setStoreAvailable(true);
    // Built from the info's own dictionary, because the channel's export would leave the password
    // out and there would be nothing to move.
    const pw::Value oldList = pw::Dictionary{
        {QStringLiteral("channels"),
         pw::Array{pw::Dictionary{{QStringLiteral("channelInfo"),
                                   oldChannel(QStringLiteral("A"))->channelInfo()->exportDictionary()}}}},
        {QStringLiteral("type"), 1},
    };
    // This manager lives for one statement; the list it read is then imported by another one.
    const auto read = GXChannelManager(secretServices(), home.dataFolder()).readChannelList(oldList);
    ASSERT_TRUE(read);
    GXChannelManager manager(secretServices(), home.dataFolder());
    manager.importChannelList(*read, false);
    ASSERT_EQ(manager.firstPlaylist()->count(), 1);
    // Reading and importing together must move the secret once, not store it twice.
    EXPECT_EQ(SecretKeepingSource::shared()->store().size(), 1u);
    EXPECT_FALSE(readFile(channelFile()).contains("hunter2"));
}
