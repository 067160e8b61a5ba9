// SPDX-License-Identifier: MIT
// Starts the real program: a second copy must refuse to run, and a lock left
// by a killed copy must not block the next start.

#include "state/startup.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real executable as child processes and checks the exit code, error text and lock file
// they leave. start gives each child the environment from env and a data folder, both inside the
// test's own temporary folder, so two children clash only when they are given the same folder and
// runtime flag. lockFile works out from that same flag where the child should put its lock, so it
// has to change together with env. commandLine starts no process and calls parseCommandLine
// directly.
class TestInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartExitsWithOne_data();
    void secondStartExitsWithOne();
    void staleLockDoesNotBlock();
    void commandLine_data();
    void commandLine();

private:
    // The temporary folder is the test's folder (TMPDIR; TMP and TEMP on
    // Windows); with a runtime folder, the user's runtime folder is a
    // subfolder of it, and that is where the lock must be.
    QProcessEnvironment env(const QTemporaryDir& tmp, bool runtime) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TMPDIR"), tmp.path()); // a lock folder of our own
#ifdef Q_OS_WIN
        e.insert(QStringLiteral("TMP"), QDir::toNativeSeparators(tmp.path()));
        e.insert(QStringLiteral("TEMP"), QDir::toNativeSeparators(tmp.path()));
#endif
        // The inherited value must go even when none replaces it; otherwise the child could lock
        // in the real session's runtime folder and clash with a copy the user has open.
        e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (runtime) e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir(tmp));
        // Lets the child's windows work on a machine without a display.
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return e;
    }
    static QString runtimeDir(const QTemporaryDir& tmp) {
        // Gives the path only; the test has to create the folder before it starts a child with
        // runtime set.
        return tmp.filePath(QStringLiteral("run"));
    }
    static QString lockFile(const QTemporaryDir& tmp, bool runtime) {
        return QDir(runtime ? runtimeDir(tmp) : tmp.path())
            .filePath(QStringLiteral("Corrodat.lock"));
    }
    void start(QProcess& p, const QTemporaryDir& tmp, bool runtime = false) {
        p.setProcessEnvironment(env(tmp, runtime));
        p.start(QStringLiteral(CORRODAT_APP),
                {QStringLiteral("--data-dir"), tmp.filePath(QStringLiteral("data"))});
        QVERIFY(p.waitForStarted());
    }
};

void TestInstance::secondStartExitsWithOne_data() {
    QTest::addColumn<bool>("runtime");
    QTest::newRow("user's runtime folder") << true;
    QTest::newRow("no runtime folder: temporary folder") << false;
}

void TestInstance::secondStartExitsWithOne() {
    QFETCH(bool, runtime);
#ifdef Q_OS_WIN
    if (runtime) QSKIP("Windows has no per-session runtime folder (XDG_RUNTIME_DIR)");
#endif
    QTemporaryDir tmp;
    if (runtime) {
        QVERIFY(QDir().mkpath(runtimeDir(tmp)));
        // The XDG rules want the runtime folder open to its owner alone, while mkpath leaves the
        // mode to the umask.
        QVERIFY(QFile::setPermissions(runtimeDir(tmp),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QProcess first;
    start(first, tmp, runtime);
    // The first copy holds the identifier once its lock file exists.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockFile(tmp, runtime)), 10000);
    // The lock must be in the expected folder and not in the other candidate as well.
    QVERIFY(!QFile::exists(lockFile(tmp, !runtime)));
    QProcess second;
    start(second, tmp, runtime);
    QVERIFY(second.waitForFinished(20000));
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(QString::fromUtf8(second.readAllStandardError())
                .contains(QStringLiteral("Программа уже запущена!")));
    // Being refused must not disturb the copy that was already running.
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

void TestInstance::staleLockDoesNotBlock() {
    QTemporaryDir tmp;
    QProcess crashed;
    start(crashed, tmp);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp.filePath(QStringLiteral("Corrodat.lock"))), 10000);
    crashed.kill(); // no clean-up: the lock file stays behind
    crashed.waitForFinished();
    // Confirms the starting condition: without a leftover lock, the second start below would prove
    // nothing.
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("Corrodat.lock"))));

    QProcess next;
    start(next, tmp);
    // It keeps running instead of refusing.
    QVERIFY(!next.waitForFinished(2000));
    // waitForFinished also returns false for a process that is not running, so the state is
    // checked too.
    QCOMPARE(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished();
}

void TestInstance::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("error");
    QTest::newRow("none") << QStringList{} << QString() << QStringList{} << false << false;
    QTest::newRow("data dir") << QStringList{"--data-dir", "/x/y"} << "/x/y" << QStringList{}
                              << false << false;
    QTest::newRow("data dir =") << QStringList{"--data-dir=/z"} << "/z" << QStringList{} << false
                                << false;
    // Both spellings of --port add to one list in the order given, and --demo may stand between
    // them.
    QTest::newRow("ports and demo")
        << QStringList{"--port", "/dev/pts/3", "--demo", "--port=/tmp/sim"} << QString()
        << QStringList{"/dev/pts/3", "/tmp/sim"} << true << false;
    QTest::newRow("missing value")
        << QStringList{"--data-dir"} << QString() << QStringList{} << false << true;
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << QString() << QStringList{} << false
                             << true;
}

void TestInstance::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, dataDir);
    QFETCH(QStringList, ports);
    QFETCH(bool, demo);
    QFETCH(bool, error);
    // The program name goes first, as in QCoreApplication::arguments(), so parsing starts at the
    // second entry.
    const CommandLine cl = parseCommandLine(QStringList{QStringLiteral("corrodat")} + args);
    QCOMPARE(!cl.error.isEmpty(), error);
    // After an error the other fields are left unchecked, so their columns in the error rows carry
    // no promise.
    if (error) return;
    QCOMPARE(cl.dataDir, dataDir);
    QCOMPARE(cl.ports, ports);
    QCOMPARE(cl.demo, demo);
}

QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
