/*
 * Checks how a plug-in's secrets are kept out of its channel settings: a settings dictionary holds
 * a reference, and the credential store holds the secret under the service and that reference. The
 * first test pins the rules of the in-memory store, which the later ones rely on; the next ones
 * call PTSecretSettings on bare dictionaries, and the last ones go through FakePictrove, which
 * does the same to a channel's archived bytes. Several tests switch the store's availability off
 * to stand for a locked store and check what is then left in the settings.
 */
#include "FakePictrove.h"

#include "PTSecretSettings.h"
#include "doubles/MemoryCredentialStore.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The plug-in's UUID serves as the service name. The channel tests look up with it what the
// plug-in stored on its own, so they pass only while both use the same name.
const QString kService = QString::fromLatin1(FakePictrove::kUUID);
const PTSecretKey kKey = PTSecretSettings::kPicasaPassword;
const QString kRef = QString::fromUtf8(kKey.referenceKey);
const QString kClear = QString::fromUtf8(kKey.clearKey);

QString referenceIn(const pw::Dictionary& settings)
{
    auto it = settings.find(kRef);
    return it != settings.end() && it->second.string() ? *it->second.string() : QString();
}

} // namespace

TEST(MemoryCredentialStore, FollowsTheStoreRules)
{
    pw::MemoryCredentialStore store;
    EXPECT_EQ(store.lookupSecret("svc", "acc").status, pw::CredentialStore::Status::NotFound);
    EXPECT_TRUE(store.storeSecret("svc", "acc", "one").ok());
    EXPECT_TRUE(store.storeSecret("svc", "acc", "two").ok()) << "storing again replaces";
    EXPECT_EQ(store.lookupSecret("svc", "acc").secret, QStringLiteral("two"));
    EXPECT_EQ(store.lookupSecret("other", "acc").status, pw::CredentialStore::Status::NotFound)
        << "the service is part of the key";
    EXPECT_FALSE(store.storeSecret("", "acc", "x").ok());
    EXPECT_FALSE(store.storeSecret("svc", "", "x").ok());

    store.setAvailable(false);
    EXPECT_EQ(store.storeSecret("svc", "new", "x").status, pw::CredentialStore::Status::Unavailable);
    EXPECT_EQ(store.lookupSecret("svc", "acc").status, pw::CredentialStore::Status::Unavailable)
        << "a locked store is never an empty answer";
    EXPECT_EQ(store.removeSecret("svc", "acc").status, pw::CredentialStore::Status::Unavailable);
    store.setAvailable(true);
    EXPECT_EQ(store.itemCount(), 1u) << "nothing changed while locked";
    EXPECT_TRUE(store.removeSecret("svc", "acc").ok());
    EXPECT_TRUE(store.removeSecret("svc", "acc").ok()) << "removing what is gone is fine";
    EXPECT_EQ(store.itemCount(), 0u);
}

