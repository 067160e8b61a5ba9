// SPDX-License-Identifier: MIT
#include "reports/exceltable.h"
#include "reports/xmlworkbook.h"
#include "scriptedoperator.h"
#include "state/appstate.h"
#include "workbook_helper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// Exports records to a workbook file, reads the file back and compares cells, styles, notes and
// messages with values spelled out by hand. The usual path is that fill puts records in the slots
// of state_, reports::exportTable writes into a temporary folder while a ScriptedOperator collects
// the messages, and wbtest parses the file into cells addressed by row and column. Row 0 is the
// heading, so table row n is sheet row n. The folder and the state are made anew for each run, and
// fill comes before the export because it also marks the database as loaded.
Q_DECLARE_METATYPE(IndicatorRecord)

using wbtest::plateRecord;

namespace {

// Passed to the exports as the current day, so that figures running up to today stay fixed: from 1
// July 2015 to this date is 366 days, because February 2016 had 29.
const QDate TodayDate(2016, 7, 1);
// RecordDate holds the year as a byte counted from 2000, then month and day: jan1(12) is shown in
// the table as 1/01/2012.
constexpr RecordDate jan1(int yearByte) {
    return {uint8_t(yearByte), 1, 1};
}
const RecordDate NoDate{};

// Written by hand from the column table of the export, not from the code.
const QStringList SheetHeadings = {"Номер",
                                   "Тип",
                                   "Кол. ЭИ",
                                   "Толщина ЭИ, мкм",
                                   "Толщина пакета, мм",
                                   "Дата иниц.",
                                   "Кол. скорр. ЭИ",
                                   "Корр. износ, мм",
                                   "Степень корр. износа,%",
                                   "Скорость корр., мм/год",
                                   "Скорость корр. вирт., мм/год",
                                   "Толщина трубы, мм",
                                   "Номер АДЗМ",
                                   "Примечание",
                                   "ЭИ 1",
                                   "ЭИ 2",
                                   "ЭИ 3",
                                   "ЭИ 4",
                                   "ЭИ 5",
                                   "ЭИ 6",
                                   "ЭИ 7",
                                   "ЭИ 8",
                                   "ЭИ 9"};
// Parallel to SheetHeadings: entry c is the note on heading cell c. workbookLayout indexes both
// lists and WidthsPx up to 22, so all three must keep 23 entries in the same order.
const QStringList Comments = {
    "Идентификационный номер ДЗМ",
    "Конструктивное исполнение ДЗМ",
    "Общее и рабочее количество ЭИ ДЗМ",
    "Толщина ЭИ ДЗМ и шаг изменения толшины для М",
    "Общая или суммарная толщина всех ЭИ ДЗМ",
    "Дата инициализации ДЗМ",
    "Количество скорродировавших ЭИ ДЗМ",
    "Суммарный коррозионный износ (глубина коррозии) ДЗМ",
    "Относительный коррозионный износ",
    "Средняя скорость коррозии",
    "Средняя скорость коррозии, рассчитанная с использованием виртуализации",
    "Толщина стенки трубы",
    "Серийный номер Анализатора ДЗМ, с которого считаны данные об ДЗМ",
    "Дополнительная текстовая информация об ДЗМ",
    "Дата обнаружения состояния сквозной коррозии ЭИ 1",
    "Дата обнаружения состояния сквозной коррозии ЭИ 2",
    "Дата обнаружения состояния сквозной коррозии ЭИ 3",
    "Дата обнаружения состояния сквозной коррозии ЭИ 4",
    "Дата обнаружения состояния сквозной коррозии ЭИ 5",
    "Дата обнаружения состояния сквозной коррозии ЭИ 6",
    "Дата обнаружения состояния сквозной коррозии ЭИ 7",
    "Дата обнаружения состояния сквозной коррозии ЭИ 8",
    "Дата обнаружения состояния сквозной коррозии ЭИ 9"};
// The file holds widths in points: at 96 dpi a pixel is 0.75 point, so 80 becomes 60 and 500
// becomes 375.
const QList<int> WidthsPx = {80, 30,  70,  100, 100, 80,  100, 100, 120, 150, 150, 150,
                             80, 500, 100, 100, 100, 100, 100, 100, 100, 100, 100};

// Ten plate elements of 100 um, initialised 1/01/2012, elements 1..3
// corroded on 1 January 2013, 2014 and 2015: mean rate 0.100 mm/year.
IndicatorRecord plate10(uint32_t id) {
    // One element of the total is not a working one: ten here show as 9(10), with a package of 9 x
    // 0.100 = 0.90 mm.
    return plateRecord(id, 10, 100, jan1(12), {jan1(13), jan1(14), jan1(15)});
}

// A database loaded from its file with the records in slots 1, 2, ...
void fill(AppState& state, const QList<IndicatorRecord>& records) {
    // Records land from slot 1 up, which is why tableOrder also counts from 1. Slots beyond the
    // list are left as they are.
    for (int i = 0; i < records.size(); ++i)
        state.db.slot(i + 1) = records[i];
    state.db.dbLoaded = true;
}

// Slot numbers in rising order, so that table row i shows slot i. A 0 in such a list would end the
// export, see emptyRowEndsTheExport.
std::vector<int> tableOrder(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(i);
    return v;
}

// Files in a folder, for "nothing left behind".
QStringList entries(const QString& dir) {
    // Hidden files are listed too, so that a temporary file with a leading dot would be noticed.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Remembers, at the moment of each message, whether the target file was a
// complete workbook.
class WatchingOperator : public ScriptedOperator {
public:
    QString fileName;
    QList<bool> fileCompleteAtMessage;
    int message(const QString& suffix, const QString& text, int kind, int buttons) override {
        // The file is read before the base class records the message, so the entry shows the disk
        // as it is when the notice appears. fileName must therefore be set before the export
        // starts.
        const wbtest::Workbook wb = wbtest::readWorkbookFile(fileName);
        fileCompleteAtMessage << (QFile::exists(fileName) && wb.error.isEmpty() && wb.sheets == 1);
        return ScriptedOperator::message(suffix, text, kind, buttons);
    }
};

} // namespace

// Qt Test finds the private slots by name: init and cleanup surround each test function, and again
// each data row, and a slot ending in _data supplies the rows of the slot it is named after. A new
// test has to be declared in this section to be run.
class TestExcelTable : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowCells_data();
    void rowCells();
    void workbookLayout();
    void elementColumnsBeyondHeadings();
    void emptyRowEndsTheExport();
    void fullDatabaseGives4999Rows();
    void tableOrderAndCurrentRecord();
    void virtualOptionUnchanged_data();
    void virtualOptionUnchanged();
    void noteRoundTrip_data();
    void noteRoundTrip();
    void xmlSafeText_data();
    void xmlSafeText();
    void notLoadedWritesNothing();
    void missingFolderLeavesNoFile();
    void failedWriteKeepsExistingFile_data();
    void failedWriteKeepsExistingFile();
    void successReportedAfterFileComplete();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
    QString file(const QString& name) const { return dir_->filePath(name); }
};

