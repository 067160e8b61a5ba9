// SPDX-License-Identifier: MIT
#include "cliargs.h"

#include "analyzer/pages.h"
#include "reports/tableexport.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace cli {

// Turns the argument list into one CliOptions value and builds the usage, error, version and bash
// completion texts. Parser walks the list once, looks the command up in commandTable() and hands
// later words to the Option and Argument callbacks that the command's entry lists. Each callback
// stores its value in the shared CliOptions and returns an error text, empty on success; the first
// error ends the walk. Order matters: a command's options are known only after the command, and
// setValue depends on the target stored before it. talksToAnalyzer, writesDataFolder and
// needsDatabase then read the finished options.
QString chartKindChoices() {
    QStringList names = chartKindNames();
    // takeLast() needs at least one name in the list. It leaves the others in names, so kinds a, b
    // and c give "a, b or c", and a single kind gives just its name.
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

namespace {

using DeviceMemory::ImageSize;

// The members must be called name and value, because choose() reads them by those names from
// whichever table it is given.
struct ServicingName {
    const char* name;
    ServicingAction value;
};

// Read by servicingAction() and by bashCompletionText(). The refusal text in servicingAction()
// spells the words out by hand, so a new row needs a change there too.
const ServicingName ServicingActions[] = {
    {"on", ServicingAction::On},       {"off", ServicingAction::Off},
    {"check", ServicingAction::Check}, {"read", ServicingAction::Read},
    {"write", ServicingAction::Write},
};

struct IndicatorActionName {
    const char* name;
    IndicatorAction value;
};

// The actions of `indicator`; each line adds one.
const IndicatorActionName IndicatorActions[] = {
    {"check", IndicatorAction::Check},
    {"read", IndicatorAction::Read},
    {"program", IndicatorAction::Program},
    {"reinit", IndicatorAction::Reinit},
};

struct AccessCodeName {
    const char* name;
    accesscode::Kind value;
};

// A new row is accepted and completed at once, but the refusal text in accessCode() lists the
// words by hand.
const AccessCodeName AccessCodes[] = {
    {"service", accesscode::Kind::Service},
    {"programming", accesscode::Kind::Programming},
    {"extended", accesscode::Kind::Extended},
};

struct ValueName {
    const char* name;
    ServiceValue value;
    bool checkable; // `check` reads it too
};

// `set` takes each row and `check` only those marked checkable. Completion is built from this
// table, while the refusal texts of setTarget() and checkTarget() are written out and must be kept
// in step.
const ValueName ValueNames[] = {
    {"serial", ServiceValue::Serial, false},
    {"reference", ServiceValue::Reference, false},
    {"frequency", ServiceValue::Frequency, false},
    {"clock", ServiceValue::Clock, false},
    {"virtual", ServiceValue::VirtualRate, true},
    {"clock-display", ServiceValue::ClockDisplay, true},
};

// "YYYY-MM-DDTHH:MM:SS" naming a real moment of a year the analyzer's clock
// can hold (2000..2255); invalid otherwise. Taken as it is, without a zone.
QDateTime clockTimeFrom(const QString& text) {
    // The pattern fixes the digit counts and separators, so toInt() below cannot fail. It lets
    // through impossible values such as month 13, which the validity checks catch.
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) return QDateTime();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // QDate refuses days such as 30 February and QTime refuses a second of 60. The year limits are
    // a rule of their own, as QDate itself holds far more years.
    if (!date.isValid() || !time.isValid() || date.year() < 2000 || date.year() > 2255)
        return QDateTime();
    // UTC has no daylight saving, so the typed digits stay as they are. In the computer's own zone
    // a time inside a spring gap would not exist.
    return QDateTime(date, time, Qt::UTC);
}

// A number typed for `set` ("-5", "-0.5"), a page, an identification number
// or an address ("-1") is a value, not an option.
bool looksNumeric(const QString& a) {
    bool ok = false;
    a.toDouble(&ok);
    return ok;
}

// "NAME must be WHAT from LEAST to MOST, not "typed"" unless `text` is a
// decimal number of that range; the number is in *value.
QString decimalIn(const QString& text, const QString& typed, const char* name, const char* what,
                  qlonglong least, qlonglong most, qlonglong* value) {
    // On text that is no number *value becomes 0, and on a number out of range it holds that
    // number, so callers must go by the returned text. `text` is what gets parsed and `typed` what
    // gets quoted, which lets a caller trim the one and show the other.
    bool ok = false;
    *value = text.toLongLong(&ok, 10);
    // Both limits belong to the range. An empty result means success, as it does for the
    // callbacks.
    if (ok && *value >= least && *value <= most) return QString();
    // The typed text goes in last. Put in earlier, a "%3" or "%4" inside it would be taken for a
    // place marker by the next arg().
    return QStringLiteral("%1 must be %2 from %3 to %4, not \"%5\"")
        .arg(QLatin1String(name), QLatin1String(what))
        .arg(least)
        .arg(most)
        .arg(typed);
}

// The word `a` of a choice list into *kept; false when it is none of them.
template <typename Choices, typename Value>
bool choose(const Choices& choices, const QString& a, Value* kept) {
    // The comparison is exact and case-sensitive, so "On" does not match "on". Without a match
    // *kept stays as it was.
    for (const auto& c : choices) {
        if (a == QLatin1String(c.name)) {
            *kept = c.value;
            return true;
        }
    }
    return false;
}

// The value of a flag, unused.
QString flag(bool* set) {
    *set = true;
    // The empty string reports success, so an option's callback can return this result directly.
    return QString();
}

// A value of `indicator program`, as typed; it must not be empty.
QString programField(QString* field, const QString& v, const char* name) {
    *field = v;
    if (v.isEmpty()) return QStringLiteral("%1 needs a value").arg(QLatin1String(name));
    return QString();
}

// Walks the arguments once; every method returns false after recording the
// first error.
class Parser {
public:
    explicit Parser(const QStringList& args) : args_(args) {}

    CliOptions run() {
        bool optionsEnded = false;
        // Index 0 is the program's own name. The index is a member because value() moves it on
        // when an option takes the next word, and the loop then skips that word.
        for (i_ = 1; i_ < args_.size() && o_.error.isEmpty(); ++i_) {
            const QString& a = args_.at(i_);
            // Dashed numbers count as arguments only once a command with this rule is known. There
            // "-1" as an ID reaches the range check and gets its message instead of "unknown
            // option -1"; before the command it is still read as an option.
            const bool number =
                o_.command && (o_.command->rules & DashNumbersAreArguments) && looksNumeric(a);
            // "--" ends the options: what follows is taken as it stands
            // (export -- -x.xml); a lone "-" is standard output.
            if (!optionsEnded && a == QLatin1String("--"))
                optionsEnded = true;
            else if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1 && !number)
                option(a);
            else
                positional(a);
        }
        // Help, version and completion need no complete command line, so nothing is reported as
        // lacking for them. An error met during the walk still stands, even beside --help.
        if (o_.error.isEmpty() && !o_.help && !o_.version && !o_.completion) finish();
        return o_;
    }

private:
    // An empty text changes nothing, so results of keep() and check() can be passed in without a
    // test. A later error never replaces the first, which lets callers go on after value() has
    // failed.
    void fail(const QString& text) {
        if (o_.error.isEmpty()) o_.error = text;
    }

    // "--name value" or "--name=value"; `a` is the argument at i_.
    bool matches(const QString& a, const char* name) const {
        const QLatin1String n(name);
        // The character after the name must be '=': "--port=x" matches "--port", but "--portable"
        // has 'a' at index 6 and does not. The size test has to come before at().
        return a == n || (a.startsWith(n) && a.size() > n.size() && a.at(n.size()) == '=');
    }
    QString value(const QString& a, const char* name) {
        // For "--port=x" n is 6, so the value starts at index 7. "--port=" gives an empty value,
        // which is left to the option to accept or refuse.
        const int n = int(qstrlen(name));
        if (a.size() > n) return a.mid(n + 1);
        // The next word is taken whatever it looks like, even when it starts with a dash, and i_
        // moves on so that run() does not read it again.
        if (i_ + 1 < args_.size()) return args_.at(++i_);
        fail(QStringLiteral("option %1 needs a value").arg(QLatin1String(name)));
        return QString();
    }

    void option(const QString& a) {
        // The program's own options, anywhere on the line.
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            o_.help = true;
        } else if (a == QLatin1String("-V") || a == QLatin1String("--version")) {
            o_.version = true;
        } else if (a == QLatin1String("--bash-completion")) {
            o_.completion = true;
        } else if (a == QLatin1String("-v") || a == QLatin1String("--verbose")) {
            o_.verbose = true;
        } else if (matches(a, "--data-dir")) {
            o_.dataDir = value(a, "--data-dir");
            // This catches "--data-dir=" and an empty word. When the value was left out
            // altogether, value() has already recorded its error and this one is dropped.
            if (o_.dataDir.isEmpty()) fail(QStringLiteral("--data-dir needs a directory"));
        } else if (matches(a, "--port")) {
            const QString p = value(a, "--port");
            if (p.isEmpty()) fail(QStringLiteral("--port needs a path"));
            // Repeated --port options add up, and their order on the line is the search order that
            // usageText() promises.
            o_.ports << p;
        } else if (matches(a, "--serial-log")) {
            o_.serialLog = value(a, "--serial-log");
            if (o_.serialLog.isEmpty()) fail(QStringLiteral("--serial-log needs a file"));
        } else if (a == QLatin1String("--demo")) {
            o_.demo = true;
        } else if (a == QLatin1String("--old-protocol")) {
            o_.oldProtocol = true;
        } else if (const Option* own = commandOption(a)) {
            // The command's options, after the command.
            const QString v = own->takesValue ? value(a, own->name) : QString();
            // A flag's callback gets a null string. If value() failed, the callback still runs,
            // but its own complaint is dropped in favour of the first.
            fail(own->keep(o_, v));
        } else {
            fail(QStringLiteral("unknown option %1").arg(a));
        }
    }

    // The option `a` names, when the command's entry lists it and takes it
    // at this point of the line; null otherwise.
    const Option* commandOption(const QString& a) const {
        // A command's option typed before the command therefore ends as an unknown option.
        if (!o_.command) return nullptr;
        for (const CommandOption& c : o_.command->options) {
            const Option* option = c.option;
            // A flag must match exactly, so "--json=1" is not taken for --json.
            const bool named =
                option->takesValue ? matches(a, option->name) : a == QLatin1String(option->name);
            // `when` sees only what has been stored so far, so an option that depends on an
            // argument is accepted only after that argument. Two entries of the same name can be
            // told apart this way.
            if (named && (!c.when || c.when(o_))) return option;
        }
        return nullptr;
    }

    void positional(const QString& a) {
        if (!o_.command) {
            for (const CommandEntry& c : commandTable()) {
                if (a == QLatin1String(c.name)) {
                    // The result keeps a pointer into the table, so the entries must stay in place
                    // for as long as the CliOptions are used.
                    o_.command = &c;
                    return;
                }
            }
            fail(QStringLiteral("unknown command %1").arg(a));
            return;
        }
        const QList<Argument>& arguments = o_.command->arguments;
        // The command word returns above without being counted, so 1 stands for the command's
        // first argument. With two arguments listed, a third word has the count 3 and goes to the
        // last one again if the rule allows repeats, or else is refused.
        ++positionals_;
        if (positionals_ <= arguments.size())
            fail(arguments.at(positionals_ - 1).keep(o_, a));
        else if (!arguments.isEmpty() && (o_.command->rules & LastArgumentRepeats))
            fail(arguments.last().keep(o_, a));
        else
            fail(QStringLiteral("unexpected argument %1").arg(a));
    }

    // What the whole line lacks: the first argument left out, then the
    // command's own check.
    void finish() {
        if (!o_.command) {
            fail(QStringLiteral("no command given"));
            return;
        }
        const QList<Argument>& arguments = o_.command->arguments;
        // The arguments given fill the list from the front, so the first one lacking has the index
        // positionals_: with one of two given, the search starts at index 1. An argument without a
        // `missing` text is optional, and `needed` can make it so depending on the other options.
        for (int i = positionals_; i < arguments.size(); ++i) {
            const Argument& left = arguments.at(i);
            if (left.missing && (!left.needed || left.needed(o_))) {
                fail(QString::fromUtf8(left.missing));
                return;
            }
        }
        // Reached only when no required argument is lacking, so the check can count on those being
        // stored.
        if (o_.command->check) fail(o_.command->check(o_));
    }

    // A reference, not a copy: the caller's list must outlive the parser. parseCliArguments()
    // builds and runs it in one expression, which keeps to this.
    const QStringList& args_;
    int i_ = 1;
    int positionals_ = 0;
    CliOptions o_;
};

} // namespace

