// SPDX-License-Identifier: MIT
// The main table in the main window: painting, hints, selection, clicks,
// the two right-click menus, the column layout and the note editor.

#include "analysis/graphwindow.h"
#include "app/mainwindow.h"
#include "database/noteeditordialog.h"
#include "database/recordtableview.h"
#include "kit/colorref.h"
#include "kit/gradientlabel.h"
#include "kit/paintedbutton.h"

#include "recordbuilder.h"
#include "scriptedoperator.h"
#include "session/recordops.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <QtTest>

namespace {

// Tests the main table inside a shown MainWindow: simulated mouse and key input or direct calls go
// in, and the results are read from the view's model, grabbed pixels, panel captions and
// state_->table. Tests that need records put them into the slots of state_->db and then call
// fillTable(), which rebuilds the rows in the current sorting and filter. Three numberings meet
// here. Slots count from 1, and currentRecord holds a slot, or 0 for no record. The helpers count
// table rows from 1, while the view and its model count them from 0.
IndicatorRecord makeRecord(uint32_t id, const QList<int>& corroded) {
    return initialisedRecord(id, 5, corroded);
}

} // namespace

class TestRecordTableView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsEmptyAndUnnumbered();
    void rowColours();
    void hints_data();
    void hints();
    void clickAndKeyboardTexts();
    void rightClickMenus_data();
    void rightClickMenus();
    void layoutFollowsResize();
    void narrowWindowScrollsSideways();
    void recordCommandsEnabled();
    void selectFirstRowAndClear();
    void noteEditor();
    void noteEditorCancel();
    void renderFilledTable();
    void headingClickSorts();
    void sortedRowOperations();
    void cursorFollowsRecordThroughFill();
    void filterField();
    void renderSortedAndFiltered();

private:
    void clickHeading(int column);
    void fillSample();
    QPoint cellCentre(int row, int column) const;
    QColor pixel(int row, int column) const;

    // Each of these rests on the one before: the state's paths lie in the directory and the window
    // is built on the state. Keep this order, since members are destroyed from the last to the
    // first.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<MainWindow> w_;
};

void TestRecordTableView::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
    w_ = std::make_unique<MainWindow>(*state_, CommandLine{});
    w_->show();
    // The menu bar's height is added so that the area below it is 612 high whatever the style
    // makes of the menu.
    w_->resize(1005, 612 + w_->menuBar()->sizeHint().height());
    // Clicks, column positions and grabbed pixels need a window that is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
}

// The window goes first because it works on *state_, and the directory last because the state's
// paths point into it.
void TestRecordTableView::cleanup() {
    w_.reset();
    state_.reset();
    dir_.reset();
}

// Rows (by Id): 12 zero wear, 99 no manufacture date, 700 partial,
// 5000 a hole, 345678 full.
void TestRecordTableView::fillSample() {
    // The slots are filled out of Id order, so that a mix-up of row and slot shows. Rows 1 to 5
    // hold the Ids 12, 99, 700, 5000 and 345678, which are slots 2, 5, 1, 4 and 3.
    state_->db.slot(1) = makeRecord(700, {1, 2});
    state_->db.slot(1).setNote(QStringLiteral("Узел 7"));
    state_->db.slot(2) = makeRecord(12, {});
    state_->db.slot(3) = makeRecord(345678, {1, 2, 3, 4});
    // Only plate 2 is corroded while plate 1 is not, which is what makes this record the one with
    // a hole.
    state_->db.slot(4) = makeRecord(5000, {2});
    state_->db.slot(5) = makeRecord(99, {});
    // With the year zero and the start date empty, 99 counts as not initialised: it gets the
    // background colour and the note editor refuses it.
    state_->db.slot(5).setMadeYear(0);
    state_->db.slot(5).setInitDate({});
    state_->fillTable();
    // Delivers the pending layout and paint events, so that positions and pixels read next belong
    // to the filled table.
    QCoreApplication::processEvents();
}

// The point is in viewport coordinates, so events have to be sent to v->viewport(), not to the
// view. Row 3 of the table is row 2 of the view, hence the minus one.
QPoint TestRecordTableView::cellCentre(int row, int column) const {
    const QTableView* v = w_->recordTable;
    return QPoint(v->columnViewportPosition(column) + v->columnWidth(column) / 2,
                  v->rowViewportPosition(row - 1) + v->rowHeight(row - 1) / 2);
}

// A point of the cell's background, right of its text and clear of lines.
QColor TestRecordTableView::pixel(int row, int column) const {
    QTableView* v = w_->recordTable;
    // Grabbing paints the viewport anew, so the colour is that of the present state even if no
    // repaint has been delivered yet.
    const QImage img = v->viewport()->grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    const QPoint p(v->columnViewportPosition(column) + v->columnWidth(column) - 4,
                   v->rowViewportPosition(row - 1) + 2);
    // The image has device pixels while the point is in logical ones: at a ratio of 2 the point
    // (100, 28) is read at (200, 56).
    return img.pixelColor(QPoint(int(p.x() * dpr), int(p.y() * dpr)));
}

