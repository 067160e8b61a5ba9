// SPDX-License-Identifier: MIT
#include "clirun_helper.h"

#include "analyzer/download.h"
#include "database/dbimage.h"
#include "database/indicatordb.h"
#include "emulator/analyzeremulator.h"
#include "files/pathcheck.h"
#include "link/clock.h"
#include "link/emulatedlink.h"
#include "link/serialdriver.h"
#include "protocol/exchange.h"
#include "recordbuilder.h"
#include "scriptedoperator.h"
#include "seriallog_helper.h"
#include "session/analyzerconnection.h"
#include "simulator_helper.h"
#include "state/appstate.h"
#include "state/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs the command-line tool as a child process and turns its end into a CliRun. startCli
// configures and starts a QProcess, waitForRun ends it within a time limit, and the caller then
// gathers the output, from the pipes in finishCli or from files in RunsAhead::finish. Both paths
// end by checking the run's traffic log for ports it was not given. The rest prepares what runs
// need or are compared with: a data folder with a remembered port, a small database and a download
// done in-process.
QString cliProgram() {
    return QStringLiteral(CORRODAT_CLI);
}

namespace {

// Fails the running test when the run's traffic log names a port it was
// not given.
void checkPortsOfRun(const QProcess& p, CliRun& r) {
    const QString log = serialLogOf(p.arguments(), p.workingDirectory());
    // A log the run was meant to refuse (a named pipe, a device) is not read:
    // opening a pipe nobody writes would hang the test.
    if (log.isEmpty() || !files::checkPath(log).readable()) return;
    // An empty process environment means the child inherited this program's own, so the permitted
    // ports are worked out from that one.
    const QProcessEnvironment env = p.processEnvironment().isEmpty()
                                        ? QProcessEnvironment::systemEnvironment()
                                        : p.processEnvironment();
    const QStringList given = portsOfRun(p.arguments(), p.workingDirectory(), env);
    for (const QString& port : serialLogPorts(readFile(log)))
        if (!given.contains(port)) r.foreignPorts << port;
    if (!r.foreignPorts.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("corrodat-cli touched ports it was not given: ") +
                                r.foreignPorts.join(QStringLiteral(", "))),
                     __FILE__, __LINE__);
}

} // namespace

void startCli(QProcess& p, const QStringList& args, const CliSetup& setup) {
    p.setProgram(cliProgram());
    p.setArguments(args);
    if (!setup.workingDirectory.isEmpty()) p.setWorkingDirectory(setup.workingDirectory);
    if (!setup.stdoutFile.isEmpty()) p.setStandardOutputFile(setup.stdoutFile);
#ifdef Q_OS_UNIX
    if (setup.childModifier) p.setChildProcessModifier(setup.childModifier);
#else
    // A change in the child before it runs exists on Unix only; the tests
    // that need one are not built elsewhere.
    Q_ASSERT(!setup.childModifier);
#endif
    if (!setup.environment.isEmpty()) p.setProcessEnvironment(setup.environment);
    p.start();
    // Only writes: the channel stays open until waitForRun or RunsAhead::start closes it, which is
    // what gives the tool its end of input.
    if (!setup.standardInput.isEmpty() && p.waitForStarted(10000)) p.write(setup.standardInput);
}

namespace {

// Waits for the run to end (killed after `timeoutMs`); false when it did
// not start.
bool waitForRun(QProcess& p, int timeoutMs, CliRun& r) {
    // NotRunning alone is not enough, since a quick run may already have ended; only with
    // FailedToStart does it mean there is no result. exitCode then stays -1.
    if (p.state() == QProcess::NotRunning && p.error() == QProcess::FailedToStart) {
        r.err = p.errorString();
        return false;
    }
    p.closeWriteChannel();
    // A run the event loop has seen end already is not waited for again.
    const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(timeoutMs);
    // A crash counts as not finished, just like a timeout, so exitCode says something about the
    // tool only when this is true.
    r.finished = ended && p.exitStatus() == QProcess::NormalExit;
    if (!r.finished) {
        // kill() does not wait for the end, so a short second wait lets the process go before its
        // output is collected.
        p.kill();
        p.waitForFinished(5000);
    }
    r.exitCode = p.exitCode();
    // True even for a killed or crashed run: the callers still collect what it printed.
    return true;
}

} // namespace

CliRun finishCli(QProcess& p, int timeoutMs) {
    CliRun r;
    if (!waitForRun(p, timeoutMs, r)) return r;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    checkPortsOfRun(p, r);
    return r;
}

CliRun runCli(const QStringList& args, const CliSetup& setup, int timeoutMs) {
    QProcess p;
    startCli(p, args, setup);
    // Starting has a 10-second limit of its own; timeoutMs applies only to the wait for the end in
    // finishCli.
    if (!p.waitForStarted(10000)) {
        CliRun r;
        r.err = p.errorString();
        return r;
    }
    return finishCli(p, timeoutMs);
}

CliRun runCli(const QStringList& args, int timeoutMs) {
    return runCli(args, CliSetup{}, timeoutMs);
}

