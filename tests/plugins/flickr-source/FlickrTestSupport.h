#pragma once
// The world of the flickr-source tests: the fake service with two accounts,
// their photo sets and photos, interesting and tagged photos; an in-memory
// credential store; and the plug-in's principal class pointed at the fake.

#include "../ServiceTestSupport.h"
#include "../SourceTestSupport.h"

#include "FlickrSettingController.h"
#include "PTFlickr.h"
#include "PTPictroveUUIDs.h"
#include "PTSecretSettings.h"
#include "PTSettingsArchive.h"

#include "gxaddon/GXLog.h"
#include "pictrove/GXChannelInfo.h"
#include "doubles/MemoryCredentialStore.h"
#include "platform/UUID.h"
#include "support/ChannelsTestSupport.h"
#include "support/TestSupport.h"
#include "support/fakes/FakeFlickrService.h"

namespace flickrtest {

using pw::test::FakeFlickrService;

inline const QString kAlice = QStringLiteral("11111111@N01");
inline const QString kBob = QStringLiteral("22222222@N02");
inline const QString kService = QString::fromLatin1(pt::kFlickrPictroveUUID);

inline QString bundlePath()
{
    return sourcetest::bundlePath(QStringLiteral("flickr-source"));
}

using sourcetest::jpeg;

// alice: set "Holidays" (p1, p2 private, p3), set "Cats" (p4), loose p5 and
// p6 (private). bob: set "Trains" (p7, p8), loose p9. Interesting: p1, p7,
// p9. Tag "sunset": 1300 photos s1..s1300 (no pictures); tag "café & tea": p3.
inline void populate(FakeFlickrService& service)
{
    auto photo = [&](const QString& id, const QString& title, bool isPublic, QColor colour) {
        FakeFlickrService::Photo p;
        p.id = id;
        p.title = title;
        p.description = title + " described";
        p.taken = QStringLiteral("2008-05-12 13:45:10");
        p.isPublic = isPublic;
        p.picture = jpeg(colour);
        service.addPhoto(p);
    };
    photo("p1", "Beach", true, Qt::red);
    photo("p2", "Hotel room", false, Qt::green);
    photo("p3", "Café", true, Qt::blue);
    photo("p4", "Tabby", true, Qt::yellow);
    photo("p5", "Loose public", true, Qt::cyan);
    photo("p6", "Loose private", false, Qt::magenta);
    photo("p7", "Steam", true, Qt::gray);
    photo("p8", "Diesel", true, Qt::darkRed);
    photo("p9", "Station", true, Qt::darkGreen);
    service.addAccount({kAlice,
                        "alice",
                        {{"721001", "Holidays", {"p1", "p2", "p3"}}, {"721002", "Cats", {"p4"}}},
                        {"p1", "p2", "p3", "p4", "p5", "p6"}});
    service.addAccount({kBob, "bob & co", {{"722001", "Trains", {"p7", "p8"}}}, {"p7", "p8", "p9"}});
    service.setInteresting({"p1", "p7", "p9"});
    std::vector<QString> sunset;
    for (int i = 1; i <= 1300; ++i) {
        FakeFlickrService::Photo p;
        p.id = QStringLiteral("s%1").arg(i);
        p.title = QStringLiteral("Sunset %1").arg(i);
        service.addPhoto(p);
        sunset.push_back(p.id);
    }
    service.setTagged("sunset", sunset);
    service.setTagged(QStringLiteral("café & tea"), {"p3"});
}

inline GXChannelInfo::Ptr channel(const pw::Dictionary& settings,
                                  const QString& uuid = QStringLiteral("F11C0000-0000-0000-0000-000000000001"))
{
    return sourcetest::channel(settings, uuid, QStringLiteral("Flickr channel"));
}

using sourcetest::settingsOf;

// PTFlickr with its wizard reachable.
class TestFlickr : public PTFlickr {
public:
    using PTFlickr::PTFlickr;
    FlickrSettingController* wizard() const { return dynamic_cast<FlickrSettingController*>(settingControllerObject()); }
};

// The fake, a store and the host's instance of the plug-in on them.
class FlickrWorld : public sourcetest::ServiceWorld<FakeFlickrService> {
public:
    FlickrWorld() : flickr(bundlePath())
    {
        populate(service);
        connect(flickr);
    }

    // A token of the account in the store, under a new reference.
    QString storedTokenReference(const QString& nsid)
    {
        return sourcetest::storedSecret(*store, kService, service.tokenFor(nsid));
    }

    TestFlickr flickr;
};

using LogCapture = channelstest::LogCapture;

} // namespace flickrtest