void TestRecordTableView::startsEmptyAndUnnumbered() {
    const QAbstractItemModel* m = w_->recordTable->model();
    QCOMPARE(m->rowCount(), 5000);
    QCOMPARE(m->columnCount(), 7);
    // Before the first fillTable() even the row numbers are blank. After it all rows are numbered,
    // from 1 to 5000, though the database holds no record.
    QVERIFY(m->index(0, 0).data().toString().isEmpty());
    state_->fillTable();
    // The leading space belongs to the cell's text, which is why other tests trim a cell before
    // they compare it.
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral(" 1"));
    QCOMPARE(m->index(4999, 0).data().toString(), QStringLiteral(" 5000"));
    QCOMPARE(w_->recordTable->rowHeight(0), 26);
    QCOMPARE(w_->recordTable->font().pixelSize(), 15);
}

// Pixels are taken in column 5 for the row's colour and in column 0 for the fixed column. The
// cursor's blue covers a row's own colour, so row 1 can be checked for it only after the cursor
// has left.
void TestRecordTableView::rowColours() {
    fillSample();
    const Settings& s = state_->settings;
    // Row 1 holds the cursor from the start: blue.
    QCOMPARE(pixel(1, 5), colourFromBgr(bgr::Blue));
    QCOMPARE(pixel(2, 5), colourFromBgr(quint32(s.colourBack))); // 99, no manufacture date
    QCOMPARE(pixel(3, 5), colourFromBgr(quint32(s.colourNorm))); // 700
    QCOMPARE(pixel(4, 5), colourFromBgr(quint32(s.colourErr)));  // 5000
    QCOMPARE(pixel(5, 5), colourFromBgr(quint32(s.colourAll)));  // 345678
    // Row 6 is the first without a record; it has the same background colour as the record with no
    // manufacture date.
    QCOMPARE(pixel(6, 5), colourFromBgr(quint32(s.colourBack)));
    // The fixed column stays sky blue, in the selected row too.
    QCOMPARE(pixel(1, 0), colourFromBgr(0xF0CAA6));
    QCOMPARE(pixel(3, 0), colourFromBgr(0xF0CAA6));
    // Moving the cursor repaints: row 1 takes its own colour (12, zero wear).
    w_->recordTable->selectRow(2);
    // selectRow(2) counts from 0, so the cursor is now on table row 3, the record 700.
    QCoreApplication::processEvents();
    QCOMPARE(pixel(1, 5), colourFromBgr(quint32(s.colourNew)));
    QCOMPARE(pixel(3, 5), colourFromBgr(bgr::Blue));
    // A changed colour setting shows at the next paint.
    state_->settings.colourErr = 0x00FF00;
    // No update is asked for: the grab in pixel() paints with the new setting.
    QCOMPARE(pixel(4, 5), QColor(0, 255, 0));
}

void TestRecordTableView::hints_data() {
    QTest::addColumn<bool>("title");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("hint");
    // Columns count from 0 in the code and from 1 in the hints: column 4 gives "Колонка 5".
    QTest::newRow("title of column 4")
        << true << 4 << QStringLiteral("Колонка 5 - Толщина стенки защищаемой трубы");
    QTest::newRow("cell of column 1")
        << false << 1 << QStringLiteral("Колонка 2 - Идентификационный номер индикатора");
    QTest::newRow("row numbers") << false << 0 << QStringLiteral("Колонка 1 - Порядковый номер");
}

void TestRecordTableView::hints() {
    QFETCH(bool, title);
    QFETCH(int, column);
    QFETCH(QString, hint);
    QTableView* v = w_->recordTable;
    // The title row and the cells share their column positions, so one x serves for both targets.
    const int x = v->columnViewportPosition(column) + v->columnWidth(column) / 2;
    if (title)
        QTest::mouseMove(v->horizontalHeader()->viewport(), QPoint(x, 10));
    else
        QTest::mouseMove(v->viewport(), QPoint(x, 40));
    // The hint may appear only after further events, so the comparison is repeated until it holds
    // or times out.
    QTRY_COMPARE(w_->hintPanel->caption(), hint);
}

