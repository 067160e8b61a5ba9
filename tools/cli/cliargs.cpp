#include "cliargs.h"

#include "analyzer/pages.h"

#include <QRegularExpression>

namespace cli {

namespace {

using DeviceMemory::ImageSize;

struct CommandName {
    const char* name;
    Command command;
};

const CommandName kCommands[] = {
    {"table", Command::Table},       {"figures", Command::Figures},
    {"export", Command::Export},     {"ports", Command::Ports},
    {"download", Command::Download}, {"image", Command::Image},
    {"version", Command::Version},   {"serial", Command::Serial},
    {"info", Command::Info},         {"set", Command::Set},
    {"check", Command::Check},       {"access-code", Command::AccessCode},
    {"dump", Command::Dump},         {"explain", Command::Explain},
    {"map", Command::Map},           {"page", Command::Page},
    {"find", Command::Find},         {"delete", Command::Delete},
    {"chart", Command::Chart},       {"servicing", Command::Servicing},
    {"indicator", Command::Indicator},
};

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
        for (i_ = 1; i_ < args_.size() && o_.error.isEmpty(); ++i_) {
            const QString& a = args_.at(i_);
            const bool number = commandIs({Command::Set, Command::Page, Command::Find,
                                           Command::Delete, Command::Explain}) &&
                                looksNumeric(a);
            if (a.startsWith(QLatin1Char('-')) && a.size() > 1 && !number)
                option(a);
            else
                positional(a);
        }
        if (o_.error.isEmpty() && !o_.help) finish();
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
        else if (a == QLatin1String("--json") &&
                 (commandIs({Command::Table, Command::Figures, Command::Info, Command::Map,
                             Command::Page, Command::Chart}) ||
                  indicatorActionIs(IndicatorAction::Read))) {
            o_.json = true;
        } else if (a == QLatin1String("--virtual") &&
                   commandIs({Command::Figures, Command::Chart})) {
            o_.virtualCalc = true;
        } else if (matches(a, "--today") &&
                   commandIs({Command::Figures, Command::Export, Command::Chart})) {
            const QString v = value(a, "--today");
            o_.today = QDate::fromString(v, Qt::ISODate);
            // The records keep the year from 2000 in a byte: a today outside
            // it would only make warnings about the record.
            const bool held = o_.today.year() >= 2000 && o_.today.year() <= 2255;
            if (o_.error.isEmpty() && (!o_.today.isValid() || v.size() != 10))
                fail(QStringLiteral("--today needs a date YYYY-MM-DD, not \"%1\"").arg(v));
            else if (o_.error.isEmpty() && !held)
                fail(QStringLiteral("--today needs a date from 2000 to 2255, not \"%1\"").arg(v));
        } else if (matches(a, "--outdated") && commandIs({Command::Download})) {
            const QString v = value(a, "--outdated");
            if (v == QLatin1String("keep"))
                o_.outdated = Outdated::Keep;
            else if (v == QLatin1String("write"))
                o_.outdated = Outdated::Write;
            else if (o_.error.isEmpty())
                fail(QStringLiteral("--outdated takes keep or write, not \"%1\"").arg(v));
        } else if (matches(a, "--kind") && commandIs({Command::Chart})) {
            const QString v = value(a, "--kind");
            o_.chartKind = chartKindFromName(v);
            if (!o_.chartKind && o_.error.isEmpty())
                fail(QStringLiteral("--kind takes speed, elements or pipe, not \"%1\"").arg(v));
        } else if (matches(a, "--out") && commandIs({Command::Image})) {
            o_.file = value(a, "--out");
            if (o_.file.isEmpty() && o_.error.isEmpty())
                fail(QStringLiteral("--out needs a file name"));
        } else if (a == QLatin1String("--decimal") && commandIs({Command::Dump})) {
            o_.decimal = true;
        } else if (matches(a, "--image") && commandIs({Command::Dump, Command::Explain})) {
            o_.imageFile = value(a, "--image");
            if (o_.imageFile.isEmpty() && o_.error.isEmpty())
                fail(QStringLiteral("--image needs a file name"));
        } else if (a == QLatin1String("--yes") && commandIs({Command::Delete})) {
            o_.yes = true;
        } else if (commandIs({Command::Servicing}) && servicingOption(a)) {
            // taken by servicingOption
        } else if (indicatorActionIs(IndicatorAction::Program) && programOption(a)) {
            // taken
        } else {
            fail(QStringLiteral("unknown option %1").arg(a));
        }
    }

