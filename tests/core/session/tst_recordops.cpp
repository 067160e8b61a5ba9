// SPDX-License-Identifier: MIT
#include "scriptedoperator.h"
#include "session/dbfiles.h"
#include "session/recordops.h"
#include "state/appstate.h"

#include "countingtableobserver.h"
#include "recordbuilder.h"

#include <QtTest>

namespace {

// Tests the operations on single records of the indicator database: finding by Id, entering a wall
// thickness, saving a note, deleting, and undoing or redoing changes. A test writes records
// straight into database slots, fills the table from them, queues the user's replies in a scripted
// operator and then calls the operation. It afterwards compares the recorded dialogs and status
// texts, the slot contents, the table cells and the state flags. Slots and table rows are numbered
// separately: the table sorts by Id, so a test that picks a slot must work out which row shows it.
// The fixture's state is rebuilt before each run, so no records carry over from one data row to
// the next.
IndicatorRecord makeRecord(uint32_t id) {
    return initialisedRecord(id, 5);
}

// Remembers the preset texts of the input boxes as well.
class PresetOperator : public ScriptedOperator {
public:
    // Filled in call order, so index 0 is the first box opened. ScriptedOperator keeps the prompt
    // in its messages; the preset and the caption are kept here.
    QStringList presets;
    QStringList captions;
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& preset, bool masked) override {
        // Recorded before forwarding, so a box that the script answers with a cancel still leaves
        // its caption and preset behind.
        captions << caption;
        presets << preset;
        return ScriptedOperator::input(caption, prompt, preset, masked);
    }
};

} // namespace

namespace {
// The undo history as the core sees it: the edits it was handed.
struct KeptEdits : EditHistory {
    // Edits are kept in the order made, so a test can count them and hand one back to undoEdit or
    // redoEdit. The other two notifications are ignored because no test here looks at them.
    std::vector<RecordEdit> edits;
    void recordsEdited(RecordEdit edit) override { edits.push_back(std::move(edit)); }
    void recordsSaved() override {}
    void recordsReplaced() override {}
};

// Every cell of the rows that can show a record, and one more.
QStringList tableCells(const MainTable& table, int rows) {
    QStringList cells;
    // Rows count from 1 and columns from 0. Reading row rows + 1 as well catches text left behind
    // below the last record, for example when a row disappears after a delete.
    for (int row = 1; row <= rows + 1; ++row)
        for (int c = 0; c < MainTable::ColumnCount; ++c)
            cells << table.cell(row, c);
    return cells;
}
} // namespace

// Qt Test pairs a slot with its _data slot by name: find() runs once for each row that find_data()
// adds. A renamed test therefore needs its _data slot renamed with it.
class TestRecordOps : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each of its data rows.
    void init();
    void find_data();
    void find();
    void findLastOfFullTable();
    void thickness_data();
    void thickness();
    void thicknessWithoutRecordAsksNothing();
    void noteLength_data();
    void noteLength();
    void noteEditOpensOnlyOnInitialisedRecords();
    void noteWarningBlinks();
    void deleteRecord_data();
    void deleteRecord();
    void deleteShowsTheRowAsItIsNow_data();
    void deleteShowsTheRowAsItIsNow();
    void editsUndoAndRedo_data();
    void editsUndoAndRedo();
    void unchangedRecordMakesNoEdit_data();
    void unchangedRecordMakesNoEdit();
    void undoLeavesSlotsWrittenSince();

private:
    void fill(const QList<QPair<int, uint32_t>>& slotsAndIds);
    std::unique_ptr<AppState> state_;
    // Counts the table refreshes announced through AppState. It is a member, so the pointer handed
    // to the state keeps its address from run to run.
    CountingTableObserver table_;
};

// The observer is replaced by a fresh one so that its count starts from 0 again, and the new state
// must be given its address because the old link went away with the old state.
void TestRecordOps::init() {
    state_ = std::make_unique<AppState>();
    table_ = CountingTableObserver();
    state_->tableObserver = &table_;
}

// Puts a record in each named slot and leaves the other slots as they were. Both fields of a
// record's place matter to callers: the slot is chosen here, the row follows from the Id.
void TestRecordOps::fill(const QList<QPair<int, uint32_t>>& slotsAndIds) {
    for (const auto& p : slotsAndIds)
        state_->db.slot(p.first) = makeRecord(p.second);
    // Filling the table directly, not through AppState::fillTable, leaves the observer's count at
    // 0. Tests rely on this when they expect 0 or 1 fills from the operation itself.
    state_->table.fillTable(state_->db);
}

