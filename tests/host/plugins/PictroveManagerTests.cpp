/*
 * Checks how GXPictroveManager finds plug-in bundles on disk, which of them it loads, and how a
 * UUID lookup chooses between plug-ins and built-in sources. All but the last test build a host
 * from a list of folders and a list of built-in sources, then compare what plugins() or a lookup
 * gives with what the folders hold. The fixture folders come from build-time macros and are only
 * read: a test that needs a renamed or altered bundle first copies one into a TempDir. The
 * expected counts rest on the fixtures, where the app folder yields two loadable plug-ins and the
 * user folder one.
 */
#include "plugins/GXPictroveManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using pw::test::ScopedHome;
using pw::test::TempDir;
using pw::test::writeFile;

namespace {

const QString kFixtures = QStringLiteral(PW_FIXTURE_PLUGINS);
const QString kAppFolder = kFixtures + QStringLiteral("/app");
const QString kUserFolder = kFixtures + QStringLiteral("/user");
const QString kSharedUUID = QStringLiteral(PW_FIXTURE_UUID);

QStringList names(const std::vector<GXPictroveManager::SourcePtr>& sources)
{
    QStringList out;
    for (const auto& source : sources)
        out.append(source->pictroveName());
    return out;
}

// Recursive copy that stops at the first failure and leaves what it has copied so far. QFile::copy
// does not overwrite, so copying onto files that already exist returns false.
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    // Qt leaves hidden entries out of AllEntries unless Hidden is added, and a copy without them
    // would differ from the source unnoticed.
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// A null value leaves the key out altogether, so the property list is an empty dictionary, not one
// with a null entry.
QByteArray manifest(const pw::Value& executable)
{
    pw::Dictionary root;
    if (!executable.isNull())
        root[QStringLiteral("Executable")] = executable;
    return pw::toXMLPropertyList(pw::Value(std::move(root)));
}

// A source with only an identity. The UUID is given by the test, so that one instance can carry
// the UUID of a fixture plug-in.
class BuiltIn : public GXPictrove {
public:
    explicit BuiltIn(QString uuid) : m_uuid(std::move(uuid)) {}
    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override { return {}; }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("My Gallery"); }
    QString pictroveDescription() const override { return QStringLiteral("For internal using."); }
    QString pictroveUUID() const override { return m_uuid; }

private:
    QString m_uuid;
};

} // namespace

TEST(PictroveManager, LoadsTheGoodPlugInsOfAFolderInNameOrderAndSkipsTheBrokenOnes)
{
    // The folder also holds one bundle without the entry point, one with a
    // foreign interface version and one whose factory makes no instance.
    GXPictroveManager host({kAppFolder}, {});
    EXPECT_EQ(names(host.plugins()), (QStringList{QStringLiteral("Fixture Good"), QStringLiteral("Fixture Other")}));
    // The scan lists bundles without judging them: two good and three broken make five.
    EXPECT_EQ(host.candidateBundles({kAppFolder}).size(), 5);
}

TEST(PictroveManager, TheSamePlugInInTwoFoldersLoadsTwiceAndTheLookupFindsTheFirstLoaded)
{
    GXPictroveManager host({kUserFolder, kAppFolder}, {});
    ASSERT_EQ(host.plugins().size(), 3u);
    EXPECT_EQ(host.plugins()[0]->pictroveName(), QStringLiteral("Fixture Good (user copy)"));
    GXPictroveManager::SourcePtr found = host.findPictroveByUUID(kSharedUUID);
    ASSERT_TRUE(found);
    EXPECT_EQ(found, host.plugins()[0]);
    // The name alone would not prove the origin; the description has to start with the path of the
    // folder that was searched first.
    EXPECT_TRUE(found->pictroveDescription().startsWith(kUserFolder));
}

TEST(PictroveManager, TheBuiltInSourceIsKeptApartAndLookedUpAfterThePlugIns)
{
    auto gallery = std::make_shared<BuiltIn>(QStringLiteral("6A7B8C9D-0E1F-4A2B-8C3D-4E5F6A7B8C9D"));
    auto impostor = std::make_shared<BuiltIn>(kSharedUUID);
    GXPictroveManager host({kAppFolder}, {gallery, impostor});

    EXPECT_EQ(host.findPictroveByUUID(gallery->pictroveUUID()), gallery);
    // A plug-in wins over a built-in source of the same identity.
    EXPECT_EQ(host.findPictroveByUUID(kSharedUUID)->pictroveName(), QStringLiteral("Fixture Good"));
    EXPECT_EQ(names(host.plugins()), (QStringList{QStringLiteral("Fixture Good"), QStringLiteral("Fixture Other")}));
    EXPECT_EQ(host.builtInSources().size(), 2u);
    EXPECT_FALSE(host.findPictroveByUUID(QString()));
    EXPECT_FALSE(host.findPictroveByUUID(QStringLiteral("no such source")));
    // The match is exact, letter case included.
    EXPECT_FALSE(host.findPictroveByUUID(kSharedUUID.toLower()));
}

