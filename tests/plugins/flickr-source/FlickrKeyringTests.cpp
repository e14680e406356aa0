// flickr-source with the desktop's real secret service, once: in a child on a
// private session bus with a throw-away keyring, an older channel's clear
// token moves into the keyring at its first retrieval and serves from there.

#include "FlickrTestSupport.h"

#include "platform/SecretServiceCredentialStore.h"
#include "support/KeyringChild.h"

#include <gtest/gtest.h>

using namespace flickrtest;

TEST(FlickrKeyring, AnOlderChannelsTokenMovesIntoTheKeyringAndServesFromThere)
{
    if (pw::test::inKeyringChild("flickr")) {
        GXLog::setSink([](const QString&) {});
        FakeFlickrService service;
        populate(service);
        TestFlickr flickr(bundlePath()); // the process's store: the secret service
        flickr.setServiceSettings(PTServiceSettings(service.serviceSettings()));
        const QString token = service.tokenFor(kAlice);
        const GXChannelInfo::Ptr info = channel({{"category", 0}, {"userID", kAlice}, {"setMode", 0},
                                                 {"playMode", 0}, {"auth_token", token}});
        GXAlbum::Ptr holidays = GXAlbum::album();
        holidays->setAlbumID("721001");

        const pw::Array photos = flickr.retrieveContentParameterList(info, holidays, 5);
        ASSERT_EQ(photos.size(), 3u);
        const std::optional<pw::Dictionary> settings = settingsOf(info);
        ASSERT_TRUE(settings);
        ASSERT_FALSE(settings->count("auth_token")) << "moved out of the settings";
        const QString reference = *settings->at("authTokenRef").string();
        pw::SecretServiceCredentialStore keyring;
        EXPECT_EQ(keyring.lookupSecret(kService, reference).secret, token);

        const GXContent::Ptr hotel = flickr.retrieveContent(photos[1], 5);
        ASSERT_TRUE(hotel) << "the private photo, with the token read from the keyring";
        EXPECT_EQ(hotel->title(), QStringLiteral("Hotel room"));
        EXPECT_TRUE(service.refusedCalls().empty());
        GXLog::setSink(nullptr);
        return;
    }
    const pw::test::KeyringRun keyring = pw::test::runInKeyringChild("flickr");
    if (!keyring.skipped.isEmpty())
        GTEST_SKIP() << keyring.skipped.toStdString();
    EXPECT_EQ(keyring.run.exitCode, 0) << keyring.run.output.toStdString();
}
