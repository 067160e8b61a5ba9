// SPDX-License-Identifier: MIT
#pragma once
// Runs the analyzer simulator tool on a pseudo-terminal for the duration of
// a test or benchmark.

#include <QProcess>
#include <QString>
#include <QStringList>

class SimulatorProcess {
public:
    static QString program();
    // Starts the tool with `arguments`; false (with a reason) when it does
    // not start or prints no terminal path.
    bool start(const QStringList& arguments, QString* why);
    QString path() const { return path_; }
    void stop();
    ~SimulatorProcess() { stop(); }

private:
    QProcess process_;
    QString path_;
};
