// SPDX-License-Identifier: MIT
// The table's .xlsx and CSV exports beside the Excel 2003 XML one: the
// typed cells behind the table's texts, the CSV read back by Python's csv
// module, the .xlsx package's sheet read with Python's zipfile, the format
// by name and extension, and the failure cases of every format (not
// loaded, missing folder, the program's own files, a folder as target, a
// full disk, the success notice after the whole file).

#include "reports/tableexport.h"
#include "scriptedoperator.h"
#include "state/appstate.h"
#include "workbook_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using reports::ExportFormat;
using reports::TableCell;
using wbtest::plateRecord;

// Checks two stages of the export: a record's figures turned into typed cells, and the finished
// file as other readers see it. Exports run over a list of slots or over the filled table, an
// ExportOptions value picks the format, and a ScriptedOperator keeps the messages. init points the
// state's paths and TMPDIR at two temporary folders, and entries() lists them to show whether an
// export left anything behind. The tests that run python3 are skipped where it is not installed.
Q_DECLARE_METATYPE(IndicatorRecord)
Q_DECLARE_METATYPE(ExportFormat)
Q_DECLARE_METATYPE(TableCell::Kind)

namespace {

const QDate TodayDate(2016, 7, 1);
constexpr RecordDate jan1(int yearByte) {
    return {uint8_t(yearByte), 1, 1};
}

// Ten plate elements of 100 um, initialised 1/01/2012, elements 1..3
// corroded on 1 January 2013, 2014 and 2015: mean rate 0.100 mm/year.
IndicatorRecord plate10(uint32_t id) {
    return plateRecord(id, 10, 100, jan1(12), {jan1(13), jan1(14), jan1(15)});
}

void fill(AppState& state, const QList<IndicatorRecord>& records) {
    for (int i = 0; i < records.size(); ++i)
        state.db.slot(i + 1) = records[i];
    state.db.dbLoaded = true;
}

// Slot numbers in rising order, so that row i of the exported table is slot i;
// typedTextsAreTheXmlTexts relies on that.
std::vector<int> tableOrder(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(i);
    return v;
}

QStringList entries(const QString& dir) {
    // Folders are listed as well as hidden files, because the .xlsx export works with a temporary
    // folder and one failure case has a folder as its target.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString extension(ExportFormat f) {
    switch (f) {
    case ExportFormat::Xml:
        return QStringLiteral("xml");
    case ExportFormat::Xlsx:
        return QStringLiteral("xlsx");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    }
    return QString();
}

// Whether `bytes` are a whole file of the format.
bool complete(ExportFormat f, const QByteArray& bytes) {
    switch (f) {
    case ExportFormat::Xml: {
        const wbtest::Workbook wb = wbtest::readWorkbook(bytes);
        return wb.error.isEmpty() && wb.sheets == 1;
    }
    // Without an archive comment the end record is 22 bytes long, so its signature PK 05 06 must
    // begin exactly 22 bytes before the end. The size test makes sure that something stands in
    // front of it.
    case ExportFormat::Xlsx:
        // A zip package ends with its central directory's end record.
        return bytes.startsWith("PK\x03\x04") && bytes.size() > 22 &&
               bytes.mid(bytes.size() - 22, 4) == QByteArray("PK\x05\x06");
    case ExportFormat::Csv:
        // A UTF-8 byte-order mark at the start and a CRLF after the last row. A file cut in the
        // middle of a row lacks the second.
        return bytes.startsWith("\xEF\xBB\xBF") && bytes.endsWith("\r\n");
    }
    return false;
}

QString python() {
    // Gives an empty string when python3 is not found on the PATH; the tests that use it call
    // QSKIP then.
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Runs a Python script with arguments; its standard output as JSON.
QJsonDocument runPython(const QString& script, const QStringList& args, QString* error) {
    QProcess p;
    p.start(python(), QStringList{QStringLiteral("-c"), script} + args);
    // QProcess collects both output streams while it waits, so a long JSON text does not block the
    // script. A failed start, a timeout after 60 seconds and a non-zero exit code all return a
    // null document. *error is not touched on success, so callers pass in an empty string.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &pe);
    if (pe.error != QJsonParseError::NoError) *error = pe.errorString();
    return doc;
}

// The rows of a CSV file as Python's csv module reads them (utf-8-sig
// takes the byte-order mark away, as a spreadsheet program does).
QList<QStringList> pythonCsv(const QString& file, QChar separator, QString* error) {
    // newline='' hands line breaks inside quoted fields to csv unchanged, and strict=True turns
    // bad quoting into an exception, which ends the script with a non-zero code. json.dumps writes
    // plain ASCII by default, so Cyrillic text comes through whatever encoding the script's output
    // has.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))\n");
    const QJsonDocument doc = runPython(script, {file, QString(separator)}, error);
    QList<QStringList> rows;
    for (const QJsonValue& row : doc.array()) {
        QStringList fields;
        for (const QJsonValue& v : row.toArray())
            fields << v.toString();
        rows << fields;
    }
    return rows;
}

// Remembers, at each message, whether the target was a whole file.
class WatchingOperator : public ScriptedOperator {
public:
    // fileName and format must be set before the export: at each message the file is judged as it
    // is on disk, and only then does the base class record the text.
    QString fileName;
    ExportFormat format = ExportFormat::Xml;
    QList<bool> fileCompleteAtMessage;
    int message(const QString& suffix, const QString& text, int kind, int buttons) override {
        fileCompleteAtMessage << complete(format, readAll(fileName));
        return ScriptedOperator::message(suffix, text, kind, buttons);
    }
};

// What stands in the way of the export in failures(). Database, Archive and Settings make one of
// the program's own files the target, Folder puts a folder where the file should go, MissingFolder
// names a folder that does not exist, and FullDisk is imitated with a file size limit.
enum class Failure { NotLoaded, MissingFolder, Database, Archive, Settings, Folder, FullDisk };

} // namespace

// The macro has to stand at global scope and after the definition of the enum, so it cannot join
// the three at the top.
Q_DECLARE_METATYPE(Failure)

class TestTableExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formatForFile_data();
    void formatForFile();
    void typedCells_data();
    void typedCells();
    void typedTextsAreTheXmlTexts();
    void csvReadsBack_data();
    void csvReadsBack();
    void csvOfAFullTable();
    void xlsxSheet();
    void xlsxNumbersUnderADecimalComma();
    void failures_data();
    void failures();
    void xlsxScratchFolderUnusable();
    void successReportedAfterFileComplete_data();
    void successReportedAfterFileComplete();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> scratch_; // TMPDIR of the test: the writers' temporary files
    std::unique_ptr<AppState> state_;
    QByteArray oldTmp_;
    QString file(const QString& name) const { return dir_->filePath(name); }
};

