// SPDX-License-Identifier: MIT
// `corrodat-cli indicator reinit` as a user runs it: the built program
// against the simulator tool on a pseudo-terminal, with an indicator of
// known memory on its cable. What the indicator holds afterwards is read
// from the traffic log: the replies of the bytes compared after the write
// are the indicator's own. Each run takes the wizard's prescribed pauses
// (some twenty seconds for a whole reset), so the runs of one test go side
// by side, each on a simulator of its own.

#include "analyzer/pages.h"
#include "clirun_helper.h"
#include "simulator_helper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <memory>
#include <vector>

namespace {

const QString CorrodedRefusal = QStringLiteral(
    "ДЗМ имеет скорродировавшие элементы индикации. Сброс инициализации невозможен. "
    "Отключите ДЗМ от анализатора, анализатор - от ПК и выключите анализатор для отмены "
    "режима.");

// Indicator 4242 (bytes 48..50 = 00 10 92), ten plate elements, its
// initialisation date set; element 1 corroded when asked.
QByteArray indicatorMemory(bool element1Corroded) {
    AnalyzerPage p;
    p.setId(4242);
    p.setElementCount(10);
    p.setElementThickness(100);
    p.setMadeDate({15, 1, 1});
    p.setDates(0, {16, 3, 17});
    if (element1Corroded) p.setDates(1, {17, 4, 5});
    return p.toByteArray();
}

// One request of the traffic log and its reply (empty when none came).
struct Exchanged {
    QByteArray request;
    QByteArray reply;
};

QList<Exchanged> traffic(const QString& logFile) {
    QList<Exchanged> out;
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    while (!f.atEnd()) {
        const QList<QByteArray> words = f.readLine().simplified().split(' ');
        if (words.size() < 4) continue;
        const QByteArray bytes = QByteArray::fromHex(words.mid(3).join());
        if (words[2] == ">") out.append({bytes, {}});
        if (words[2] == "<" && !out.isEmpty()) out.last().reply = bytes;
    }
    return out;
}

QList<int> commandsOf(const QList<Exchanged>& log) {
    QList<int> out;
    for (const Exchanged& e : log)
        out << uint8_t(e.request.at(0));
    return out;
}

// The indicator's memory as the bytes compared after the write read it:
// the replies to 59 (newer transfer) or to the 23s after 37 (older).
QByteArray indicatorAfterWrite(const QList<Exchanged>& log) {
    QByteArray memory(64, '\0');
    QList<int> seen;
    bool written = false;
    for (const Exchanged& e : log) {
        const int command = uint8_t(e.request.at(0));
        if (command == 37 || command == 54) written = true;
        if (!written || e.reply.size() != 4) continue;
        if (command == 59 || command == 23) {
            const int index = uint8_t(e.request.at(2));
            memory[index] = e.reply.at(3);
            seen << index;
        }
    }
    return seen.size() == 64 ? memory : QByteArray();
}

enum class OnCable { Initialised, Corroded, Nothing };

// A run: the indicator on the cable, the simulator's further options, and
// what must come.
struct Case {
    const char* name;
    QStringList simulator;
    OnCable indicator;
    int exitCode;
    QString out;
    QStringList err;
};

const std::vector<Case>& reinitCases() {
    static const std::vector<Case> cases = {
        {"newer transfer", {}, OnCable::Initialised, 0, "ИН ДЗМ = 4242\nЗавершено\n", {}},
        {"older transfer",
         {"--old-transfer"},
         OnCable::Initialised,
         0,
         "ИН ДЗМ = 4242\nЗавершено\n",
         {}},
        {"element 1 corroded", {}, OnCable::Corroded, 1, "ИН ДЗМ = 4242\n", {CorrodedRefusal}},
        // The indicator keeps byte 50 (0x92) with its lowest bit flipped.
        {"byte 50 does not read back",
         {"--indicator-faulty-byte", "50"},
         OnCable::Initialised,
         1,
         "ИН ДЗМ = 4242\n",
         {"Обнаружена ошибка. 146  147"}},
        {"no indicator", {}, OnCable::Nothing, 1, "", {"Индикатор не подключен."}},
        {"mode on refused",
         {"--unrecognised", "38"},
         OnCable::Initialised,
         1,
         "",
         {"Команда анализатором не опознана!"}},
    };
    return cases;
}

} // namespace

class TestCliReinit : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<SimulatorProcess>> sims_;
    std::vector<std::unique_ptr<QProcess>> runs_;

