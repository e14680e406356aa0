// The gallery's objects and index files: the exact index formats, tolerant
// reading of hand-edited files, ids that may not become folder names, stored
// pictures (fitted, upright, properties written back), bytes for a box, and
// album thumbnails.

#include "GalleryTestSupport.h"

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLPhoto.h"
#include "gxaddon/GXLog.h"
#include "platform/Exif.h"
#include "platform/Image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace gallerytest;

namespace {

// Exercises the gallery's object chain, library to channel to album to photo, against real files
// in the folder a GalleryWorld provides. Tests either build objects through makeChannel and
// makeAlbum and compare what lands on disk, or write index files by hand, load them and look at
// the resulting objects. Each level's folder lies inside its parent's, so a photo has a path only
// once it has an album, and picture bytes are written after that link is made. QuietLog collects
// the log lines that some tests check.
const QString kChannelID = QStringLiteral("0D5E2C3B-8A41-4F6E-9B7C-1A2B3C4D5E6F");
const QString kAlbumID = QStringLiteral("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D");
const QString kAlbumID2 = QStringLiteral("B2C3D4E5-F6A7-4B8C-9D0E-1F2A3B4C5D6E");
const QString kPhotoID = QStringLiteral("C3D4E5F6-A7B8-4C9D-8E0F-2A3B4C5D6E7F");
const QString kPhotoID2 = QStringLiteral("D4E5F6A7-B8C9-4DAE-9F10-3B4C5D6E7F80");

// A gallery channel of the world's store, its folder made.
GXPLChannel::Ptr makeChannel(GalleryWorld& world, const QString& id = kChannelID)
{
    // mkpath also makes missing parents and succeeds when the folder is already there, so a test
    // may have made it before.
    QDir().mkpath(world.galleryFolder());
    GXPLChannel::Ptr channel = GXPLChannel::channel();
    channel->setUuid(id);
    channel->setTitle(QStringLiteral("Trips"));
    world.library().addChannel(channel);
    return channel;
}

// Uses albumID as the title too, so a test needing another title sets it afterwards and saves
// again. Callers get the pointer addAlbum hands back, not the local one, and so work with the
// channel's own answer.
GXPLAlbum::Ptr makeAlbum(const GXPLChannel::Ptr& channel, const QString& id, const QString& albumID)
{
    GXPLAlbum::Ptr album = GXPLAlbum::album();
    album->setUuid(id);
    album->setAlbumID(albumID);
    album->setTitle(albumID);
    return channel->addAlbum(album);
}

// Picture and properties are set separately. A test can pass bytes made without properties and
// know that whatever it reads back from the stored file came from the exif argument.
GXContent::Ptr contentWith(const QByteArray& bytes, const pw::Value& exif)
{
    GXContent::Ptr content = GXContent::content();
    content->setMainImage(pw::Image::fromEncoded(bytes));
    content->setExif(exif);
    return content;
}

// Collects log lines for as long as it is in scope. The sink captures this, so the object must
// stay where it was built; the mutex member makes it neither copyable nor movable, which
// guarantees that. The sink is shared by the whole process and is reset to nullptr at the end
// rather than to its predecessor, so nesting two of these would end the outer one's collecting
// early.
struct QuietLog {
    QuietLog()
    {
        GXLog::setSink([this](const QString& line) {
            // Lines may arrive from another thread while a test reads them, so both sides take the
            // lock.
            std::lock_guard lock(m);
            lines << line;
        });
    }
    ~QuietLog() { GXLog::setSink(nullptr); }
    QStringList all()
    {
        // The returned copy is made before the guard is released, so the caller holds a list that
        // later log lines can't change.
        std::lock_guard lock(m);
        return lines;
    }
    std::mutex m;
    QStringList lines;
};

} // namespace

