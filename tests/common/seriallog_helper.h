// SPDX-License-Identifier: MIT
#pragma once
// What a traffic log (--serial-log) says about the ports: every port the
// exchange opened or wrote is named by a "# port NAME" line.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The ports of the "# port" lines of `log`, in order, each once.
QStringList serialLogPorts(const QByteArray& log);

// The ports a run of corrodat-cli or corrodat with `arguments`, started in
// `workingDir` with `environment`, may touch: those named with --port (as
// the program resolves them), DEMO with --demo, and the ports the
// environment puts in place of the system's.
QStringList portsOfRun(const QStringList& arguments, const QString& workingDir,
                       const QProcessEnvironment& environment);

// The --serial-log file of `arguments` (resolved against `workingDir`);
// empty without one.
QString serialLogOf(const QStringList& arguments, const QString& workingDir);

// An environment for a child in which the system's serial ports are
// `ports` (and nothing else): the search without --port, on ports the
// test made.
QProcessEnvironment systemPortsEnvironment(const QStringList& ports);