// Expected rows follow from the Ids that find() stores, in ascending order: 12 is row 1, 700 is
// row 2 and 123456 is row 3. An answer without a value stands for a cancelled box, which differs
// from an empty text.
void TestRecordOps::find_data() {
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<int>("row");         // selected row, 0 = none
    QTest::addColumn<QString>("message"); // dialog text, empty = none
    QTest::addColumn<int>("kind");

    const std::optional<QString> none;
    QTest::newRow("above 65535") << std::optional<QString>(QStringLiteral("123456")) << 3
                                 << QString() << 0;
    QTest::newRow("leading spaces")
        << std::optional<QString>(QStringLiteral("  700")) << 2 << QString() << 0;
    QTest::newRow("leading zeros")
        << std::optional<QString>(QStringLiteral("0012")) << 1 << QString() << 0;
    QTest::newRow("not there") << std::optional<QString>(QStringLiteral("77")) << 0
                               << QStringLiteral("Индикатор №77 не найден.")
                               << int(msg::Information);
    // This number fits in 64 bits but not in a 32-bit Id. It must be reported as not found, with
    // its digits intact, and not be cut down to 32 bits, where it might match some other record.
    QTest::newRow("longer than any Id")
        << std::optional<QString>(QStringLiteral("123456123456")) << 0
        << QStringLiteral("Индикатор №123456123456 не найден.") << int(msg::Information);
    QTest::newRow("letters") << std::optional<QString>(QStringLiteral("12a")) << 0
                             << QStringLiteral("Ошибка цифрового символа.") << int(msg::Error);
    QTest::newRow("sign") << std::optional<QString>(QStringLiteral("-12")) << 0
                          << QStringLiteral("Ошибка цифрового символа.") << int(msg::Error);
    QTest::newRow("trailing space")
        << std::optional<QString>(QStringLiteral("12 ")) << 0
        << QStringLiteral("Ошибка цифрового символа.") << int(msg::Error);
    // Blanks alone are an input error, while the empty text further down ends the search silently.
    // Leading blanks are accepted but a trailing one is not.
    QTest::newRow("only spaces") << std::optional<QString>(QStringLiteral("  ")) << 0
                                 << QStringLiteral("Ошибка цифрового символа.") << int(msg::Error);
    // Twenty nines exceed the largest unsigned 64-bit value, about 1.8e19, so the text cannot be
    // converted and gets the digit error, not the "not found" message.
    QTest::newRow("beyond 64 bits")
        << std::optional<QString>(QStringLiteral("99999999999999999999")) << 0
        << QStringLiteral("Ошибка цифрового символа.") << int(msg::Error);
    QTest::newRow("empty") << std::optional<QString>(QString()) << 0 << QString() << 0;
    QTest::newRow("cancelled") << none << 0 << QString() << 0;
}

void TestRecordOps::find() {
    QFETCH(std::optional<QString>, answer);
    QFETCH(int, row);
    QFETCH(QString, message);
    QFETCH(int, kind);
    // The slot order 10, 20, 30 deliberately differs from the Id order, so a mix-up of slot and
    // row shows: Id 12 lies in slot 20 but in row 1.
    fill({{10, 700}, {20, 12}, {30, 123456}});
    state_->table.currentRecord = 0;
    int moved = 0;
    // Stays 0 unless the search really selects a row, so an expected row of 0 also proves that a
    // failed search leaves the selection alone.
    state_->table.onSelectRow = [&](int r) { moved = r; };
    PresetOperator op;
    op.inputs.push_back(answer);

    recordops::findIndicator(*state_, op);

    QCOMPARE(op.captions, QStringList{QStringLiteral("Найти индикатор")});
    // The input box is recorded as a message too, so it is always the first entry here and an
    // error or information box would be the second.
    QCOMPARE(op.messages.first().text,
             QStringLiteral("Введите идентификационный номер индикатора:"));
    QCOMPARE(op.presets.first(), QString());
    QCOMPARE(moved, row);
    // For a successful search this ties the row to its slot: row 2 must give slot 10. With row 0
    // the current record has to remain 0.
    QCOMPARE(state_->table.currentRecord, state_->table.rowIndex(row));
    if (row != 0)
        QCOMPARE(op.lastStatus(), QStringLiteral("%1  %2  ")
                                      .arg(row)
                                      .arg(state_->db.slot(state_->table.rowIndex(row)).id()));
    if (message.isEmpty()) {
        QCOMPARE(op.messages.size(), 1); // the input box only
    } else {
        QCOMPARE(op.messages.size(), 2);
        QCOMPARE(op.messages.last().text, message);
        QCOMPARE(op.messages.last().kind, kind);
        QCOMPARE(op.messages.last().buttons, int(msg::Ok));
        if (kind == msg::Error) QCOMPARE(op.messages.last().suffix, QStringLiteral("20"));
    }
    // A mistyped or unknown number is answered with a dialog and must not be left behind as the
    // last error. Searching must not refresh the table or mark the data as modified either.
    QCOMPARE(state_->errors.lastError, 0);
    QCOMPARE(table_.fills, 0);
    QVERIFY(!state_->db.dbModified);
}

