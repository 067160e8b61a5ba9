// Every file the program writes, on a disk that fills up part-way: the
// writer reports the system's reason, the old file stays byte for byte and
// no temporary file is left behind. With room, the file is whole.
// Only regular files are written: a pipe, a folder, a device or a broken
// link in the file's place is refused and left as it was; through a link to
// a regular file the file is written and the link stays a link.

#include "emulator/analyzeremulator.h"
#include "files/atomicfile.h"
#include "files/pathcheck.h"
#include "filesizelimit.h"
#include "pathshape_helper.h"
#include "reports/xmlworkbook.h"
#include "state/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

enum class Writer { Plain, Settings, Spreadsheet, MemoryImage };

// A workbook of some size: one sheet of numbered rows.
xmlss::Workbook sampleWorkbook() {
    xmlss::Workbook book;
    xmlss::Sheet sheet(QStringLiteral("Лист"), 400, 2);
    for (int r = 0; r < 400; ++r) {
        sheet.setText(r, 0, QString::number(r));
        sheet.setText(r, 1, QStringLiteral("индикатор <%1> & \"труба\"").arg(r));
    }
    book.sheets.push_back(sheet);
    return book;
}

AnalyzerEmulator sampleAnalyzer() {
    AnalyzerEmulator emu;
    emu.seed(3);
    return emu;
}

Settings sampleSettings() {
    Settings s;
    s.portPath = QStringLiteral("/dev/ttyUSB0");
    s.nextSerialNumber = 1234;
    return s;
}

