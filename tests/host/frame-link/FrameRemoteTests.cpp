// The frame's remote control against the real engine: list pages of
// playlists, channels and albums, and every key reaching the engine from the
// slide the frame shows.

#include "FrameLinkTestSupport.h"

#include "channels/GXChannelManager.h"
#include "channels/GXPlaylist.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXTerminalManager.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <QtEndian>

#include <mutex>

using namespace frametest;

// Takes the web addresses the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened() const
    {
        std::lock_guard lock(m_lock);
        return m_opened;
    }
public slots:
    void open(const QUrl& url)
    {
        std::lock_guard lock(m_lock);
        m_opened << url;
    }

private:
    mutable std::mutex m_lock;
    QList<QUrl> m_opened;
};

namespace {

struct Page {
    uint32_t total = 0;
    uint16_t first = 0;
    uint32_t datalen = 0;
    QList<QByteArray> titles; // the 80-byte fields
};

class FrameRemote : public FrameLinkFixture {
protected:
    FrameRemote() : FrameLinkFixture(Services::Host) {}

    GXPlaybackManager& engine() { return m_host->playback(); }
    GXChannelManager& channels() { return m_host->channels(); }

    // A connected frame that shows the engine's slides.
    GXDeviceTiberne::Ptr showingFrame(framesim::FrameSimulator& frame)
    {
        auto device = connectedDevice(frame);
        m_host->terminals().registerTerminal(device);
        m_devices.push_back(device);
        return device;
    }
    ~FrameRemote() override
    {
        for (const auto& device : m_devices) {
            m_host->terminals().unregisterTerminal(device.get());
            device->disconnect();
        }
    }
    void addGroup(const QString& title)
    {
        auto group = GXPlaylist::playlist(*m_base);
        group->setTitle(title);
        channels().addPlaylist(group);
    }
    // The page the frame gets for a browse request.
    std::optional<Page> browse(framesim::FrameSimulator& frame, uint16_t level, char key,
                               framesim::ListPosition position)
    {
        const size_t before = frame.received(MODE_LIST).size();
        EXPECT_TRUE(frame.sendListRequest(level, key, position));
        // A page of albums waits for the channel's albums, which come on the clock.
        if (!advanceUntil([&] { return frame.received(MODE_LIST).size() > before; }, 2))
            return std::nullopt;
        const framesim::Packet p = frame.received(MODE_LIST).back();
        Page page;
        page.total = qFromBigEndian<uint32_t>(p.data.constData());
        page.first = p.head.cur_index;
        page.datalen = p.head.datalen;
        EXPECT_EQ(p.head.pages, uint16_t(page.total));
        for (int at = 4; at + 80 <= p.data.size(); at += 80)
            page.titles << p.data.mid(at, 80);
        return page;
    }
    // Nothing answers within the time: the request made no page.
    bool noPage(framesim::FrameSimulator& frame, uint16_t level, char key, framesim::ListPosition position)
    {
        const size_t before = frame.received(MODE_LIST).size();
        frame.sendListRequest(level, key, position);
        // The request is handled once a later event has been (the frame's reader takes them in turn).
        const int general = m_log.count("DeviceGeneralInfoChanged");
        frame.sendEvent('W');
        EXPECT_TRUE(m_log.waitFor("DeviceGeneralInfoChanged", general + 1));
        return frame.received(MODE_LIST).size() == before;
    }
    static QString title(const QByteArray& field)
    {
        return QString::fromUtf8(gxframe::textField(field.constData(), 80));
    }
    // The ID of the slide the frame shows last.
    static QString shownSlide(const framesim::FrameSimulator& frame)
    {
        const auto slides = frame.received(MODE_SLIDE);
        for (auto it = slides.rbegin(); it != slides.rend(); ++it)
            if (framesim::FrameSimulator::slideID(*it) != QLatin1String("#"))
                return framesim::FrameSimulator::slideID(*it);
        return QString();
    }
    QColor shownColour(const framesim::FrameSimulator& frame)
    {
        const auto slides = frame.received(MODE_SLIDE);
        for (auto it = slides.rbegin(); it != slides.rend(); ++it)
            if (framesim::FrameSimulator::slideID(*it) != QLatin1String("#"))
                return colourAt(QImage::fromData(framesim::FrameSimulator::slideJpeg(*it), "JPEG"), {400, 100});
        return QColor();
    }
    // Plays `playlist` (the first when null) and waits for its first slide on the frame.
    void playAndWait(framesim::FrameSimulator& frame, GXPlaylist::Ptr playlist = nullptr)
    {
        engine().setSlideShowInterval(3600, nullptr); // the show moves only when asked
        const int before = frame.slidesReceived();
        engine().playContent(playlist ? playlist : channels().firstPlaylist(), nullptr, nullptr);
        ASSERT_TRUE(advanceUntil([&] { return frame.slidesReceived() > before; }));
    }
    // Sends a key and waits until the frame got a slide of `colour`.
    bool keyBrings(framesim::FrameSimulator& frame, char key, const QColor& colour, uint16_t type = 0,
                   framesim::ListPosition position = {})
    {
        EXPECT_TRUE(frame.sendSlideKey(key, shownSlide(frame), type, position));
        return advanceUntil([&] { return near(shownColour(frame), colour); }, 5);
    }

