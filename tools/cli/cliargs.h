// SPDX-License-Identifier: MIT
#pragma once
// The command line of corrodat-cli: the program's own options (data
// directory, ports, demo analyzer, traffic log, protocol), one command and
// that command's options.

#include "analysis/chartdata.h"
#include "state/accesscode.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace cli {

// The chart kinds for messages: "speed, elements or pipe".
QString chartKindChoices();

struct CommandEntry;
struct CliOptions;

// What `indicator` does with the indicator on the analyzer's cable.
enum class IndicatorAction { None, Check, Read, Program, Reinit };

// `indicator program`: the programming window's fields, as typed.
struct ProgramOptions {
    QString id;             // --id N
    QString count;          // --count C
    QString thickness;      // --thickness T
    bool monolith = false;  // --monolith FIRST given
    QString firstThickness; // --monolith FIRST
};

// The configuration window's buttons that `servicing` runs.
enum class ServicingAction { None, On, Off, Check, Read, Write };

// What `set` and `check` set or read in the analyzer.
enum class ServiceValue { None, Serial, Reference, Frequency, Clock, VirtualRate, ClockDisplay };

// How the outdated-data question of the download is answered.
enum class Outdated { Keep, Write };

struct CliOptions {
    // Options of the program itself, allowed before and after the command.
    QString dataDir;          // --data-dir DIR
    QStringList ports;        // --port PATH (repeatable)
    bool demo = false;        // --demo
    bool oldProtocol = false; // --old-protocol
    QString serialLog;        // --serial-log FILE
    bool verbose = false;     // --verbose, -v
    bool help = false;        // --help, -h (after a command: that command's usage)
    bool version = false;     // --version, -V
    bool completion = false;  // --bash-completion: the build makes the shell's completion with it

    const CommandEntry* command = nullptr; // the command's entry of commandTable(); null: none
    bool json = false;                     // table, figures, info, map, page: --json
    bool virtualCalc = false;              // figures: --virtual
    QDate today;                           // figures, export: --today (invalid: the system's date)
    uint32_t id = 0;                       // figures: ID
    QString file;                          // export: FILE; image: --out FILE
    QString exportFormat; // export: --format xml|xlsx|csv (empty: by FILE's extension)
    QString separator;    // export: --separator C, the CSV fields' (empty: ";")
    Outdated outdated = Outdated::Keep; // download: --outdated

    // chart: --kind (chart also takes ID, --virtual, --today and --json)
    std::optional<ChartKind> chartKind;

    ServiceValue target = ServiceValue::None; // set, check: what
    QString typed;         // set serial, reference, frequency; page, delete: N; find: ID; as typed
    QDateTime clockTime;   // set clock: the time given (invalid: the computer's time)
    bool switchOn = false; // set virtual, clock-display: on

    bool decimal = false; // dump: --decimal
    QString imageFile;    // dump, explain: --image FILE (empty: read from the analyzer)
    QList<int> addresses; // explain: ADDRESS...
    bool yes = false;     // delete: --yes

    // servicing: on | off | check | read | write, and the fields of write
    // as typed (checked by the command, as the window checks them)
    ServicingAction servicing = ServicingAction::None;
    QString address; // --address A
    QString speed;   // --speed S
    QString format;  // --format ASCII|RTU

    accesscode::Kind accessCode = accesscode::Kind::Service; // access-code: which code

    IndicatorAction indicatorAction = IndicatorAction::None; // indicator: what
    ProgramOptions program;                                  // indicator program

    QString error; // non-empty: the command line is not usable (exit code 2)
};

class Session;

// Whether a command talks to the analyzer (and so stops cleanly on Ctrl+C).
enum class Talks { Never, Always, WithoutImageFile };

// What a command does with the data folder: reads what is there (a first
// run's missing per-user folder is no fault), needs its database, or
// saves a file into it (and makes it when it is missing).
enum class DataUse { Reads, Database, DatabaseAndWrites, Writes, WritesForSerial };