TEST(PictroveManager, TheScanIsDeepSortedAndTakesOnlyTheExactExtension)
{
    TempDir dir;
    const QString good = kAppFolder + QStringLiteral("/fixture_good.gxds");
    ASSERT_TRUE(copyTree(good, dir.file(QStringLiteral("b/deeper/Deep.gxds"))));
    ASSERT_TRUE(copyTree(good, dir.file(QStringLiteral("Upper.GXDS"))));
    ASSERT_TRUE(copyTree(good, dir.file(QStringLiteral("a.gxds"))));
    // A bundle inside another bundle: the walk must go on into a.gxds after taking it.
    ASSERT_TRUE(copyTree(good, dir.file(QStringLiteral("a.gxds/Contents/Inner.gxds"))));
    // This needs a file system that tells A.gxds from a.gxds; elsewhere the copy would meet
    // existing files and fail.
    ASSERT_TRUE(copyTree(good, dir.file(QStringLiteral("A.gxds"))));
    ASSERT_TRUE(copyTree(good, dir.file(QStringLiteral("c.gxds.bak"))));

    const QString root = QDir::cleanPath(dir.path());
    // The order is by character code, so "A" (65) comes before "a" (97), and a folder before what
    // it contains. Upper.GXDS and c.gxds.bak are left out.
    EXPECT_EQ(GXPictroveManager::candidateBundles({dir.path()}),
              (QStringList{root + QStringLiteral("/A.gxds"), root + QStringLiteral("/a.gxds"),
                           root + QStringLiteral("/a.gxds/Contents/Inner.gxds"),
                           root + QStringLiteral("/b/deeper/Deep.gxds")}));
    GXPictroveManager host({dir.path()}, {});
    // All four are copies of one plug-in with one UUID, and each still loads.
    EXPECT_EQ(host.plugins().size(), 4u);
}

TEST(PictroveManager, MissingFoldersContributeNothing)
{
    TempDir dir;
    // Qt takes an empty QDir path for the current directory, so the null string checks that no
    // such folder is searched.
    GXPictroveManager host({dir.file(QStringLiteral("missing")), QString(), kAppFolder}, {});
    EXPECT_EQ(host.plugins().size(), 2u);
}

TEST(PictroveManager, ManifestsThatDoNotNameAFileInsideTheBundleAreRefused)
{
    const pw::Value cases[] = {
        pw::Value(),                                   // no "Executable"
        pw::Value(1),                                  // not a string
        pw::Value(""),                                 // empty
        pw::Value("../fixture_other.gxds/fixture_other.so"), // outside the bundle
        pw::Value(kAppFolder + QStringLiteral("/fixture_good.gxds/fixture_good.so")), // absolute
        pw::Value("missing.so"),
    };
    for (const pw::Value& executable : cases) {
        TempDir dir;
        const QString bundle = dir.file(QStringLiteral("Bent.gxds"));
        ASSERT_TRUE(copyTree(kAppFolder + QStringLiteral("/fixture_good.gxds"), bundle));
        ASSERT_TRUE(writeFile(bundle + QStringLiteral("/manifest.plist"), manifest(executable)));
        // With this neighbour in place the "../" case points at a real file, so it is refused for
        // its path and not for being absent. The neighbour also shows that loading goes on after a
        // refused bundle.
        ASSERT_TRUE(copyTree(kAppFolder + QStringLiteral("/fixture_other.gxds"), dir.file(QStringLiteral("fixture_other.gxds"))));
        GXPictroveManager host({dir.path()}, {});
        EXPECT_EQ(names(host.plugins()), QStringList{QStringLiteral("Fixture Other")})
            << qPrintable(executable.debugString());
    }
}

TEST(PictroveManager, AFileWithThePlugInExtensionIsSkipped)
{
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file(QStringLiteral("Plain.gxds")), "not a bundle"));
    GXPictroveManager host({dir.path(), kAppFolder}, {});
    EXPECT_EQ(host.plugins().size(), 2u);
}

TEST(PictroveManager, PluginsGivesANewListEachTime)
{
    GXPictroveManager host({kAppFolder}, {});
    auto list = host.plugins();
    list.clear();
    EXPECT_EQ(host.plugins().size(), 2u);
}

TEST(PictroveManager, TheStandardFoldersAreUserThenSystemThenApplication)
{
    ScopedHome home;
    qputenv("PW_PLUGIN_DIR", kAppFolder.toUtf8());
    const QStringList folders = GXPictroveManager::standardPluginFolders();
    // Unset before the check, so that later tests in the same process do not inherit the folder
    // even when the check fails.
    qunsetenv("PW_PLUGIN_DIR");
    EXPECT_EQ(folders, (QStringList{home.dataFolder() + QStringLiteral("/PlugIns"),
                                    home.root() + QStringLiteral("/system/Pellwick/PlugIns"), kAppFolder}));
}