void TestExcelTable::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The new state's table is not filled yet; tests that export in the table's own order call
    // fillTable themselves.
    state_ = std::make_unique<AppState>();
}

void TestExcelTable::cleanup() {
    state_.reset();
    dir_.reset();
}

// Each case is exported as table row 2, after a complete record in row 1, so
// a record that computes nothing cannot show the previous record's figures.
// `expected` lists columns 0..29: "*" not checked, "" no text in the cell.
void TestExcelTable::rowCells_data() {
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("runMessages"); // shown by each of the two runs
    const QString any = QStringLiteral("*");
    const QStringList noDates(9, QStringLiteral("---"));
    const QStringList rest7(7, QString());   // columns 23..29
    const QStringList rest6(6, QString());   // columns 17..22
    const QStringList after23(7, QString()); // columns 23..29

    {
        // Nine working elements of 0.250 mm make the package of 2.25 mm. None has corroded in 366
        // days, so the rate is given as an upper bound: 0.250 mm over 366 days is about 0.249
        // mm/year. The virtual column shows the same figure as a plain number.
        IndicatorRecord r = plateRecord(345678, 10, 250, {15, 7, 1});
        r.setWallThickness(12.3);
        r.setSourceSerialNo(1203);
        r.setNote(QStringLiteral("Узел 7"));
        QTest::newRow("nothing corroded: estimate, plain virtual rate")
            << r
            << (QStringList{"345678", "П", "9(10)", "0.250", "  2.25", "1/07/2015", "0", "  0.00",
                            "0", "Меньше 0.249 (366 дней)", " 0.249", "12.30", "1203", "Узел 7"} +
                noDates + rest7)
            << QStringList{};
    }
    {
        // Initialised and corroded on the same day, so there is no time to divide the 0.10 mm by,
        // and both rates read >44. The one working element is the whole package, hence 100
        // percent. A wall of 0.05 mm counts as not determined, while the next case shows 0.1 mm as
        // a number.
        IndicatorRecord r = plateRecord(12, 2, 100, {14, 3, 5}, {{14, 3, 5}});
        r.setWallThickness(0.05);
        QTest::newRow("corroded on the initialisation day: >44 twice")
            << r
            << (QStringList{"12", "П", "1(2)", "0.100", "  0.10", "5/03/2014", "1", "  0.10", "100",
                            ">44", ">44", "Не определена", "0", ""} +
                QStringList{"5/03/2014"} + QStringList(8, QString()) + rest7)
            << QStringList{};
    }
    {
        // Three of nine elements give 0.30 of 0.90 mm, 33 percent. The real rate is 0.3 mm in
        // three years. The virtual one agrees with taking the fourth element as corroded on
        // TodayDate: 0.4 mm in 4.5 years is 0.089.
        IndicatorRecord r = plate10(700);
        r.setWallThickness(0.1);
        r.setSourceSerialNo(-5);
        QTest::newRow("three corroded of nine, real and virtual rate differ")
            << r
            << (QStringList{"700", "П", "9(10)", "0.100", "  0.90", "1/01/2012", "3", "  0.30",
                            "33", " 0.100", " 0.089", " 0.10", "-5", ""} +
                QStringList{"1/01/2013", "1/01/2014", "1/01/2015"} + QStringList(6, "---") + rest7)
            << QStringList{};
    }
    {
        // Element 2 is intact between two corroded ones. The export still counts two corroded
        // elements and shows their dates, and each run warns with two messages.
        IndicatorRecord r = plateRecord(701, 4, 100, jan1(12), {jan1(13), NoDate, jan1(14)});
        r.setWallThickness(0);
        QTest::newRow("three working elements, element 2 intact")
            << r
            << (QStringList{"701", "П", "3(4)", any, any, any, "2", any, any, any, any,
                            "Не определена", any, any, "1/01/2013", "---", "1/01/2014"} +
                rest6 + after23)
            << QStringList{"Некорректные данные элемента индикации 2", "Имеются пропуски!"};
    }
    {
        // The intact elements follow the corroded one without a gap, so no message is due. The
        // virtual rate agrees with two elements in 4.5 years: 0.2 / 4.5 = 0.044.
        IndicatorRecord r = plateRecord(702, 4, 100, jan1(12), {jan1(13)});
        r.setWallThickness(1234.5);
        QTest::newRow("three working elements, elements 2 and 3 intact")
            << r
            << (QStringList{"702", "П", "3(4)", any, any, any, "1", any, any, " 0.100", " 0.044",
                            "1234.50", any, any, "1/01/2013", "---", "---"} +
                rest6 + after23)
            << QStringList{};
    }
    {
        // The first element has 0.200 mm and each further one 0.100 mm. Four working elements make
        // 0.2 + 3 x 0.1 = 0.50 mm and the two corroded ones 0.30 mm, which is 60 percent, and
        // 0.150 mm/year over two years.
        IndicatorRecord r = plateRecord(703, 5, 0, jan1(12), {jan1(13), jan1(14)});
        r.setMonolithic(1);
        r.setFirstElementThickness(200);
        r.setThicknessStep(100);
        QTest::newRow("monolithic")
            << r
            << (QStringList{"703", "M", "4(5)", "0.200/0.100", "  0.50", "1/01/2012", "2", "  0.30",
                            "60", " 0.150", any, any, any, any, "1/01/2013", "1/01/2014", "---",
                            "---"} +
                QStringList(5, QString()) + after23)
            << QStringList{};
    }
    {
        // Without an initialisation date columns 1..10 stay empty, even though the row above is
        // complete. What comes straight from the record is still shown: wall, analyzer number,
        // note and element dates.
        IndicatorRecord r = plateRecord(704, 10, 100, NoDate, {jan1(13)});
        r.setWallThickness(8);
        r.setSourceSerialNo(77);
        r.setNote(QStringLiteral("без даты"));
        QTest::newRow("no initialisation date: identification only, record columns")
            << r
            << (QStringList{"704", "", "", "", "", "", "", "", "", "", "", " 8.00", "77",
                            "без даты", "1/01/2013"} +
                QStringList(8, "---") + after23)
            << QStringList{};
    }
    {
        // A count of 40 would put dates far past the sheet's 30 columns. The element cells end
        // with column 28, the fifteenth, and column 29 stays empty. The 15 cells listed first, 14
        // dashes and one empty string make up the 30 entries that rowCells asks for.
        IndicatorRecord r = plateRecord(705, 40, 100, jan1(12), {jan1(13)});
        QTest::newRow("damaged element count stays inside the sheet")
            << r
            << (QStringList{"705", "П", "39(40)", "0.100", "", "1/01/2012", "", "", "0", "", "",
                            "Не определена", "0", "", "1/01/2013"} +
                QStringList(14, "---") + QStringList{""})
            << QStringList{"Неверное количество элементов индикации40"};
    }
}