TEST(GalleryIndex, FilesAreWrittenInTheirExactFormat)
{
    GalleryWorld world;
    GXPLChannel::Ptr channel = makeChannel(world);
    channel->setChecked(true);
    // An ampersand and double quotes can't stand unescaped in a double-quoted attribute, so this
    // text shows that the writer escapes both.
    channel->setDescription(QStringLiteral("sea & \"sun\""));
    GXPLAlbum::Ptr album = makeAlbum(channel, kAlbumID, QStringLiteral("src-1"));
    album->setTitle(QStringLiteral("Été"));
    // addAlbum wrote the index while the title was still src-1, so it takes another save to bring
    // the new title to disk.
    channel->saveAlbums();
    GXPLPhoto::Ptr photo = GXPLPhoto::photo();
    photo->setUuid(kPhotoID);
    photo->setTitle(QStringLiteral("<b>Beach</b>"));
    photo->setPid(QStringLiteral("p1"));
    // No savePhotos follows: the photos.xml compared below has to appear without the test asking
    // for it.
    album->addPhoto(photo);
    ASSERT_TRUE(world.library().saveChannels());

    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Whole files are compared, so attribute order, the lack of whitespace between elements and
    // the missing final newline are all part of the format. Changing any of them fails here even
    // if the XML means the same.
    EXPECT_EQ(pw::test::readFile(world.galleryFolder() + "/channels.xml"),
              header + "<channels><channel id=\"" + kChannelID.toUtf8() +
                  "\" title=\"Trips\" checked=\"Y\" description=\"sea &amp; &quot;sun&quot;\"/></channels>");
    // checked and description were never set on this album, yet both are written, as N and as an
    // empty string. An unset value does not drop its attribute.
    EXPECT_EQ(pw::test::readFile(channel->path() + "/albums.xml"),
              header + "<albums><album id=\"" + kAlbumID.toUtf8() + "\" albumID=\"src-1\" title=\"" +
                  QStringLiteral("Été").toUtf8() + "\" checked=\"N\" description=\"\"/></albums>");
    EXPECT_EQ(pw::test::readFile(album->path() + "/photos.xml"),
              header + "<photos><photo id=\"" + kPhotoID.toUtf8() +
                  "\" title=\"&lt;b&gt;Beach&lt;/b&gt;\" description=\"\" pid=\"p1\"/></photos>");
}

TEST(GalleryIndex, ReadingTakesAttributesAsWrittenAndOnlyExactlyYIsChecked)
{
    GalleryWorld world;
    QDir().mkpath(world.galleryFolder());
    const QByteArray id = kChannelID.toUtf8();
    const QByteArray other = kAlbumID.toUtf8();
    // The file has no XML declaration and carries a comment and loose text between the entries;
    // neither may hide the second channel. The first entry also lacks a description.
    ASSERT_TRUE(pw::test::writeFile(world.galleryFolder() + "/channels.xml",
                                    "<channels><channel id=\"" + id + "\" title=\"A\" checked=\"y\"/>"
                                    "<!-- hand edit --> text <channel id=\"" + other +
                                    "\" title=\"B\" checked=\"Y\" description=\"d\"/></channels>"));
    world.library().loadChannels();
    const auto channels = world.library().channels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]->title(), QStringLiteral("A"));
    EXPECT_FALSE(channels[0]->checked()) << "\"y\" is not \"Y\"";
    // isNull is stricter than isEmpty: an attribute written as an empty string is a different case
    // from one that is absent.
    EXPECT_TRUE(channels[0]->description().isNull()) << "a missing attribute gives no value";
    EXPECT_TRUE(channels[1]->checked());
    EXPECT_EQ(channels[1]->description(), QStringLiteral("d"));
    EXPECT_TRUE(channels[0]->albums().empty()) << "no albums.xml: no albums";
    // The path is put together by hand because path() makes the folder as a side effect. The
    // existence check has to come before the first call of path(), or it would find the folder
    // that call made.
    const QString folder = world.galleryFolder() + "/" + kChannelID;
    EXPECT_FALSE(QFileInfo::exists(folder)) << "reading an index makes no folder";
    EXPECT_EQ(channels[0]->path(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "asking its path made its folder";
}

TEST(GalleryIndex, AMalformedIndexIsRepairedByTheTolerantParse)
{
    GalleryWorld world;
    QDir().mkpath(world.galleryFolder());
    // Unclosed root, a stray ampersand, an unquoted attribute.
    ASSERT_TRUE(pw::test::writeFile(world.galleryFolder() + "/channels.xml",
                                    "<?xml version=\"1.0\"?><channels><channel id=\"" + kChannelID.toUtf8() +
                                        "\" title=\"Rock & Roll\" checked=Y>"));
    QuietLog log;
    world.library().loadChannels();
    const auto channels = world.library().channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0]->uuid(), kChannelID);
    // Only the two ends of the title are checked. What the parser makes of the stray ampersand
    // between them is left open, so a different repair does not break the test.
    EXPECT_TRUE(channels[0]->title().startsWith("Rock")) << channels[0]->title().toStdString();
    EXPECT_TRUE(channels[0]->title().endsWith("Roll")) << channels[0]->title().toStdString();
}

TEST(GalleryIndex, AnUnreadableIndexLeavesTheListAsItWas)
{
    GalleryWorld world;
    QDir().mkpath(world.galleryFolder());
    // The explicit length of 10 is needed because the data starts with a zero byte; built from the
    // plain literal, the array would end there and the file would be empty.
    ASSERT_TRUE(pw::test::writeFile(world.galleryFolder() + "/channels.xml", QByteArray("\x00\x01 not xml", 10)));
    QuietLog log;
    world.library().loadChannels();
    // No channel was added before the load, so a list left as it was is an empty one.
    EXPECT_TRUE(world.library().channels().empty());
}

