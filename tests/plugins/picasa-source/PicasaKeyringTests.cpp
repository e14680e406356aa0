// picasa-source with the desktop's real secret service, once: in a child on a
// private session bus with a throw-away keyring, an older channel's clear
// password moves into the keyring at its first retrieval and signs in from there.

#include "PicasaTestSupport.h"

#include "platform/SecretServiceCredentialStore.h"
#include "support/KeyringChild.h"

#include <gtest/gtest.h>

using namespace picasatest;

TEST(PicasaKeyring, AnOlderChannelsPasswordMovesIntoTheKeyringAndSignsInFromThere)
{
    if (pw::test::inKeyringChild("picasa")) {
        GXLog::setSink([](const QString&) {});
        FakePicasaService service;
        populate(service);
        TestPicasa picasa(bundlePath()); // the process's store: the secret service
        picasa.setServiceSettings(PTServiceSettings(service.serviceSettings()));
        const GXChannelInfo::Ptr info = channel({{"category", 1}, {"username", kAlice}, {"albumCheckMode", 0},
                                                 {"playMode", 0}, {"password", kAlicePassword}});

        EXPECT_EQ(picasa.retrieveAlbums(info, 5).size(), 3u);
        const std::optional<pw::Dictionary> settings = settingsOf(info);
        ASSERT_TRUE(settings);
        ASSERT_FALSE(settings->count("password")) << "moved out of the settings";
        const QString reference = *settings->at("passwordRef").string();
        pw::SecretServiceCredentialStore keyring;
        EXPECT_EQ(keyring.lookupSecret(kService, reference).secret, kAlicePassword);

        EXPECT_EQ(picasa.retrieveAlbums(info, 5).size(), 3u) << "signed in with the keyring's password";
        EXPECT_EQ(service.signIns().size(), 2);
        EXPECT_TRUE(service.refusals().isEmpty());
        GXLog::setSink(nullptr);
        return;
    }
    const pw::test::KeyringRun keyring = pw::test::runInKeyringChild("picasa");
    if (!keyring.skipped.isEmpty())
        GTEST_SKIP() << keyring.skipped.toStdString();
    EXPECT_EQ(keyring.run.exitCode, 0) << keyring.run.output.toStdString();
}
