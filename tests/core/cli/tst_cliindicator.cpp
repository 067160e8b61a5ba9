// SPDX-License-Identifier: MIT
// The indicator commands of corrodat-cli (indicator check, read, program)
// and access-code programming / extended, as a user runs them: the built
// program against the simulator tool on a pseudo-terminal, found there as
// the port remembered from the last contact.

#include "clirun_helper.h"
#include "programming/pageview.h"
#include "simulator_helper.h"
#include "state/accesscode.h"
#include "state/settings.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <vector>

namespace {

// `indicator check` gives this line on standard output, while `read` and `program` give it on
// standard error; the tests below check both places.
const QString NotConnected = QStringLiteral("Индикатор не подключен.");
// Expected ahead of the "interrupted" line, and just when the write request 37 had already gone
// out to the indicator.
const QString PartlyWritten =
    QStringLiteral("Индикатор мог быть записан частично: проверьте его и запишите снова.");

// The requests of a traffic log, each as its four bytes in hex ("26 00 00 00").
QStringList loggedRequests(const QString& log) {
    // The pattern is anchored at the line's end, so " > " must be followed by exactly four hex
    // bytes and nothing more; other log lines are passed over. Group 1 holds the bytes without the
    // arrow.
    static const QRegularExpression request(QStringLiteral(" > ([0-9A-F]{2}(?: [0-9A-F]{2}){3})$"));
    QStringList out;
    for (const QByteArray& line : readFile(log).split('\n')) {
        const QRegularExpressionMatch m = request.match(QString::fromUtf8(line));
        if (m.hasMatch()) out << m.captured(1);
    }
    return out;
}

// The newline that ends the output leaves one empty piece after the split, and that one piece is
// dropped. Further blank lines stay in the list, so a blank line too many fails a comparison.
// Empty output gives an empty list.
QStringList outLines(const QByteArray& out) {
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The 64 bytes of an indicator: 4242, 6 elements of 150 mk, monolith with a
// first element of 250 mk, made 15.11.20, initialised 9.1.21, element 1
// corroded on 3.2.22.
QByteArray knownIndicator() {
    // Dates are stored as year, month, day with the year counted from 2000: bytes 0 to 2 are the
    // initialisation, 3 to 5 the corrosion of element 1, 54 to 56 the release. Numbers have their
    // high byte first: 4242 is 0x1092, so byte 49 is 0x10 and byte 50 is 0x92. Bytes not set here
    // stay zero, among them the high bytes 52, 57 and 59 of the thicknesses.
    QByteArray b(64, '\0');
    b[0] = 21;
    b[1] = 1;
    b[2] = 9;
    b[3] = 22;
    b[4] = 2;
    b[5] = 3;
    b[48] = 0;
    b[49] = char(4242 >> 8);
    b[50] = char(4242 & 0xFF);
    b[51] = 6;
    // 150 does not fit a signed char, so a reader of these bytes has to go through uint8_t to get
    // 150 back and not -106.
    b[53] = char(150);
    b[54] = 20;
    b[55] = 11;
    b[56] = 15;
    b[58] = char(250);
    b[60] = char(150);
    return b;
}

// One table feeds both initTestCase, which starts the runs, and programThenRead_data, which makes
// the rows. The name joins the two, so it must be unique. The options are read by position later
// (number at 1, count at 3, thickness at 5, monolith at 7), so their order must be kept.
struct ProgramCase {
    const char* name;
    QStringList simArgs;
    QStringList options;
    QString design;
};

// The plate stack is the programming run end to end at the line rate.
std::vector<ProgramCase> programCases() {
    // 16777215 is 0xFFFFFF, the largest number that the three bytes 48 to 50 can hold. The second
    // case has values that need two bytes: 777 is 3 * 256 + 9 and 300 is 1 * 256 + 44, so swapped
    // bytes would show.
    return {{"plate stack, at the line rate",
             {"--indicator"},
             {"--id", "16777215", "--count", "16", "--thickness", "50"},
             "plate"},
            {"monolith, older transfer, modes enforced",
             {"--indicator", "--old-transfer", "--enforce-modes", "--no-pacing"},
             {"--id", "777", "--count", "2", "--thickness", "300", "--monolith", "120"},
             "monolith"}};
}

// Like ProgramCase, shared by the start of the runs and the rows of the test; `err` is a part of
// the expected error text, not the whole of it.
struct RefusedCase {
    const char* name;
    QStringList simArgs;
    QStringList options;
    QString err;
};

// The rows put one wrong value among good ones, so that the message can be traced to that value.
// The first and last rows have good values and fail on the indicator itself.
std::vector<RefusedCase> refusedCases() {
    // A good count and thickness, added to the rows that test something else.
    const QStringList ok{"--count", "10", "--thickness", "100"};
    const QString badNumber = QStringLiteral("Не введен или неверный номер ДЗМ");
    // In the last row the number must be 1: its low byte goes to address 50, the byte the
    // simulator spoils, and so the message compares 01 with 00. With a number whose low byte is 0
    // the two would not differ.
    return {
        {"not connected", {}, QStringList{"--id", "5"} + ok, NotConnected},
        {"number 0", {"--indicator"}, QStringList{"--id", "0"} + ok, badNumber},
        {"number 16777217", {"--indicator"}, QStringList{"--id", "16777217"} + ok, badNumber},
        {"number -1", {"--indicator"}, QStringList{"--id", "-1"} + ok, badNumber},
        {"count 17",
         {"--indicator"},
         {"--id", "5", "--count", "17", "--thickness", "100"},
         QStringLiteral("Не введено или неверное количество ИЭ ДЗМ")},
        {"thickness 301",
         {"--indicator"},
         {"--id", "5", "--count", "10", "--thickness", "301"},
         QStringLiteral("Не введена или неверная толщина ИЭ ДЗМ")},
        {"first 49",
         {"--indicator"},
         QStringList{"--id", "5", "--monolith", "49"} + ok,
         QStringLiteral("Не введен или неверный шаг толщины ИЭ ДЗМ")},
        {"a byte not kept",
         {"--indicator", "--indicator-faulty-byte", "50"},
         QStringList{"--id", "1"} + ok,
         QStringLiteral("Обнаружена ошибка Адр. 50    01<>00")},
    };
}

// Both tables keep their runs in the same programRuns_, and the prefix holds the refused ones
// apart from the programming ones. Start and finish must both build the name here.
QString refusedRunName(const char* row) {
    return QStringLiteral("refused: ") + QString::fromLatin1(row);
}

} // namespace

// initTestCase starts the long programming runs, and programThenRead and programRefused later
// collect them by row name. The other tests start a simulator of their own and run the tool in the
// foreground.
class TestCliIndicator : public QObject {
    Q_OBJECT

private:
    // The data folder of the foreground commands, which run one after another. The runs in
    // programRuns_ use the folder handed to their callback instead, and so do not share the
    // remembered port with these.
    QTemporaryDir dir_;
    // The programming runs of programThenRead and programRefused, up to ten
    // seconds of the analyzer's pauses each: they go on while the tests
    // before theirs run.
    RunsAhead programRuns_;