void TestRecordTableView::clickAndKeyboardTexts() {
    fillSample();
    QTableView* v = w_->recordTable;
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
    // Row 3 shows 700, which lies in slot 1. A click writes the Id and the note without the row
    // number; the keyboard moves below put the row in front.
    QCOMPARE(state_->table.currentRecord, 1);
    QCOMPARE(w_->statusPanel->caption(), QStringLiteral("700  Узел 7"));
    QCOMPARE(v->currentIndex().row(), 2);
    QVERIFY(v->selectionModel()->isRowSelected(2, QModelIndex()));

    QTest::keyClick(v, Qt::Key_Down);
    // One row down is row 4 with Id 5000, held in slot 4. Its note is empty, so the caption ends
    // in two spaces.
    QCOMPARE(state_->table.currentRecord, 4);
    QCOMPARE(w_->statusPanel->caption(), QStringLiteral("4  5000  "));
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Down);
    // Two more steps pass 345678 in row 5 and reach the empty row 6: no record is current and the
    // Id is written as 0.
    QCOMPARE(state_->table.currentRecord, 0);
    QCOMPARE(w_->statusPanel->caption(), QStringLiteral("6  0  "));

    // Enter and double click open the graph window and leave the selection
    // as it is.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
    QTest::keyClick(v, Qt::Key_Return);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
    QVERIFY(w_->graphWindow()->isVisible());
    QCOMPARE(w_->graphWindow()->figures().texts.idText, QStringLiteral("700"));
    QCOMPARE(state_->table.currentRecord, 1);
    QCOMPARE(v->currentIndex().row(), 2);
    QCOMPARE(w_->statusPanel->caption(), QStringLiteral("700  Узел 7"));
}

void TestRecordTableView::rightClickMenus_data() {
    // Rows count from 1 here, and 0 stands for the title row.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("recordMenu");
    QTest::newRow("first record after deletions") << 1 << true;
    QTest::newRow("last record") << 2 << true;
    QTest::newRow("below the last record") << 3 << false;
    QTest::newRow("title row") << 0 << false;
}

void TestRecordTableView::rightClickMenus() {
    QFETCH(int, row);
    QFETCH(bool, recordMenu);
    // Ids 100 to 400 go into slots 1 to 4. Once the first two are freed, rows 1 and 2 show 300 and
    // 400 from slots 3 and 4, and row 3 is empty.
    for (int s = 1; s <= 4; ++s)
        state_->db.slot(s) = makeRecord(uint32_t(100 * s), {});
    // The first two deleted: free slots before the rest.
    for (int s : {1, 2}) {
        // Both the Id and the year are cleared, which leaves the slot free for fillTable() to pass
        // over.
        state_->db.slot(s).setId(0);
        state_->db.slot(s).setMadeYear(0);
    }
    state_->fillTable();
    QTableView* v = w_->recordTable;
    QWidget* target = row == 0 ? v->horizontalHeader()->viewport() : v->viewport();
    const QPoint pos = row == 0 ? QPoint(100, 10) : cellCentre(row, 1);
    // The menu opens on the press, so the release is sent only after the menu has been looked at
    // and closed.
    QTest::mousePress(target, Qt::RightButton, {}, pos);
    QMenu* shown = recordMenu ? w_->recordMenu : w_->loadMenu;
    QMenu* other = recordMenu ? w_->loadMenu : w_->recordMenu;
    QTRY_VERIFY(shown->isVisible());
    QVERIFY(!other->isVisible());
    // The right click also moves the selection to the row under it: row 1 makes slot 3 current, so
    // the menu's commands act on the record that was clicked.
    QCOMPARE(state_->table.currentRecord, state_->table.rowIndex(row));
    shown->close();
    QTest::mouseRelease(target, Qt::RightButton, {}, pos);
}

void TestRecordTableView::layoutFollowsResize() {
    QTableView* v = w_->recordTable;
    const QFontMetrics fm(v->font());
    // Runs the layout rule on the view's present width and the title widths in its font, then
    // compares the result with the view. It tests that the view applies the rule, not the numbers
    // the rule gives.
    auto check = [&] {
        std::array<int, 7> widths{};
        for (int c = 0; c < 7; ++c)
            widths[size_t(c)] = fm.horizontalAdvance(MainTable::columnTitle(c));
        const ColumnLayout l =
            MainTable::layoutColumns(v->width(), widths, fm.horizontalAdvance(QLatin1Char(' ')));
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(v->columnWidth(c), l.widths[size_t(c)]);
            QCOMPARE(v->model()->headerData(c, Qt::Horizontal).toString(), l.titles[size_t(c)]);
        }
    };
    QCOMPARE(v->columnWidth(0), 50);
    check();
    // In a wide table the last title is padded with spaces in front, so check() compares with the
    // titles the rule returns and not with columnTitle().
    QVERIFY(v->model()->headerData(6, Qt::Horizontal).toString().startsWith(QStringLiteral("   ")));
    w_->resize(1300, 700);
    // The columns are laid out again while the resize events are handled, so these have to be
    // delivered before the second check.
    QCoreApplication::processEvents();
    check();
    // The last column takes up the rest: it ends exactly 22 pixels before the view's width, with
    // no gap between the columns and that edge.
    QCOMPARE(v->columnViewportPosition(6) + v->columnWidth(6), v->width() - 22);
}

