// SPDX-License-Identifier: MIT
// Starts the built program with --help and --version where there is no
// display at all: it answers and ends without a window.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built program as a child process and judges it from outside by its exit code, its two
// output streams and the data folder it may leave behind. Each row of arguments gives one run of
// answersWithoutDisplay, with the display variables taken out of the child's environment. The
// wrong-option test stands apart and gives its child the offscreen platform.
class TestProgramOptions : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutDisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("help");
        QTest::newRow("--help") << QStringList{"--help"} << true;
        QTest::newRow("-h") << QStringList{"-h"} << true;
        QTest::newRow("--version") << QStringList{"--version"} << false;
        QTest::newRow("-V") << QStringList{"-V"} << false;
        // Help must win over a port that does not exist: the run still has to exit 0 with nothing
        // on stderr.
        QTest::newRow("after the other options")
            << QStringList{"--demo", "--port", "/nonexistent/tty", "--help"} << true;
    }

    void answersWithoutDisplay() {
        QFETCH(QStringList, args);
        QFETCH(bool, help);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // A data folder that must not be made: the program ends before it.
        const QString data = tmp.filePath(QStringLiteral("data"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these the child gets no display or platform from its environment, so needing a
        // window system before the options are answered would show up as a failed run.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("TMPDIR"), tmp.path()); // its own lock folder
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CORRODAT_APP), QStringList{"--data-dir", data} + args);
        QVERIFY(p.waitForStarted());
        // False also means a timeout. The child is killed and waited for before QFAIL returns, so
        // none is left running.
        if (!p.waitForFinished(20000)) { // a watchdog, not a timing
            p.kill();
            p.waitForFinished();
            QFAIL("the program did not end");
        }
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        // A mere warning on stderr fails the run too.
        QVERIFY2(err.isEmpty(), qPrintable(err));
        if (help) {
            QVERIFY2(out.startsWith(QStringLiteral("usage: corrodat ")), qPrintable(out));
            for (const char* option :
                 {"--data-dir", "--port", "--demo", "--serial-log", "--help", "--version"})
                QVERIFY2(out.contains(QLatin1String(option)), option);
        } else {
            QVERIFY2(out.startsWith(QStringLiteral("corrodat ")), qPrintable(out));
            QVERIFY2(out.contains(QString::fromLatin1(qVersion())), qPrintable(out));
            // One newline in all: the version answer is a single, ended line.
            QCOMPARE(out.count(QLatin1Char('\n')), 1);
        }
        // Must run while tmp lives, since its destructor removes the folder and all in it.
        QVERIFY(!QFileInfo::exists(data));
    }

    // A wrong option still says what is wrong and how to get help, exit 2.
    void unknownOptionPointsToHelp() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CORRODAT_APP), {QStringLiteral("--no-such-option")});
        QVERIFY(p.waitForStarted());
        QVERIFY(p.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(err.contains(QStringLiteral("unknown option --no-such-option")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("corrodat --help")), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_programoptions.moc"