void TestExcelTable::rowCells() {
    QFETCH(IndicatorRecord, record);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, runMessages);
    // A case with a miscounted list must fail here, before expected[c] below reads past its end.
    QCOMPARE(expected.size(), 30);

    fill(*state_, {plate10(1), record});
    ScriptedOperator op;
    const QString name = file(QStringLiteral("t.xml"));
    QCOMPARE(reports::exportTable(*state_, tableOrder(2), name, op, TodayDate),
             reports::ExportResult::Saved);

    const wbtest::Workbook wb = wbtest::readWorkbookFile(name);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    QCOMPARE(wb.maxRow, 2);
    for (int c = 0; c < 30; ++c) {
        if (expected[c] == QLatin1String("*")) continue;
        // Both texts go into one arg() call, so that a percent sign followed by a digit in a cell
        // is not taken for a place marker.
        QVERIFY2(wb.text(2, c) == expected[c],
                 qPrintable(QStringLiteral("column %1: '%2', expected '%3'")
                                .arg(c)
                                .arg(wb.text(2, c), expected[c])));
    }
    // Style 1 on columns 0..22 of the row, none further.
    for (int c = 0; c < 23; ++c)
        QCOMPARE(wb.cell(2, c).style, QStringLiteral("s1"));
    for (int c = 23; c < 30; ++c)
        QVERIFY(wb.cell(2, c).style.isEmpty());

    // Both runs (virtual, then real) show their warnings; the last message
    // is the success notice.
    QStringList texts = op.texts();
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.takeLast(), QStringLiteral("Таблица сохранена в файле ") + name);
    // runMessages holds one run's warnings; the doubled list is the two runs one after the other.
    // The plate10 record in row 1 adds none, as it has no gap.
    QCOMPARE(texts, runMessages + runMessages);
}

