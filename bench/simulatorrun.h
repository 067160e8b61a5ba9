#pragma once
// Starts the analyzer simulator on a copy of an emulated analyzer's memory
// (with any further options of the simulator) and gives the pseudo-terminal
// it serves, or an empty name (reason printed).

#include "emulator/analyzeremulator.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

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
