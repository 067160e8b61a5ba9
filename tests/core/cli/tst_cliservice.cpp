// SPDX-License-Identifier: MIT
// The service commands of corrodat-cli that read (version, serial, info,
// check), the command line of `set`, and access-code, as a user runs them:
// the built program against the simulator tool on a pseudo-terminal or its
// built-in demo analyzer. The set commands themselves: tst_clisettings.

#include "analyzer/pages.h"
#include "clirun_helper.h"
#include "cliservice_helper.h"
#include "emulator/analyzeremulator.h"
#include "simulator_helper.h"
#include "state/accesscode.h"
#include "state/settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
// ---- POSIX: a terminal as the tool's standard input ------------------------
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif

using namespace cliservice;

namespace {

// Both texts are matched against whole lines of standard error. The first is expected where the
// simulator is told to refuse a request; the second where it stays silent, and also where a
// refusal is shorter than the answer awaited, as with the occupancy table in infoFails.
const QString NotRecognisedMessage = QStringLiteral("Команда анализатором не опознана!");
const QString NoAnswerText = QStringLiteral("6  Нет связи через СОМ порт.");

// The service values every simulator of the list tests starts with.
const QStringList ServiceValues{"--seed",          "3",
                                "--serial",        "700",
                                "--made",          "2015-11-20",
                                "--reference",     "4980",
                                "--frequency",     "32770.5",
                                "--correction",    "-200",
                                "--clock",         "2020-06-15T10:20:00",
                                "--clock-set",     "2020-06-01",
                                "--virtual-rate",  "on",
                                "--clock-display", "off",
                                "--memory-chip",   "AT24256",
                                "--battery",       "3650",
                                "--firmware",      "13.01.02",
                                "--no-pacing"};

} // namespace

namespace {
// The key of a background run. initTestCase starts the run under it and infoJson collects it by
// the same call, so the two must keep going through this function for the names to agree.
QString infoRunName(bool oldSet) {
    return oldSet ? QStringLiteral("old command set") : QStringLiteral("new command set");
}
} // namespace

// Each test starts the built tool as a separate process and judges it by exit code, standard
// output, standard error and the files it leaves. Exit code 2 stands for a refused command line, 1
// for a command that failed, 0 for success and 130 for Ctrl+C at a prompt. The read commands talk
// to a simulator process or the demo analyzer, while the access-code tests work on the settings
// file alone. The two slow `info --json` runs are started in initTestCase and collected in
// infoJson, so that pair depends on each other.
class TestCliService : public QObject {
    Q_OBJECT

private:
    // badUsage asserts that this folder holds no files, so a test whose command saves settings
    // must take its own QTemporaryDir, as the access-code tests do.
    EmptyDataDir dir_; // a data folder without a database; the tool writes nothing there
    // `info --json` on both command sets, started first: the old set's 500
    // page requests take half a minute of the analyzer's pauses.
    RunsAhead infoRuns_;

private slots:
    void initTestCase() {
        dir_.verifyReady();
        // The old command set is started first and its row comes last in infoJson_data, which
        // leaves the slow run the longest time to work in the background.
        for (const bool oldSet : {false, true}) {
            QStringList simArgs = ServiceValues;
            if (oldSet) simArgs << "--old-protocol";
            QString why;
            // The command line is built in a callback because it needs the simulator's port path,
            // which is there only once the simulator runs. A failed start is reported through why
            // and ends the test here, before a later test can wait for a run that does not exist.
            QVERIFY2(infoRuns_.start(
                         infoRunName(oldSet), simArgs,
                         [](const SimulatorProcess& sim, const QString& data) {
                             return onRememberedPort(data, sim.path(), {"info", "--json"});
                         },
                         &why),
                     qPrintable(why));
        }
    }

