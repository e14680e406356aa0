// Bundles: manifest, resources and string tables of plug-ins and of the application.
#include "platform/Bundle.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

using pw::Bundle;
using pw::test::TempDir;
using pw::test::writeFile;

namespace {
// Used for a plug-in bundle and for the main bundle. The integer entry is there to show that a
// value that is no string is treated as missing.
const char* const kStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>NoContentAvailable</key><string>No content available</string>
  <key>AllChannels</key><string>All Channels</string>
  <key>NotAString</key><integer>3</integer>
</dict></plist>)";

const char* const kManifest = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>PrincipalClass</key><string>PTDisk</string>
</dict></plist>)";
} // namespace

// Builds a bundle folder by hand: the manifest lies at its root, the string table and the other
// resources under "Resources". The paths handed back are compared as whole strings, built from the
// same root.
TEST(Bundle, PluginBundleReadsItsManifestResourcesAndStrings)
{
    TempDir dir;
    const QString root = dir.file("disk-source.gxds");
    ASSERT_TRUE(writeFile(root + "/manifest.plist", kManifest));
    ASSERT_TRUE(writeFile(root + "/Resources/Localizable.plist", kStrings));
    ASSERT_TRUE(writeFile(root + "/Resources/icon.png", "png"));

    Bundle::Ptr bundle = Bundle::bundleAtPath(root);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(), root);
    EXPECT_EQ(bundle->resourcePath(), root + "/Resources");
    EXPECT_EQ(bundle->infoDictionary().stringForKey("PrincipalClass"), QString("PTDisk"));
    EXPECT_EQ(bundle->pathForResource("icon.png"), root + "/Resources/icon.png");

    struct Case {
        const char* key;
        const char* text;
    };
    // The empty key follows the same rule as a missing one: having no entry, it comes back as
    // itself.
    const Case cases[] = {
        {"NoContentAvailable", "No content available"},
        {"AllChannels", "All Channels"},
        {"MissingKey", "MissingKey"}, // no entry: the key itself
        {"NotAString", "NotAString"}, // wrong type counts as no entry
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pw::localizedString(*bundle, c.key), c.text) << c.key;
}

TEST(Bundle, ResourceLookUpStaysInsideTheResourceFolder)
{
    TempDir dir;
    const QString root = dir.file("rss-source.gxds");
    ASSERT_TRUE(writeFile(root + "/Resources/sub/page.html", "<html/>"));
    ASSERT_TRUE(writeFile(root + "/secret.txt", "outside"));
    Bundle::Ptr bundle = Bundle::bundleAtPath(root);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->pathForResource("sub/page.html"), root + "/Resources/sub/page.html");
    // "secret.txt" exists one level above the resource folder, and both "../secret.txt" and
    // "sub/../../secret.txt" lead to it. The empty results therefore come from refusing the path,
    // not from a missing file. The absolute path is refused as well.
    for (const char* name : {"missing.png", "", "../secret.txt", "sub/../../secret.txt", "/etc/passwd"})
        EXPECT_TRUE(bundle->pathForResource(name).isEmpty()) << name;
}

TEST(Bundle, BrokenOrMissingFilesGiveAnEmptyBundleNotAFailure)
{
    TempDir dir;
    const QString root = dir.file("broken.gxds");
    ASSERT_TRUE(writeFile(root + "/manifest.plist", "this is not a property list"));
    // The root here is an array, which has no keys, so a look-up falls back to the key.
    ASSERT_TRUE(writeFile(root + "/Resources/Localizable.plist", "<plist><array><string>x</string></array></plist>"));
    Bundle::Ptr broken = Bundle::bundleAtPath(root);
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->infoDictionary().isNull());
    EXPECT_EQ(broken->localizedString("AllChannels"), "AllChannels");

    // An existing folder is enough to make a bundle; the manifest and the string table may both be
    // missing.
    ASSERT_TRUE(QDir().mkpath(dir.file("empty.gxds")));
    Bundle::Ptr empty = Bundle::bundleAtPath(dir.file("empty.gxds"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->infoDictionary().isNull());
    EXPECT_EQ(empty->localizedString("Key"), "Key");

    // A path that is a file, one that does not exist and a null one give no bundle at all, unlike
    // a folder with broken contents.
    ASSERT_TRUE(writeFile(dir.file("file.gxds"), "a file"));
    EXPECT_FALSE(Bundle::bundleAtPath(dir.file("file.gxds")));
    EXPECT_FALSE(Bundle::bundleAtPath(dir.file("nowhere.gxds")));
    EXPECT_FALSE(Bundle::bundleAtPath(QString()));
}

TEST(Bundle, MainBundleReadsTheApplicationResourceFolder)
{
    // The main bundle is made once per process: this is its only test.
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("Localizable.plist"), kStrings));
    ASSERT_TRUE(writeFile(dir.file("channels.data"), "seed"));
    // Must be set before the first call of mainBundle, which reads it. The final 1 replaces a
    // value that is already in the environment.
    setenv("PW_RESOURCE_DIR", dir.path().toUtf8().constData(), 1);
    const Bundle& main = Bundle::mainBundle();
    // Unset at once, so it does not reach later tests. The checks below then show that the bundle
    // keeps the folder it was made with.
    unsetenv("PW_RESOURCE_DIR");
    // Comparing addresses shows that a second call, made after the variable is gone, gives the
    // same object and does not build another.
    EXPECT_EQ(&main, &Bundle::mainBundle());
    EXPECT_EQ(main.resourcePath(), dir.path());
    EXPECT_EQ(main.localizedString("NoContentAvailable"), "No content available");
    EXPECT_EQ(main.localizedString("Unknown"), "Unknown");
    EXPECT_EQ(main.pathForResource("channels.data"), dir.file("channels.data"));
}