// What each writer puts in its file when there is room: the reference.
QByteArray expectedBytes(Writer w, const QString& dir) {
    const QString file = QDir(dir).filePath(QStringLiteral("reference"));
    QString why;
    switch (w) {
    case Writer::Plain:
        return QByteArray(100000, 'd');
    case Writer::Settings:
        return settingsFileText(sampleSettings());
    case Writer::Spreadsheet:
        if (!sampleWorkbook().save(file, &why)) return QByteArray();
        break;
    case Writer::MemoryImage:
        return sampleAnalyzer().memory();
    }
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray readFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(Writer w, const QString& file, QString* why) {
    switch (w) {
    case Writer::Plain:
        return files::writeFileAtomically(file, QByteArray(100000, 'd'), why);
    case Writer::Settings:
        return saveSettings(file, sampleSettings(), why);
    case Writer::Spreadsheet:
        return sampleWorkbook().save(file, why);
    case Writer::MemoryImage:
        return sampleAnalyzer().saveImage(file, why);
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Writer)
Q_DECLARE_METATYPE(PathShape)
Q_DECLARE_METATYPE(files::PathKind)

class TestAtomicFile : public QObject {
    Q_OBJECT
private slots:
    void diskFillsUp_data() {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<int>("room"); // -1: no limit; else the limit's distance from the size
        const std::pair<const char*, Writer> writers[] = {
            {"plain", Writer::Plain},
            {"settings", Writer::Settings},
            {"spreadsheet", Writer::Spreadsheet},
            {"memory image", Writer::MemoryImage},
        };
        for (const auto& [name, w] : writers) {
            QTest::addRow("%s, nothing fits", name) << w << -100000000;
            QTest::addRow("%s, half fits", name) << w << -50; // percent
            QTest::addRow("%s, one byte short", name) << w << -1;
            QTest::addRow("%s, room", name) << w << 0;
        }
    }
    void diskFillsUp() {
#ifdef Q_OS_UNIX
        QFETCH(Writer, writer);
        QFETCH(int, room);
        QTemporaryDir dir;
        const QByteArray expected = expectedBytes(writer, dir.path());
        QVERIFY(expected.size() > 100);
        QFile::remove(dir.filePath(QStringLiteral("reference")));
        const QString file = dir.filePath(QStringLiteral("target"));
        const QByteArray old("the file as it was\n");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        qint64 limit = expected.size();
        if (room == -50)
            limit = expected.size() / 2;
        else if (room < -50)
            limit = 0;
        else if (room < 0)
            limit = expected.size() - 1;

        const int code = runWithFileSizeLimit(limit, [&]() -> int {
            QString why;
            const bool ok = write(writer, file, &why);
            if (room == 0) return ok ? 0 : 1;
            if (ok) return 2;
            if (!why.contains(QStringLiteral("File too large"))) return 3;
            return 0;
        });
        QCOMPARE(code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), room == 0 ? expected : old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target"});
#else
        QSKIP("needs a per-process file size limit");
#endif
    }

    void pathKinds_data() {
        QTest::addColumn<PathShape>("shape");
        QTest::addColumn<files::PathKind>("kind");
        const files::PathKind kinds[] = {files::PathKind::Special,   files::PathKind::LinkLoop,
                                         files::PathKind::Directory, files::PathKind::BrokenLink,
                                         files::PathKind::Special,   files::PathKind::Regular};
        int i = 0;
        for (const auto& [name, shape] : AllPathShapes)
            QTest::newRow(name) << shape << kinds[i++];
    }
    void pathKinds() {
        QFETCH(PathShape, shape);
        QFETCH(files::PathKind, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("name"));
        const QString aside = dir.filePath(QStringLiteral("aside"));
        QVERIFY(QDir().mkpath(aside));
        QString why;
        if (!makePathShape(shape, path, aside, "content", &why)) {
            if (!why.isEmpty()) QSKIP(qPrintable(why));
            QFAIL("cannot make the shape");
        }
        const files::PathCheck c = files::checkPath(path);
        QCOMPARE(c.kind, kind);
        QCOMPARE(c.problem, refusalFor(shape));
        QCOMPARE(c.readable(), shape == PathShape::LinkToFile);
        QCOMPARE(c.writable(), shape == PathShape::LinkToFile);
        // Where a write through the link goes: the file, not the link.
        QCOMPARE(c.target,
                 shape == PathShape::LinkToFile ? QFileInfo(path).canonicalFilePath() : QString());
    }

    void pathKindsOfPlainNames_data() {
        QTest::addColumn<QString>("name"); // in a fresh folder holding "file" and "sub/"
        QTest::addColumn<files::PathKind>("kind");
        QTest::addColumn<bool>("targetIsName"); // else: the resolved file "file"
        QTest::addColumn<bool>("throughLinks");
        QTest::newRow("regular file") << "file" << files::PathKind::Regular << true << false;
        QTest::newRow("missing") << "new.xml" << files::PathKind::Missing << true << false;
        QTest::newRow("in a missing folder")
            << "none/new.xml" << files::PathKind::Missing << true << false;
        QTest::newRow("relative link") << "relative" << files::PathKind::Regular << false << true;
        QTest::newRow("chain of links") << "chain" << files::PathKind::Regular << false << true;
        QTest::newRow("through a linked folder")
            << "linked/file" << files::PathKind::Regular << true << true;
        QTest::newRow("link to a folder") << "tosub" << files::PathKind::Directory << false << true;
        QTest::newRow("link to itself") << "self" << files::PathKind::LinkLoop << false << true;
    }
    void pathKindsOfPlainNames() {
        QFETCH(QString, name);
        QFETCH(files::PathKind, kind);
        QFETCH(bool, targetIsName);
        QFETCH(bool, throughLinks);
        QTemporaryDir dir;
        const QDir d(dir.path());
        QFile f(d.filePath(QStringLiteral("file")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(d.mkdir(QStringLiteral("sub")));
#ifdef Q_OS_WIN
        if (throughLinks)
            QSKIP("symbolic links need a privilege on Windows (QFile::link makes .lnk shortcuts)");
#endif
        if (throughLinks) {
            QVERIFY(QFile::link(QStringLiteral("file"), d.filePath(QStringLiteral("relative"))));
            QVERIFY(QFile::link(d.filePath(QStringLiteral("relative")),
                                d.filePath(QStringLiteral("chain"))));
            QVERIFY(QFile::link(d.path(), d.filePath(QStringLiteral("linked"))));
            QVERIFY(QFile::link(d.filePath(QStringLiteral("sub")),
                                d.filePath(QStringLiteral("tosub"))));
            QVERIFY(QFile::link(d.filePath(QStringLiteral("self")),
                                d.filePath(QStringLiteral("self"))));
        }
        const QString path = d.filePath(name);
        const files::PathCheck c = files::checkPath(path);
        QCOMPARE(c.kind, kind);
        if (!c.writable()) {
            QVERIFY(!c.problem.isEmpty());
            QVERIFY(c.target.isEmpty());
            return;
        }
        QVERIFY(c.problem.isEmpty());
        QCOMPARE(c.target, targetIsName
                               ? path
                               : QFileInfo(d.filePath(QStringLiteral("file"))).canonicalFilePath());
    }

    void writesOnlyRegularFiles_data() {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<PathShape>("shape");
        const std::pair<const char*, Writer> writers[] = {
            {"plain", Writer::Plain},
            {"settings", Writer::Settings},
            {"spreadsheet", Writer::Spreadsheet},
            {"memory image", Writer::MemoryImage},
        };
        for (const auto& [writerName, w] : writers)
            for (const auto& [shapeName, shape] : AllPathShapes)
                QTest::addRow("%s onto %s", writerName, shapeName) << w << shape;
    }
    void writesOnlyRegularFiles() {
        QFETCH(Writer, writer);
        QFETCH(PathShape, shape);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("folder"));
        const QString aside = dir.filePath(QStringLiteral("aside"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(aside));
        const QString file = folder + QStringLiteral("/target");
        QString why;
        if (!makePathShape(shape, file, aside, "the file as it was\n", &why)) {
            if (!why.isEmpty()) QSKIP(qPrintable(why));
            QFAIL("cannot make the shape");
        }
        const QString before = describePath(file);
        const QStringList folderBefore =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QByteArray expected = expectedBytes(writer, dir.path());
        QVERIFY(expected.size() > 100);
        QFile::remove(dir.filePath(QStringLiteral("reference")));

        const bool written = write(writer, file, &why);
        // The name is what it was (the link is still the same link), and no
        // temporary file is left beside it.
        QCOMPARE(describePath(file), before);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 folderBefore);
        if (shape == PathShape::LinkToFile) {
            QVERIFY2(written, qPrintable(why));
            QCOMPARE(readFileBytes(QFileInfo(file).symLinkTarget()), expected);
            QCOMPARE(QDir(aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{"target"});
            return;
        }
        QVERIFY(!written);
        QVERIFY2(why.contains(refusalFor(shape)), qPrintable(why));
        // Nothing made where a broken link points.
        QCOMPARE(QDir(aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void newFileIsMade() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("new.xml"));
        QString why;
        QVERIFY2(files::writeFileAtomically(file, "made", &why), qPrintable(why));
        QCOMPARE(readFileBytes(file), QByteArray("made"));
        QVERIFY(!QFileInfo(file).isSymLink());
    }

    // Another program has the file open (a spreadsheet program has the
    // export open, an editor the settings): Windows replaces a file only
    // when every program that has it open allows that. A failed replace
    // leaves the old bytes and no temporary file, and says why.
    void heldOpenElsewhere_data() {
        QTest::addColumn<int>("share"); // what the other program allows
        QTest::addColumn<bool>("mayReplace");
#ifdef Q_OS_WIN
        QTest::newRow("nothing shared") << 0 << false;
        QTest::newRow("reading shared") << int(FILE_SHARE_READ) << false;
        QTest::newRow("reading and writing shared (a spreadsheet program)")
            << int(FILE_SHARE_READ | FILE_SHARE_WRITE) << false;
        // Windows may replace such a file or refuse (Wine refuses); either
        // way nothing is lost.
        QTest::newRow("deleting shared too")
            << int(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) << true;
#else
        QTest::newRow("POSIX") << 0 << true;
#endif
    }
    void heldOpenElsewhere() {
#ifdef Q_OS_WIN
        QFETCH(int, share);
        QFETCH(bool, mayReplace);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Отчёт.xml"));
        const QByteArray old("the file as it was\n");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        const QString native = QDir::toNativeSeparators(file);
        HANDLE held =
            CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), GENERIC_READ,
                        DWORD(share), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
        QString why;
        const bool written = files::writeFileAtomically(file, QByteArray(5000, 'n'), &why);
        CloseHandle(held);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("Отчёт.xml")});
        if (written) {
            QVERIFY2(mayReplace, "replaced a file another program holds without sharing it");
            QCOMPARE(readFileBytes(file), QByteArray(5000, 'n'));
            return;
        }
        QCOMPARE(readFileBytes(file), old);
        QVERIFY(!why.isEmpty());
        if (!mayReplace)
            QVERIFY2(why.contains(QStringLiteral("открыт в другой программе")), qPrintable(why));
#else
        QSKIP("a POSIX rename replaces a file whoever has it open");
#endif
    }

    void settingsNeverReplaceWhatIsNoFile() {
        // A link to a device stays a link; the device is not written.
#ifdef Q_OS_WIN
        QSKIP("symbolic links need a privilege on Windows (QFile::link makes .lnk shortcuts)");
#endif
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Corrodat.ini"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), ini));
        QString why;
        QVERIFY(!saveSettings(ini, sampleSettings(), &why));
        QVERIFY2(why.contains(QStringLiteral("не обычный файл")), qPrintable(why));
        QVERIFY(QFileInfo(ini).isSymLink());
        QCOMPARE(QFileInfo(ini).symLinkTarget(), QStringLiteral("/dev/null"));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
