// SPDX-License-Identifier: MIT
#pragma once
// Program start: command-line options and the single-instance guard.

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

class Clock;

struct CommandLine {
    QString dataDir;      // --data-dir DIR
    QStringList ports;    // --port PATH (repeatable)
    bool demo = false;    // --demo
    QString serialLog;    // --serial-log FILE
    bool help = false;    // --help, -h: print programUsage() and end
    bool version = false; // --version, -V: print programVersion() and end
    QString error;        // non-empty: the options could not be parsed
    // Not an option: the clock the analyzer link runs on (null: the real
    // clock). Tests run the demo port on virtual time with it.
    Clock* clock = nullptr;
};

// Parses the program's own options; unknown options are an error.
CommandLine parseCommandLine(const QStringList& arguments);

// What `corrodat --help` prints: every option of the program.
QString programUsage();
// What `corrodat --version` prints: the program's version and Qt's.
QString programVersion();

// The single-instance guard keyed by an identifier: a lock file in the
// system's temporary folder. A lock left by a crashed run is stale (its
// process is gone) and is taken over.
class InstanceGuard {
public:
    explicit InstanceGuard(const QString& identifier);
    // True when this process now holds the identifier.
    bool acquire();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
