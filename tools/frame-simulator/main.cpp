// frame-simulator: plays a frame on a (loopback) address until interrupted, so
// that the application can find, pair and drive it without a frame. See the
// README's section on trying the application without a frame.

#include "frame-simulator/FrameSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

// Turns command-line options into one settings object, starts a simulator with it, and then parks
// the main thread until SIGINT or SIGTERM arrives. Options are checked before anything starts, and
// the end signals are blocked before the simulator runs, so that an interrupt leads to an orderly
// stop. The exit status is 2 for an unusable option value, 1 when the simulator cannot start and 0
// after a normal end.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("frame-simulator"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays a photo frame on one address until interrupted."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Address to listen on (UDP 7777, TCP 6666)."),
                                     QStringLiteral("ipv4"), QStringLiteral("127.0.0.2"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The frame's name."), QStringLiteral("text"),
                                  QStringLiteral("Simulated frame"));
    const QCommandLineOption mac(QStringLiteral("mac"), QStringLiteral("Hardware address, six hex bytes (00-1B-2C-3D-4E-5F)."),
                                 QStringLiteral("address"));
    const QCommandLineOption firmware(QStringLiteral("firmware"), QStringLiteral("Eight firmware digits."),
                                      QStringLiteral("digits"), QStringLiteral("02000483"));
    const QCommandLineOption refuse(QStringLiteral("refuse"), QStringLiteral("Answer every probe with a refusal."));
    const QCommandLineOption rotated(QStringLiteral("rotated"), QStringLiteral("Report the frame as rotated."));
    const QCommandLineOption saveSlides(QStringLiteral("save-slides"),
                                        QStringLiteral("Write every slide received into this folder as a JPEG file."),
                                        QStringLiteral("folder"));
    const QCommandLineOption cardFolder(QStringLiteral("card-folder"),
                                        QStringLiteral("Write the virtual cards into this folder when ending."),
                                        QStringLiteral("folder"));
    parser.addOptions({address, name, mac, firmware, refuse, rotated, saveSlides, cardFolder});
    // Ends the process itself on --help or an unknown option, so the code below runs only with
    // arguments that parsed.
    parser.process(app);

    framesim::Settings settings;
    settings.address = parser.value(address);
    settings.name = parser.value(name);
    settings.firmware = parser.value(firmware).toLatin1();
    settings.rotated = parser.isSet(rotated);
    settings.slideFolder = parser.value(saveSlides);
    settings.cardFolder = parser.value(cardFolder);
    // An empty value means the option was not given. mkpath also succeeds when the folder already
    // exists, so repeated runs can share one.
    if (!settings.slideFolder.isEmpty() && !QDir().mkpath(settings.slideFolder)) {
        std::fprintf(stderr, "frame-simulator: cannot make the folder %s\n", qPrintable(settings.slideFolder));
        return 2;
    }
    if (parser.isSet(refuse))
        settings.replyStatus = '-';
    // The option has no default text, so without it the address already in the settings stays.
    if (parser.isSet(mac)) {
        const QStringList parts = parser.value(mac).split(QLatin1Char('-'));
        // The count check comes first because the loop indexes six parts; with five or seven the
        // loop is skipped and the error below is printed. A part that is not hex, such as "zz",
        // clears ok and ends the loop, while "1B" gives 27.
        bool ok = parts.size() == 6;
        for (int i = 0; ok && i < 6; ++i)
            settings.mac[size_t(i)] = uint8_t(parts[i].toUInt(&ok, 16));
        if (!ok) {
            std::fprintf(stderr, "frame-simulator: --mac wants six hex bytes such as 00-1B-2C-3D-4E-5F\n");
            return 2;
        }
    }

    // Wait for the end in the main thread; the simulator's threads do the work.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    // Must come before start(): new threads inherit this mask, and a thread with the signal
    // unblocked could take it and end the process before stop() runs. A Ctrl-C during startup
    // stays pending until sigwait collects it.
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    framesim::FrameSimulator simulator(settings);
    QString error;
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "frame-simulator: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("frame-simulator: \"%s\" (%s) on %s, UDP %u and TCP %u; Ctrl-C ends it\n", qPrintable(settings.name),
                qPrintable(simulator.devID()), qPrintable(settings.address), unsigned(settings.discoveryPort),
                unsigned(settings.linkPort));
    // Piped output is buffered in full, so without the flush a script waiting for this line would
    // see nothing while sigwait blocks.
    std::fflush(stdout);
    int received = 0;
    sigwait(&endSignals, &received);
    simulator.stop();
    return 0;
}