    // Each row is a complete command that must be refused for its wording alone. The rows cover
    // impossible dates and times, missing or surplus values, unknown names, and options that
    // another command does accept.
    void badUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("30 February") << QStringList{"set", "clock", "2021-02-30T10:00:00"};
        QTest::newRow("hour 25") << QStringList{"set", "clock", "2021-01-01T25:00:00"};
        QTest::newRow("minute 60") << QStringList{"set", "clock", "2021-01-01T10:60:00"};
        QTest::newRow("date only") << QStringList{"set", "clock", "2021-01-01"};
        // The clock is set to a plain local reading, so even the suffix Z is refused rather than
        // dropped or converted.
        QTest::newRow("time with a zone") << QStringList{"set", "clock", "2021-01-01T10:00:00Z"};
        QTest::newRow("year the clock cannot hold")
            << QStringList{"set", "clock", "1999-12-31T23:59:59"};
        QTest::newRow("set nothing") << QStringList{"set"};
        // The battery voltage appears in the output of info, but it is a reading and not a
        // setting, so `set` must not know the name.
        QTest::newRow("set unknown") << QStringList{"set", "battery", "3600"};
        QTest::newRow("serial without a number") << QStringList{"set", "serial"};
        QTest::newRow("reference without a value") << QStringList{"set", "reference"};
        QTest::newRow("switch neither on nor off") << QStringList{"set", "virtual", "yes"};
        QTest::newRow("switch without state") << QStringList{"set", "clock-display"};
        QTest::newRow("two values") << QStringList{"set", "serial", "5", "6"};
        QTest::newRow("check nothing") << QStringList{"check"};
        // Only the two switches, virtual and clock-display, are accepted by check in these tests.
        // The serial number has a command of its own.
        QTest::newRow("check a value") << QStringList{"check", "serial"};
        QTest::newRow("info csv") << QStringList{"info", "--csv"};
        // The option --json is valid for info, so this row shows that options are judged per
        // command and not once for the whole tool.
        QTest::newRow("version json") << QStringList{"version", "--json"};
        QTest::newRow("access-code alone") << QStringList{"access-code"};
        QTest::newRow("access-code user") << QStringList{"access-code", "user"};
    }
    void badUsage() {
        QFETCH(QStringList, args);
        // The demo analyzer is there: the refusal comes before it is asked.
        const CliRun r = runCli(QStringList{"--data-dir", dir_.path(), "--demo"} + args);
        // A run that did not finish has no meaningful exit code, so this is checked before the
        // code is compared; the same order holds in the other tests.
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(QStringLiteral("corrodat-cli: ")), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("--help\" for usage.")));
        // A refused command must leave no trace on disk either: no settings file, no log and no
        // database.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});
    }

    // A row gives the simulator's options, the command, and the exact result. Standard output is
    // compared to the last character, line end included, and standard error line by line, so a
    // change of wording in the tool has to be made here too.
    void readCommands_data() {
        QTest::addColumn<QStringList>("simArgs"); // empty: the demo analyzer
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("err");
        const QString serial = QStringLiteral("Серийный номер анализатора ");
        QTest::newRow("version") << QStringList{"--no-pacing"} << QStringList{"version"} << 0
                                 << QStringLiteral("Версия ПО анализатора 12.10.30\n")
                                 << QStringList{};
        // The parts of the version are padded to two digits on output: 13.1.2 given to the
        // simulator is printed as 13.01.02.
        QTest::newRow("version given")
            << QStringList{"--firmware", "13.1.2", "--no-pacing"} << QStringList{"version"} << 0
            << QStringLiteral("Версия ПО анализатора 13.01.02\n") << QStringList{};
        QTest::newRow("version, demo")
            << QStringList{} << QStringList{"version"} << 0
            << QStringLiteral("Версия ПО анализатора 12.10.30\n") << QStringList{};
        // The old command set has no version request, so the command fails with exit code 1.
        // infoJson shows the other side of this: there the missing version becomes a row of its
        // own and the list goes on.
        QTest::newRow("version, old command set")
            << QStringList{"--old-protocol", "--no-pacing"} << QStringList{"version"} << 1
            << QString() << QStringList{NotRecognisedMessage};
        // In the printed date the day is not padded but the month is: 5/03/2012 here, and
        // 9/12/2031 from 2031-12-09 in the next row.
        QTest::newRow("serial") << QStringList{"--no-pacing"} << QStringList{"serial"} << 0
                                << serial + QStringLiteral("512 | 5/03/2012\n") << QStringList{};
        QTest::newRow("serial given")
            << QStringList{"--serial", "16777215", "--made", "2031-12-09", "--no-pacing"}
            << QStringList{"serial"} << 0 << serial + QStringLiteral("16777215 | 9/12/2031\n")
            << QStringList{};
        // The date is not recognised: no number is printed either.
        QTest::newRow("serial, date not recognised")
            << QStringList{"--unrecognised", "47", "--no-pacing"} << QStringList{"serial"} << 1
            << QString() << QStringList{NotRecognisedMessage};
        // The date does not come: the number stands, the failure is said.
        QTest::newRow("serial without its date")
            << QStringList{"--no-reply-to", "47", "--no-pacing"} << QStringList{"serial"} << 1
            << serial + QStringLiteral("512\n") << QStringList{NoAnswerText};
        QTest::newRow("check virtual, on")
            << QStringList{"--virtual-rate", "on", "--no-pacing"} << QStringList{"check", "virtual"}
            << 0
            << QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе установлен\n")
            << QStringList{};
        QTest::newRow("check virtual, off")
            << QStringList{"--virtual-rate", "off", "--no-pacing"}
            << QStringList{"check", "virtual"} << 0
            << QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе отменен\n")
            << QStringList{};
        // The two spaces before the last word belong to the expected text of both clock display
        // rows. The virtual rate texts have one space there. Evening them out in the table alone
        // would make the comparison fail.
        QTest::newRow("check clock display, on")
            << QStringList{"--clock-display", "on", "--no-pacing"}
            << QStringList{"check", "clock-display"} << 0
            << QStringLiteral(
                   "Индикация параметров часовой микросхемы в анализаторе  установлена\n")
            << QStringList{};
        QTest::newRow("check clock display, off")
            << QStringList{"--clock-display", "off", "--no-pacing"}
            << QStringList{"check", "clock-display"} << 0
            << QStringLiteral("Индикация параметров часовой микросхемы в анализаторе  отменена\n")
            << QStringList{};
        // The option is repeated to have two requests refused in one simulator run.
        QTest::newRow("check, not recognised")
            << QStringList{"--unrecognised", "42", "--unrecognised", "43", "--no-pacing"}
            << QStringList{"check", "virtual"} << 1 << QString()
            << QStringList{NotRecognisedMessage};
    }
    // An empty simArgs keeps the --demo command line and leaves sim unstarted; otherwise the
    // simulator is started and its port replaces --demo. The object is declared outside the branch
    // so that the simulator is still alive when the tool runs.
    void readCommands() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, command);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QStringList, err);
        SimulatorProcess sim;
        QStringList args{"--data-dir", dir_.path(), "--demo"};
        if (!simArgs.isEmpty()) {
            QString why;
            QVERIFY2(sim.start(simArgs, &why), qPrintable(why));
            args = QStringList{"--data-dir", dir_.path(), "--port", sim.path()};
        }
        const CliRun r = runCli(args + command);
        QVERIFY2(r.finished, qPrintable(r.err));
        // The texts are compared before the exit code, so a failing row shows what the tool said
        // and not merely that a number differs.
        QCOMPARE(QString::fromUtf8(r.out), out);
        QCOMPARE(r.errLines(), err);
        QCOMPARE(r.exitCode, exitCode);
    }

    void infoJson_data() {
        QTest::addColumn<bool>("oldSet");
        QTest::newRow("new command set") << false;
        QTest::newRow("old command set") << true;
    }
    // The expected table is built from scratch, from the values in ServiceValues and from an
    // emulator seeded in this process, and then compared row by row with what the tool printed.
    // The rows are appended in output order, so a row added to the tool's list must be added here
    // at the same place.
    void infoJson() {
        QFETCH(bool, oldSet);
        QString why;
        // This waits for the run begun in initTestCase. The simulator was started with
        // ServiceValues, plus the old protocol option for the old set.
        const CliRun r = infoRuns_.finish(infoRunName(oldSet));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QList<Row> rows = rowsOf(r.out, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));

        // The analyzer's pages as the simulator seeded them.
        AnalyzerEmulator emu;
        // The seed must equal the value of --seed in ServiceValues. With another number this
        // emulator would hold other pages than the simulator the tool has read.
        emu.seed(3);
        // The two command sets judge occupancy differently. For the old one a page is used when
        // its first byte is not zero; for the new one the page's flag decides. The list holds one
        // answer per page, in page order.
        QList<bool> used;
        for (int p = 0; p < DeviceMemory::PageCount; ++p)
            used << (oldSet ? emu.byte(DeviceMemory::pageAddress(p)) != 0 : emu.pageFlag(p));
        const int usedCount = int(used.count(true));
        // With all pages used or all free, half of the page rows' wording and colours would go
        // untested, so the seed has to give a mixture.
        QVERIFY(usedCount > 0 && usedCount < DeviceMemory::PageCount);

        QList<Row> expected;
        expected << Row{"Общие данные", "", "blue", "black"};
        if (oldSet) {
            expected << Row{"Номер версии ПО анализатора", "Устаревшая: <12.07.23", "black", "red"};
        } else {
            // For the new set the number of active records is the analyzer's own counter, not a
            // count of the flags. For the old set it is usedCount, further down, because the tool
            // has to count the pages itself.
            expected << Row{"Номер версии ПО анализатора", "13.01.02", "black", "black"}
                     << Row{"Количество активных записей", QString::number(emu.usedPageCounter()),
                            "black", "black"};
        }
        // Several values change form on their way from ServiceValues: the date 2015-11-20 becomes
        // 20/11/2015, and a correction of -200 is listed as 0.200, with the sign turned and the
        // amount divided by a thousand. A switch that is on is shown in green, one that is off in
        // red.
        expected << Row{"Серийный номер анализатора", "700", "black", "black"}
                 << Row{"Дата выпуска", "20/11/2015", "black", "black"}
                 << Row{"Опорное напряжение АЦП, мВ", "4980", "black", "black"}
                 << Row{"Частота генератора часовой микросхемы, Гц", "32770.5", "black", "black"}
                 << Row{"Корректирующий коэффициент, сек/сутки", "0.200", "black", "black"}
                 << Row{"Расчет виртуальной скорости коррозии в анализаторе", "Установлен", "black",
                        "green"}
                 << Row{"Индикация параметров часовой микросхемы в анализаторе", "Отменена",
                        "black", "red"};
        if (!oldSet)
            expected << Row{"Задержка записи в ПЗУ", "Есть", "black", "green"}
                     << Row{"Напряжение батареи питания, В", "3.65", "black", "black"};
        expected << Row{"Текущая дата", "15/06/2020", "black", "black"};
        // Taken before the time row is appended, the size is that row's index: 13 for the new
        // command set, 10 for the old one, whose list has no record counter, write delay or
        // battery row above it.
        const int timeRow = int(expected.size());
        expected << Row{"Текущее время", "", "black", "black"}; // compared below
        if (!oldSet)
            expected << Row{"Последняя дата установки времени", "1/06/2020", "black", "black"};
        // The old analyzer's count goes into a row left free above the title.
        if (oldSet)
            expected << Row{"Количество активных записей", QString::number(usedCount), "black",
                            "black"};
        // The title is followed by one row for each page, numbered from 0, so the length of the
        // whole table depends on PageCount.
        expected << Row{"Сведения о записях ДЗМ", "", "blue", "black"};
        for (int p = 0; p < DeviceMemory::PageCount; ++p)
            expected << Row{QString::number(p),
                            used[p] ? QStringLiteral("Занята") : QStringLiteral("Свободна"),
                            "black", used[p] ? "red" : "green"};

        // The loop below indexes expected with the positions of rows, so the lengths must agree
        // first.
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i) {
            const Row& a = rows[i];
            // A copy, so that the running time can be filled in without touching the table. If the
            // time does not match the pattern, the value stays empty and the comparison fails with
            // the time that was printed.
            Row e = expected[i];
            // The simulator's clock runs: the minute it was started in or the next.
            if (i == timeRow && QRegularExpression("^10:2[01]$").match(a.value).hasMatch())
                e.value = a.value;
            const QString where = QStringLiteral("row %1").arg(i);
            QVERIFY2(a.name == e.name, qPrintable(where + ": " + a.name));
            QVERIFY2(a.value == e.value, qPrintable(where + ": " + a.value));
            QVERIFY2(a.nameColour == e.nameColour, qPrintable(where + ": " + a.nameColour));
            QVERIFY2(a.valueColour == e.valueColour, qPrintable(where + ": " + a.valueColour));
        }
    }

    // The text form is checked against the JSON form of the same simulator, so only the layout is
    // at stake here; the values themselves are checked in infoJson.
    void infoText() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start(ServiceValues, &why), qPrintable(why));
        const CliRun json = runCli(dir_.onSim(sim, {"info", "--json"}));
        QVERIFY2(json.finished && json.exitCode == 0, qPrintable(json.err));
        const QList<Row> rows = rowsOf(json.out, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const CliRun text = runCli(dir_.onSim(sim, {"info"}));
        QVERIFY2(text.finished && text.exitCode == 0, qPrintable(text.err));

        // The values start in one column, two characters after the widest
        // name (counted in characters, not bytes).
        int width = 0;
        for (const Row& row : rows)
            width = qMax(width, int(row.name.size()));
        // This pins the widest name. Without it a longer name would shift the column in both the
        // tool and this calculation, and the test would not notice.
        QCOMPARE(
            width,
            int(QStringLiteral("Индикация параметров часовой микросхемы в анализаторе").size()));
        const QStringList lines = QString::fromUtf8(text.out).split(QLatin1Char('\n'));
        // Splitting at line ends gives one more, empty, piece after the last line end, hence the
        // extra element.
        QCOMPARE(lines.size(), rows.size() + 1);
        QCOMPARE(lines.last(), QString());
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].name == QLatin1String("Текущее время")) continue; // the clock runs
            // A title row has no value and must end with its name: no padding and no spaces at the
            // end of the line.
            const QString expected =
                rows[i].value.isEmpty()
                    ? rows[i].name
                    : rows[i].name.leftJustified(width) + QStringLiteral("  ") + rows[i].value;
            QCOMPARE(lines[i], expected);
        }
        // One line is spelled out apart from leftJustified. The name has 26 characters and the
        // width is 53, so 27 spaces of padding and the two separating ones come before 700. Index
        // 3 follows the title, the version and the record count of the new command set.
        QCOMPARE(lines[3], QStringLiteral("Серийный номер анализатора") +
                               QString(width - 26, QLatin1Char(' ')) + QStringLiteral("  700"));
    }

    // The rows break the list at different requests, by silence or by refusal, up to the occupancy
    // table.
    void infoFails_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("err");
        QTest::newRow("clock date not answered")
            << QStringList{"--no-reply-to", "19"} << QStringList{NoAnswerText};
        QTest::newRow("reference not recognised")
            << QStringList{"--unrecognised", "26"} << QStringList{NotRecognisedMessage};
        QTest::newRow("manufacture date not recognised")
            << QStringList{"--unrecognised", "47"} << QStringList{NotRecognisedMessage};
        // Four bytes come where the table's 500 are awaited.
        QTest::newRow("occupancy table not recognised")
            << QStringList{"--unrecognised", "68"} << QStringList{NoAnswerText};
    }
    // This is stricter than the serial command, which still prints the number when only its date
    // goes unanswered. Here rows already read are not shown either.
    void infoFails() {
        // The list stops at the request that failed: nothing is printed.
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, err);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start(simArgs + QStringList{"--no-pacing"}, &why), qPrintable(why));
        const CliRun r = runCli(dir_.onSim(sim, {"info"}));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.errLines(), err);
    }

    // The input is what arrives on standard input for both prompts together. An accepted row names
    // the code that must be stored and has an empty err; a refused row has an empty code and the
    // one line that must be printed.
    void accessCode_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("code"); // empty: refused
        QTest::addColumn<QString>("err");
        const QString differ = QStringLiteral("Пароль не изменён: введённые пароли не совпадают.");
        const QString empty = QStringLiteral("Пароль не изменён: пустой пароль недопустим.");
        QTest::newRow("same twice")
            << QByteArray("8801234\n8801234\n") << QStringLiteral("8801234") << QString();
        // A carriage return before the line feed is not part of the code, and the end of input
        // closes the last line, so both entries come out as the same text.
        QTest::newRow("CR LF, no last line end")
            << QByteArray("код №5\r\nкод №5") << QStringLiteral("код №5") << QString();
        QTest::newRow("spaces kept")
            << QByteArray(" ключ 42 \n ключ 42 \n") << QStringLiteral(" ключ 42 ") << QString();
        QTest::newRow("differ") << QByteArray("8801234\n8801235\n") << QString() << differ;
        QTest::newRow("differ by a space") << QByteArray("ключ\nключ \n") << QString() << differ;
        // The missing repeat counts as a different entry, not as a confirmation. No input at all,
        // two rows on, is reported as an empty code instead.
        QTest::newRow("one line") << QByteArray("8801234\n") << QString() << differ;
        QTest::newRow("empty") << QByteArray("\n\n") << QString() << empty;
        QTest::newRow("no input") << QByteArray() << QString() << empty;
        // Typed in a terminal of another encoding the bytes are no UTF-8:
        // taken as text, two different codes would both be replacement
        // characters, equal, and stored.
        const QString notUtf8 = QStringLiteral("Пароль не изменён: введённый текст не в кодировке "
                                               "UTF-8 (переключите терминал на UTF-8).");
        QTest::newRow("two different codes in cp1251")
            << QByteArray("\xF2\xE0\xE9\xED\xE0\n\xEA\xEB\xFE\xF7\xE8\n") << QString() << notUtf8;
        QTest::newRow("the same code twice in cp1251")
            << QByteArray("\xF2\xE0\xE9\xED\xE0\n\xF2\xE0\xE9\xED\xE0\n") << QString() << notUtf8;
        // The repeat has to be checked for its encoding as well. Otherwise this row would end with
        // the message that the entries differ, which hides the real cause.
        QTest::newRow("only the repeat in cp1251")
            << QByteArray("тайна\n\xF2\xE0\xE9\xED\xE0\n") << QString() << notUtf8;
        // The byte D0 opens a two-byte character, and the line feed comes where its second byte
        // should be.
        QTest::newRow("a character cut at the line end")
            << QByteArray("код\xD0\nкод\xD0\n") << QString() << notUtf8;
        // C0 AF is the slash, 2F, stretched to two bytes, which UTF-8 forbids. The literal is
        // split before the 2 because a hexadecimal escape takes in every hex digit that follows
        // it.
        QTest::newRow("an overlong slash") << QByteArray("1\xC0\xAF"
                                                         "2\n1\xC0\xAF"
                                                         "2\n")
                                           << QString() << notUtf8;
        // ED A0 80 would decode to U+D800, half of a surrogate pair, which is not a character on
        // its own and is not valid in UTF-8.
        QTest::newRow("an encoded surrogate")
            << QByteArray("\xED\xA0\x80\n\xED\xA0\x80\n") << QString() << notUtf8;
        QTest::newRow("Cyrillic in UTF-8")
            << QByteArray("тайна ёж\nтайна ёж\n") << QStringLiteral("тайна ёж") << QString();
        // U+1F511 lies outside the 16-bit range, so QString holds it as two units. The row shows
        // that such a pair survives decoding and hashing.
        QTest::newRow("four-byte UTF-8")
            << QByteArray("ключ \xF0\x9F\x94\x91\nключ \xF0\x9F\x94\x91\n")
            << QStringLiteral("ключ \U0001F511") << QString();
    }
    void accessCode() {
        QFETCH(QByteArray, input);
        QFETCH(QString, code);
        QFETCH(QString, err);
        QTemporaryDir data;
        const QString ini = data.filePath(QStringLiteral("Corrodat.ini"));
        Settings s;
        // A setting unrelated to the code, with a value to recognise it by. It must come back as
        // 12 whether the code is changed or refused, which shows that the command rewrites the
        // file without losing the rest.
        s.nextSerialNumber = 12;
        QVERIFY(saveSettings(ini, s));
        const QByteArray before = readFile(ini);
        // Verbose output and the traffic log are both switched on so that the search for the code
        // further down covers them too.
        const QString log = data.filePath(QStringLiteral("traffic.log"));

        CliSetup setup;
        setup.standardInput = input;
        const CliRun r = runCli(
            {"--data-dir", data.path(), "--verbose", "--serial-log", log, "access-code", "service"},
            setup);
        QVERIFY2(r.finished, qPrintable(r.err));
        Settings back;
        QVERIFY(loadSettings(ini, back));
        QCOMPARE(back.nextSerialNumber, 12);
        // A refusal must leave the file the same byte for byte, and the default code must still
        // open the settings.
        if (code.isEmpty()) {
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.errLines(), QStringList{err});
            QVERIFY(readFile(ini) == before);
            QVERIFY(accesscode::matches(accesscode::defaultCode(), back.accessCodeHash));
            return;
        }
        QCOMPARE(r.exitCode, 0);
        // Only a salted hash is kept, and it opens with the new code alone.
        QVERIFY(accesscode::recordValid(back.accessCodeHash));
        QVERIFY(accesscode::matches(code, back.accessCodeHash));
        QVERIFY(!accesscode::matches(accesscode::defaultCode(), back.accessCodeHash));
        const QByteArray file = readFile(ini);
        QVERIFY(file.contains("ACCESSCODE=" + back.accessCodeHash.toLatin1() + "\r\n"));
        // The code is nowhere: not in the file, not in anything printed or logged.
        const QByteArray typed = code.trimmed().toUtf8();
        // The search uses the code without its outer spaces, so for the row with kept spaces it
        // finds the code whether it was written with them or without.
        QVERIFY(!file.contains(typed));
        QVERIFY(!r.out.contains(typed));
        QVERIFY(!r.err.toUtf8().contains(typed));
        QVERIFY(!readFile(log).contains(typed));
        // No second file with this name in it may remain, such as a temporary or backup copy of
        // the settings.
        QCOMPARE(QDir(data.path()).entryList(QDir::Files).filter(QStringLiteral("Corrodat")),
                 QStringList{"Corrodat.ini"});
    }

    void accessCodeFromATerminal() {
#ifndef Q_OS_UNIX
        QSKIP("pseudo-terminals are POSIX");
#else
        // Standard input is a terminal with its echo on, as a user's is: the
        // tool turns the echo off, so the terminal shows nothing of the code.
        int master = -1;
        int slave = -1;
        char name[256] = {};
        // The test plays the user at the master end and the tool reads the slave end. The master
        // is made non-blocking next, so that drainTerminal stops when nothing is left to read
        // instead of hanging.
        QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        const QByteArray slavePath(name);
        QTemporaryDir data;
        CliSetup setup;
        // This runs in the child before the tool is started, where only simple system calls are
        // allowed, so the path is prepared outside and captured by value. O_NOCTTY keeps the
        // terminal from becoming the tool's controlling one.
        setup.childModifier = [slavePath] {
            const int fd = ::open(slavePath.constData(), O_RDWR | O_NOCTTY);
            if (fd >= 0) {
                ::dup2(fd, STDIN_FILENO);
                ::close(fd);
            }
        };
        QProcess p;
        startCli(p, {"--data-dir", data.path(), "access-code", "service"}, setup);
        QVERIFY(p.waitForStarted(10000));
        QByteArray err;
        QByteArray shown; // what the terminal would show
        const auto drainTerminal = [&] {
            char buf[256];
            for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
                shown.append(buf, int(n));
        };
        // Types a line only once standard error ends with the prompt. Text sent earlier could
        // arrive while the echo is still on, and the terminal would show it. It returns false when
        // ten seconds pass with nothing to read, or when the line is not written whole.
        const auto typeAfter = [&](const QString& prompt, const QByteArray& typed) {
            const QByteArray want = prompt.toUtf8();
            while (!err.endsWith(want)) {
                if (!p.waitForReadyRead(10000) && p.bytesAvailable() == 0) return false;
                p.setReadChannel(QProcess::StandardError);
                err += p.readAllStandardError();
            }
            return ::write(master, typed.constData(), size_t(typed.size())) == typed.size();
        };
        p.setReadChannel(QProcess::StandardError);
        QVERIFY2(typeAfter(QStringLiteral("Новый пароль: "), "тайна 77\n"), err.constData());
        QVERIFY2(typeAfter(QStringLiteral("Повторите пароль: "), "тайна 77\n"), err.constData());
        QVERIFY(p.waitForFinished(10000));
        // What the tool wrote between the last prompt and its end is still unread here, including
        // the line end after the repeat.
        err += p.readAllStandardError();
        drainTerminal();
        ::close(master);
        ::close(slave);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(!shown.contains("тайна"), shown.constData());
        QVERIFY(!err.contains("тайна"));
        // The user's Enter is not echoed either, so the tool itself has to write the line end
        // after each prompt.
        QCOMPARE(QString::fromUtf8(err), QStringLiteral("Новый пароль: \nПовторите пароль: \n"));
        Settings back;
        QVERIFY(loadSettings(data.filePath(QStringLiteral("Corrodat.ini")), back));
        QVERIFY(accesscode::matches(QStringLiteral("тайна 77"), back.accessCodeHash));
#endif
    }

    // A signal at the prompt, while the echo is off: the terminal gets its
    // echo back before the tool ends, and nothing is stored. Ctrl+C ends it
    // with 130 and a line; other signals end it as they would.
    void accessCodeInterrupted_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("atRepeat"); // at the second prompt