void TestRecordTableView::narrowWindowScrollsSideways() {
    QTableView* v = w_->recordTable;
    QHeaderView* header = v->horizontalHeader();
    QScrollBar* bar = v->horizontalScrollBar();
    // Two fonts are measured: the header's, in which the titles have to fit, and the table's,
    // which the layout rule works with.
    const QFontMetrics fm(header->font());
    const QFontMetrics gridFm(v->font());
    auto coreLayout = [&] {
        std::array<int, 7> widths{};
        for (int c = 0; c < 7; ++c)
            widths[size_t(c)] = gridFm.horizontalAdvance(MainTable::columnTitle(c));
        return MainTable::layoutColumns(v->width(), widths,
                                        gridFm.horizontalAdvance(QLatin1Char(' ')));
    };

    // Used for two window sizes. It has to leave the bar at 0, because positions in the viewport
    // move with scrolling.
    auto checkNarrow = [&] {
        // The first six columns keep the rule's widths; the last one, which
        // the rule gives only what is left, keeps room for its whole title
        // and is reached by scrolling.
        const ColumnLayout l = coreLayout();
        for (int c = 0; c < 6; ++c)
            QCOMPARE(v->columnWidth(c), l.widths[size_t(c)]);
        // Makes sure that the window really is narrow: the rule alone would leave the last column
        // less than its title needs. If this fails, the size no longer suits the test.
        QVERIFY(l.widths[6] < gridFm.horizontalAdvance(MainTable::columnTitle(6)));
        QVERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 0);
        for (int c = 0; c < 7; ++c) {
            const QString title = v->model()->headerData(c, Qt::Horizontal).toString();
            // Measured with the title as the header shows it and in the header's font, so no title
            // is cut off.
            QVERIFY2(header->sectionSize(c) >= fm.horizontalAdvance(title), qPrintable(title));
        }
        // When the table scrolls, the last title stands without the padding it has in a wide
        // table.
        QCOMPARE(v->model()->headerData(6, Qt::Horizontal).toString(), MainTable::columnTitle(6));
        bar->setValue(bar->maximum());
        // Scrolled to the end, the last column's right edge meets the viewport's: all of it can be
        // reached and no blank strip follows.
        QCOMPARE(v->columnViewportPosition(6) + v->columnWidth(6), v->viewport()->width());
        bar->setValue(0);
    };
    // The default width of the settings: too narrow for the whole last title.
    w_->resize(Settings{}.windowWidth, Settings{}.windowHeight);
    QCoreApplication::processEvents();
    checkNarrow();
    // A failed QCOMPARE or QVERIFY in the lambda leaves only the lambda, so the test has to ask
    // whether it failed and stop here itself.
    if (QTest::currentTestFailed()) return;

    // The minimum width.
    w_->resize(w_->minimumSize());
    QCoreApplication::processEvents();
    // Confirms that the window took on the minimum size before the layout is judged at it.
    QCOMPARE(w_->size(), w_->minimumSize());
    checkNarrow();
    if (QTest::currentTestFailed()) return;
    // The pictures need the folder to be there, as saving does not create it. Only the saving is
    // checked; nothing compares the pictures.
    QDir().mkpath(QStringLiteral(CORRODAT_TEST_OUT));
    QVERIFY(w_->grab().save(QStringLiteral(CORRODAT_TEST_OUT "/main-table-minimum.png")));
    bar->setValue(bar->maximum());
    QVERIFY(w_->grab().save(QStringLiteral(CORRODAT_TEST_OUT "/main-table-minimum-scrolled.png")));

    // Wide again: every column as the rule makes it, no bar.
    for (const int width : {1005, 1300}) {
        // Going back from the narrow size shows that the wider last column and the scroll bar are
        // undone, not merely absent at the start. 1005 is the width init() uses.
        w_->resize(width, 612 + w_->menuBar()->sizeHint().height());
        QCoreApplication::processEvents();
        QVERIFY(!bar->isVisible());
        const ColumnLayout l = coreLayout();
        for (int c = 0; c < 7; ++c)
            QCOMPARE(v->columnWidth(c), l.widths[size_t(c)]);
    }
}

void TestRecordTableView::recordCommandsEnabled() {
    // No records are loaded and nothing is selected here, and the record commands are enabled all
    // the same.
    for (QAction* a : QList<QAction*>{w_->actions.findIndicator, w_->actions.setWallThickness,
                                      w_->actions.editNote, w_->actions.deleteRecord})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
}

void TestRecordTableView::selectFirstRowAndClear() {
    fillSample();
    QTableView* v = w_->recordTable;
    // Moves the cursor to row 4 first, so that selectFirstRow() has something to change.
    v->selectRow(3);
    state_->selectFirstRow();
    QCOMPARE(v->currentIndex().row(), 0);
    QCOMPARE(state_->table.currentRecord, 2); // Id 12
    QCOMPARE(w_->statusPanel->caption(), QStringLiteral("1  12  "));
    // "Очистить окно" of the record menu empties the table through the hook.
    w_->actions.recordClearWindow->trigger();
    // The Ids are gone but the row numbers remain: an emptied table looks like one filled from a
    // database without records.
    QVERIFY(v->model()->index(0, 1).data().toString().isEmpty());
    QCOMPARE(v->model()->index(0, 0).data().toString(), QStringLiteral(" 1"));
}