void TestRecordOps::findLastOfFullTable() {
    // 7919 shares no factor with 5000, so over 5000 slots the remainders take each value from 0 to
    // 4999 once, in scattered order. Slot 1 gets Id 102919 and slot 2 gets 100838; the largest Id,
    // 104999, sorts into row 5000.
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        state_->db.slot(s) = makeRecord(uint32_t(100000 + (s * 7919) % 5000));
    state_->table.fillTable(state_->db);
    PresetOperator op;
    op.inputs.push_back(QStringLiteral("104999"));
    int moved = 0;
    state_->table.onSelectRow = [&](int r) { moved = r; };
    recordops::findIndicator(*state_, op);
    QCOMPARE(moved, 5000);
    // Checked through the Id because the slot holding the last row depends on the scattering
    // above.
    QCOMPARE(state_->db.slot(state_->table.currentRecord).id(), 104999u);
    QCOMPARE(op.messages.size(), 1);
}

// The preset is the old value with two decimals, padded to at least five characters: 8 becomes "
// 8.00" and 123.456 becomes "123.46". The cell has one leading space and no padding, and a value
// of 0 reads as not defined.
void TestRecordOps::thickness_data() {
    QTest::addColumn<double>("old");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("error");

    const std::optional<QString> cancel;
    auto a = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
    QTest::newRow("12.5") << 0.0 << a("12.5") << QStringLiteral(" 0.00") << 12.5
                          << QStringLiteral(" 12.50") << false;
    // The decimal separator is a point whatever the language of the texts. A rejected answer
    // leaves the old 8.0 in place.
    QTest::newRow("comma") << 8.0 << a("12,5") << QStringLiteral(" 8.00") << 8.0
                           << QStringLiteral(" 8.00") << true;
    QTest::newRow("leading spaces")
        << 0.0 << a("  7") << QStringLiteral(" 0.00") << 7.0 << QStringLiteral(" 7.00") << false;
    // Stored as typed; the table counts a negative wall as none.
    QTest::newRow("negative taken") << 0.0 << a("-3") << QStringLiteral(" 0.00") << -3.0
                                    << QStringLiteral(" Не определена") << false;
    QTest::newRow("exponent") << 0.0 << a("1.5e1") << QStringLiteral(" 0.00") << 15.0
                              << QStringLiteral(" 15.00") << false;
    QTest::newRow("letters") << 8.0 << a("abc") << QStringLiteral(" 8.00") << 8.0
                             << QStringLiteral(" 8.00") << true;
    // The text is well-formed but overflows a double, so it is refused like letters are and no
    // infinity reaches the record.
    QTest::newRow("infinite") << 8.0 << a("1e999") << QStringLiteral(" 8.00") << 8.0
                              << QStringLiteral(" 8.00") << true;
    // Cancelling still stores the preset text, so the value is rounded to what was shown: 8.125 is
    // offered as " 8.12" and 8.12 is stored. A change that makes cancel leave the record untouched
    // breaks this row.
    QTest::newRow("cancel stores the shown value")
        << 8.125 << cancel << QStringLiteral(" 8.12") << 8.12 << QStringLiteral(" 8.12") << false;
    QTest::newRow("cancel of an unset value") << 0.0 << cancel << QStringLiteral(" 0.00") << 0.0
                                              << QStringLiteral(" Не определена") << false;
    QTest::newRow("wide old value") << 123.456 << cancel << QStringLiteral("123.46") << 123.46
                                    << QStringLiteral(" 123.46") << false;
    QTest::newRow("empty answer") << 8.0 << a("") << QStringLiteral(" 8.00") << 8.0
                                  << QStringLiteral(" 8.00") << false;
}