    bool indicatorActionIs(IndicatorAction action) const {
        return o_.command == Command::Indicator && o_.indicatorAction == action;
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
            if (!matches(a, name)) continue;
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
            for (const auto& c : kCommands) {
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
    bool servicingOption(const QString& a) {
        if (a == QLatin1String("--json")) {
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
                fail(QStringLiteral("chart needs --kind speed, elements or pipe"));
            else if (!o_.json)
                fail(QStringLiteral("chart is printed as JSON only: give --json"));
            break;
        case Command::Export:
            if (o_.file.isEmpty()) fail(QStringLiteral("export needs a file name"));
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

QString usageText() {
    return QStringLiteral(
        "usage: corrodat-cli [--data-dir DIR] [--demo] [--port PATH]... [--old-protocol]\n"
        "                    [--serial-log FILE] [--verbose] COMMAND [options]\n"
        "\n"
        "  table [--json]            the main table built from Corrodat.Fbd\n"
        "  figures ID [--virtual] [--today YYYY-MM-DD] [--json]\n"
        "                            the figure texts of the record with that\n"
        "                            identification number\n"
        "  chart ID --kind speed|elements|pipe [--virtual] [--today YYYY-MM-DD] --json\n"
        "                            the chart of that record as the graph window first\n"
        "                            draws it: titles, axes and six series (JSON only)\n"
        "  export FILE.xml [--today YYYY-MM-DD]\n"
        "                            the spreadsheet of Corrodat.Fbd, as the menu\n"
        "                            command writes it; --today (2000..2255) stands for\n"
        "                            the computer's date here and in figures and chart\n"
        "  ports                     the serial ports a command would search, one per\n"
        "                            line, in the order searched\n"
        "  download [--outdated keep|write]\n"
        "                            load Corrodat.Fbd when it exists, find the analyzer,\n"
        "                            download, merge, save Corrodat.Fbd atomically\n"
        "  image --out FILE          the analyzer's whole 32768-byte memory image, read\n"
        "                            with command 5 as the memory dump reads it\n"
        "  version                   the analyzer's firmware version\n"
        "  serial                    the analyzer's serial number and manufacture date\n"
        "  info [--json]             the analyzer's service information list, row by row\n"
        "  set serial N | reference MV | frequency HZ | clock [YYYY-MM-DDTHH:MM:SS]\n"
        "      | virtual on|off | clock-display on|off\n"
        "                            set a service value in the analyzer as the menu\n"
        "                            command does; clock without a time: the computer's;\n"
        "                            serial (0..16777215) also moves the proposed next\n"
        "                            number in Corrodat.ini\n"
        "  check virtual | clock-display\n"
        "                            the state of a firmware switch\n"
        "  access-code service|programming|extended\n"
        "                            a new access code for the service commands, for\n"
        "                            indicator programming or for element-by-element\n"
        "                            programming, read twice from standard input (two\n"
        "                            lines); only its salted hash is kept in Corrodat.ini\n"
        "  dump [--decimal] [--image FILE]\n"
        "                            the memory dump's text as the window shows it, one\n"
        "                            line a line; --image: of a 32768-byte image file,\n"
        "                            without the analyzer\n"
        "  explain ADDRESS... [--image FILE]\n"
        "                            per decimal address (0..32767) a line: the address,\n"
        "                            a tab, the dump's address panel, a tab, its meaning\n"
        "  map [--json]              the memory map: 25 x 20 pages, '.' free, 'o' an\n"
        "                            intact indicator, 'X' element 1 corroded, each row\n"
        "                            led by its first page; then the list of numbers\n"
        "  page N [--json]           page N (0..499) as the read/delete window shows it;\n"
        "                            element panels: text, a tab, red, green or none\n"
        "  find ID                   the page holding indicator ID, searched page by page\n"
        "                            as the window's search does\n"
        "  delete N --yes            clear page N (0..499) as the window's delete does\n"
        "  servicing on|off|check|read [--json]|write --address A --speed S --format ASCII|RTU\n"
        "                            the servicing device's configuration window: on and\n"
        "                            off switch the analyzer's configuration mode; check\n"
        "                            (the adapter), read (the device's data) and write\n"
        "                            (address 0..255, speed 1200..57600 of the window's\n"
        "                            list) switch it on first and off last\n"
        "  indicator check           whether an indicator is on the analyzer's cable, and\n"
        "                            its device text\n"
        "  indicator read [--json]   the connected indicator's 64 bytes, shown as the\n"
        "                            read/delete window shows a page; --json adds \"bytes\"\n"
        "  indicator program --id N --count C --thickness T [--monolith FIRST]\n"
        "                            program the indicator as the programming window does\n"
        "                            in normal mode (a plate stack without --monolith) and\n"
        "                            verify it; exit 0 only when every byte verified\n"
        "  indicator reinit          return the indicator on the analyzer's cable to the\n"
        "                            new state as the wizard does: programming mode on,\n"
        "                            its number, refuse it when an element has corroded,\n"
        "                            clear the initialisation date, write, verify,\n"
        "                            programming mode off\n"
        "\n"
        "With --port or --demo only the ports named are searched, in the order given;\n"
        "without them the last port first, then the system's, and the port found is\n"
        "kept in Corrodat.ini.\n"
        "\n"
        "Exit codes: 0 success, 1 failure (code and text on standard error), 2 bad usage,\n"
        "130 an analyzer command stopped by Ctrl+C (download and image write nothing).\n");
}

} // namespace cli