void TestTableExport::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    oldTmp_ = qgetenv("TMPDIR");
    // Set after both folders exist: a dir_ created later would lie inside scratch_ and spoil the
    // check that scratch_ ends up empty.
    qputenv("TMPDIR", QFile::encodeName(scratch_->path()));
    state_ = std::make_unique<AppState>();
    // The failure cases for the database, the archive and the settings take their targets from
    // these paths and write to them, so they must lie in the test's own folder.
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestTableExport::cleanup() {
    // Nothing of the writers is left behind, whatever the outcome.
    if (scratch_) QCOMPARE(entries(scratch_->path()), QStringList{});
    // qgetenv gives a null array for a variable that was not set. Removing TMPDIR and setting it
    // to an empty string are different things, hence the test for null and not for empty.
    if (oldTmp_.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp_);
    state_.reset();
    scratch_.reset();
    dir_.reset();
}

void TestTableExport::formatForFile_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("xml") << "t.xml" << ExportFormat::Xml;
    QTest::newRow("xlsx") << "/a/b/t.xlsx" << ExportFormat::Xlsx;
    QTest::newRow("XLSX in capitals") << "T.XLSX" << ExportFormat::Xlsx;
    QTest::newRow("csv") << "t.csv" << ExportFormat::Csv;
    QTest::newRow("no extension: the XML workbook, as ever") << "table" << ExportFormat::Xml;
    QTest::newRow("other extension") << "t.txt" << ExportFormat::Xml;
    // Only the part after the last slash counts, so the dot in the folder's name does not begin an
    // extension.
    QTest::newRow("csv in a folder's name only") << "x.csv/t" << ExportFormat::Xml;
}

void TestTableExport::formatForFile() {
    QFETCH(QString, fileName);
    QFETCH(ExportFormat, format);
    QCOMPARE(reports::exportFormatForFile(fileName), format);
    QCOMPARE(reports::exportFormatFromName(extension(format)), std::optional<ExportFormat>(format));
    // An unknown extension on a file falls back to Xml, but an unknown format name gives nullopt,
    // so a mistyped name can be told from a valid one.
    QCOMPARE(reports::exportFormatFromName(QStringLiteral("XLS")), std::nullopt);
}

