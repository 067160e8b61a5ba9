// SPDX-License-Identifier: MIT
#include "analysis/dates.h"
#include "analysis/maintable.h"
#include "database/indicatordb.h"
#include "scriptedoperator.h"

#include "recordbuilder.h"
#include <QRandomGenerator>

#include <QtTest>

#include <algorithm>
#include <limits>
#include <random>

// These tests pin down how MainTable turns the slots of an IndicatorDb into numbered rows of text:
// row order, cell texts, row colours, popup choice, sorting, filtering, the current record and
// column widths. A typical test writes records into slots by number, calls fillTable() and then
// queries the table by row, with rowIndex() leading back from a row to its slot. Rows and slots
// both count from 1, and 0 stands for the title row or for no slot. Sort column, filter and
// current record live in the table and must outlast a refill. Selection tests also pass a
// ScriptedOperator, whose last status text they compare.
Q_DECLARE_METATYPE(RowColour)
Q_DECLARE_METATYPE(IndicatorRecord)

namespace {

// The cell tests below rely on what such a record starts with: start date 1/01/2012, no wall
// thickness, no analyzer and an empty note. The numbers in corroded are element numbers counted
// from 1; date entry 0 belongs to the start.
IndicatorRecord makeRecord(uint32_t id, int n, const QList<int>& corroded = {}) {
    return initialisedRecord(id, n, corroded);
}

// One leading space, then the Id right-aligned to six places: 30 gives five spaces and "30", while
// 1234567 is wider than the field and follows the single space unpadded.
QString idCell(uint32_t id) {
    return QStringLiteral(" %1").arg(id, 6);
}

} // namespace

// Qt Test runs the private slots as test functions in the order declared here. A slot whose name
// ends in _data is not a test itself: it supplies the rows for the function of the same name,
// which then runs once per row with a fresh database and table.
class TestMainTable : public QObject {
    Q_OBJECT
private slots:
    void emptyDatabase();
    void rowOrder_data();
    void rowOrder();
    void sortMatchesTextOrder();
    void wearAndColour_data();
    void wearAndColour();
    void cellTexts_data();
    void cellTexts();
    void dateAndIdCellsForAnyBytes();
    void freedSlotsLeaveTheTable();
    void popupChoice();
    void selectionAndClickTexts();
    void currentRecordSurvivesRefill();
    void sortByColumn_data();
    void sortByColumn();
    void headingClicksCycle();
    void sortSurvivesRefill();
    void filterRows_data();
    void filterRows();
    void currentRecordFollowsFilter();
    void columnHint_data();
    void columnHint();
    void layoutColumns_data();
    void layoutColumns();
};

void TestMainTable::emptyDatabase() {
    IndicatorDb db;
    MainTable t;
    // Before the first fill not even the rows are numbered.
    QVERIFY(t.cell(1, 0).isEmpty());
    t.fillTable(db);
    QCOMPARE(t.filledRows(), 0);
    // Column 0 is numbered for the whole grid even when no record exists, so an empty row is
    // recognised by its other cells, by slot 0 and by the background colour, not by column 0.
    for (int row = 1; row <= MainTable::RowCount; ++row) {
        QCOMPARE(t.cell(row, 0), QStringLiteral(" ") + QString::number(row));
        for (int c = 1; c < MainTable::ColumnCount; ++c)
            QVERIFY(t.cell(row, c).isEmpty());
        QCOMPARE(t.rowIndex(row), 0);
        QCOMPARE(t.rowColour(db, row), RowColour::Back);
    }
    // The loop takes its bounds from RowCount; these literal checks tie the table to exactly 5000
    // rows, with row 5001 giving an empty text.
    QCOMPARE(t.cell(1, 0), QStringLiteral(" 1"));
    QCOMPARE(t.cell(5000, 0), QStringLiteral(" 5000"));
    QVERIFY(t.cell(5001, 0).isEmpty());
}

void TestMainTable::rowOrder_data() {
    // Each list is read in the order of the Ids, so the second number is the slot of Id 12, which
    // must come out in row 1 whichever slot it has.
    QTest::addColumn<QList<int>>("slotNumbers"); // slots of Ids 700, 12, 345678
    QTest::newRow("ascending slots") << QList<int>{1, 2, 3};
    QTest::newRow("reversed slots") << QList<int>{4999, 17, 3};
    QTest::newRow("spread") << QList<int>{2500, 5000, 1};
}