    std::vector<GXDeviceTiberne::Ptr> m_devices;
};

} // namespace

TEST_F(FrameRemote, PlaylistPagesHoldAtMostSevenTitlesAndTheWholeCount)
{
    for (int i = 1; i <= 9; ++i)
        addGroup(QStringLiteral("Group %1").arg(i));
    auto& frame = addFrame();
    showingFrame(frame);
    const auto playlists = channels().playlists();
    ASSERT_EQ(playlists.size(), 10u);

    auto page = browse(frame, 0, 'p', {0, 0, 0, 0});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 10u);
    EXPECT_EQ(page->first, 0);
    EXPECT_EQ(page->datalen, 4u + 80u * 7u);
    ASSERT_EQ(page->titles.size(), 7);
    EXPECT_EQ(title(page->titles[0]), playlists[0]->title());
    EXPECT_EQ(page->titles[1], gxframe::fixedField("Group 1", 80));

    struct Case {
        uint32_t first;
        int titles;
    };
    for (const Case& c : {Case{7, 3}, Case{10, 0}, Case{11, 0}, Case{70000, 0}}) {
        page = browse(frame, 0, 'y', {0, 0, 0, c.first});
        ASSERT_TRUE(page) << c.first;
        EXPECT_EQ(page->total, 10u);
        EXPECT_EQ(page->first, uint16_t(c.first));
        EXPECT_EQ(page->datalen, 4u + 80u * uint32_t(c.titles));
        ASSERT_EQ(page->titles.size(), c.titles);
        if (c.titles) {
            EXPECT_EQ(title(page->titles[2]), QStringLiteral("Group 9"));
        }
    }
}

