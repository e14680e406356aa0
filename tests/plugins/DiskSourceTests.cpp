/*
 * Checks the disk-folder source through the plug-in host, on real folder trees. A test builds a
 * tree under a fresh temporary folder, archives its path into a channel, and asks the source for
 * albums, then for a content list, then for a content. Each answer feeds the next call: an album's
 * userInfo names the sub-folder to list, and a list entry is the file URL from which the content
 * is made. The host and its loaded source are shared between tests, while the folder and channels
 * belong to one test.
 */
#include "DiskTestSupport.h"

#include "PTPictroveUUIDs.h"

#include "plugins/GXPictroveManager.h"
#include "platform/Exif.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <sys/stat.h>

using disktest::diskChannel;
using disktest::fileURL;
using disktest::writePicture;
using disktest::writeText;

namespace {

using SourcePtr = GXPictroveManager::SourcePtr;

// One plug-in host for the whole file, scanning the build's plug-in folder: the
// plug-in is loaded once, as in the application.
GXPictroveManager& host()
{
    // Built on the first call and kept until the process ends, so anything the source remembers
    // between calls is carried from one test into the next.
    static GXPictroveManager manager(QStringList{sourcetest::pluginFolder()}, {});
    return manager;
}

// The lookup can come back empty; SetUp tests for that before a test uses the pointer.
SourcePtr diskSource()
{
    return host().findPictroveByUUID(QString::fromLatin1(pt::kDiskPictroveUUID));
}

// Keeps the order of the albums, so comparing the result checks sorting as well as membership.
std::vector<QString> albumIDs(const std::vector<GXAlbum::Ptr>& albums)
{
    std::vector<QString> ids;
    for (const GXAlbum::Ptr& album : albums)
        ids.push_back(album->albumID());
    return ids;
}

// An entry of another type becomes a marker instead of being dropped: the length stays right and a
// failed comparison shows where the odd entry was.
std::vector<QString> strings(const pw::Array& list)
{
    std::vector<QString> out;
    for (const pw::Value& v : list)
        out.push_back(v.string() ? *v.string() : QStringLiteral("<not a string>"));
    return out;
}

// Googletest makes a new fixture object for each test, so dir and root are new each time, whereas
// source points into the shared host.
class DiskSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = diskSource();
        // A fatal failure in SetUp keeps googletest from running the test body, which is why the
        // tests use source without checking it again.
        ASSERT_TRUE(source) << "disk-source.gxds was not loaded from " << disktest::diskBundlePath().toStdString();
        root = dir.path();
    }

    pw::test::TempDir dir;
    QString root;
    SourcePtr source;
};

} // namespace

TEST_F(DiskSource, IsFoundByTheHostUnderItsIdentity)
{
    // The UUID is written out here because the lookup already used the constant; comparing with
    // the constant again would pass whatever its value was.
    EXPECT_EQ(source->pictroveUUID(), QStringLiteral("2B54D762-01C4-4A51-B801-1A488DC6757F"));
    EXPECT_EQ(source->pictroveName(), QStringLiteral("Folder on Disk"));
    EXPECT_FALSE(source->pictroveDescription().isEmpty());
    EXPECT_FALSE(source->supportsShouldUseCustomLayout());
    EXPECT_FALSE(source->supportsComposedContent());
    EXPECT_FALSE(source->supportsPictroveNameByChannelInfo());
    EXPECT_FALSE(source->supportsShouldPurgeOldDataBeforeImport());
}

TEST_F(DiskSource, AlbumsAreTheTopFolderThenEverySubFolderByName)
{
    // This picture lies directly in the root, which is what earns the top folder an album of its
    // own.
    ASSERT_TRUE(writePicture(root + "/b.jpg"));
    ASSERT_TRUE(writePicture(root + "/zeta/deep/x.jpg"));
    ASSERT_TRUE(writePicture(root + "/alpha/y.png"));
    ASSERT_TRUE(QDir(root).mkpath("empty"));
    ASSERT_TRUE(QDir(root).mkpath(".hidden"));

    const std::vector<GXAlbum::Ptr> albums = source->retrieveAlbums(diskChannel(root), 60);
    // The top folder comes first, then the direct sub-folders by name, with the dot of .hidden
    // sorting before the letters. An empty folder counts, but zeta/deep does not, being one level
    // too far down.
    EXPECT_EQ(albumIDs(albums), (std::vector<QString>{root, root + "/.hidden", root + "/alpha", root + "/empty",
                                                      root + "/zeta"}));
    // Fatal, unlike the check above, because the indexes 0 and 2 used below must exist.
    ASSERT_EQ(albums.size(), 5u);

    const GXAlbum::Ptr& top = albums[0];
    EXPECT_EQ(top->title(), QStringLiteral("Top Folder"));
    EXPECT_EQ(top->description(), "Images in " + root);
    // The missing userInfo is what marks the top folder: a content list for such an album falls
    // back on the channel's own path.
    EXPECT_FALSE(top->userInfo().has_value());
    EXPECT_TRUE(top->url().isEmpty());

    const GXAlbum::Ptr& alpha = albums[2];
    EXPECT_EQ(alpha->title(), QStringLiteral("alpha"));
    EXPECT_TRUE(alpha->description().isNull());
    EXPECT_EQ(alpha->url(), QUrl::fromLocalFile(root + "/alpha/"));
    ASSERT_TRUE(alpha->userInfo().has_value());
    // The cast throws unless the stored type is exactly QString, so a plain C string in the
    // userInfo would fail here too.
    EXPECT_EQ(std::any_cast<QString>(alpha->userInfo()), root + "/alpha");
}