// One cell of a record exported as table row 2 (after a complete record).
void TestTableExport::typedCells_data() {
    // typedCells reads number, decimals and suffix only when kind is Number, and date only when it
    // is Date; for other kinds these values are fillers that keep the row complete. note is
    // checked in every case, and an empty one means that the cell must have no note.
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<int>("column");
    QTest::addColumn<TableCell::Kind>("kind");
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("note"); // a part of the note; empty: no note
    using K = TableCell::Kind;
    const QDate none;

    IndicatorRecord estimate = plateRecord(345678, 10, 250, {15, 7, 1});
    estimate.setWallThickness(12.3);
    estimate.setSourceSerialNo(-5);
    estimate.setNote(QStringLiteral("Узел 7"));
    QTest::newRow("identification number")
        << estimate << 0 << K::Number << 345678.0 << 0 << "" << none << "";
    QTest::newRow("design: a text") << estimate << 1 << K::Text << 0.0 << 0 << "" << none << "";
    // The cell stores 9 as its number and keeps (10) as a suffix, so it stays a number and still
    // reads 9(10).
    QTest::newRow("count: working, the total after it")
        << estimate << 2 << K::Number << 9.0 << 0 << "(10)" << none << "";
    QTest::newRow("thickness") << estimate << 3 << K::Number << 0.25 << 3 << "" << none << "";
    QTest::newRow("package") << estimate << 4 << K::Number << 2.25 << 2 << "" << none << "";
    QTest::newRow("initialisation date")
        << estimate << 5 << K::Date << 0.0 << 0 << "" << QDate(2015, 7, 1) << "";
    QTest::newRow("corroded count") << estimate << 6 << K::Number << 0.0 << 0 << "" << none << "";
    QTest::newRow("wear") << estimate << 8 << K::Number << 0.0 << 0 << "" << none << "";
    // An upper bound is not a measured rate, so the cell stays a text and its figures go into the
    // note. Only the start of the note is compared.
    QTest::newRow("estimate: a text with its figures in the note")
        << estimate << 9 << K::Text << 0.0 << 0 << "" << none
        << "Верхняя оценка скорости коррозии: 0.249 мм/год (за 366 дней";
    // 0.250 mm over 366 days is about 0.2493 mm a year. The cell has to hold the rounded 0.249,
    // since QCOMPARE on doubles allows only a tiny relative difference.
    QTest::newRow("virtual rate of the same record")
        << estimate << 10 << K::Number << 0.249 << 3 << "" << none << "";
    QTest::newRow("wall thickness") << estimate << 11 << K::Number << 12.3 << 2 << "" << none << "";
    QTest::newRow("negative analyzer number")
        << estimate << 12 << K::Number << -5.0 << 0 << "" << none << "";
    QTest::newRow("note") << estimate << 13 << K::Text << 0.0 << 0 << "" << none << "";
    QTest::newRow("intact element: a text")
        << estimate << 14 << K::Text << 0.0 << 0 << "" << none << "";

    const IndicatorRecord mean = plate10(700);
    QTest::newRow("mean rate") << mean << 9 << K::Number << 0.1 << 3 << "" << none << "";
    QTest::newRow("depth") << mean << 7 << K::Number << 0.3 << 2 << "" << none << "";
    QTest::newRow("wear, whole percent") << mean << 8 << K::Number << 33.0 << 0 << "" << none << "";
    QTest::newRow("no wall: a text") << mean << 11 << K::Text << 0.0 << 0 << "" << none << "";
    QTest::newRow("empty note: no cell") << mean << 13 << K::Empty << 0.0 << 0 << "" << none << "";
    // Element k is in column 13 + k, so column 16 is element 3, corroded on 1 January 2015.
    QTest::newRow("element date") << mean << 16 << K::Date << 0.0 << 0 << "" << QDate(2015, 1, 1)
                                  << "";

    // 125 um in one element: the table rounds the half to even ("0.12"),
    // a spreadsheet would show 0.125 as 0.13; the cell holds what the table shows.
    QTest::newRow("package on a half: the value shown")
        << plateRecord(5, 2, 125, jan1(12), {jan1(14)}) << 4 << K::Number << 0.12 << 2 << "" << none
        << "";

    // The first element has 200 um and each further one 100 um, shown as 0.200/0.100. The number
    // is the first value, and the suffix carries the second with its three decimals.
    IndicatorRecord mono = plateRecord(703, 5, 0, jan1(12), {jan1(13), jan1(14)});
    mono.setMonolithic(1);
    mono.setFirstElementThickness(200);
    mono.setThicknessStep(100);
    QTest::newRow("monolithic thicknesses: the first, the step after it")
        << mono << 3 << K::Number << 0.2 << 3 << "/0.100" << none << "";

    QTest::newRow("corroded on the initialisation day: >44 stays a text")
        << plateRecord(12, 2, 100, {14, 3, 5}, {{14, 3, 5}}) << 9 << K::Text << 0.0 << 0 << ""
        << none << "";

    // An initialisation date of zero bytes leaves the computed columns without cells, while the
    // wall thickness comes straight from the record.
    IndicatorRecord noInit = plateRecord(704, 10, 100, {}, {jan1(13)});
    noInit.setWallThickness(8);
    QTest::newRow("no initialisation date: no count")
        << noInit << 2 << K::Empty << 0.0 << 0 << "" << none << "";
    QTest::newRow("no initialisation date: the wall still")
        << noInit << 11 << K::Number << 8.0 << 2 << "" << none << "";

    // Element 2 is in column 15. QDate cannot represent month 13, so the cell is expected as a
    // text and not as an invalid date.
    IndicatorRecord damaged = plate10(706);
    damaged.setDates(2, {14, 13, 1}); // no month 13
    QTest::newRow("a date that is no day keeps its text")
        << damaged << 15 << K::Text << 0.0 << 0 << "" << none << "";
}