void TestMainTable::rowOrder() {
    QFETCH(QList<int>, slotNumbers);
    IndicatorDb db;
    const uint32_t ids[3] = {700, 12, 345678};
    for (int i = 0; i < 3; ++i)
        db.slot(slotNumbers[i]) = makeRecord(ids[i], 5);
    MainTable t;
    t.fillTable(db);
    QCOMPARE(t.filledRows(), 3);
    QCOMPARE(t.cell(1, 1), QStringLiteral("     12"));
    QCOMPARE(t.cell(2, 1), QStringLiteral("    700"));
    QCOMPARE(t.cell(3, 1), QStringLiteral(" 345678"));
    // The expected slots follow Id order 12, 700, 345678, hence the indices 1, 0, 2. With the
    // reversed slots, row 1 must lead to slot 17, row 2 to 4999 and row 3 to 3.
    QCOMPARE(t.rowIndex(1), slotNumbers[1]);
    QCOMPARE(t.rowIndex(2), slotNumbers[0]);
    QCOMPARE(t.rowIndex(3), slotNumbers[2]);
    QCOMPARE(t.rowIndex(4), 0);
    QVERIFY(t.cell(4, 1).isEmpty());
    QCOMPARE(t.cell(4, 0), QStringLiteral(" 4"));
}

// The rows must come in the order of the key texts themselves, Ids of more
// than six digits and repeated Ids included.
void TestMainTable::sortMatchesTextOrder() {
    // Neighbours such as 123456, 1234567 and 123457 are where text and number order part: as text
    // 1234567 comes before 123457, because the sixth characters are 6 and 7.
    QList<uint32_t> ids = {1,       9,       10,      99,       99999,       100000, 100001,
                           123456,  123457,  1234567, 1234560,  12345,       123450, 1234500,
                           999999,  1000000, 9999999, 16777215, 4294967295u, 65536,  70000,
                           2000000, 200000,  20000,   1000,     1000001};
    // Fixed seeds here and in the shuffle make the Ids and their slots repeat from run to run, so
    // a failing row can be reproduced.
    QRandomGenerator rng(12345);
    while (ids.size() < 4000) {
        // Mostly analyzer-sized Ids, some larger.
        const uint32_t bound = (ids.size() % 5 == 0) ? 0xFFFFFFFFu : 16777216u;
        // bounded() excludes its upper limit, so the result runs from 1 to bound - 1. An Id of 0
        // must not occur, as it marks a free slot.
        ids.append(1 + rng.bounded(bound - 1));
    }
    IndicatorDb db;
    QList<int> freeSlots;
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        freeSlots.append(s);
    std::shuffle(freeSlots.begin(), freeSlots.end(), std::mt19937(7));
    int next = 0;
    for (uint32_t id : ids)
        db.slot(freeSlots[next++]).setId(id);
    // The same Id in slots whose texts order differently from their numbers.
    for (int s : {9, 10, 100, 5000, 999})
        db.slot(s).setId(424242);
    // As texts these slots order 1000, 11, 2. The Id 1234567 is also in the list above, so a
    // further slot may share it. These writes can overwrite slots already filled, which is why the
    // expected keys are gathered from the database afterwards and not from ids.
    for (int s : {2, 11, 1000})
        db.slot(s).setId(1234567);

    // This is the reference result: each occupied slot gives the key "Id-slot" with the Id padded
    // to six places. The slot number is carried along so that it need not be parsed back out of
    // the text.
    QList<QPair<QString, int>> keys;
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        if (db.slot(s).id() != 0)
            keys.append({QStringLiteral("%1-%2").arg(db.slot(s).id(), 6).arg(s), s});
    // QString compares by character code here, without a locale. The hyphen sorts before the
    // digits, so "123456-..." precedes "1234567-...", and for equal Ids the slot text decides: 10,
    // 100, 5000, 9, 999.
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    MainTable t;
    t.fillTable(db);
    QCOMPARE(t.filledRows(), keys.size());
    for (int k = 0; k < keys.size(); ++k)
        QVERIFY2(
            t.rowIndex(k + 1) == keys[k].second,
            qPrintable(QStringLiteral("row %1: expected key %2").arg(k + 1).arg(keys[k].first)));
}