QString indicatorActionNames() {
    QStringList names;
    for (const auto& c : IndicatorActions)
        names << QLatin1String(c.name);
    return names.join(QStringLiteral(", "));
}

CliOptions parseCliArguments(const QStringList& arguments) {
    return Parser(arguments).run();
}

// Lists the options without asking `when`, so completion also offers those that hold only for some
// arguments.
QStringList CommandEntry::optionNames() const {
    QStringList names;
    for (const CommandOption& c : options)
        names << QLatin1String(c.option->name);
    return names;
}

namespace opt {

const Option json{"--json", false, [](CliOptions& o, const QString&) { return flag(&o.json); }};

const Option virtualCalc{"--virtual", false,
                         [](CliOptions& o, const QString&) { return flag(&o.virtualCalc); }};

const Option today{
    "--today", true, [](CliOptions& o, const QString& v) {
        // The ISO parser can accept a date with more text after it, such as a time; the length
        // test of 10 characters refuses that.
        o.today = QDate::fromString(v, Qt::ISODate);
        // The records keep the year from 2000 in a byte: a
        // today outside it would only make warnings about
        // the record.
        if (!o.today.isValid() || v.size() != 10)
            return QStringLiteral("--today needs a date YYYY-MM-DD, not \"%1\"").arg(v);
        // A byte reaches 255, which makes 2000 + 255 = 2255 the last year.
        if (o.today.year() < 2000 || o.today.year() > 2255)
            return QStringLiteral("--today needs a date from 2000 to 2255, not "
                                  "\"%1\"")
                .arg(v);
        return QString();
    }};

const Option outdated{
    "--outdated", true, [](CliOptions& o, const QString& v) {
        if (v == QLatin1String("keep"))
            o.outdated = Outdated::Keep;
        else if (v == QLatin1String("write"))
            o.outdated = Outdated::Write;
        else
            return QStringLiteral("--outdated takes keep or write, not \"%1\"").arg(v);
        return QString();
    }};

const Option kind{
    "--kind", true, [](CliOptions& o, const QString& v) {
        o.chartKind = chartKindFromName(v);
        if (o.chartKind) return QString();
        // Both texts go in by one arg() call, so a "%1" typed by the user is not replaced in turn.
        return QStringLiteral("--kind takes %1, not \"%2\"").arg(chartKindChoices(), v);
    }};

const Option out{"--out", true, [](CliOptions& o, const QString& v) {
                     // The same field that argument::file() fills for commands naming their file
                     // as an argument.
                     o.file = v;
                     return v.isEmpty() ? QStringLiteral("--out needs a file name") : QString();
                 }};

const Option decimal{"--decimal", false,
                     [](CliOptions& o, const QString&) { return flag(&o.decimal); }};

const Option image{"--image", true, [](CliOptions& o, const QString& v) {
                       o.imageFile = v;
                       // An empty name would look to talksToAnalyzer() as if no image file had
                       // been given.
                       return v.isEmpty() ? QStringLiteral("--image needs a file name") : QString();
                   }};

const Option yes{"--yes", false, [](CliOptions& o, const QString&) { return flag(&o.yes); }};

// The fields of `servicing write` are taken as typed, an empty one too
// (given, not null): the command refuses them as the window does, before
// anything is sent.
const Option address{"--address", true, [](CliOptions& o, const QString& v) {
                         o.address = v.isNull() ? QStringLiteral("") : v;
                         return QString();
                     }};

const Option speed{"--speed", true, [](CliOptions& o, const QString& v) {
                       o.speed = v.isNull() ? QStringLiteral("") : v;
                       return QString();
                   }};

// Shares its name with exportFormat. The command's entry decides which of the two applies, and
// each stores into its own field.
const Option format{"--format", true, [](CliOptions& o, const QString& v) {
                        o.format = v;
                        if (v == QLatin1String("ASCII") || v == QLatin1String("RTU"))
                            return QString();
                        return QStringLiteral("--format takes ASCII or RTU, not \"%1\"").arg(v);
                    }};

// export --format xml|xlsx|csv and --separator C (one character, or tab).
const Option exportFormat{
    "--format", true, [](CliOptions& o, const QString& v) {
        o.exportFormat = v;
        if (reports::exportFormatFromName(v)) return QString();
        return QStringLiteral("--format takes xml, xlsx or csv, not \"%1\"").arg(v);
    }};

const Option separator{
    "--separator", true, [](CliOptions& o, const QString& v) {
        // The word "tab" becomes the single character before the length is tested. The test also
        // keeps at(0) from being called on an empty text.
        o.separator = v == QLatin1String("tab") ? QStringLiteral("\t") : v;
        if (o.separator.size() == 1 && reports::usableCsvSeparator(o.separator.at(0)))
            return QString();
        return QStringLiteral("--separator takes one character other than a quote or a "
                              "line break, or tab, not \"%1\"")
            .arg(v);
    }};

// The values for `program` are kept as text here and only tested for being empty.
const Option id{"--id", true, [](CliOptions& o, const QString& v) {
                    return programField(&o.program.id, v, "--id");
                }};

const Option count{"--count", true, [](CliOptions& o, const QString& v) {
                       return programField(&o.program.count, v, "--count");
                   }};

const Option thickness{"--thickness", true, [](CliOptions& o, const QString& v) {
                           return programField(&o.program.thickness, v, "--thickness");
                       }};

const Option monolith{"--monolith", true, [](CliOptions& o, const QString& v) {
                          // Set apart from the thickness, so the choice of a monolith is recorded
                          // independently of the value's text.
                          o.program.monolith = true;
                          return programField(&o.program.firstThickness, v, "--monolith");
                      }};

} // namespace opt