#ifdef Q_OS_UNIX
        QTest::newRow("Ctrl+C at the first prompt") << int(SIGINT) << false;
        QTest::newRow("Ctrl+C at the repeat") << int(SIGINT) << true;
        QTest::newRow("kill at the first prompt") << int(SIGTERM) << false;
        QTest::newRow("hang-up at the repeat") << int(SIGHUP) << true;
#else
        // One row lets the test function run and report its own skip.
        QTest::newRow("no pseudo-terminal") << 0 << false;
#endif
    }
    void accessCodeInterrupted() {
#ifndef Q_OS_UNIX
        QSKIP("pseudo-terminals are POSIX");
#else
        QFETCH(int, signalNumber);
        QFETCH(bool, atRepeat);
        int master = -1;
        int slave = -1;
        char name[256] = {};
        QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        // Failed checks return from the function early, so the descriptors are closed by a guard
        // and not at the end.
        const auto closeBoth = qScopeGuard([&] {
            ::close(master);
            ::close(slave);
        });
        // The echo flag belongs to the terminal, not to a descriptor, so a change the tool makes
        // through its own standard input is visible through the test's slave end.
        const auto echoOn = [slave] {
            termios t{};
            return ::tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
        };
        // The echo must be on before the tool starts, or finding it on at the end would prove
        // nothing.
        QVERIFY(echoOn());
        const QByteArray slavePath(name);
        QTemporaryDir data;
        CliSetup setup;
        setup.childModifier = [slavePath] {
            const int fd = ::open(slavePath.constData(), O_RDWR | O_NOCTTY);
            if (fd >= 0) {
                ::dup2(fd, STDIN_FILENO);
                ::close(fd);
            }
        };
        QProcess p;
        startCli(p, {"--data-dir", data.path(), "access-code", "service"}, setup);
        QVERIFY(p.waitForStarted(10000));
        p.setReadChannel(QProcess::StandardError);
        QByteArray err;
        // The buffered bytes are looked at as well as the wait, because the wait can fail when the
        // process has ended although its last output has not been read yet.
        const auto waitFor = [&](const QString& prompt) {
            while (!err.endsWith(prompt.toUtf8())) {
                if (!p.waitForReadyRead(10000) && p.bytesAvailable() == 0) return false;
                err += p.readAllStandardError();
            }
            return true;
        };
        QVERIFY2(waitFor(QStringLiteral("Новый пароль: ")), err.constData());
        if (atRepeat) {
            // The first entry is answered so that the signal arrives at the second prompt, with
            // one code already typed.
            QCOMPARE(::write(master, "тайна 77\n", qstrlen("тайна 77\n")),
                     ssize_t(qstrlen("тайна 77\n")));
            QVERIFY2(waitFor(QStringLiteral("Повторите пароль: ")), err.constData());
        }
        QVERIFY(!echoOn()); // the rig: the tool waits with the echo off
        // The signal is sent straight to the process. The terminal is not its controlling one, so
        // a typed Ctrl+C would not reach it as a signal.
        QCOMPARE(::kill(pid_t(p.processId()), signalNumber), 0);
        QVERIFY2(p.waitForFinished(10000), "the tool did not end on the signal");
        err += p.readAllStandardError();
        QVERIFY2(echoOn(), "the terminal was left without its echo");
        // After Ctrl+C the tool ends by an ordinary exit with 130, that is 128 plus the signal
        // number 2. Both prompts end in a colon and a space, so the same ending of standard error
        // fits either of them.
        if (signalNumber == SIGINT) {
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 130);
            QVERIFY2(
                err.endsWith(QStringLiteral(": \nПароль не изменён: ввод прерван.\n").toUtf8()),
                err.constData());
        } else {
            // QProcess reports a process ended by a signal as a crash, so this asks that the tool
            // restores the echo and then still dies of the signal, instead of turning it into an
            // exit code.
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        }
        // The folder was empty at the start, so the mere existence of the settings file would mean
        // that something was stored.
        QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("Corrodat.ini"))));
#endif
    }

    void accessCodeTwiceDiffersInSalt() {
        // The same code set twice is stored with a fresh salt each time.
        QTemporaryDir data;
        const QString ini = data.filePath(QStringLiteral("Corrodat.ini"));
        CliSetup setup;
        setup.standardInput = "3141\n3141\n";
        QStringList hashes;
        // The second run replaces the record of the first, so each hash is read back and checked
        // against the code before the next run.
        for (int i = 0; i < 2; ++i) {
            const CliRun r = runCli({"--data-dir", data.path(), "access-code", "service"}, setup);
            QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
            Settings back;
            QVERIFY(loadSettings(ini, back));
            QVERIFY(accesscode::matches(QStringLiteral("3141"), back.accessCodeHash));
            hashes << back.accessCodeHash;
        }
        // Equal records would mean a fixed salt, and then equal codes could be recognised by
        // comparing settings files.
        QVERIFY(hashes[0] != hashes[1]);
    }
};

// The tests need an event loop and processes but no window system, so the application object is
// made without a GUI.
QTEST_GUILESS_MAIN(TestCliService)
#include "tst_cliservice.moc"