void TestMainTable::wearAndColour_data() {
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<QString>("wearCell");
    QTest::addColumn<RowColour>("colour");

    // The percentage is the number of corroded elements over N - 1, so two of N = 5 give 2/4 = 50
    // % and four already give 100 %.
    QTest::newRow("N=5, elements 1-2: partial")
        << makeRecord(100, 5, {1, 2}) << QStringLiteral(" П 50 %") << RowColour::Norm;
    QTest::newRow("N=5, elements 1-4: full")
        << makeRecord(100, 5, {1, 2, 3, 4}) << QStringLiteral(" П 100 %") << RowColour::All;
    QTest::newRow("N=5, none: zero wear")
        << makeRecord(100, 5) << QStringLiteral(" П 0 %") << RowColour::New;
    // Only the letter in front of the percentage changes for a monolithic indicator; count and
    // colour are those of the first row.
    IndicatorRecord mono = makeRecord(100, 5, {1, 2});
    mono.setMonolithic(1);
    QTest::newRow("monolithic") << mono << QStringLiteral(" М 50 %") << RowColour::Norm;
    // 1/8 is 12.5 %, exactly between two whole numbers. Rounding half up would show 13, so this
    // row fixes rounding to the even neighbour, 12.
    QTest::newRow("N=9, one of 8: half rounds to even")
        << makeRecord(100, 9, {1}) << QStringLiteral(" П 12 %") << RowColour::Norm;
    // Elements must corrode in sequence. A gap turns the row to the error colour, yet the dated
    // element still counts: 1/4 = 25 %.
    QTest::newRow("N=5, element 2 without element 1: hole")
        << makeRecord(100, 5, {2}) << QStringLiteral(" П 25 %") << RowColour::Err;

    // The start is 1/01/2012 and element 1 is dated one day earlier, 31/12/2011. The order of the
    // elements is fine, so the colour can only come from the comparison with the start date.
    IndicatorRecord beforeStart = makeRecord(100, 5, {1});
    beforeStart.setDates(1, {11, 12, 31});
    QTest::newRow("date before the start")
        << beforeStart << QStringLiteral(" П 25 %") << RowColour::Err;
    IndicatorRecord early = makeRecord(100, 5, {1});
    // The start moves to 1/01/2007 so that the element date lies after it and only the lower limit
    // of day 2920 can cause the error. Counting from 1/01/2000 as day 0, 1/01/2007 is day 2557 and
    // 29/12/2007 is 362 days later, day 2919.
    early.setInitDate({7, 1, 1});
    early.setDates(0, {7, 1, 1});
    early.setDates(1, {7, 12, 29}); // day 2919; day 2920 is 30/12/2007
    QTest::newRow("date before day 2920") << early << QStringLiteral(" П 25 %") << RowColour::Err;
    IndicatorRecord sameDay = makeRecord(100, 5, {1});
    // Equal to the start date, so an element date must be strictly later than the start to pass.
    sameDay.setDates(1, {12, 1, 1});
    QTest::newRow("corroded on the start day")
        << sameDay << QStringLiteral(" П 25 %") << RowColour::Err;

    // Without a start date there is nothing to compare the element dates with. The row is then
    // judged by the sequence of elements and the wear alone, and the next case shows that a gap is
    // still an error.
    IndicatorRecord noStart = makeRecord(100, 5, {1, 2});
    noStart.setInitDate({});
    noStart.setDates(0, {});
    QTest::newRow("no start date, ordered: by wear")
        << noStart << QStringLiteral(" П 50 %") << RowColour::Norm;
    IndicatorRecord noStartHole = makeRecord(100, 5, {1, 3});
    noStartHole.setInitDate({});
    QTest::newRow("no start date with a hole")
        << noStartHole << QStringLiteral(" П 50 %") << RowColour::Err;

    // Two elements are dated, but a record with manufacture year 0 shows 0 % instead of 50 % and
    // takes the colour of an empty row, although its row is still filled.
    IndicatorRecord unmade = makeRecord(100, 5, {1, 2});
    unmade.setMadeYear(0);
    QTest::newRow("no manufacture date: empty-row colour, nothing counted")
        << unmade << QStringLiteral(" П 0 %") << RowColour::Back;

    // Entry 16 holds the page's identification bytes (70000 = 01 11 70).
    IndicatorRecord n16 = makeRecord(70000, 16, {1, 2, 3, 4, 5, 6, 7});
    // 7 of 15 is 46.7 %, shown as 47. If entry 16 were counted as a date the cell would read 8/15,
    // or 53 %.
    n16.setDates(16, {0x01, 0x11, 0x70});
    QTest::newRow("N=16, Id 70000: entry 16 is no date")
        << n16 << QStringLiteral(" П 47 %") << RowColour::Norm;
    IndicatorRecord n16full =
        makeRecord(70000, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // 15 of 15 is 100 %. One more counted entry would give 107 % and no longer the full colour.
    n16full.setDates(16, {0x01, 0x11, 0x70});
    QTest::newRow("N=16, all 15 corroded: full")
        << n16full << QStringLiteral(" П 100 %") << RowColour::All;
    IndicatorRecord big = makeRecord(100, 40, {1, 2, 3});
    // 3 of 39 is 7.7 %, shown as 8. Counting entry 16 would make it 4 of 39, or 10 %, and would
    // also leave a gap after element 3.
    big.setDates(16, {0x01, 0x11, 0x70});
    QTest::newRow("N=40: no date beyond entry 15 is read")
        << big << QStringLiteral(" П 8 %") << RowColour::Norm;

    // With N = 1 the divisor N - 1 is zero, so no percentage can be formed and the cell stays
    // wholly empty, without even the letter.
    QTest::newRow("one element: no percentage, error colour")
        << makeRecord(100, 1, {1}) << QString() << RowColour::Err;
    QTest::newRow("no elements: empty cell") << makeRecord(100, 0) << QString() << RowColour::New;
    // Element N lies outside the N - 1 that make up 100 %: 5/4 gives 125 %. The value is shown as
    // it is, not capped, and the colour marks the error.
    QTest::newRow("element N dated: above 100, error colour")
        << makeRecord(100, 5, {1, 2, 3, 4, 5}) << QStringLiteral(" П 125 %") << RowColour::Err;
}

void TestMainTable::wearAndColour() {
    QFETCH(IndicatorRecord, record);
    QFETCH(QString, wearCell);
    QFETCH(RowColour, colour);
    IndicatorDb db;
    db.slot(42) = record;
    MainTable t;
    t.fillTable(db);
    // The record sits alone in slot 42, so it must land in row 1; the checks after this one depend
    // on that.
    QCOMPARE(t.rowIndex(1), 42);
    QCOMPARE(t.cell(1, 3), wearCell);
    QCOMPARE(t.rowColour(db, 1), colour);
}

void TestMainTable::cellTexts_data() {
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    IndicatorRecord r = makeRecord(12, 5);
    QTest::newRow("Id") << r << 1 << QStringLiteral("     12");
    QTest::newRow("no wall thickness") << r << 4 << QStringLiteral(" Не определена");
    QTest::newRow("no analyzer") << r << 5 << QStringLiteral("   -");
    QTest::newRow("empty note") << r << 6 << QStringLiteral(" ");
    QTest::newRow("date 1/01/2012") << r << 2 << QStringLiteral(" 1/01/2012");

    IndicatorRecord r2 = makeRecord(1234567, 5);
    r2.setInitDate({12, 3, 5});
    r2.setWallThickness(8);
    r2.setSourceSerialNo(1234);
    r2.setNote(QStringLiteral("Участок 3"));
    QTest::newRow("long Id is not padded") << r2 << 1 << QStringLiteral(" 1234567");
    QTest::newRow("date 5/03/2012") << r2 << 2 << QStringLiteral(" 5/03/2012");
    QTest::newRow("wall 8") << r2 << 4 << QStringLiteral(" 8.00");
    QTest::newRow("analyzer 1234") << r2 << 5 << QStringLiteral("  1234");
    QTest::newRow("note") << r2 << 6 << QStringLiteral(" Участок 3");

    // A wall thickness that is not a number of at least 0.1 mm is none.
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, both infinities and 0.05 must read as undefined, like a wall never entered. The next
    // case, 0.1, is the smallest value shown as a number, so the limit itself is included.
    for (const double wall : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.05}) {
        IndicatorRecord w = r2;
        w.setWallThickness(wall);
        QTest::newRow(qPrintable(QStringLiteral("wall %1").arg(wall)))
            << w << 4 << QStringLiteral(" Не определена");
    }
    IndicatorRecord thin = r2;
    thin.setWallThickness(0.1);
    QTest::newRow("wall 0.1") << thin << 4 << QStringLiteral(" 0.10");

    IndicatorRecord r3 = makeRecord(5, 5);
    r3.setWallThickness(12.5);
    QTest::newRow("wall 12.5") << r3 << 4 << QStringLiteral(" 12.50");
    // Taken as typed, but a negative wall is no wall.
    r3.setWallThickness(-0.5);
    QTest::newRow("negative wall") << r3 << 4 << QStringLiteral(" Не определена");
}

