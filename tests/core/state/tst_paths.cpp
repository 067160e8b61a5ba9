#include "state/paths.h"

#include <QTemporaryDir>
#include <QtTest>

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void namesBuiltFromDirectory();
    void dataDirChoice();
};

void TestPaths::namesBuiltFromDirectory() {
    const Paths p = Paths::fromDirectory(QStringLiteral("/srv/corr"));
    QCOMPARE(p.programDir, QStringLiteral("/srv/corr/"));
    QCOMPARE(p.settingsFileName, QStringLiteral("/srv/corr/Corrodat.ini"));
    QCOMPARE(p.dbFileName, QStringLiteral("/srv/corr/Corrodat.Fbd"));
    QCOMPARE(p.archiveFileName, QStringLiteral("/srv/corr/Corrodat.Fbda"));
    QCOMPARE(p.helpFileName, QStringLiteral("/srv/corr/help/Corrodat.lhp"));
}

void TestPaths::dataDirChoice() {
    QTemporaryDir tmp;
    const QString program = tmp.filePath(QStringLiteral("bin"));
    const QString user = tmp.filePath(QStringLiteral("user"));
    const QString given = tmp.filePath(QStringLiteral("given/deeper"));
    QVERIFY(QDir().mkpath(program));
    // The command line wins and its folder is created.
    QCOMPARE(Paths::chooseDataDir(given, program, user), given);
    QVERIFY(QDir(given).exists());
    // Else the program's own folder when it can be written.
    QCOMPARE(Paths::chooseDataDir(QString(), program, user), program);
    // Else the per-user folder (a program folder that does not exist cannot be written).
    QCOMPARE(Paths::chooseDataDir(QString(), tmp.filePath(QStringLiteral("missing")), user), user);
    QVERIFY(QDir(user).exists());
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