TEST_F(DiskSource, AFolderWithoutPicturesOfItsOwnHasNoTopAlbum)
{
    // A text file is not a picture, so the root holds none of its own and its album is left out.
    ASSERT_TRUE(writeText(root + "/readme.txt"));
    ASSERT_TRUE(writePicture(root + "/one/a.jpg"));
    ASSERT_TRUE(QDir(root).mkpath("two"));
    const std::vector<GXAlbum::Ptr> albums = source->retrieveAlbums(diskChannel(root), 60);
    EXPECT_EQ(albumIDs(albums), (std::vector<QString>{root + "/one", root + "/two"}));
    // Index 1 is the folder "two"; at() throws instead of reading past the end should the list
    // above have come out short.
    EXPECT_TRUE(source->retrieveContentParameterList(diskChannel(root), albums.at(1), 180).empty())
        << "a sub-folder without pictures is an album with no content";
}

TEST_F(DiskSource, ContentListsHoldTheTopPicturesOrEverythingBelowASubFolder)
{
    ASSERT_TRUE(writePicture(root + "/b.jpg"));
    ASSERT_TRUE(writePicture(root + "/A.JPG"));
    ASSERT_TRUE(writePicture(root + "/c.Jpg"));          // neither lower nor upper case: no picture
    ASSERT_TRUE(writeText(root + "/notes.txt"));
    ASSERT_TRUE(writeText(root + "/noextension"));
    // A leading dot does not exclude a picture, neither here nor for the .cache folder below.
    ASSERT_TRUE(writePicture(root + "/.hidden.png"));
    ASSERT_TRUE(writePicture(root + "/trip/day 2/z.jpg"));
    ASSERT_TRUE(writePicture(root + "/trip/a.png"));
    ASSERT_TRUE(writePicture(root + "/trip/day 1/deeper/m.jpg"));
    ASSERT_TRUE(writeText(root + "/trip/day 1/list.txt"));
    ASSERT_TRUE(writePicture(root + "/trip/.cache/t.jpg"));

    GXChannelInfo::Ptr channel = diskChannel(root);
    const std::vector<GXAlbum::Ptr> albums = source->retrieveAlbums(channel, 60);
    ASSERT_EQ(albums.size(), 2u);

    // Of the six files directly in the root three remain: c.Jpg, notes.txt and noextension drop
    // out because of their suffixes. Pictures under trip are not mixed in, as the top album does
    // not descend.
    EXPECT_EQ(strings(source->retrieveContentParameterList(channel, albums[0], 180)),
              (std::vector<QString>{fileURL(root + "/.hidden.png"), fileURL(root + "/A.JPG"), fileURL(root + "/b.jpg")}));
    // A sub-folder is walked to its full depth and the result is ordered by path across the
    // levels, so a.png stands between .cache/t.jpg and day 1/deeper/m.jpg.
    EXPECT_EQ(strings(source->retrieveContentParameterList(channel, albums[1], 180)),
              (std::vector<QString>{fileURL(root + "/trip/.cache/t.jpg"), fileURL(root + "/trip/a.png"),
                                    fileURL(root + "/trip/day 1/deeper/m.jpg"), fileURL(root + "/trip/day 2/z.jpg")}));

    // The host's placeholder album carries no userInfo: it plays the top folder.
    GXAlbum::Ptr placeholder = GXAlbum::album();
    placeholder->setAlbumID("untitled");
    // Three is the count of the top pictures; trip would give four. An album without userInfo and
    // no album at all both mean the top folder, whatever the albumID says.
    EXPECT_EQ(source->retrieveContentParameterList(channel, placeholder, 180).size(), 3u);
    EXPECT_EQ(source->retrieveContentParameterList(channel, nullptr, 180).size(), 3u);
}