void TestMainTable::cellTexts() {
    QFETCH(IndicatorRecord, record);
    QFETCH(int, column);
    QFETCH(QString, text);
    IndicatorDb db;
    db.slot(7) = record;
    MainTable t;
    t.fillTable(db);
    QCOMPARE(t.cell(1, column), text);
}

// The table builds its date and Id cells itself (speed); they must read as
// the shared date text and the padded number for every byte value.
void TestMainTable::dateAndIdCellsForAnyBytes() {
    IndicatorRecord r;
    // Month and day take all 256 byte values, so impossible dates such as month 0 or day 255 are
    // covered along with real ones.
    for (int year : {0, 12, 99, 255})
        for (int month = 0; month <= 255; ++month)
            for (int day = 0; day <= 255; ++day) {
                const RecordDate d{uint8_t(year), uint8_t(month), uint8_t(day)};
                r.setInitDate(d);
                const QString expected = QStringLiteral(" ") + dateText(d);
                // rowTexts() leaves out the row number, so index 0 is table column 1 (the Id) and
                // index 1 is column 2 (the date). The plain comparison keeps the 262144 passes
                // light, with a message built only on a mismatch.
                if (MainTable::rowTexts(r)[1] != expected) QFAIL(qPrintable(expected));
            }
    for (uint32_t id : {1u, 9u, 10u, 99999u, 100000u, 999999u, 1000000u, 4294967295u}) {
        r.setId(id);
        QCOMPARE(MainTable::rowTexts(r)[0], QStringLiteral(" %1").arg(id, 6));
    }
}

