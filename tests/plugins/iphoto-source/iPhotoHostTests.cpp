// iphoto-source through the real host: the plug-in host loads the built
// iphoto-source.gxds, a library channel plays to a recording display in
// virtual time, and My Gallery downloads it with its event and its album of
// the same number kept apart.

#include "iPhotoTestSupport.h"

#include "../SourceHostTestSupport.h"

#include <map>

using namespace iphototest;

namespace {

class IPhotoInHost : public sourcetest::SourceInHost {
protected:
    void SetUp() override
    {
        library = makeLibrary(folder.path());
        ASSERT_FALSE(library.isEmpty());
        ASSERT_NO_FATAL_FAILURE(startHost(kService));
    }

    GXChannel::Ptr addChannel(pw::Dictionary settings)
    {
        settings["libraryPath"] = library;
        return SourceInHost::addChannel(channel(settings));
    }

    pw::test::TempDir folder;
    QString library;
};

} // namespace

TEST_F(IPhotoInHost, AnEventChannelPlaysItsPhotosToADisplay)
{
    GXChannel::Ptr holiday = addChannel({{"eventCheckMode", 1}, {"eventIDs", pw::Array{3}}, {"albumCheckMode", 1}});
    ASSERT_TRUE(holiday);
    const std::vector<GXTerminalContent::Ptr> slides = play(holiday, 2);
    ASSERT_GE(slides.size(), 2u);
    EXPECT_EQ(slides[0]->title(), QStringLiteral("Beach"));
    EXPECT_EQ(slides[1]->title(), QStringLiteral("Hotel room"));
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(slides[i]->mainImage()) << i;
}

TEST_F(IPhotoInHost, MyGalleryKeepsAnEventAndAnAlbumOfTheSameNumberApart)
{
    pw::test::TempDir gallery;
    useGalleryFolder(gallery.path());
    // Event 7 holds the train, album 7 the beach and the hotel room.
    GXChannel::Ptr sevens = addChannel({{"eventCheckMode", 1}, {"eventIDs", pw::Array{7}},
                                        {"albumCheckMode", 1}, {"albumIDs", pw::Array{7}}});
    ASSERT_TRUE(sevens);

    ASSERT_TRUE(download(sevens));

    GXPLChannel::Ptr stored = host->gallery().findChannelByUUID(sevens->uuid());
    ASSERT_TRUE(stored);
    std::map<QString, QStringList> photos;
    for (const GXPLAlbum::Ptr& album : stored->albums()) {
        for (const GXPLPhoto::Ptr& photo : album->photos())
            photos[album->title()] << photo->pid();
    }
    EXPECT_EQ(photos, (std::map<QString, QStringList>{
                          {"Trains %@ %n", {"5E1C0A9B-0103-4000-8000-000000000103"}},
                          {"Favourites", {"5E1C0A9B-0102-4000-8000-000000000102", "5E1C0A9B-0101-4000-8000-000000000101"}}}));
}