TEST_F(DiskSource, SymbolicLinksAndSpecialFilesAreSkippedAtTheTopAndInTheWalk)
{
    // The link targets lie outside the root, so a followed link would add an album or an entry
    // that the expected lists lack.
    pw::test::TempDir elsewhere;
    ASSERT_TRUE(writePicture(elsewhere.path() + "/outside.jpg"));
    ASSERT_TRUE(writePicture(root + "/real.jpg"));
    ASSERT_TRUE(writePicture(root + "/sub/inner.jpg"));
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/outside.jpg", root + "/linked.jpg"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), root + "/linkedfolder"));
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/outside.jpg", root + "/sub/linked.jpg"));
    ASSERT_TRUE(QFile::link(root, root + "/sub/loop")); // a walk that followed it would never end
    // The pipe's name passes the suffix test, so only its file type can rule it out. Opening a
    // pipe to read normally blocks until a writer appears, so it has to be skipped before it is
    // opened.
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "/pipe.jpg").constData(), 0600), 0);

    GXChannelInfo::Ptr channel = diskChannel(root);
    const std::vector<GXAlbum::Ptr> albums = source->retrieveAlbums(channel, 60);
    EXPECT_EQ(albumIDs(albums), (std::vector<QString>{root, root + "/sub"}));
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(strings(source->retrieveContentParameterList(channel, albums[0], 180)),
              (std::vector<QString>{fileURL(root + "/real.jpg")}));
    EXPECT_EQ(strings(source->retrieveContentParameterList(channel, albums[1], 180)),
              (std::vector<QString>{fileURL(root + "/sub/inner.jpg")}));

    // The chosen folder itself may be a link.
    pw::test::TempDir links;
    // Links are refused inside the tree but not as its starting point: through the link the same
    // two albums appear, the top folder and sub.
    ASSERT_TRUE(QFile::link(root, links.path() + "/pictures"));
    EXPECT_EQ(source->retrieveAlbums(diskChannel(links.path() + "/pictures"), 60).size(), 2u);
}

TEST_F(DiskSource, TildePathsUseTheHomeFolder)
{
    // Must stand before HOME is read below, so that the pictures are written to the home folder
    // the source will expand the tilde to.
    pw::test::ScopedHome home;
    const QString pictures = qEnvironmentVariable("HOME") + "/Pictures";
    ASSERT_TRUE(writePicture(pictures + "/p.jpg"));
    GXChannelInfo::Ptr channel = diskChannel("~/Pictures");
    const std::vector<GXAlbum::Ptr> albums = source->retrieveAlbums(channel, 60);
    // The album ID holds the expanded path, not the tilde form that the channel stores.
    EXPECT_EQ(albumIDs(albums), (std::vector<QString>{pictures}));
    EXPECT_EQ(strings(source->retrieveContentParameterList(channel, nullptr, 180)),
              (std::vector<QString>{fileURL(pictures + "/p.jpg")}));
}

TEST_F(DiskSource, ChannelsWithoutUsableSettingsHaveNothing)
{
    // Pictures do exist in the root and in sub, so an empty answer below comes from the settings
    // and not from an empty folder.
    ASSERT_TRUE(writePicture(root + "/a.jpg"));
    ASSERT_TRUE(writePicture(root + "/sub/b.jpg"));
    struct Case {
        const char* name;
        QByteArray userInfo;
    };
    // The cases fail at successive stages: bytes that do not decode, a list where a dictionary is
    // needed, a dictionary without a usable path, and a path that is not an existing folder. The
    // list even contains the valid root, which must not be picked up.
    const std::vector<Case> cases = {
        {"no settings", QByteArray()},
        {"garbage", QByteArray("garbage")},
        {"a list", pw::toBinaryPropertyList(pw::Value(pw::Array{root}))},
        {"no path", PTSettingsArchive::archive({{"playingMethod", 0}})},
        {"path of the wrong type", PTSettingsArchive::archive({{"path", 5}})},
        {"missing folder", PTSettingsArchive::archive({{"path", root + "/gone"}})},
        {"a file as folder", PTSettingsArchive::archive({{"path", root + "/a.jpg"}})},
    };
    // This album names a real folder with a picture in it. With the broken channel below the
    // answer must still be empty: the album's path does not stand in for unreadable settings.
    GXAlbum::Ptr sub = GXAlbum::album();
    sub->setUserInfo(root + "/sub");
    for (const Case& c : cases) {
        GXChannelInfo::Ptr channel = GXChannelInfo::channelInfo();
        channel->setUserInfo(c.userInfo);
        EXPECT_TRUE(source->retrieveAlbums(channel, 60).empty()) << c.name;
        EXPECT_TRUE(source->retrieveContentParameterList(channel, nullptr, 180).empty()) << c.name;
    }
    GXChannelInfo::Ptr broken = GXChannelInfo::channelInfo();
    broken->setUserInfo("garbage");
    EXPECT_TRUE(source->retrieveContentParameterList(broken, sub, 180).empty());
}