// Freed slots (Id 0) are not shown; rows close up and the rows beyond are
// empty again.
void TestMainTable::freedSlotsLeaveTheTable() {
    IndicatorDb db;
    for (int s = 1; s <= 4; ++s)
        db.slot(s) = makeRecord(uint32_t(s * 10), 5);
    MainTable t;
    t.fillTable(db);
    QCOMPARE(t.filledRows(), 4);
    // Slot 2 holds Id 20 in row 2. Once it is freed and the table refilled, Id 30 from slot 3
    // moves up into row 2, and row 4 must lose its old text, slot and colour.
    db.slot(2).setId(0);
    db.slot(2).setMadeYear(0);
    t.fillTable(db);
    QCOMPARE(t.filledRows(), 3);
    QCOMPARE(t.cell(2, 1), idCell(30));
    QVERIFY(t.cell(4, 1).isEmpty());
    QCOMPARE(t.rowIndex(4), 0);
    QCOMPARE(t.rowColour(db, 4), RowColour::Back);
}

void TestMainTable::popupChoice() {
    IndicatorDb db;
    for (int s = 1; s <= 5; ++s)
        db.slot(s) = makeRecord(uint32_t(100 + s), 5);
    // A record downloaded without an initialisation date.
    db.slot(6) = makeRecord(200, 5);
    db.slot(6).setInitDate({});
    // Slots 1 and 2 deleted: Id and manufacture year cleared, dates left.
    for (int s : {1, 2}) {
        db.slot(s).setId(0);
        db.slot(s).setMadeYear(0);
    }
    MainTable t;
    t.fillTable(db);
    // popupFor() takes a row, not a slot. After the two deletions the rows hold Ids 103, 104, 105
    // and 200, and only a row whose record has an initialisation date gets the record popup; every
    // other row checked here offers loading.
    QCOMPARE(t.popupFor(db, 0), TablePopup::Load); // title row
    QCOMPARE(t.rowIndex(1), 3);
    QCOMPARE(t.popupFor(db, 1), TablePopup::Record);
    QCOMPARE(t.popupFor(db, 3), TablePopup::Record);
    QCOMPARE(t.popupFor(db, 4), TablePopup::Load); // Id 200, no initialisation date
    QCOMPARE(t.popupFor(db, 5), TablePopup::Load); // below the last record
    QCOMPARE(t.popupFor(db, 5000), TablePopup::Load);
}

void TestMainTable::selectionAndClickTexts() {
    IndicatorDb db;
    db.slot(9) = makeRecord(700, 5);
    db.slot(9).setNote(QStringLiteral("Узел 2"));
    db.slot(4) = makeRecord(12, 5);
    MainTable t;
    t.fillTable(db);
    ScriptedOperator op;

    // Id 12 sorts first, so row 2 is slot 9. currentRecord holds the slot number, never the row,
    // and selecting a cell reports row, Id and note separated by two spaces.
    t.selectCell(db, 2, op);
    QCOMPARE(t.currentRecord, 9);
    QCOMPARE(op.lastStatus(), QStringLiteral("2  700  Узел 2"));
    // A mouse press makes the record current in the same way but reports only Id and note, without
    // the row number.
    t.mouseDown(db, 1, op);
    QCOMPARE(t.currentRecord, 4);
    QCOMPARE(op.lastStatus(), QStringLiteral("12  "));
    // Row 17 has no record: the selection drops to 0 and the text keeps its form with Id 0 and an
    // empty note. The title row, pressed next, gives the same without the row number.
    t.selectCell(db, 17, op);
    QCOMPARE(t.currentRecord, 0);
    QCOMPARE(op.lastStatus(), QStringLiteral("17  0  "));
    t.mouseDown(db, 0, op);
    QCOMPARE(t.currentRecord, 0);
    QCOMPARE(op.lastStatus(), QStringLiteral("0  "));

    int moved = 0;
    // selectRow() must do two things: pass the row to this callback, so that the grid's own cursor
    // can move, and update the current record and status text just as selectCell() does.
    t.onSelectRow = [&](int row) { moved = row; };
    t.selectRow(db, 2, op);
    QCOMPARE(moved, 2);
    QCOMPARE(t.currentRecord, 9);
    QCOMPARE(op.lastStatus(), QStringLiteral("2  700  Узел 2"));
}

void TestMainTable::currentRecordSurvivesRefill() {
    IndicatorDb db;
    db.slot(3) = makeRecord(50, 5);
    MainTable t;
    t.fillTable(db);
    ScriptedOperator op;
    t.selectCell(db, 1, op);
    // Id 10 pushes Id 50 from row 1 to row 2. The current record stays right because it is kept as
    // slot 3; a remembered row would now point at the new record.
    db.slot(1) = makeRecord(10, 5); // now sorts before slot 3
    t.fillTable(db);
    QCOMPARE(t.currentRecord, 3);
    QCOMPARE(t.rowIndex(2), 3);
}

