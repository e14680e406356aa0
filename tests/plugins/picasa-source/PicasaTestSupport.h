#pragma once
// The world of the picasa-source tests: the fake service with two accounts,
// their public and private albums and photos, and a keyword search; an
// in-memory credential store; and the plug-in's principal class pointed at
// the fake.

#include "../ServiceTestSupport.h"
#include "../SourceTestSupport.h"

#include "PTPicasa.h"
#include "PTPictroveUUIDs.h"
#include "PTSecretSettings.h"
#include "PTSettingsArchive.h"
#include "PicasaClient.h"

#include "doubles/MemoryCredentialStore.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXChannelInfo.h"
#include "platform/UUID.h"
#include "support/ChannelsTestSupport.h"
#include "support/TestSupport.h"
#include "support/fakes/FakePicasaService.h"

namespace picasatest {

using pw::test::FakePicasaService;

inline const QString kAlice = QStringLiteral("alice@example.org");
inline const QString kAlicePassword = QStringLiteral("wonder land");
inline const QString kBob = QStringLiteral("bob@example.org");
inline const QString kBobPassword = QStringLiteral("builder");
inline const QString kService = QString::fromLatin1(pt::kPicasaPictroveUUID);
// 12 May 2008, 13:45:10 UTC.
inline constexpr qint64 kTaken = 1210599910000;

inline QString bundlePath()
{
    return sourcetest::bundlePath(QStringLiteral("picasa-source"));
}

using sourcetest::jpeg;

// alice: "Holidays" (public: p1, p2, p3), "Diary" (private: p4), "Cats"
// (public: p5). bob: "Trains" (public: p6, p7), "Secret" (private: p8).
// Search "sunset": 1300 photos s1..s1300 (no pictures); "café & tea": p3.
inline void populate(FakePicasaService& service)
{
    auto photo = [&](const QString& id, const QString& title, QColor colour) {
        service.addPhoto({id, title, title + " described", kTaken, jpeg(colour)});
    };
    photo("p1", "Beach", Qt::red);
    photo("p2", "Hotel room", Qt::green);
    photo("p3", "Café", Qt::blue);
    photo("p4", "Dear diary", Qt::yellow);
    photo("p5", "Tabby", Qt::cyan);
    photo("p6", "Steam", Qt::gray);
    photo("p7", "Diesel", Qt::darkRed);
    photo("p8", "Hidden", Qt::darkGreen);
    service.addAccount({kAlice,
                        kAlicePassword,
                        {{"5001", "Holidays", "public", {"p1", "p2", "p3"}},
                         {"5002", "Diary", "private", {"p4"}},
                         {"5003", "Cats", "public", {"p5"}}}});
    service.addAccount({kBob, kBobPassword, {{"6001", "Trains", "public", {"p6", "p7"}}, {"6002", "Secret", "private", {"p8"}}}});
    std::vector<QString> sunset;
    for (int i = 1; i <= 1300; ++i) {
        const QString id = QStringLiteral("s%1").arg(i);
        service.addPhoto({id, QStringLiteral("Sunset %1").arg(i), QString(), kTaken, QByteArray()});
        sunset.push_back(id);
    }
    service.setSearchResult("sunset", sunset);
    service.setSearchResult(QStringLiteral("café & tea"), {"p3"});
}

inline GXChannelInfo::Ptr channel(const pw::Dictionary& settings,
                                  const QString& uuid = QStringLiteral("9A5A0000-0000-0000-0000-000000000001"))
{
    return sourcetest::channel(settings, uuid, QStringLiteral("Picasa channel"));
}

using sourcetest::settingsOf;

// {"feed": address} records of chosen albums.
inline pw::Array chosenAlbums(const FakePicasaService& service, const QString& user, std::initializer_list<const char*> ids)
{
    pw::Array albums;
    for (const char* id : ids)
        albums.push_back(pw::Dictionary{{"feed", service.albumFeed(user, QString::fromLatin1(id))}});
    return albums;
}

// PTPicasa with its wizard reachable.
class TestPicasa : public PTPicasa {
public:
    using PTPicasa::PTPicasa;
    PTSettingController* wizardObject() const { return settingControllerObject(); }
};

// The fake, a store and the host's instance of the plug-in on them.
class PicasaWorld : public sourcetest::ServiceWorld<FakePicasaService> {
public:
    PicasaWorld() : picasa(bundlePath())
    {
        populate(service);
        connect(picasa);
    }

    // The password in the store, under a new reference.
    QString storedPassword(const QString& password) { return sourcetest::storedSecret(*store, kService, password); }

    TestPicasa picasa;
};

using LogCapture = channelstest::LogCapture;

} // namespace picasatest
