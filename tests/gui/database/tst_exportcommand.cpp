// SPDX-License-Identifier: MIT
// "Создать таблицу Excel" in the main window: the not-loaded warning, the
// save dialog (filter, default extension, overwrite question, cancel) and
// the export behind it, driven through the real dialogs.

#include "app/mainwindow.h"
#include "app/messagedialog.h"
#include "app/messagelayout.h"
#include "modalscript.h"
#include "workbook_helper.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using wbtest::plateRecord;

namespace {

// Triggers the main window's spreadsheet export action and answers the dialogs it opens, then
// checks the messages, the save dialog's set-up and the files on disk. Each test builds its own
// MainWindow on state_, puts the expected dialogs in order into a ModalScript, starts it, triggers
// the action and stops it. The steps run while the dialogs are open and copy what they see into
// locals of the test, which are compared only after stop(). The records must be in state_ before
// the action is triggered, or the warning comes instead of the file dialog. Files go to a
// temporary directory that init() makes anew.
struct Shown {
    QString caption;
    QString text;
};

// A step that notes the program's message and closes it.
ModalScript::Step noteMessage(QList<Shown>& shown) {
    // The step holds a reference to the caller's list, so the list has to outlive the script run.
    // Rejecting the dialog ends its modal loop and lets trigger() go on.
    return {"MessageDialog", [&shown](QWidget* w) {
                auto* dlg = static_cast<MessageDialog*>(w);
                shown << Shown{dlg->windowTitle(), dlg->lines().join(QString())};
                dlg->reject();
            }};
}

} // namespace

class TestExportMenu : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void notLoadedWarns();
    void exportsThroughTheDialog();
    void otherFormatsThroughTheDialog_data();
    void otherFormatsThroughTheDialog();
    void cancelWritesNothing();
    void existingFileAskedBeforeReplacing();

private:
    void loadRecords();
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};

// The directory comes first because the state's paths are made from it. If the directory is not
// valid, the failed QVERIFY keeps the test function from running.
void TestExportMenu::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
}

// Runs after the test's own MainWindow, a local built on *state_, has gone. Releasing the
// directory deletes it with the files written there, so the next test starts with none of them.
void TestExportMenu::cleanup() {
    state_.reset();
    dir_.reset();
}

// Slot 1 gets number 700 and slot 2 number 12, so slot order and table order differ and a test can
// tell which of them the export follows.
void TestExportMenu::loadRecords() {
    state_->db.slot(1) = plateRecord(700, 10, 100, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}});
    state_->db.slot(2) = plateRecord(12, 10, 100, {12, 1, 1}, {{13, 1, 1}});
    // The records are put straight into the slots, so the loaded flag is set by hand; fillTable()
    // then builds the rows from the slots.
    state_->db.dbLoaded = true;
    state_->fillTable();
}

void TestExportMenu::notLoadedWarns() {
    MainWindow w(*state_, CommandLine{});
    // The action is enabled with no database loaded: the refusal comes as a message when it is
    // triggered, not as a greyed command.
    QVERIFY(w.actions.exportSpreadsheet->isEnabled());
    QCOMPARE(w.actions.exportSpreadsheet->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    QList<Shown> shown;
    ModalScript script;
    script.steps = {noteMessage(shown)};
    script.start();
    w.actions.exportSpreadsheet->trigger();
    script.stop();
    QCOMPARE(script.unexpected, QStringList{}); // no file dialog
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text,
             QStringLiteral("База данных не загружена. Формирование таблицы невозможно."));
    // The expected caption is built by the program's own function, so this pins the kind of
    // message, a warning, rather than the wording of the caption.
    QCOMPARE(shown[0].caption, msgdlg::windowCaption(msg::Warning, QString()));
}

void TestExportMenu::exportsThroughTheDialog() {
    MainWindow w(*state_, CommandLine{});
    loadRecords();
    w.actions.virtualSpeed->trigger(); // the virtual calculation on, as the user sets it
    QVERIFY(state_->settings.flagVirtualSpeed);
    // A record other than the first is made current, so that the last check can notice an export
    // that moves the selection.
    state_->table.currentRecord = 2;

    const QString typed = dir_->filePath(QStringLiteral("Таблица"));
    QStringList filters;
    QString selectedFilter;
    QString suffix;
    bool confirmsOverwrite = false;
    QList<Shown> shown;
    ModalScript script;
    script.steps = {
        {"QFileDialog",
         [&](QWidget* wd) {
             auto* fd = static_cast<QFileDialog*>(wd);
             // The dialog's set-up is read while it is still open and before it is accepted; the
             // checks on it wait until the script has stopped.
             filters = fd->nameFilters();
             selectedFilter = fd->selectedNameFilter();
             suffix = fd->defaultSuffix();
             // Qt asks about replacing a file only in save mode and without DontConfirmOverwrite,
             // so both conditions are needed for the question to come.
             confirmsOverwrite = !fd->testOption(QFileDialog::DontConfirmOverwrite) &&
                                 fd->acceptMode() == QFileDialog::AcceptSave;
             // The path has no extension on purpose: the default suffix has to turn "Таблица" into
             // "Таблица.xml".
             fd->selectFile(typed);
             static_cast<QDialog*>(fd)->accept(); // QFileDialog::accept, through the public base
         }},
        noteMessage(shown)};
    script.start();
    w.actions.exportSpreadsheet->trigger();
    script.stop();
    QCOMPARE(script.unexpected, QStringList{});

    // The XML workbook first and chosen, the other formats after it.
    QCOMPARE(filters, (QStringList{QStringLiteral("Excel XML (*.xml)"),
                                   QStringLiteral("Книга Excel (*.xlsx)"),
                                   QStringLiteral("CSV, разделитель «;» (*.csv)")}));
    QCOMPARE(selectedFilter, filters.first());
    QCOMPARE(suffix, QStringLiteral("xml"));
    QVERIFY(confirmsOverwrite);
    // The name typed without extension got it.
    const QString written = typed + QStringLiteral(".xml");
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Таблица сохранена в файле ") + written);
    QCOMPARE(shown[0].caption, msgdlg::windowCaption(msg::Information, QString()));
    const wbtest::Workbook wb = wbtest::readWorkbookFile(written);
    QVERIFY2(wb.error.isEmpty(), qPrintable(wb.error));
    // The records start at row 1, so two of them make maxRow 2. Number 12 from slot 2 comes before
    // 700 from slot 1.
    QCOMPARE(wb.text(1, 0), QStringLiteral("12")); // table order
    QCOMPARE(wb.text(2, 0), QStringLiteral("700"));
    QCOMPARE(wb.maxRow, 2);

    // The option, its check mark and the selected record are as before.
    QVERIFY(state_->settings.flagVirtualSpeed);
    QVERIFY(w.actions.virtualSpeed->isChecked());
    QCOMPARE(state_->table.currentRecord, 2);
}

