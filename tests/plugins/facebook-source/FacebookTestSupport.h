#pragma once
// The world of the facebook-source tests: the fake service with three users
// (alice, her friends bob and carol), their albums and photos; an in-memory
// credential store; and the plug-in's principal class pointed at the fake.

#include "../ServiceTestSupport.h"
#include "../SourceTestSupport.h"

#include "FacebookClient.h"
#include "PTFacebook.h"
#include "PTPictroveUUIDs.h"
#include "PTSecretSettings.h"
#include "PTSettingsArchive.h"

#include "doubles/MemoryCredentialStore.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXChannelInfo.h"
#include "platform/UUID.h"
#include "support/ChannelsTestSupport.h"
#include "support/TestSupport.h"
#include "support/fakes/FakeFacebookService.h"

namespace facebooktest {

using pw::test::FakeFacebookService;

inline const QString kAlice = QStringLiteral("1001");
inline const QString kBob = QStringLiteral("1002");
inline const QString kCarol = QStringLiteral("1003");
inline const QString kLonely = QStringLiteral("1004"); // no friends
inline const QString kService = QString::fromLatin1(pt::kFacebookPictroveUUID);
inline const QString kChannelUUID = QStringLiteral("FB000000-0000-0000-0000-000000000001");

inline QString bundlePath()
{
    return sourcetest::bundlePath(QStringLiteral("facebook-source"));
}

using sourcetest::jpeg;

// alice: five albums a1..a5 ("Beach" with p11..p13, "Cats" with p21, "Empty",
// "Garden" with p41..p60, "Tea & cake" with p51); friends bob and carol.
// bob: "Trains" (p71, p72). carol (named with markup and a format
// placeholder): none. lonely: "Alone" (p91).
inline void populate(FakeFacebookService& service)
{
    using Photo = FakeFacebookService::Photo;
    std::vector<Photo> garden;
    for (int i = 41; i <= 60; ++i)
        garden.push_back({QStringLiteral("p%1").arg(i), QStringLiteral("Flower %1").arg(i), {}});
    service.addUser({kAlice,
                     QStringLiteral("Alice Example"),
                     {kBob, kCarol},
                     {{"a1", "Beach", {{"p11", "Sand", jpeg(Qt::red)}, {"p12", "", jpeg(Qt::green)}, {"p13", "Waves", jpeg(Qt::blue)}}},
                      {"a2", "Cats", {{"p21", "Tabby %s %n", jpeg(Qt::yellow)}}},
                      {"a3", "Empty", {}},
                      {"a4", "Garden", garden},
                      {"a5", QStringLiteral("Tea & cake"), {{"p51", "Cake", jpeg(Qt::cyan)}}}}});
    service.addUser({kBob, QStringLiteral("Bob Builder"), {kAlice}, {{"b1", "Trains", {{"p71", "Steam", jpeg(Qt::gray)}, {"p72", "Diesel", jpeg(Qt::darkRed)}}}}});
    service.addUser({kCarol, QStringLiteral("carol <b>%1</b>"), {kAlice}, {}});
    service.addUser({kLonely, QStringLiteral("Lone Wolf"), {}, {{"l1", "Alone", {{"p91", "Me", jpeg(Qt::darkGreen)}}}}});
}

inline GXChannelInfo::Ptr channel(const pw::Dictionary& settings, const QString& uuid = kChannelUUID)
{
    return sourcetest::channel(settings, uuid, QStringLiteral("Facebook channel"));
}

using sourcetest::settingsOf;

// Channel settings of an account's albums as alice sees them, with a session
// of hers stored under new references.
inline pw::Dictionary aliceSettingsFor(FakeFacebookService& service, pw::CredentialStore& store, const QString& uid,
                                       int choseAlbumMode = 0, pw::Array aids = {}, int random = 0)
{
    const FakeFacebookService::Session session = service.sessionFor(kAlice);
    pw::Dictionary settings{{"uid", uid},
                            {"loginuid", kAlice},
                            {"sessionKeyRef", sourcetest::storedSecret(store, kService, session.key)},
                            {"sessionSecretRef", sourcetest::storedSecret(store, kService, session.secret)},
                            {"accountType", uid == kAlice ? 0 : 1},
                            {"choseAlbumMode", choseAlbumMode},
                            {"israndom", random}};
    if (choseAlbumMode == 1)
        settings["albumAid"] = aids;
    return settings;
}

// The fake, a store and the host's instance of the plug-in on them.
class FacebookWorld : public sourcetest::ServiceWorld<FakeFacebookService> {
public:
    FacebookWorld() : facebook(bundlePath())
    {
        populate(service);
        connect(facebook);
    }

    // Channel settings of an account's albums seen by alice, her session in
    // the store under new references.
    pw::Dictionary settingsFor(const QString& uid, int choseAlbumMode = 0, pw::Array aids = {}, int random = 0)
    {
        return aliceSettingsFor(service, *store, uid, choseAlbumMode, std::move(aids), random);
    }

    PTFacebook facebook;
};

using LogCapture = channelstest::LogCapture;

} // namespace facebooktest
