// Where the data, system, documents and application folders are found.
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

using pw::test::ScopedHome;
using pw::test::writeFile;
namespace paths = pw::paths;

namespace {
// Sets or clears one variable for a scope.
class ScopedEnv {
public:
    // The old value is copied before anything changes, because getenv returns a pointer into the
    // environment that setenv may overwrite. The name is kept as a bare pointer and has to outlive
    // the object, as the string literals passed here do.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Objects for the same variable may overlap. They are destroyed in reverse order, so the later
    // one puts back what the earlier one set, and the earlier one then restores the value from
    // before both.
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};
} // namespace

TEST(Paths, DataFolderFollowsXdgDataHomeAndDefaultsUnderHome)
{
    ScopedHome home;
    EXPECT_EQ(paths::dataFolder(), home.dataFolder());
    ScopedEnv unset("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(paths::dataFolder(), paths::homeFolder() + "/.local/share/Pellwick");
    ScopedEnv relative("XDG_DATA_HOME", "relative/data"); // not absolute: ignored
    EXPECT_EQ(paths::dataFolder(), paths::homeFolder() + "/.local/share/Pellwick");
}

TEST(Paths, SystemDataFoldersComeFromXdgDataDirs)
{
    ScopedHome home;
    {
        // Of five entries two remain: dropping the closing slash of /usr/share/ makes the last
        // entry a repeat, and the relative and the empty entry are skipped. The order is kept.
        ScopedEnv dirs("XDG_DATA_DIRS", "/opt/share:/usr/share/:relative::/usr/share");
        EXPECT_EQ(paths::systemDataFolders(), (QStringList{"/opt/share/Pellwick", "/usr/share/Pellwick"}));
    }
    // Set but empty, not unset: the standard folders have to stand in for an empty list too.
    ScopedEnv unset("XDG_DATA_DIRS", "");
    EXPECT_EQ(paths::systemDataFolders(), (QStringList{"/usr/local/share/Pellwick", "/usr/share/Pellwick"}));
}

TEST(Paths, HomeAndTildeExpansion)
{
    ScopedHome home;
    const QString h = home.root() + "/home";
    EXPECT_EQ(paths::homeFolder(), h);
    struct Case {
        const char* in;
        QString out;
    };
    // A tilde counts only at the start, alone or before a slash; ~other passes through unchanged.
    const Case cases[] = {
        {"~", h},
        {"~/Pictures/Pellwick MyGallery", h + "/Pictures/Pellwick MyGallery"},
        {"/absolute/~/path", "/absolute/~/path"},
        {"~other/file", "~other/file"},
        {"relative", "relative"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths::expandTilde(c.in), c.out) << c.in;
}

TEST(Paths, DocumentsFolderReadsTheUserDirsFile)
{
    ScopedHome home;
    const QString h = home.root() + "/home";
    const QString userDirs = home.root() + "/config/user-dirs.dirs";
    EXPECT_EQ(paths::documentsFolder(), h + "/Documents"); // no file
    struct Case {
        const char* file;
        QString expected;
    };
    const Case cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         h + "/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=$HOME/Plain\n", h + "/Plain"},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", h + "/Documents"},
        {"#XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n", h + "/Documents"},
        {"XDG_DOCUMENTS_DIR_OTHER=\"$HOME/Other\"\n", h + "/Documents"},
        {"garbage \x01\x02 without equals\n", h + "/Documents"},
    };
    // The file is rewritten on each round, so the folder has to be looked up anew on each call; a
    // remembered answer would fail here.
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(userDirs, c.file));
        EXPECT_EQ(paths::documentsFolder(), c.expected) << c.file;
    }
}

TEST(Paths, ApplicationFoldersHonourOverridesAndElseSitNextToTheExecutable)
{
    {
        ScopedEnv resources("PW_RESOURCE_DIR", "/tmp/pellwick-resources");
        ScopedEnv plugins("PW_PLUGIN_DIR", "/tmp/pellwick-plugins/");
        EXPECT_EQ(paths::applicationResourceFolder(), "/tmp/pellwick-resources");
        EXPECT_EQ(paths::applicationPluginFolder(), "/tmp/pellwick-plugins");
    }
    // Cleared so that a setting in the shell running the tests cannot decide the result.
    ScopedEnv resources("PW_RESOURCE_DIR", nullptr);
    ScopedEnv plugins("PW_PLUGIN_DIR", nullptr);
    // The test runs as <prefix>/bin/<name>.
    QDir prefix = QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).dir();
    // dir() gives the bin folder, so one step up is the prefix: for /work/bin/tests the resources
    // are expected in /work/share/pellwick.
    prefix.cdUp();
    EXPECT_EQ(paths::applicationResourceFolder(), prefix.absolutePath() + "/share/pellwick");
    EXPECT_EQ(paths::applicationPluginFolder(), prefix.absolutePath() + "/lib/pellwick/PlugIns");
}