namespace {

// Four records whose values order differently in every column, and
// differently from the cells' texts: the default order (by identification
// number as text) is slots 4, 3, 1, 2.
void fillSortSample(IndicatorDb& db) {
    // Wall thicknesses 12.5, 8 and 100 and analyzers 10, 9 and 5 order one way as numbers and
    // another as text, so a sort on the cell texts would fail. The filter tests use this sample
    // too; changing a value here shifts their expected lists.
    db.slot(1) = makeRecord(1234567, 5, {1, 2}); // 50 %
    db.slot(1).setInitDate({12, 3, 5});          // 5/03/2012
    db.slot(1).setWallThickness(12.5);
    db.slot(1).setSourceSerialNo(10);
    db.slot(1).setNote(QStringLiteral("Вал"));
    db.slot(2) = makeRecord(123457, 5);  // 0 %
    db.slot(2).setInitDate({13, 1, 12}); // 12/01/2013
    db.slot(2).setWallThickness(8);
    db.slot(2).setSourceSerialNo(9);
    db.slot(2).setNote(QStringLiteral("арка"));
    // No start date, wall thickness, analyzer or note: last in those columns.
    db.slot(3) = makeRecord(123456, 5, {1, 2, 3, 4}); // 100 %
    db.slot(3).setInitDate({});
    db.slot(4) = makeRecord(77, 1); // one element: no percentage
    db.slot(4).setInitDate({12, 6, 1});
    db.slot(4).setWallThickness(100);
    db.slot(4).setSourceSerialNo(5);
    db.slot(4).setNote(QStringLiteral("Бак"));
}

// Reads the order through filledRows(), which counts the rows now shown, so under a filter the
// list holds only the matching slots.
QList<int> shownSlots(const MainTable& t) {
    QList<int> order;
    for (int row = 1; row <= t.filledRows(); ++row)
        order << t.rowIndex(row);
    return order;
}

} // namespace

void TestMainTable::sortByColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("ascending");
    QTest::addColumn<QList<int>>("descending");
    // Numbers as numbers: 1234567 after 123457 (as text it sorts before).
    QTest::newRow("identification number") << 1 << QList<int>{4, 3, 2, 1} << QList<int>{1, 2, 3, 4};
    // Slot 3 has no start date and stays last in both directions. Records without a value are
    // therefore not part of the reversal; slot 4 behaves the same under the process column.
    QTest::newRow("start date") << 2 << QList<int>{1, 4, 2, 3} << QList<int>{2, 4, 1, 3};
    QTest::newRow("process") << 3 << QList<int>{2, 1, 3, 4} << QList<int>{3, 1, 2, 4};
    QTest::newRow("wall thickness") << 4 << QList<int>{2, 1, 4, 3} << QList<int>{4, 1, 2, 3};
    QTest::newRow("analyzer") << 5 << QList<int>{4, 2, 1, 3} << QList<int>{1, 2, 4, 3};
    // Without regard to case: арка, Бак, Вал.
    QTest::newRow("note") << 6 << QList<int>{2, 4, 1, 3} << QList<int>{1, 4, 2, 3};
    // The row numbers are no value: the default order either way.
    QTest::newRow("row numbers") << 0 << QList<int>{4, 3, 1, 2} << QList<int>{4, 3, 1, 2};
}

void TestMainTable::sortByColumn() {
    QFETCH(int, column);
    QFETCH(QList<int>, ascending);
    QFETCH(QList<int>, descending);
    IndicatorDb db;
    fillSortSample(db);
    MainTable t;
    t.fillTable(db);
    // The extra parentheses are needed: braces do not shield commas from the preprocessor, so the
    // list would otherwise be split into several macro arguments.
    QCOMPARE(shownSlots(t), (QList<int>{4, 3, 1, 2}));
    t.sortBy(column, Qt::AscendingOrder);
    QCOMPARE(shownSlots(t), ascending);
    // The texts move with their rows.
    QCOMPARE(t.cell(1, 1), idCell(db.slot(ascending.first()).id()));
    QCOMPARE(t.cell(1, 0), QStringLiteral(" 1"));
    t.sortBy(column, Qt::DescendingOrder);
    QCOMPARE(shownSlots(t), descending);
    // Column -1 means no sorting and brings back the default order, whatever direction is passed
    // with it.
    t.sortBy(-1, Qt::AscendingOrder);
    QCOMPARE(shownSlots(t), (QList<int>{4, 3, 1, 2}));
    QCOMPARE(t.sortColumn(), -1);
}