TEST(GalleryIndex, OnlyIdsOfUUIDFormBecomeFolderNames)
{
    // Removing an object deletes the folder its id names: an empty id would be
    // the gallery folder itself, "../x" a folder outside it.
    GalleryWorld world;
    QDir().mkpath(world.galleryFolder());
    pw::test::TempDir outside;
    ASSERT_TRUE(pw::test::writeFile(outside.file("keep/precious.txt"), "mine"));
    const QString escape = QStringLiteral("../../") + QDir(world.galleryFolder()).relativeFilePath(outside.file("keep"));
    // The null string stands for a missing attribute, the next for an empty one. The last three
    // come close to the 36-character form: 35 characters, 37 characters, and the right length with
    // underscores where the hyphens belong. A check of length or of hex digits alone would let
    // some of these through.
    const std::vector<QString> badIDs = {QString(), "", ".", "..", escape, "a/b", kChannelID + "/..",
                                         kChannelID.left(35), kChannelID + "0", "0D5E2C3B_8A41_4F6E_9B7C_1A2B3C4D5E6F"};
    QByteArray xml = "<channels>";
    // isNull, not isEmpty, picks the branch: QString() yields an entry with no id attribute at
    // all, while "" yields id="". Both must be refused.
    for (const QString& id : badIDs)
        xml += id.isNull() ? QByteArray("<channel title=\"no id\"/>")
                           : "<channel id=\"" + id.toUtf8() + "\" title=\"bad\"/>";
    // The good entry comes last, so it loads only if the refused ones before it are skipped
    // without ending the read. Its lower-case id shows that either case is accepted.
    xml += "<channel id=\"" + kChannelID.toLower().toUtf8() + "\" title=\"good\"/></channels>";
    ASSERT_TRUE(pw::test::writeFile(world.galleryFolder() + "/channels.xml", xml));
    QuietLog log;
    world.library().loadChannels();
    const auto channels = world.library().channels();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0]->title(), QStringLiteral("good"));

    // The same holds for albums and photos.
    const QString folder = channels[0]->path();
    // The folder comes from the channel instead of from kChannelID, because this channel's id was
    // written in lower case and a file system may tell the two spellings apart.
    ASSERT_TRUE(pw::test::writeFile(folder + "/albums.xml",
                                    "<albums><album id=\"..\" albumID=\"x\"/><album id=\"\" albumID=\"y\"/><album id=\"" +
                                        kAlbumID.toUtf8() + "\" albumID=\"z\"/></albums>"));
    ASSERT_TRUE(pw::test::writeFile(folder + "/" + kAlbumID + "/photos.xml",
                                    "<photos><photo id=\"../../../x\" pid=\"1\"/><photo id=\"" + kPhotoID.toUtf8() +
                                        "\" pid=\"2\"/></photos>"));
    // albums.xml was put in place after the channel had been loaded, so the albums are read again
    // explicitly.
    channels[0]->loadAlbums();
    ASSERT_EQ(channels[0]->albums().size(), 1u);
    EXPECT_EQ(channels[0]->albums()[0]->albumID(), QStringLiteral("z"));
    ASSERT_EQ(channels[0]->albums()[0]->photos().size(), 1u);

    // This removal deletes files for real. The two checks after it show that it reached neither up
    // to the gallery folder nor out to the neighbouring temporary folder.
    world.library().removeChannel(channels[0]);
    EXPECT_TRUE(world.library().channels().empty());
    EXPECT_TRUE(QFileInfo(world.galleryFolder()).isDir()) << "the gallery folder survives";
    EXPECT_EQ(pw::test::readFile(outside.file("keep/precious.txt")), QByteArray("mine"));
}

