// SPDX-License-Identifier: MIT
// corrodat-cli when the database, the export's file or the traffic log is no
// regular file: a named pipe, a link loop, a folder, a broken link, a device.
// The tool says which file and why and leaves the thing as it was; a pipe is
// never opened (the open would wait for a writer for good). A refused
// database or export ends the command at once; without its traffic log the
// command runs as usual. A link to a regular file is read through, and
// written through with the link kept.
//
// Every run has a time limit: without the check a pipe hangs the tool, and
// the row fails on the time-out instead of hanging the suite.

#include "clirun_helper.h"
#include "database/indicatordb.h"
#include "pathshape_helper.h"
#include "state/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Long enough for a slow sanitizer build, short against a run that hangs.
constexpr int RunLimitMs = 20000;

const QString Today = QStringLiteral("2016-07-01");

// The folders of one case: the data folder, the one the export goes to,
// and one aside for the targets of links.
struct Folders {
    QTemporaryDir tmp;
    QString data = tmp.filePath(QStringLiteral("data"));
    QString out = tmp.filePath(QStringLiteral("out"));
    QString aside = tmp.filePath(QStringLiteral("aside"));
    bool made = QDir().mkpath(data) && QDir().mkpath(out) && QDir().mkpath(aside);
};

// D stands for the data folder, O for the folder the export goes to.
QStringList expanded(QStringList args, const QString& data, const QString& out) {
    for (QString& a : args) {
        a.replace(QLatin1String("D/"), data + QLatin1Char('/'));
        a.replace(QLatin1String("O/"), out + QLatin1Char('/'));
    }
    return args;
}

// What the command gives with an ordinary database file: the reference for
// a database read through a link. Its standard output, or the exported file.
QByteArray plainResult(const QStringList& command) {
    QTemporaryDir tmp;
    if (!writeDb(tmp.path(), twoIndicatorDb())) return QByteArray();
    const QStringList args = expanded(command, tmp.path(), tmp.path());
    const CliRun r = runCli(QStringList{"--data-dir", tmp.path()} + args, RunLimitMs);
    if (!r.finished || r.exitCode != 0) return QByteArray();
    return command.first() == QLatin1String("export") ? readFile(args.at(1)) : r.out;
}

// A data folder whose settings name the demo port as the last one, so that
// the search asks it first and no serial port of the system gets a byte.
bool makeDemoDataFolder(const QString& data) {
    Settings s;
    s.portPath = QStringLiteral("DEMO");
    return QDir().mkpath(data) && saveSettings(data + QStringLiteral("/Corrodat.ini"), s);
}

// What the demo analyzer's version command prints without a log.
CliRun plainVersionRun() {
    QTemporaryDir tmp;
    if (!makeDemoDataFolder(tmp.path())) return {};
    return runCli({"--data-dir", tmp.path(), "--demo", "version"}, RunLimitMs);
}

} // namespace

Q_DECLARE_METATYPE(PathShape)

class TestCliNotAFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram())); }

    void databaseThatIsNoFile_data() {
        QTest::addColumn<PathShape>("shape");
        QTest::addColumn<QStringList>("command");
        const QStringList commands[] = {
            {"table"},
            {"table", "--json"},
            {"figures", "700", "--today", Today},
            {"export", "O/table.xml", "--today", Today},
        };
        for (const auto& [name, shape] : AllPathShapes)
            for (const QStringList& c : commands)
                QTest::addRow("%s, %s", name, qPrintable(c.join(QLatin1Char(' ')))) << shape << c;
        // The download saves what it loaded: it must stop before the
        // analyzer is asked, and never replace the thing by a new file.
        for (const auto& [name, shape] : AllPathShapes)
            if (shape != PathShape::LinkToFile)
                QTest::addRow("%s, download", name) << shape << QStringList{"--demo", "download"};
    }
    void databaseThatIsNoFile() {
        QFETCH(PathShape, shape);
        QFETCH(QStringList, command);
        const Folders f;
        QVERIFY(f.made);
        const QString &data = f.data, &out = f.out, &aside = f.aside;
        const QString db = data + QStringLiteral("/Corrodat.Fbd");
        const QByteArray image = twoIndicatorDb().toFileImage();
        QString why;
        if (!makePathShape(shape, db, aside, image, &why)) {
            if (!why.isEmpty()) QSKIP(qPrintable(why));
            QFAIL("cannot make the shape");
        }
        const QString before = describePath(db);
        const QString asideBefore = describePath(aside);

        const QStringList args = expanded(command, data, out);
        const CliRun r = runCli(QStringList{"--data-dir", data} + args, RunLimitMs);
        QVERIFY2(r.finished, "the tool did not end: it opened what is no file");

        // The name, the thing and what it leads to stay as they were.
        QCOMPARE(describePath(db), before);
        QCOMPARE(describePath(aside), asideBefore);

        if (shape == PathShape::LinkToFile) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY(readFile(QFileInfo(db).symLinkTarget()) == image);
            const QByteArray expected = plainResult(command);
            QVERIFY(!expected.isEmpty());
            if (command.first() == QLatin1String("export"))
                QCOMPARE(readFile(args.at(1)), expected);
            else
                QCOMPARE(r.out, expected);
            return;
        }
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(db)), qPrintable(r.err));
        QVERIFY2(r.err.contains(refusalFor(shape)), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Данные не загружены")), qPrintable(r.err));
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        // Only the folder lock of the download may have been made beside it.
        QStringList left =
            QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        left.removeAll(QStringLiteral("Corrodat.Fbd"));
        left.removeAll(QStringLiteral("Corrodat.Fbd.other"));
        for (const QString& name : left)
            QVERIFY2(name.endsWith(QLatin1String(".lock")), qPrintable(name));
    }

    void exportOntoNoFile_data() {
        QTest::addColumn<PathShape>("shape");
        for (const auto& [name, shape] : AllPathShapes)
            QTest::newRow(name) << shape;
    }
    void exportOntoNoFile() {
        QFETCH(PathShape, shape);
        const Folders f;
        QVERIFY(f.made);
        const QString &data = f.data, &out = f.out, &aside = f.aside;
        QVERIFY(writeDb(data, twoIndicatorDb()));
        const QString target = out + QStringLiteral("/table.xml");
        QString why;
        if (!makePathShape(shape, target, aside, "the export of yesterday\n", &why)) {
            if (!why.isEmpty()) QSKIP(qPrintable(why));
            QFAIL("cannot make the shape");
        }
        const QString before = describePath(target);
        const QStringList outBefore =
            QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QString dbBefore = describePath(data + QStringLiteral("/Corrodat.Fbd"));

        const CliRun r =
            runCli({"--data-dir", data, "export", target, "--today", Today}, RunLimitMs);
        QVERIFY2(r.finished, "the tool did not end");
        QCOMPARE(describePath(data + QStringLiteral("/Corrodat.Fbd")), dbBefore);
        // No temporary file is left beside the name or the link's target.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 outBefore);

        if (shape == PathShape::LinkToFile) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            // The link is still the same link; the file it leads to holds the
            // table, the same bytes as an export to an ordinary name.
            QCOMPARE(describePath(target), before);
            const QByteArray expected = plainResult({"export", "O/table.xml", "--today", Today});
            QVERIFY(!expected.isEmpty());
            QCOMPARE(readFile(QFileInfo(target).symLinkTarget()), expected);
            QCOMPARE(QDir(aside).entryList(QDir::Files | QDir::Hidden), QStringList{"table.xml"});
            return;
        }
        QCOMPARE(r.exitCode, 1);
        // The export names the file as it was given (on Windows here with
        // forward slashes, as a Qt path).
        QVERIFY2(r.err.contains(target), qPrintable(r.err));
        QVERIFY2(r.err.contains(refusalFor(shape)), qPrintable(r.err));
        QCOMPARE(describePath(target), before);
        // A broken link makes no file where it points.
        QCOMPARE(QDir(aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // The traffic log is one more file the tool writes: a pipe would hang the
    // open, a device would swallow the log. Refused with the name and the
    // reason; the command runs as it runs without a log.
    void serialLogThatIsNoFile_data() {
        QTest::addColumn<PathShape>("shape");
        for (const auto& [name, shape] : AllPathShapes)
            QTest::newRow(name) << shape;
    }
    void serialLogThatIsNoFile() {
        QFETCH(PathShape, shape);
        const CliRun plain = plainVersionRun();
        QVERIFY2(plain.finished && plain.exitCode == 0 && plain.err.isEmpty(),
                 qPrintable(plain.err));
        const Folders f;
        QVERIFY(f.made);
        QVERIFY(makeDemoDataFolder(f.data));
        const QString log = f.out + QStringLiteral("/traffic.log");
        const QByteArray earlier("2016-07-01 10:00:00.000 # an earlier run\n");
        QString why;
        if (!makePathShape(shape, log, f.aside, earlier, &why)) {
            if (!why.isEmpty()) QSKIP(qPrintable(why));
            QFAIL("cannot make the shape");
        }
        const QString before = describePath(log);
        const QString asideBefore = describePath(f.aside);

        const CliRun r =
            runCli({"--data-dir", f.data, "--demo", "--serial-log", log, "version"}, RunLimitMs);
        QVERIFY2(r.finished, "the tool did not end: it opened what is no file");
        QCOMPARE(r.exitCode, plain.exitCode);
        QCOMPARE(r.out, plain.out);
        QCOMPARE(describePath(log), before);

        if (shape == PathShape::LinkToFile) {
            // Appended to the file the link leads to; the link stays.
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
            const QByteArray text = readFile(QFileInfo(log).symLinkTarget());
            QVERIFY2(text.startsWith(earlier) && text.contains(" # port DEMO\n") &&
                         text.contains(" > FF 00 00 FF\n"),
                     text.constData());
            return;
        }
        QCOMPARE(describePath(f.aside), asideBefore);
        QCOMPARE(
            r.errLines(),
            QStringList{QStringLiteral("Журнал обмена %1 не открыт: %2. Обмен идёт без журнала.")
                            .arg(QDir::toNativeSeparators(log), refusalFor(shape))});
    }

    // The system's own devices: the null device would lose the log without
    // a word, /dev/full too (and Qt warned about seeking in it).
    void serialLogOnASystemDevice_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("/dev/null") << QStringLiteral("/dev/null");
        QTest::newRow("/dev/full") << QStringLiteral("/dev/full");
    }
    void serialLogOnASystemDevice() {
        QFETCH(QString, device);
        if (!QFileInfo::exists(device)) QSKIP("no such device here");
        const CliRun plain = plainVersionRun();
        QVERIFY2(plain.finished && plain.exitCode == 0, qPrintable(plain.err));
        QTemporaryDir tmp;
        QVERIFY(makeDemoDataFolder(tmp.path()));
        const CliRun r = runCli(
            {"--data-dir", tmp.path(), "--demo", "--serial-log", device, "version"}, RunLimitMs);
        QVERIFY2(r.finished, "the tool did not end");
        QCOMPARE(r.exitCode, plain.exitCode);
        QCOMPARE(r.out, plain.out);
        QCOMPARE(
            r.errLines(),
            QStringList{QStringLiteral("Журнал обмена %1 не открыт: %2. Обмен идёт без журнала.")
                            .arg(device, refusalFor(PathShape::Device))});
    }

    // A log that cannot be opened for another reason says it in Russian.
    void serialLogNotOpened_data() {
        QTest::addColumn<QString>("name"); // under the case's folder T
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such folder")
            << QStringLiteral("T/gone/traffic.log") << QStringLiteral("папки T/gone нет");
        QTest::newRow("a file where the folder should be")
            << QStringLiteral("T/plain/traffic.log")
            << QStringLiteral("путь к файлу проходит через файл, а не папку");
        QTest::newRow("a folder that may not be written")
            << QStringLiteral("T/locked/traffic.log") << QStringLiteral("нет права на запись");
    }
    void serialLogNotOpened() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("data"));
        QVERIFY(makeDemoDataFolder(data));
        const QString folder = tmp.path();
        {
            QFile plain(tmp.filePath(QStringLiteral("plain")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        const QString locked = tmp.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        if (name.contains(QLatin1String("locked")) && QFileInfo(locked).isWritable())
            QSKIP("this user may write any folder");
        name.replace(QLatin1String("T/"), folder + QLatin1Char('/'));
        reason.replace(QLatin1String("T/"), QDir::toNativeSeparators(folder + QLatin1Char('/')));

        const CliRun plain = plainVersionRun();
        QVERIFY2(plain.finished && plain.exitCode == 0, qPrintable(plain.err));
        const CliRun r =
            runCli({"--data-dir", data, "--demo", "--serial-log", name, "version"}, RunLimitMs);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(r.finished, "the tool did not end");
        QCOMPARE(r.exitCode, plain.exitCode);
        QCOMPARE(r.out, plain.out);
        QCOMPARE(
            r.errLines(),
            QStringList{QStringLiteral("Журнал обмена %1 не открыт: %2. Обмен идёт без журнала.")
                            .arg(QDir::toNativeSeparators(name), reason)});
    }
};

QTEST_GUILESS_MAIN(TestCliNotAFile)
#include "tst_clinotafile.moc"
