#pragma once
// Fakes for the playback tests: scripted sources (albums, content lists and
// contents with nil answers, delays and exceptions), the built-in sources of
// the tests' plug-in hosts, a display that records what it gets, and the
// fixture the engine's and the cache's tests start from.

#include "playback/GXTerminal.h"
#include "pictrove/GXPictrove.h"
#include "gxaddon/GXLog.h"
#include "platform/Clock.h"
#include "doubles/ManualClock.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class ScriptedSource : public GXPictrove {
public:
    // What one content parameter answers.
    struct ContentScript {
        int nilAnswers = 0;   // nil before the content comes; -1 = always nil
        bool throws = false;  // every answer raises
        double delay = 0;     // seconds of the source's clock per answer
    };

    ScriptedSource(QString uuid, QString name);

    // The sources of the test binary.
    static const std::vector<std::shared_ptr<ScriptedSource>>& all();
    // The same, as the built-in sources of a plug-in host.
    static std::vector<std::shared_ptr<GXPictrove>> asBuiltInSources();
    static std::shared_ptr<ScriptedSource> byUUID(const QString& uuid);

    void reset(std::shared_ptr<pw::Clock> clock);
    // Albums in order, each with that many slides. Every fetch makes new album
    // objects, as a real source does.
    void setAlbums(std::vector<std::pair<QString, int>> albums);
    void setContentScript(const QString& parameter, ContentScript script);
    void setContentListThrows(bool throws);
    // Seconds of the source's clock that each album fetch takes.
    void setAlbumDelay(double seconds);
    // Seconds of the source's clock that the content list of that album takes.
    void setContentListDelay(const QString& albumID, double seconds);
    void setCustomLayout(bool custom);

    // Parameters asked for, in order; album fetches so far.
    QStringList fetchLog() const;
    int albumFetches() const;

    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum, double timeOut) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) override;
    QString pictroveName() const override { return m_name; }
    QString pictroveDescription() const override { return QStringLiteral("scripted"); }
    QString pictroveUUID() const override { return m_uuid; }
    bool supportsShouldUseCustomLayout() const override { return true; }
    bool shouldUseCustomLayout(GXChannelInfo::Ptr) override;

private:
    const QString m_uuid;
    const QString m_name;
    mutable std::mutex m_lock;
    std::shared_ptr<pw::Clock> m_clock;
    std::vector<std::pair<QString, int>> m_albums;
    std::map<QString, ContentScript> m_scripts;
    std::map<QString, int> m_answered;
    bool m_listThrows = false;
    double m_albumDelay = 0;
    std::map<QString, double> m_listDelays;
    bool m_customLayout = false;
    QStringList m_fetchLog;
    int m_albumFetches = 0;
};

// Parameter of slide `index` of an album: "<albumID>/<index>".
QString slideParameter(const QString& albumID, int index);

class RecordingDisplay : public GXTerminal {
public:
    struct Event {
        enum Kind { Slide, OSD, State } kind;
        int code = 0;
        QString text;
        GXTerminalContent::Ptr slide;
        bool playing = false;
    };

    void setOSDWithOPType(OPType opType, const QString& message) override;
    void showContent(const GXTerminalContent::Ptr& content) override;
    void setPlayingState(bool playing) override;

    std::vector<Event> events() const;
    void clear();
    // Titles of the slides shown, in order.
    QStringList slideTitles() const;
    GXTerminalContent::Ptr lastSlide() const;
    std::vector<Event> osd(int code) const;
    // Codes and texts of every on-screen message, "code" or "code:text".
    QStringList osdLog() const;

private:
    mutable std::mutex m_lock;
    std::vector<Event> m_events;
};

// A hand-driven clock with every scripted source reset onto it; the log goes
// nowhere.
class ScriptedSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXLog::setSink([](const QString&) {});
        clock = std::make_shared<pw::ManualClock>();
        for (const auto& s : ScriptedSource::all())
            s->reset(clock);
    }
    void TearDown() override { GXLog::setSink(nullptr); }

    ScriptedSource& source(size_t index) { return *ScriptedSource::all().at(index); }

    std::shared_ptr<pw::ManualClock> clock;
};