namespace argument {

QString recordId(CliOptions& o, const QString& a) {
    qlonglong id = 0;
    // The upper limit, 4294967295, is the largest value of uint32_t, so an accepted number
    // survives the cast below. For a refused one o.id means nothing, and the error ends the
    // parsing.
    const QString error = decimalIn(a, a, "ID", "an identification number", 1, 0xFFFFFFFFll, &id);
    o.id = uint32_t(id);
    return error;
}

// The number the window's search takes; anything else would search all 500
// pages for nothing or not at all.
QString searchedId(CliOptions& o, const QString& a) {
    qlonglong id = 0;
    // The text is what the command gets; the parsed number serves only the range check and is
    // dropped.
    o.typed = a;
    return decimalIn(a, a, "ID", "an identification number", 1, 0x7FFFFFFFll, &id);
}

// Refused here, naming the argument, before any port is opened; the command
// checks it again as the window checks its field.
QString pageNumber(CliOptions& o, const QString& a) {
    o.typed = a;
    if (a.isEmpty()) return QStringLiteral("a page number is needed");
    qlonglong page = 0;
    // Spaces around the number are allowed, so " 5 " passes as 5, while a refusal quotes the text
    // untrimmed.
    return decimalIn(a.trimmed(), a, "N", "a page number", 0, DeviceMemory::PageCount - 1, &page);
}

// Decimal, as the address panel's first number.
QString address(CliOptions& o, const QString& a) {
    qlonglong address = 0;
    const QString error =
        decimalIn(a, a, "ADDRESS", "a decimal address", 0, ImageSize - 1, &address);
    // Addresses are appended, so a command whose last argument repeats collects them in the order
    // typed.
    o.addresses << int(address);
    return error;
}

QString file(CliOptions& o, const QString& a) {
    o.file = a;
    return QString();
}

QString setTarget(CliOptions& o, const QString& a) {
    for (const auto& v : ValueNames) {
        if (a == QLatin1String(v.name)) {
            o.target = v.value;
            return QString();
        }
    }
    return QStringLiteral("set takes serial, reference, frequency, clock, virtual or "
                          "clock-display, not \"%1\"")
        .arg(a);
}

QString checkTarget(CliOptions& o, const QString& a) {
    for (const auto& v : ValueNames) {
        if (a == QLatin1String(v.name) && v.checkable) {
            o.target = v.value;
            return QString();
        }
    }
    return QStringLiteral("check takes virtual or clock-display, not \"%1\"").arg(a);
}

QString setValue(CliOptions& o, const QString& a) {
    // Depends on the target that setTarget() stored, so a command's entry must list setTarget
    // before setValue.
    switch (o.target) {
    case ServiceValue::Serial:
    case ServiceValue::Reference:
    case ServiceValue::Frequency:
        // Checked by the command itself, as the input box's answer.
        o.typed = a;
        if (a.isEmpty()) return QStringLiteral("set needs a value");
        break;
    case ServiceValue::Clock:
        o.clockTime = clockTimeFrom(a);
        if (!o.clockTime.isValid())
            return QStringLiteral("set clock needs a real date and time "
                                  "YYYY-MM-DDTHH:MM:SS from 2000 to 2255, not \"%1\"")
                .arg(a);
        break;
    case ServiceValue::VirtualRate:
    case ServiceValue::ClockDisplay:
        if (a != QLatin1String("on") && a != QLatin1String("off"))
            return QStringLiteral("set %1 takes on or off, not \"%2\"")
                .arg(o.target == ServiceValue::VirtualRate ? QStringLiteral("virtual")
                                                           : QStringLiteral("clock-display"),
                     a);
        o.switchOn = a == QLatin1String("on");
        break;
    case ServiceValue::None:
        break;
    }
    return QString();
}

QString servicingAction(CliOptions& o, const QString& a) {
    if (choose(ServicingActions, a, &o.servicing)) return QString();
    return QStringLiteral("servicing takes on, off, check, read or write, not \"%1\"").arg(a);
}

QString accessCode(CliOptions& o, const QString& a) {
    if (choose(AccessCodes, a, &o.accessCode)) return QString();
    return QStringLiteral("access-code takes service, programming or extended, not \"%1\"").arg(a);
}

QString indicatorAction(CliOptions& o, const QString& a) {
    if (choose(IndicatorActions, a, &o.indicatorAction)) return QString();
    return QStringLiteral("indicator takes %1, not \"%2\"").arg(indicatorActionNames(), a);
}

} // namespace argument

