#include "cliargs.h"

#include "analyzer/pages.h"
#include "reports/tableexport.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <cstring>

namespace cli {

namespace {

using DeviceMemory::ImageSize;

// The chart kinds for messages: "speed, elements or pipe".
QString chartKindChoices() {
    QStringList names = chartKindNames();
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

struct ServicingName {
    const char* name;
    ServicingAction action;
};

const ServicingName kServicingActions[] = {
    {"on", ServicingAction::On},       {"off", ServicingAction::Off},
    {"check", ServicingAction::Check}, {"read", ServicingAction::Read},
    {"write", ServicingAction::Write},
};

struct IndicatorActionName {
    const char* name;
    IndicatorAction action;
};

// The actions of `indicator`; each line adds one.
const IndicatorActionName kIndicatorActions[] = {
    {"check", IndicatorAction::Check},
    {"read", IndicatorAction::Read},
    {"program", IndicatorAction::Program},
    {"reinit", IndicatorAction::Reinit},
};

struct AccessCodeName {
    const char* name;
    accesscode::Kind kind;
};

const AccessCodeName kAccessCodes[] = {
    {"service", accesscode::Kind::Service},
    {"programming", accesscode::Kind::Programming},
    {"extended", accesscode::Kind::Extended},
};

struct ValueName {
    const char* name;
    ServiceValue value;
    bool checkable; // `check` reads it too
};

const ValueName kValues[] = {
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
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) return QDateTime();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid() || date.year() < 2000 || date.year() > 2255)
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

// A number typed for `set` ("-5", "-0.5"), a page, an identification number
// or an address ("-1") is a value, not an option.
bool looksNumeric(const QString& a) {
    bool ok = false;
    a.toDouble(&ok);
    return ok;
}

// Walks the arguments once; every method returns false after recording the
// first error.
class Parser {
public:
    explicit Parser(const QStringList& args) : args_(args) {}

    CliOptions run() {
        bool optionsEnded = false;
        for (i_ = 1; i_ < args_.size() && o_.error.isEmpty(); ++i_) {
            const QString& a = args_.at(i_);
            const bool number = commandIs({Command::Set, Command::Page, Command::Find,
                                           Command::Delete, Command::Explain}) &&
                                looksNumeric(a);
            // "--" ends the options: what follows is taken as it stands
            // (export -- -x.xml); a lone "-" is standard output.
            if (!optionsEnded && a == QLatin1String("--"))
                optionsEnded = true;
            else if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1 && !number)
                option(a);
            else
                positional(a);
        }
        if (o_.error.isEmpty() && !o_.help && !o_.version && !o_.completion) finish();
        return o_;
    }

private:
    void fail(const QString& text) {
        if (o_.error.isEmpty()) o_.error = text;
    }

    // "--name value" or "--name=value"; `a` is the argument at i_.
    bool matches(const QString& a, const char* name) const {
        const QLatin1String n(name);
        return a == n || (a.startsWith(n) && a.size() > n.size() && a.at(n.size()) == '=');
    }
    QString value(const QString& a, const char* name) {
        const int n = int(qstrlen(name));
        if (a.size() > n) return a.mid(n + 1);
        if (i_ + 1 < args_.size()) return args_.at(++i_);
        fail(QStringLiteral("option %1 needs a value").arg(QLatin1String(name)));
        return QString();
    }

