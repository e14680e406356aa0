/*
 * Gives each test a host and a main object of its own, built when asked for. SetUp() fills the
 * options, a test may still change them, and the first call of host(), directly or through
 * makeMain() or addFolderChannel(), uses them. TearDown() takes things apart in reverse order. The
 * free functions keep the main thread's queue running while a test waits.
 */
#include "AppFixture.h"

#include "channels/GXChannelManager.h"
#include "support/ChannelsTestSupport.h"

#include "PTPictroveUUIDs.h"
#include "PTSettingsArchive.h"

#include "gxaddon/GXRunAlertPanel.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <cstdlib>

void AppFixture::SetUp()
{
    // The program's resources: its string table and plug-ins.
    setenv("PW_RESOURCE_DIR", (pw::test::buildOutputDir() + "/share/pellwick").toUtf8().constData(), 1);
    m_previousPresenter = GXSetAlertPresenter(alerts);
    m_options.dataFolder = home.dataFolder();
    m_options.seedFolder = channelstest::seedFolder();
    m_options.notificationCenter = &pw::NotificationCenter::defaultCenter();
    m_options.keepAwake = [] {};
}

void AppFixture::TearDown()
{
    // The main object was built on the host's services, so it goes before the host.
    m_main.reset();
    m_host.reset();
    GXSetAlertPresenter(m_previousPresenter);
}

GXHost& AppFixture::host()
{
    if (!m_host)
        m_host = std::make_unique<GXHost>(m_options);
    return *m_host;
}

GexlanMain& AppFixture::makeMain()
{
    // On a second call the new object is built before the old one is destroyed; calling
    // destroyMain() first keeps them apart.
    m_main = std::make_unique<GexlanMain>(host().services());
    return *m_main;
}

std::shared_ptr<GXChannel> AppFixture::addFolderChannel(const QString& title, const QString& folder)
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setTitle(title);
    info->setPictroveUUID(QString::fromLatin1(pt::kDiskPictroveUUID));
    info->setUserInfo(PTSettingsArchive::archive({{QStringLiteral("path"), folder}, {QStringLiteral("playingMethod"), 0}}));
    return host().channels().addChannelByChannelInfo(info);
}

QString AppFixture::writePictures(const QString& name, int count, const QColor& colour)
{
    const QString folder = home.root() + "/pictures/" + name;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(colour);
        picture.save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(i));
    }
    return folder;
}

void processEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool processEventsUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Asked before the clock, so a condition that already holds gives true at once, even with ms
    // 0.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Leaves the processor to the host's threads between two looks.
        QThread::msleep(2);
    }
    return true;
}

QString buildPluginFolder()
{
    return pw::test::buildOutputDir() + "/lib/pellwick/PlugIns";
}