void TestRecordTableView::noteEditor() {
    fillSample();
    NoteEditorDialog* f = w_->noteEditor;
    // The editor takes its record from currentRecord, so setting it is enough; slot 1 holds 700
    // with its note.
    state_->table.currentRecord = 1;
    // prepare() loads the current record's note into the field and tells whether it can be edited,
    // so it has to come before show().
    QVERIFY(f->prepare());
    QCOMPARE(w_->statusPanel->caption(), QStringLiteral("Редактирование текста"));
    QCOMPARE(f->noteEdit->text(), QStringLiteral("Узел 7"));
    // The counter shows UTF-8 bytes, not letters: four Cyrillic letters at 2 each, a space and a
    // digit make 10.
    QCOMPARE(f->lengthLabel->text(), QStringLiteral("10"));
    // The main window connects the help viewer: its button is on.
    QVERIFY(f->helpButton->isEnabled());
    QVERIFY(f->saveButton->isEnabled());
    // The warning ends before the counter.
    QVERIFY(f->warningLabel->geometry().right() < f->lengthLabel->geometry().left());
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));

    // 60 Cyrillic letters take 120 bytes, which is over the limit of 103.
    f->noteEdit->setText(QString(60, QChar(0x0416)));
    QCOMPARE(f->lengthLabel->text(), QStringLiteral("120"));
    QCOMPARE(f->lengthLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The warning turns red and blinks once a second.
    f->blink();
    const QString first = f->warningLabel->text();
    // blink() is called by hand instead of waiting for a second to pass. Two calls show both
    // phases of the warning.
    f->blink();
    const QString second = f->warningLabel->text();
    QCOMPARE(f->warningLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // One of the two phases is blank and the other has the text. Which comes first is left open,
    // so the next check accepts either.
    QVERIFY(first.isEmpty() != second.isEmpty());
    QVERIFY(first == QStringLiteral("Длина текста не должна превышать 103 символов!") ||
            second == QStringLiteral("Длина текста не должна превышать 103 символов!"));
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(f->grab().save(out + QStringLiteral("/note-editor.png")));

    // Enter saves the first 51 letters and closes the editor.
    QTest::keyClick(f->noteEdit, Qt::Key_Return);
    QVERIFY(!f->isVisible());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    // 51 letters take 102 bytes and fit into 103, while a 52nd would make 104. The text is cut at
    // a whole letter.
    QCOMPARE(state_->db.slot(1).note(), QString(51, QChar(0x0416)));
    // The row in the table is updated as well: 700 stands in row 3, and column 6 is the note,
    // again with a space in front.
    QCOMPARE(state_->table.cell(3, 6), QStringLiteral(" ") + QString(51, QChar(0x0416)));
    // Saving a note leaves the database's modified flag unset.
    QVERIFY(!state_->db.dbModified);
    // The status line names the record again, with its new note.
    QCOMPARE(w_->statusPanel->caption(), QStringLiteral("3  ") +
                                             state_->table.cell(3, 1).trimmed() +
                                             QStringLiteral("  ") + QString(51, QChar(0x0416)));

    // A text that fits: black counter, steady black warning.
    QVERIFY(f->prepare());
    // The field now holds the note as it was saved, 51 letters, so the counter stands at 102 and
    // is within the limit.
    QCOMPARE(f->lengthLabel->text(), QStringLiteral("102"));
    QCOMPARE(f->lengthLabel->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // Two calls again, so that a text which blinked would be blank after one of them.
    f->blink();
    f->blink();
    QCOMPARE(f->warningLabel->text(),
             QStringLiteral("Длина текста не должна превышать 103 символов!"));
    QCOMPARE(f->warningLabel->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

void TestRecordTableView::noteEditorCancel() {
    fillSample();
    NoteEditorDialog* f = w_->noteEditor;
    state_->table.currentRecord = 5; // Id 99: not initialised
    // The record has no date of manufacture, so prepare() refuses it and there is nothing to show.
    QVERIFY(!f->prepare());
    state_->table.currentRecord = 1;
    QVERIFY(f->prepare());
    f->show();
    f->noteEdit->setText(QStringLiteral("новый текст"));
    // Cancelling drops the typed text: the slot keeps its old note, and the status line names the
    // record again in place of the editor's heading.
    f->cancel();
    QVERIFY(!f->isVisible());
    QCOMPARE(state_->db.slot(1).note(), QStringLiteral("Узел 7"));
    QCOMPARE(w_->statusPanel->caption(), QStringLiteral("3  ") +
                                             state_->table.cell(3, 1).trimmed() +
                                             QStringLiteral("  Узел 7"));
}

void TestRecordTableView::renderFilledTable() {
    // The remainders of s vary the records: from 0 to 4 corroded plates, some without a wall
    // thickness, serial number or note. The picture so has different row colours and empty cells.
    for (int s = 1; s <= 40; ++s) {
        QList<int> corroded;
        for (int k = 1; k <= s % 5; ++k)
            corroded << k;
        // The Ids grow with the slot, from 1037 to 2480, so here the row number and the slot are
        // the same.
        IndicatorRecord r = makeRecord(uint32_t(1000 + 37 * s), corroded);
        if (s % 7 == 0) r.setDates(2, {}); // a hole
        r.setMonolithic(uint8_t(s % 2));
        if (s % 3 != 0) r.setWallThickness(5.5 + s);
        if (s % 4 != 0) r.setSourceSerialNo(1200 + s);
        if (s % 2 == 0) r.setNote(QStringLiteral("Колодец %1, участок трубопровода").arg(s));
        state_->db.slot(s) = r;
    }
    state_->fillTable();
    QTableView* v = w_->recordTable;
    v->selectRow(2);
    // Names row 3, counted from 1, which is the row that selectRow(2) has just put the cursor on.
    state_->table.selectCell(state_->db, 3, *w_);
    QTest::mouseMove(v->horizontalHeader()->viewport(),
                     QPoint(v->columnViewportPosition(4) + 5, 8));
    // Waits for the hint, so that it is in the picture too.
    QTRY_VERIFY(w_->hintPanel->caption().startsWith(QStringLiteral("Колонка 5")));
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(w_->grab().save(out + QStringLiteral("/main-table.png")));
}

// Clicks the middle of a title, 10 pixels down, and handles the events that follow, so the caller
// sees the new order. Repeated clicks on one column go from ascending to descending and then back
// to the default order by Id.
void TestRecordTableView::clickHeading(int column) {
    QTableView* v = w_->recordTable;
    const int x = v->columnViewportPosition(column) + v->columnWidth(column) / 2;
    QTest::mouseClick(v->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 10));
    QCoreApplication::processEvents();
}

// Sample by process: 12 and 99 at 0 %, 5000 at 25 %, 700 at 50 %, 345678 at 100 %.
void TestRecordTableView::headingClickSorts() {
    fillSample();
    QTableView* v = w_->recordTable;
    const QHeaderView* header = v->horizontalHeader();
    const QAbstractItemModel* m = v->model();
    // Takes a table row counted from 1 and trims the space in front of the Id.
    const auto idAt = [m](int row) { return m->index(row - 1, 1).data().toString().trimmed(); };
    // Nothing current yet: a click on a title changes neither the current
    // record nor the status line.
    w_->statusPanel->setCaption(QStringLiteral("Загрузка данных завершена."));
    clickHeading(3);
    QCOMPARE(state_->table.currentRecord, 0);
    QCOMPARE(w_->statusPanel->caption(), QStringLiteral("Загрузка данных завершена."));
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Ascending by process the rows are 12, 99, 5000, 700, 345678. In the default order 5000 and
    // 700 would stand the other way round.
    QCOMPARE(idAt(3), QStringLiteral("5000"));
    QCOMPARE(idAt(4), QStringLiteral("700"));
    clickHeading(3);
    clickHeading(3); // back to the default order

    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cellCentre(3, 2)); // 700
    QCOMPARE(state_->table.currentRecord, 1);
    const Settings& s = state_->settings;
    // What is expected after each of three clicks in a row. Where indicator is -1 no column is
    // marked, so the order is not compared.
    struct Step {
        Qt::SortOrder order;
        int indicator; // -1: none
        int row;       // of 700
        QString first;
    };
    // 700 is at 50 %: only 345678 stands above it in ascending order, which gives row 4.
    // Descending puts it second, and by Id it is third.
    const QList<Step> steps{{Qt::AscendingOrder, 3, 4, QStringLiteral("12")},
                            {Qt::DescendingOrder, 3, 2, QStringLiteral("345678")},
                            {Qt::AscendingOrder, -1, 3, QStringLiteral("12")}};
    for (const Step& step : steps) {
        clickHeading(3);
        QCOMPARE(header->sortIndicatorSection(), step.indicator);
        if (step.indicator >= 0) QCOMPARE(header->sortIndicatorOrder(), step.order);
        QCOMPARE(idAt(1), step.first);
        // The current record stays current, under the cursor, and the status
        // line names it at its row: no "0" of the title row.
        QCOMPARE(state_->table.currentRecord, 1);
        // The view counts from 0, so the cursor's row is one less than the row named in the status
        // line.
        QCOMPARE(v->currentIndex().row(), step.row - 1);
        QCOMPARE(w_->statusPanel->caption(),
                 QString::number(step.row) + QStringLiteral("  700  Узел 7"));
        QCOMPARE(pixel(step.row, 5), colourFromBgr(bgr::Blue));
    }
    // The colours follow the rows: descending, 345678 (full wear) is first.
    clickHeading(3);
    clickHeading(3);
    // The cursor is on 700 in row 2, so rows 1 and 3 on either side show their own colours.
    QCOMPARE(pixel(1, 5), colourFromBgr(quint32(s.colourAll)));
    QCOMPARE(pixel(3, 5), colourFromBgr(quint32(s.colourErr)));       // 5000
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral(" 1")); // row numbers stay
}

// The record under the cursor of a sorted table is the one the record
// commands and the graph window take.
void TestRecordTableView::sortedRowOperations() {
    fillSample();
    QTableView* v = w_->recordTable;
    clickHeading(3);
    clickHeading(3); // descending: 345678, 700, 5000, 12, 99
    // Row 2 is 700 in this order but 99 in the default one, so a click resolved by the unsorted
    // order would pick the wrong record.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cellCentre(2, 2));
    QCOMPARE(state_->table.currentRecord, 1);
    QTest::keyClick(v, Qt::Key_Return);
    QVERIFY(w_->graphWindow()->isVisible());
    QCOMPARE(w_->graphWindow()->figures().texts.idText, QStringLiteral("700"));
    w_->graphWindow()->close();

    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cellCentre(3, 2)); // 5000
    ScriptedOperator op;
    // The confirmation is answered in advance with yes; without that answer there is nothing to
    // let the deletion go on.
    op.answers = {msg::ResYes};
    recordops::deleteRecord(*state_, op);
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages.first().text,
             QStringLiteral("Вы уверены, что хотите удалить запись ID=5000 ?"));
    // A deleted record has Id 0 in its slot. The others stay in their slots, as the check on slot
    // 1 shows.
    QCOMPARE(state_->db.slot(4).id(), 0u);
    QCOMPARE(state_->db.slot(1).id(), 700u);
    // Still sorted after the rebuild.
    QCOMPARE(v->model()->index(2, 1).data().toString().trimmed(), QStringLiteral("12"));
    // Four of the five records are left, in the order 345678, 700, 12, 99, so the third row is now
    // 12.
    QCOMPARE(state_->table.filledRows(), 4);
}

