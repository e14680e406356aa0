// A disk channel played end to end: the plug-in host loads disk-source.gxds,
// the channel fetches its albums from it, and the slide-show engine plays the
// folder's pictures, in virtual time, to a display that records them.

#include "DiskTestSupport.h"

#include "PTPictroveUUIDs.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "plugins/GXPictroveManager.h"
#include "playback/GXPlaybackManager.h"
#include "channels/GXPlaylist.h"
#include "gxaddon/GXLog.h"
#include "platform/NotificationCenter.h"
#include "support/HostTestSupport.h"
#include "support/RecordedPlayback.h"

#include <gtest/gtest.h>

TEST(DiskPlayback, AFolderChannelPlaysItsPicturesToADisplay)
{
    // Locals are destroyed in reverse order, so the host goes before the picture folder and the
    // home it works with, and `slides`, declared later still, goes before the host.
    pw::test::ScopedHome home;
    pw::test::TempDir pictures;
    GXHost::Options options = pw::test::hostOptions(home);
    options.pluginFolders = QStringList{sourcetest::pluginFolder()};
    GXHost host(std::move(options));
    // Stops here when the plug-in did not load; otherwise the failure would only show up later as
    // missing slides.
    ASSERT_TRUE(host.plugins().findPictroveByUUID(QString::fromLatin1(pt::kDiskPictroveUUID)));

    // The pictures are in place before the channel is added. The third lies two levels down, so it
    // is found only if sub-folders are searched.
    ASSERT_TRUE(disktest::writePicture(pictures.path() + "/first.jpg", Qt::red));
    ASSERT_TRUE(disktest::writePicture(pictures.path() + "/second.png", Qt::green));
    ASSERT_TRUE(disktest::writePicture(pictures.path() + "/trip/deep/third.jpg", Qt::blue));

    GXLog::setSink([](const QString&) {});
    GXChannelManager& channels = host.channels();
    // Declared outside the block so that the slides outlast the playback object, which ends at the
    // closing brace.
    std::vector<GXTerminalContent::Ptr> slides;
    {
        pw::test::RecordedPlayback playback(host.services());
        GXChannelInfo::Ptr info = disktest::diskChannel(pictures.path());
        // The info goes in without an identifier of its own, while the pictrove UUID ties the
        // channel to the plug-in found above.
        info->setUuid(QString());
        info->setPictroveUUID(QString::fromLatin1(pt::kDiskPictroveUUID));
        GXChannel::Ptr channel = channels.addChannelByChannelInfo(info);
        ASSERT_TRUE(channel);

        playback.engine().playContent(channels.firstPlaylist(), channel, nullptr);
        slides = playback.playUntil(3, 120);
    }
    GXLog::setSink(nullptr);

    // Guards the indexing below; more than three slides are acceptable, and only the first three
    // are checked.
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
