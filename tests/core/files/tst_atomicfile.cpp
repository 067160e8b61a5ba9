// Every file the program writes, on a disk that fills up part-way: the
// writer reports the system's reason, the old file stays byte for byte and
// no temporary file is left behind. With room, the file is whole.

#include "state/settings.h"
#include "emulator/analyzeremulator.h"
#include "files/atomicfile.h"
#include "filesizelimit.h"
#include "reports/xmlworkbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

    void settingsNeverReplaceWhatIsNoFile() {
        // A link to a device stays a link; the device is not written.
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
