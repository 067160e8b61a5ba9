// SPDX-License-Identifier: MIT
#include "state/paths.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks how file names are derived from the data folder and which folder is chosen to hold the
// data. The rows fix an order of choice: a folder from the command line wins, then an
// installation, recognised by a share/corrodat folder beside the program's folder, sends the data
// to the per-user folder, and otherwise the program's folder is used if it can be written.
// dataDirChoice builds each layout under its own temporary root and asks twice, first without and
// then with permission to create folders.
class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void namesBuiltFromDirectory();
    void dataDirChoice_data();
    void dataDirChoice();
};

// The directory is given without a trailing slash; programDir must gain one, and the file names
// are joined to it without doubling it.
void TestPaths::namesBuiltFromDirectory() {
    const Paths p = Paths::fromDirectory(QStringLiteral("/srv/corr"));
    QCOMPARE(p.programDir, QStringLiteral("/srv/corr/"));
    QCOMPARE(p.settingsFileName, QStringLiteral("/srv/corr/Corrodat.ini"));
    QCOMPARE(p.dbFileName, QStringLiteral("/srv/corr/Corrodat.Fbd"));
    QCOMPARE(p.archiveFileName, QStringLiteral("/srv/corr/Corrodat.Fbda"));
    QCOMPARE(p.helpFileName, QStringLiteral("/srv/corr/help/Corrodat.lhp"));
}

// Each case lays out folders (and files) under a temporary root, then asks
// where the data goes; names are relative to the root. "user" is the
// per-user folder.
void TestPaths::dataDirChoice_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");

    QTest::newRow("portable folder, writable: beside the program")
        << QStringList{QStringLiteral("Corrodat")} << QStringList() << QString()
        << QStringLiteral("Corrodat") << QStringLiteral("Corrodat");
    // A share folder next to bin is not enough: without corrodat inside it, the program still
    // counts as portable.
    QTest::newRow("portable folder named bin: still beside the program")
        << QStringList{QStringLiteral("tools/bin"), QStringLiteral("tools/share/other")}
        << QStringList() << QString() << QStringLiteral("tools/bin") << QStringLiteral("tools/bin");
    QTest::newRow("share/corrodat is a file, not an installation")
        << QStringList{QStringLiteral("pfx/bin"), QStringLiteral("pfx/share")}
        << QStringList{QStringLiteral("pfx/share/corrodat")} << QString()
        << QStringLiteral("pfx/bin") << QStringLiteral("pfx/bin");
    // The program folder is writable here, so the row shows that the installation check comes
    // before the write test.
    QTest::newRow("installed, bin writable: per-user folder")
        << QStringList{QStringLiteral("pfx/bin"), QStringLiteral("pfx/share/corrodat/help")}
        << QStringList() << QString() << QStringLiteral("pfx/bin") << QStringLiteral("user");
    // The slash must not hide the parent: the share folder is still looked for in pfx, not in
    // pfx/bin.
    QTest::newRow("installed, program folder given with a trailing slash")
        << QStringList{QStringLiteral("pfx/bin"), QStringLiteral("pfx/share/corrodat")}
        << QStringList() << QString() << QStringLiteral("pfx/bin/") << QStringLiteral("user");
    // Neither given nor given/deeper exists beforehand, so missing parents must be created too.
    QTest::newRow("installed, --data-dir wins and is created")
        << QStringList{QStringLiteral("pfx/bin"), QStringLiteral("pfx/share/corrodat")}
        << QStringList() << QStringLiteral("given/deeper") << QStringLiteral("pfx/bin")
        << QStringLiteral("given/deeper");
    QTest::newRow("portable, --data-dir wins and is created")
        << QStringList{QStringLiteral("Corrodat")} << QStringList()
        << QStringLiteral("given/deeper") << QStringLiteral("Corrodat")
        << QStringLiteral("given/deeper");
    // A program folder that does not exist cannot be written.
    QTest::newRow("program folder missing: per-user folder")
        << QStringList() << QStringList() << QString() << QStringLiteral("missing")
        << QStringLiteral("user");
}

void TestPaths::dataDirChoice() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, commandLine);
    QFETCH(QString, program);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir root(tmp.path());
    for (const QString& f : std::as_const(folders))
        QVERIFY(root.mkpath(f));
    // The plain files come after the folders, because opening a file for writing does not create
    // its parent.
    for (const QString& f : std::as_const(plainFiles)) {
        QFile file(root.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString user = root.filePath(QStringLiteral("user"));
    // An empty name must stay empty: joined to the root it would become the root's path and count
    // as a folder given by the user.
    const QString given = commandLine.isEmpty() ? QString() : root.filePath(commandLine);
    const QString programDir = root.filePath(program);
    const QString want = root.filePath(expected);

    // A run that only reads creates nothing.
    const QString readOnly = Paths::chooseDataDir(given, programDir, user, false);
    QCOMPARE(QDir::cleanPath(readOnly), QDir::cleanPath(want));
    // Where the program's own folder is expected, the layout above has already made it, so its
    // absence cannot be asked for.
    if (expected != program) QVERIFY(!QFileInfo::exists(want));

    // Without the fourth argument the chosen folder is created.
    const QString chosen = Paths::chooseDataDir(given, programDir, user);
    QCOMPARE(QDir::cleanPath(chosen), QDir::cleanPath(want));
    QVERIFY(QFileInfo(want).isDir());
    // Only the folder chosen is made.
    if (expected != QLatin1String("user")) QVERIFY(!QFileInfo::exists(user));
    // The probe file leaves nothing behind in a folder it tried.
    if (QFileInfo(programDir).isDir())
        QVERIFY(
            QDir(programDir)
                .entryList({QStringLiteral(".corrodat-write-test-*")}, QDir::Files | QDir::Hidden)
                .isEmpty());
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
