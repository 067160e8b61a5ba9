// SPDX-License-Identifier: MIT
// The main window's questions whose careless answer loses data: leaving the
// exit question by Escape or its close box keeps the program and the
// downloaded records, Return at the delete question keeps the record, and
// "Очистить окно" asks before it throws away changes not yet saved.

#include "app/mainwindow.h"
#include "dialoganswers.h"
#include "recordbuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestMainQuestions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void leavingTheExitQuestionStays_data();
    void leavingTheExitQuestionStays();
    void returnAtDeleteKeepsTheRecord();
    void clearingTheWindowAsksWhenChanged_data();
    void clearingTheWindowAsksWhenChanged();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};

void TestMainQuestions::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestMainQuestions::cleanup() {
    state_.reset();
    dir_.reset();
}

void TestMainQuestions::leavingTheExitQuestionStays_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("stays");

    const int No = 2, Cancel = 3; // the dialog's buttons: 0 Ok, 1 Yes, 2 No, 3 Cancel, ...
    QTest::newRow("escape") << true << QList<int>{DialogAnswers::Escape} << true;
    QTest::newRow("close box") << true << QList<int>{DialogAnswers::CloseBox} << true;
    QTest::newRow("not loaded, escape") << false << QList<int>{DialogAnswers::Escape} << true;
    QTest::newRow("cancel") << true << QList<int>{Cancel} << true;
    QTest::newRow("no") << true << QList<int>{No} << false;
}

void TestMainQuestions::leavingTheExitQuestionStays() {
    QFETCH(bool, loaded);
    QFETCH(QList<int>, answers);
    QFETCH(bool, stays);
    MainWindow w(*state_, CommandLine{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fillSampleDatabase(state_->db);
    const QByteArray records = state_->db.toFileImage();
    state_->db.dbLoaded = loaded;
    state_->db.dbModified = true; // as after a download

    DialogAnswers dialogs;
    dialogs.buttons = answers;
    dialogs.start();
    const bool closed = w.close();
    dialogs.stop();

    QCOMPARE(dialogs.texts.size(), 1);
    QCOMPARE(closed, !stays);
    QCOMPARE(w.isVisible(), stays);
    // Nothing was written and nothing forgotten: the records are still there
    // to be saved.
    QVERIFY(!QFile::exists(state_->paths.dbFileName));
    QCOMPARE(state_->db.toFileImage(), records);
    QVERIFY(state_->db.dbModified);
    QCOMPARE(QFile::exists(state_->paths.settingsFileName), !stays);
}

void TestMainQuestions::returnAtDeleteKeepsTheRecord() {
    MainWindow w(*state_, CommandLine{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fillSampleDatabase(state_->db);
    int slot = 1;
    while (state_->db.slot(slot).id() == 0)
        ++slot;
    const IndicatorRecord before = state_->db.slot(slot);
    state_->table.currentRecord = slot;

    bool asked = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* dlg = QApplication::activeModalWidget();
        asked = true;
        QTest::keyClick(dlg->focusWidget() ? dlg->focusWidget() : dlg, Qt::Key_Return);
        // A dialog that did not close on Return is closed so the test ends.
        QTimer::singleShot(500, dlg, [dlg] {
            if (dlg->isVisible()) dlg->close();
        });
    });
    w.actions.deleteRecord->trigger();

    QVERIFY(asked);
    QCOMPARE(state_->db.slot(slot), before);
}

namespace {
// The main window, noting the buttons of every question it asks.
class QuestionWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    QList<int> questionButtons;
    int message(const QString& suffix, const QString& text, int kind, int buttons) override {
        questionButtons << buttons;
        return MainWindow::message(suffix, text, kind, buttons);
    }
};

// Presses Return in the next modal dialog, where its focus is, while
// `context` lives.
void pressReturnInNextDialog(QObject* context, bool& asked) {
    QTimer::singleShot(0, context, [&asked] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* dlg = QApplication::activeModalWidget();
        asked = true;
        QTest::keyClick(dlg->focusWidget() ? dlg->focusWidget() : dlg, Qt::Key_Return);
        QTimer::singleShot(500, dlg, [dlg] {
            if (dlg->isVisible()) dlg->close();
        });
    });
}
} // namespace

void TestMainQuestions::clearingTheWindowAsksWhenChanged_data() {
    QTest::addColumn<bool>("recordMenu"); // the record popup's item, else the File menu's
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer"); // DialogAnswers' button; Return: the key, where the focus is
    QTest::addColumn<bool>("cleared");

    const int Yes = 1, No = 2, Return = -100;
    for (const bool popup : {false, true}) {
        const char* menu = popup ? "popup" : "File";
        QTest::addRow("%s: changed, Нет", menu) << popup << true << No << false;
        QTest::addRow("%s: changed, Да", menu) << popup << true << Yes << true;
        QTest::addRow("%s: changed, Escape", menu)
            << popup << true << int(DialogAnswers::Escape) << false;
        QTest::addRow("%s: changed, Return", menu) << popup << true << Return << false;
        QTest::addRow("%s: saved, no question", menu) << popup << false << 0 << true;
    }
}

// The table holds downloaded records and notes that only the database file
// would keep: with changes not saved the window asks first, "Нет" being the
// answer of Return, and keeps everything unless told "Да". Saved data goes
// without a question, as before.
void TestMainQuestions::clearingTheWindowAsksWhenChanged() {
    QFETCH(bool, recordMenu);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, cleared);
    QuestionWindow w(*state_, CommandLine{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fillSampleDatabase(state_->db);
    state_->db.slot(1).setNote(QStringLiteral("колодец 12"));
    state_->db.dbModified = modified;
    state_->fillTable();
    const QByteArray records = state_->db.toFileImage();
    const int rows = state_->table.filledRows();
    QVERIFY(rows > 0);

    QAction* clear = recordMenu ? w.actions.recordClearWindow : w.actions.clearWindow;
    DialogAnswers dialogs;
    bool pressedReturn = false;
    if (answer == -100) {
        pressReturnInNextDialog(&w, pressedReturn); // gone with the window when not asked
    } else {
        dialogs.buttons = {answer};
        dialogs.start();
    }
    clear->trigger();
    dialogs.stop();

    if (modified) {
        QCOMPARE(w.questionButtons, QList<int>{int(msg::Yes | msg::No | msg::FocusOnNo)});
        if (answer != -100)
            QCOMPARE(dialogs.texts,
                     QStringList{QStringLiteral(
                         "Изменения не сохранены в файле базы данных.Очистить окно?")});
        else
            QVERIFY(pressedReturn);
    } else {
        QVERIFY(w.questionButtons.isEmpty());
        QVERIFY(dialogs.texts.isEmpty());
    }
    if (cleared) {
        QVERIFY(!state_->db.hasFilledSlot());
        QCOMPARE(state_->table.filledRows(), 0);
    } else {
        QCOMPARE(state_->db.toFileImage(), records);
        QCOMPARE(state_->table.filledRows(), rows);
        QVERIFY(state_->db.dbModified);
    }
}

QTEST_MAIN(TestMainQuestions)
#include "tst_mainquestions.moc"
