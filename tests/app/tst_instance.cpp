// Starts the real program: a second copy must refuse to run, and a lock left
// by a killed copy must not block the next start.

#include "app/startup.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartExitsWithOne();
    void staleLockDoesNotBlock();
    void commandLine_data();
    void commandLine();

private:
    // Copies started with the same temporary folder compete for one lock, while separate tests and
    // a program already running on the machine do not disturb each other.
    QProcessEnvironment env(const QTemporaryDir& tmp) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TMPDIR"), tmp.path()); // a lock folder of our own
        // The offscreen platform lets the program run on a machine without a display.
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return e;
    }
    void start(QProcess& p, const QTemporaryDir& tmp) {
        p.setProcessEnvironment(env(tmp));
        // CORRODAT_APP has to be a string literal with the program's path, supplied by the build.
        // The data folder also lies in the temporary folder, so the user's own data stays
        // untouched.
        p.start(QStringLiteral(CORRODAT_APP),
                {QStringLiteral("--data-dir"), tmp.filePath(QStringLiteral("data"))});
        QVERIFY(p.waitForStarted());
    }
};

void TestInstance::secondStartExitsWithOne() {
    QTemporaryDir tmp;
    QProcess first;
    start(first, tmp);
    // The first copy holds the identifier once its lock file exists.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp.filePath(QStringLiteral("Corrodat.lock"))), 10000);
    QProcess second;
    start(second, tmp);
    QVERIFY(second.waitForFinished(20000));
    // exitCode means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(QString::fromUtf8(second.readAllStandardError())
                .contains(QStringLiteral("Программа уже запущена!")));
    // The refused start must not have disturbed the copy that holds the lock.
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    // Waits for the process to end before the temporary folder, declared first and so destroyed
    // last, is removed.
    first.waitForFinished();
}

void TestInstance::staleLockDoesNotBlock() {
    QTemporaryDir tmp;
    QProcess crashed;
    start(crashed, tmp);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp.filePath(QStringLiteral("Corrodat.lock"))), 10000);
    crashed.kill(); // no clean-up: the lock file stays behind
    crashed.waitForFinished();
    // Checks the test's own premise: without a lock file left behind, the next start would prove
    // nothing.
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("Corrodat.lock"))));

    QProcess next;
    start(next, tmp);
    // It keeps running instead of refusing.
    QVERIFY(!next.waitForFinished(2000));
    // waitForFinished also returns false for a process that is not running, so the state is
    // checked as well.
    QCOMPARE(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished();
}

// Each row gives the arguments without the program name, then the expected folder, ports, demo
// flag and whether an error is reported.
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
    // Both spellings of an option are mixed here, and a repeated --port adds to the list in the
    // order given instead of replacing the earlier one.
    QTest::newRow("ports and demo")
        << QStringList{"--port", "/dev/pts/3", "--demo", "--port=/tmp/sim"} << QString()
        << QStringList{"/dev/pts/3", "/tmp/sim"} << true << false;
    // An option that needs a value but comes last must be reported as an error.
    QTest::newRow("missing value") << QStringList{"--data-dir"} << QString() << QStringList{}
                                   << false << true;
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << QString() << QStringList{} << false
                             << true;
}

void TestInstance::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, dataDir);
    QFETCH(QStringList, ports);
    QFETCH(bool, demo);
    QFETCH(bool, error);
    // The program name goes in front, as in a real argument list, where the first entry is not an
    // option.
    const CommandLine cl = ParseCommandLine(QStringList{QStringLiteral("corrodat")} + args);
    // Only the presence of an error is compared, not its wording. In error rows the other columns
    // are left unchecked.
    QCOMPARE(!cl.error.isEmpty(), error);
    if (error)
        return;
    QCOMPARE(cl.dataDir, dataDir);
    QCOMPARE(cl.ports, ports);
    QCOMPARE(cl.demo, demo);
}

// No GUI application is needed in the test itself, since the windows belong to the child
// processes.
QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