    bool commandIs(std::initializer_list<Command> allowed) const {
        for (Command c : allowed)
            if (o_.command == c) return true;
        return false;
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
            if (o_.dataDir.isEmpty()) fail(QStringLiteral("--data-dir needs a directory"));
        } else if (matches(a, "--port")) {
            const QString p = value(a, "--port");
            if (p.isEmpty()) fail(QStringLiteral("--port needs a path"));
            o_.ports << p;
        } else if (matches(a, "--serial-log")) {
            o_.serialLog = value(a, "--serial-log");
            if (o_.serialLog.isEmpty()) fail(QStringLiteral("--serial-log needs a file"));
        } else if (a == QLatin1String("--demo")) {
            o_.demo = true;
        } else if (a == QLatin1String("--old-protocol")) {
            o_.oldProtocol = true;
        }
        // The command's options, after the command.
        else if (a == QLatin1String("--json") && takes("--json")) {
            o_.json = true;
        } else if (a == QLatin1String("--virtual") && takes("--virtual")) {
            o_.virtualCalc = true;
        } else if (matches(a, "--today") && takes("--today")) {
            const QString v = value(a, "--today");
            o_.today = QDate::fromString(v, Qt::ISODate);
            // The records keep the year from 2000 in a byte: a today outside
            // it would only make warnings about the record.
            const bool held = o_.today.year() >= 2000 && o_.today.year() <= 2255;
            if (o_.error.isEmpty() && (!o_.today.isValid() || v.size() != 10))
                fail(QStringLiteral("--today needs a date YYYY-MM-DD, not \"%1\"").arg(v));
            else if (o_.error.isEmpty() && !held)
                fail(QStringLiteral("--today needs a date from 2000 to 2255, not \"%1\"").arg(v));
        } else if (matches(a, "--outdated") && takes("--outdated")) {
            const QString v = value(a, "--outdated");
            if (v == QLatin1String("keep"))
                o_.outdated = Outdated::Keep;
            else if (v == QLatin1String("write"))
                o_.outdated = Outdated::Write;
            else if (o_.error.isEmpty())
                fail(QStringLiteral("--outdated takes keep or write, not \"%1\"").arg(v));
        } else if (matches(a, "--kind") && takes("--kind")) {
            const QString v = value(a, "--kind");
            o_.chartKind = chartKindFromName(v);
            if (!o_.chartKind && o_.error.isEmpty())
                fail(QStringLiteral("--kind takes %1, not \"%2\"").arg(chartKindChoices(), v));
        } else if (matches(a, "--out") && takes("--out")) {
            o_.file = value(a, "--out");
            if (o_.file.isEmpty() && o_.error.isEmpty())
                fail(QStringLiteral("--out needs a file name"));
        } else if (a == QLatin1String("--decimal") && takes("--decimal")) {
            o_.decimal = true;
        } else if (matches(a, "--image") && takes("--image")) {
            o_.imageFile = value(a, "--image");
            if (o_.imageFile.isEmpty() && o_.error.isEmpty())
                fail(QStringLiteral("--image needs a file name"));
        } else if (a == QLatin1String("--yes") && takes("--yes")) {
            o_.yes = true;
        } else if (o_.command == Command::Export && exportOption(a)) {
            // taken by exportOption
        } else if (o_.command == Command::Servicing && servicingOption(a)) {
            // taken by servicingOption
        } else if (o_.command == Command::Indicator && programOption(a)) {
            // taken
        } else {
            fail(QStringLiteral("unknown option %1").arg(a));
        }
    }

    // The command's own option `name`, as its entry of the command table
    // lists it; of `indicator`, --json goes with read and the fields with
    // program only.
    bool takes(const char* name) const {
        const CommandEntry* entry = commandEntry(o_.command);
        if (!entry || !entry->options.contains(QLatin1String(name))) return false;
        if (o_.command != Command::Indicator) return true;
        return std::strcmp(name, "--json") == 0 ? o_.indicatorAction == IndicatorAction::Read
                                                : o_.indicatorAction == IndicatorAction::Program;
    }

    // The options of `indicator program`; false when `a` is none of them.
    bool programOption(const QString& a) {
        const std::pair<const char*, QString*> fields[] = {
            {"--id", &o_.program.id},
            {"--count", &o_.program.count},
            {"--thickness", &o_.program.thickness},
            {"--monolith", &o_.program.firstThickness},
        };
        for (const auto& [name, field] : fields) {
            if (!matches(a, name) || !takes(name)) continue;
            *field = value(a, name);
            if (field->isEmpty() && o_.error.isEmpty())
                fail(QStringLiteral("%1 needs a value").arg(QLatin1String(name)));
            if (field == &o_.program.firstThickness) o_.program.monolith = true;
            return true;
        }
        return false;
    }