bool talksToAnalyzer(const CliOptions& o) {
    const CommandEntry* c = o.command;
    if (!c) return false;
    // An image file replaces the analyzer only for commands marked WithoutImageFile; those marked
    // Always talk to it regardless.
    return c->talks == Talks::Always ||
           (c->talks == Talks::WithoutImageFile && o.imageFile.isEmpty());
}

bool writesDataFolder(const CliOptions& o) {
    const CommandEntry* c = o.command;
    if (!c) return false;
    // WritesForSerial depends on the target, so the answer is right only once the arguments have
    // been parsed.
    return c->data == DataUse::Writes || c->data == DataUse::DatabaseAndWrites ||
           (c->data == DataUse::WritesForSerial && o.target == ServiceValue::Serial);
}

bool needsDatabase(const CliOptions& o) {
    const CommandEntry* c = o.command;
    return c && (c->data == DataUse::Database || c->data == DataUse::DatabaseAndWrites);
}

namespace {

// A command's usage lines, the chart kinds in place of {kinds}.
QString usageLines(const CommandEntry& c) {
    return QString::fromUtf8(c.usage).replace(QLatin1String("{kinds}"),
                                              chartKindNames().join(QLatin1Char('|')));
}

const char ProgramUsage[] =
    "usage: corrodat-cli [--data-dir DIR] [--demo] [--port PATH]... [--old-protocol]\n"
    "                    [--serial-log FILE] [--verbose] COMMAND [options]\n"
    "       corrodat-cli COMMAND --help | --help | --version\n";

} // namespace

