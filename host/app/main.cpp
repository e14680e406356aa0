// The Pellwick program: one instance per user session and data folder; the
// host's managers, then the main window; files named on the command line are
// handed to the running instance or opened once launching has finished.

#include "app/GXProcessEntry.h"
#include "app/GexlanMain.h"

#include "services/GXHost.h"
#include "ui/common/GXImages.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    GXProcessEntry::prepareProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellwick"));
    QApplication::setDesktopFileName(QStringLiteral("pellwick"));
    // The windows' and alerts' icon where the desktop does not give one.
    QApplication::setWindowIcon(GXImages::iconNamed(QStringLiteral("pellwick")));
    const QStringList files = GXProcessEntry::filesToOpen(QApplication::arguments());

    pw::SingleInstance instance(pw::SingleInstance::serviceNameForDataFolder(pw::paths::dataFolder()));
    if (!instance.claim() && instance.handOver(files))
        return 0;

    GXHost& host = GXHost::startProcess();
    GexlanMain gexlanMain(host.services());
    QObject::connect(&instance, &pw::SingleInstance::fileHandedOver, &gexlanMain, &GexlanMain::applicationOpenFile);
    QObject::connect(&instance, &pw::SingleInstance::reopenRequested, &gexlanMain,
                     [&] { gexlanMain.applicationShouldHandleReopen(false); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &gexlanMain, &GexlanMain::applicationWillTerminate);
    GXProcessEntry::quitOnTerminationSignals();
    for (const QString& file : files)
        gexlanMain.applicationOpenFile(file);
    QTimer::singleShot(0, &gexlanMain, [&] {
        gexlanMain.applicationDidFinishLaunching();
        GXProcessEntry::logLaunchTime();
    });
    const int status = QApplication::exec();
    // Background work ends (or is left to end without the host) before the
    // window and the application object go.
    host.shutDown();
    return status;
}
