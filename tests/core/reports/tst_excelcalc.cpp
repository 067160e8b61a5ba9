// SPDX-License-Identifier: MIT
// The exported workbook as a spreadsheet program sees it: LibreOffice Calc
// converts it headless, and the sheet name, every cell's text, the notes on
// the heading cells, the column widths and the look of the two used styles
// are compared with what was written. The .xlsx workbook likewise: every
// cell as Calc shows it against the table's figures, the type and value of
// every cell (numbers, dates, texts) and the notes, the filtered heading
// row and the page. Skipped when LibreOffice is missing.

#include "reports/exceltable.h"
#include "reports/tableexport.h"
#include "scriptedoperator.h"
#include "state/appstate.h"
#include "workbook_helper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>

using wbtest::plateRecord;

namespace {

constexpr int ConvertTimeoutMs = 300000; // a cold start on a busy machine is slow

// The widths expected in the HTML export, by column from the first. The single wide one, 500, is
// at index 13, the column in which the tests find a record's own note. The test compares these
// entries with the start of Calc's list, so a new column in the middle of the table needs an entry
// at the same place here.
const QList<int> WidthsPx = {80, 30,  70,  100, 100, 80,  100, 100, 120, 150, 150, 150,
                             80, 500, 100, 100, 100, 100, 100, 100, 100, 100, 100};

// Tries the two program names in turn and returns the first one found on PATH. An empty result
// means neither exists, and initTestCase() turns that into a skip.
QString sofficePath() {
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QLatin1String(name));
        if (!p.isEmpty()) return p;
    }
    return QString();
}

// One RFC 4180 style record per row; quoted fields may hold separators,
// quotes (doubled) and line breaks.
QList<QStringList> parseCsv(const QString& text) {
    // Walks the text once with two flags. `quoted` is true between the opening and closing quote
    // of a field, and `any` is true once the current record has received something. The text
    // "a,b\n" gives one record of two fields, and so does "a,b" without the line end.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes in a row inside a quoted field stand for one, and the second is
                // skipped by the extra ++i. The length check comes first so that a closing quote
                // at the very end of the text does not read past it. For example, "x""y" in quotes
                // becomes x"y.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            // Inside quotes, separators and line ends are plain text, so none of the tests below
            // may see them. A record note of two lines depends on this to stay in one field.
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            // A line end closes the record, so nothing is pending. Without this reset, a text that
            // ends in a line break would gain one more record holding an empty field, and the row
            // count checks would fail.
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    // Delivers a last record that has no line end after it. An empty text leaves `any` false and
    // returns no rows.
    if (any) rows << (row << field);
    return rows;
}

// The order of the steps matters. Line breaks are taken before the tags are stripped, and tags are
// stripped before entities are decoded, so a decoded "<7>" is not removed as a tag. &amp; comes
// last, so "&amp;lt;" ends as the text "&lt;" and not as "<". Outer white space is dropped.
QString htmlText(QString s) {
    s.replace(QStringLiteral("<br/>"), QStringLiteral("\n"));
    s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s.trimmed();
}

// One cell of a flat OpenDocument spreadsheet (.fods).
struct OdsCell {
    QString type;  // office:value-type: float, date, string; empty for none
    QString value; // office:value or office:date-value
    QString text;  // the paragraphs shown
    QString note;  // the annotation's paragraphs
};