    void positional(const QString& a) {
        if (o_.command == Command::None) {
            for (const CommandEntry& c : commandTable()) {
                if (a == QLatin1String(c.name)) {
                    o_.command = c.command;
                    return;
                }
            }
            fail(QStringLiteral("unknown command %1").arg(a));
            return;
        }
        ++positionals_;
        if ((o_.command == Command::Figures || o_.command == Command::Chart) && positionals_ == 1) {
            bool ok = false;
            const qulonglong id = a.toULongLong(&ok, 10);
            if (!ok || id == 0 || id > 0xFFFFFFFFull)
                fail(QStringLiteral("ID must be an identification number from 1 to "
                                    "4294967295, not \"%1\"")
                         .arg(a));
            o_.id = uint32_t(id);
            return;
        }
        if (o_.command == Command::Export && positionals_ == 1) {
            o_.file = a;
            return;
        }
        if ((o_.command == Command::Set || o_.command == Command::Check) && positionals_ == 1) {
            const bool check = o_.command == Command::Check;
            for (const auto& v : kValues) {
                if (a == QLatin1String(v.name) && (v.checkable || !check)) {
                    o_.target = v.value;
                    return;
                }
            }
            fail(QStringLiteral("%1 takes %2, not \"%3\"")
                     .arg(check ? QStringLiteral("check") : QStringLiteral("set"),
                          check ? QStringLiteral("virtual or clock-display")
                                : QStringLiteral("serial, reference, frequency, clock, virtual "
                                                 "or clock-display"),
                          a));
            return;
        }
        if (o_.command == Command::Set && positionals_ == 2) {
            setValue(a);
            return;
        }
        if (o_.command == Command::Explain) {
            // Decimal, as the address panel's first number.
            bool ok = false;
            const int address = a.toInt(&ok, 10);
            if (!ok || address < 0 || address >= ImageSize)
                fail(QStringLiteral("ADDRESS must be a decimal address from 0 to %1, not \"%2\"")
                         .arg(ImageSize - 1)
                         .arg(a));
            o_.addresses << address;
            return;
        }
        if (o_.command == Command::Find && positionals_ == 1) {
            // The number the window's search takes; anything else would
            // search all 500 pages for nothing or not at all.
            bool ok = false;
            const qlonglong id = a.toLongLong(&ok, 10);
            if (!ok || id < 1 || id > 0x7FFFFFFFll)
                fail(QStringLiteral("ID must be an identification number from 1 to 2147483647, "
                                    "not \"%1\"")
                         .arg(a));
            o_.typed = a;
            return;
        }
        if (commandIs({Command::Page, Command::Delete}) && positionals_ == 1 && !a.isEmpty()) {
            // Refused here, naming the argument, before any port is opened;
            // the command checks it again as the window checks its field.
            bool ok = false;
            const int page = a.trimmed().toInt(&ok, 10);
            if (!ok || page < 0 || page >= DeviceMemory::PageCount)
                fail(QStringLiteral("N must be a page number from 0 to %1, not \"%2\"")
                         .arg(DeviceMemory::PageCount - 1)
                         .arg(a));
            o_.typed = a;
            return;
        }
        if (commandIs({Command::Page, Command::Find, Command::Delete}) && positionals_ == 1) {
            // Checked by the command itself, as the window checks its field
            // (page, delete) or the answer of its input box (find).
            o_.typed = a;
            if (a.isEmpty())
                fail(o_.command == Command::Find ? QStringLiteral("find needs an ID")
                                                 : QStringLiteral("a page number is needed"));
            return;
        }
        if (o_.command == Command::Servicing && positionals_ == 1) {
            for (const auto& n : kServicingActions) {
                if (a == QLatin1String(n.name)) {
                    o_.servicing = n.action;
                    return;
                }
            }
            fail(
                QStringLiteral("servicing takes on, off, check, read or write, not \"%1\"").arg(a));
            return;
        }
        if (o_.command == Command::AccessCode && positionals_ == 1) {
            for (const auto& c : kAccessCodes) {
                if (a == QLatin1String(c.name)) {
                    o_.accessCode = c.kind;
                    return;
                }
            }
            fail(QStringLiteral("access-code takes service, programming or extended, not "
                                "\"%1\"")
                     .arg(a));
            return;
        }
        if (o_.command == Command::Indicator && positionals_ == 1) {
            for (const auto& c : kIndicatorActions) {
                if (a == QLatin1String(c.name)) {
                    o_.indicatorAction = c.action;
                    return;
                }
            }
            fail(QStringLiteral("indicator takes %1, not \"%2\"").arg(indicatorActionNames(), a));
            return;
        }
        fail(QStringLiteral("unexpected argument %1").arg(a));
    }