void TestExportMenu::otherFormatsThroughTheDialog_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("start"); // the file's first bytes
    // An xlsx file is a zip archive, so it is known by the zip signature rather than by its
    // content.
    QTest::newRow("xlsx") << QStringLiteral("Книга Excel (*.xlsx)") << QStringLiteral(".xlsx")
                          << QByteArray("PK\x03\x04");
    // The CSV has to open with the UTF-8 byte order mark, followed at once by the first two
    // headings with a semicolon after each.
    QTest::newRow("csv") << QStringLiteral("CSV, разделитель «;» (*.csv)") << QStringLiteral(".csv")
                         << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Номер;Тип;").toUtf8();
}

void TestExportMenu::otherFormatsThroughTheDialog() {
    QFETCH(QString, filter);
    QFETCH(QString, extension);
    QFETCH(QByteArray, start);
    MainWindow w(*state_, CommandLine{});
    loadRecords();
    const QString typed = dir_->filePath(QStringLiteral("Таблица"));
    QString suffix;
    QList<Shown> shown;
    ModalScript script;
    script.steps = {{"QFileDialog",
                     [&](QWidget* wd) {
                         auto* fd = static_cast<QFileDialog*>(wd);
                         // The filter is chosen before the name is accepted, because the extension
                         // added on acceptance has to be that of the chosen format.
                         fd->selectNameFilter(filter);
                         fd->selectFile(typed);
                         static_cast<QDialog*>(fd)->accept();
                         // Read after accept(), unlike in the test above, so it is the suffix in
                         // force once the filter had changed.
                         suffix = fd->defaultSuffix();
                     }},
                    noteMessage(shown)};
    script.start();
    w.actions.exportSpreadsheet->trigger();
    script.stop();
    QCOMPARE(script.unexpected, QStringList{});
    // The dialog's suffix has no dot: ".csv" from the data row becomes "csv" here.
    QCOMPARE(suffix, extension.mid(1));
    // The name typed without extension got the chosen format's; the file is of it.
    const QString written = typed + extension;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Таблица сохранена в файле ") + written);
    QFile f(written);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(start));
    // The whole directory is compared, so a second file, such as one ending in ".xml" beside the
    // chosen format, fails the test.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QFileInfo(written).fileName()});
}

void TestExportMenu::cancelWritesNothing() {
    MainWindow w(*state_, CommandLine{});
    loadRecords();
    // Listed after the window is built and the records are loaded, so only what the command itself
    // leaves behind counts.
    const QStringList before = QDir(dir_->path()).entryList(QDir::Files);
    ModalScript script;
    script.steps = {{"QFileDialog", [](QWidget* wd) { static_cast<QDialog*>(wd)->reject(); }}};
    script.start();
    w.actions.exportSpreadsheet->trigger();
    script.stop();
    // Shows that the dialog did open and was cancelled; without it the test would also pass if the
    // command did nothing.
    QCOMPARE(script.done, 1);
    QCOMPARE(script.unexpected, QStringList{}); // and no message
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), before);
}

void TestExportMenu::existingFileAskedBeforeReplacing() {
    MainWindow w(*state_, CommandLine{});
    loadRecords();
    const QString existing = dir_->filePath(QStringLiteral("old.xml"));
    {
        // The inner scope closes the file, so its content is on disk before the dialog is asked to
        // replace it.
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QString question;
    ModalScript script;
    // Three steps are needed: answering No only returns to the file dialog, which stays open until
    // the last step cancels it and trigger() can return.
    script.steps = {{"QFileDialog",
                     [&](QWidget* wd) {
                         auto* fd = static_cast<QFileDialog*>(wd);
                         fd->selectFile(existing);
                         // The overwrite question opens inside this call, so the next step runs
                         // before accept() has returned.
                         static_cast<QDialog*>(fd)->accept(); // asks first
                     }},
                    {"QMessageBox",
                     [&](QWidget* wd) {
                         auto* box = static_cast<QMessageBox*>(wd);
                         question = box->text();
                         box->button(QMessageBox::No)->click();
                     }},
                    {"QFileDialog", [](QWidget* wd) { static_cast<QDialog*>(wd)->reject(); }}};
    script.start();
    w.actions.exportSpreadsheet->trigger();
    script.stop();
    QCOMPARE(script.done, 3);
    QCOMPARE(script.unexpected, QStringList{});
    QVERIFY2(question.contains(QStringLiteral("old.xml")), qPrintable(question));
    QFile f(existing);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The old bytes are still there, so the file was not opened for writing before the question
    // was answered.
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

QTEST_MAIN(TestExportMenu)
#include "tst_exportcommand.moc"