void TestRecordOps::thickness() {
    QFETCH(double, old);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, preset);
    QFETCH(double, stored);
    QFETCH(QString, cell);
    QFETCH(bool, error);
    // Id 123 sorts before 700, so slot 5 is shown in row 2. That is why the cell is read from row
    // 2 below.
    fill({{5, 700}, {6, 123}});
    state_->db.slot(5).setWallThickness(old);
    // The thickness was written straight into the slot, so the table needs another fill to start
    // from the old value.
    state_->table.fillTable(state_->db);
    state_->table.currentRecord = 5;
    PresetOperator op;
    op.inputs.push_back(answer);

    recordops::setWallThickness(*state_, op);

    QCOMPARE(op.captions, QStringList{QStringLiteral("Толщина стенки трубы")});
    QCOMPARE(op.messages.first().text,
             QStringLiteral("Введите толщину стенки трубы в мм для ДЗМ №700"));
    QCOMPARE(op.presets.first(), preset);
    // QCOMPARE compares doubles with a small relative tolerance, far finer than the gap between
    // 8.12 and 8.125, so the rounding on cancel is still told apart.
    QCOMPARE(state_->db.slot(5).wallThickness(), stored);
    QCOMPARE(state_->table.cell(2, 4), cell);
    if (error) {
        QCOMPARE(op.messages.size(), 2);
        QCOMPARE(op.messages.last().suffix, QStringLiteral("20"));
        QCOMPARE(op.messages.last().text, QStringLiteral("Ошибка цифрового символа."));
        QCOMPARE(op.messages.last().kind, int(msg::Error));
    } else {
        QCOMPARE(op.messages.size(), 1);
    }
    QCOMPARE(state_->errors.lastError, 0);
    // Changing a thickness does not raise dbModified. Changes made by hand raise editsUnsaved,
    // which editsUndoAndRedo checks.
    QVERIFY(!state_->db.dbModified);
}

// A current record of 0 means that none is selected. Both operations must return before opening a
// box, so no replies are queued.
void TestRecordOps::thicknessWithoutRecordAsksNothing() {
    fill({{5, 700}});
    state_->table.currentRecord = 0;
    PresetOperator op;
    recordops::setWallThickness(*state_, op);
    recordops::deleteRecord(*state_, op);
    QVERIFY(op.messages.isEmpty());
    QCOMPARE(table_.fills, 0);
}

// The limit is 103 bytes of UTF-8, not characters. A Cyrillic letter takes 2 bytes, so 51 letters
// make 102 bytes and a 52nd would make 104; one Latin letter still fills the last byte.
void TestRecordOps::noteLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("saved");

    const QString cyr60(60, QChar(0x0416)); // Ж
    QTest::newRow("60 Cyrillic letters") << cyr60 << 120 << QString(51, QChar(0x0416));
    const QString exact = QString(51, QChar(0x0416)) + QLatin1Char('a');
    QTest::newRow("103 bytes fit") << exact << 103 << exact;
    QTest::newRow("Latin") << QStringLiteral("abc") << 3 << QStringLiteral("abc");
    QTest::newRow("empty") << QString() << 0 << QString();
    // 49 letters take 98 bytes and each emoji 4, which gives 106. The first emoji ends at byte 102
    // and stays; the second would end at 106 and must go whole, although it is two QChars in the
    // string.
    const QString emoji = QString(49, QChar(0x0416)) + QStringLiteral("😀😀");
    QTest::newRow("no split surrogate pair")
        << emoji << 106 << QString(49, QChar(0x0416)) + QStringLiteral("😀");
}

void TestRecordOps::noteLength() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, saved);
    // The length is measured on the full text, before any cutting, so it may exceed the limit.
    // saveNote does the shortening itself.
    QCOMPARE(recordops::noteByteLength(text), length);
    fill({{3, 700}});
    recordops::saveNote(*state_, 3, text);
    QCOMPARE(state_->db.slot(3).note(), saved);
    QVERIFY(state_->db.slot(3).noteLength() <= 103);
    QCOMPARE(state_->table.cell(1, 6), QStringLiteral(" ") + saved);
    // One refresh is expected for each data row, the empty text included.
    QCOMPARE(table_.fills, 1);
    QVERIFY(!state_->db.dbModified);
}