void TestTableExport::typedCells() {
    QFETCH(IndicatorRecord, record);
    QFETCH(int, column);
    QFETCH(TableCell::Kind, kind);
    QFETCH(double, number);
    QFETCH(int, decimals);
    QFETCH(QString, suffix);
    QFETCH(QDate, date);
    QFETCH(QString, note);
    fill(*state_, {plate10(1), record});
    ScriptedOperator op;
    // No file is written here. The same figures feed rowTableCells and rowCells, so a difference
    // in the text can come only from these two functions.
    const reports::RowFigures figures = reports::computeRowFigures(state_->db, 2, TodayDate, op);
    const std::vector<TableCell> cells = reports::rowTableCells(state_->db.slot(2), figures);
    QVERIFY(size_t(column) < cells.size());
    const TableCell& cell = cells[size_t(column)];
    QCOMPARE(cell.kind, kind);
    QCOMPARE(cell.text, reports::rowCells(state_->db.slot(2), figures)[size_t(column)]);
    // The table pads its figures on the left, as in "  2.25", hence trimmed() in the last
    // comparison: 9 with no decimals and the suffix (10) must give 9(10).
    if (kind == TableCell::Kind::Number) {
        QCOMPARE(cell.number, number);
        QCOMPARE(cell.decimals, decimals);
        QCOMPARE(cell.suffix, suffix);
        // What the table shows is the number with its decimals and suffix.
        QCOMPARE(cell.text.trimmed(), QString::number(number, 'f', decimals) + suffix);
    }
    if (kind == TableCell::Kind::Date) QCOMPARE(cell.date, date);
    if (note.isEmpty())
        QVERIFY2(cell.note.isEmpty(), qPrintable(cell.note));
    else
        QVERIFY2(cell.note.startsWith(note), qPrintable(cell.note));
}

void TestTableExport::typedTextsAreTheXmlTexts() {
    // The XML workbook's cells are the typed cells' texts, every column.
    fill(*state_, {plate10(1), plateRecord(345678, 10, 250, {15, 7, 1})});
    ScriptedOperator op;
    const QString name = file(QStringLiteral("t.xml"));
    QCOMPARE(reports::exportTable(*state_, tableOrder(2), name, op, TodayDate),
             reports::ExportResult::Saved);
    const wbtest::Workbook wb = wbtest::readWorkbookFile(name);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    // The heading is row 0 and the order is 1, 2, so slot and sheet row have the same number. The
    // first record has a mean rate and the second an estimate, which covers both forms of column
    // 9.
    for (int slot = 1; slot <= 2; ++slot) {
        const std::vector<TableCell> cells = reports::rowTableCells(
            state_->db.slot(slot), reports::computeRowFigures(state_->db, slot, TodayDate, op));
        for (size_t c = 0; c < cells.size(); ++c)
            QCOMPARE(wb.text(slot, int(c)), cells[c].text);
    }
}

void TestTableExport::csvReadsBack_data() {
    QTest::addColumn<QString>("separator"); // empty: the default
    QTest::newRow("default ;") << QString();
    QTest::newRow(",") << QStringLiteral(",");
    QTest::newRow("tab") << QStringLiteral("\t");
}

