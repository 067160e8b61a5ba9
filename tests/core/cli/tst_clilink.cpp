// SPDX-License-Identifier: MIT
// corrodat-cli's link to the analyzer, seen from its traffic log: which
// ports a run opens (only those named with --port or --demo, else the
// system's with the last port first), the port a search found kept in
// Corrodat.ini, no pauses for a search window the tool does not have, and the
// clock set with the time of the moment it is sent.

#include "clirun_helper.h"
#include "pty_helper.h"
#include "seriallog_helper.h"
#include "simulator_helper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// One line of a traffic log: its time stamp and what follows it.
struct LogLine {
    QDateTime time;
    QString text;
};

QList<LogLine> logLines(const QString& path) {
    QList<LogLine> lines;
    for (const QString& l : QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'))) {
        if (l.size() < 24) continue;
        lines.append({QDateTime::fromString(l.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                      l.mid(24)});
    }
    return lines;
}

// Bytes the other end of a pseudo-terminal has received.
QByteArray drain(const Pty& pty) {
    QByteArray all;
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(pty.master(), buf, sizeof buf);
        if (n <= 0) break;
        all.append(buf, int(n));
    }
    return all;
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

class TestCliLink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram())); }

    // Ports named on the command line are the only ones searched, in their
    // order: the last port of the settings and the ports the system lists
    // (here two terminals of this test) receive nothing.
    void namedPortsOnly_data() {
        QTest::addColumn<QStringList>("named"); // SIM stands for the simulator
        QTest::addColumn<QStringList>("tried");
        QTest::newRow("--port") << QStringList{"--port", "SIM"} << QStringList{"SIM"};
        QTest::newRow("--demo") << QStringList{"--demo"} << QStringList{"DEMO"};
        QTest::newRow("--port and --demo")
            << QStringList{"--demo", "--port", "SIM"} << QStringList{"SIM"};
        QTest::newRow("a port without analyzer first")
            << QStringList{"--port", "NONE", "--port", "SIM"} << QStringList{"NONE", "SIM"};
    }
    void namedPortsOnly() {
        QFETCH(QStringList, named);
        QFETCH(QStringList, tried);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        Pty remembered, listed, none;
        QVERIFY(remembered.ok() && listed.ok() && none.ok());
        const auto path = [&](QString name) {
            return name == "SIM" ? sim.path() : name == "NONE" ? none.slavePath() : name;
        };
        for (QString& n : named)
            n = path(n);
        for (QString& n : tried)
            n = path(n);

        QTemporaryDir data;
        const QString ini = data.filePath(QStringLiteral("Corrodat.ini"));
        const QByteArray settings = "PORTPATH=" + remembered.slavePath().toUtf8() + "\r\n";
        QVERIFY(writeText(ini, settings));
        const QString log = data.filePath(QStringLiteral("serial.log"));
        CliSetup setup;
        setup.environment = systemPortsEnvironment({listed.slavePath()});
        const CliRun r = runCli(QStringList{"--data-dir", data.path(), "--serial-log", log} +
                                    named + QStringList{"version"},
                                setup);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, QByteArray("Версия ПО анализатора 12.10.30\n"));
        QCOMPARE(serialLogPorts(readFile(log)), tried);
        QVERIFY(drain(remembered).isEmpty());
        QVERIFY(drain(listed).isEmpty());
        // A port named for one run is not kept as the last port.
        QCOMPARE(readFile(ini), settings);
    }

    // Without --port the search is the program's: the last port first, then
    // the system's ports; the port found is kept in Corrodat.ini (atomically,
    // the other lines as they were), and the next run finds the analyzer
    // there at once. A settings file that could not be read is left alone.
    void foundPortIsKept_data() {
        QTest::addColumn<QByteArray>("settings"); // "-": no file
        QTest::addColumn<bool>("kept");
        QTest::newRow("no settings file") << QByteArray("-") << true;
        QTest::newRow("other settings kept")
            << QByteArray("NEXTNUMANAL=4321\r\nPORT=7\r\n") << true;
        QTest::newRow("settings file not read") << QByteArray(70000, 'x') << false;
    }
    void foundPortIsKept() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, kept);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        Pty other;
        QVERIFY(other.ok());
        QTemporaryDir data;
        const QString ini = data.filePath(QStringLiteral("Corrodat.ini"));
        if (settings != "-") QVERIFY(writeText(ini, settings));
        const QString log = data.filePath(QStringLiteral("serial.log"));
        CliSetup setup;
        // The system lists a terminal without analyzer, then the simulator.
        setup.environment = systemPortsEnvironment({other.slavePath(), sim.path()});
        const QStringList args{"--data-dir", data.path(), "--serial-log", log, "version"};
        const CliRun first = runCli(args, setup);
        QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.err));
        QCOMPARE(serialLogPorts(readFile(log)), (QStringList{other.slavePath(), sim.path()}));
        if (!kept) {
            QVERIFY(readFile(ini) == settings);
            return;
        }
        const QByteArray text = readFile(ini);
        QVERIFY2(text.contains("PORTPATH=" + sim.path().toUtf8() + "\r\n"), text.constData());
        if (settings != "-") {
            QVERIFY(text.contains("NEXTNUMANAL=4321\r\n"));
            QVERIFY(text.contains("PORT=7\r\n"));
        }

        // The next run opens the kept port first: identification, then the
        // command itself, and no other port.
        QVERIFY(QFile::remove(log));
        drain(other);
        const CliRun second = runCli(args, setup);
        QVERIFY2(second.finished && second.exitCode == 0, qPrintable(second.err));
        QCOMPARE(serialLogPorts(readFile(log)), QStringList{sim.path()});
        QStringList requests;
        for (const LogLine& l : logLines(log))
            if (l.text.startsWith(QLatin1String("> "))) requests << l.text;
        QCOMPARE(requests, (QStringList{"> FF 00 00 FF", "> 3C 00 00 00"}));
        QVERIFY(drain(other).isEmpty());
    }

    // The search pauses of the program's search window (300 ms before it,
    // 2 s on the found message) are not made: the command's request follows
    // the search's last reply at once.
    void noPausesForASearchWindow() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({}, &why), qPrintable(why));
        QTemporaryDir data;
        const QString log = data.filePath(QStringLiteral("serial.log"));
        const CliRun r = runCli(
            {"--data-dir", data.path(), "--port", sim.path(), "--serial-log", log, "version"});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const QList<LogLine> lines = logLines(log);
        int serialReply = -1;
        for (int i = 1; i < lines.size() && serialReply < 0; ++i)
            if (lines[i - 1].text == QLatin1String("> 22 00 00 00") &&
                lines[i].text.startsWith(QLatin1String("< ")))
                serialReply = i;
        QVERIFY2(serialReply > 0 && serialReply + 1 < lines.size(), readFile(log).constData());
        QCOMPARE(lines[serialReply + 1].text, QStringLiteral("> 3C 00 00 00"));
        // With the found message's pause this is 2000 ms at least.
        const qint64 gap = lines[serialReply].time.msecsTo(lines[serialReply + 1].time);
        QVERIFY2(gap < 1000, qPrintable(QString::number(gap)));
    }

    // `set clock` on first contact: the time sent is the computer's at the
    // moment it is sent (within the second the analyzer counts in), not the
    // one before the search.
    void clockSetOnFirstContact() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({}, &why), qPrintable(why));
        QTemporaryDir data;
        const QString log = data.filePath(QStringLiteral("serial.log"));
        const CliRun r = runCli(
            {"--data-dir", data.path(), "--port", sim.path(), "--serial-log", log, "set", "clock"});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, QByteArray("Время и дата установлены.\n"));
        const QRegularExpression timeRequest(QStringLiteral("^> 09 (..) (..) (..)$"));
        LogLine sent;
        QTime clock;
        for (const LogLine& l : logLines(log)) {
            const QRegularExpressionMatch m = timeRequest.match(l.text);
            if (!m.hasMatch()) continue;
            sent = l;
            clock = QTime(m.captured(1).toInt(nullptr, 16), m.captured(2).toInt(nullptr, 16),
                          m.captured(3).toInt(nullptr, 16));
        }
        QVERIFY2(sent.time.isValid() && clock.isValid(), readFile(log).constData());
        // The analyzer's clock against the computer's when it was set.
        QDateTime analyzer(sent.time.date(), clock);
        if (analyzer > sent.time.addSecs(12 * 3600)) analyzer = analyzer.addDays(-1); // midnight
        const qint64 behind = analyzer.msecsTo(sent.time);
        QVERIFY2(behind >= 0 && behind < 1500, qPrintable(QString::number(behind)));
    }
};

QTEST_GUILESS_MAIN(TestCliLink)
#include "tst_clilink.moc"
