#pragma once
// Starts the analyzer simulator on a copy of an emulated analyzer's memory
// and gives the pseudo-terminal it serves, or an empty name (reason printed).

#include "emulator/analyzeremulator.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

inline QString startSimulatorOn(const AnalyzerEmulator& analyzer, const QString& simulator,
                                 const QTemporaryDir& dir, QProcess& sim) {
    const QString imagePath = dir.filePath(QStringLiteral("full.img"));
    QString why;
    if (!dir.isValid() || !analyzer.saveImage(imagePath, &why)) {
        std::fprintf(stderr, "cannot write the memory image: %s\n", qPrintable(why));
        return QString();
    }
    sim.start(simulator, {QStringLiteral("--image"), imagePath});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "simulator did not start\n");
        return QString();
    }
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}