    // --json, --address, --speed and --format of `servicing`; false when `a`
    // is none of them. The address and speed are taken as typed: the
    // command refuses them as the window does, before anything is sent.
    // export --format xml|xlsx|csv and --separator C (one character, or tab).
    bool exportOption(const QString& a) {
        if (matches(a, "--format") && takes("--format")) {
            o_.exportFormat = value(a, "--format");
            if (o_.error.isEmpty() && !reports::exportFormatFromName(o_.exportFormat))
                fail(QStringLiteral("--format takes xml, xlsx or csv, not \"%1\"")
                         .arg(o_.exportFormat));
        } else if (matches(a, "--separator") && takes("--separator")) {
            const QString v = value(a, "--separator");
            o_.separator = v == QLatin1String("tab") ? QStringLiteral("\t") : v;
            if (o_.error.isEmpty() &&
                (o_.separator.size() != 1 || !reports::usableCsvSeparator(o_.separator.at(0))))
                fail(QStringLiteral("--separator takes one character other than a quote or a "
                                    "line break, or tab, not \"%1\"")
                         .arg(v));
        } else {
            return false;
        }
        return true;
    }

    bool servicingOption(const QString& a) {
        if (a == QLatin1String("--json") && takes("--json")) {
            o_.json = true;
        } else if (matches(a, "--address")) {
            o_.address = value(a, "--address");
            if (o_.address.isNull()) o_.address = QStringLiteral("");
        } else if (matches(a, "--speed")) {
            o_.speed = value(a, "--speed");
            if (o_.speed.isNull()) o_.speed = QStringLiteral("");
        } else if (matches(a, "--format")) {
            o_.format = value(a, "--format");
            if (o_.error.isEmpty() && o_.format != QLatin1String("ASCII") &&
                o_.format != QLatin1String("RTU"))
                fail(QStringLiteral("--format takes ASCII or RTU, not \"%1\"").arg(o_.format));
        } else {
            return false;
        }
        return true;
    }

    void finishServicing() {
        const bool write = o_.servicing == ServicingAction::Write;
        const bool anyField = !o_.address.isNull() || !o_.speed.isNull() || !o_.format.isNull();
        if (o_.servicing == ServicingAction::None)
            fail(QStringLiteral("servicing needs on, off, check, read or write"));
        else if (o_.json && o_.servicing != ServicingAction::Read)
            fail(QStringLiteral("--json goes with servicing read only"));
        else if (anyField && !write)
            fail(QStringLiteral("--address, --speed and --format go with servicing write only"));
        else if (write && (o_.address.isNull() || o_.speed.isNull() || o_.format.isNull()))
            fail(QStringLiteral("servicing write needs --address A --speed S --format ASCII|RTU"));
    }