QString usageText() {
    QString text = QString::fromUtf8(ProgramUsage) + QLatin1Char('\n');
    for (const CommandEntry& c : commandTable())
        text += usageLines(c);
    return text +
           QStringLiteral(
               "\n"
               "With --port or --demo only the ports named are searched, in the order given;\n"
               "without them the last port first, then the system's, and the port found is\n"
               "kept in Corrodat.ini. \"--\" ends the options; \"-\" as the file of export or\n"
               "image --out is standard output.\n"
               "\n"
               "Exit codes: 0 success, 1 failure (code and text on standard error), 2 bad usage,\n"
               "130 an analyzer command stopped by Ctrl+C (download and image write nothing).\n");
}

QString commandUsageText(const CommandEntry& c) {
    // arg() applies to the first piece only. The usage lines are joined on afterwards, so a
    // percent sign in them is left alone.
    return QStringLiteral("usage: corrodat-cli [options of the program] %1 ...\n\n")
               .arg(QLatin1String(c.name)) +
           usageLines(c) +
           QStringLiteral("\nThe options of the program and the exit codes: corrodat-cli --help\n");
}

QString usageErrorText(const QString& error, const CommandEntry* c) {
    const QString help = c ? QStringLiteral("corrodat-cli %1 --help").arg(QLatin1String(c->name))
                           : QStringLiteral("corrodat-cli --help");
    // One arg() call fills both places, so a "%2" quoted inside the error stays as typed.
    return QStringLiteral("corrodat-cli: %1\nTry \"%2\" for usage.\n").arg(error, help);
}