// beginEditNote returns the slot whose note may be edited, or 0 when editing is refused. It stores
// nothing; the text is written later by saveNote.
void TestRecordOps::noteEditOpensOnlyOnInitialisedRecords() {
    fill({{3, 700}, {4, 800}});
    // Slot 4 keeps its Id and loses only its initialisation date, so the refusal below must come
    // from the date and not from an empty slot.
    state_->db.slot(4).setInitDate({});
    ScriptedOperator op;
    state_->table.currentRecord = 0;
    QCOMPARE(recordops::beginEditNote(*state_, op), 0);
    state_->table.currentRecord = 4;
    QCOMPARE(recordops::beginEditNote(*state_, op), 0);
    // Checked before the successful call, because that one sets the status text.
    QVERIFY(op.statuses.isEmpty());
    state_->table.currentRecord = 3;
    QCOMPARE(recordops::beginEditNote(*state_, op), 3);
    QCOMPARE(op.lastStatus(), QStringLiteral("Редактирование текста"));
}

// NoteWarning keeps its blink phase between ticks, so the calls must all go to the same object. A
// length of 103 still counts as fitting.
void TestRecordOps::noteWarningBlinks() {
    recordops::NoteWarning w;
    auto look = w.tick(103);
    QVERIFY(!look.red && look.shown);
    // Too long: red, hidden and shown on alternate ticks.
    const auto a = w.tick(120);
    // Two more ticks with the same length show that time alone drives the blinking. The test
    // compares neighbours and does not fix whether the first red tick is visible.
    const auto b = w.tick(120);
    const auto c = w.tick(120);
    QVERIFY(a.red && b.red && c.red);
    QVERIFY(a.shown != b.shown);
    QVERIFY(b.shown != c.shown);
    // Short again: steady and black.
    look = w.tick(50);
    // A note shortened during a hidden phase must reappear at once. The second tick shows that the
    // blinking has stopped and not merely reached a visible phase.
    QVERIFY(!look.red && look.shown);
    look = w.tick(50);
    QVERIFY(!look.red && look.shown);
}

// Yes alone deletes; closing the box counts as a refusal, just like No and Cancel.
void TestRecordOps::deleteRecord_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << int(msg::ResYes) << true;
    QTest::newRow("no") << int(msg::ResNo) << false;
    QTest::newRow("cancel") << int(msg::ResCancel) << false;
    QTest::newRow("closed") << int(msg::Closed) << false;
}

void TestRecordOps::deleteRecord() {
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    fill({{1, 12}, {2, 700}, {3, 345678}});
    state_->db.slot(2).setNote(QStringLiteral("заметка"));
    state_->db.slot(2).setWallThickness(9.5);
    state_->table.currentRecord = 2;
    ScriptedOperator op;
    op.answers.push_back(answer);

    recordops::deleteRecord(*state_, op);

    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages.first().text,
             QStringLiteral("Вы уверены, что хотите удалить запись ID=700 ?"));
    QCOMPARE(op.messages.first().kind, int(msg::Confirmation));
    // The focus starts on No, so confirming the box without looking keeps the record.
    QCOMPARE(op.messages.first().buttons, int(msg::YesNoCancel | msg::FocusOnNo));
    const IndicatorRecord& r = state_->db.slot(2);
    // Deleting clears the Id, the year and the note length, and Id 0 is what makes the slot free.
    // Slots do not move, so slot 3 keeps its record and slot 2 is the next one to be reused.
    if (deleted) {
        QCOMPARE(r.id(), 0u);
        QCOMPARE(r.madeYear(), uint8_t(0));
        QCOMPARE(r.noteLength(), 0);
        QCOMPARE(r.wallThickness(), 9.5); // other bytes stay until the slot is reused
        QCOMPARE(state_->db.findFreeSlot(), 2);
        // The table closes up.
        QCOMPARE(state_->table.filledRows(), 2);
        QCOMPARE(state_->table.cell(2, 1), QStringLiteral(" 345678"));
        QVERIFY(state_->table.cell(3, 1).isEmpty());
    } else {
        QCOMPARE(r.id(), 700u);
        QCOMPARE(r.note(), QStringLiteral("заметка"));
        QCOMPARE(state_->table.filledRows(), 3);
        // A refused deletion must not even refresh the table.
        QCOMPARE(table_.fills, 0);
    }
    QVERIFY(!state_->db.dbModified);
}

