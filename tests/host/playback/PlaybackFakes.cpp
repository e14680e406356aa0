/*
 * Scripted picture sources that answer from tables set by a test, and a display that logs what it
 * is sent. The sources live as long as the process and are shared by the tests, so reset() has to
 * run before a test writes its script. A fetch copies its delay and clock under m_lock and sleeps
 * with the lock released, so a test can change the script or read the log meanwhile. The display
 * appends slides, messages and states to one list in order of arrival; its query methods filter a
 * copy of that list.
 */
#include "PlaybackFakes.h"

#include "plugins/GXPictroveManager.h"

#include <stdexcept>

namespace {

std::vector<std::shared_ptr<ScriptedSource>> makeSources()
{
    std::vector<std::shared_ptr<ScriptedSource>> sources{
        std::make_shared<ScriptedSource>(QStringLiteral("0000000A-0000-4000-8000-5C819E7ED00A"), QStringLiteral("Source A")),
        std::make_shared<ScriptedSource>(QStringLiteral("0000000B-0000-4000-8000-5C819E7ED00B"), QStringLiteral("Source B")),
    };
    return sources;
}

} // namespace

const std::vector<std::shared_ptr<ScriptedSource>>& ScriptedSource::all()
{
    // Made on the first call and kept, so the plug-in host and the tests work on the same objects.
    static const auto sources = makeSources();
    return sources;
}

std::vector<std::shared_ptr<GXPictrove>> ScriptedSource::asBuiltInSources()
{
    // The range is converted pointer by pointer to the base type; the sources themselves are
    // shared, not copied.
    return {all().begin(), all().end()};
}

std::shared_ptr<ScriptedSource> ScriptedSource::byUUID(const QString& uuid)
{
    for (const auto& s : all()) {
        if (s->pictroveUUID() == uuid)
            return s;
    }
    return nullptr;
}

QString slideParameter(const QString& albumID, int index)
{
    return QStringLiteral("%1/%2").arg(albumID).arg(index);
}

ScriptedSource::ScriptedSource(QString uuid, QString name)
    : m_uuid(std::move(uuid))
    , m_name(std::move(name))
    , m_clock(pw::Clock::system())
{
}

// Puts back the defaults of the fields; UUID and name are const and stay. The answer counts must
// go too, or a nil-answer script in the next test would start part-way through.
void ScriptedSource::reset(std::shared_ptr<pw::Clock> clock)
{
    std::lock_guard lock(m_lock);
    m_clock = std::move(clock);
    m_albums.clear();
    m_scripts.clear();
    m_answered.clear();
    m_listThrows = false;
    m_albumDelay = 0;
    m_listDelays.clear();
    m_customLayout = false;
    m_fetchLog.clear();
    m_albumFetches = 0;
}

void ScriptedSource::setAlbums(std::vector<std::pair<QString, int>> albums)
{
    std::lock_guard lock(m_lock);
    m_albums = std::move(albums);
}

void ScriptedSource::setContentScript(const QString& parameter, ContentScript script)
{
    std::lock_guard lock(m_lock);
    // Leaves the answer count alone: a script set after two answers with nilAnswers = 3 gives one
    // more nil, not three.
    m_scripts[parameter] = script;
}

void ScriptedSource::setContentListThrows(bool throws)
{
    std::lock_guard lock(m_lock);
    m_listThrows = throws;
}

void ScriptedSource::setAlbumDelay(double seconds)
{
    std::lock_guard lock(m_lock);
    m_albumDelay = seconds;
}

void ScriptedSource::setContentListDelay(const QString& albumID, double seconds)
{
    std::lock_guard lock(m_lock);
    m_listDelays[albumID] = seconds;
}

void ScriptedSource::setCustomLayout(bool custom)
{
    std::lock_guard lock(m_lock);
    m_customLayout = custom;
}

bool ScriptedSource::shouldUseCustomLayout(GXChannelInfo::Ptr)
{
    std::lock_guard lock(m_lock);
    return m_customLayout;
}

QStringList ScriptedSource::fetchLog() const
{
    std::lock_guard lock(m_lock);
    return m_fetchLog;
}

int ScriptedSource::albumFetches() const
{
    std::lock_guard lock(m_lock);
    return m_albumFetches;
}

std::vector<GXAlbum::Ptr> ScriptedSource::retrieveAlbums(GXChannelInfo::Ptr, double)
{
    std::vector<GXAlbum::Ptr> albums;
    double delay;
    std::shared_ptr<pw::Clock> clock;
    {
        std::lock_guard lock(m_lock);
        // Counted before the delay, so albumFetches() includes a fetch that is still waiting.
        ++m_albumFetches;
        for (const auto& [id, count] : m_albums) {
            auto album = GXAlbum::album();
            album->setAlbumID(id);
            album->setTitle(id);
            albums.push_back(album);
        }
        delay = m_albumDelay;
        clock = m_clock;
    }
    if (delay > 0)
        clock->sleepFor(pw::seconds(delay));
    return albums;
}

