// facebook-source with the desktop's real secret service, once: in a child on
// a private session bus with a throw-away keyring, an older channel's clear
// session moves into the keyring at its first retrieval and serves from there.

#include "FacebookTestSupport.h"

#include "platform/SecretServiceCredentialStore.h"
#include "support/KeyringChild.h"

#include <gtest/gtest.h>

using namespace facebooktest;

TEST(FacebookKeyring, AnOlderChannelsSessionMovesIntoTheKeyringAndServesFromThere)
{
    if (pw::test::inKeyringChild("facebook")) {
        GXLog::setSink([](const QString&) {});
        FakeFacebookService service;
        populate(service);
        PTFacebook facebook(bundlePath()); // the process's store: the secret service
        facebook.setServiceSettings(PTServiceSettings(service.serviceSettings()));
        const FakeFacebookService::Session session = service.sessionFor(kAlice);
        const GXChannelInfo::Ptr info = channel({{"uid", kAlice}, {"loginuid", kAlice}, {"sessionKey", session.key},
                                                 {"sessionSecret", session.secret}, {"choseAlbumMode", 0}});

        ASSERT_EQ(facebook.retrieveAlbums(info, 5).size(), 5u);
        const std::optional<pw::Dictionary> settings = settingsOf(info);
        ASSERT_TRUE(settings);
        ASSERT_FALSE(settings->count("sessionKey") || settings->count("sessionSecret")) << "moved out of the settings";
        pw::SecretServiceCredentialStore keyring;
        EXPECT_EQ(keyring.lookupSecret(kService, *settings->at("sessionKeyRef").string()).secret, session.key);
        EXPECT_EQ(keyring.lookupSecret(kService, *settings->at("sessionSecretRef").string()).secret, session.secret);

        GXAlbum::Ptr beach = GXAlbum::album();
        beach->setDescription("a1");
        EXPECT_EQ(facebook.retrieveContentParameterList(info, beach, 5).size(), 3u) << "read with the keyring's session";
        EXPECT_TRUE(service.refusedCalls().empty());
        GXLog::setSink(nullptr);
        return;
    }
    const pw::test::KeyringRun keyring = pw::test::runInKeyringChild("facebook");
    if (!keyring.skipped.isEmpty())
        GTEST_SKIP() << keyring.skipped.toStdString();
    EXPECT_EQ(keyring.run.exitCode, 0) << keyring.run.output.toStdString();
}
