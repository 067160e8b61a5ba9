// SPDX-License-Identifier: MIT
#include "simulator_helper.h"

#include <QFileInfo>

// Starts the simulator as a child process, takes the first line of its output as the terminal
// path, and ends it on stop or destruction. start blocks until that line is there, so path() is
// usable once it returned true.
QString SimulatorProcess::program() {
    return QStringLiteral(CORRODAT_TOOLS_DIR "/analyzer-sim/corrodat-analyzer-sim");
}

bool SimulatorProcess::start(const QStringList& arguments, QString* why) {
    if (!QFileInfo::exists(program())) {
        *why = QStringLiteral("simulator not built: ") + program();
        return false;
    }
    process_.setProgram(program());
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(5000)) {
        *why = process_.errorString();
        return false;
    }
    // Output may arrive in pieces, so it waits for a whole line; the 5 seconds count anew for each
    // piece.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(5000)) {
            *why = QStringLiteral("no terminal path: ") +
                   QString::fromLocal8Bit(process_.readAllStandardError());
            return false;
        }
    }
    path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return !path_.isEmpty();
}

void SimulatorProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // A child that ignores the polite request for 5 seconds is killed, so none outlives the test.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}