void TestExcelTable::workbookLayout() {
    fill(*state_, {plate10(5)});
    ScriptedOperator op;
    const QString name = file(QStringLiteral("layout.xml"));
    QCOMPARE(reports::exportTable(*state_, tableOrder(1), name, op, TodayDate),
             reports::ExportResult::Saved);

    const QByteArray raw = readAll(name);
    QVERIFY(raw.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const wbtest::Workbook wb = wbtest::readWorkbook(raw);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    QCOMPARE(wb.encoding, QStringLiteral("UTF-8"));
    QVERIFY(wb.processingInstructions.contains(
        QStringLiteral("mso-application progid=\"Excel.Sheet\"")));
    QCOMPARE(wb.sheets, 1);
    QCOMPARE(wb.sheetName, QStringLiteral("База данных Corrodat"));
    QCOMPARE(wb.expandedRows, 5000);
    QCOMPARE(wb.expandedColumns, 30);
    QCOMPARE(wb.orientation, QStringLiteral("Landscape"));
    QCOMPARE(wb.paperSize, 8);

    // Heading row: texts and notes on 0..22, style 0 on 0..25.
    for (int c = 0; c < 23; ++c) {
        QCOMPARE(wb.text(0, c), SheetHeadings[c]);
        QCOMPARE(wb.cell(0, c).comment, Comments[c]);
        QVERIFY(!wb.cell(0, c).commentShown);
    }
    // The heading style runs three columns past the last heading, over 23..25, where the cells
    // have no text. Column 26 is the first without it.
    for (int c = 0; c < 26; ++c)
        QCOMPARE(wb.cell(0, c).style, QStringLiteral("s0"));
    for (int c = 23; c < 30; ++c) {
        QVERIFY(wb.text(0, c).isEmpty());
        QVERIFY(wb.cell(0, c).comment.isEmpty());
    }
    QVERIFY(wb.cell(0, 26).style.isEmpty());

    // Widths: pixels at 96 dpi in points.
    QCOMPARE(wb.widthsPt.size(), 23);
    for (int c = 0; c < 23; ++c)
        QCOMPARE(wb.widthsPt.value(c, -1), WidthsPx[c] * 0.75);

    // The four styles; colours of the Windows values $BBGGRR as #RRGGBB.
    QCOMPARE(wb.styles.keys(), (QStringList{"s0", "s1", "s2", "s3"}));
    const auto s0 = wb.styles.value("s0");
    QCOMPARE(s0.value("Font/ss:FontName"), QStringLiteral("Tahoma"));
    QCOMPARE(s0.value("Font/ss:Size"), QStringLiteral("9"));
    QCOMPARE(s0.value("Font/ss:Color"), QStringLiteral("#000080"));
    QCOMPARE(s0.value("Interior/ss:Color"), QStringLiteral("#ACDFDF"));
    QCOMPARE(s0.value("Interior/ss:Pattern"), QStringLiteral("Solid"));
    QCOMPARE(s0.value("Alignment/ss:Horizontal"), QStringLiteral("Center"));
    QCOMPARE(s0.value("Alignment/ss:Vertical"), QStringLiteral("Center"));
    QCOMPARE(s0.value("Alignment/ss:WrapText"), QStringLiteral("1"));
    QVERIFY(!s0.contains("Border.Left/ss:LineStyle"));
    // s1 and s2 share fill, alignment and borders and name no font; the bold checked after the
    // loop tells them apart.
    for (const char* id : {"s1", "s2"}) {
        const auto s = wb.styles.value(id);
        QCOMPARE(s.value("Interior/ss:Color"), QStringLiteral("#ECECA8"));
        QCOMPARE(s.value("Interior/ss:Pattern"), QStringLiteral("Solid"));
        QCOMPARE(s.value("Alignment/ss:Horizontal"), QStringLiteral("Center"));
        QVERIFY(!s.contains("Font/ss:FontName"));
        for (const char* side : {"Left", "Top", "Right", "Bottom"}) {
            QCOMPARE(s.value(QStringLiteral("Border.%1/ss:LineStyle").arg(side)),
                     QStringLiteral("Continuous"));
            QCOMPARE(s.value(QStringLiteral("Border.%1/ss:Weight").arg(side)), QStringLiteral("1"));
        }
    }
    QVERIFY(!wb.styles.value("s1").contains("Font/ss:Bold"));
    QCOMPARE(wb.styles.value("s2").value("Font/ss:Bold"), QStringLiteral("1"));
    QCOMPARE(wb.styles.value("s3").value("Font/ss:FontName"), QStringLiteral("Tahoma"));
    QCOMPARE(wb.styles.value("s3").value("Font/ss:Size"), QStringLiteral("16"));
}

void TestExcelTable::elementColumnsBeyondHeadings() {
    // Fifteen working elements, all corroded: dates go on to column 28.
    QList<RecordDate> dates;
    // Elements 1..11 corrode on the first of February to December 2012, elements 12..15 on the
    // first of January to April 2013. All dates differ, so a shifted column would show.
    for (int m = 2; m <= 12; ++m)
        dates << RecordDate{12, uint8_t(m), 1};
    for (int m = 1; m <= 4; ++m)
        dates << RecordDate{13, uint8_t(m), 1};
    IndicatorRecord r = plateRecord(9, 16, 50, jan1(12));
    for (int k = 1; k <= 15; ++k)
        r.setDates(k, dates[k - 1]);
    r.setDates(16, {0x12, 0x34, 0x56}); // identification bytes, never a date
    fill(*state_, {r});
    ScriptedOperator op;
    const QString name = file(QStringLiteral("e.xml"));
    QCOMPARE(reports::exportTable(*state_, tableOrder(1), name, op, TodayDate),
             reports::ExportResult::Saved);
    const wbtest::Workbook wb = wbtest::readWorkbookFile(name);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    // Element k stands in column 13 + k: element 1 in 14, element 15 in 28. The month is padded to
    // two digits and the day is not, as in 1/04/2013.
    for (int k = 1; k <= 15; ++k)
        QCOMPARE(wb.text(1, 13 + k), QStringLiteral("%1/%2/20%3")
                                         .arg(dates[k - 1].day)
                                         .arg(dates[k - 1].month, 2, 10, QLatin1Char('0'))
                                         .arg(dates[k - 1].year));
    QCOMPARE(wb.text(1, 28), QStringLiteral("1/04/2013"));
    // Column 29 would belong to element 16. The check asks for the cell itself, which is stricter
    // than asking for an empty text.
    QVERIFY(!wb.cells.contains({1, 29}));
    QVERIFY(wb.text(0, 23).isEmpty()); // no heading for columns 23 and up
    // Every element corroded: no virtual element, both rates alike.
    QCOMPARE(wb.text(1, 9), QStringLiteral(" 0.600"));
    // Fifteen times 0.050 mm is 0.75 mm, reached in the 456 days from 1 January 2012 to 1 April
    // 2013, which makes 0.600 mm/year.
    QCOMPARE(wb.text(1, 10), QStringLiteral(" 0.600"));
    QCOMPARE(wb.maxColumn, 28);
}

void TestExcelTable::emptyRowEndsTheExport() {
    fill(*state_, {plate10(10), plate10(20), plate10(30)});
    ScriptedOperator op;
    const QString name = file(QStringLiteral("gap.xml"));
    // The 0 stands for an empty table row. The export stops there and does not skip it, so slot 3
    // with Id 30 is not written although it is in use.
    QCOMPARE(reports::exportTable(*state_, {1, 2, 0, 3}, name, op, TodayDate),
             reports::ExportResult::Saved);
    const wbtest::Workbook wb = wbtest::readWorkbookFile(name);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    QCOMPARE(wb.rowElements, 3); // heading and two data rows
    QCOMPARE(wb.text(1, 0), QStringLiteral("10"));
    QCOMPARE(wb.text(2, 0), QStringLiteral("20"));
    // Row 3 would hold the record if the gap were closed up, row 4 if it were kept as a blank
    // line.
    QVERIFY(!wb.cells.contains({3, 0}));
    QVERIFY(!wb.cells.contains({4, 0}));
}

void TestExcelTable::fullDatabaseGives4999Rows() {
    // Ids falling with the slot number: the table's order is the reverse of
    // the slots', so table row 5000 shows slot 1.
    QList<IndicatorRecord> records;
    for (int s = 1; s <= 5000; ++s)
        records << plate10(uint32_t(200000 - s));
    fill(*state_, records);
    // fillTable orders the rows by Id, and the exportTable overload without a list of slots takes
    // its order from this table.
    state_->table.fillTable(state_->db);
    ScriptedOperator op;
    const QString name = file(QStringLiteral("full.xml"));
    QCOMPARE(reports::exportTable(*state_, name, op, TodayDate), reports::ExportResult::Saved);
    const wbtest::Workbook wb = wbtest::readWorkbookFile(name);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    // The heading takes one of the 5000 rows, which leaves 4999 for records: Id 199998 of slot 2
    // is the last, and 199999 of slot 1 has no room.
    QCOMPARE(wb.rowElements, 5000);
    QCOMPARE(wb.maxRow, 4999);
    QCOMPARE(wb.text(1, 0), QStringLiteral("195000"));
    QCOMPARE(wb.text(2, 0), QStringLiteral("195001"));
    QCOMPARE(wb.text(4999, 0), QStringLiteral("199998"));
    for (auto it = wb.cells.cbegin(); it != wb.cells.cend(); ++it)
        QVERIFY(it.value().text != QStringLiteral("199999"));
    QCOMPARE(op.texts(), QStringList{QStringLiteral("Таблица сохранена в файле ") + name});
}

void TestExcelTable::tableOrderAndCurrentRecord() {
    // Slots 1..3 hold Ids 700, 12, 345678; slot 4 is free, slot 5 holds 9.
    fill(*state_, {plate10(700), plate10(12), plate10(345678), IndicatorRecord(), plate10(9)});
    state_->table.fillTable(state_->db);
    state_->table.currentRecord = 3;
    ScriptedOperator op;
    const QString name = file(QStringLiteral("order.xml"));
    QCOMPARE(reports::exportTable(*state_, name, op, TodayDate), reports::ExportResult::Saved);
    const wbtest::Workbook wb = wbtest::readWorkbookFile(name);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    // The empty record in slot 4 takes no table row, which leaves four of the five slots, in
    // rising order of Id.
    QCOMPARE(wb.maxRow, 4);
    const QStringList ids{wb.text(1, 0), wb.text(2, 0), wb.text(3, 0), wb.text(4, 0)};
    QCOMPARE(ids, (QStringList{"9", "12", "700", "345678"}));
    QCOMPARE(state_->table.currentRecord, 3);

    // The table as shown: sorted by the user, narrowed by the filter.
    state_->table.sortBy(1, Qt::DescendingOrder);
    // Of the Ids only 700 and 345678 contain a 7, and the falling sort puts the larger one first.
    state_->table.setFilter(QStringLiteral("7"));
    const QString shown = file(QStringLiteral("shown.xml"));
    QCOMPARE(reports::exportTable(*state_, shown, op, TodayDate), reports::ExportResult::Saved);
    const wbtest::Workbook sorted = wbtest::readWorkbookFile(shown);
    QCOMPARE(sorted.maxRow, 2);
    QCOMPARE((QStringList{sorted.text(1, 0), sorted.text(2, 0)}), (QStringList{"345678", "700"}));

    // Before the table was first filled it shows no rows: only the heading.
    AppState fresh;
    // The record is in the database, but fillTable is not called on this state. The export still
    // succeeds, with the heading and the column widths alone.
    fresh.db.slot(1) = plate10(1);
    fresh.db.dbLoaded = true;
    const QString empty = file(QStringLiteral("empty.xml"));
    QCOMPARE(reports::exportTable(fresh, empty, op, TodayDate), reports::ExportResult::Saved);
    const wbtest::Workbook none = wbtest::readWorkbookFile(empty);
    QCOMPARE(none.rowElements, 1);
    QCOMPARE(none.widthsPt.size(), 23);
}

void TestExcelTable::virtualOptionUnchanged_data() {
    QTest::addColumn<bool>("option");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestExcelTable::virtualOptionUnchanged() {
    QFETCH(bool, option);
    // The export computes a virtual and a real run, so whichever value the option had must be back
    // in place when it returns.
    state_->settings.flagVirtualSpeed = option;
    fill(*state_, {plate10(1)});
    ScriptedOperator op;
    const QString name = file(QStringLiteral("v.xml"));
    QCOMPARE(reports::exportTable(*state_, tableOrder(1), name, op, TodayDate),
             reports::ExportResult::Saved);
    QCOMPARE(state_->settings.flagVirtualSpeed, option);
    // The columns do not depend on the option.
    const wbtest::Workbook wb = wbtest::readWorkbookFile(name);
    QCOMPARE(wb.text(1, 9), QStringLiteral(" 0.100"));
    QCOMPARE(wb.text(1, 10), QStringLiteral(" 0.089"));
    QCOMPARE(wb.text(1, 6), QStringLiteral("3"));
}

void TestExcelTable::noteRoundTrip_data() {
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");
    // The sequence ]]> may not stand unescaped in XML text, and &amp; in the note must come back
    // as these five characters and not as a single ampersand.
    QTest::newRow("markup characters") << QStringLiteral("<b>A & B</b> \"q\" 'a' ]]> &amp;")
                                       << QStringLiteral("<b>A & B</b> \"q\" 'a' ]]> &amp;");
    // XML readers turn a bare CR or a CR LF into LF, so these line breaks come back only if CR is
    // written as a character reference.
    QTest::newRow("tab, line breaks, Cyrillic")
        << QStringLiteral("Труба\tДу 300\r\nучасток №2\rконец\n")
        << QStringLiteral("Труба\tДу 300\r\nучасток №2\rконец\n");
    // The literals are split after each escape because a hex escape takes in all hex digits that
    // follow: \x01b would be read as one character. 0x7f is allowed in XML 1.0 and stays.
    QTest::newRow("control characters XML cannot carry are dropped")
        << QString::fromUtf8("a\x01"
                             "b\x08"
                             "c\x0b"
                             "d\x0c"
                             "e\x1f"
                             "f\x7f"
                             "g")
        << QString::fromUtf8("abcdef\x7f"
                             "g");
    // XML 1.0 excludes U+FFFE and U+FFFF. The four-byte character lies beyond them, is held in
    // QString as two surrogates and must come through as a pair.
    QTest::newRow("noncharacter dropped, astral kept")
        << QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) +
               QString::fromUtf8("y\xF0\x9F\x94\xA7z")
        << QString::fromUtf8("xy\xF0\x9F\x94\xA7z");
    QTest::newRow("spaces kept") << QStringLiteral("  два  пробела  ")
                                 << QStringLiteral("  два  пробела  ");
}

void TestExcelTable::noteRoundTrip() {
    QFETCH(QString, note);
    QFETCH(QString, expected);
    IndicatorRecord r = plate10(42);
    r.setNote(note);
    QCOMPARE(r.note(), note); // the record holds it as given
    fill(*state_, {r});
    ScriptedOperator op;
    const QString name = file(QStringLiteral("n.xml"));
    QCOMPARE(reports::exportTable(*state_, tableOrder(1), name, op, TodayDate),
             reports::ExportResult::Saved);
    const wbtest::Workbook wb = wbtest::readWorkbookFile(name);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    QCOMPARE(wb.text(1, 13), expected);
    QCOMPARE(wb.text(1, 0), QStringLiteral("42")); // the rest of the row is intact
    QCOMPARE(wb.text(1, 14), QStringLiteral("1/01/2013"));
}

void TestExcelTable::xmlSafeText_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << QStringLiteral("abc Жук") << QStringLiteral("abc Жук");
    // QString stores U+1F527 as 0xD83D followed by 0xDD27. Either half alone is no character and
    // is dropped, while the text beside it stays.
    QTest::newRow("lone high surrogate")
        << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") << QStringLiteral("ab");
    QTest::newRow("lone low surrogate")
        << QStringLiteral("a") + QChar(0xDD27) << QStringLiteral("a");
    QTest::newRow("reversed pair") << QString(QChar(0xDD27)) + QChar(0xD83D) << QString();
    QTest::newRow("pair") << QString::fromUtf8("\xF0\x9F\x94\xA7")
                          << QString::fromUtf8("\xF0\x9F\x94\xA7");
    QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("z") << QStringLiteral("z");
    QTest::newRow("kept whitespace") << QStringLiteral("\t\n\r") << QStringLiteral("\t\n\r");
}

