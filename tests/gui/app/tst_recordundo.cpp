// SPDX-License-Identifier: MIT
// Undo and redo of the record edits in the main window: a delete,
// "Очистить окно", a note and a wall thickness come back with every byte and
// the table as it was, by Ctrl+Z, Ctrl+Shift+Z (Ctrl+Y) and the Файл menu's
// items; the unsaved-changes flag and the exit question follow them; a load
// leaves nothing to undo over the records it read.

#include "app/mainwindow.h"
#include "app/recordhistory.h"
#include "database/noteeditordialog.h"
#include "database/recordtableview.h"
#include "kit/gradientlabel.h"
#include "protocol/exchange.h"
#include "recordbuilder.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <deque>

namespace {
// The main window with its questions and input boxes answered from lists
// (an unexpected question is answered Cancel, so nothing ends), the
// questions' texts noted.
class ScriptWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    std::deque<int> answers;
    std::deque<QString> inputs;
    QStringList questions;
    int message(const QString&, const QString& text, int, int) override {
        questions << text;
        if (answers.empty()) return msg::ResCancel;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        if (inputs.empty()) return std::nullopt;
        const QString t = inputs.front();
        inputs.pop_front();
        return t;
    }
};

const QString ModifiedQuestion =
    QStringLiteral("База данных изменена. Сохранить её в измененном виде ?");

// Every cell the table's model gives for the first `rows` rows.
QStringList modelCells(MainWindow& w, int rows) {
    QStringList cells;
    const RecordTableModel* m = w.recordView->model();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
    return cells;
}

// The status line says what the row under the cursor shows.
QString cursorRowText(MainWindow& w, const AppState& state) {
    return state.table.selectText(state.db, w.recordTable->currentIndex().row() + 1);
}
} // namespace

class TestRecordUndo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void undoAndRedoRestoreRecordsAndTable_data();
    void undoAndRedoRestoreRecordsAndTable();
    void exitQuestionFollowsUndo();
    void clearedWindowAsksOnlyWhileItHoldsData();
    void fileReadOverRecordsClearsTheHistory_data();
    void fileReadOverRecordsClearsTheHistory();
    void itemsOffWhileAnalyzerWorks();
    void fileMenuNamesTheEdit();

private:
    // A loaded database of 20 records, saved, its second row selected.
    void prepare(ScriptWindow& w);
    void change(ScriptWindow& w, const QString& what);
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};

void TestRecordUndo::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestRecordUndo::cleanup() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    state_.reset();
    dir_.reset();
}

void TestRecordUndo::prepare(ScriptWindow& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    fillMixedDatabase(state_->db, 20);
    state_->db.slot(2).setNote(QStringLiteral("колодец 12"));
    state_->fillTable();
    state_->table.selectRow(state_->db, 2, w);
    w.recordTable->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.recordTable);
}

void TestRecordUndo::change(ScriptWindow& w, const QString& what) {
    if (what == QLatin1String("delete")) {
        w.answers = {msg::ResYes};
        w.actions.deleteRecord->trigger();
    } else if (what == QLatin1String("clear")) {
        w.actions.clearWindow->trigger(); // saved data: no question
    } else if (what == QLatin1String("note")) {
        QVERIFY(w.noteEditor->prepare());
        w.noteEditor->noteEdit->setText(QStringLiteral("задвижка 3"));
        w.noteEditor->save();
    } else {
        w.inputs = {QStringLiteral("12.25")};
        w.actions.setWallThickness->trigger();
    }
}

void TestRecordUndo::undoAndRedoRestoreRecordsAndTable_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("way");  // keys: Ctrl+Z, Ctrl+Shift+Z; ctrl+y; menu: the items
    QTest::addColumn<QString>("name"); // what the undo item adds to its text
    const QList<QPair<QString, QString>> changes{{"delete", "удаление записи ID="},
                                                 {"clear", "очистку окна"},
                                                 {"note", "изменение текстовой информации ID="},
                                                 {"thickness", "изменение толщины стенки ID="}};
    for (const auto& c : changes)
        for (const char* way : {"keys", "ctrl+y", "menu"})
            QTest::addRow("%s, %s", qPrintable(c.first), way) << c.first << way << c.second;
}