// The check of a command line: the usage error, empty when it is usable.
using LineCheck = QString (*)(const CliOptions&);
// Keeps what an option's value or an argument says in the options: the
// usage error, empty when it is usable.
using Keep = QString (*)(CliOptions&, const QString&);

// An option of the commands, with the check of its value.
struct Option {
    const char* name;
    bool takesValue; // "--name VALUE" or "--name=VALUE"; otherwise a flag
    Keep keep;       // a flag gets an empty value
};

// A command's option; `when` (null: always) tells whether the command
// takes it at this point of the line (indicator: --json with read only).
struct CommandOption {
    const Option* option;
    bool (*when)(const CliOptions&) = nullptr;
};

// An argument after the command's name, in its place.
struct Argument {
    Keep keep;
    // The usage error when it is left out; null: it may be left out.
    const char* missing = nullptr;
    // With `missing`: left out is an error only when this holds (null: always).
    bool (*needed)(const CliOptions&) = nullptr;
};

// How a command reads what follows its name.
enum ArgumentRule : unsigned {
    PlainArguments = 0,
    // "-5" is an argument (refused by its own check), not an unknown option.
    DashNumbersAreArguments = 1,
    // The last argument may be given any number of times (ADDRESS...).
    LastArgumentRepeats = 2,
};

// One command of the tool, described once: the parsing of its line, the
// usage text, the command's own --help, the man page, the shell completion
// and the dispatch are all made from this table.
struct CommandEntry {
    const char* name;
    const char* usage;            // its lines of the usage text, as printed
    QList<CommandOption> options; // the command's own options, in the completion's order
    QList<Argument> arguments;    // what follows its name, in order
    unsigned rules;               // ArgumentRule flags
    LineCheck check;              // after the whole line (null: none)
    Talks talks;
    DataUse data;
    int (*run)(Session&);

    // The names of its options.
    QStringList optionNames() const;
};

// The options commands take and the arguments they read, each with its
// check; the command table lists them per command.
namespace opt {
extern const Option json, virtualCalc, today, outdated, kind, out, decimal, image, yes;
extern const Option address, speed, format;         // servicing write
extern const Option exportFormat, separator;        // export
extern const Option id, count, thickness, monolith; // indicator program
} // namespace opt

namespace argument {
// An identification number of a record, 1..4294967295, into `id`.
QString recordId(CliOptions& o, const QString& a);
// The identification number find searches for, 1..2147483647, kept as typed.
QString searchedId(CliOptions& o, const QString& a);
// A page number 0..499, kept as typed.
QString pageNumber(CliOptions& o, const QString& a);
// A decimal memory address 0..32767, added to `addresses`.
QString address(CliOptions& o, const QString& a);
// A file name, as given.
QString file(CliOptions& o, const QString& a);
// What set sets, and its value.
QString setTarget(CliOptions& o, const QString& a);
QString setValue(CliOptions& o, const QString& a);
// The firmware switch check reads.
QString checkTarget(CliOptions& o, const QString& a);
QString servicingAction(CliOptions& o, const QString& a);
QString accessCode(CliOptions& o, const QString& a);
QString indicatorAction(CliOptions& o, const QString& a);
} // namespace argument

// Every command, in the order of the usage text.
const QList<CommandEntry>& commandTable();
bool talksToAnalyzer(const CliOptions& options);
bool writesDataFolder(const CliOptions& options);
bool needsDatabase(const CliOptions& options);

// Parses the arguments (the program name first).
CliOptions parseCliArguments(const QStringList& arguments);

// The actions of `indicator`, for messages: "check, read, program".
QString indicatorActionNames();

// The usage text printed with --help.
QString usageText();
// One command's usage, printed with COMMAND --help.
QString commandUsageText(const CommandEntry& command);
// What a usage error prints on standard error: the error and how to get
// help (of the command, when one was given).
QString usageErrorText(const QString& error, const CommandEntry* command);
// The bash completion of the tool: commands, their options and the values
// of those that take a fixed set.
QString bashCompletionText();
// --version: the tool's and Qt's versions.
QString versionText();

} // namespace cli