TEST(GalleryIndex, DuplicateAlbumsLoadOnceAndTheIndexIsRewrittenOnce)
{
    GalleryWorld world;
    GXPLChannel::Ptr channel = makeChannel(world);
    const QString file = channel->path() + "/albums.xml";
    // The two ids differ, so the entries name separate folders; it is the shared albumID alone
    // that makes the second a duplicate. The first in file order wins.
    const QByteArray original = "<albums><album id=\"" + kAlbumID.toUtf8() + "\" albumID=\"same\" title=\"first\"/>"
                                "<album id=\"" + kAlbumID2.toUtf8() + "\" albumID=\"same\" title=\"second\"/></albums>";
    ASSERT_TRUE(pw::test::writeFile(file, original));
    channel->loadAlbums();
    ASSERT_EQ(channel->albums().size(), 1u);
    EXPECT_EQ(channel->albums()[0]->title(), QStringLiteral("first"));
    const QByteArray rewritten = pw::test::readFile(file);
    EXPECT_TRUE(rewritten.contains("first"));
    EXPECT_FALSE(rewritten.contains("second")) << "the file is rewritten without the dropped album";

    // Without duplicates the file is left exactly as it is.
    const QByteArray clean = "<albums><album id=\"" + kAlbumID.toUtf8() + "\" albumID=\"a\"/>"
                             "<album id=\"" + kAlbumID2.toUtf8() + "\" albumID=\"b\"/></albums>";
    // These entries leave out title, checked and description, which the writer always puts in as
    // the exact-format test shows. Any save would therefore change the bytes, so equality below
    // proves that nothing was written.
    ASSERT_TRUE(pw::test::writeFile(file, clean));
    channel->loadAlbums();
    EXPECT_EQ(channel->albums().size(), 2u);
    EXPECT_EQ(pw::test::readFile(file), clean);
}

TEST(GalleryIndex, DuplicatePhotosLoadBothButAddingAHeldPidChangesNothing)
{
    GalleryWorld world;
    GXPLChannel::Ptr channel = makeChannel(world);
    GXPLAlbum::Ptr album = makeAlbum(channel, kAlbumID, "a");
    // Unlike a repeated albumID, a repeated pid does not drop an entry on loading: the two ids
    // name different files, so both pictures stay reachable.
    ASSERT_TRUE(pw::test::writeFile(album->path() + "/photos.xml",
                                    "<photos><photo id=\"" + kPhotoID.toUtf8() + "\" pid=\"same\"/><photo id=\"" +
                                        kPhotoID2.toUtf8() + "\" pid=\"same\"/></photos>"));
    album->loadPhotos();
    ASSERT_EQ(album->photoCount(), 2);

    QuietLog log;
    GXPLPhoto::Ptr again = GXPLPhoto::photo();
    again->setPid(QStringLiteral("same"));
    // addPhoto answers with the photo already held, the first one carrying that pid, and leaves
    // the new object out. Callers must go on with the returned pointer, not with the one they
    // passed.
    EXPECT_EQ(album->addPhoto(again), album->photos()[0]);
    EXPECT_EQ(album->photoCount(), 2);
    EXPECT_TRUE(log.all().join('\n').contains("The photo exists"));
}

TEST(GalleryIndex, AnEmptyPidNeverMatchesAnotherPhoto)
{
    GalleryWorld world;
    GXPLChannel::Ptr channel = makeChannel(world);
    GXPLAlbum::Ptr album = makeAlbum(channel, kAlbumID, "a");
    GXPLPhoto::Ptr first = GXPLPhoto::photo();
    album->addPhoto(first);
    // The album now holds a photo without a pid, so a plain comparison would find it for an empty
    // search. Both the null and the empty string must find nothing, otherwise the second photo
    // below would be taken for the first.
    EXPECT_EQ(album->findPhotoByPhotoID(QString()), nullptr);
    EXPECT_EQ(album->findPhotoByPhotoID(QStringLiteral("")), nullptr);
    GXPLPhoto::Ptr second = GXPLPhoto::photo();
    EXPECT_EQ(album->addPhoto(second), second) << "two contents without an ID are two photos";
    EXPECT_EQ(album->photoCount(), 2);
}

TEST(GalleryIndex, AFailedIndexWriteIsLoggedAndReported)
{
    GalleryWorld world;
    GXPLChannel::Ptr channel = makeChannel(world);
    GXPLAlbum::Ptr album = makeAlbum(channel, kAlbumID, "a");
    // A folder where the index should be: the write cannot replace it.
    QDir().mkpath(album->path() + "/photos.xml");
    // mkpath can't make a folder where a file already stands, so the index has to go first. The
    // assertion two lines on stops the test if that setup failed, since the save would then
    // succeed for the wrong reason.
    QFile::remove(channel->path() + "/albums.xml"); // written by addAlbum
    QDir().mkpath(channel->path() + "/albums.xml");
    ASSERT_TRUE(QFileInfo(channel->path() + "/albums.xml").isDir());
    QDir().mkpath(world.galleryFolder() + "/channels.xml");
    QuietLog log;
    // Each of the three levels has its own save, and each must both return false and name its file
    // in the log; one level's message does not stand in for another's.
    EXPECT_FALSE(album->savePhotos());
    EXPECT_FALSE(channel->saveAlbums());
    EXPECT_FALSE(world.library().saveChannels());
    const QString lines = log.all().join('\n');
    EXPECT_TRUE(lines.contains("channels.xml")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("photos.xml")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("albums.xml")) << lines.toStdString();
}