void TestExcelTable::xmlSafeText() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(xmlss::xmlSafeText(in), out);

    // Written by the workbook writer, any such text reads back as the safe form.
    xmlss::Workbook book;
    // The prefixes S and c keep the sheet name and the note from being empty when the whole input
    // is dropped, as with the reversed pair.
    book.sheets.emplace_back(QStringLiteral("S") + in, 2, 2);
    book.sheets.back().setText(0, 0, in);
    book.sheets.back().setComment(0, 1, QStringLiteral("c") + in, true);
    const QString name = file(QStringLiteral("s.xml"));
    QString error;
    QVERIFY2(book.save(name, &error), qPrintable(error));
    const wbtest::Workbook wb = wbtest::readWorkbookFile(name);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    QCOMPARE(wb.sheetName, QStringLiteral("S") + out);
    QCOMPARE(wb.text(0, 0), out);
    QCOMPARE(wb.cell(0, 1).comment, QStringLiteral("c") + out);
    QVERIFY(wb.cell(0, 1).commentShown);
}

void TestExcelTable::notLoadedWritesNothing() {
    fill(*state_, {plate10(1)});
    // fill sets the flag, so it has to be cleared after that call.
    state_->db.dbLoaded = false;
    ScriptedOperator op;
    const QString name = file(QStringLiteral("no.xml"));
    QCOMPARE(reports::exportTable(*state_, tableOrder(1), name, op, TodayDate),
             reports::ExportResult::NotLoaded);
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].text,
             QStringLiteral("База данных не загружена. Формирование таблицы невозможно."));
    QCOMPARE(op.messages[0].kind, int(msg::Warning));
    QCOMPARE(op.messages[0].buttons, int(msg::Ok));
    QVERIFY(entries(dir_->path()).isEmpty());
}