TEST(SecretSettings, RetrievalFindsTheSecretByReferenceOrByTheOlderClearValue)
{
    pw::MemoryCredentialStore store;
    ASSERT_TRUE(store.storeSecret(kService, "REF-1", "s3cret").ok());
    struct Case {
        const char* name;
        pw::Dictionary settings;
        std::optional<QString> expected;
    };
    // The reference decides as soon as there is one: REF-2 is not in the store, so the answer is
    // no secret even with "old" beside it, and the clear value counts only where no reference
    // exists. The number 12 is not turned into text.
    const std::vector<Case> cases = {
        {"reference held", {{kRef, "REF-1"}}, QStringLiteral("s3cret")},
        {"reference not held", {{kRef, "REF-2"}}, std::nullopt},
        {"reference wins over a clear leftover", {{kRef, "REF-2"}, {kClear, "old"}}, std::nullopt},
        {"older clear value", {{kClear, "old"}}, QStringLiteral("old")},
        {"clear value of the wrong type", {{kClear, 12}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PTSecretSettings::secretForSettings(store, kService, c.settings, kKey), c.expected) << c.name;

    // The same settings gave s3cret above, so the missing answer comes from the lock alone. The
    // optional result does not tell a locked store from an unknown reference; the store's own
    // status does.
    store.setAvailable(false);
    EXPECT_EQ(PTSecretSettings::secretForSettings(store, kService, {{kRef, "REF-1"}}, kKey), std::nullopt)
        << "a locked store gives no secret";
}

TEST(SecretSettings, SavingKeepsOnlyTheReferenceAndReusesIt)
{
    pw::MemoryCredentialStore store;
    // Starts from an older channel: the save must drop the clear value as well as add the
    // reference, or the old secret would stay readable in the settings.
    pw::Dictionary settings{{"user", "me"}, {kClear, "old clear"}};
    ASSERT_TRUE(PTSecretSettings::storeSecret(store, kService, settings, kKey, "first"));
    const QString ref = referenceIn(settings);
    EXPECT_EQ(ref.size(), 36);
    EXPECT_FALSE(settings.count(kClear));
    EXPECT_EQ(store.lookupSecret(kService, ref).secret, QStringLiteral("first"));

    // The settings now carry the reference of the first save, and the second one overwrites the
    // item under it. A fresh reference for each save would leave the first secret behind in the
    // store, and the count would be 2.
    ASSERT_TRUE(PTSecretSettings::storeSecret(store, kService, settings, kKey, "second"));
    EXPECT_EQ(referenceIn(settings), ref) << "an edited channel keeps its reference";
    EXPECT_EQ(store.lookupSecret(kService, ref).secret, QStringLiteral("second"));
    EXPECT_EQ(store.itemCount(), 1u);
}

TEST(SecretSettings, SavingIntoALockedStoreFailsAndWritesNoSecret)
{
    pw::MemoryCredentialStore store;
    store.setAvailable(false);
    pw::Dictionary settings{{"user", "me"}, {kClear, "old clear"}};
    QString error;
    // A failed save still removes the older clear value and adds no reference, so the settings do
    // not name an item that does not exist. This differs from moveClearSecrets, which keeps the
    // clear value when the store is locked.
    EXPECT_FALSE(PTSecretSettings::storeSecret(store, kService, settings, kKey, "typed", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(settings.count(kClear));
    EXPECT_FALSE(settings.count(kRef));
    EXPECT_EQ(pw::Value(settings).debugString().contains("typed"), false);
}

TEST(SecretSettings, ClearValuesMoveIntoTheStore)
{
    pw::MemoryCredentialStore store;
    pw::Dictionary settings{{"user", "me"},
                            {"sessionKey", "key-1"},
                            {"sessionSecret", "secret-1"}};
    const std::vector<PTSecretKey> keys = {PTSecretSettings::kFacebookSessionKey,
                                           PTSecretSettings::kFacebookSessionSecret};
    // True means that the settings changed. Each clear value is moved under a reference of its
    // own, which is why two items are in the store at the end.
    EXPECT_TRUE(PTSecretSettings::moveClearSecrets(store, kService, settings, keys));
    EXPECT_FALSE(settings.count("sessionKey"));
    EXPECT_FALSE(settings.count("sessionSecret"));
    for (const PTSecretKey& key : keys)
        EXPECT_TRUE(PTSecretSettings::secretForSettings(store, kService, settings, key));
    EXPECT_EQ(*PTSecretSettings::secretForSettings(store, kService, settings, PTSecretSettings::kFacebookSessionKey),
              QStringLiteral("key-1"));
    EXPECT_FALSE(PTSecretSettings::moveClearSecrets(store, kService, settings, keys)) << "nothing left to move";
    EXPECT_EQ(store.itemCount(), 2u);
}

TEST(SecretSettings, AClearValueStaysWhileTheStoreIsLocked)
{
    pw::MemoryCredentialStore store;
    store.setAvailable(false);
    pw::Dictionary settings{{kClear, "pw"}};
    EXPECT_FALSE(PTSecretSettings::moveClearSecrets(store, kService, settings, {kKey}));
    EXPECT_EQ(pw::Value(settings), pw::Value(pw::Dictionary{{kClear, "pw"}})) << "nothing is lost";
    store.setAvailable(true);
    // The same dictionary is used again after unlocking, because a move that failed must be
    // repeatable: the clear value is still there to be taken.
    EXPECT_TRUE(PTSecretSettings::moveClearSecrets(store, kService, settings, {kKey}));
    EXPECT_FALSE(settings.count(kClear));
}

// An older channel's clear secret leaves its settings the first time they are
// read, so that the channel is saved and exported with the reference only.
TEST(SecretSettings, ReadingOldSettingsRewritesTheChannelWithTheReferenceOnly)
{
    auto store = std::make_shared<pw::MemoryCredentialStore>();
    FakePictrove plugin(QString(), {kKey});
    plugin.setCredentialStore(store);
    GXChannelInfo::Ptr channel =
        channelWith("CCCCCCCC-0000-0000-0000-000000000003", "Old",
                    PTSettingsArchive::archive({{"user", "me"}, {kClear, "hunter2"}}));

    // Reading has a side effect here: the clear value goes into the store, and the channel's bytes
    // are rewritten before the settings come back.
    std::optional<pw::Dictionary> settings = plugin.channelSettings(channel);
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->count(kClear));
    EXPECT_EQ(PTSecretSettings::secretForSettings(*store, kService, *settings, kKey), QStringLiteral("hunter2"));

    EXPECT_FALSE(channel->userInfo().contains("hunter2")) << "the channel itself now holds only the reference";
    std::optional<pw::Dictionary> saved = PTSettingsArchive::unarchive(channel->userInfo());
    ASSERT_TRUE(saved);
    EXPECT_EQ(referenceIn(*saved), referenceIn(*settings));
    EXPECT_EQ(saved->at("user"), pw::Value("me"));

    // The settings window gets the rewritten settings too.
    RecordingDelegate delegate;
    GXChannelInfo::Ptr other = channelWith("DDDDDDDD-0000-0000-0000-000000000004", "Other",
                                           PTSettingsArchive::archive({{kClear, "pa55"}}));
    plugin.showSettings(other, &delegate, &GXSettingsDelegate::settingDidEnd);
    ASSERT_EQ(plugin.log.shown.size(), 1u);
    ASSERT_TRUE(plugin.log.shown[0].settings);
    EXPECT_FALSE(plugin.log.shown[0].settings->count(kClear));
    EXPECT_FALSE(other->userInfo().contains("pa55"));
}

TEST(SecretSettings, ConcurrentReadsOfOneOldChannelMoveItsSecretOnce)
{
    auto store = std::make_shared<pw::MemoryCredentialStore>();
    FakePictrove plugin(QString(), {kKey});
    plugin.setCredentialStore(store);
    GXChannelInfo::Ptr channel = channelWith("EEEEEEEE-0000-0000-0000-000000000005", "Old",
                                             PTSettingsArchive::archive({{kClear, "hunter2"}}));
    std::vector<std::thread> threads;
    // Sized before the threads start and not resized later, so each thread writes only its own
    // element and needs no lock.
    std::vector<QString> refs(8);
    for (size_t i = 0; i < refs.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run; all else is shared by reference and outlives them through the joins below.
        threads.emplace_back([&, i] {
            std::optional<pw::Dictionary> settings = plugin.channelSettings(channel);
            if (settings)
                refs[i] = referenceIn(*settings);
        });
    }
    for (std::thread& t : threads)
        t.join();
    // A second thread that still saw the clear value would store it again under another reference,
    // giving two items and unequal references.
    EXPECT_EQ(store->itemCount(), 1u);
    for (const QString& ref : refs)
        EXPECT_EQ(ref, refs[0]);
}

// What the host asks before it keeps a channel file or exports a channel list.
TEST(SecretSettings, TheHostHasClearSecretsMovedOrLeftOutOfAnExport)
{
    auto store = std::make_shared<pw::MemoryCredentialStore>();
    FakePictrove plugin(QString(), {kKey});
    plugin.setCredentialStore(store);
    EXPECT_TRUE(plugin.supportsSecureChannelSettings());
    EXPECT_FALSE(FakePictrove().supportsSecureChannelSettings()) << "a plug-in without secrets is not asked";

    const QByteArray old = PTSettingsArchive::archive({{"user", "me"}, {kClear, "hunter2"}});
    GXChannelInfo::Ptr locked = channelWith("FFFFFFFF-0000-0000-0000-000000000006", "Locked", old);
    store->setAvailable(false);
    // False means that the channel was not changed, so it covers a locked store as well as a
    // channel with nothing to move.
    EXPECT_FALSE(plugin.secureChannelSettings(locked));
    EXPECT_EQ(locked->userInfo(), old) << "nothing is lost while the store is locked";

    // removeClearSecrets rewrites the channel it is given, so an export works on a copy; the
    // original must keep its only secret, which is not in the store yet. Dropping the secret needs
    // no store, so this succeeds while it is locked.
    GXChannelInfo::Ptr copy = GXChannelInfo::channelInfoWithChannelInfo(*locked);
    EXPECT_TRUE(plugin.removeClearSecrets(copy));
    std::optional<pw::Dictionary> exported = PTSettingsArchive::unarchive(copy->userInfo());
    ASSERT_TRUE(exported);
    EXPECT_EQ(pw::Value(*exported), pw::Value(pw::Dictionary{{"user", "me"}})) << "only the secret is left out";
    EXPECT_FALSE(plugin.removeClearSecrets(copy)) << "nothing left to remove";
    EXPECT_EQ(locked->userInfo(), old);

    store->setAvailable(true);
    EXPECT_TRUE(plugin.secureChannelSettings(locked));
    EXPECT_FALSE(locked->userInfo().contains("hunter2"));
    std::optional<pw::Dictionary> saved = PTSettingsArchive::unarchive(locked->userInfo());
    ASSERT_TRUE(saved);
    EXPECT_EQ(PTSecretSettings::secretForSettings(*store, kService, *saved, kKey), QStringLiteral("hunter2"));
    EXPECT_FALSE(plugin.secureChannelSettings(locked)) << "a secured channel does not change again";
    EXPECT_FALSE(plugin.removeClearSecrets(locked)) << "references stay in an export";

    // Bytes that are no settings, and no channel at all, count as nothing to do: both calls answer
    // false.
    GXChannelInfo::Ptr garbage = channelWith("00000000-0000-0000-0000-000000000007", "Garbage", "not settings");
    EXPECT_FALSE(plugin.secureChannelSettings(garbage));
    EXPECT_FALSE(plugin.removeClearSecrets(garbage));
    EXPECT_FALSE(plugin.secureChannelSettings(nullptr));
    EXPECT_FALSE(plugin.removeClearSecrets(nullptr));
}