void TestRecordTableView::cursorFollowsRecordThroughFill() {
    fillSample();
    QTableView* v = w_->recordTable;
    clickHeading(1);
    clickHeading(1); // descending Ids: 345678, 5000, 700, 99, 12
    // Makes 700 current in row 3; it has to stay current when the rows are built anew.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
    QCOMPARE(state_->table.currentRecord, 1); // 700
    // A download brings two records with higher Ids: 700 moves down two rows.
    state_->db.slot(6) = makeRecord(900, {});
    state_->db.slot(7) = makeRecord(800, {});
    // The rows become 345678, 5000, 900, 800, 700, 99, 12. 700 goes from row 3 to row 5, which the
    // view counts as 4, and the cursor has to go with it.
    state_->fillTable();
    QCoreApplication::processEvents();
    QCOMPARE(v->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(v->model()->index(0, 1).data().toString().trimmed(), QStringLiteral("345678"));
    QCOMPARE(v->model()->index(2, 1).data().toString().trimmed(), QStringLiteral("900"));
    QCOMPARE(state_->table.currentRecord, 1);
    QCOMPARE(v->currentIndex().row(), 4);
    QCOMPARE(v->model()->index(4, 1).data().toString().trimmed(), QStringLiteral("700"));
}

void TestRecordTableView::filterField() {
    fillSample();
    // None of the Ids contains "432", so a hit for it further down can come only from this serial
    // number.
    state_->db.slot(2).setSourceSerialNo(4321); // Id 12
    state_->fillTable();
    QTableView* v = w_->recordTable;
    QLineEdit* field = w_->filterField;
    QVERIFY(!field->placeholderText().isEmpty());
    QVERIFY(!field->accessibleName().isEmpty());
    // The focus is put on the table first, so that the shortcut has to move it. A focus widget is
    // reported only for an active window, hence the activation that follows.
    v->setFocus();
    QApplication::setActiveWindow(w_.get());
    QTest::keyClick(w_.get(), Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QVERIFY(w_->filterCount->text().isEmpty());

    // Collects the Ids from the top until the first blank one. The shown rows stand together at
    // the top, and the model has more rows than there are records.
    const auto shownIds = [v] {
        QStringList ids;
        for (int row = 0;; ++row) {
            const QString id = v->model()->index(row, 1).data().toString().trimmed();
            if (id.isEmpty()) return ids;
            ids << id;
        }
    };
    // Typed key by key, so the filter runs for "7" and "70" as well before it is "700".
    QTest::keyClicks(field, QStringLiteral("700"));
    QCOMPARE(shownIds(), QStringList{QStringLiteral("700")});
    QCOMPARE(w_->filterCount->text(), QStringLiteral("Показано 1 из 5"));
    // The current record was not shown: the first shown row is current.
    QCOMPARE(state_->table.currentRecord, 1);
    QCOMPARE(v->currentIndex().row(), 0);
    field->setText(QStringLiteral("узел"));
    // The note is "Узел 7" with a capital letter, so the search goes through notes and ignores
    // case.
    QCOMPARE(shownIds(), QStringList{QStringLiteral("700")});
    field->setText(QStringLiteral("432"));
    QCOMPARE(shownIds(), QStringList{QStringLiteral("12")});
    field->setText(QStringLiteral("99"));
    QCOMPARE(shownIds(), QStringList{QStringLiteral("99")});
    // The filter hid the record that was current until then, so the first shown row takes over: 99
    // lies in slot 5.
    QCOMPARE(state_->table.currentRecord, 5);
    field->setText(QStringLiteral("нет такого"));
    QVERIFY(shownIds().isEmpty());
    QCOMPARE(w_->filterCount->text(), QStringLiteral("Показано 0 из 5"));
    // With no row shown there is no record to be current, and the count still names all five.
    QCOMPARE(state_->table.currentRecord, 0);
    field->setText(QStringLiteral("7"));
    // Escape clears the field and shows every record again.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(shownIds().size(), 5);
    QVERIFY(w_->filterCount->text().isEmpty());
    QCOMPARE(state_->table.currentRecord, 1); // 700 (matched "7") stays current
    // Without the filter 700 is back in row 3, and the cursor has gone there with it.
    QCOMPARE(v->currentIndex().row(), 2);
    // The typing went into the filter only; the note in the database is as it was.
    QCOMPARE(state_->db.slot(1).note(), QStringLiteral("Узел 7"));

    // "Найти индикатор" finds a record the filter hides: the filter goes.
    field->setText(QStringLiteral("узел"));
    // The number to look for is given in advance. 5000 has no note with the filter's text, so it
    // is hidden when the search begins.
    ScriptedOperator op;
    op.inputs = {QStringLiteral("5000")};
    recordops::findIndicator(*state_, op);
    QCOMPARE(op.messages.size(), 1); // the question only
    QVERIFY(field->text().isEmpty());
    QCOMPARE(shownIds().size(), 5);
    // The found record lies in slot 4 and stands in row 4 of the full table.
    QCOMPARE(state_->table.currentRecord, 4);
    QCOMPARE(v->currentIndex().row(), 3);
    // A number not in the table keeps the filter.
    field->setText(QStringLiteral("узел"));
    op.inputs = {QStringLiteral("77")};
    recordops::findIndicator(*state_, op);
    // The operator is used a second time and keeps its earlier messages, so the newest is the last
    // one.
    QCOMPARE(op.texts().last(), QStringLiteral("Индикатор №77 не найден."));
    QCOMPARE(field->text(), QStringLiteral("узел"));
    QCOMPARE(shownIds(), QStringList{QStringLiteral("700")});
}

void TestRecordTableView::renderSortedAndFiltered() {
    for (int s = 1; s <= 40; ++s) {
        QList<int> corroded;
        for (int k = 1; k <= s % 5; ++k)
            corroded << k;
        IndicatorRecord r = makeRecord(uint32_t(1000 + 37 * s), corroded);
        if (s % 3 != 0) r.setWallThickness(5.5 + s);
        if (s % 4 != 0) r.setSourceSerialNo(1200 + s);
        // Odd slots end in "А" and even ones in "Б", so the filter "участок а" keeps half of the
        // 40 records, again without regard to case.
        r.setNote(QStringLiteral("Колодец %1, участок %2").arg(s).arg(s % 2 ? "А" : "Б"));
        state_->db.slot(s) = r;
    }
    state_->fillTable();
    clickHeading(4);
    // The second click turns the order to descending. Column 4 is the wall thickness, which every
    // third record lacks, so the sorting also meets empty values.
    clickHeading(4);
    w_->filterField->setText(QStringLiteral("участок а"));
    QCoreApplication::processEvents();
    // filledRows() counts the rows shown under the filter, not the records in the database.
    QCOMPARE(state_->table.filledRows(), 20);
    QCOMPARE(w_->filterCount->text(), QStringLiteral("Показано 20 из 40"));
    // The field and its count stay inside the table's frame, clear of the table.
    const QRect table = w_->recordTable->geometry();
    QVERIFY(w_->filterField->geometry().bottom() < table.top());
    QVERIFY(w_->filterCount->geometry().right() <= table.right());
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(w_->grab().save(out + QStringLiteral("/main-table-sorted-filtered.png")));
    // Made narrower to show that the count still ends within the table's right edge when there is
    // less room beside the field.
    w_->resize(800, 640);
    QCoreApplication::processEvents();
    QVERIFY(w_->filterCount->geometry().right() <= w_->recordTable->geometry().right());
    QVERIFY(w_->grab().save(out + QStringLiteral("/main-table-sorted-filtered-800.png")));
}

QTEST_MAIN(TestRecordTableView)
#include "tst_recordtableview.moc"