void TestExcelTable::missingFolderLeavesNoFile() {
    fill(*state_, {plate10(1)});
    ScriptedOperator op;
    // file() only joins the path and creates nothing, so the folder does not exist when the export
    // tries to write there.
    const QString name = file(QStringLiteral("missing/t.xml"));
    QCOMPARE(reports::exportTable(*state_, tableOrder(1), name, op, TodayDate),
             reports::ExportResult::Failed);
    QVERIFY(!QFile::exists(name));
    QVERIFY(entries(dir_->path()).isEmpty());
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].kind, int(msg::Error));
    QVERIFY2(
        op.messages[0].text.startsWith(QStringLiteral("Не удалось сохранить таблицу в файле ") +
                                       name + QStringLiteral(".$Причина: ")),
        qPrintable(op.messages[0].text));
    // The reason follows the file name.
    QVERIFY(op.messages[0].text.size() > op.messages[0].text.indexOf(QLatin1Char('$')) + 1);
}

void TestExcelTable::failedWriteKeepsExistingFile_data() {
    QTest::addColumn<qint64>("limit"); // bytes; -1: one byte short of the whole file
    // Each limit must lie below the size of the 500-row workbook, otherwise no write would fail
    // and the export would return Saved.
    QTest::newRow("inside the first chunk") << qint64(32 * 1024);
    QTest::newRow("after three chunks") << qint64(200 * 1024);
    QTest::newRow("one byte short") << qint64(-1);
}

