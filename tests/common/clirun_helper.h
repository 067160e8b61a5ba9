// SPDX-License-Identifier: MIT
#pragma once
// Runs the built corrodat-cli as a user would and collects what it printed.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "recordbuilder.h"

#include <QList>

class IndicatorDb;

QString cliProgram();

struct CliRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QString err;
    // Ports its --serial-log names that the run was not given (its --port
    // and --demo ports, the system's ports of its environment). A run with
    // any fails the test by itself: no test touches a port it did not make.
    QStringList foreignPorts;
    QStringList errLines() const { return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// How a run is started beyond its arguments: working folder, standard
// output to a file, a change made in the child before it runs the tool,
// what it reads on standard input (then closed), its environment (when
// not empty; see systemPortsEnvironment).
struct CliSetup {
    QString workingDirectory;
    QString stdoutFile;
    std::function<void()> childModifier;
    QByteArray standardInput;
    QProcessEnvironment environment;
};

// Starts the tool; waits for it when `wait` (else the caller waits with
// finishCli).
CliRun runCli(const QStringList& args, int timeoutMs = 120000);
CliRun runCli(const QStringList& args, const CliSetup& setup, int timeoutMs = 120000);
void startCli(QProcess& p, const QStringList& args, const CliSetup& setup = {});
CliRun finishCli(QProcess& p, int timeoutMs = 120000);

// A run on the simulator's terminal `port` as a user's next run makes it:
// the data folder's Corrodat.ini names the terminal as the port of the last
// contact (what else the file holds stays), and the run's system port list
// is that terminal alone (CORRODAT_SERIAL_PORTS), so the tool opens it
// first and finds the analyzer there without a search, and no other port
// is ever listed or opened. There is no --port: a run with it searches
// what it names and ignores the remembered port. For every test but those
// of the search itself. A settings file that cannot be written fails the
// test.
struct SimRun {
    QStringList args;
    CliSetup setup;
};
SimRun onRememberedPort(const QString& dataDir, const QString& port, const QStringList& command);
CliRun runCli(const SimRun& run, int timeoutMs = 120000);
void startCli(QProcess& p, const SimRun& run);

class SimulatorProcess;

// Long runs of the tool started with the test program, so that they go on
// while the tests before theirs run (they wait on the analyzer's pauses,
// not on the processor); the test that checks one takes it by its name
// and waits for it there. Each has a simulator and a data folder of its
// own; what it prints goes to files, so that no pipe fills while nobody
// reads it.
class RunsAhead {
public:
    using MakeRun = std::function<SimRun(const SimulatorProcess& sim, const QString& dataDir)>;
    RunsAhead();
    ~RunsAhead();
    // Starts the simulator with `simArgs` and the run `make` gives for it;
    // false (with the reason) when the simulator does not start.
    bool start(const QString& name, const QStringList& simArgs, const MakeRun& make, QString* why);
    // The run of that name, waited for (a failed run when none was started).
    CliRun finish(const QString& name, int timeoutMs = 120000);
    // Its simulator, still running for the rest of the test; null when none.
    SimulatorProcess* simulator(const QString& name);
    QString dataDir(const QString& name) const;

private:
    struct Run;
    std::map<QString, std::unique_ptr<Run>> runs_;
};

QByteArray readFile(const QString& path);
// Writes `db` as dir/Corrodat.Fbd.
bool writeDb(const QString& dir, const IndicatorDb& db);
// A database of two indicators: 700 in slot 3 (with a note) and 4711 in slot 5.
IndicatorDb twoIndicatorDb();

// The core's own download from an emulated analyzer of seed `seed`, on
// virtual time, merged into `db` with `answer` to the outdated-data question:
// what the tool must have saved.
IndicatorDb coreDownload(quint32 seed, bool oldProtocol, IndicatorDb db, int answer);
