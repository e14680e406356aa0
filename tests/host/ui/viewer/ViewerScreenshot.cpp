// viewer-screenshot <file.png>: opens the slide viewer on the display it is
// given (the test runs it inside xvfb-run), shows a slide with an on-screen
// message, a warning and the loading indicator over it and the control panel
// under it, and saves what the display server shows of the window; then it
// goes full screen and back and turns the window, failing when the display
// server's windows do not follow.

#include "ui/slideview/GXContentView.h"
#include "ui/viewer/GXConsolePlayer.h"

#include "channels/GXChannel.h"
#include "config/GXConfigurationManager.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "playback/GXTerminalContent.h"
#include "playback/GXTerminalManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void runFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A landscape at dusk: sky, sun, hills.
QImage picture()
{
    QImage image(1200, 720, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 720);
    sky.setColorAt(0, QColor(40, 60, 130));
    sky.setColorAt(0.6, QColor(240, 150, 90));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 140));
    p.drawEllipse(QPointF(820, 400), 70, 70);
    p.setBrush(QColor(40, 70, 50));
    p.drawEllipse(QRectF(-200, 470, 900, 500));
    p.setBrush(QColor(30, 55, 40));
    p.drawEllipse(QRectF(400, 520, 1100, 500));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: viewer-screenshot <file.png>\n");
        return 2;
    }
    QApplication app(argc, argv);
    QTemporaryDir data, seeds;
    pw::NotificationCenter center;
    GXHostServices services;
    services.clock = pw::Clock::system();
    services.notificationCenter = &center;
    GXConfigurationManager configuration(services, data.filePath(QStringLiteral("data")), seeds.path());
    services.configuration = &configuration;
    GXTerminalManager terminals(services.clock);
    services.terminals = &terminals;

    GXConsolePlayer viewer(services);
    viewer.show();
    viewer.expand();
    auto info = GXChannelInfo::channelInfo();
    info->setTitle(QStringLiteral("Lakes"));
    auto slide = std::make_shared<GXTerminalContent>(&configuration);
    slide->setTitle(QStringLiteral("Dusk"));
    slide->setMainImage(pw::Image::fromImage(picture()));
    slide->setChannel(GXChannel::channelWithChannelInfo(info, services));
    viewer.display()->showContent(slide);
    for (int i = 0; i < 100 && viewer.contentView()->snapshot().isNull(); ++i)
        runFor(50);
    runFor(300);
    viewer.display()->setOSDWithOPType(GXTerminal::OPNext, QStringLiteral("Lakes - North - 2 / 3"));
    viewer.display()->setOSDWithOPType(GXTerminal::OPWarning, QStringLiteral("NoContentAvailable"));
    viewer.display()->setOSDWithOPType(GXTerminal::OPLoadingStarted, QString());
    runFor(250);
    GXConsolePlayerWindow* window = viewer.playerWindow();
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "viewer-screenshot: no picture of the window\n");
        return 1;
    }
    std::printf("%dx%d\n", shot.width(), shot.height());

    // The same on a real display server: full screen on the window's screen and back, the other shape.
    viewer.goFullScreen(nullptr);
    runFor(300);
    GXFSConsolePlayerWindow* fullScreen = viewer.fullScreenWindow();
    if (!fullScreen || fullScreen->geometry() != window->screen()->geometry()) {
        std::fprintf(stderr, "viewer-screenshot: full screen does not cover the screen\n");
        return 1;
    }
    viewer.goWindowMode(nullptr);
    viewer.toggleDirection();
    runFor(300);
    if (!viewer.playerWindow() || viewer.playerWindow()->size() != QSize(480, 800)) {
        std::fprintf(stderr, "viewer-screenshot: no portrait window\n");
        return 1;
    }
    return 0;
}