TEST_F(DiskSource, RandomOrderIsAPermutationOfTheFolderOrder)
{
    std::vector<QString> expected;
    for (int i = 0; i < 12; ++i) {
        // Padding to two digits makes name order equal creation order; without it p10 would sort
        // before p2 and expected would be wrong.
        const QString path = root + QString::asprintf("/p%02d.png", i);
        ASSERT_TRUE(writePicture(path));
        expected.push_back(fileURL(path));
    }
    // Playing method 1 asks for random order. The test does not demand that the order differs,
    // since a shuffle may by chance return the folder order.
    std::vector<QString> shuffled = strings(source->retrieveContentParameterList(diskChannel(root, 1), nullptr, 180));
    EXPECT_EQ(strings(source->retrieveContentParameterList(diskChannel(root, 0), nullptr, 180)), expected);
    // All paths share one prefix, so sorting restores the folder order; equality then shows that
    // no picture was lost or listed twice.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, expected);
}

TEST_F(DiskSource, ContentCarriesTitleFolderUniqueIDAndExifFacts)
{
    // The spaces in both names show where the source uses encoded text and where it uses plain
    // paths.
    const QString path = root + "/summer trip/IMG 1.jpg";
    ASSERT_TRUE(writePicture(path));
    {
        // Give the picture its taking date.
        QByteArray jpeg = pw::test::readFile(path);
        std::optional<QByteArray> withExif = pw::exif::writeProperties(
            jpeg, pw::Value(pw::Dictionary{{"{Exif}", pw::Dictionary{{"DateTimeOriginal", "2008:05:12 13:45:10"}}}}));
        ASSERT_TRUE(withExif);
        ASSERT_TRUE(pw::test::writeFile(path, *withExif));
    }
    // The root has no picture of its own, so album 0 is "summer trip" and not the top folder.
    const pw::Array list =
        source->retrieveContentParameterList(diskChannel(root), source->retrieveAlbums(diskChannel(root), 60).at(0), 180);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], pw::Value(fileURL(path))) << "parameters for the same picture compare equal";

    GXContent::Ptr content = source->retrieveContent(list[0], 60);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->mainImage());
    // The title keeps the percent-encoding of the file URL, so the space in the name shows as %20.
    EXPECT_EQ(content->title(), QStringLiteral("IMG%201.jpg"));
    EXPECT_EQ(content->uniqueID(), fileURL(path));
    // The link leads to the containing folder, without the trailing slash that an album's url has.
    EXPECT_EQ(content->url(), QUrl::fromLocalFile(root + "/summer trip"));
    EXPECT_EQ(content->description(), QStringLiteral("<YieldToExif>"));
    EXPECT_TRUE(content->exif().dictionary());
    EXPECT_EQ(content->date(), QDateTime(QDate(2008, 5, 12), QTime(13, 45, 10)));
    EXPECT_FALSE(content->userInfo().has_value());
}

TEST_F(DiskSource, ContentOfAPictureWithoutExifHasNoDate)
{
    ASSERT_TRUE(writePicture(root + "/plain.png"));
    GXContent::Ptr content = source->retrieveContent(pw::Value(fileURL(root + "/plain.png")), 60);
    ASSERT_TRUE(content);
    // Without a taking date the date stays invalid; the file's own time is not used in its place.
    EXPECT_FALSE(content->date().isValid());
    EXPECT_TRUE(content->exif().dictionary());
}

TEST_F(DiskSource, ParametersThatAreNoPictureOfOursGiveNoContent)
{
    ASSERT_TRUE(writeText(root + "/broken.jpg", "these bytes are no picture"));
    // In turn: no value, a number, text that is no URL, a URL that is not a file, a file that does
    // not exist, and a file with a picture suffix whose bytes do not decode. Each must give a null
    // content.
    const std::vector<pw::Value> cases = {
        pw::Value(),
        pw::Value(7),
        pw::Value("not a url at all"),
        pw::Value("http://127.0.0.1:9/x.jpg"),
        pw::Value(fileURL(root + "/missing.jpg")),
        pw::Value(fileURL(root + "/broken.jpg")),
    };
    for (const pw::Value& parameter : cases)
        EXPECT_FALSE(source->retrieveContent(parameter, 1)) << parameter.debugString().toStdString();
}