// Reads the delay first, sleeps without the lock, then takes it again to build the list. Changes
// made during the sleep to the albums or the throw flag therefore take effect in this answer.
// Without an album there is no delay and the list is empty.
pw::Array ScriptedSource::retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr ofAlbum, double)
{
    double delay = 0;
    std::shared_ptr<pw::Clock> clock;
    {
        std::lock_guard lock(m_lock);
        if (auto it = ofAlbum ? m_listDelays.find(ofAlbum->albumID()) : m_listDelays.end(); it != m_listDelays.end())
            delay = it->second;
        clock = m_clock;
    }
    if (delay > 0)
        clock->sleepFor(pw::seconds(delay));
    std::lock_guard lock(m_lock);
    if (m_listThrows)
        throw std::runtime_error("scripted content-list failure");
    pw::Array list;
    for (const auto& [id, count] : m_albums) {
        // Compared by ID, so an album object from an earlier fetch still gets its slides.
        if (ofAlbum && id == ofAlbum->albumID()) {
            for (int i = 0; i < count; ++i)
                list.push_back(slideParameter(id, i));
        }
    }
    return list;
}

GXContent::Ptr ScriptedSource::retrieveContent(const pw::Value& parameter, double)
{
    const QString key = parameter.string() ? *parameter.string() : QString();
    ContentScript script;
    std::shared_ptr<pw::Clock> clock;
    int answered;
    {
        std::lock_guard lock(m_lock);
        // Logged before the delay, the exception and the nil check, so the log shows requests, not
        // successes. A parameter that is no string is logged as an empty key.
        m_fetchLog << key;
        if (auto it = m_scripts.find(key); it != m_scripts.end())
            script = it->second;
        clock = m_clock;
        // Takes the count before this answer. With nilAnswers = 2 the calls see 0, 1 and 2, so the
        // third one returns the content.
        answered = m_answered[key]++;
    }
    if (script.delay > 0)
        clock->sleepFor(pw::seconds(script.delay));
    if (script.throws)
        throw std::runtime_error("scripted content failure");
    if (script.nilAnswers < 0 || answered < script.nilAnswers)
        return nullptr;
    auto content = GXContent::content();
    content->setTitle(m_name + QLatin1Char(':') + key);
    content->setUniqueID(key);
    content->setUrl(QUrl(QStringLiteral("file:///slides/") + key));
    return content;
}

void RecordingDisplay::setOSDWithOPType(OPType opType, const QString& message)
{
    std::lock_guard lock(m_lock);
    // Stored with the text as it came: a null text stays null, which osdLog() relies on.
    m_events.push_back({Event::OSD, opType, message, nullptr, false});
}

void RecordingDisplay::showContent(const GXTerminalContent::Ptr& content)
{
    std::lock_guard lock(m_lock);
    m_events.push_back({Event::Slide, 0, content->title(), content, false});
}

void RecordingDisplay::setPlayingState(bool playing)
{
    std::lock_guard lock(m_lock);
    m_events.push_back({Event::State, 0, QString(), nullptr, playing});
}

std::vector<RecordingDisplay::Event> RecordingDisplay::events() const
{
    std::lock_guard lock(m_lock);
    // Returns a copy, so callers can walk the list while other threads add to it.
    return m_events;
}

void RecordingDisplay::clear()
{
    std::lock_guard lock(m_lock);
    m_events.clear();
}

QStringList RecordingDisplay::slideTitles() const
{
    QStringList titles;
    for (const auto& e : events()) {
        if (e.kind == Event::Slide)
            titles << e.text;
    }
    return titles;
}

GXTerminalContent::Ptr RecordingDisplay::lastSlide() const
{
    // The copy needs a name here, because both reverse iterators must come from the same list.
    const auto all = events();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->kind == Event::Slide)
            return it->slide;
    }
    return nullptr;
}

std::vector<RecordingDisplay::Event> RecordingDisplay::osd(int code) const
{
    std::vector<Event> found;
    for (const auto& e : events()) {
        if (e.kind == Event::OSD && e.code == code)
            found.push_back(e);
    }
    return found;
}

QStringList RecordingDisplay::osdLog() const
{
    QStringList log;
    for (const auto& e : events()) {
        // Tests for null, not for empty: a null text gives "14", an empty one would give "14:".
        if (e.kind == Event::OSD)
            log << (e.text.isNull() ? QString::number(e.code) : QStringLiteral("%1:%2").arg(e.code).arg(e.text));
    }
    return log;
}