void TestTableExport::csvReadsBack() {
    if (python().isEmpty()) QSKIP("python3 is not installed");
    QFETCH(QString, separator);
    // The file is read with sep, but options.separator is left alone in the default case, so a
    // change of the default would show here.
    const QChar sep = separator.isEmpty() ? QLatin1Char(';') : separator.at(0);
    IndicatorRecord a = plateRecord(345678, 10, 250, {15, 7, 1});
    // The note holds all three separators, quotes and a line break, so it must be quoted in each
    // case to come back whole. Unquoted, the line break would also raise the row count above 4.
    a.setNote(QStringLiteral("Узел; \"отвод\", Ду\t300\r\nвторая строка"));
    a.setWallThickness(12.3);
    IndicatorRecord many = plateRecord(9, 16, 50, jan1(12));
    // k / 12 carries into the next year: element 1 gets 1 February 2012, element 12 gets 1 January
    // 2013 and element 15 gets 1 April 2013, the date looked for in column 28.
    for (int k = 1; k <= 15; ++k)
        many.setDates(k, {uint8_t(12 + k / 12), uint8_t(1 + k % 12), 1});
    fill(*state_, {a, plate10(700), many});
    ScriptedOperator op;
    const QString name = file(QStringLiteral("t.csv"));
    reports::ExportOptions options{ExportFormat::Csv};
    if (!separator.isEmpty()) options.separator = sep;
    QCOMPARE(reports::exportTableAs(*state_, tableOrder(3), name, options, op, TodayDate),
             reports::ExportResult::Saved);
    QCOMPARE(op.texts(), QStringList{QStringLiteral("Таблица сохранена в файле ") + name});

    const QByteArray raw = readAll(name);
    QVERIFY(raw.startsWith("\xEF\xBB\xBF"));
    QString error;
    const QList<QStringList> rows = pythonCsv(name, sep, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), 4);
    for (const QStringList& row : rows)
        QCOMPARE(row.size(), reports::CsvColumns);
    QCOMPARE(rows[0].mid(0, 3), (QStringList{"Номер", "Тип", "Кол. ЭИ"}));
    QCOMPARE(rows[0][13], QStringLiteral("Примечание"));
    QCOMPARE(rows[0][14], QStringLiteral("ЭИ 1"));
    QCOMPARE(rows[0][28], QStringLiteral("ЭИ 15"));
    // Written by hand: numbers as the table shows them, ISO dates, texts.
    QCOMPARE(rows[1].mid(0, 14),
             (QStringList{"345678", "П", "9(10)", "0.250", "2.25", "2015-07-01", "0", "0.00", "0",
                          "Меньше 0.249 (366 дней)", "0.249", "12.30", "0", a.note()}));
    // Columns 14..28 belong to 15 elements: nine dashes for the working ones and six empty fields
    // that keep the row at full length.
    QCOMPARE(rows[1].mid(14), QStringList(9, "---") + QStringList(6, QString()));
    QCOMPARE(rows[2].mid(0, 12),
             (QStringList{"700", "П", "9(10)", "0.100", "0.90", "2012-01-01", "3", "0.30", "33",
                          "0.100", "0.089", "Не определена"}));
    QCOMPARE(rows[2].mid(14, 4), (QStringList{"2013-01-01", "2014-01-01", "2015-01-01", "---"}));
    QCOMPARE(rows[3][28], QStringLiteral("2013-04-01"));
    QCOMPARE(rows[3][13], QString());
}

void TestTableExport::csvOfAFullTable() {
    // 5000 records: table rows 1..4999, as the XML export.
    QList<IndicatorRecord> records;
    // Slot s gets Id 200000 - s. In rising order of Id, slot 5000 comes first with 195000, and
    // slot 1 with 199999 would be row 5000, which is not exported.
    for (int s = 1; s <= 5000; ++s)
        records << plate10(uint32_t(200000 - s));
    fill(*state_, records);
    state_->table.fillTable(state_->db);
    ScriptedOperator op;
    const QString name = file(QStringLiteral("full.csv"));
    QCOMPARE(reports::exportTableAs(*state_, name, {ExportFormat::Csv}, op, TodayDate),
             reports::ExportResult::Saved);
    // Splitting at LF counts the rows correctly only because these records have no note with a
    // line break. The final CRLF leaves one empty piece, hence 5001.
    const QList<QByteArray> lines = readAll(name).split('\n');
    QCOMPARE(lines.size(), 5001); // heading, 4999 rows, nothing after the last CRLF
    QVERIFY(lines.last().isEmpty());
    QVERIFY(lines[1].startsWith("195000;"));
    QVERIFY(lines[4999].startsWith("199998;"));
    for (int i = 0; i < 5000; ++i)
        QVERIFY(lines[i].endsWith('\r'));
}

