// SPDX-License-Identifier: MIT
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
#include <QIODevice>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <iterator>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

enum class Writer { Plain, Streamed, ThroughDevice, Settings, Spreadsheet, MemoryImage };

// A document of five chunks and a bit, every byte telling its place, so
// that a lost, doubled or reordered piece shows.
QByteArray streamedDocument() {
    QByteArray d(int(5 * files::AtomicFileWriter::ChunkSize + 777), Qt::Uninitialized);
    for (int i = 0; i < d.size(); ++i)
        d[i] = char('a' + (i / 7) % 26);
    return d;
}

// The pieces it is written in: some gathered into chunks, some larger than
// a chunk and written on their own.
const qint64 PieceSizes[] = {1, 100, 7000, files::AtomicFileWriter::ChunkSize, 70000, 3, 40000};

// Writes `document` in those pieces through `write`, going on after a
// failure as a careless producer would. `failedAt`: the bytes taken before
// the first failed piece (-1: none failed); `laterSuccesses`: pieces that
// succeeded after it.
struct PieceLog {
    qint64 failedAt = -1;
    int laterSuccesses = 0;
};
template <typename WriteFn> PieceLog writeInPieces(const QByteArray& document, WriteFn write) {
    PieceLog log;
    qint64 done = 0;
    for (size_t i = 0; done < document.size(); ++i) {
        const qint64 n = std::min(PieceSizes[i % std::size(PieceSizes)], document.size() - done);
        const bool ok = write(document.constData() + done, n);
        if (!ok && log.failedAt < 0) log.failedAt = done;
        if (ok && log.failedAt >= 0) ++log.laterSuccesses;
        done += n;
    }
    return log;
}

bool streamDocument(files::AtomicFileWriter& out, bool throughDevice) {
    const PieceLog log = writeInPieces(streamedDocument(), [&](const char* data, qint64 n) {
        return throughDevice ? out.device()->write(data, n) == n : out.write(data, n);
    });
    return log.failedAt < 0;
}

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
    case Writer::Streamed:
    case Writer::ThroughDevice:
        return streamedDocument();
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

// The process's open files where the system tells (Linux), else -1: a
// temporary file made with O_TMPFILE has no name to look for in its folder.
int openFileCount() {
#ifdef Q_OS_LINUX
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
#else
    return -1;
#endif
}