TEST_F(FrameRemote, ChannelAndAlbumPagesComeFromTheListsTheFrameWasShown)
{
    addChannel("Beach", 1, 2);
    addChannel("Mountains", 3, 2);
    auto& frame = addFrame();
    showingFrame(frame);

    // Levels never entered, and a level entered before the one above it: empty.
    auto page = browse(frame, 2, 'y', {0, 0, 0, 0});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 0u);
    EXPECT_EQ(page->datalen, 4u);
    page = browse(frame, 1, 'p', {0, 0, 0, 0});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 0u);

    ASSERT_TRUE(browse(frame, 0, 'p', {0, 0, 0, 0}));
    page = browse(frame, 1, 'p', {0, 0, 0, 0});
    ASSERT_TRUE(page);
    ASSERT_EQ(page->total, 2u);
    EXPECT_EQ(title(page->titles[0]), QStringLiteral("Beach"));
    EXPECT_EQ(title(page->titles[1]), QStringLiteral("Mountains"));
    EXPECT_EQ(m_devices[0]->currentChannelLevel(), 1);

    page = browse(frame, 2, 'p', {0, 1, 0, 0});
    ASSERT_TRUE(page);
    ASSERT_EQ(page->total, 3u);
    EXPECT_EQ(title(page->titles[2]), QStringLiteral("Album 2"));

    // A group added meanwhile is seen only after a new first page of playlists.
    addGroup(QStringLiteral("Late"));
    EXPECT_EQ(browse(frame, 0, 'y', {0, 0, 0, 0})->total, 1u);
    EXPECT_EQ(browse(frame, 0, 'p', {0, 0, 0, 0})->total, 2u);
    // A later page keeps the snapshot; an index outside it makes no page.
    EXPECT_EQ(browse(frame, 1, 'p', {0, 0, 0, 1})->total, 2u);
    EXPECT_TRUE(noPage(frame, 1, 'p', {5, 0, 0, 0}));
    EXPECT_TRUE(noPage(frame, 2, 'p', {0, 9, 0, 0}));
}

TEST_F(FrameRemote, LongTitlesAreCutOnACharacterBoundary)
{
    const QString euro = QStringLiteral("a") + QString(40, QChar(0x20AC)); // 1 + 120 bytes
    const QString short_ = QStringLiteral("Ünïcödé");
    addGroup(euro);
    addGroup(short_);
    auto& frame = addFrame();
    showingFrame(frame);
    ASSERT_TRUE(browse(frame, 0, 'p', {0, 0, 0, 0}));
    const auto page = browse(frame, 0, 'y', {0, 0, 0, 1});
    ASSERT_TRUE(page);
    ASSERT_EQ(page->titles.size(), 2);
    // 1 + 26 whole euro signs make 79 bytes; the 27th would not fit.
    EXPECT_EQ(page->titles[0], euro.toUtf8().left(79) + QByteArray(1, '\0'));
    EXPECT_EQ(title(page->titles[1]), short_);
}

TEST_F(FrameRemote, BrowsingWithXPausesTheShowAndStillSendsThePage)
{
    addChannel("Beach", 1, 3);
    auto& frame = addFrame();
    showingFrame(frame);
    playAndWait(frame);
    ASSERT_EQ(engine().state(), GXPlaybackManager::Playing);
    ASSERT_TRUE(browse(frame, 0, 'x', {0, 0, 0, 0}));
    EXPECT_TRUE(advanceUntil([&] { return engine().state() == GXPlaybackManager::Paused; }));
    // A list request forgets the last slide: no message is drawn over it.
    EXPECT_TRUE(m_devices[0]->lastImage().isNull());
}

TEST_F(FrameRemote, StepKeysNameTheSlideTheFrameShows)
{
    addChannel("Beach", 1, 4);
    auto& frame = addFrame();
    showingFrame(frame);
    playAndWait(frame);
    ASSERT_TRUE(near(shownColour(frame), PictureSource::colourOf("Beach/a0/0")));

    EXPECT_TRUE(keyBrings(frame, 't', PictureSource::colourOf("Beach/a0/1")));
    EXPECT_TRUE(keyBrings(frame, 't', PictureSource::colourOf("Beach/a0/2")));
    EXPECT_TRUE(keyBrings(frame, 'r', PictureSource::colourOf("Beach/a0/1")));

    // The layout key: the engine's next layout mode.
    const int mode = engine().renderMode();
    ASSERT_TRUE(frame.sendSlideKey('p', shownSlide(frame)));
    EXPECT_TRUE(advanceUntil([&] { return engine().renderMode() == (mode + 1) % 4; }));

    // A key without its position record does nothing.
    const int slides = frame.slidesReceived();
    ASSERT_TRUE(frame.sendSlideKey('t', shownSlide(frame), 0, {}, 0));
    m_clock->advance(2.0);
    std::this_thread::sleep_for(Milliseconds(50));
    EXPECT_EQ(frame.slidesReceived(), slides);
}