void TestTableExport::xlsxSheet() {
    if (python().isEmpty()) QSKIP("python3 is not installed");
    IndicatorRecord a = plateRecord(16777215, 10, 250, {15, 7, 1});
    // Typed into a spreadsheet this would be a formula. The checks below want it as a string and
    // no formula element anywhere in the sheet.
    a.setNote(QStringLiteral("=1+1"));
    fill(*state_, {a, plate10(700)});
    ScriptedOperator op;
    const QString name = file(QStringLiteral("t.xlsx"));
    QCOMPARE(
        reports::exportTableAs(*state_, tableOrder(2), name, {ExportFormat::Xlsx}, op, TodayDate),
        reports::ExportResult::Saved);
    QVERIFY(complete(ExportFormat::Xlsx, readAll(name)));

    // The package's parts, as a zip reader sees them.
    const QString script =
        QStringLiteral("import json, sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "print(json.dumps({n: z.read(n).decode('utf-8') for n in z.namelist() if "
                       "n.endswith('.xml')}))\n");
    QString error;
    const QJsonDocument doc = runPython(script, {name}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString workbook = doc[QStringLiteral("xl/workbook.xml")].toString();
    const QString sheet = doc[QStringLiteral("xl/worksheets/sheet1.xml")].toString();
    QVERIFY2(workbook.contains(QStringLiteral("name=\"База данных Corrodat\"")),
             qPrintable(workbook));
    // A number, not a shared string; the note is a string, not a formula.
    QVERIFY2(sheet.contains(
                 QRegularExpression(QStringLiteral("<c r=\"A2\" s=\"\\d+\"><v>16777215</v>"))),
             qPrintable(sheet.left(3000)));
    // N is column 13, the note, and t="s" marks the cell value as an index into the shared
    // strings.
    QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"N2\" s=\"\\d+\" t=\"s\">"))));
    QVERIFY(!sheet.contains(QStringLiteral("<f>")));
    QVERIFY(sheet.contains(QStringLiteral(
        "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>")));
    // W is the 23rd column, the one of element 9, and row 3 is the second record below the
    // heading.
    QVERIFY(sheet.contains(QStringLiteral("<autoFilter ref=\"A1:W3\"/>")));
    QVERIFY(sheet.contains(QStringLiteral("paperSize=\"9\" orientation=\"landscape\"")));
    const QString styles = doc[QStringLiteral("xl/styles.xml")].toString();
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"dd.mm.yyyy\"")));
    // The number format for the count: the cell stores 9, and the quoted (10) is added on display.
    // Inside the XML attribute the quotes are written as &quot;.
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"0&quot;(10)&quot;\"")));
    QVERIFY(styles.contains(QStringLiteral("<fgColor rgb=\"FFECECA8\"/>")));
    QVERIFY(styles.contains(QStringLiteral("<fgColor rgb=\"FFACDFDF\"/>")));
    // The heading notes and the estimate's.
    const QString comments = doc[QStringLiteral("xl/comments1.xml")].toString();
    QVERIFY(comments.contains(QStringLiteral("Идентификационный номер ДЗМ")));
    // J2 is the real rate of the first record, whose estimate carries a note of its own.
    QVERIFY(comments.contains(QStringLiteral("<comment ref=\"J2\"")));
}

