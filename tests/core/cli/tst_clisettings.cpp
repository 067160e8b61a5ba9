// SPDX-License-Identifier: MIT
// corrodat-cli's `set` commands against the simulator tool on a
// pseudo-terminal: what a command changes is read back by a following
// command, a refused value changes nothing, and `set serial` keeps the next
// proposed number in the settings file.

#include "clirun_helper.h"
#include "cliservice_helper.h"
#include "simulator_helper.h"
#include "state/accesscode.h"
#include "state/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace cliservice;

// Each test starts a simulator process and runs the command-line tool as separate processes
// against its port, so a value read back has to come from the simulator or from a file, not from
// the memory of an earlier run. Tests with a `_data` partner run once for each row of it, and the
// rows carry the arguments as well as the expected text. Commands that may write settings get a
// temporary data folder of their own, while `dir_` serves runs that need no settings. The only
// state passed between rows is the pool of runs begun in `initTestCase`, which `refusedValues`
// uses up one by one.
class TestCliSettings : public QObject {
    Q_OBJECT

private:
    EmptyDataDir dir_; // a data folder without a database
    // refusedValues reads the info of a fresh simulator before each row (a
    // second of the analyzer's pauses): these runs start with the test
    // program, one for each row, and each row takes the next one.
    static constexpr int FreshInfoRuns = 12;
    // Holds the runs under the names "0" to "11", each together with its simulator.
    // `refusedValues` has to build the same names to find them.
    RunsAhead freshInfo_;
    // Index of the next run not yet taken. It only grows, so no two rows get the same simulator.
    int freshInfoTaken_ = 0;

private slots:
    // QtTest calls this before the first test. A failed check here leaves the function at once and
    // the tests are not run, so a simulator that won't start shows up here with its reason in
    // `why`.
    void initTestCase() {
        dir_.verifyReady();
        for (int i = 0; i < FreshInfoRuns; ++i) {
            QString why;
            QVERIFY2(freshInfo_.start(
                         QString::number(i), {"--no-pacing"},
                         [](const SimulatorProcess& sim, const QString& data) {
                             return onRememberedPort(data, sim.path(), {"info", "--json"});
                         },
                         &why),
                     qPrintable(why));
        }
    }