SimRun onRememberedPort(const QString& dataDir, const QString& port, const QStringList& command) {
    const QString ini = QDir(dataDir).filePath(QStringLiteral("Corrodat.ini"));
    Settings settings;
    // A folder without the file starts from default settings. An existing file is loaded first
    // because the whole Settings object is saved below, not the port alone.
    if (QFileInfo::exists(ini) && !loadSettings(ini, settings))
        QTest::qFail(qPrintable(QStringLiteral("settings not read: ") + ini), __FILE__, __LINE__);
    storeLastPort(settings, port);
    QString why;
    if (!saveSettings(ini, settings, &why))
        QTest::qFail(qPrintable(QStringLiteral("the port not remembered in %1: %2").arg(ini, why)),
                     __FILE__, __LINE__);
    SimRun run;
    run.args = QStringList{QStringLiteral("--data-dir"), dataDir} + command;
    run.setup.environment = systemPortsEnvironment({port});
    return run;
}

CliRun runCli(const SimRun& run, int timeoutMs) {
    return runCli(run.args, run.setup, timeoutMs);
}

void startCli(QProcess& p, const SimRun& run) {
    startCli(p, run.args, run.setup);
}

// The member order matters: members are destroyed in reverse, so the process is ended first, then
// the simulator it talks to, and the folder holding its files goes last.
struct RunsAhead::Run {
    QTemporaryDir dir;
    SimulatorProcess sim;
    QProcess process;
    QString outFile;
    QString errFile;
    bool started = false;
};

// Defined here, where Run is complete; the header only declares it, and the map's unique_ptr needs
// the full type to delete it.
RunsAhead::RunsAhead() = default;
RunsAhead::~RunsAhead() = default;

bool RunsAhead::start(const QString& name, const QStringList& simArgs, const MakeRun& make,
                      QString* why) {
    auto run = std::make_unique<Run>();
    if (!run->dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // The simulator must be up before make is called, since make builds the arguments from it. An
    // early return here drops the local Run and its folder, leaving runs_ unchanged.
    if (!run->sim.start(simArgs, why)) return false;
    const QString data = run->dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    const SimRun r = make(run->sim, data);
    CliSetup setup = r.setup;
    run->outFile = run->dir.filePath(QStringLiteral("stdout"));
    run->errFile = run->dir.filePath(QStringLiteral("stderr"));
    if (setup.stdoutFile.isEmpty()) setup.stdoutFile = run->outFile;
    run->process.setStandardErrorFile(run->errFile);
    startCli(run->process, r.args, setup);
    // As runCli does: what the run reads from standard input ends at once.
    run->process.closeWriteChannel();
    // A caller's own stdoutFile takes precedence over the default one, so the path really used is
    // kept for finish to read.
    run->outFile = setup.stdoutFile;
    // Set without checking that the process came up; a failed start is reported by waitForRun when
    // finish is called.
    run->started = true;
    // Reusing a name destroys the earlier Run, ending its process and removing its folder.
    runs_[name] = std::move(run);
    return true;
}

CliRun RunsAhead::finish(const QString& name, int timeoutMs) {
    const auto it = runs_.find(name);
    if (it == runs_.end() || !it->second->started) {
        CliRun r;
        r.err = QStringLiteral("no run ahead named ") + name;
        return r;
    }
    // The entry stays in the map after finishing, so simulator and dataDir still work for the test
    // that checks the run.
    Run& run = *it->second;
    CliRun r;
    if (!waitForRun(run.process, timeoutMs, r)) return r;
    r.out = readFile(run.outFile);
    r.err = QString::fromUtf8(readFile(run.errFile));
    checkPortsOfRun(run.process, r);
    return r;
}

SimulatorProcess* RunsAhead::simulator(const QString& name) {
    const auto it = runs_.find(name);
    return it == runs_.end() ? nullptr : &it->second->sim;
}

QString RunsAhead::dataDir(const QString& name) const {
    const auto it = runs_.find(name);
    return it == runs_.end() ? QString() : it->second->dir.filePath(QStringLiteral("data"));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives the same result as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeDb(const QString& dir, const IndicatorDb& db) {
    QString why;
    return dbfiles::writeDatabaseImage(dir + QStringLiteral("/Corrodat.Fbd"), db.toFileImage(),
                                       &why);
}

IndicatorDb twoIndicatorDb() {
    IndicatorDb db;
    IndicatorRecord a = plate(700, 5, 200, {12, 3, 5}, {{13, 3, 5}, {14, 3, 5}});
    a.setNote(QStringLiteral("труба №2"));
    db.slot(3) = a;
    db.slot(5) = plate(4711, 10, 100, {15, 6, 1}, {});
    return db;
}

// db is taken by value, so the merge leaves the caller's database alone. The link passes bytes
// straight to the emulator's feed, with no process or real port involved.
IndicatorDb coreDownload(quint32 seed, bool oldProtocol, IndicatorDb db, int answer) {
    VirtualClock clock;
    ErrorState errors;
    ScriptedOperator op;
    op.defaultAnswer = answer;
    AnalyzerEmulator emu;
    emu.seed(seed);
    EmulatedLink link(QStringLiteral("SIM"), clock,
                      [&emu](const QByteArray& bytes) { return emu.feed(bytes); });
    SerialDriver driver(link, clock, errors);
    Exchange ex(driver);
    attachOperator(ex, op);
    ex.setOldProtocol(oldProtocol);
    driver.refreshPortList();
    AppState state;
    state.db = db;
    downloadAndMerge(state, ex, op);
    // A failure is only a warning here; the database is returned as the download left it.
    if (errors.lastError != 0) qWarning("core download failed: %d", errors.lastError);
    return state.db;
}