// In a locale with a decimal comma the C library prints 0.5 as 0,5, which is not a valid number in
// the sheet's XML. The test switches LC_NUMERIC to such a locale around one export and then looks
// at the numbers written.
void TestTableExport::xlsxNumbersUnderADecimalComma() {
#ifdef Q_OS_UNIX
    if (python().isEmpty()) QSKIP("python3 is not installed");
    // A Russian locale of the test's own (the machine need not have one).
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty() || !QFileInfo::exists(QStringLiteral("/usr/share/i18n/locales/ru_RU")))
        QSKIP("no localedef or no locale sources to make ru_RU.UTF-8 with");
    QTemporaryDir locales;
    QProcess make;
    // LOCPATH, set below, makes the C library look for compiled locales in this folder. The exit
    // code of localedef is not looked at; the probe decides whether the locale works.
    make.start(localedef, {"-i", "ru_RU", "-f", "UTF-8", locales.filePath("ru_RU.UTF-8")});
    QVERIFY(make.waitForFinished(60000));
    const QByteArray oldLocPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    // Called with nullptr, setlocale only reports the current setting. The QByteArray keeps a
    // copy, because a later call may overwrite the returned string.
    const QByteArray oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
    const bool russian = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
    char probe[16] = {};
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    QByteArray sheet;
    if (russian && QByteArray(probe) == "0,5") {
        fill(*state_, {plateRecord(345678, 10, 250, {15, 7, 1})});
        ScriptedOperator op;
        const QString name = file(QStringLiteral("t.xlsx"));
        const reports::ExportResult result = reports::exportTableAs(
            *state_, tableOrder(1), name, {ExportFormat::Xlsx}, op, TodayDate);
        // Switched back before the first check, since a failing QCOMPARE returns from the function
        // at once.
        std::setlocale(LC_NUMERIC, oldNumeric.constData());
        QCOMPARE(result, reports::ExportResult::Saved);
        QString error;
        const QJsonDocument doc =
            runPython(QStringLiteral("import json, sys, zipfile\n"
                                     "print(json.dumps([zipfile.ZipFile(sys.argv[1]).read("
                                     "'xl/worksheets/sheet1.xml').decode('utf-8')]))\n"),
                      {name}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        sheet = doc.array().at(0).toString().toUtf8();
    }
    // Needed when the block above was not entered; after it, this second call changes nothing. The
    // skip for a locale that did not take comes after both settings are restored, because QSKIP
    // also leaves the function.
    std::setlocale(LC_NUMERIC, oldNumeric.constData());
    if (oldLocPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldLocPath);
    if (!russian || QByteArray(probe) != "0,5") QSKIP("the test's ru_RU locale did not take");
    QVERIFY2(sheet.contains("<v>0.249</v>"), sheet.left(2000).constData());
    QVERIFY2(!QRegularExpression(QStringLiteral("<v>-?[0-9]+,[0-9]+</v>"))
                  .match(QString::fromUtf8(sheet))
                  .hasMatch(),
             sheet.left(2000).constData());
#else
    QSKIP("the C library's locales of a POSIX system");
#endif
}

void TestTableExport::failures_data() {
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<Failure>("failure");
    const std::pair<const char*, Failure> failures[] = {
        {"not loaded", Failure::NotLoaded},       {"missing folder", Failure::MissingFolder},
        {"the database file", Failure::Database}, {"the archive", Failure::Archive},
        {"the settings", Failure::Settings},      {"a folder", Failure::Folder},
        {"full disk", Failure::FullDisk},
    };
    for (ExportFormat f : {ExportFormat::Xml, ExportFormat::Xlsx, ExportFormat::Csv})
        for (const auto& [name, failure] : failures)
            QTest::addRow("%s, %s", qPrintable(extension(f)), name) << f << failure;
}

void TestTableExport::failures() {
    QFETCH(ExportFormat, format);
    QFETCH(Failure, failure);
    QList<IndicatorRecord> records;
    // Enough rows for each format, the compressed .xlsx included, to go past the 16 KiB limit of
    // the full-disk case.
    for (int i = 1; i <= 500; ++i)
        records << plate10(uint32_t(i));
    fill(*state_, records);
    const QByteArray old("previous file");
    QString name = file(QStringLiteral("old.") + extension(format));
    // NotLoaded and FullDisk keep the plain target, old with the format's extension. The other
    // cases change the name or put a folder in its place.
    switch (failure) {
    case Failure::NotLoaded:
        state_->db.dbLoaded = false;
        break;
    case Failure::MissingFolder:
        name = file(QStringLiteral("missing/t.") + extension(format));
        break;
    case Failure::Database:
        name = state_->paths.dbFileName;
        break;
    case Failure::Archive:
        name = state_->paths.archiveFileName;
        break;
    case Failure::Settings:
        name = state_->paths.settingsFileName;
        break;
    case Failure::Folder:
        QVERIFY(QDir().mkpath(name));
        break;
    case Failure::FullDisk:
        break;
    }
    // Wherever a file can exist, the target gets old contents first, so that the test can show
    // they survive. For the database, the archive and the settings this happens under the
    // program's own file names.
    if (failure != Failure::MissingFolder && failure != Failure::Folder) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // Taken after the preparation, so the old file or folder made above belongs to it and whatever
    // is new later comes from the export.
    const QStringList before = entries(dir_->path());

    ScriptedOperator op;
    reports::ExportResult result;
    if (failure == Failure::FullDisk) {
#ifdef Q_OS_UNIX
        // A file size limit makes the writes fail halfway, as a full disk would.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // SIGXFSZ would end the process by default; ignoring it turns a write past the limit into
        // an ordinary error.
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // The hard limit stays, so the soft one can be raised again. That is done before the
        // checks, because the limit holds for the whole process.
        small.rlim_cur = 16 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        result = reports::exportTableAs(*state_, tableOrder(500), name, {format}, op, TodayDate);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
#else
        QSKIP("needs a POSIX file size limit to make the writes fail");
#endif
    } else {
        result = reports::exportTableAs(*state_, tableOrder(500), name, {format}, op, TodayDate);
    }

    QCOMPARE(result, failure == Failure::NotLoaded ? reports::ExportResult::NotLoaded
                                                   : reports::ExportResult::Failed);
    // Nothing changed, nothing left beside it.
    QCOMPARE(entries(dir_->path()), before);
    // In the missing-folder case there is nothing to read; the unchanged listing already shows
    // that the folder was not created.
    if (failure == Failure::Folder)
        QVERIFY(QFileInfo(name).isDir());
    else if (failure != Failure::MissingFolder)
        QCOMPARE(readAll(name), old);
    QCOMPARE(op.messages.size(), 1);
    const ShownMessage& m = op.messages[0];
    if (failure == Failure::NotLoaded) {
        QCOMPARE(m.text,
                 QStringLiteral("База данных не загружена. Формирование таблицы невозможно."));
        QCOMPARE(m.kind, int(msg::Warning));
        return;
    }
    QCOMPARE(m.kind, int(msg::Error));
    // The size test below asks for some reason after this prefix. Its wording is fixed only for
    // the program's own files.
    const QString prefix = QStringLiteral("Не удалось сохранить таблицу в файле ") + name +
                           QStringLiteral(".$Причина: ");
    QVERIFY2(m.text.startsWith(prefix) && m.text.size() > prefix.size(), qPrintable(m.text));
    if (failure == Failure::Database || failure == Failure::Archive || failure == Failure::Settings)
        QVERIFY2(m.text.endsWith(QStringLiteral("это файл данных программы (база данных, архив "
                                                "или настройки).")),
                 qPrintable(m.text));
}

