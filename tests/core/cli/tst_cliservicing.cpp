// SPDX-License-Identifier: MIT
// corrodat-cli servicing against the simulator tool on a pseudo-terminal:
// the mode switched on and off alone, check, read and write each wrapped in
// the mode, what they print and exit with, the device's parameters named as
// its version wants, what write leaves in the device, and the refusals of
// the command line and of the window's fields before anything is sent.

#include "clirun_helper.h"
#include "cliservice_helper.h"
#include "simulator_helper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using namespace cliservice;

namespace {

// Printed texts are compared whole, so any change of wording, spacing or punctuation in what
// corrodat-cli prints has to be repeated in these constants and in the rows below.
const QString ModeOnText = QStringLiteral("Режим конфигурирования ОРЛИМ разрешен");
const QString ModeOffText = QStringLiteral("Режим конфигурирования ОРЛИМ отменен");
const QString OutdatedText = QStringLiteral("Операция невозможна! Устаревший тип анализатора.");

// The memo of the simulator's default device, line by line.
QStringList defaultMemo(const QString& version = QStringLiteral("13.05.20"),
                        const QString& date = QStringLiteral("20/05/2013")) {
    // A label and its value are joined by two tabs, and the order counts, because actions()
    // compares the whole list. Only the version and the date vary between rows; the other values
    // are what the simulator reports when no option changes them. The version is given here with
    // its dots, so device version 120410 is expected as 12.04.10.
    return {"Устройство\t\tОРЛИМ",    "Сетевой адрес\t\t1",      "Скорость обмена\t\t9600",
            "Серийный номер\t\t1001", "Дата выпуска\t\t" + date, "Версия ПО\t\t" + version,
            "Обмен данными\t\tASCII"};
}

// The requests of a traffic log, each as its four bytes in hex ("45 01 00 01").
QStringList loggedRequests(const QString& log) {
    // The end anchor admits only lines whose text after " > " is exactly four bytes: a line ending
    // in " > 45 01 00 01" yields "45 01 00 01", while a fifth byte or trailing text drops the
    // line. Requests come out in the order of the log, which the sequence checks below rely on.
    static const QRegularExpression request(QStringLiteral(" > ([0-9A-F]{2}(?: [0-9A-F]{2}){3})$"));
    QStringList out;
    for (const QByteArray& line : readFile(log).split('\n')) {
        const QRegularExpressionMatch m = request.match(QString::fromUtf8(line));
        if (m.hasMatch()) out << m.captured(1);
    }
    return out;
}

// The requests of command 69 alone.
QStringList servicingRequests(const QString& log) {
    // Command 69 is 45 in hex, and the log holds hex, so the first byte is matched as text.
    QStringList out;
    for (const QString& r : loggedRequests(log))
        if (r.startsWith(QStringLiteral("45 "))) out << r;
    return out;
}

// The parameter codes (byte 2, decimal) of the reads (69 / 3) in the log.
QList<int> readCodes(const QString& log) {
    // In "45 03 41 00" the two characters at position 6 are the third byte, 41, which is parsed as
    // hex to 65, the letter A. Repeats and order are kept, so a parameter read twice shows up
    // twice.
    QList<int> out;
    for (const QString& r : servicingRequests(log))
        if (r.startsWith(QStringLiteral("45 03 "))) out << r.mid(6, 2).toInt(nullptr, 16);
    return out;
}

// Skipping empty parts makes empty output an empty list and keeps the final newline from adding an
// element. It also means that blank lines in the output go unnoticed.
QStringList outLines(const QByteArray& out) {
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test calls each slot once per row of the _data slot of the same name. Apart from badUsage(),
// which uses --demo, each row starts its own simulator, so nothing written to a device carries
// over to the next row. The tests then judge a run by four things: standard output, standard
// error, exit code and the requests found in the traffic log.
class TestCliServicing : public QObject {
    Q_OBJECT

private:
    // One data directory serves the runs of all tests.
    EmptyDataDir dir_;
    QTemporaryDir logs_;

    // The rows of a test share one log name, so the file left by the previous row is removed
    // first. Without that, badUsage() could find an old log and fail, and the request lists could
    // be read from an earlier run.
    QString freshLog(const char* name) {
        const QString log = logs_.filePath(QLatin1String(name));
        QFile::remove(log);
        return log;
    }

private slots:
    // Qt Test runs this once before the other slots and skips them all if a check here fails.
    void initTestCase() {
        dir_.verifyReady();
        QVERIFY(logs_.isValid());
    }

    void badUsage_data() {
        // The second column is only a part of the expected message; the test looks for it in the
        // first error line.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing") << QStringList{"servicing"} << "servicing needs on, off";
        QTest::newRow("unknown action") << QStringList{"servicing", "status"} << "status";
        QTest::newRow("two actions")
            << QStringList{"servicing", "on", "off"} << "unexpected argument off";
        QTest::newRow("write without fields")
            << QStringList{"servicing", "write"} << "servicing write needs";
        QTest::newRow("write without format")
            << QStringList{"servicing", "write", "--address", "1", "--speed", "9600"}
            << "servicing write needs";
        QTest::newRow("write, format BIN") << QStringList{"servicing", "write", "--address", "1",
                                                          "--speed",   "9600",  "--format",  "BIN"}
                                           << "--format takes ASCII or RTU";
        // The format is case sensitive: ASCII is accepted elsewhere in this file, ascii is refused
        // here.
        QTest::newRow("write, format ascii")
            << QStringList{"servicing", "write", "--address", "1",
                           "--speed",   "9600",  "--format",  "ascii"}
            << "--format takes ASCII or RTU";
        QTest::newRow("read with an address")
            << QStringList{"servicing", "read", "--address", "1"} << "go with servicing write";
        QTest::newRow("check json")
            << QStringList{"servicing", "check", "--json"} << "--json goes with servicing read";
        // The option is the last argument, so nothing is left to be taken as its value.
        QTest::newRow("address without value")
            << QStringList{"servicing", "write", "--address"} << "--address needs a value";
    }
    void badUsage() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const QString log = freshLog("usage.log");
        // The common options come before the servicing arguments of the row. A log path is passed
        // although no log is wanted: its absence afterwards is the proof that the run stopped
        // early.
        const CliRun r =
            runCli(QStringList{"--data-dir", dir_.path(), "--demo", "--serial-log", log} + args);
        QVERIFY2(r.finished, qPrintable(r.err));
        // Exit code 2 stands for refused arguments or fields, 1 for an operation that failed after
        // the command line was accepted.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.errLines().first().startsWith(QStringLiteral("corrodat-cli: ")),
                 qPrintable(r.err));
        QVERIFY2(r.errLines().first().contains(says), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("--help\" for usage.")));
        QVERIFY(!QFileInfo::exists(log)); // refused before any port was opened
    }

    // Fields the window refuses: its warning, exit code 2, nothing sent.
    void badFields_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("says");
        // The refused text is put back into the warning exactly as typed, hence %1 and one arg()
        // per row.
        const QString address =
            QStringLiteral("Неверный адрес ОРЛИМ: %1 Введите целое число от 0 до 255.");
        const QString speed = QStringLiteral(
            "Неверная скорость обмена: %1 Выберите одну из скоростей: 1200, 2400, 4800, 9600, "
            "19200, 57600.");
        QTest::newRow("address 300") << "300"
                                     << "9600" << address.arg("300");
        // The leading dash must not turn the value into an option: the expected answer is the
        // field's warning, not a usage error.
        QTest::newRow("address -1") << "-1"
                                    << "9600" << address.arg("-1");
        QTest::newRow("address abc") << "abc"
                                     << "9600" << address.arg("abc");
        QTest::newRow("speed 1234") << "1"
                                    << "1234" << speed.arg("1234");
        // Equal to a listed speed as a number, yet refused.
        QTest::newRow("speed 9600.0") << "1"
                                      << "9600.0" << speed.arg("9600.0");
    }
    void badFields() {
        QFETCH(QString, address);
        QFETCH(QString, speed);
        QFETCH(QString, says);
        SimulatorProcess sim;
        QString why;
        // A working simulator is attached although nothing should reach it, so an empty request
        // list shows that the fields were refused and not that a device was missing.
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        const QString log = freshLog("fields.log");
        const CliRun r =
            runCli(dir_.onSim(sim, {"--serial-log", log, "servicing", "write", "--address", address,
                                    "--speed", speed, "--format", "RTU"}));
        QVERIFY2(r.finished, qPrintable(r.err));
        // The warning is the whole of standard error, without the usage hint that badUsage()
        // expects.
        QCOMPARE(r.errLines(), QStringList{says});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        // Looser than in badUsage(): the log file may exist here, as long as it holds no four-byte
        // request.
        QVERIFY2(loggedRequests(log).isEmpty(), readFile(log).constData());
    }

    void switchesMode_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("request");
        // Byte 0 is command 69, byte 1 the function: 1 switches the mode on and carries 1 in the
        // last byte, 2 switches it off with zeros.
        QTest::newRow("on") << "on" << ModeOnText << "45 01 00 01";
        QTest::newRow("off") << "off" << ModeOffText << "45 02 00 00";
    }
    void switchesMode() {
        QFETCH(QString, action);
        QFETCH(QString, out);
        QFETCH(QString, request);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        const QString log = freshLog("mode.log");
        const CliRun r = runCli(dir_.onSim(sim, {"--serial-log", log, "servicing", action}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        QCOMPARE(line(r.out), out);
        // Programming mode left, the command set asked, the mode switched:
        // nothing else.
        const QStringList sent = loggedRequests(log);
        // Whatever was sent before the first 27 00 00 00 is left out of the comparison. From there
        // to the end the list must match exactly, so an extra request after the switch fails the
        // test too. indexOf() gives -1 when the request is absent, which has to be caught before
        // mid() uses it.
        const int first = int(sent.indexOf(QStringLiteral("27 00 00 00")));
        QVERIFY2(first >= 0, qPrintable(sent.join(QLatin1Char('|'))));
        QCOMPARE(sent.mid(first), (QStringList{"27 00 00 00", "3C 00 00 00", request}));
    }

    void actions_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QStringList>("err");
        QTest::addColumn<QList<int>>("codes"); // of the parameter reads
        // The same fourteen parameters under both namings: codes 65 to 78 (A to N) for letters, 0
        // to 13 for numbers.
        QList<int> letters, digits;
        for (int n = 0; n < 14; ++n) {
            letters << 'A' + n;
            digits << n;
        }
        QTest::newRow("check") << QStringList{} << QStringList{"check"} << 0
                               << QStringList{"Адаптер подключен"} << QStringList{} << QList<int>{};
        QTest::newRow("check, no adapter")
            << QStringList{"--no-adapter"} << QStringList{"check"} << 1 << QStringList{}
            << QStringList{"Адаптер не подключен"} << QList<int>{};
        // This row and the next take neighbouring versions on either side of the change of naming:
        // 120410 is still read by letters, 120411 already by numbers. The printed values are
        // otherwise the same.
        QTest::newRow("read, 120410: letters")
            << QStringList{"--device-version", "120410"} << QStringList{"read"} << 0
            << defaultMemo("12.04.10") << QStringList{} << letters;
        QTest::newRow("read, 120411: numbers")
            << QStringList{"--device-version", "120411"} << QStringList{"read"} << 0
            << defaultMemo("12.04.11") << QStringList{} << digits;
        // A stored year of 5 has to come out as 2005, with the century and the zero filled in.
        QTest::newRow("read, year 5")
            << QStringList{"--device-parameter", "7=5"} << QStringList{"read"} << 0
            << defaultMemo("13.05.20", "20/05/2005") << QStringList{} << digits;
        // The empty code list means that the version is turned down before a single parameter read
        // is sent.
        QTest::newRow("read, 111120 refused")
            << QStringList{"--device-version", "111120"} << QStringList{"read"} << 1
            << QStringList{}
            << QStringList{"Версия ПО подключенного ОРЛИМ[11.11.20] не поддерживает выполнение "
                           "требуемых операций."}
            << QList<int>{};
        QTest::newRow("read, device error 22")
            << QStringList{"--device-error", "22"} << QStringList{"read"} << 1 << QStringList{}
            << QStringList{"88  22 - ошибка КС при обмене с RS485"} << QList<int>{};
        // The same text as for check without an adapter: write stops there with exit code 1.
        QTest::newRow("write, no adapter")
            << QStringList{"--no-adapter"}
            << QStringList{"write", "--address", "5", "--speed", "9600", "--format", "ASCII"} << 1
            << QStringList{} << QStringList{"Адаптер не подключен"} << QList<int>{};
    }
    void actions() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, command);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);
        QFETCH(QList<int>, codes);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start(simArgs + QStringList{"--no-pacing", "--enforce-modes"}, &why),
                 qPrintable(why));
        const QString log = freshLog("action.log");
        const CliRun r =
            runCli(dir_.onSim(sim, QStringList{"--serial-log", log, "servicing"} + command));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(outLines(r.out), out);
        QCOMPARE(r.errLines(), err);
        QCOMPARE(r.exitCode, exitCode);
        // The mode is switched on first and off last, whatever the work did;
        // the simulator refuses the device's functions outside the mode.
        const QStringList sent = servicingRequests(log);
        // Three is the least a wrapped action can send: mode on, at least one request of work,
        // mode off. The check also guards first() and last(), which must not be called on an empty
        // list.
        QVERIFY2(sent.size() >= 3, qPrintable(sent.join(QLatin1Char('|'))));
        QCOMPARE(sent.first(), QStringLiteral("45 01 00 01"));
        QCOMPARE(sent.last(), QStringLiteral("45 02 00 00"));
        // Switching on must happen once, so a repeated request for the mode counts as a failure.
        QCOMPARE(sent.count(QStringLiteral("45 01 00 01")), 1);
        // Compares order and number as well as the codes, so a skipped, repeated or reordered read
        // fails.
        QCOMPARE(readCodes(log), codes);
    }

    // The analyzer does not answer 69: entering configuration mode fails
    // with error 6 alone, and the mode-off (69 / 2) follows the lost request.
    void lostModeOnIsLeft_data() {
        // All four commands share one expected result, since each fails at the same first step,
        // before its own work begins.
        QTest::addColumn<QStringList>("command");
        QTest::newRow("on") << QStringList{"on"};
        QTest::newRow("check") << QStringList{"check"};
        QTest::newRow("read") << QStringList{"read"};
        QTest::newRow("write") << QStringList{"write", "--address", "5",    "--speed",
                                              "9600",  "--format",  "ASCII"};
    }
    void lostModeOnIsLeft() {
        QFETCH(QStringList, command);
        SimulatorProcess sim;
        QString why;
        // The option takes the command number in decimal; the log shows the same command as 45.
        QVERIFY2(sim.start({"--no-pacing", "--no-reply-to", "69"}, &why), qPrintable(why));
        const QString log = freshLog("lost69.log");
        const CliRun r =
            runCli(dir_.onSim(sim, QStringList{"--serial-log", log, "servicing"} + command));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.errLines(), QStringList{QStringLiteral("6  Нет связи через СОМ порт.")});
        // Exactly two requests: the unanswered one is not repeated and no work follows it.
        QCOMPARE(servicingRequests(log),
                 (QStringList{QStringLiteral("45 01 00 01"), QStringLiteral("45 02 00 00")}));
        // Checks the full log as well, so no request of another command may come after the
        // mode-off.
        QCOMPARE(loggedRequests(log).last(), QStringLiteral("45 02 00 00"));
    }

    void oldAnalyzer_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("on") << QStringList{"on"};
        QTest::newRow("check") << QStringList{"check"};
        // Asking for JSON does not change how the failure is told: plain text on standard error
        // and nothing on standard output.
        QTest::newRow("read json") << QStringList{"read", "--json"};
    }
    void oldAnalyzer() {
        QFETCH(QStringList, command);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--old-protocol", "--no-pacing"}, &why), qPrintable(why));
        const QString log = freshLog("old.log");
        const CliRun r =
            runCli(dir_.onSim(sim, QStringList{"--serial-log", log, "servicing"} + command));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.errLines(), QStringList{OutdatedText});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        // Unlike a failed action on a newer device, not even the mode-off is sent, because the
        // mode was never requested. Requests of other commands may still be in the log.
        QVERIFY(servicingRequests(log).isEmpty());
    }

    // write leaves the values in the device; a read afterwards shows them.
    void writeThenRead_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("writes"); // 69 / 6 requests
        QTest::addColumn<QJsonObject>("reading");
        // The speed is split over two parameters, high byte first: 57600 is 225 * 256 + 0, so
        // parameter 1 gets E1 and parameter 2 gets 00. Address 17 is 11 in hex, and parameter 13
        // (0D) holds the format, 1 for RTU.
        QTest::newRow("57600 RTU, numbers")
            << "120411" << QStringList{"--address", "17", "--speed", "57600", "--format", "RTU"}
            << QStringList{"45 06 00 11", "45 06 01 E1", "45 06 02 00", "45 06 0D 01"}
            << QJsonObject{{"address", 17}, {"speed", 57600}, {"exchange_format", "RTU"}};
        // The same four parameters by letter: A, B, C and N are 41, 42, 43 and 4E. 1200 is 4 * 256
        // + 176, hence 04 and B0. Address 0, the lower limit, is written like any other value.
        QTest::newRow("1200 ASCII, letters")
            << "120410" << QStringList{"--address", "0", "--speed", "1200", "--format", "ASCII"}
            << QStringList{"45 06 41 00", "45 06 42 04", "45 06 43 B0", "45 06 4E 00"}
            << QJsonObject{{"address", 0}, {"speed", 1200}, {"exchange_format", "ASCII"}};
    }
    void writeThenRead() {
        QFETCH(QString, version);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, writes);
        QFETCH(QJsonObject, reading);
        SimulatorProcess sim;
        QString why;
        // The device starts with address 99 and format 1, so the address in both rows and the
        // ASCII format in the second can only be read back if write really changed them.
        QVERIFY2(sim.start({"--no-pacing", "--enforce-modes", "--device-version", version,
                            "--device-parameter", "13=1", "--device-parameter", "0=99"},
                           &why),
                 qPrintable(why));
        const QString log = freshLog("write.log");
        const CliRun w = runCli(
            dir_.onSim(sim, QStringList{"--serial-log", log, "servicing", "write"} + fields));
        QVERIFY2(w.finished && w.exitCode == 0, qPrintable(w.err));
        QCOMPARE(w.err, QString());
        QCOMPARE(line(w.out), QStringLiteral("Конфигурирование завершено успешно."));
        QStringList written;
        // Other servicing requests of the run are passed over; the writes themselves must match in
        // number and order.
        for (const QString& r : servicingRequests(log))
            if (r.startsWith(QStringLiteral("45 06 "))) written << r;
        QCOMPARE(written, writes);

        // A second run of the program against the same simulator process, which still holds what
        // the first one wrote. It gets no log option, so its requests are not part of the check
        // above.
        const CliRun r = runCli(dir_.onSim(sim, {"servicing", "read", "--json"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // Only the keys named in the row are compared, so further fields in the output do no harm.
        // Output that is not valid JSON gives an empty object, and the comparison fails on its
        // first key.
        for (auto it = reading.begin(); it != reading.end(); ++it)
            QCOMPARE(o.value(it.key()), it.value());
        QCOMPARE(o.value("device").toString(), QStringLiteral("ОРЛИМ"));
        QCOMPARE(o.value("serial_number").toInt(), 1001);
        QCOMPARE(o.value("release_date_text").toString(), QStringLiteral("20/05/2013"));
        QCOMPARE(o.value("release_date").toString(), QStringLiteral("2013-05-20"));
        // Puts the dots back into the six digits: 120411 becomes 12.04.11.
        QCOMPARE(o.value("software_version").toString(),
                 version.left(2) + "." + version.mid(2, 2) + "." + version.mid(4));
        // The array is indexed 0 to 13 for both versions, also when the device names its
        // parameters by letters.
        const QJsonArray parameters = o.value("parameters").toArray();
        QCOMPARE(parameters.size(), 14);
        QCOMPARE(parameters.at(0), reading.value("address"));
        // The raw value behind exchange_format: 1 for RTU, 0 for ASCII.
        QCOMPARE(parameters.at(13).toInt(),
                 reading.value("exchange_format").toString() == QLatin1String("RTU") ? 1 : 0);
    }
};

// The guiless main creates a core application only, so the tests need no display. The moc include
// after it is required because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestCliServicing)
#include "tst_cliservicing.moc"
