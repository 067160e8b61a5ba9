// The analyzer commands of the main window on the demo port (the built-in
// analyzer at the line rate, real time): reading it into the table, writing a
// record back through the real message dialogs, the clearing questions, and
// the commands being off while the analyzer is busy. Saves a picture of the
// window after the download under the build folder.

#include "analyzer/pages.h"
#include "app/mainwindow.h"
#include "app/messagedialog.h"
#include "dialoganswers.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"
#include "protocol/analyzerconnection.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

int usedPages(const AnalyzerEmulator& emu) {
    int n = 0;
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        n += emu.page(p).isFree() ? 0 : 1;
    return n;
}

} // namespace

class TestMainDownload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void downloadFillsTheTable();
    void writeBackThroughTheDialogs();
    void clearingAsksFirst();
    void closingDuringADownload();

private:
    // Runs the download of the demo analyzer through the menu.
    void download(MainWindow& w);
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};

void TestMainDownload::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestMainDownload::cleanup() {
    state_.reset();
    dir_.reset();
}

void TestMainDownload::download(MainWindow& w) {
    w.exchange().setLastPort(QStringLiteral("DEMO"));
    w.actions.download->trigger();
}

void TestMainDownload::downloadFillsTheTable() {
    CommandLine cl;
    cl.demo = true;
    MainWindow w(*state_, cl);
    w.resize(1005, 640);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (QAction* a :
         QList<QAction*>{w.actions.download, w.actions.loadAndDownload,
                         w.actions.clearAnalyzerMemory, w.actions.downloadFromLoadMenu,
                         w.actions.loadAndDownloadFromLoadMenu, w.actions.writeRecordToAnalyzer})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));

    // While the download runs: the commands are off, a second download is
    // refused, and the bar follows the bytes of the used pages.
    const int pages = usedPages(*w.analyzer().demoAnalyzer());
    bool sawBusy = false, sawEnabledWhileBusy = false;
    quint32 highest = 0;
    QTimer probe;
    probe.setInterval(25);
    connect(&probe, &QTimer::timeout, this, [&] {
        if (!w.exchange().busy()) return;
        sawBusy = true;
        for (QAction* a : QList<QAction*>{
                 w.actions.download, w.actions.loadAndDownload, w.actions.clearAnalyzerMemory,
                 w.actions.downloadFromLoadMenu, w.actions.loadAndDownloadFromLoadMenu,
                 w.actions.writeRecordToAnalyzer})
            sawEnabledWhileBusy |= a->isEnabled();
        w.downloadFromLoadMenu(); // refused: nothing happens
        if (w.progressBar->maximum() == quint32(pages * 64))
            highest = qMax(highest, w.progressBar->position());
    });
    probe.start();
    download(w);
    probe.stop();

    QVERIFY(sawBusy);
    QVERIFY(!sawEnabledWhileBusy);
    QVERIFY(highest > 0);
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Загрузка данных завершена."));
    QCOMPARE(state_->table.filledRows(), pages);
    QVERIFY(state_->db.dbModified);
    QCOMPARE(state_->errors.lastError, 0);
    QCOMPARE(w.progressBar->position(), 0u);
    for (QAction* a :
         QList<QAction*>{w.actions.download, w.actions.loadAndDownload,
                         w.actions.clearAnalyzerMemory, w.actions.downloadFromLoadMenu,
                         w.actions.loadAndDownloadFromLoadMenu, w.actions.writeRecordToAnalyzer})
        QVERIFY(a->isEnabled());
    // The demo analyzer's serial number is in the table's column 5.
    QCOMPARE(state_->table.cell(1, 5).trimmed(),
             QString::number(w.analyzer().demoAnalyzer()->serialNumber()));

    QDir().mkpath(QStringLiteral(CORRODAT_TEST_OUT));
    const QString png = QStringLiteral(CORRODAT_TEST_OUT "/main-after-download.png");
    QVERIFY(w.grab().save(png));
}

void TestMainDownload::writeBackThroughTheDialogs() {
    CommandLine cl;
    cl.demo = true;
    MainWindow w(*state_, cl);
    download(w);
    QCOMPARE(state_->errors.lastError, 0);

    // The indicator of the demo analyzer's first used page, changed in the
    // database, is written back over that page.
    AnalyzerEmulator& demo = *w.analyzer().demoAnalyzer();
    int page = 0;
    while (demo.page(page).isFree())
        ++page;
    int slot = 0;
    for (int s = 1; s <= IndicatorDb::SlotCount && !slot; ++s)
        if (state_->db.slot(s).id() == demo.page(page).id()) slot = s;
    QVERIFY(slot);
    state_->db.slot(slot).setElementThickness(uint16_t(demo.page(page).elementThickness() + 25));
    state_->table.currentRecord = slot;

    DialogAnswers answers;
    answers.buttons = {0, 0}; // Ok to the notice, Ok to the question
    answers.start();
    w.actions.writeRecordToAnalyzer->trigger();
    answers.stop();

    QCOMPARE(
        answers.texts,
        QStringList({QStringLiteral("Данные ДЗМ с указанным номером уже имеются в анализаторе."),
                     QStringLiteral("Вы хотите обновить данные?")}));
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Завершено"));
    QCOMPARE(demo.page(page), recordToPage(state_->db.slot(slot)));
    QCOMPARE(state_->errors.lastError, 0);
}

void TestMainDownload::clearingAsksFirst() {
    CommandLine cl;
    cl.demo = true;
    MainWindow w(*state_, cl);
    const QByteArray before = w.analyzer().demoAnalyzer()->memory();
    DialogAnswers answers;
    answers.buttons = {-1}; // the first question closed
    answers.start();
    w.actions.clearAnalyzerMemory->trigger();
    answers.stop();
    QCOMPARE(answers.texts, QStringList{QStringLiteral("Очистка памяти анализатора! Вы уверены?")});
    QCOMPARE(w.analyzer().demoAnalyzer()->memory(), before);
    QVERIFY(w.analyzer().demoAnalyzer()->requests().isEmpty());
}

// Closing the window while the analyzer is read cancels the exchange: no
// "no link" error for the cancelled download, then the exit question, and
// staying leaves the analyzer usable.
void TestMainDownload::closingDuringADownload() {
    CommandLine cl;
    cl.demo = true;
    MainWindow w(*state_, cl);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    state_->db.dbModified = true; // so that closing asks
    bool closedWhileBusy = false;
    QTimer closer;
    closer.setInterval(100);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (closedWhileBusy || !w.exchange().busy()) return;
        closedWhileBusy = true;
        w.close();
    });
    DialogAnswers answers;
    answers.buttons = {3}; // Cancel to the exit question: stay
    answers.start();
    closer.start();
    download(w);
    closer.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!answers.texts.isEmpty(), 10000);
    answers.stop();

    QVERIFY(closedWhileBusy);
    QCOMPARE(answers.texts,
             QStringList{QStringLiteral("Завершение работы программы. Файл базы данных не был "
                                        "загружен.Программа содержит только данные из "
                                        "анализатора.Данные в файле могут быть утеряны. Все "
                                        "равно продолжить сохранение?")});
    QVERIFY(w.isVisible());
    QCOMPARE(state_->errors.lastError, 0);
    // Staying: the next download runs to its end.
    download(w);
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Загрузка данных завершена."));
}

QTEST_MAIN(TestMainDownload)
#include "tst_maindownload.moc"
