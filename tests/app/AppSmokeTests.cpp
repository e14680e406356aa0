// The real Pellwick program on a display of its own: a folder channel in a
// fresh data folder, Play pressed as a user presses it, the first slide in the
// preview, screenshots of the window (and a few of the preview during the
// next change) saved as test artefacts, and a clean quit with Ctrl+Q.

#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "services/GXHost.h"
#include "support/ChannelsTestSupport.h"
#include "support/TestSupport.h"

#include "PTPictroveUUIDs.h"
#include "PTSettingsArchive.h"

#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

const QColor kSlideColour(20, 200, 60);
// What the smoke script may take in all (about ten times a run on an idle machine).
constexpr int kScriptBudgetSeconds = 110;

// Pictures of different colours, each with a large disc of one colour in its
// middle, so a slide is easy to tell on screen and the change between two is
// easy to see.
void writePictures(const QString& folder)
{
    QDir().mkpath(folder);
    const QColor grounds[] = {QColor(230, 120, 40), QColor(50, 90, 200), QColor(200, 40, 120)};
    for (int i = 0; i < 3; ++i) {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(grounds[i]);
        QPainter painter(&picture);
        painter.setBrush(kSlideColour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(320, 240), 190, 190);
        painter.end();
        ASSERT_TRUE(picture.save(QStringLiteral("%1/picture-%2.png").arg(folder).arg(i)));
    }
}

// A data folder whose channel list holds one folder channel, with a slide
// every three seconds and a random transition for each.
void writeFolderChannel(const QString& dataFolder, const QString& pictures)
{
    GXHost::Options options;
    options.dataFolder = dataFolder;
    options.seedFolder = channelstest::seedFolder();
    options.notificationCenter = &pw::NotificationCenter::defaultCenter();
    options.keepAwake = [] {};
    GXHost host(options);
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setTitle(QStringLiteral("Smoke pictures"));
    info->setPictroveUUID(QString::fromLatin1(pt::kDiskPictroveUUID));
    info->setUserInfo(PTSettingsArchive::archive({{QStringLiteral("path"), pictures}, {QStringLiteral("playingMethod"), 0}}));
    ASSERT_TRUE(host.channels().addChannelByChannelInfo(info));
    host.configuration().setValue(-1, QStringLiteral("TransitionIndex"), QStringLiteral("ConsolePlayer"));
    host.configuration().setValue(3.0, QStringLiteral("SlideShowInterval"), QStringLiteral("PlaybackManager"));
}

TEST(Program, PlaysAFolderChannelInThePreviewAndQuitsCleanly)
{
    for (const char* tool : {"xvfb-run", "dbus-run-session", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/deps installs it)";

    pw::test::TempDir root;
    const QString home = root.file("home"), data = root.file("data"), runtime = root.file("runtime");
    for (const QString& folder : {home, data, root.file("config"), root.file("system"), runtime})
        QDir().mkpath(folder);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writePictures(home + "/Pictures/Smoke");
    writeFolderChannel(data + "/Pellwick", home + "/Pictures/Smoke");

    const QString artefacts = QStringLiteral(PW_TEST_ARTEFACT_DIR);
    QDir().mkpath(artefacts);
    QFile::remove(artefacts + "/smoke-main-window.png");
    QFile::remove(artefacts + "/smoke-stacks.txt");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_DATA_HOME", data);
    environment.insert("XDG_CONFIG_HOME", root.file("config"));
    environment.insert("XDG_DATA_DIRS", root.file("system"));
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.remove("DISPLAY");

    // The script ends within its budget and says at which step; the test's own
    // wait is only a backstop, after which the whole run (bus, display,
    // program) is ended as one process group.
    environment.insert("PW_SMOKE_BUDGET", QString::number(kScriptBudgetSeconds));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setChildProcessModifier([] { ::setsid(); });
    run.start(QStringLiteral("dbus-run-session"),
              {"--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "bash", QStringLiteral(PW_SMOKE_SCRIPT),
               pw::test::buildOutputDir() + "/bin/Pellwick", QCoreApplication::applicationDirPath() + "/pw_screen_grab",
               QStringLiteral(PW_UI_IMAGES_DIR) + "/button_play.png", kSlideColour.name(), artefacts});
    ASSERT_TRUE(run.waitForStarted());
    const bool ended = run.waitForFinished((kScriptBudgetSeconds + 40) * 1000);
    if (!ended) {
        ::kill(-pid_t(run.processId()), SIGKILL);
        run.waitForFinished(10000);
    }
    const QString report = QString::fromLocal8Bit(run.readAll());
    const QString log = QString::fromLocal8Bit(pw::test::readFile(artefacts + "/smoke-program.log"));
    const QString stacks = QString::fromLocal8Bit(pw::test::readFile(artefacts + "/smoke-stacks.txt"));
    SCOPED_TRACE(("report:\n" + report + "\nprogram log:\n" + log + "\nstacks of a program that stayed:\n" + stacks)
                     .toStdString());
    ASSERT_TRUE(ended) << "the smoke run did not end";
    EXPECT_TRUE(report.contains("WINDOW")) << "the main window appears";
    EXPECT_TRUE(report.contains("SLIDE")) << "the first slide reaches the preview";
    EXPECT_TRUE(report.contains("SCREENSHOT"));
    EXPECT_TRUE(report.contains("EXIT 0")) << "Ctrl+Q quits cleanly";
    EXPECT_FALSE(QImage(artefacts + "/smoke-main-window.png").isNull());
}

} // namespace
