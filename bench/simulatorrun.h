// SPDX-License-Identifier: MIT
#pragma once
// Starts the analyzer simulator on a copy of an emulated analyzer's memory
// (with any further options of the simulator) and gives the pseudo-terminal
// it serves, or an empty name (reason printed); SimulatorLink adds the
// program's link to it.

#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/commands.h"
#include "session/analyzerconnection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

// The command line of these benchmarks is "[runs] [simulator]".

// The number of runs: the command line's first argument (at least one),
// else `fallback`.
inline int runCount(int argc, char** argv, int fallback) {
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

// The simulator program: the command line's second argument, else the one
// built beside the benchmarks.
inline QString simulatorProgram(int argc, char** argv) {
    return argc > 2 ? QString::fromLocal8Bit(argv[2])
                    : QCoreApplication::applicationDirPath() +
                          QStringLiteral("/../tools/analyzer-sim/corrodat-analyzer-sim");
}

inline QString startSimulatorOn(const AnalyzerEmulator& analyzer, const QString& simulator,
                                const QTemporaryDir& dir, QProcess& sim,
                                const QStringList& moreOptions = {}) {
    const QString imagePath = dir.filePath(QStringLiteral("full.img"));
    QString why;
    if (!dir.isValid() || !analyzer.saveImage(imagePath, &why)) {
        std::fprintf(stderr, "cannot write the memory image: %s\n", qPrintable(why));
        return QString();
    }
    sim.start(simulator, QStringList{QStringLiteral("--image"), imagePath} + moreOptions);
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "simulator did not start\n");
        return QString();
    }
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

// The simulator serving an analyzer on a pseudo-terminal and the program's
// link to it (driver and exchange, as the program puts them together). The
// simulator ends with this object, whichever way a benchmark leaves.
class SimulatorLink {
public:
    SimulatorLink(ErrorState& errors, Operator& op) : errors_(errors), op_(op) {}
    ~SimulatorLink() {
        sim_.terminate();
        sim_.waitForFinished(5000);
    }
    SimulatorLink(const SimulatorLink&) = delete;
    SimulatorLink& operator=(const SimulatorLink&) = delete;

    // Starts `simulator` on `analyzer` and opens its port with a first
    // request (the serial number); false, the reason printed, when either
    // fails.
    bool open(const AnalyzerEmulator& analyzer, const QString& simulator,
              const QStringList& moreOptions = {}) {
        if (!QFileInfo::exists(simulator)) {
            std::fprintf(stderr, "simulator not found: %s\n", qPrintable(simulator));
            return false;
        }
        path_ = startSimulatorOn(analyzer, simulator, dir_, sim_, moreOptions);
        if (path_.isEmpty()) return false;
        AnalyzerConnection::Options options;
        options.ports << path_;
        link_.emplace(errors_, op_, options);
        Exchange& ex = link_->exchange();
        ex.setLastPort(path_);
        if (!ex.send(Request::serialNumber())) { // opens the port
            std::fprintf(stderr, "no analyzer on %s (code %d)\n", qPrintable(path_),
                         errors_.lastError);
            return false;
        }
        return true;
    }

    Exchange& exchange() { return link_->exchange(); }
    // The pseudo-terminal the simulator serves.
    const QString& path() const { return path_; }
    qint64 simulatorPid() const { return sim_.processId(); }
    // A folder of this run, for the files a benchmark writes (traffic logs).
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    ErrorState& errors_;
    Operator& op_;
    QTemporaryDir dir_;
    QProcess sim_;
    QString path_;
    std::optional<AnalyzerConnection> link_;
};
