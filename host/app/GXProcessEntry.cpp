/*
 * Prepares the process before its event loop and turns termination signals into an ordinary quit.
 * The signal handler writes one byte to a pipe, and a notifier on the read end calls quit from the
 * event loop. prepareProcess() must come before logLaunchTime(), which subtracts the start it
 * stored, and quitOnTerminationSignals() needs the application object.
 */
#include "app/GXProcessEntry.h"

#include "gxaddon/GXLog.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace GXProcessEntry {

namespace {

std::chrono::steady_clock::time_point processStart;
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // write() is async-signal-safe; QCoreApplication::quit() is not, so it must not be called
    // here.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

unsigned int systemSeed()
{
    unsigned int seed = 0;
    // GRND_NONBLOCK fails instead of waiting for entropy; a failed or short read falls through to
    // time and process id.
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == ssize_t(sizeof seed))
        return seed;
    return unsigned(std::time(nullptr)) ^ unsigned(::getpid());
}

void prepareProcess()
{
    processStart = std::chrono::steady_clock::now();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTRAP, SIG_IGN);
    ::srandom(systemSeed());
}

QStringList filesToOpen(const QStringList& arguments)
{
    QStringList files;
    // Index 0 is the program's name: app, -v, a.pwgm gives only a.pwgm.
    for (int i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith(QLatin1Char('-')))
            files << arguments[i];
    return files;
}

void quitOnTerminationSignals()
{
    if (::pipe(signalPipe) != 0) {
        GXLOG("No pipe for termination signals; they end the program at once");
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void logLaunchTime()
{
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count();
    GXLOG("Launched: main window shown %.0f ms after start", ms);
}

} // namespace GXProcessEntry