TEST_F(FrameRemote, ChannelKeysRefreshRotateAndThePlayKeys)
{
    addChannel("Beach", 1, 2);
    addChannel("Mountains", 2, 2);
    auto& frame = addFrame();
    showingFrame(frame);
    playAndWait(frame);
    EXPECT_TRUE(keyBrings(frame, 'm', PictureSource::colourOf("Mountains/a0/0")));
    EXPECT_TRUE(keyBrings(frame, 'n', PictureSource::colourOf("Beach/a0/0")));
    // Refreshing plays the channel again from its start; rotating shows the slide again.
    EXPECT_TRUE(keyBrings(frame, 't', PictureSource::colourOf("Beach/a0/1")));
    EXPECT_TRUE(keyBrings(frame, ';', PictureSource::colourOf("Beach/a0/0")));
    const int before = frame.slidesReceived();
    ASSERT_TRUE(frame.sendSlideKey('f', shownSlide(frame)));
    ASSERT_TRUE(advanceUntil([&] { return frame.slidesReceived() > before; }));
    EXPECT_EQ((engine().currentContent()->rotateDegree() % 360 + 360) % 360, 270);

    // 'u' of type 0 resumes; in the full-size view 'u' pauses.
    ASSERT_TRUE(frame.sendFullSizeKey('u', shownSlide(frame)));
    ASSERT_TRUE(advanceUntil([&] { return engine().state() == GXPlaybackManager::Paused; }));
    EXPECT_EQ(m_devices[0]->mode(), 3);
    ASSERT_TRUE(frame.sendSlideKey('u', shownSlide(frame), 0));
    EXPECT_TRUE(advanceUntil([&] { return engine().state() == GXPlaybackManager::Playing; }));
}

TEST_F(FrameRemote, PlayKeysStartWhatTheListsShowedOrTheAllChannelsPlaylist)
{
    addChannel("Beach", 1, 2);
    addChannel("Mountains", 3, 2);
    auto& frame = addFrame();
    showingFrame(frame);
    engine().setSlideShowInterval(3600, nullptr);

    // Nothing played yet: type 3 starts the all-channels playlist at its first channel.
    EXPECT_TRUE(keyBrings(frame, 'u', PictureSource::colourOf("Beach/a0/0"), 3));

    ASSERT_TRUE(browse(frame, 0, 'p', {0, 0, 0, 0}));
    ASSERT_TRUE(browse(frame, 1, 'p', {0, 0, 0, 0}));
    ASSERT_TRUE(browse(frame, 2, 'p', {0, 1, 0, 0}));
    // Type 1 at the album level: that album of that channel.
    EXPECT_TRUE(keyBrings(frame, 'u', PictureSource::colourOf("Mountains/a2/0"), 1, {0, 1, 2, 0}));
    // An index outside the lists starts nothing.
    const int slides = frame.slidesReceived();
    ASSERT_TRUE(frame.sendSlideKey('u', shownSlide(frame), 1, {0, 1, 7, 0}));
    m_clock->advance(2.0);
    std::this_thread::sleep_for(Milliseconds(50));
    EXPECT_EQ(frame.slidesReceived(), slides);
    // Back at the channel level: that channel.
    ASSERT_TRUE(browse(frame, 1, 'y', {0, 0, 0, 0}));
    EXPECT_TRUE(keyBrings(frame, 'u', PictureSource::colourOf("Mountains/a0/0"), 1, {0, 1, 0, 0}));
}