    // The value of `set`, the argument after what is set.
    void setValue(const QString& a) {
        switch (o_.target) {
        case ServiceValue::Serial:
        case ServiceValue::Reference:
        case ServiceValue::Frequency:
            // Checked by the command itself, as the input box's answer.
            o_.typed = a;
            if (a.isEmpty()) fail(QStringLiteral("set needs a value"));
            break;
        case ServiceValue::Clock:
            o_.clockTime = clockTimeFrom(a);
            if (!o_.clockTime.isValid())
                fail(QStringLiteral("set clock needs a real date and time "
                                    "YYYY-MM-DDTHH:MM:SS from 2000 to 2255, not \"%1\"")
                         .arg(a));
            break;
        case ServiceValue::VirtualRate:
        case ServiceValue::ClockDisplay:
            if (a == QLatin1String("on") || a == QLatin1String("off"))
                o_.switchOn = a == QLatin1String("on");
            else
                fail(QStringLiteral("set %1 takes on or off, not \"%2\"")
                         .arg(o_.target == ServiceValue::VirtualRate
                                  ? QStringLiteral("virtual")
                                  : QStringLiteral("clock-display"),
                              a));
            break;
        case ServiceValue::None:
            break;
        }
    }

    void finish() {
        switch (o_.command) {
        case Command::None:
            fail(QStringLiteral("no command given"));
            break;
        case Command::Figures:
            if (positionals_ < 1) fail(QStringLiteral("figures needs an ID"));
            break;
        case Command::Chart:
            if (positionals_ < 1)
                fail(QStringLiteral("chart needs an ID"));
            else if (!o_.chartKind)
                fail(QStringLiteral("chart needs --kind %1").arg(chartKindChoices()));
            else if (!o_.json)
                fail(QStringLiteral("chart is printed as JSON only: give --json"));
            break;
        case Command::Export:
            if (o_.file.isEmpty())
                fail(QStringLiteral("export needs a file name"));
            else if (!o_.separator.isEmpty() && o_.exportFormat != QLatin1String("csv") &&
                     (!o_.exportFormat.isEmpty() ||
                      reports::exportFormatForFile(o_.file) != reports::ExportFormat::Csv))
                fail(QStringLiteral("--separator goes with CSV only (FILE.csv or --format csv)"));
            break;
        case Command::Image:
            if (o_.file.isEmpty()) fail(QStringLiteral("image needs --out FILE"));
            break;
        case Command::Set:
            if (positionals_ < 1)
                fail(QStringLiteral("set needs what to set and its value"));
            else if (positionals_ < 2 && o_.target != ServiceValue::Clock)
                fail(QStringLiteral("set needs a value"));
            break;
        case Command::Check:
            if (positionals_ < 1) fail(QStringLiteral("check needs virtual or clock-display"));
            break;
        case Command::AccessCode:
            if (positionals_ < 1)
                fail(QStringLiteral("access-code needs service, programming or extended"));
            break;
        case Command::Indicator:
            if (positionals_ < 1)
                fail(QStringLiteral("indicator needs %1").arg(indicatorActionNames()));
            else if (o_.indicatorAction == IndicatorAction::Program &&
                     (o_.program.id.isEmpty() || o_.program.count.isEmpty() ||
                      o_.program.thickness.isEmpty()))
                fail(QStringLiteral("indicator program needs --id N --count C --thickness T"));
            break;
        case Command::Explain:
            if (positionals_ < 1) fail(QStringLiteral("explain needs an ADDRESS"));
            break;
        case Command::Page:
            if (positionals_ < 1) fail(QStringLiteral("page needs a page number N"));
            break;
        case Command::Find:
            if (positionals_ < 1) fail(QStringLiteral("find needs an ID"));
            break;
        case Command::Servicing:
            finishServicing();
            break;
        case Command::Delete:
            if (positionals_ < 1)
                fail(QStringLiteral("delete needs a page number N"));
            else if (!o_.yes)
                fail(QStringLiteral("delete clears page %1 in the analyzer for good: give --yes "
                                    "to confirm (nothing was sent)")
                         .arg(o_.typed));
            break;
        default:
            break;
        }
    }

    const QStringList& args_;
    int i_ = 1;
    int positionals_ = 0;
    CliOptions o_;
};

} // namespace