// An album "a" of a gallery channel, with the photo files of its photos.
class GalleryPhotoFile : public ::testing::Test {
protected:
    // A new photo of the album, not yet in its list.
    GXPLPhoto::Ptr photoInAlbum()
    {
        // Setting the album is enough to give the photo a path. Because addPhoto is not called, no
        // index entry arises and no pid comparison can swap the object for another.
        GXPLPhoto::Ptr photo = GXPLPhoto::photo();
        photo->setAlbum(album);
        return photo;
    }

    // The order of these members matters: they are initialised from top to bottom, and each
    // initialiser uses the one above. GoogleTest builds a new fixture for each test, so no files
    // carry over.
    GalleryWorld world;
    GXPLChannel::Ptr channel = makeChannel(world);
    GXPLAlbum::Ptr album = makeAlbum(channel, kAlbumID, "a");
};

TEST_F(GalleryPhotoFile, AContentPictureIsStoredFittedUprightWithItsPropertiesWrittenBack)
{
    // An orientation of 0 means that no Orientation key is set at all, and tiff says whether the
    // {TIFF} dictionary is present with its own copy of the value.
    struct Case {
        const char* name;
        QSize stored;
        int orientation;
        bool tiff;
        QSize expected;
    };
    // Turning comes into the expected size before fitting. A 3000x2000 picture with orientation 6
    // stands upright as 2000x3000, and bringing the long side to 1920 scales by 0.64, giving
    // 1280x1920. Without a turn, 2400x1200 scales by 0.8 to 1920x960. The 1024x768 picture already
    // fits and is not enlarged.
    const Case cases[] = {
        {"turned, large", QSize(3000, 2000), 6, true, QSize(1280, 1920)},
        {"turned, no TIFF orientation", QSize(3000, 2000), 8, false, QSize(1280, 1920)},
        {"upright, small", QSize(1024, 768), 1, true, QSize(1024, 768)},
        {"no orientation", QSize(2400, 1200), 0, false, QSize(1920, 960)},
    };
    for (const Case& c : cases) {
        pw::Dictionary exif{{"{Exif}", pw::Dictionary{{"DateTimeOriginal", "2008:07:14 10:20:30"}}}};
        if (c.orientation)
            exif["Orientation"] = c.orientation;
        if (c.tiff)
            exif["{TIFF}"] = pw::Dictionary{{"Orientation", c.orientation}, {"Model", "K-200"}};
        const pw::Value properties = exif;
        GXContent::Ptr content = contentWith(quarteredJpeg(c.stored), properties);

        GXPLPhoto::Ptr photo = photoInAlbum();
        ASSERT_TRUE(photo->saveImageFromContent(content)) << c.name;
        const pw::Image::Ptr stored = photo->image();
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(stored->pixelSize(), c.expected) << c.name;
        const pw::Value& read = stored->properties();
        // Once the pixels themselves are turned, the orientation must read 1, or a viewer would
        // turn the picture a second time. The stored width and height must likewise describe the
        // new pixels, not the 3000x2000 original.
        if (c.orientation > 1) {
            EXPECT_EQ(read.integerForKey("Orientation"), 1) << c.name;
            EXPECT_EQ(read.integerForKey("PixelWidth"), c.expected.width()) << c.name;
            EXPECT_EQ(read.integerForKey("PixelHeight"), c.expected.height()) << c.name;
            // Upright: the top-left quarter of a picture turned by 6 was its bottom-left (blue).
            const QImage pixels = stored->decoded();
            // Sampled a few pixels inside the corner and compared with a threshold, because JPEG
            // does not keep colours exactly.
            const QColor corner = pixels.pixelColor(5, 5);
            if (c.orientation == 6) {
                EXPECT_GT(corner.blue(), 200) << c.name;
            }
        } else if (c.orientation == 1) {
            EXPECT_EQ(read.integerForKey("Orientation"), 1) << c.name;
        }
        if (c.tiff) {
            const pw::Dictionary* tiff = read.dictionaryForKey("{TIFF}");
            ASSERT_TRUE(tiff) << c.name;
            // Orientation is held in two places and both must agree: the case with 6 has to read 1
            // here as well, and the case with 1 stays 1. Model shows that the dictionary is
            // updated in place rather than replaced.
            EXPECT_EQ(pw::Value(*tiff).integerForKey("Orientation"), c.orientation > 1 ? 1 : c.orientation) << c.name;
            EXPECT_EQ(pw::Value(*tiff).stringForKey("Model"), QStringLiteral("K-200")) << c.name;
        }
        const pw::Dictionary* exifRead = read.dictionaryForKey("{Exif}");
        ASSERT_TRUE(exifRead) << c.name;
        // Checked for every case, turned or not: data unrelated to size or orientation must
        // survive the rewriting.
        EXPECT_EQ(pw::Value(*exifRead).stringForKey("DateTimeOriginal"), QStringLiteral("2008:07:14 10:20:30"));
    }
}