    // On the simulator's terminal as the port remembered in the data folder.
    SimRun onSim(const SimulatorProcess& sim, const QStringList& command) const {
        return onRememberedPort(dir_.path(), sim.path(), command);
    }
    // Returns the full path, or an empty string when the file could not be opened or was written
    // short; callers must check for that. The file is closed on return, so another process can
    // read the whole of it.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
        return path;
    }

private slots:
    // Qt runs none of the tests when this fails, so a tool that was not built is reported once,
    // with its path.
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram()));
        QVERIFY(dir_.isValid());
        for (const ProgramCase& c : programCases()) {
            QString why;
            const QStringList command = QStringList{"indicator", "program"} + c.options;
            // The callback below refers to this list, which lives for one turn of the loop, so it
            // must not be called after that turn.
            QVERIFY2(programRuns_.start(
                         QString::fromLatin1(c.name), c.simArgs,
                         [&command](const SimulatorProcess& sim, const QString& data) {
                             return onRememberedPort(data, sim.path(), command);
                         },
                         &why),
                     qPrintable(why));
        }
        for (const RefusedCase& c : refusedCases()) {
            QString why;
            const QStringList command = QStringList{"indicator", "program"} + c.options;
            QVERIFY2(programRuns_.start(
                         refusedRunName(c.name), c.simArgs + QStringList{"--no-pacing"},
                         [&command](const SimulatorProcess& sim, const QString& data) {
                             return onRememberedPort(data, sim.path(), command);
                         },
                         &why),
                     qPrintable(why));
        }
    }

    // `says` is looked for in the first error line: the rejected word, or the options that the
    // action needs.
    void badUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing") << QStringList{"indicator"} << "indicator needs check, read";
        QTest::newRow("unknown action") << QStringList{"indicator", "erase"} << "\"erase\"";
        QTest::newRow("program without id")
            << QStringList{"indicator", "program", "--count", "10", "--thickness", "100"}
            << "--id N --count C --thickness T";
        QTest::newRow("program without thickness")
            << QStringList{"indicator", "program", "--id", "5", "--count", "10"}
            << "--id N --count C --thickness T";
        QTest::newRow("check json") << QStringList{"indicator", "check", "--json"} << "--json";
        QTest::newRow("read with id") << QStringList{"indicator", "read", "--id", "5"} << "--id";
        // --monolith stands last so that no word follows it that could be taken for its value.
        QTest::newRow("monolith without value")
            << QStringList{"indicator", "program",     "--id", "5",         "--count",
                           "10",        "--thickness", "100",  "--monolith"}
            << "--monolith";
        QTest::newRow("access-code unknown")
            << QStringList{"access-code", "factory"} << "service, programming or extended";
    }
    void badUsage() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const CliRun r = runCli(QStringList{"--data-dir", dir_.path(), "--demo"} + args);
        QVERIFY2(r.finished, qPrintable(r.err));
        // 2 marks a wrong command line, as against 1, which the tests below expect of a proper
        // command that failed.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.errLines().first().contains(says), qPrintable(r.err));
    }

    void check_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out");
        QTest::newRow("connected")
            << QStringList{"--indicator"} << 0 << QStringList{"Индикатор подключен.", "AT2464"};
        QTest::newRow("other chip") << QStringList{"--indicator", "--indicator-chip", "7.0"} << 0
                                    << QStringList{"Индикатор подключен.", "AT70"};
        // Without --indicator the simulator has an analyzer but no indicator on it. For `check`
        // that is an answer, so it is expected on standard output, with exit code 1.
        QTest::newRow("not connected") << QStringList{} << 1 << QStringList{NotConnected};
    }
    void check() {
        QFETCH(QStringList, simArgs);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start(simArgs + QStringList{"--no-pacing"}, &why), qPrintable(why));
        const CliRun r = runCli(onSim(sim, {"indicator", "check"}));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(outLines(r.out), out);
    }

    // The expected text is made by pageview from the same bytes the simulator was given, so the
    // test compares the command with pageview. The checks on colours, panel count and 4242 tie
    // pageview's own result to the known indicator, so that an empty page could not pass.
    void readShowsThePage() {
        const QString image = writeFile(QStringLiteral("known.bin"), knownIndicator());
        QVERIFY(!image.isEmpty());
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--indicator-image", image, "--no-pacing", "--enforce-modes"}, &why),
                 qPrintable(why));
        const CliRun text = runCli(onSim(sim, {"indicator", "read"}));
        QVERIFY2(text.finished && text.exitCode == 0, qPrintable(text.err));
        pageview::PageView v;
        pageview::fill(v, AnalyzerPage::fromBytes(knownIndicator()), 0);
        // The order here is the order of the printed lines.
        QStringList expected{v.number, v.releaseDate,    v.elementCount, v.elementThickness,
                             v.design, v.firstThickness, v.initDate};
        // Six elements with the zero one: five panels; element 1 corroded.
        QCOMPARE(v.elements[0].colour, pageview::ElementColour::Red);
        QCOMPARE(v.elements[1].colour, pageview::ElementColour::Green);
        // Index 5 would be the sixth panel; the five shown are 0 to 4.
        QVERIFY(!v.elements[5].visible);
        // A panel's line is its text, a tab and the colour's name; just the first one is corroded.
        for (int k = 0; k < 5; ++k)
            expected << v.elements[size_t(k)].text + (k == 0 ? "\tred" : "\tgreen");
        QCOMPARE(outLines(text.out), expected);
        QVERIFY(outLines(text.out).first().contains(QStringLiteral("4242")));

        // The same simulator is read again, so both forms of output describe one memory.
        const CliRun json = runCli(onSim(sim, {"indicator", "read", "--json"}));
        QVERIFY2(json.finished && json.exitCode == 0, qPrintable(json.err));
        const QJsonObject doc = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(doc.value("number_text").toString(), v.number);
        QCOMPARE(doc.value("number").toDouble(-1), double(v.source.id()));
        QCOMPARE(doc.value("design_text").toString(), v.design);
        QCOMPARE(doc.value("monolithic").toBool(false), true);
        QCOMPARE(doc.value("first_thickness_text").toString(), v.firstThickness);
        QCOMPARE(doc.value("first_thickness_um").toDouble(-1),
                 double(v.source.firstElementThickness()));
        QCOMPARE(doc.value("init_date_text").toString(), v.initDate);
        // The record's year has two digits: 21, 1, 9 becomes 2021-01-09.
        const RecordDate init = v.source.initDate();
        QCOMPARE(doc.value("init_date").toString(),
                 QDate(2000 + init.year, init.month, init.day).toString(Qt::ISODate));
        // The indicator's memory has no analyzer number to show.
        QVERIFY(!doc.contains("analyzer"));
        QVERIFY(!doc.contains("analyzer_text"));
        QCOMPARE(doc.value("elements").toArray().size(), 5);
        QCOMPARE(doc.value("elements").toArray().at(0).toObject().value("corroded").toBool(), true);
        const QJsonArray bytes = doc.value("bytes").toArray();
        QCOMPARE(bytes.size(), 64);
        // The cast keeps bytes above 127 positive, as the JSON has them: 150 and not -106.
        for (int i = 0; i < 64; ++i)
            QCOMPARE(bytes.at(i).toInt(), int(uint8_t(knownIndicator().at(i))));
    }

    // Unlike `check`, `read` has nothing to show here, so standard output must stay empty and the
    // message goes to standard error.
    void readWithoutIndicator() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        const CliRun r = runCli(onSim(sim, {"indicator", "read"}));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(NotConnected), qPrintable(r.err));
    }

    // Programmed, then read back with `indicator read` on the same analyzer.
    // The plate stack is the programming run end to end at the line rate.
    // The programming runs start with the test program (programRuns_).
    void programThenRead_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("design");
        for (const ProgramCase& c : programCases())
            QTest::newRow(c.name) << c.options << c.design;
    }
    // The row's name is the key of the run started in initTestCase. The run is finished first, so
    // that its command is done with the terminal before `indicator read` opens it; the simulator
    // still holds what was programmed.
    void programThenRead() {
        QFETCH(QStringList, options);
        QFETCH(QString, design);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const CliRun p = programRuns_.finish(name);
        SimulatorProcess* simulator = programRuns_.simulator(name);
        // A name under which no run was started must fail here, before the pointer is used.
        QVERIFY(simulator);
        const SimulatorProcess& sim = *simulator;
        QVERIFY2(p.finished, qPrintable(p.err));
        QCOMPARE(p.exitCode, 0);
        QCOMPARE(outLines(p.out), (QStringList{"AT2464", "Завершено успешно"}));

        const CliRun r = runCli(onSim(sim, {"indicator", "read", "--json"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const QJsonArray bytes = QJsonDocument::fromJson(r.out).object().value("bytes").toArray();
        QCOMPARE(bytes.size(), 64);
        const auto at = [&bytes](int i) { return bytes.at(i).toInt(); };
        // The expected values come from the command's own options, by their position in
        // ProgramCase.
        const int id = options.at(1).toInt();
        const int thickness = options.at(5).toInt();
        // For 777 the three bytes are 0, 3 and 9: 3 * 256 + 9.
        QCOMPARE((at(48) << 16) | (at(49) << 8) | at(50), id);
        QCOMPARE(at(51), options.at(3).toInt());
        // For 300 the bytes are 1 and 44.
        QCOMPARE(at(52) * 256 + at(53), thickness);
        const QDate today = QDate::currentDate();
        // The tool ran a moment ago: yesterday only when midnight came between.
        const QDate released(2000 + at(54), at(55), at(56));
        QVERIFY2(released == today || released == today.addDays(-1),
                 qPrintable(released.toString()));
        // Bytes 0 to 47 come before the number and hold the dates of initialisation and corrosion;
        // a newly programmed indicator has none yet.
        for (int i = 0; i < 48; ++i)
            QCOMPARE(at(i), 0);
        // A monolith has two more thicknesses: its first element's in bytes 57 and 58 (120 is 0
        // and 120), and the common one again in 59 and 60 (300 is 1 and 44). For a plate stack the
        // four bytes stay zero.
        if (design == QLatin1String("monolith")) {
            QCOMPARE(at(57) * 256 + at(58), options.at(7).toInt());
            QCOMPARE(at(59) * 256 + at(60), thickness);
        } else {
            for (int i = 57; i < 61; ++i)
                QCOMPARE(at(i), 0);
        }
    }

    void programRefused_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("err");
        for (const RefusedCase& c : refusedCases())
            QTest::newRow(c.name) << c.options << c.err;
    }
    // The run may have printed something before it was refused, so the output is checked for the
    // absence of the success line and not for being empty.
    void programRefused() {
        QFETCH(QStringList, options);
        QFETCH(QString, err);
        const CliRun r = programRuns_.finish(refusedRunName(QTest::currentDataTag()));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.out.contains("Завершено успешно"));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    }

    // The analyzer does not answer 38: the command fails with error 6 alone,
    // and programming mode is switched off (39) after the lost request.
    void lostModeOnIsSwitchedOff_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("read") << QStringList{"indicator", "read"};
        QTest::newRow("program") << QStringList{"indicator", "program", "--id",        "5",
                                                "--count",   "10",      "--thickness", "100"};
        QTest::newRow("reinit") << QStringList{"indicator", "reinit"};
    }
    void lostModeOnIsSwitchedOff() {
        QFETCH(QStringList, command);
        SimulatorProcess sim;
        QString why;
        // The simulator takes the request's number in decimal, while the log shows hex: 38 is 26
        // there, and 39 is 27.
        QVERIFY2(sim.start({"--indicator", "--no-reply-to", "38", "--no-pacing"}, &why),
                 qPrintable(why));
        const QString log = dir_.filePath(QStringLiteral("lost38.log"));
        // The rows share one log name, and requests left from the row before would spoil the count
        // and the order checked below.
        QFile::remove(log);
        const CliRun r = runCli(onSim(sim, QStringList{"--serial-log", log} + command));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        // The whole list is compared, so a second error, such as one from switching the mode off,
        // would fail the test.
        QCOMPARE(r.errLines(), QStringList{QStringLiteral("6  Нет связи через СОМ порт.")});
        const QStringList sent = loggedRequests(log);
        const qsizetype on = sent.indexOf(QStringLiteral("26 00 00 00"));
        QVERIFY2(on >= 0, qPrintable(sent.join(QLatin1Char('|'))));
        // Sent once: the lost request is not repeated.
        QCOMPARE(sent.count(QStringLiteral("26 00 00 00")), 1);
        // indexOf gives -1 when there is no 27 from that place on, which also fails the
        // comparison.
        QVERIFY2(sent.indexOf(QStringLiteral("27 00 00 00"), on) > on,
                 qPrintable(sent.join(QLatin1Char('|'))));
        // Nothing may follow the switch-off.
        QCOMPARE(sent.last(), QStringLiteral("27 00 00 00"));
    }

    // Ctrl+C during `indicator program` on an analyzer answering at the line
    // rate, once the serial log shows `request`: the command stops (exit
    // 130), programming mode is switched off, and once the write into the
    // indicator (37) went out it also says the indicator may be written in
    // part.
    void interruptedProgram_data() {
        // `request` is sought in the raw log text, so the beginning of a request is enough: "> 16
        // 00 05" matches whatever the fourth byte is.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QStringList>("err");
        QTest::newRow("transfer, byte 5")
            << QByteArray("> 16 00 05") << QStringList{QStringLiteral("Операция прервана.")};
        QTest::newRow("write into the indicator")
            << QByteArray("> 25 00 00 00")
            << QStringList{PartlyWritten, QStringLiteral("Операция прервана.")};
    }
    void interruptedProgram() {
#ifndef Q_OS_UNIX
        QSKIP("needs POSIX signals");
#else
        QFETCH(QByteArray, request);
        QFETCH(QStringList, err);
        SimulatorProcess sim;
        QString why;
        // No --no-pacing here: at the line rate the command is still at work when the signal
        // reaches it.
        QVERIFY2(sim.start({"--indicator"}, &why), qPrintable(why));
        const QString log = dir_.filePath(QStringLiteral("interrupted.log"));
        // A log left by the row before could already hold the request, and the signal would then
        // be sent too early.
        QFile::remove(log);
        QProcess p;
        startCli(p, onSim(sim, {"--serial-log", log, "indicator", "program", "--id", "5", "--count",
                                "10", "--thickness", "100"}));
        QVERIFY(p.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        // Waits for the request in the log, the end of the process or 60 seconds, whichever is
        // first. waitForFinished serves as the 20 ms pause and also lets QProcess notice that the
        // process has ended.
        while (!readFile(log).contains(request) && p.state() == QProcess::Running &&
               t.elapsed() < 60000)
            p.waitForFinished(20);
        // Must come before kill: QProcess gives 0 as the id of a process that is not running, and
        // kill with 0 would signal the test's own process group. On failure the end of the log is
        // shown.
        QVERIFY2(p.state() == QProcess::Running, readFile(log).right(300).constData());
        QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
        const CliRun r = finishCli(p, 60000);

        QVERIFY2(r.finished, "ended by the signal instead of stopping");
        // 130 is 128 plus 2, the number of SIGINT, as shells report it. The tool must return it
        // itself; a process ended by the signal fails the check above.
        QCOMPARE(r.exitCode, 130);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.errLines(), err);
        const QStringList sent = loggedRequests(log);
        QCOMPARE(sent.last(), QStringLiteral("27 00 00 00"));
        // 37 went out only after the stop in the second case.
        QCOMPARE(sent.contains(QStringLiteral("25 00 00 00")), err.size() == 2);
#endif
    }

    void accessCodes_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("programming") << "programming";
        QTest::newRow("extended") << "extended";
    }
    // Sets one code through the tool and checks that the settings file has changed in that code's
    // record, while the other codes and the serial number have not.
    void accessCodes() {
        QFETCH(QString, which);
        // A folder of its own for the row, so that a code set by the other row cannot appear as
        // the untouched one.
        QTemporaryDir data;
        const QString ini = data.filePath(QStringLiteral("Corrodat.ini"));
        Settings s;
        // A value to recognise afterwards: it shows that the tool keeps the settings it does not
        // change.
        s.nextSerialNumber = 12;
        QVERIFY(saveSettings(ini, s));
        CliSetup setup;
        // The code is given twice, a line for the entry and a line for its repetition.
        setup.standardInput = "6543210\n6543210\n";
        const CliRun r = runCli({"--data-dir", data.path(), "access-code", which}, setup);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        const QByteArray file = readFile(ini);
        // The code itself must not be in the file; what is stored is a record that
        // accesscode::matches can test it against.
        QVERIFY(!file.contains("6543210"));
        Settings back;
        QVERIFY(loadSettings(ini, back));
        QCOMPARE(back.nextSerialNumber, 12);
        const bool extended = which == QLatin1String("extended");
        // From here on the two rows share their checks: `changed` is the record of the code just
        // set, `untouched` that of the other kind.
        const QString& changed = extended ? back.extendedCodeHash : back.programmingCodeHash;
        const QString& untouched = extended ? back.programmingCodeHash : back.extendedCodeHash;
        QVERIFY(accesscode::recordValid(changed));
        QVERIFY(
            file.contains((extended ? "EXTENDEDCODE=" : "PROGRAMMINGCODE=") + changed.toLatin1()));
        const accesscode::Kind kind =
            extended ? accesscode::Kind::Extended : accesscode::Kind::Programming;
        QVERIFY(accesscode::matches(QStringLiteral("6543210"), changed, kind));
        // The new code replaces the default one and does not stand beside it.
        QVERIFY(!accesscode::matches(accesscode::defaultCode(kind), changed, kind));
        QVERIFY(untouched.isEmpty());
        QVERIFY(back.accessCodeHash.isEmpty());

        // Two different lines change nothing.
        setup.standardInput = "1111\n2222\n";
        const CliRun differ = runCli({"--data-dir", data.path(), "access-code", which}, setup);
        QCOMPARE(differ.exitCode, 1);
        // Compared byte for byte with the file from after the first run, so the code set there is
        // still in force.
        QCOMPARE(readFile(ini), file);
    }
};

// The tests need an application object for QProcess but no display, so the main without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestCliIndicator)
#include "tst_cliindicator.moc"