// The cells of the first sheet of a .fods document, by (row, column).
QMap<QPair<int, int>, OdsCell> readFods(const QByteArray& data, QString* sheetName) {
    // The map is sparse: a cell with no type, text or note gets no entry. Callers read it with
    // value(), which then gives a default OdsCell with empty strings. `row` starts at -1 so that
    // the first table-row element makes it 0, the heading row.
    QMap<QPair<int, int>, OdsCell> cells;
    QXmlStreamReader xml(data);
    int row = -1;
    int column = 0;
    bool inTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // The end of the first table stops the reading, so a later sheet can neither replace the
        // name nor overwrite cells.
        if (xml.isEndElement() && xml.qualifiedName() == QLatin1String("table:table")) break;
        if (!xml.isStartElement()) continue;
        const QStringView name = xml.qualifiedName();
        const QXmlStreamAttributes a = xml.attributes();
        if (name == QLatin1String("table:table")) {
            inTable = true;
            *sheetName = a.value(QLatin1String("table:name")).toString();
        } else if (inTable && name == QLatin1String("table:table-row")) {
            ++row;
            column = 0;
        } else if (inTable && (name == QLatin1String("table:table-cell") ||
                               name == QLatin1String("table:covered-table-cell"))) {
            // The attribute is absent on a cell that stands alone. toInt() then gives 0, which
            // max() raises to 1.
            const int repeat =
                std::max(1, a.value(QLatin1String("table:number-columns-repeated")).toInt());
            OdsCell c;
            c.type = a.value(QLatin1String("office:value-type")).toString();
            // A date cell carries its value in an attribute of its own. For a text cell both are
            // absent, so `value` stays empty and only `text` is filled.
            c.value = c.type == QLatin1String("date")
                          ? a.value(QLatin1String("office:date-value")).toString()
                          : a.value(QLatin1String("office:value")).toString();
            // The cell's paragraphs and its annotation's, to the cell's end.
            QStringList paragraphs, notes;
            // Depth counts the open elements, with the cell itself as 1. The loop therefore ends
            // exactly on the cell's end tag, and the outer loop goes on with the next cell and
            // never sees the contents of this one.
            int depth = 1;
            bool inNote = false;
            while (depth > 0 && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    ++depth;
                    if (xml.qualifiedName() == QLatin1String("office:annotation")) inNote = true;
                    if (xml.qualifiedName() == QLatin1String("text:p")) {
                        const QString p =
                            xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        // readElementText() has already consumed the paragraph's end tag, so the
                        // ++depth above is undone here. Without this the count would never return
                        // to 0 at the cell's end and the loop would swallow the cells that follow.
                        --depth;
                        (inNote ? notes : paragraphs) << p;
                    }
                } else if (xml.isEndElement()) {
                    --depth;
                    if (xml.qualifiedName() == QLatin1String("office:annotation")) inNote = false;
                }
            }
            c.text = paragraphs.join(QLatin1Char('\n'));
            c.note = notes.join(QLatin1Char('\n'));
            // A run of equal cells is written once with a repeat count and is spread out here:
            // column 2 with a repeat of 3 fills columns 2, 3 and 4. Column 64 and beyond are left
            // out, which bounds the work for a very long run.
            if (!c.type.isEmpty() || !c.text.isEmpty() || !c.note.isEmpty())
                for (int i = 0; i < repeat && column + i < 64; ++i)
                    cells[{row, column + i}] = c;
            // Moves on by the whole run even when nothing was stored, because the empty cells
            // still take up columns and the next cell's position depends on them.
            column += repeat;
        }
    }
    return cells;
}

// A length of the document ("29.7cm", "11.6929in", "297mm") in millimetres.
double millimetres(const QString& length) {
    // Accepts only a plain decimal number with one of three units. Anything else returns -1, which
    // is far from any expected page side and so fails the caller's comparison. As an example,
    // 11.6929in times 25.4 is about 297.0 mm.
    static const QRegularExpression re(QStringLiteral("^([0-9.]+)(cm|mm|in)$"));
    const QRegularExpressionMatch m = re.match(length);
    if (!m.hasMatch()) return -1;
    const double v = m.captured(1).toDouble();
    return m.captured(2) == QLatin1String("cm")   ? v * 10
           : m.captured(2) == QLatin1String("in") ? v * 25.4
                                                  : v;
}

} // namespace

// Qt Test runs initTestCase() before the other slots, and a skip there skips them too. Both tests
// then call convert(), which relies on the program path and working directory held by the object.
class TestExcelCalc : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensInCalc();
    void xlsxOpensInCalc();

