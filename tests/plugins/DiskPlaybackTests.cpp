// A disk channel played end to end: the plug-in host loads disk-source.gxds,
// the channel fetches its albums from it, and the slide-show engine plays the
// folder's pictures, in virtual time, to a display that records them.

#include "DiskTestSupport.h"

#include "PTPictroveUUIDs.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "channels/GXConfigurationManager.h"
#include "channels/GXPictroveManager.h"
#include "channels/GXPlaybackManager.h"
#include "channels/GXPlaylist.h"
#include "channels/GXTerminal.h"
#include "channels/GXTerminalManager.h"
#include "gxaddon/GXLog.h"
#include "platform/ManualClock.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

class SlideRecorder : public GXTerminal {
public:
    void setOSDWithOPType(int, const QString&) override {}
    void showContent(const GXTerminalContent::Ptr& content) override
    {
        std::lock_guard lock(m_lock);
        m_slides.push_back(content);
    }
    void setPlayingState(bool) override {}

    std::vector<GXTerminalContent::Ptr> slides() const
    {
        std::lock_guard lock(m_lock);
        return m_slides;
    }

private:
    mutable std::mutex m_lock;
    std::vector<GXTerminalContent::Ptr> m_slides;
};

} // namespace

TEST(DiskPlayback, AFolderChannelPlaysItsPicturesToADisplay)
{
    pw::test::ScopedHome home;
    pw::test::TempDir seeds;
    pw::test::TempDir pictures;
    // The process's plug-in host looks here (and in the empty folders of the home above).
    qputenv("PW_PLUGIN_DIR", QFile::encodeName(disktest::outputDir() + "/lib/pellwick/PlugIns"));
    ASSERT_TRUE(GXPictroveManager::defaultManager().findPictroveByUUID(QString::fromLatin1(pt::kDiskPictroveUUID)));

    ASSERT_TRUE(disktest::writePicture(pictures.path() + "/first.jpg", Qt::red));
    ASSERT_TRUE(disktest::writePicture(pictures.path() + "/second.png", Qt::green));
    ASSERT_TRUE(disktest::writePicture(pictures.path() + "/trip/deep/third.jpg", Qt::blue));

    GXLog::setSink([](const QString&) {});
    auto clock = std::make_shared<pw::ManualClock>();
    GXConfigurationManager config(home.dataFolder(), seeds.path());
    GXChannelManager channels(home.dataFolder());
    GXTerminalManager terminals(clock);
    auto display = std::make_shared<SlideRecorder>();
    terminals.registerTerminal(display);
    pw::NotificationCenter center;

    GXChannelInfo::Ptr info = disktest::diskChannel(pictures.path());
    info->setUuid(QString());
    info->setPictroveUUID(QString::fromLatin1(pt::kDiskPictroveUUID));
    GXChannel::Ptr channel = channels.addChannelByChannelInfo(info);
    ASSERT_TRUE(channel);
    channel->setClock(clock);

    GXPlaybackManager::Environment env;
    env.clock = clock;
    env.configuration = &config;
    env.channelManager = &channels;
    env.terminals = &terminals;
    env.notificationCenter = &center;
    env.findPictroveByUUID = [](const QString& uuid) {
        return GXPictroveManager::defaultManager().findPictroveByUUID(uuid);
    };
    env.keepAwake = [] {};
    {
        GXPlaybackManager engine(env);
        engine.playContent(channels.firstPlaylist(), channel, nullptr);
        for (double t = 0; t < 120 && display->slides().size() < 3; t += 0.1)
            clock->advance(0.1);
        engine.stop();
    }
    GXLog::setSink(nullptr);

    const std::vector<GXTerminalContent::Ptr> slides = display->slides();
    ASSERT_GE(slides.size(), 3u);
    QStringList titles;
    for (size_t i = 0; i < 3; ++i)
        titles << slides[i]->title();
    EXPECT_EQ(titles, (QStringList{"first.jpg", "second.png", "third.jpg"}))
        << "the top folder's pictures by name, then the sub-folder album's";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(slides[i]->mainImage()) << i;
        EXPECT_EQ(slides[i]->description(), QStringLiteral("<YieldToExif>"));
    }
}
