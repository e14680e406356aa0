#pragma once
// GXProcessEntry: what the program does before and around its event loop: the
// signals it ignores, the one random generator seeded from the system, the
// files named on its command line, a clean quit on the session's termination
// signals, and the launch time in the log.
//
// Threading: main thread, at start.

#include <QStringList>

namespace GXProcessEntry {

// SIGPIPE and SIGTRAP ignored; the C library's generator (random()) seeded
// from the system's entropy source; the process's start noted.
void prepareProcess();
// The seed: entropy from the system, or the time when it has none.
unsigned int systemSeed();
// The arguments after the program's name that are not options.
QStringList filesToOpen(const QStringList& arguments);
// SIGTERM, SIGINT and SIGHUP end the event loop as a quit does (the clean-up
// at termination runs; nothing is asked).
void quitOnTerminationSignals();
// Logs the time from prepareProcess() to now.
void logLaunchTime();

} // namespace GXProcessEntry