void TestMainTable::headingClicksCycle() {
    IndicatorDb db;
    fillSortSample(db);
    db.slot(5) = makeRecord(50, 5); // the same wall thickness as slot 2
    db.slot(5).setWallThickness(8);
    MainTable t;
    t.fillTable(db);
    const QList<int> defaultOrder{5, 4, 3, 1, 2};
    // Clicks on one heading go ascending, descending, then back to unsorted.
    t.toggleSort(4);
    QCOMPARE(t.sortColumn(), 4);
    QCOMPARE(t.sortOrder(), Qt::AscendingOrder);
    // Equal values keep the default order in both directions.
    QCOMPARE(shownSlots(t), (QList<int>{5, 2, 1, 4, 3}));
    t.toggleSort(4);
    QCOMPARE(t.sortOrder(), Qt::DescendingOrder);
    // Slots 5 and 2 share thickness 8 and keep the order 5, 2 here as well, so descending is not
    // the ascending list read backwards. Slot 3, without a thickness, stays last.
    QCOMPARE(shownSlots(t), (QList<int>{4, 1, 5, 2, 3}));
    t.toggleSort(4);
    QCOMPARE(t.sortColumn(), -1);
    QCOMPARE(shownSlots(t), defaultOrder);
    // Another column starts ascending, whatever the last one was.
    t.toggleSort(4);
    t.toggleSort(4);
    t.toggleSort(2);
    QCOMPARE(t.sortColumn(), 2);
    QCOMPARE(t.sortOrder(), Qt::AscendingOrder);
    // Column 0 has no value to sort by, so a click on it ends the sorting on column 2 at once.
    t.toggleSort(0);
    QCOMPARE(t.sortColumn(), -1);
    QCOMPARE(shownSlots(t), defaultOrder);
}

void TestMainTable::sortSurvivesRefill() {
    IndicatorDb db;
    fillSortSample(db);
    MainTable t;
    t.fillTable(db);
    ScriptedOperator op;
    t.sortBy(5, Qt::DescendingOrder);
    t.selectCell(db, 2, op);
    QCOMPARE(t.currentRecord, 2);
    // A download adds a record, an edit changes one: the order is kept.
    db.slot(6) = makeRecord(3, 5);
    db.slot(6).setSourceSerialNo(50);
    db.slot(1).setSourceSerialNo(1);
    t.fillTable(db);
    QCOMPARE(t.sortColumn(), 5);
    QCOMPARE(t.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(shownSlots(t), (QList<int>{6, 2, 4, 1, 3}));
    QCOMPARE(t.currentRecord, 2);
    // rowOf() goes from slot to row and gives 0 for slot 0 and for the empty slot 7. findRow()
    // searches by Id instead: 1234567 is in slot 1, now row 4.
    QCOMPARE(t.rowOf(2), 2);
    QCOMPARE(t.rowOf(6), 1);
    QCOMPARE(t.rowOf(0), 0);
    QCOMPARE(t.rowOf(7), 0);
    QCOMPARE(t.findRow(1234567), 4);
}

void TestMainTable::filterRows_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("identification number") << QStringLiteral("3457") << QList<int>{2};
    // Three Ids contain 1234, and the matches keep the default order, not slot order.
    QTest::newRow("part of several numbers") << QStringLiteral("1234") << QList<int>{3, 1, 2};
    QTest::newRow("note, other case") << QStringLiteral("АРК") << QList<int>{2};
    QTest::newRow("note, lower case") << QStringLiteral("бак") << QList<int>{4};
    // Only the analyzer number of slot 1 matches. The wear cell of slot 3 (100 %) and the wall
    // cell of slot 4 (100.00) also contain "10", so those columns must stay out of the search.
    QTest::newRow("analyzer number") << QStringLiteral("10") << QList<int>{1};
    QTest::newRow("spaces around") << QStringLiteral("  вал ") << QList<int>{1};
    QTest::newRow("no match") << QStringLiteral("xyz") << QList<int>{};
    QTest::newRow("cleared") << QString() << QList<int>{4, 3, 1, 2};
}

void TestMainTable::filterRows() {
    QFETCH(QString, filter);
    QFETCH(QList<int>, expected);
    IndicatorDb db;
    fillSortSample(db);
    QList<IndicatorRecord> before;
    for (int slot = 1; slot <= 4; ++slot)
        before << db.slot(slot);
    MainTable t;
    t.fillTable(db);
    // A first filter leaves only slot 4, so the second one must search all records again;
    // narrowing the rows already shown would lose matches.
    t.setFilter(QStringLiteral("77"));
    QCOMPARE(shownSlots(t), QList<int>{4});
    t.setFilter(filter);
    QCOMPARE(shownSlots(t), expected);
    // Spaces alone do not count as a filter, and recordCount() keeps counting the hidden records
    // as well.
    QCOMPARE(t.filtered(), !filter.trimmed().isEmpty());
    QCOMPARE(t.recordCount(), 4);
    // The rows below the shown ones are empty; the records are untouched.
    QVERIFY(t.cell(int(expected.size()) + 1, 1).isEmpty());
    QCOMPARE(t.rowIndex(int(expected.size()) + 1), 0);
    for (int slot = 1; slot <= 4; ++slot)
        QVERIFY(db.slot(slot) == before[slot - 1]);
    // The filter stays through a refill and a sort.
    t.fillTable(db);
    QCOMPARE(shownSlots(t), expected);
    t.sortBy(1, Qt::DescendingOrder);
    QList<int> reversed = expected;
    std::sort(reversed.begin(), reversed.end()); // descending Ids are ascending slots here
    QCOMPARE(shownSlots(t), reversed);
}