TEST_F(GalleryPhotoFile, AFinishedSlideIsStoredAtItsSizeWithoutProperties)
{
    GXPLPhoto::Ptr photo = photoInAlbum();
    QImage slide(800, 480, QImage::Format_RGB32);
    slide.fill(Qt::green);
    ASSERT_TRUE(photo->saveImage(slide));
    const pw::Image::Ptr stored = photo->image();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelSize(), QSize(800, 480));
    EXPECT_FALSE(stored->properties().dictionaryForKey("{Exif}"));
    // integerForKey has to give 0 here, so a slide is stored without any orientation to apply.
    EXPECT_FALSE(stored->properties().integerForKey("Orientation"));
}

TEST_F(GalleryPhotoFile, NothingToWriteOrAFailedWriteAnswersNo)
{
    GXPLPhoto::Ptr photo = photoInAlbum();
    QuietLog log;
    EXPECT_FALSE(photo->saveImageFromContent(GXContent::content())) << "no picture";
    EXPECT_FALSE(photo->saveImageFromContent(nullptr));
    // Neither refused call may leave an empty or partial file behind, since a file at this path
    // would make the photo look stored.
    EXPECT_FALSE(QFileInfo::exists(photo->path()));

    QDir().mkpath(photo->path()); // a folder in the file's place
    EXPECT_FALSE(photo->saveImageFromContent(contentWith(jpeg(QSize(40, 30)), {})));
    EXPECT_FALSE(photo->saveImage(QImage(QSize(40, 30), QImage::Format_RGB32)));
    // The message has to contain the photo's uuid, so that a failure can be traced to one picture.
    EXPECT_TRUE(log.all().join('\n').contains(photo->uuid()));

    // Without setAlbum there is no folder to build a path from. Saving must then refuse, rather
    // than write to an empty path.
    GXPLPhoto::Ptr outside = GXPLPhoto::photo();
    EXPECT_TRUE(outside->path().isEmpty()) << "a photo outside an album has no path";
    EXPECT_FALSE(outside->saveImage(QImage(QSize(4, 3), QImage::Format_RGB32)));
}

TEST_F(GalleryPhotoFile, BytesForABoxAreTheStoredOnesWhenThePictureFits)
{
    struct Case {
        QSize stored;
        bool unchanged;
        QSize expected;
    };
    // The limit is strict. With a 960 box, 959x700 is handed out byte for byte, while 960x700
    // touches the box and is encoded anew at the same size. 1920x1280 is halved to 960x640. The
    // last row shows that the height counts as much as the width.
    const Case cases[] = {
        {QSize(959, 700), true, QSize(959, 700)},
        {QSize(960, 700), false, QSize(960, 700)},
        {QSize(1920, 1280), false, QSize(960, 640)},
        {QSize(700, 960), false, QSize(700, 960)},
    };
    for (const Case& c : cases) {
        GXPLPhoto::Ptr photo = photoInAlbum();
        const QByteArray bytes =
            jpeg(c.stored, Qt::blue, pw::Dictionary{{"{TIFF}", pw::Dictionary{{"Model", "K"}}}}, 60);
        ASSERT_TRUE(photo->writeImageData(bytes));
        const QByteArray out = photo->imageDataForResolution(QSizeF(960, 960));
        // Compares two booleans, so it fails both when bytes that should pass through were encoded
        // again and when bytes that should be encoded anew came back untouched.
        EXPECT_EQ(out == bytes, c.unchanged) << c.stored.width() << "x" << c.stored.height();
        const pw::Image::Ptr image = pw::Image::fromEncoded(out);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelSize(), c.expected);
        EXPECT_TRUE(image->properties().dictionaryForKey("{TIFF}")) << "properties travel along";
    }
    GXPLPhoto::Ptr missing = photoInAlbum();
    // A photo whose file is not there gives an empty array, so callers have to test for that
    // before decoding.
    EXPECT_TRUE(missing->imageDataForResolution(QSizeF(960, 960)).isEmpty());
}