void TestRecordUndo::undoAndRedoRestoreRecordsAndTable() {
    QFETCH(QString, change);
    QFETCH(QString, way);
    QFETCH(QString, name);
    ScriptWindow w(*state_, CommandLine{});
    prepare(w);
    const QByteArray before = state_->db.toFileImage();
    const QStringList cellsBefore = modelCells(w, 22);
    QVERIFY(!w.actions.undo->isEnabled());
    QVERIFY(!state_->db.unsavedChanges());

    this->change(w, change);
    w.questions.clear(); // the delete's own
    const QByteArray after = state_->db.toFileImage();
    const QStringList cellsAfter = modelCells(w, 22);
    QVERIFY(after != before);
    QVERIFY(cellsAfter != cellsBefore);
    QVERIFY(state_->db.editsUnsaved);
    // An emptied window has nothing a save could keep.
    QCOMPARE(state_->db.unsavedChanges(), change != QLatin1String("clear"));
    QVERIFY(w.actions.undo->isEnabled());
    QVERIFY(!w.actions.redo->isEnabled());
    QVERIFY2(w.actions.undo->text().startsWith(QStringLiteral("Отме&нить ") + name),
             qPrintable(w.actions.undo->text()));
    if (change == QLatin1String("delete") || change == QLatin1String("clear"))
        QCOMPARE(w.statusPanel->caption(), cursorRowText(w, *state_));

    const auto undo = [&] {
        if (way == QLatin1String("menu"))
            w.actions.undo->trigger();
        else
            QTest::keyClick(w.recordTable, Qt::Key_Z, Qt::ControlModifier);
    };
    const auto redo = [&] {
        if (way == QLatin1String("menu"))
            w.actions.redo->trigger();
        else if (way == QLatin1String("ctrl+y"))
            QTest::keyClick(w.recordTable, Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(w.recordTable, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    };
    for (int round = 0; round < 2; ++round) {
        undo();
        QCOMPARE(state_->db.toFileImage(), before);
        QCOMPARE(modelCells(w, 22), cellsBefore);
        QVERIFY(state_->db.dbLoaded);
        QVERIFY(!state_->db.unsavedChanges());
        QVERIFY(!w.actions.undo->isEnabled());
        QVERIFY(w.actions.redo->isEnabled());
        QVERIFY(w.actions.redo->text().startsWith(QStringLiteral("Повто&рить ") + name));
        QCOMPARE(w.statusPanel->caption(), cursorRowText(w, *state_));

        redo();
        QCOMPARE(state_->db.toFileImage(), after);
        QCOMPARE(modelCells(w, 22), cellsAfter);
        QCOMPARE(state_->db.dbLoaded, change != QLatin1String("clear"));
        QVERIFY(state_->db.editsUnsaved);
        QVERIFY(w.actions.undo->isEnabled());
        QVERIFY(!w.actions.redo->isEnabled());
        QCOMPARE(w.statusPanel->caption(), cursorRowText(w, *state_));
    }
    QVERIFY(w.questions.isEmpty());
}

// An edit not saved asks at exit; undone back to what the file holds, the
// program ends without a question; after a save, undoing it asks again.
void TestRecordUndo::exitQuestionFollowsUndo() {
    ScriptWindow w(*state_, CommandLine{});
    prepare(w);
    change(w, QStringLiteral("thickness"));

    w.answers = {msg::ResCancel};
    QVERIFY(!w.close());
    QCOMPARE(w.questions, QStringList{ModifiedQuestion});
    QVERIFY(w.isVisible());

    // Saved: nothing to ask. Undone after the save: the file holds the edit,
    // the memory does not.
    w.questions.clear();
    w.answers = {msg::ResYes};
    w.actions.saveDatabase->trigger(); // no file yet: no question
    QVERIFY(w.questions.isEmpty());
    QVERIFY(!state_->db.unsavedChanges());
    w.actions.undo->trigger();
    QVERIFY(state_->db.unsavedChanges());
    w.actions.redo->trigger();
    QVERIFY(!state_->db.unsavedChanges());
    w.actions.undo->trigger();
    w.answers = {msg::ResCancel};
    QVERIFY(!w.close());
    QCOMPARE(w.questions, QStringList{ModifiedQuestion});

    // Back to the saved state: the window closes without a question.
    w.questions.clear();
    w.actions.redo->trigger();
    QVERIFY(w.close());
    QVERIFY(w.questions.isEmpty());
    QVERIFY(!w.isVisible());
}

// After a download without a loaded file, "Очистить окно" (answered Да)
// leaves an empty memory: nothing to lose, so ending asks nothing. Its undo
// brings the records and the question back.
void TestRecordUndo::clearedWindowAsksOnlyWhileItHoldsData() {
    ScriptWindow w(*state_, CommandLine{});
    prepare(w);
    state_->db.dbLoaded = false;
    state_->db.dbModified = true; // as after a download
    const QByteArray records = state_->db.toFileImage();

    w.answers = {msg::ResYes};
    w.actions.clearWindow->trigger();
    QCOMPARE(w.questions.size(), 1); // the clear's own question
    QCOMPARE(state_->table.filledRows(), 0);
    QVERIFY(!state_->db.unsavedChanges());

    w.actions.undo->trigger();
    QCOMPARE(state_->db.toFileImage(), records);
    QVERIFY(!state_->db.dbLoaded);
    QVERIFY(state_->db.unsavedChanges());
    w.questions.clear();
    w.answers = {msg::ResCancel};
    QVERIFY(!w.close());
    QCOMPARE(w.questions.size(), 1);
    QVERIFY(w.questions.first().startsWith(
        QStringLiteral("Завершение работы программы. Файл базы данных не был загружен.")));

    w.actions.redo->trigger();
    w.questions.clear();
    QVERIFY(w.close());
    QVERIFY(w.questions.isEmpty());
}

void TestRecordUndo::fileReadOverRecordsClearsTheHistory_data() {
    QTest::addColumn<bool>("archive");
    QTest::newRow("load") << false;
    QTest::newRow("restore from the archive") << true;
}

// The records read from a file replace those the edits were made on: an
// undo would write the old slots over them, so there is none to make.
void TestRecordUndo::fileReadOverRecordsClearsTheHistory() {
    QFETCH(bool, archive);
    ScriptWindow w(*state_, CommandLine{});
    IndicatorDb fileDb;
    fillMixedDatabase(fileDb, 30);
    fileDb.slot(2).setNote(QStringLiteral("из файла"));
    const QByteArray file = fileDb.toFileImage();
    QFile out(archive ? state_->paths.archiveFileName : state_->paths.dbFileName);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), qint64(file.size()));
    out.close();
    prepare(w);
    change(w, QStringLiteral("delete"));
    change(w, QStringLiteral("thickness"));
    w.actions.undo->trigger(); // one to redo as well
    QVERIFY(w.actions.undo->isEnabled());
    QVERIFY(w.actions.redo->isEnabled());

    (archive ? w.actions.restoreArchive : w.actions.openDatabase)->trigger();
    QCOMPARE(state_->db.toFileImage(), file);
    QCOMPARE(w.recordHistory->stack()->count(), 0);
    QVERIFY(!w.actions.undo->isEnabled());
    QVERIFY(!w.actions.redo->isEnabled());
    QCOMPARE(w.actions.undo->text(), QStringLiteral("Отме&нить"));
    QVERIFY(!state_->db.unsavedChanges());
    QTest::keyClick(w.recordTable, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w.recordTable, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(state_->db.toFileImage(), file);
}

// Like the other record commands, undo and redo wait while the analyzer
// works, and are back as the history says afterwards.
void TestRecordUndo::itemsOffWhileAnalyzerWorks() {
    ScriptWindow w(*state_, CommandLine{});
    prepare(w);
    change(w, QStringLiteral("note"));
    const QByteArray edited = state_->db.toFileImage();
    {
        Exchange::BusyGuard busy(w.exchange());
        QVERIFY(!w.actions.undo->isEnabled());
        QVERIFY(!w.actions.redo->isEnabled());
        QTest::keyClick(w.recordTable, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(state_->db.toFileImage(), edited);
    }
    QVERIFY(w.actions.undo->isEnabled());
    QVERIFY(!w.actions.redo->isEnabled());
    QTest::keyClick(w.recordTable, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(state_->db.toFileImage() != edited);
}

// The Файл menu as the screen shows it after a delete, for the eye.
void TestRecordUndo::fileMenuNamesTheEdit() {
    ScriptWindow w(*state_, CommandLine{});
    prepare(w);
    change(w, QStringLiteral("delete"));
    QMenu* file = w.menuBar()->actions().first()->menu();
    QVERIFY(file->actions().contains(w.actions.undo));
    QVERIFY(file->actions().contains(w.actions.redo));
    w.menuBar()->setActiveAction(w.menuBar()->actions().first());
    QTRY_VERIFY(file->isVisible());
    QPixmap shot = w.grab();
    QPainter(&shot).drawPixmap(w.mapFromGlobal(file->pos()), file->grab());
    const QString outDir = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(outDir);
    QVERIFY(shot.save(outDir + QStringLiteral("/main-menu-file-undo.png")));
    file->close();
}

QTEST_MAIN(TestRecordUndo)
#include "tst_recordundo.moc"