void TestTableExport::xlsxScratchFolderUnusable() {
#ifdef Q_OS_UNIX
    // The workbook's temporary folder cannot be made: the target stays.
    fill(*state_, {plate10(1)});
    const QString name = file(QStringLiteral("old.xlsx"));
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("previous file");
    }
    // The .xlsx export looks up TMPDIR when it runs, so changing it after init is enough. cleanup
    // puts back the value from before the test.
    qputenv("TMPDIR", QFile::encodeName(file(QStringLiteral("no/such/folder"))));
    ScriptedOperator op;
    QCOMPARE(
        reports::exportTableAs(*state_, tableOrder(1), name, {ExportFormat::Xlsx}, op, TodayDate),
        reports::ExportResult::Failed);
    QCOMPARE(readAll(name), QByteArray("previous file"));
    // Folders are listed too, so this would also show it if the path no/such/folder had been
    // created on the way.
    QCOMPARE(entries(dir_->path()), QStringList{QStringLiteral("old.xlsx")});
    QCOMPARE(op.messages.size(), 1);
    QVERIFY2(op.messages[0].text.contains(QStringLiteral("временную папку")),
             qPrintable(op.messages[0].text));
#else
    QSKIP("TMPDIR is a POSIX variable");
#endif
}

void TestTableExport::successReportedAfterFileComplete_data() {
    QTest::addColumn<ExportFormat>("format");
    for (ExportFormat f : {ExportFormat::Xml, ExportFormat::Xlsx, ExportFormat::Csv})
        QTest::newRow(qPrintable(extension(f))) << f;
}

void TestTableExport::successReportedAfterFileComplete() {
    QFETCH(ExportFormat, format);
    fill(*state_, {plate10(1), plate10(2)});
    WatchingOperator op;
    op.format = format;
    op.fileName = file(QStringLiteral("done.") + extension(format));
    {
        // These contents are no whole file of any format: had the notice come before the
        // replacement, complete() would have given false.
        QFile f(op.fileName); // replaced whole
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("previous file");
    }
    QCOMPARE(reports::exportTableAs(*state_, tableOrder(2), op.fileName, {format}, op, TodayDate),
             reports::ExportResult::Saved);
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].text, QStringLiteral("Таблица сохранена в файле ") + op.fileName);
    QCOMPARE(op.messages[0].kind, int(msg::Information));
    QCOMPARE(op.fileCompleteAtMessage, QList<bool>{true});
    QCOMPARE(entries(dir_->path()), QStringList{QStringLiteral("done.") + extension(format)});
}

// Defines a main of its own, so this source builds into a separate program from
// tst_exceltable.cpp.
QTEST_GUILESS_MAIN(TestTableExport)
#include "tst_tableexport.moc"