void TestMainTable::currentRecordFollowsFilter() {
    IndicatorDb db;
    fillSortSample(db);
    MainTable t;
    t.fillTable(db);
    ScriptedOperator op;
    int moved = 0;
    t.onSelectRow = [&](int row) { moved = row; };
    // In the default order 4, 3, 1, 2 the third row is slot 1.
    t.selectCell(db, 3, op); // slot 1, Id 1234567
    QCOMPARE(t.currentRecord, 1);
    // Still shown: it stays current, at its new row.
    t.setFilter(QStringLiteral("1234"));
    // setFilter() changes the rows; followFilter() then brings the selection into line. The rows
    // are now slots 3, 1, 2, so slot 1 is reported at row 2 through the callback and the status
    // text.
    t.followFilter(db, op);
    QCOMPARE(t.currentRecord, 1);
    QCOMPARE(moved, 2);
    QVERIFY2(op.lastStatus().startsWith(QStringLiteral("2  1234567")), qPrintable(op.lastStatus()));
    // Filtered out: the first shown row becomes current.
    t.setFilter(QStringLiteral("арка"));
    t.followFilter(db, op);
    QCOMPARE(t.currentRecord, 2);
    QCOMPARE(moved, 1);
    QCOMPARE(op.lastStatus(), QStringLiteral("1  123457  арка"));
    // Nothing shown: nothing is current, the status line is emptied.
    t.setFilter(QStringLiteral("xyz"));
    // This differs from selecting an empty row, which leaves a text such as "17  0  " behind.
    t.followFilter(db, op);
    QCOMPARE(t.currentRecord, 0);
    QCOMPARE(op.lastStatus(), QString());
}

void TestMainTable::columnHint_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("hint");
    // The number in the hint is the column index plus 1. An index outside the table still gives
    // the prefix, followed by no name.
    QTest::newRow("0") << 0 << QStringLiteral("Колонка 1 - Порядковый номер");
    QTest::newRow("4") << 4 << QStringLiteral("Колонка 5 - Толщина стенки защищаемой трубы");
    QTest::newRow("6") << 6 << QStringLiteral("Колонка 7 - Текстовая информация об индикаторе");
    QTest::newRow("outside") << -1 << QStringLiteral("Колонка 0 - ");
}

void TestMainTable::columnHint() {
    QFETCH(int, column);
    QFETCH(QString, hint);
    QCOMPARE(MainTable::columnHint(column), hint);
}

void TestMainTable::layoutColumns_data() {
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("spaces"); // before the title

    // Title widths 20, 90, 80, 60, 100, 50, 190; a space is 4 wide.
    // Fixed part: 50 + 115 + 105 + 80 + 125 + 61 = 536.
    QTest::newRow("ПП: pad 15 -> 2") << 969 << 0 << 50 << 2;
    QTest::newRow("Идент.: 90+25, pad 12 -> 2") << 969 << 1 << 115 << 2;
    QTest::newRow("Дата: 80+25, pad 12 -> 2") << 969 << 2 << 105 << 2;
    QTest::newRow("Процесс: 60+20, pad 10 -> 1") << 969 << 3 << 80 << 1;
    QTest::newRow("Толщина: 100+25, pad 12 -> 2") << 969 << 4 << 125 << 2;
    QTest::newRow("АДЗМ: 50+11, pad 5 -> none") << 969 << 5 << 61 << 0;
    // The last column takes what the others leave: 969 - 536 - 22 = 411. Its pad is (411 - 190) /
    // 2 = 110, which holds 27 spaces, less one is 26.
    QTest::newRow("rest: 969-536-22, pad 110 -> 26") << 969 << 6 << 411 << 26;
    QTest::newRow("rest at 1200: pad 226 -> 55") << 1200 << 6 << 642 << 55;
    QTest::newRow("narrow: rest 6 wide, no spaces") << 564 << 6 << 6 << 0;
    // 500 - 558 = -58 is passed on unchanged, so a caller must be ready for a negative width; only
    // the count of spaces stops at 0.
    QTest::newRow("too narrow: negative rest") << 500 << 6 << -58 << 0;
}

void TestMainTable::layoutColumns() {
    QFETCH(int, gridWidth);
    QFETCH(int, column);
    QFETCH(int, width);
    QFETCH(int, spaces);
    const ColumnLayout l = MainTable::layoutColumns(gridWidth, {20, 90, 80, 60, 100, 50, 190}, 4);
    QCOMPARE(l.widths[size_t(column)], width);
    QCOMPARE(l.titles[size_t(column)],
             QString(spaces, QLatin1Char(' ')) + MainTable::columnTitle(column));
}

// This main function creates a QCoreApplication only, so the tests run without a display, and
// nothing they call may need a GUI application object.
QTEST_GUILESS_MAIN(TestMainTable)
#include "tst_maintable.moc"