// Deleting from slot 2 moves record 3 up into row 2, so that record becomes the current one.
// Deleting from slot 3 leaves row 3 empty, so the current record becomes 0.
void TestRecordOps::deleteShowsTheRowAsItIsNow_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("row");    // selected afterwards: the deleted record's row
    QTest::addColumn<int>("record"); // what that row shows now; 0 none
    QTest::newRow("a middle row") << 2 << 2 << 3;
    QTest::newRow("the last row") << 3 << 3 << 0;
}

// The status line named the deleted record and its note: it now names what
// the row shows, as a selection of that row does, and the record operations
// act on that record.
void TestRecordOps::deleteShowsTheRowAsItIsNow() {
    QFETCH(int, slot);
    QFETCH(int, row);
    QFETCH(int, record);
    fill({{1, 12}, {2, 700}, {3, 345678}});
    state_->db.slot(slot).setNote(QStringLiteral("заметка удалённой"));
    state_->table.currentRecord = slot;
    ScriptedOperator op;
    op.answers.push_back(msg::ResYes);

    recordops::deleteRecord(*state_, op);

    QCOMPARE(state_->table.currentRecord, record);
    // The text is compared with what selectText gives for the same row, which also covers the
    // empty row after the last record was deleted.
    QCOMPARE(op.lastStatus(), state_->table.selectText(state_->db, row));
    QVERIFY(!op.lastStatus().contains(QStringLiteral("удалённой")));
}

// After undo the changed record is selected again. Clearing the window touches many records, so
// there the first row is selected, which is Id 12.
void TestRecordOps::editsUndoAndRedo_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("record"); // selected after undo; 0: the first row
    QTest::newRow("delete") << "delete" << 2;
    QTest::newRow("clear window") << "clear" << 0;
    QTest::newRow("note") << "note" << 2;
    QTest::newRow("wall thickness") << "thickness" << 2;
}

// Each of the four changes is handed to the history once made; undone it
// puts back every byte of every slot it touched, the table and dbLoaded;
// redone it makes the same change again, as often as asked.
void TestRecordOps::editsUndoAndRedo() {
    QFETCH(QString, change);
    QFETCH(int, record);
    KeptEdits history;
    state_->editHistory = &history;
    // Sorted by Id the rows are 12, 700, 4242 and 345678, hence the 4 rows passed to tableCells,
    // which reads a fifth one as well.
    fill({{1, 12}, {2, 700}, {3, 345678}, {9, 4242}});
    state_->db.slot(2).setNote(QStringLiteral("заметка"));
    state_->db.slot(2).setWallThickness(9.5);
    // Stale bytes of a free slot stay as they are through undo and redo.
    state_->db.slot(5).bytes().fill(0x5a);
    // Must follow the fill, which overwrites the Id bytes too; Id 0 is what makes the slot free.
    state_->db.slot(5).setId(0);
    state_->db.dbLoaded = true;
    // Both flags start as true so that clearing the window visibly changes them, and the unsaved
    // data makes menuClearWindow ask the question answered below.
    state_->db.dbModified = true; // downloaded after the load
    state_->fillTable();
    state_->table.currentRecord = 2;
    const QByteArray before = state_->db.toFileImage();
    const QStringList cellsBefore = tableCells(state_->table, 4);
    ScriptedOperator op;

    if (change == QLatin1String("delete")) {
        op.answers.push_back(msg::ResYes);
        recordops::deleteRecord(*state_, op);
    } else if (change == QLatin1String("clear")) {
        op.answers.push_back(msg::ResYes); // to the question about unsaved changes
        QVERIFY(dbfiles::menuClearWindow(*state_, op));
    } else if (change == QLatin1String("note")) {
        recordops::saveNote(*state_, 2, QStringLiteral("новая заметка"));
    } else {
        op.inputs.push_back(QStringLiteral("12.25"));
        recordops::setWallThickness(*state_, op);
    }
    QCOMPARE(history.edits.size(), size_t(1));
    // This flag is separate from dbModified: after clearing the window dbModified is false while
    // the edit itself still counts as unsaved.
    QVERIFY(state_->db.editsUnsaved);
    // A reference into the vector, valid only while nothing is appended to it. Undo and redo must
    // not report new edits, which the size check at the end confirms.
    const RecordEdit& edit = history.edits.front();
    const QByteArray after = state_->db.toFileImage();
    const QStringList cellsAfter = tableCells(state_->table, 4);
    const bool loadedAfter = state_->db.dbLoaded;
    QVERIFY(after != before);
    // Clearing the window drops the downloaded data with the records.
    QCOMPARE(loadedAfter, change != QLatin1String("clear"));
    QCOMPARE(state_->db.dbModified, change != QLatin1String("clear"));

    // The second round shows that redo leaves the slots in a state that undo accepts again, and
    // that applying the edit does not use it up.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(recordops::undoEdit(*state_, edit, op));
        QCOMPARE(state_->db.toFileImage(), before);
        QCOMPARE(tableCells(state_->table, 4), cellsBefore);
        QVERIFY(state_->db.dbLoaded);
        QVERIFY(state_->db.dbModified);
        // The row is looked up after the undo, because a deleted record has no row before it. For
        // record 2 this finds Id 700 in row 2.
        const int row = record == 0 ? 1 : state_->table.findRow(state_->db.slot(record).id());
        QCOMPARE(op.lastStatus(), state_->table.selectText(state_->db, row));
        QCOMPARE(state_->table.currentRecord, state_->table.rowIndex(row));

        QVERIFY(recordops::redoEdit(*state_, edit, op));
        QCOMPARE(state_->db.toFileImage(), after);
        QCOMPARE(tableCells(state_->table, 4), cellsAfter);
        QCOMPARE(state_->db.dbLoaded, loadedAfter);
        QCOMPARE(state_->db.dbModified, change != QLatin1String("clear"));
    }
    // Undo and redo are the history's to count, not new edits.
    QCOMPARE(history.edits.size(), size_t(1));
    // The state lives on after this function while the history is a local object, so the pointer
    // is dropped before the history is destroyed.
    state_->editHistory = nullptr;
}