private slots:
    // The reinitialisations of reinitAgainstTheSimulator start here, each on
    // a simulator of its own: they wait some twenty seconds on the
    // analyzer's pauses, while the tests before theirs run.
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram()));
        QVERIFY(dir_.isValid());
        QFile plain(dir_.filePath("plain.bin"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(indicatorMemory(false));
        plain.close();
        QFile corroded(dir_.filePath("corroded.bin"));
        QVERIFY(corroded.open(QIODevice::WriteOnly));
        corroded.write(indicatorMemory(true));
        corroded.close();

        // All side by side, and beside the tests before theirs.
        for (size_t i = 0; i < reinitCases().size(); ++i) {
            const Case& c = reinitCases()[i];
            QStringList options = QStringList{"--no-pacing"} + c.simulator;
            if (c.indicator != OnCable::Nothing)
                options << "--indicator-image"
                        << (c.indicator == OnCable::Corroded ? corroded : plain).fileName();
            sims_.push_back(std::make_unique<SimulatorProcess>());
            QString why;
            QVERIFY2(sims_.back()->start(options, &why), qPrintable(why));
            runs_.push_back(std::make_unique<QProcess>());
            startCli(*runs_.back(),
                     {"--data-dir", dir_.path(), "--port", sims_.back()->path(), "--serial-log",
                      dir_.filePath(QStringLiteral("run%1.log").arg(i)), "indicator", "reinit"});
        }
    }

    void badUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing") << QStringList{"indicator"}
                                 << "indicator needs check, read, program, reinit";
        QTest::newRow("unknown") << QStringList{"indicator", "reset"} << "\"reset\"";
        QTest::newRow("two") << QStringList{"indicator", "reinit", "5"} << "unexpected argument 5";
        QTest::newRow("json") << QStringList{"indicator", "reinit", "--json"}
                              << "unknown option --json";
    }
    void badUsage() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const CliRun r = runCli(QStringList{"--data-dir", dir_.path()} + args);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.errLines().first().contains(says), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("\"corrodat-cli indicator --help\"")));
    }

    void stopsOnInterrupt() {
#ifndef Q_OS_UNIX
        QSKIP("needs POSIX signals");
#else
        QFile plain(dir_.filePath("interrupted.bin"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(indicatorMemory(false));
        plain.close();
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--indicator-image", plain.fileName()}, &why), qPrintable(why));
        const QString log = dir_.filePath(QStringLiteral("interrupted.log"));
        QProcess p;
        startCli(p, {"--data-dir", dir_.path(), "--port", sim.path(), "--serial-log", log,
                     "indicator", "reinit"});
        QVERIFY(p.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        while (!readFile(log).contains("> 30 00 05") && p.state() == QProcess::Running &&
               t.elapsed() < 60000)
            p.waitForFinished(20);
        QVERIFY2(p.state() == QProcess::Running, readFile(log).right(300).constData());
        QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
        const CliRun r = finishCli(p, 60000);

        QVERIFY2(r.finished, "ended by the signal instead of stopping");
        QCOMPARE(r.exitCode, 130);
        QCOMPARE(r.errLines(), QStringList{QStringLiteral("Операция прервана.")});
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("ИН ДЗМ = 4242\n"));
        const QList<Exchanged> sent = traffic(log);
        const QList<int> commands = commandsOf(sent);
        QVERIFY(!commands.contains(54));
        QCOMPARE(commands.last(), 39);
        QCOMPARE(sent.last().reply, QByteArray::fromHex("27000000"));
        QVERIFY(commands.count(48) < 64);
#endif
    }

    void reinitAgainstTheSimulator() {
        const std::vector<Case>& cases = reinitCases();
        QCOMPARE(runs_.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const CliRun r = finishCli(*runs_[i]);
            const QString log = dir_.filePath(QStringLiteral("run%1.log").arg(i));
            const QList<Exchanged> sent = traffic(log);
            const QList<int> commands = commandsOf(sent);
            const QByteArray what = QByteArray(c.name) + ": " + r.err.toUtf8();
            QVERIFY2(r.finished, what.constData());
            QVERIFY2(r.exitCode == c.exitCode, what.constData());
            QVERIFY2(QString::fromUtf8(r.out) == c.out, (what + " / " + r.out).constData());
            QVERIFY2(r.errLines() == c.err, what.constData());
            QVERIFY2(commands.contains(38), what.constData());
            // Mode off last, whenever mode on was answered.
            const bool modeOn = c.exitCode == 0 || !c.simulator.contains("38");
            QVERIFY2((commands.last() == 39) == modeOn, what.constData());
            const int writes =
                commands.count(22) + commands.count(48) + commands.count(37) + commands.count(54);
            if (c.exitCode == 0) {
                // Only the initialisation date changed.
                QByteArray expected = indicatorMemory(false);
                expected[0] = expected[1] = expected[2] = 0;
                QVERIFY2(indicatorAfterWrite(sent) == expected, what.constData());
                QVERIFY2(commands.contains(37) == c.simulator.contains("--old-transfer"),
                         what.constData());
                // No check that the indicator was unplugged: 40 once, in step 2.
                QVERIFY2(commands.count(40) == 1, what.constData());
            } else if (c.err.first() != QStringLiteral("Обнаружена ошибка. 146  147")) {
                QVERIFY2(writes == 0, what.constData()); // refused before anything was written
            }
        }
    }

    // Ctrl+C while the bytes go into the analyzer's buffer: nothing is
    // written into the indicator, programming mode is switched off, and the
    // command says it was stopped.
};

QTEST_GUILESS_MAIN(TestCliReinit)
#include "tst_clireinit.moc"
