// SPDX-License-Identifier: MIT
// corrodat-cli as a script runs it: the whole process, on first contact (a
// new run each time, the port named with --port and found by the search),
// against the analyzer simulator at the real line rate (57600 baud 8N1,
// 5760 bytes/s) serving a full memory of 500 used pages. Three commands:
// version, image --out (command 5, 32768 bytes) and download (the used
// pages into an empty data folder).
//
// For each: the median wall time of the runs against the line time of the
// run's traffic plus the pauses the protocol prescribes (the pause after
// every write, the 100 ms after the port is opened, the operation's own
// pauses), and their ratio; the target is a ratio under 1.05. The traffic
// is read from one logged run before the timed ones. A run that talks to no
// analyzer gives the cost of starting and ending the process, shown apart.
//
//   bench_cli [runs] [simulator]   (default 5 runs; the simulator is looked
//   for at ../tools/analyzer-sim/corrodat-analyzer-sim, corrodat-cli at
//   ../tools/cli/corrodat-cli)

#include "analyzer/pages.h"
#include "benchpages.h"
#include "emulator/analyzeremulator.h"
#include "linetime.h"
#include "link/serialdriver.h"
#include "simulatorrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double Target = 1.05;

QString cliProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/cli/corrodat-cli");
}

// One run of the tool with `args` in a data folder of its own; its wall
// time in ms, -1 when it failed (said).
double runOnce(const QStringList& args) {
    QTemporaryDir data;
    QStringList all{QStringLiteral("--data-dir"), data.path()};
    for (const QString& a : args)
        all << (a.startsWith(QLatin1String("DATA/")) ? data.filePath(a.mid(5)) : a);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer wall;
    wall.start();
    p.start(cliProgram(), all);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "corrodat-cli %s failed (exit code %d)\n",
                     qPrintable(args.join(QLatin1Char(' '))), p.exitCode());
        return -1;
    }
    return double(wall.nsecsElapsed()) / 1e6;
}

struct Case {
    const char* name;
    QStringList command;
    double operationPausesMs; // the operation's own pauses
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = runCount(argc, argv, 5);
    const QString simulator = simulatorProgram(argc, argv);
    if (!QFileInfo::exists(cliProgram()) || !QFileInfo::exists(simulator)) {
        std::fprintf(stderr, "needs %s and %s\n", qPrintable(cliProgram()), qPrintable(simulator));
        return 1;
    }

    // A full memory: every page used.
    AnalyzerEmulator full;
    fillEveryPage(full, 3);
    QTemporaryDir dir;
    QProcess sim;
    const QString port = startSimulatorOn(full, simulator, dir, sim);
    if (port.isEmpty()) return 1;

    // The pause after the used-page count and the analysis pause.
    const std::vector<Case> cases = {
        {"version", {QStringLiteral("version")}, 0},
        {"image --out",
         {QStringLiteral("image"), QStringLiteral("--out"), QStringLiteral("DATA/m.bin")},
         0},
        {"download (500 pages)", {QStringLiteral("download")}, 2000},
    };

    std::vector<double> startAndEnd;
    for (int i = 0; i < runs; ++i)
        startAndEnd.push_back(
            runOnce({QStringLiteral("--port"), dir.filePath(QStringLiteral("none")),
                     QStringLiteral("ports")}));
    const double process = median(startAndEnd);
    std::printf("simulator on %s at the line rate, %d runs a command (median)\n", qPrintable(port),
                runs);
    std::printf("process start and end, no analyzer: %.1f ms\n\n", process);

    bool ok = process >= 0;
    for (const Case& c : cases) {
        const QStringList args = QStringList{QStringLiteral("--port"), port} + c.command;
        const QString log = dir.filePath(QStringLiteral("traffic.log"));
        QFile::remove(log);
        if (runOnce(QStringList{QStringLiteral("--serial-log"), log} + args) < 0) return 1;
        const Traffic traffic = trafficFromLog(log, SerialDriver::writePause(57600));
        std::vector<double> wall;
        for (int i = 0; i < runs; ++i)
            wall.push_back(runOnce(args));
        const double m = median(wall);
        const double expected =
            traffic.expectedMs + SerialDriver::OpenSettleMs + c.operationPausesMs;
        const double ratio = m / expected;
        ok = ok && m >= 0;
        std::printf("%s: wall %.1f ms (min %.1f, max %.1f)\n", c.name, m,
                    *std::min_element(wall.begin(), wall.end()),
                    *std::max_element(wall.begin(), wall.end()));
        std::printf("  %d requests, %d bytes: line time %.1f ms; with the write pauses, the "
                    "100 ms open settle and %.0f ms of the operation's pauses %.1f ms\n",
                    traffic.requests, traffic.bytes(), lineMs(traffic.bytes()), c.operationPausesMs,
                    expected);
        std::printf("  ratio %.3f (target < %.2f%s); without the process start and end %.3f\n\n",
                    ratio, Target, ratio < Target ? "" : ", MISSED", (m - process) / expected);
    }
    sim.terminate();
    sim.waitForFinished(5000);
    return ok ? 0 : 1;
}