void TestRecordOps::unchangedRecordMakesNoEdit_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("same note") << "note";
    QTest::newRow("same wall thickness") << "thickness";
}

// Saving what was there is no step to undo.
void TestRecordOps::unchangedRecordMakesNoEdit() {
    QFETCH(QString, change);
    KeptEdits history;
    state_->editHistory = &history;
    fill({{1, 12}, {2, 700}});
    state_->db.slot(2).setNote(QStringLiteral("заметка"));
    state_->db.slot(2).setWallThickness(9.5);
    state_->table.currentRecord = 2;
    ScriptedOperator op;
    if (change == QLatin1String("note")) {
        recordops::saveNote(*state_, 2, QStringLiteral("заметка"));
    } else {
        // This is the preset text for 9.5, so the reply stands for a user who confirms the box
        // without typing. It parses back to exactly 9.5, so the record does not change.
        op.inputs.push_back(QStringLiteral(" 9.50"));
        recordops::setWallThickness(*state_, op);
    }
    QVERIFY(history.edits.empty());
    // Also shows that writing to slots directly, as the preparation above does, does not raise the
    // flag; only the record operations are under test.
    QVERIFY(!state_->db.editsUnsaved);
    state_->editHistory = nullptr;
}

// A slot written after the edit (a download that reused the freed slot) is
// never overwritten by undo or redo: both refuse and change nothing.
void TestRecordOps::undoLeavesSlotsWrittenSince() {
    KeptEdits history;
    state_->editHistory = &history;
    fill({{1, 12}, {2, 700}, {3, 345678}});
    state_->table.currentRecord = 2;
    ScriptedOperator op;
    op.answers.push_back(msg::ResYes);
    recordops::deleteRecord(*state_, op);
    QCOMPARE(history.edits.size(), size_t(1));
    // Slot 2 now holds neither the old record 700 nor the emptied one left by the deletion, so
    // neither undo nor redo finds the contents it would replace.
    state_->db.slot(2) = makeRecord(999);
    state_->fillTable();
    const QByteArray written = state_->db.toFileImage();

    QVERIFY(!recordops::undoEdit(*state_, history.edits.front(), op));
    // The whole file image is compared, so a refusal that had already changed some other slot
    // would show too.
    QCOMPARE(state_->db.toFileImage(), written);
    QVERIFY(!recordops::redoEdit(*state_, history.edits.front(), op));
    QCOMPARE(state_->db.toFileImage(), written);
    state_->editHistory = nullptr;
}

// Runs the tests with a QCoreApplication and no GUI, which is enough because the dialogs go
// through the scripted operator. The moc include below is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestRecordOps)
#include "tst_recordops.moc"