QString bashCompletionText() {
    QStringList names;
    QString perCommand;
    for (const CommandEntry& c : commandTable()) {
        names << QLatin1String(c.name);
        // Makes one arm of the script's `case $cmd`, setting opts to the command's option names,
        // or to nothing if it has none.
        perCommand += QStringLiteral("        %1) opts=\"%2\" ;;\n")
                          .arg(QLatin1String(c.name), c.optionNames().join(QLatin1Char(' ')));
    }
    const QStringList kinds = chartKindNames();
    QStringList actions;
    for (const auto& a : IndicatorActions)
        actions << QLatin1String(a.name);
    QStringList servicing;
    for (const auto& a : ServicingActions)
        servicing << QLatin1String(a.name);
    QStringList codes;
    for (const auto& a : AccessCodes)
        codes << QLatin1String(a.name);
    QStringList values, checkable;
    for (const auto& v : ValueNames) {
        values << QLatin1String(v.name);
        if (v.checkable) checkable << QLatin1String(v.name);
    }
    // Repeats by hand the names that Parser::option() knows, so a new program option must be added
    // here. If it takes a value, the script's loop that looks for the command must skip that value
    // too, or it would be taken for the command.
    const QString program = QStringLiteral(
        "--data-dir --demo --port --old-protocol --serial-log --verbose --help --version");
    // The markers %1 to %9 are filled in one pass, in the order of the arg() list below, and %2 is
    // used twice. A percent sign followed by a digit in the script text would be read as a marker.
    return QStringLiteral(
               "# bash completion for corrodat-cli; made by corrodat-cli --bash-completion\n"
               "_corrodat_cli() {\n"
               "    local cur prev cmd i opts=\"\"\n"
               "    cur=${COMP_WORDS[COMP_CWORD]}\n"
               "    prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    case $prev in\n"
               "        --data-dir) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
               "        --port|--serial-log|--out|--image) COMPREPLY=($(compgen -f -- "
               "\"$cur\")); return ;;\n"
               "        --kind) COMPREPLY=($(compgen -W \"%1\" -- \"$cur\")); return ;;\n"
               "        --outdated) COMPREPLY=($(compgen -W \"keep write\" -- \"$cur\")); return "
               ";;\n"
               "        --format) COMPREPLY=($(compgen -W \"ASCII RTU\" -- \"$cur\")); return ;;\n"
               "    esac\n"
               "    cmd=\"\"\n"
               "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "        case ${COMP_WORDS[i]} in\n"
               "            --data-dir|--port|--serial-log) ((i++)) ;;\n"
               "            -*) ;;\n"
               "            *) cmd=${COMP_WORDS[i]}; break ;;\n"
               "        esac\n"
               "    done\n"
               "    if [[ -z $cmd ]]; then\n"
               "        if [[ $cur == -* ]]; then\n"
               "            COMPREPLY=($(compgen -W \"%2\" -- \"$cur\"))\n"
               "        else\n"
               "            COMPREPLY=($(compgen -W \"%3\" -- \"$cur\"))\n"
               "        fi\n"
               "        return\n"
               "    fi\n"
               "    case $cmd in\n"
               "%4"
               "    esac\n"
               "    if [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$opts %2\" -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "    if [[ $prev == \"$cmd\" ]]; then\n"
               "        case $cmd in\n"
               "            indicator) COMPREPLY=($(compgen -W \"%5\" -- \"$cur\")); return ;;\n"
               "            servicing) COMPREPLY=($(compgen -W \"%6\" -- \"$cur\")); return ;;\n"
               "            access-code) COMPREPLY=($(compgen -W \"%7\" -- \"$cur\")); return ;;\n"
               "            set) COMPREPLY=($(compgen -W \"%8\" -- \"$cur\")); return ;;\n"
               "            check) COMPREPLY=($(compgen -W \"%9\" -- \"$cur\")); return ;;\n"
               "            export) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
               "        esac\n"
               "    fi\n"
               "}\n"
               "complete -F _corrodat_cli corrodat-cli\n")
        .arg(kinds.join(QLatin1Char(' ')), program, names.join(QLatin1Char(' ')), perCommand,
             actions.join(QLatin1Char(' ')), servicing.join(QLatin1Char(' ')),
             codes.join(QLatin1Char(' ')), values.join(QLatin1Char(' ')),
             checkable.join(QLatin1Char(' ')));
}

QString versionText() {
    // CORRODAT_VERSION must be a string literal, as QStringLiteral needs one. qVersion() names the
    // Qt library loaded at run time, which can differ from the one compiled against.
    return QStringLiteral("corrodat-cli %1 (Qt %2)\n")
        .arg(QStringLiteral(CORRODAT_VERSION), QLatin1String(qVersion()));
}

} // namespace cli
