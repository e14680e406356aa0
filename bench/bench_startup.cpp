// Start-up of the Pellwick program with the default data: from starting the
// process to its main window shown, on the offscreen platform with a fresh
// home folder for every run (so the data folder is made and the default
// channels copied each time, as on a first start). The program's own figure
// (from its first line of main() to the window shown, which it logs) is
// reported beside the time the launcher sees.

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

void BM_StartUpToMainWindow(benchmark::State& state)
{
    const QRegularExpression launched(QStringLiteral("main window shown (\\d+) ms after start"));
    double programMs = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // runs alone, whatever else runs
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        state.ResumeTiming();

        program.start(QStringLiteral(PW_PELLWICK_PROGRAM), {});
        QString log;
        QRegularExpressionMatch match;
        while (program.waitForReadyRead(30000)) {
            log += QString::fromLocal8Bit(program.readAll());
            match = launched.match(log);
            if (match.hasMatch())
                break;
        }

        state.PauseTiming();
        if (!match.hasMatch()) {
            state.SkipWithError("the program did not report its main window");
            program.kill();
            program.waitForFinished();
            break;
        }
        programMs += match.captured(1).toDouble();
        ++runs;
        program.terminate(); // a clean quit
        program.waitForFinished(10000);
        state.ResumeTiming();
    }
    if (runs)
        state.counters["program_ms"] = programMs / runs;
}

} // namespace

BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