TEST(GalleryThumbnail, AnAlbumTakesItsThumbnailFromTheFirstReadablePhotoAndRemakesItAfterARemoval)
{
    GalleryWorld world;
    GXPLChannel::Ptr channel = makeChannel(world);
    GXPLAlbum::Ptr album = makeAlbum(channel, kAlbumID, "a");
    const auto cover = GXPLAlbum::defaultCoverImage();
    // The pointers are compared, not the pixels: an album without pictures hands out the one
    // shared default cover, which lets callers recognise it.
    EXPECT_EQ(album->getThumbnail(), cover);
    EXPECT_EQ(channel->getThumbnail(), cover) << "a channel whose albums are empty shows the default cover";

    GXPLPhoto::Ptr missing = GXPLPhoto::photo();
    // It stands first in the list, so the thumbnail code has to step over a photo it can't read
    // instead of falling back to the cover.
    album->addPhoto(missing); // no file
    GXPLPhoto::Ptr red = GXPLPhoto::photo();
    red->setPid("red");
    album->addPhoto(red);
    // The bytes follow addPhoto because the photo needs its album before it has a path to write
    // to.
    ASSERT_TRUE(red->writeImageData(jpeg(QSize(300, 100), Qt::red)));
    GXPLPhoto::Ptr green = GXPLPhoto::photo();
    green->setPid("green");
    album->addPhoto(green);
    ASSERT_TRUE(green->writeImageData(jpeg(QSize(100, 300), Qt::green)));

    const auto thumb = album->getThumbnail();
    ASSERT_NE(thumb, cover);
    // The source is 300x100, yet the thumbnail is square: the 3:1 shape is not kept. The middle
    // pixel is sampled, well away from the edges.
    EXPECT_EQ(thumb->size(), QSize(66, 66));
    EXPECT_GT(thumb->pixelColor(33, 33).red(), 200);
    // The same pointer shows that the thumbnail is kept after the first request. That is why a
    // removal has to discard it, as the next step checks.
    EXPECT_EQ(album->getThumbnail(), thumb) << "made once";
    EXPECT_EQ(channel->getThumbnail(), thumb);

    // Red was the source of the kept thumbnail. After its removal the unreadable photo is still
    // first, so green is the next one that can be used.
    world.library().removePhoto(red);
    const auto again = album->getThumbnail();
    ASSERT_NE(again, cover);
    EXPECT_GT(again->pixelColor(33, 33).green(), 200);
    EXPECT_LT(again->pixelColor(33, 33).red(), 80);
}