QByteArray readFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(Writer w, const QString& file, QString* why) {
    switch (w) {
    case Writer::Plain:
        return files::writeFileAtomically(file, QByteArray(100000, 'd'), why);
    case Writer::Streamed:
    case Writer::ThroughDevice:
        return files::writeFileAtomically(
            file,
            [w](files::AtomicFileWriter& out) {
                return streamDocument(out, w == Writer::ThroughDevice);
            },
            why);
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
            {"streamed", Writer::Streamed},
            {"through a device", Writer::ThroughDevice},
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
            {"streamed", Writer::Streamed},
            {"through a device", Writer::ThroughDevice},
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

    void streamFailsPartWay_data() {
        QTest::addColumn<bool>("throughDevice");
        QTest::addColumn<qint64>("limit");
        const qint64 chunk = files::AtomicFileWriter::ChunkSize;
        const qint64 size = streamedDocument().size();
        const std::pair<const char*, qint64> limits[] = {
            {"inside the first chunk", chunk / 2},
            {"one chunk fits", chunk},
            {"one chunk and a byte fit", chunk + 1},
            {"after three chunks", 3 * chunk + 5000},
            {"one byte short, in the last piece", size - 1},
        };
        for (bool device : {false, true})
            for (const auto& [name, limit] : limits)
                QTest::addRow("%s, %s", device ? "through a device" : "write()", name)
                    << device << limit;
    }
    void streamFailsPartWay() {
#ifdef Q_OS_UNIX
        // The disk fills up while the document is still being made, with
        // part of it in the temporary file already.
        QFETCH(bool, throughDevice);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("target"));
        const QByteArray old("the file as it was\n");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        const QByteArray document = streamedDocument();
        const int code = runWithFileSizeLimit(limit, [&]() -> int {
            files::AtomicFileWriter out;
            const int filesBefore = openFileCount();
            if (!out.open(file)) return 1;
            bool tempGoneAtFailure = false;
            const PieceLog log = writeInPieces(document, [&](const char* data, qint64 n) {
                const bool ok =
                    throughDevice ? out.device()->write(data, n) == n : out.write(data, n);
                // Closed and gone at once, whatever the producer does next.
                if (!ok && !tempGoneAtFailure)
                    tempGoneAtFailure = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) ==
                                            QStringList{"target"} &&
                                        openFileCount() == filesBefore;
                return ok;
            });
            // Chunks are written whole or not at all, so nothing fails
            // before the limit is within one chunk.
            if (log.failedAt < 0) {
                if (out.commit()) return 2; // more was written than fits
                if (limit < document.size() - files::AtomicFileWriter::ChunkSize) return 3;
            } else {
                if (log.failedAt + files::AtomicFileWriter::ChunkSize < limit) return 4;
                if (log.laterSuccesses != 0) return 5; // went on writing after a failure
                if (!tempGoneAtFailure) return 6;      // the temporary file outlived it
                if (out.commit()) return 7;
            }
            if (!out.failed()) return 8;
            if (!out.reason().contains(QStringLiteral("File too large"))) return 9;
            return 0;
        });
        QCOMPARE(code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target"});
#else
        QSKIP("needs a per-process file size limit");
#endif
    }

    void producerGivesUp_data() {
        QTest::addColumn<int>("how"); // 0 returns false, 1 fails with a reason, 2 throws
        QTest::addColumn<QString>("reason");
        QTest::newRow("returns false") << 0 << QStringLiteral("ошибка записи");
        QTest::newRow("fails with its reason") << 1 << QStringLiteral("нет данных");
        QTest::newRow("throws") << 2 << QString();
    }
    void producerGivesUp() {
        // Three chunks and a bit have reached the temporary file when the
        // producer stops: the target stays as it was.
        QFETCH(int, how);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("target"));
        const QByteArray old("the file as it was\n");
        QVERIFY(files::writeFileAtomically(file, old, nullptr));
        const QByteArray document = streamedDocument();
        const auto produce = [&](files::AtomicFileWriter& out) {
            if (!out.write(document.left(3 * files::AtomicFileWriter::ChunkSize + 10)))
                return true; // let the test see it
            if (out.size() != 3 * files::AtomicFileWriter::ChunkSize + 10) return true;
            if (how == 2) throw std::runtime_error("producer failed");
            if (how == 1) out.fail(reason);
            return false;
        };
        QString why;
        bool ok = false;
        bool thrown = false;
        try {
            ok = files::writeFileAtomically(file, produce, &why);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QCOMPARE(thrown, how == 2);
        if (!thrown) {
            QVERIFY(!ok);
            QCOMPARE(why, reason);
        }
        QCOMPARE(readFileBytes(file), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target"});
    }

    void refusedTargetRunsNoProducer_data() {
        QTest::addColumn<PathShape>("shape");
        for (const auto& [name, shape] : AllPathShapes)
            if (shape != PathShape::LinkToFile) QTest::newRow(name) << shape;
    }
    void refusedTargetRunsNoProducer() {
        // Refused before anything is made, the document is not even made.
        QFETCH(PathShape, shape);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("name"));
        const QString aside = dir.filePath(QStringLiteral("aside"));
        QVERIFY(QDir().mkpath(aside));
        QString why;
        if (!makePathShape(shape, path, aside, "content", &why)) {
            if (!why.isEmpty()) QSKIP(qPrintable(why));
            QFAIL("cannot make the shape");
        }
        const QString before = describePath(path);
        const auto entries = [&]() {
            return QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList entriesBefore = entries();
        int runs = 0;
        QVERIFY(!files::writeFileAtomically(
            path,
            [&](files::AtomicFileWriter& out) {
                ++runs;
                return out.write("x", 1);
            },
            &why));
        QCOMPARE(runs, 0);
        QVERIFY2(why.contains(refusalFor(shape)), qPrintable(why));
        QCOMPARE(describePath(path), before);
        QCOMPARE(entries(), entriesBefore);
        QCOMPARE(QDir(aside).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                       QDir::NoDotAndDotDot),
                 QStringList());
    }

    void writerIsOneUse() {
        // Committed, the writer writes nothing more: the file stays whole.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("once"));
        files::AtomicFileWriter out;
        QVERIFY(out.open(file));
        QVERIFY(out.write("whole", 5));
        QVERIFY2(out.commit(), qPrintable(out.reason()));
        QVERIFY(!out.write("more", 4));
        QVERIFY(!out.commit());
        QVERIFY(!out.open(file));
        QCOMPARE(readFileBytes(file), QByteArray("whole"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"once"});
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