private:
    // Runs soffice on `input`; the result lands in `outDir`.
    bool convert(const QString& input, const QStringList& options, const QString& outDir);

    QString soffice_;
    // Holds the exported workbooks, the LibreOffice profile and one output directory per
    // conversion. The separate directories matter, since the tests list a whole CSV directory and
    // expect a single file in it. It is removed when the test object is destroyed.
    QTemporaryDir work_;
};

// An absent LibreOffice is a skip and not a failure, while an unusable temporary directory is a
// failure, since every later step writes into it.
void TestExcelCalc::initTestCase() {
    soffice_ = sofficePath();
    if (soffice_.isEmpty())
        QSKIP("LibreOffice is not installed (no soffice on PATH); install the Debian package "
              "libreoffice-calc-nogui to run the spreadsheet acceptance check");
    QVERIFY(work_.isValid());
}

// Starts soffice and blocks until it ends, so successive conversions never share the profile at
// the same time. It returns false, with a warning in the log, when the program does not start
// within 60 seconds, runs past ConvertTimeoutMs, crashes or exits with a code other than 0.
// Whether an output file exists is left to the callers, who open it.
bool TestExcelCalc::convert(const QString& input, const QStringList& options,
                            const QString& outDir) {
    // A profile of its own, so that parallel runs and a user's running
    // LibreOffice do not get in the way.
    const QString profile =
        QUrl::fromLocalFile(QDir(work_.path()).filePath(QStringLiteral("profile"))).toString();
    // The profile option needs a file URL and not a path, hence the conversion above. The input
    // file goes last, after the caller's options and the output directory.
    QStringList args{QStringLiteral("-env:UserInstallation=") + profile,
                     QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     QStringLiteral("--nolockcheck")};
    args << options << QStringLiteral("--outdir") << outDir << input;
    QProcess p;
    // Joins standard error to standard output, so the readAll() in the failure warning shows
    // messages from both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(soffice_, args);
    if (!p.waitForStarted(60000)) {
        qWarning("soffice did not start: %s", qPrintable(p.errorString()));
        return false;
    }
    if (!p.waitForFinished(ConvertTimeoutMs)) {
        p.kill();
        // kill() only requests the end. This waits for the process to be gone before `p` is
        // destroyed.
        p.waitForFinished(10000);
        qWarning("soffice did not finish in time");
        return false;
    }
    qInfo("soffice %s: %lld ms", qPrintable(options.join(QLatin1Char(' '))), t.elapsed());
    // The exit status is tested first because the exit code has no meaning after a crash.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("soffice failed: %s", p.readAll().constData());
        return false;
    }
    return true;
}

