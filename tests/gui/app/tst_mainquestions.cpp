// SPDX-License-Identifier: MIT
// The main window's questions whose careless answer loses data: leaving the
// exit question by Escape or its close box keeps the program and the
// downloaded records, and Return at the delete question keeps the record.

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

QTEST_MAIN(TestMainQuestions)
#include "tst_mainquestions.moc"