void TestExcelTable::failedWriteKeepsExistingFile() {
#ifdef Q_OS_UNIX
    // A file size limit makes the writes fail part-way through the workbook,
    // as a full disk would, with part of it written already.
    QFETCH(qint64, limit);
    QList<IndicatorRecord> records;
    for (int i = 1; i <= 500; ++i)
        records << plate10(uint32_t(i));
    fill(*state_, records);
    // The full size is not known in advance, so the same table is exported once without a limit
    // and measured. This counts on the second export having the same length. The trial file is
    // removed so that it does not show in the folder listing at the end.
    if (limit < 0) {
        ScriptedOperator quiet;
        const QString whole = file(QStringLiteral("whole.xml"));
        QCOMPARE(reports::exportTable(*state_, tableOrder(500), whole, quiet, TodayDate),
                 reports::ExportResult::Saved);
        limit = QFileInfo(whole).size() - 1;
        QVERIFY(QFile::remove(whole));
    }
    const QString name = file(QStringLiteral("old.xml"));
    {
        // The inner scope closes the file and so flushes it before the export turns to the same
        // name.
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("previous workbook");
    }
    ScriptedOperator op;
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with an error that the export can report.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = rlim_t(limit);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const reports::ExportResult result =
        reports::exportTable(*state_, tableOrder(500), name, op, TodayDate);
    // Limit and signal handling hold for the whole process. They are restored before the next
    // check, because a failing QCOMPARE returns from the function at once.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(result, reports::ExportResult::Failed);
    QCOMPARE(readAll(name), QByteArray("previous workbook"));
    QCOMPARE(entries(dir_->path()), QStringList{QStringLiteral("old.xml")});
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].kind, int(msg::Error));
    QVERIFY(op.messages[0].text.contains(name));
#else
    QSKIP("needs a POSIX file size limit to make the writes fail");
#endif
}

void TestExcelTable::successReportedAfterFileComplete() {
    fill(*state_, {plate10(1), plate10(2)});
    WatchingOperator op;
    op.fileName = file(QStringLiteral("done.xml"));
    QCOMPARE(reports::exportTable(*state_, tableOrder(2), op.fileName, op, TodayDate),
             reports::ExportResult::Saved);
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].text, QStringLiteral("Таблица сохранена в файле ") + op.fileName);
    QCOMPARE(op.messages[0].kind, int(msg::Information));
    QCOMPARE(op.messages[0].buttons, int(msg::Ok));
    // No file of this name existed before, so true means that the whole workbook was in place
    // before the user was told.
    QCOMPARE(op.fileCompleteAtMessage, QList<bool>{true});
    QCOMPARE(entries(dir_->path()), QStringList{QStringLiteral("done.xml")});
}

// Defines main with a QCoreApplication, so no display is needed. The .moc include below is there
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestExcelTable)
#include "tst_exceltable.moc"