    // `row` picks the way of reading: when it is empty, the line printed by the `read` command is
    // compared whole with `readOut`; otherwise `read` has to be `info --json` and only the value
    // of that row is compared.
    void setThenRead_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("setOut");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("row"); // non-empty: read with info --json, this row's value
        QTest::addColumn<QString>("readOut");
        // The date after the bar is part of the expected text, so the row also shows that setting
        // the number leaves the date alone.
        QTest::newRow("serial") << QStringList{} << QStringList{"set", "serial", "777"}
                                << QStringLiteral("Серийный номер анализатора записан 777")
                                << QStringList{"serial"} << QString()
                                << QStringLiteral("Серийный номер анализатора 777 | 5/03/2012");
        QTest::newRow("reference")
            << QStringList{} << QStringList{"set", "reference", "4500"}
            << QStringLiteral("Опорное установлено 4500 мВ") << QStringList{"info", "--json"}
            << QStringLiteral("Опорное напряжение АЦП, мВ") << QStringLiteral("4500");
        // A fraction is accepted and rounded to whole millivolts: 5499.5 becomes 5500, both in the
        // answer and in the value read back.
        QTest::newRow("reference rounded")
            << QStringList{} << QStringList{"set", "reference", "5499.5"}
            << QStringLiteral("Опорное установлено 5500 мВ") << QStringList{"info", "--json"}
            << QStringLiteral("Опорное напряжение АЦП, мВ") << QStringLiteral("5500");
        // The correction is the error over a day of 86400 seconds against the nominal 32768 Hz:
        // (32768 - 32780) / 32768 * 86400 = -31.641. A fast oscillator gives a negative value.
        QTest::newRow("frequency above")
            << QStringList{} << QStringList{"set", "frequency", "32780"}
            << QStringLiteral("Время коррекции установлено -31.641 сек  [32780.00 Гц]")
            << QStringList{"info", "--json"}
            << QStringLiteral("Корректирующий коэффициент, сек/сутки") << QStringLiteral("-31.641");
        // Half a hertz slow gives 0.5 / 32768 * 86400 = 1.318 seconds. The positive number is
        // printed with a space in place of the sign, hence the two spaces in the expected text.
        // This row reads the frequency back and the one above reads the coefficient, so both info
        // rows are covered.
        QTest::newRow("frequency below")
            << QStringList{} << QStringList{"set", "frequency", "32767.5"}
            << QStringLiteral("Время коррекции установлено  1.318 сек  [32767.50 Гц]")
            << QStringList{"info", "--json"}
            << QStringLiteral("Частота генератора часовой микросхемы, Гц")
            << QStringLiteral("32767.5");
        // The day is shown without a leading zero and the month with one, so 2031-03-04 reads back
        // as 4/03/2031.
        QTest::newRow("clock given")
            << QStringList{"--clock", "2020-06-15T10:20:00"}
            << QStringList{"set", "clock", "2031-03-04T05:06:07"}
            << QStringLiteral("Время и дата установлены.") << QStringList{"info", "--json"}
            << QStringLiteral("Текущая дата") << QStringLiteral("4/03/2031");
        // The same command also changes the date of the last setting, and that date follows the
        // time given on the command line, not the computer's.
        QTest::newRow("clock given, date of setting")
            << QStringList{"--clock-set", "2020-06-01"}
            << QStringList{"set", "clock", "2031-03-04T05:06:07"}
            << QStringLiteral("Время и дата установлены.") << QStringList{"info", "--json"}
            << QStringLiteral("Последняя дата установки времени") << QStringLiteral("4/03/2031");
        // The simulator starts in the opposite state in this row and the three below. Otherwise
        // the check before the change would fail, as the text would already be the expected one.
        QTest::newRow("virtual on")
            << QStringList{"--virtual-rate", "off"} << QStringList{"set", "virtual", "on"}
            << QStringLiteral("Установлен") << QStringList{"check", "virtual"} << QString()
            << QStringLiteral("Расчет виртуальной скорости коррозии в "
                              "анализаторе установлен");
        QTest::newRow("virtual off")
            << QStringList{"--virtual-rate", "on"} << QStringList{"set", "virtual", "off"}
            << QStringLiteral("Отменен") << QStringList{"check", "virtual"} << QString()
            << QStringLiteral("Расчет виртуальной скорости коррозии в "
                              "анализаторе отменен");
        QTest::newRow("clock display on")
            << QStringList{"--clock-display", "off"} << QStringList{"set", "clock-display", "on"}
            << QStringLiteral("Установлена") << QStringList{"check", "clock-display"} << QString()
            << QStringLiteral("Индикация параметров часовой микросхемы в анализаторе  установлена");
        QTest::newRow("clock display off")
            << QStringList{"--clock-display", "on"} << QStringList{"set", "clock-display", "off"}
            << QStringLiteral("Отменена") << QStringList{"check", "clock-display"} << QString()
            << QStringLiteral("Индикация параметров часовой микросхемы в анализаторе  отменена");
    }
    // The order matters: read, set, read again, all on one simulator. The first read proves that
    // the expected value was not there from the start, so a `set` that did nothing can't pass.
    void setThenRead() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, set);
        QFETCH(QString, setOut);
        QFETCH(QStringList, read);
        QFETCH(QString, row);
        QFETCH(QString, readOut);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start(simArgs + QStringList{"--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir data;
        // The three runs share these arguments, so they use the same folder and the same port.
        const QStringList base{"--data-dir", data.path(), "--port", sim.path()};

        const CliRun before = runCli(base + read);
        QVERIFY2(before.finished && before.exitCode == 0, qPrintable(before.err));
        const QString was = row.isEmpty() ? line(before.out) : rowValue(before.out, row);
        QVERIFY2(was != readOut, "the value read differs before the change");

        const CliRun r = runCli(base + set);
        QVERIFY2(r.finished, qPrintable(r.err));
        // The error text is compared before the exit code, so that a failure shows the tool's
        // message and not just a number.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        // The whole output is compared, so an extra line or a missing final newline fails too.
        QCOMPARE(QString::fromUtf8(r.out), setOut + QLatin1Char('\n'));

        const CliRun after = runCli(base + read);
        QVERIFY2(after.finished && after.exitCode == 0, qPrintable(after.err));
        QCOMPARE(row.isEmpty() ? line(after.out) : rowValue(after.out, row), readOut);
    }

    // Without a time argument `set clock` takes the computer's time. The simulator starts in 2020,
    // so a clock left unchanged can't pass for today's date.
    void setClockToComputerTime() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--clock", "2020-06-15T10:20:00", "--no-pacing"}, &why),
                 qPrintable(why));
        // Taken before the command runs. Together with the date asked for after the last run it
        // brackets the moment of setting, and either of the two is accepted.
        const QDate start = QDate::currentDate();
        const CliRun r = runCli(dir_.onSim(sim, {"set", "clock"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(line(r.out), QStringLiteral("Время и дата установлены."));
        const CliRun info = runCli(dir_.onSim(sim, {"info", "--json"}));
        QVERIFY2(info.finished && info.exitCode == 0, qPrintable(info.err));
        const QString date = rowValue(info.out, QStringLiteral("Текущая дата"));
        // The run may cross midnight.
        const auto shown = [](const QDate& d) {
            return QStringLiteral("%1/%2/%3")
                .arg(d.day())
                .arg(d.month(), 2, 10, QLatin1Char('0'))
                .arg(d.year());
        };
        QVERIFY2(date == shown(start) || date == shown(QDate::currentDate()), qPrintable(date));
    }

    // Each row gives a command, the one error line it has to print and the info row that must keep
    // its value. A row added here also needs `FreshInfoRuns` raised, or it falls back to starting
    // its own simulator during the test.
    void refusedValues_data() {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("row"); // info row that stays as it was
        const QString reference = QStringLiteral("Опорное напряжение АЦП, мВ");
        const QString frequency = QStringLiteral("Частота генератора часовой микросхемы, Гц");
        // The limits apply to the number as typed, before rounding: 4499.5 would round to 4500,
        // which is accepted, and is still refused. In the same way 5500.01 would round to 5500.
        QTest::newRow("reference 4499.5")
            << QStringList{"set", "reference", "4499.5"}
            << QStringLiteral("Неверное значение опорного!  4499.50") << reference;
        QTest::newRow("reference 5500.01")
            << QStringList{"set", "reference", "5500.01"}
            << QStringLiteral("Неверное значение опорного!  5500.01") << reference;
        // A space inside the number makes it unreadable, so the message is the one for a wrong
        // digit and not the one for the range. A decimal comma in the next row gets the same
        // answer.
        QTest::newRow("reference not a number")
            << QStringList{"set", "reference", "5 000"}
            << QStringLiteral("20  Ошибка цифрового символа.") << reference;
        QTest::newRow("reference with a comma")
            << QStringList{"set", "reference", "4800,5"}
            << QStringLiteral("20  Ошибка цифрового символа.") << reference;
        QTest::newRow("frequency 32795, out of range")
            << QStringList{"set", "frequency", "32795"}
            << QStringLiteral("Неверное значение частоты! 32795.00") << frequency;
        QTest::newRow("frequency 32749.99, out of range")
            << QStringList{"set", "frequency", "32749.99"}
            << QStringLiteral("Неверное значение частоты! 32749.99") << frequency;
        // In the range, but the coefficient does not fit 16 signed bits.
        QTest::newRow("frequency 32790, coefficient too large")
            << QStringList{"set", "frequency", "32790"}
            << QStringLiteral("Неверное значение частоты! 32790.00") << frequency;
        QTest::newRow("frequency 32785, coefficient too large")
            << QStringList{"set", "frequency", "32785"}
            << QStringLiteral("Неверное значение частоты! 32785.00") << frequency;
        // By the formula of the accepted frequencies this one gives 13 / 32768 * 86400 = 34.277
        // seconds, beyond what can be stored, while the -31.641 of 32780 still fits.
        QTest::newRow("frequency 32755, coefficient too small")
            << QStringList{"set", "frequency", "32755"}
            << QStringLiteral("Неверное значение частоты! 32755.00") << frequency;
        QTest::newRow("serial not a number") << QStringList{"set", "serial", "12a"}
                                             << QStringLiteral("20  Ошибка цифрового символа.")
                                             << QStringLiteral("Серийный номер анализатора");
        // The analyzer keeps 24 bits: 16777216 would be written as 0.
        const QString serialRange =
            QStringLiteral("Неверный номер анализатора! %1: допустимо от 0 до 16777215");
        // Both numbers have 24 zero low bits, so cutting them to the analyzer's width would give
        // 0, a valid number. The range has to be checked on the full value.
        for (const char* n : {"16777216", "-2147483648"})
            QTest::newRow(qPrintable(QStringLiteral("serial %1").arg(QLatin1String(n))))
                << QStringList{"set", "serial", n} << serialRange.arg(QLatin1String(n))
                << QStringLiteral("Серийный номер анализатора");
    }
    void refusedValues() {
        QFETCH(QStringList, set);
        QFETCH(QString, warning);
        QFETCH(QString, row);
        // A fresh simulator and its info: one started ahead while there is
        // one left, else started now.
        SimulatorProcess ownSim;
        // Points to the row's own simulator unless one started ahead is taken. `ownSim` is
        // declared outside the branches because the later runs still need the process alive.
        SimulatorProcess* sim = &ownSim;
        CliRun before;
        if (freshInfoTaken_ < FreshInfoRuns) {
            // The index moves on before anything is checked, so a row that fails does not leave
            // its used simulator to the next one.
            const QString name = QString::number(freshInfoTaken_++);
            before = freshInfo_.finish(name);
            sim = freshInfo_.simulator(name);
            QVERIFY(sim);
        } else {
            QString why;
            QVERIFY2(ownSim.start({"--no-pacing"}, &why), qPrintable(why));
            before = runCli(dir_.onSim(ownSim, {"info", "--json"}));
        }
        QVERIFY2(before.finished && before.exitCode == 0, qPrintable(before.err));

        // A new, empty folder for the `set` run alone. The info runs use `dir_`, so any file found
        // here at the end was written by the refused command.
        QTemporaryDir data;
        const CliRun r =
            runCli(QStringList{"--data-dir", data.path(), "--port", sim->path()} + set);
        QVERIFY2(r.finished, qPrintable(r.err));
        // A refused value ends with 1, unlike the 2 of a usage error.
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.errLines(), QStringList{warning});
        // Nothing was written: neither the analyzer nor the settings file.
        const CliRun after = runCli(dir_.onSim(*sim, {"info", "--json"}));
        QVERIFY2(after.finished && after.exitCode == 0, qPrintable(after.err));
        QCOMPARE(rowValue(after.out, row), rowValue(before.out, row));
        // Two empty values would compare equal, so a misspelt or missing row name would pass the
        // comparison above without this check.
        QVERIFY(!rowValue(after.out, row).isEmpty());
        QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList{});
    }

    // The proposal follows the number just written, not the old proposal: 900 gives 901, although
    // the file held 41.
    void setSerialKeepsTheNextNumber() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir data;
        const QString ini = data.filePath(QStringLiteral("Corrodat.ini"));
        Settings s;
        s.nextSerialNumber = 41;
        // This field and the access code hash have nothing to do with the command. They are given
        // values so that the comparison at the end shows whether rewriting the file keeps them.
        s.formColour = 123456;
        s.accessCodeHash = accesscode::hashRecord(QStringLiteral("777"));
        QVERIFY(saveSettings(ini, s));

        const CliRun r =
            runCli({"--data-dir", data.path(), "--port", sim.path(), "set", "serial", "900"});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        Settings back;
        QVERIFY(loadSettings(ini, back));
        // A copy of what was saved with one field changed, so comparing the whole structure
        // catches any other setting that is lost or altered.
        Settings expected = s;
        expected.nextSerialNumber = 901;
        QVERIFY(back == expected);
        // Written beside and renamed: nothing else is left in the folder.
        QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList{"Corrodat.ini"});
    }

    // 512 is the simulator's number at the start and 41 the proposal saved beforehand, so the
    // refused rows expect both unchanged.
    void setSerialAtTheEndsOfItsRange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("analyzerAfter"); // the serial number read back
        QTest::addColumn<int>("nextAfter");         // NEXTNUMANAL afterwards
        // Zero is a valid number and not a sign of missing input: it is written, and the proposal
        // becomes 1.
        QTest::newRow("0") << "0" << 0 << "0" << 1;
        // After the last number the analyzer holds the proposal starts again.
        QTest::newRow("16777215") << "16777215" << 0 << "16777215" << 0;
        QTest::newRow("16777216") << "16777216" << 1 << "512" << 41;
        QTest::newRow("-1") << "-1" << 1 << "512" << 41;
        // The largest signed 32-bit number. Its low 24 bits are 16777215, so a cut value would
        // look like a valid serial number.
        QTest::newRow("2147483647") << "2147483647" << 1 << "512" << 41;
    }
    void setSerialAtTheEndsOfItsRange() {
        QFETCH(QString, typed);
        QFETCH(int, exitCode);
        QFETCH(QString, analyzerAfter);
        QFETCH(int, nextAfter);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir data;
        const QString ini = data.filePath(QStringLiteral("Corrodat.ini"));
        Settings s;
        s.nextSerialNumber = 41;
        QVERIFY(saveSettings(ini, s));
        // The raw bytes are kept because loading the settings and comparing the fields would not
        // notice a file rewritten with the same values.
        const QByteArray before = readFile(ini);
        const QStringList base{"--data-dir", data.path(), "--port", sim.path()};

        const CliRun r = runCli(base + QStringList{"set", "serial", typed});
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            QCOMPARE(line(r.out), QStringLiteral("Серийный номер анализатора записан ") + typed);
        } else {
            QVERIFY(r.out.isEmpty());
            QCOMPARE(r.errLines(),
                     QStringList{QStringLiteral("Неверный номер анализатора! %1: допустимо от 0 "
                                                "до 16777215")
                                     .arg(typed)});
        }
        // Read back for the refused rows too: the error message alone doesn't prove that nothing
        // was sent.
        const CliRun read = runCli(base + QStringList{"serial"});
        QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.err));
        QCOMPARE(line(read.out),
                 QStringLiteral("Серийный номер анализатора %1 | 5/03/2012").arg(analyzerAfter));
        Settings back;
        QVERIFY(loadSettings(ini, back));
        QCOMPARE(back.nextSerialNumber, nextAfter);
        // A refused number leaves the file as it was, to the byte.
        if (exitCode != 0) QCOMPARE(readFile(ini), before);
    }

    // The data folder named on the command line does not exist yet. The command has to create it
    // together with the settings file, and with no earlier proposal to read the next number is
    // still 5 + 1 = 6.
    void setSerialIntoAMissingFolder() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir data;
        const QString folder = data.filePath(QStringLiteral("new"));
        const CliRun r = runCli({"--data-dir", folder, "--port", sim.path(), "set", "serial", "5"});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(line(r.out), QStringLiteral("Серийный номер анализатора записан 5"));
        Settings back;
        QVERIFY(loadSettings(QDir(folder).filePath(QStringLiteral("Corrodat.ini")), back));
        QCOMPARE(back.nextSerialNumber, 6);
    }

    void setSerialSettingsNotRead() {
        // A settings file that is there but cannot be read is not replaced.
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir data;
        // A folder under the file's name exists but can't be opened as a file. Unlike removed
        // permissions, this also works when the tests run as an administrator.
        QVERIFY(QDir(data.path()).mkdir(QStringLiteral("Corrodat.ini")));
        const CliRun r =
            runCli({"--data-dir", data.path(), "--port", sim.path(), "set", "serial", "900"});
        QVERIFY2(r.finished, qPrintable(r.err));
        // The run counts as failed although the analyzer already has the new number. Standard
        // output still reports that number as written, so the user can tell which half of the work
        // was done.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(line(r.out), QStringLiteral("Серийный номер анализатора записан 900"));
        // Only the last error line is checked, and only its beginning, which leaves room for other
        // messages before it and for details after it.
        QVERIFY2(
            r.errLines().last().startsWith(QStringLiteral("Не удалось записать файл настроек")),
            qPrintable(r.err));
        QVERIFY(QFileInfo(data.filePath(QStringLiteral("Corrodat.ini"))).isDir());
    }
};

// Provides a `main` with a QCoreApplication, so the tests need no display. The `.moc` file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCliSettings)
#include "tst_clisettings.moc"