QString indicatorActionNames() {
    QStringList names;
    for (const auto& c : kIndicatorActions)
        names << QLatin1String(c.name);
    return names.join(QStringLiteral(", "));
}

CliOptions parseCliArguments(const QStringList& arguments) {
    return Parser(arguments).run();
}

const CommandEntry* commandEntry(Command command) {
    for (const CommandEntry& c : commandTable())
        if (c.command == command) return &c;
    return nullptr;
}

bool talksToAnalyzer(const CliOptions& o) {
    const CommandEntry* c = commandEntry(o.command);
    if (!c) return false;
    return c->talks == Talks::Always ||
           (c->talks == Talks::WithoutImageFile && o.imageFile.isEmpty());
}

bool writesDataFolder(const CliOptions& o) {
    const CommandEntry* c = commandEntry(o.command);
    if (!c) return false;
    return c->data == DataUse::Writes || c->data == DataUse::DatabaseAndWrites ||
           (c->data == DataUse::WritesForSerial && o.target == ServiceValue::Serial);
}

bool needsDatabase(const CliOptions& o) {
    const CommandEntry* c = commandEntry(o.command);
    return c && (c->data == DataUse::Database || c->data == DataUse::DatabaseAndWrites);
}

namespace {

// A command's usage lines, the chart kinds in place of {kinds}.
QString usageLines(const CommandEntry& c) {
    return QString::fromUtf8(c.usage).replace(QLatin1String("{kinds}"),
                                              chartKindNames().join(QLatin1Char('|')));
}

const char kProgramUsage[] =
    "usage: corrodat-cli [--data-dir DIR] [--demo] [--port PATH]... [--old-protocol]\n"
    "                    [--serial-log FILE] [--verbose] COMMAND [options]\n"
    "       corrodat-cli COMMAND --help | --help | --version\n";

} // namespace

QString usageText() {
    QString text = QString::fromUtf8(kProgramUsage) + QLatin1Char('\n');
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

QString commandUsageText(Command command) {
    const CommandEntry* c = commandEntry(command);
    if (!c) return usageText();
    return QStringLiteral("usage: corrodat-cli [options of the program] %1 ...\n\n")
               .arg(QLatin1String(c->name)) +
           usageLines(*c) +
           QStringLiteral("\nThe options of the program and the exit codes: corrodat-cli --help\n");
}

QString usageErrorText(const QString& error, Command command) {
    const CommandEntry* c = commandEntry(command);
    const QString help = c ? QStringLiteral("corrodat-cli %1 --help").arg(QLatin1String(c->name))
                           : QStringLiteral("corrodat-cli --help");
    return QStringLiteral("corrodat-cli: %1\nTry \"%2\" for usage.\n").arg(error, help);
}

QString bashCompletionText() {
    QStringList names;
    QString perCommand;
    for (const CommandEntry& c : commandTable()) {
        names << QLatin1String(c.name);
        perCommand += QStringLiteral("        %1) opts=\"%2\" ;;\n")
                          .arg(QLatin1String(c.name), c.options.join(QLatin1Char(' ')));
    }
    const QStringList kinds = chartKindNames();
    QStringList actions;
    for (const auto& a : kIndicatorActions)
        actions << QLatin1String(a.name);
    QStringList servicing;
    for (const auto& a : kServicingActions)
        servicing << QLatin1String(a.name);
    QStringList codes;
    for (const auto& a : kAccessCodes)
        codes << QLatin1String(a.name);
    QStringList values, checkable;
    for (const auto& v : kValues) {
        values << QLatin1String(v.name);
        if (v.checkable) checkable << QLatin1String(v.name);
    }
    const QString program = QStringLiteral(
        "--data-dir --demo --port --old-protocol --serial-log --verbose --help --version");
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
    return QStringLiteral("corrodat-cli %1 (Qt %2)\n")
        .arg(QStringLiteral(CORRODAT_VERSION), QLatin1String(qVersion()));
}

} // namespace cli