TEST_F(FrameRemote, ThePauseAndPlayEventsOfTheFrame)
{
    addChannel("Beach", 1, 3);
    auto& frame = addFrame();
    showingFrame(frame);
    playAndWait(frame);
    GXItemHead ping = GXItemHead::withMode(MODE_PING);
    ping.key = 'y';
    ASSERT_TRUE(frame.sendRequest(ping));
    ASSERT_TRUE(advanceUntil([&] { return engine().state() == GXPlaybackManager::Paused; }));
    ASSERT_TRUE(frame.sendEvent('z'));
    ASSERT_TRUE(advanceUntil([&] { return engine().state() == GXPlaybackManager::Playing; }));
    ASSERT_TRUE(frame.sendEvent('z'));
    EXPECT_TRUE(advanceUntil([&] { return engine().state() == GXPlaybackManager::Paused; }));
}

TEST_F(FrameRemote, TheWebPageKeyOpensOnlyWebAddresses)
{
    UrlCatcher catcher;
    addChannel("Beach", 1, 3);
    auto& frame = addFrame();
    showingFrame(frame);
    playAndWait(frame);
    ASSERT_TRUE(frame.sendSlideKey(']', shownSlide(frame)));
    ASSERT_TRUE(eventually([&] { return catcher.opened().size() == 1; }));
    EXPECT_EQ(catcher.opened()[0], QUrl("https://example.com/Beach/a0/0"));

    // The next slide names a file on this computer: it is not opened.
    ASSERT_TRUE(keyBrings(frame, 't', PictureSource::colourOf("Beach/a0/1")));
    ASSERT_TRUE(frame.sendSlideKey(']', shownSlide(frame)));
    const int general = m_log.count("DeviceGeneralInfoChanged");
    frame.sendEvent('W');
    ASSERT_TRUE(m_log.waitFor("DeviceGeneralInfoChanged", general + 1));
    EXPECT_EQ(catcher.opened().size(), 1);
}

TEST_F(FrameRemote, InTheSlideViewTheFrameFollowsTheEngine)
{
    addChannel("Beach", 1, 2);
    addChannel("Mountains", 1, 2);
    auto& frame = addFrame();
    auto device = showingFrame(frame);
    playAndWait(frame);
    // In its lists the frame does not follow.
    EXPECT_EQ(device->currentChannel(), nullptr);

    ASSERT_TRUE(keyBrings(frame, 't', PictureSource::colourOf("Beach/a0/1")));
    EXPECT_EQ(device->mode(), 1);
    EXPECT_EQ(device->currentChannel(), engine().currentChannel());
    EXPECT_EQ(device->currentAlbum()->albumID(), QStringLiteral("a0"));
    EXPECT_EQ(device->currentPlaylist(), channels().firstPlaylist());

    ASSERT_TRUE(browse(frame, 0, 'y', {0, 0, 0, 0}));
    const auto followed = device->currentChannel();
    engine().switchToNextChannel();
    ASSERT_TRUE(advanceUntil([&] { return engine().currentChannel() != followed; }));
    EXPECT_EQ(device->currentChannel(), followed);
}

TEST_F(FrameRemote, ASlideIDCutShortByTheLinkIsNeverActedOn)
{
    addChannel("Beach", 1, 3);
    auto& frame = addFrame();
    showingFrame(frame);
    playAndWait(frame);
    GXItemHead head = GXItemHead::withMode(MODE_SLIDE);
    head.key = 't';
    head.datalen = 16;
    ASSERT_TRUE(frame.sendRaw(gxframe::leadAndHeader(head) + shownSlide(frame).toUtf8().left(5)));
    frame.closeLinks();
    ASSERT_TRUE(m_log.waitFor("DeviceConnectionBroken"));
    const int slides = frame.slidesReceived();
    m_clock->advance(2.0);
    EXPECT_TRUE(near(engine().currentContent() ? PictureSource::colourOf(engine().currentContent()->title()) : QColor(),
                     PictureSource::colourOf("Beach/a0/0"), 0));
    EXPECT_EQ(frame.slidesReceived(), slides);
}

#include "FrameRemoteTests.moc"