// Compares Calc's view with the file as read back by readWorkbookFile(), first as CSV for the cell
// texts, then as HTML for what CSV cannot carry: widths, notes, fonts and colours. The few literal
// values checked as well do not depend on that reader.
void TestExcelCalc::opensInCalc() {
    // Records of every kind of row, notes with markup characters and Cyrillic.
    AppState state;
    QList<IndicatorRecord> records;
    IndicatorRecord a = plateRecord(345678, 10, 250, {15, 7, 1});
    a.setNote(QStringLiteral("Узел <7> & \"отвод\" 'Б'\tДу 300\nвторая строка"));
    a.setWallThickness(12.3);
    a.setSourceSerialNo(1203);
    records << a;
    records << plateRecord(12, 2, 100, {14, 3, 5}, {{14, 3, 5}});
    IndicatorRecord c = plateRecord(700, 10, 100, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
    c.setNote(QStringLiteral("  пробелы по краям  "));
    c.setWallThickness(0.05);
    records << c;
    IndicatorRecord d = plateRecord(9, 16, 50, {12, 1, 1});
    // Fills all 15 dates, one month apart, across a year's end: k = 11 gives {12, 12, 1}, k = 12
    // gives {13, 1, 1} and k = 15 gives {13, 4, 1}. The last one is the "1/04/2013" looked for in
    // column 28 below.
    for (int k = 1; k <= 15; ++k)
        d.setDates(k, {uint8_t(12 + k / 12), uint8_t(1 + k % 12), 1});
    records << d;
    // The empty date between two filled ones puts a gap in the middle of the row, so a cell
    // written one column off would show up in the comparison.
    IndicatorRecord e = plateRecord(703, 5, 0, {12, 1, 1}, {{13, 1, 1}, {}, {14, 1, 1}});
    e.setMonolithic(1);
    e.setFirstElementThickness(200);
    e.setThicknessStep(100);
    // A text that looks like a formula. It must reach the sheet as text; evaluated, it would show
    // 2.
    e.setNote(QStringLiteral("=1+1"));
    records << e;
    records << plateRecord(704, 10, 100, {}, {{13, 1, 1}});
    // Database slots count from 1 and the list from 0. The slots are filled by hand here, so the
    // loaded flag is set by hand too.
    for (int i = 0; i < records.size(); ++i)
        state.db.slot(i + 1) = records[i];
    state.db.dbLoaded = true;
    // The order lists slot numbers, not list indexes. With 1 to n in sequence, sheet row r shows
    // records[r - 1], because row 0 is the heading. The literal row checks below depend on this.
    std::vector<int> order;
    for (int i = 1; i <= records.size(); ++i)
        order.push_back(i);

    const QString xml = QDir(work_.path()).filePath(QStringLiteral("table.xml"));
    ScriptedOperator op;
    // A fixed report date keeps the figures independent of the clock. From 1 July 2015, the first
    // record's date, to this day is 366 days, since February 2016 had 29.
    QCOMPARE(reports::exportTable(state, order, xml, op, QDate(2016, 7, 1)),
             reports::ExportResult::Saved);
    const wbtest::Workbook written = wbtest::readWorkbookFile(xml);
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    QCOMPARE(written.maxRow, records.size());

    // Cells, through the UTF-8 text export of every sheet (a file per sheet,
    // named after it).
    const QString csvDir = QDir(work_.path()).filePath(QStringLiteral("csv"));
    // In the filter options, 44 and 34 are the character codes of the comma and the double quote,
    // the two characters parseCsv() looks for. The -1 at the end asks for every sheet.
    QVERIFY(convert(xml,
                    {QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                                    "false,false,false,-1")},
                    csvDir));
    const QStringList sheets = QDir(csvDir).entryList(QDir::Files);
    // Each file is named after the workbook and its sheet, so this one comparison proves both the
    // sheet's name and that there is no second sheet.
    QCOMPARE(sheets, QStringList{QStringLiteral("table-База данных Corrodat.csv")});
    QFile csvFile(QDir(csvDir).filePath(sheets.first()));
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(csvFile.readAll()));
    QCOMPARE(rows.size(), records.size() + 1);
    // Starts at row 0, so the heading texts are compared too. value() gives an empty string beyond
    // the end of a short record, which then has to match an empty written cell.
    for (int r = 0; r < rows.size(); ++r) {
        for (int col = 0; col < reports::SheetColumns; ++col) {
            const QString shown = rows[r].value(col);
            QVERIFY2(shown == written.text(r, col),
                     qPrintable(QStringLiteral("row %1 column %2: Calc shows '%3', written '%4'")
                                    .arg(r)
                                    .arg(col)
                                    .arg(shown, written.text(r, col))));
        }
    }
    QCOMPARE(rows[1].value(13), a.note());
    QCOMPARE(rows[1].value(9), QStringLiteral("Меньше 0.249 (366 дней)"));
    QCOMPARE(rows[4].value(28), QStringLiteral("1/04/2013"));

    // Notes, widths and styles through the HTML export, with the import
    // filter that keeps notes and fonts.
    const QString htmlDir = QDir(work_.path()).filePath(QStringLiteral("html"));
    QVERIFY(convert(xml,
                    {QStringLiteral("--infilter=MS Excel 2003 XML"), QStringLiteral("--convert-to"),
                     QStringLiteral("html")},
                    htmlDir));
    QFile htmlFile(QDir(htmlDir).filePath(QStringLiteral("table.html")));
    QVERIFY(htmlFile.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(htmlFile.readAll());

    QList<int> widths;
    // Neighbouring columns of equal width may share one colgroup element with a span. Each is
    // expanded to one entry per column: a span of 2 at width 100 adds 100 twice. Without a span it
    // counts as one column.
    static const QRegularExpression colgroup(
        QStringLiteral("<colgroup(?: span=\"(\\d+)\")? width=\"(\\d+)\""));
    for (auto it = colgroup.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const int span = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
        for (int i = 0; i < span; ++i)
            widths << m.captured(2).toInt();
    }
    // The export may list more columns than the table describes, so a longer list is accepted and
    // only its beginning is compared.
    QVERIFY2(widths.size() >= WidthsPx.size(), qPrintable(QString::number(widths.size())));
    QCOMPARE(widths.mid(0, WidthsPx.size()), WidthsPx);

    // The heading row: its cells with their notes, in column order.
    const qsizetype firstRow = html.indexOf(QStringLiteral("<tr>"));
    const qsizetype secondRow = html.indexOf(QStringLiteral("<tr>"), firstRow + 1);
    // indexOf() gives -1 when nothing is found. Both positions must be real before they are used
    // to cut out the heading row.
    QVERIFY(firstRow > 0 && secondRow > firstRow);
    const QString heading = html.mid(firstRow, secondRow - firstRow);
    QStringList notes;
    // The match is the shortest possible, so that each note is caught separately and not
    // everything from the first to the last. The dot must also match line ends, because a note may
    // run over several lines of HTML.
    static const QRegularExpression comment(QStringLiteral("<comment>(.*?)</comment>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = comment.globalMatch(heading); it.hasNext();)
        notes << htmlText(it.next().captured(1));
    QStringList expectedNotes;
    for (int col = 0; col < reports::HeadingColumns; ++col)
        expectedNotes << written.cell(0, col).comment;
    QCOMPARE(notes, expectedNotes);
    QCOMPARE(notes.value(3), QStringLiteral("Толщина ЭИ ДЗМ и шаг изменения толшины для М"));
    // Style 0 (Tahoma in navy on #ACDFDF) on the heading, style 1 on data.
    QVERIFY(heading.contains(QStringLiteral("bgcolor=\"#ACDFDF\"")));
    QVERIFY(heading.contains(QStringLiteral("<font face=\"Tahoma\" color=\"#000080\">")));
    // Looks only at the first 2000 characters from the second row on, so the colour has to occur
    // near the start of the data.
    QVERIFY(html.mid(secondRow, 2000).contains(QStringLiteral("bgcolor=\"#ECECA8\"")));
}

// Here the expected side is the table's own typed cells and not a read-back of the file. CSV shows
// how Calc displays each cell, and the flat OpenDocument form then shows which type and value lie
// behind the display.
void TestExcelCalc::xlsxOpensInCalc() {
    AppState state;
    QList<IndicatorRecord> records;
    IndicatorRecord a = plateRecord(16777215, 10, 250, {15, 7, 1}); // the widest number
    a.setNote(QStringLiteral("Узел <7> & \"отвод\" 'Б'\tДу 300\nвторая строка"));
    a.setWallThickness(12.3);
    a.setSourceSerialNo(1203);
    records << a;
    records << plateRecord(12, 2, 100, {14, 3, 5}, {{14, 3, 5}});
    IndicatorRecord c = plateRecord(700, 10, 100, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
    c.setNote(QStringLiteral("  пробелы по краям  "));
    c.setSourceSerialNo(-5);
    records << c;
    IndicatorRecord d = plateRecord(9, 16, 50, {12, 1, 1});
    for (int k = 1; k <= 15; ++k)
        d.setDates(k, {uint8_t(12 + k / 12), uint8_t(1 + k % 12), 1});
    records << d;
    IndicatorRecord e = plateRecord(703, 5, 0, {12, 1, 1}, {{13, 1, 1}, {}, {14, 1, 1}});
    e.setMonolithic(1);
    e.setFirstElementThickness(200);
    e.setThicknessStep(100);
    e.setNote(QStringLiteral("=1+1"));
    records << e;
    records << plateRecord(704, 10, 100, {}, {{13, 1, 1}});
    // 0.125 is exact in binary, so two decimals are a true tie: rounding half up would show 0.13,
    // while the table has 0.12. The last literal check on row 7 holds Calc to the table's text.
    records << plateRecord(5, 2, 125, {12, 1, 1}, {{14, 1, 1}}); // package 0.125: "0.12"
    for (int i = 0; i < records.size(); ++i)
        state.db.slot(i + 1) = records[i];
    state.db.dbLoaded = true;
    std::vector<int> order;
    for (int i = 1; i <= records.size(); ++i)
        order.push_back(i);
    const QDate today(2016, 7, 1);

    const QString xlsx = QDir(work_.path()).filePath(QStringLiteral("table.xlsx"));
    ScriptedOperator op;
    QCOMPARE(reports::exportTableAs(state, order, xlsx, {reports::ExportFormat::Xlsx}, op, today),
             reports::ExportResult::Saved);
    // The cells the table gives each row.
    std::vector<std::vector<reports::TableCell>> expected;
    // Uses the same slots, order and date as the export, so expected[r - 1] holds the cells of
    // sheet row r.
    for (int s = 1; s <= records.size(); ++s)
        expected.push_back(reports::rowTableCells(
            state.db.slot(s), reports::computeRowFigures(state.db, s, today, op)));

    // Every cell as Calc shows it: numbers as the table shows them, dates
    // as dd.mm.yyyy, texts as they are.
    const QString csvDir = QDir(work_.path()).filePath(QStringLiteral("xlsx-csv"));
    QVERIFY(convert(xlsx,
                    {QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,"
                                    "false,false,-1")},
                    csvDir));
    const QStringList sheets = QDir(csvDir).entryList(QDir::Files);
    QCOMPARE(sheets, QStringList{QStringLiteral("table-База данных Corrodat.csv")});
    QFile csvFile(QDir(csvDir).filePath(sheets.first()));
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(csvFile.readAll()));
    QCOMPARE(rows.size(), records.size() + 1);
    for (int col = 0; col < reports::HeadingColumns; ++col)
        QCOMPARE(rows[0].value(col), reports::headingText(col));
    for (int r = 1; r < rows.size(); ++r) {
        for (int col = 0; col < reports::SheetColumns; ++col) {
            const std::vector<reports::TableCell>& cells = expected[size_t(r - 1)];
            // A row may give fewer cells than the sheet has columns. A default cell stands in for
            // the rest, so the index never leaves the vector and Calc's text is still checked
            // there.
            const reports::TableCell cell =
                size_t(col) < cells.size() ? cells[size_t(col)] : reports::TableCell{};
            QString shown = cell.text;
            // Number texts may be padded with spaces for the table, while a numeric cell in Calc
            // has no such padding. Other texts are compared untouched, so the outer spaces in the
            // third record's note must survive.
            if (cell.kind == reports::TableCell::Kind::Number) shown = cell.text.trimmed();
            if (cell.kind == reports::TableCell::Kind::Date)
                shown = cell.date.toString(QStringLiteral("dd.MM.yyyy"));
            QVERIFY2(rows[r].value(col) == shown,
                     qPrintable(QStringLiteral("row %1 column %2: Calc shows '%3', the table '%4'")
                                    .arg(r)
                                    .arg(col)
                                    .arg(rows[r].value(col), shown)));
        }
    }
    // The literal checks guard against an error shared by the table and the export. This one also
    // shows that all eight digits appear, with no grouping or exponent.
    QCOMPARE(rows[1].value(0), QStringLiteral("16777215"));
    QCOMPARE(rows[1].value(2), QStringLiteral("9(10)"));
    QCOMPARE(rows[1].value(5), QStringLiteral("01.07.2015"));
    QCOMPARE(rows[1].value(9), QStringLiteral("Меньше 0.249 (366 дней)"));
    QCOMPARE(rows[5].value(3), QStringLiteral("0.200/0.100"));
    QCOMPARE(rows[5].value(13), QStringLiteral("=1+1"));
    QCOMPARE(rows[7].value(4), QStringLiteral("0.12"));

    // Types and values, notes, the filter and the page, through the flat
    // OpenDocument form (a headless conversion keeps no view, so the frozen
    // row is checked in the package itself, tst_tableexport).
    const QString odsDir = QDir(work_.path()).filePath(QStringLiteral("xlsx-fods"));
    QVERIFY(convert(xlsx, {QStringLiteral("--convert-to"), QStringLiteral("fods")}, odsDir));
    QFile fodsFile(QDir(odsDir).filePath(QStringLiteral("table.fods")));
    QVERIFY(fodsFile.open(QIODevice::ReadOnly));
    const QByteArray fods = fodsFile.readAll();
    QString sheetName;
    // readFods() fills sheetName as it reads, so the name can be compared only after this call.
    const QMap<QPair<int, int>, OdsCell> cells = readFods(fods, &sheetName);
    QCOMPARE(sheetName, QStringLiteral("База данных Corrodat"));
    for (int col = 0; col < reports::HeadingColumns; ++col) {
        QCOMPARE(cells.value({0, col}).type, QStringLiteral("string"));
        QCOMPARE(cells.value({0, col}).note, reports::headingComment(col));
    }
    for (int r = 1; r <= records.size(); ++r) {
        const std::vector<reports::TableCell>& row = expected[size_t(r - 1)];
        for (int col = 0; col < int(row.size()); ++col) {
            const reports::TableCell& cell = row[size_t(col)];
            const OdsCell got = cells.value({r, col});
            const QString where = QStringLiteral("row %1 column %2").arg(r).arg(col);
            // Each kind must arrive as a real cell type, which the CSV cannot tell: a number
            // stored as text would look the same there.
            switch (cell.kind) {
            case reports::TableCell::Kind::Empty:
                QVERIFY2(got.type.isEmpty(), qPrintable(where));
                break;
            case reports::TableCell::Kind::Number:
                QVERIFY2(got.type == QLatin1String("float"), qPrintable(where + " " + got.type));
                // An exact comparison without a tolerance: the value must come through the
                // workbook and Calc as the same double.
                QVERIFY2(got.value.toDouble() == cell.number, qPrintable(where + " " + got.value));
                break;
            case reports::TableCell::Kind::Date:
                QVERIFY2(got.type == QLatin1String("date"), qPrintable(where + " " + got.type));
                // Compares only the beginning, since a date value may be followed by a time of
                // day.
                QVERIFY2(got.value.startsWith(cell.date.toString(Qt::ISODate)),
                         qPrintable(where + " " + got.value));
                break;
            case reports::TableCell::Kind::Text:
                QVERIFY2(got.type == QLatin1String("string"), qPrintable(where + " " + got.type));
                break;
            }
            // Runs for every kind, empty cells included. A cell absent from the map has an empty
            // note, so a lost note and an unexpected one both fail.
            QVERIFY2(got.note == cell.note, qPrintable(where + " " + got.note));
        }
    }
    QVERIFY(cells.value({1, 9}).note.contains(QStringLiteral("0.249 мм/год")));

    QVERIFY(fods.contains("table:display-filter-buttons=\"true\""));
    QVERIFY(fods.contains("style:print-orientation=\"landscape\""));
    // Takes the first page size in the document and needs the height directly after the width. A4
    // on its side is 297 by 210 mm, and the tolerance of 1 mm absorbs the rounding when the length
    // is given in inches or centimetres.
    static const QRegularExpression pageSize(
        QStringLiteral("fo:page-width=\"([^\"]+)\" fo:page-height=\"([^\"]+)\""));
    const QRegularExpressionMatch page = pageSize.match(QString::fromUtf8(fods));
    QVERIFY(page.hasMatch());
    QVERIFY2(qAbs(millimetres(page.captured(1)) - 297) < 1 &&
                 qAbs(millimetres(page.captured(2)) - 210) < 1,
             qPrintable(page.captured(0)));
}

// Runs with a core application and no windows, so the test needs no display; soffice is started
// headless as well.
QTEST_GUILESS_MAIN(TestExcelCalc)
#include "tst_excelcalc.moc"