// The smallest index files that made one removal delete another's pictures,
// or made reading create folders: a second entry naming a folder or file that
// an earlier one names is dropped (logged), whatever its case, and reading
// makes no folder at all.
TEST(GalleryIndex, EntriesSharingAFolderOrFileLoadOnceAndReadingMakesNoFolder)
{
    const QByteArray channel = kChannelID.toUtf8();
    const QByteArray albumA = kAlbumID.toUtf8();
    const QByteArray albumB = kAlbumID2.toUtf8();
    const QByteArray photo = kPhotoID.toUtf8();
    const QByteArray otherChannel = "E5F6A7B8-C9D0-4E1F-8A2B-4C5D6E7F8091";
    // An empty albums or photos value means that file is not written, and a null logged value
    // means the log is not checked.
    struct Case {
        const char* name;
        QByteArray channels, albums, photos; // albums.xml of the first channel, photos.xml of album A
        size_t channelCount, albumCount;
        int photoCount;
        const char* logged;
    };
    // Ids that differ only in case count as one, because on a file system that ignores case they
    // name the same folder or file. The album rows separate two reasons for a drop: a shared
    // folder with different albumIDs, and a shared albumID with different folders. In the repeated
    // row, 50 equal entries leave one photo and 49 skipped, reported in a single line.
    const Case cases[] = {
        {"two channels, one folder",
         "<channels><channel id=\"" + channel + "\" title=\"1\"/><channel id=\"" + channel.toLower() +
             "\" title=\"2\"/></channels>",
         {}, {}, 1, 0, 0, "skipped 1 gallery channels"},
        {"two albums, one folder",
         "<channels><channel id=\"" + channel + "\"/></channels>",
         "<albums><album id=\"" + albumA + "\" albumID=\"a\"/><album id=\"" + albumA.toLower() +
             "\" albumID=\"b\"/></albums>",
         "<photos><photo id=\"" + photo + "\" pid=\"1\"/></photos>", 1, 1, 1, "skipped 1 gallery albums"},
        {"two albums, one albumID",
         "<channels><channel id=\"" + channel + "\"/></channels>",
         "<albums><album id=\"" + albumA + "\" albumID=\"a\"/><album id=\"" + albumB + "\" albumID=\"a\"/></albums>",
         {}, 1, 1, 0, "and 1 repeating an albumID"},
        {"two photos, one file",
         "<channels><channel id=\"" + channel + "\"/></channels>",
         "<albums><album id=\"" + albumA + "\" albumID=\"a\"/></albums>",
         "<photos><photo id=\"" + photo + "\" pid=\"1\"/><photo id=\"" + photo.toLower() + "\" pid=\"2\"/></photos>",
         1, 1, 1, "skipped 1 gallery photos"},
        {"one photo file named many times (logged once)",
         "<channels><channel id=\"" + channel + "\"/></channels>",
         "<albums><album id=\"" + albumA + "\" albumID=\"a\"/></albums>",
         "<photos>" + QByteArray("<photo id=\"" + photo + "\"/>").repeated(50) + "</photos>", 1, 1, 1,
         "skipped 49 gallery photos"},
        {"channels and albums whose folders are not there",
         "<channels><channel id=\"" + channel + "\"/><channel id=\"" + otherChannel + "\"/></channels>",
         "<albums><album id=\"" + albumA + "\" albumID=\"a\"/><album id=\"" + albumB + "\" albumID=\"b\"/></albums>",
         {}, 2, 2, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GalleryWorld world;
        const QString root = world.galleryFolder();
        ASSERT_TRUE(pw::test::writeFile(root + "/channels.xml", c.channels));
        if (!c.albums.isEmpty()) {
            ASSERT_TRUE(pw::test::writeFile(root + "/" + kChannelID + "/albums.xml", c.albums));
        }
        if (!c.photos.isEmpty()) {
            ASSERT_TRUE(pw::test::writeFile(root + "/" + kChannelID + "/" + kAlbumID + "/photos.xml", c.photos));
        }
        // Taken after the index files are in place, because writing them brings folders of its
        // own. Only what reading adds can differ from this list.
        const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QuietLog log;

        world.library().loadChannels();
        const auto channels = world.library().channels();
        // An assertion rather than an expectation, since the lines below index the first channel.
        ASSERT_EQ(channels.size(), c.channelCount);
        if (c.albums.isEmpty()) {
            EXPECT_EQ(channels[0]->title(), QStringLiteral("1")) << "the first entry is kept";
        }
        EXPECT_EQ(channels[0]->albums().size(), c.albumCount);
        // Asking for the count goes down to the photos, so by the folder checks below all three
        // levels have been read.
        EXPECT_EQ(channels[0]->photoCount(), c.photoCount);
        if (c.logged) {
            EXPECT_TRUE(log.all().join('\n').contains(c.logged)) << log.all().join('\n').toStdString();
            EXPECT_EQ(log.all().filter("skipped").size(), 1) << "one line per file";
        }
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before) << "no folder was made";
        // The list above covers only the top of the gallery folder. These checks look one level
        // deeper, at albums that are listed in the index but have no folder.
        if (c.albumCount == 2) {
            EXPECT_FALSE(QFileInfo::exists(root + "/" + kChannelID + "/" + kAlbumID));
            EXPECT_FALSE(QFileInfo::exists(root + "/" + kChannelID + "/" + kAlbumID2));
        }
    }
}

// Removing an album that a second entry also named used to take the other's
// pictures with it; now the second entry does not load and leaves the index.
TEST(GalleryIndex, AnAlbumListedTwiceUnderAnotherAlbumIDLoadsOnceWithItsPictures)
{
    GalleryWorld world;
    GXPLChannel::Ptr channel = makeChannel(world);
    // Its own albumID differs from the one added below, so the albumID comparison can't catch the
    // second entry; the shared folder name, in another case, has to.
    GXPLAlbum::Ptr keep = makeAlbum(channel, kAlbumID2, "keep");
    GXPLPhoto::Ptr kept = GXPLPhoto::photo();
    kept->setPid("kept");
    keep->addPhoto(kept);
    ASSERT_TRUE(kept->writeImageData(jpeg(QSize(20, 20))));
    // A hand-edited index lists the kept album's folder again under a new albumID.
    const QByteArray albums = pw::test::readFile(channel->path() + "/albums.xml")
                                  .replace("</albums>", "<album id=\"" + kAlbumID2.toLower().toUtf8() +
                                                            "\" albumID=\"other\"/></albums>");
    ASSERT_TRUE(pw::test::writeFile(channel->path() + "/albums.xml", albums));
    QuietLog log;
    channel->loadAlbums();
    // The checks from here on go through the channel's list instead of keep, because loading may
    // have put new objects in place of the earlier ones.
    ASSERT_EQ(channel->albums().size(), 1u);
    EXPECT_FALSE(pw::test::readFile(channel->path() + "/albums.xml").contains("other"))
        << "the index is written without the second entry";
    EXPECT_EQ(channel->photoCount(), 1);
    // The picture itself must still be on disk: dropping the second entry takes away a line of the
    // index, not the folder both entries name.
    EXPECT_TRUE(channel->albums()[0]->photos()[0]->hasFile());
}
