// SPDX-License-Identifier: MIT
// The analyzer commands of the main window on the demo port (the built-in
// analyzer, on virtual time; the first download end to end at the line rate
// in real time): reading it into the table, writing a record back through
// the real message dialogs, the clearing questions, the commands being off
// while the analyzer is busy, stopping a download (Escape, the item, the
// button beside the progress bar), ending the program during one, a traffic
// log whose disk is full, and the results read whole in the status line at
// the default size. Saves a picture of the window after the download under
// the build folder.

#include "analyzer/pages.h"
#include "app/mainwindow.h"
#include "app/messagedialog.h"
#include "demowindow_helper.h"
#include "dialoganswers.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"
#include "recordbuilder.h"
#include "session/analyzerconnection.h"
#include "tempstate_helper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {

const QString ExchangeQuestion = QStringLiteral("Идёт обмен с анализатором. Прервать и выйти?");

// The main window, noting every status text and the buttons of every
// question it is asked to show.
class RecordingWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    QStringList statuses;
    QList<int> questionButtons;

    void status(const QString& text) override {
        statuses << text;
        MainWindow::status(text);
    }
    int message(const QString& suffix, const QString& text, int kind, int buttons) override {
        if (kind != msg::Error) questionButtons << buttons;
        return MainWindow::message(suffix, text, kind, buttons);
    }
};

// The main window, keeping the warnings it shows instead of showing them,
// and when each came: while the analyzer was busy or after.
class WarningWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    QStringList warnings;
    int warningsWhileBusy = 0;

    int message(const QString& suffix, const QString& text, int kind, int buttons) override {
        if (kind != msg::Warning) return MainWindow::message(suffix, text, kind, buttons);
        warnings << text;
        if (exchange().busy()) ++warningsWhileBusy;
        return msg::ResOk;
    }
};

#ifdef Q_OS_LINUX
// A file system of one page with no room left (a tmpfs; root only). `why`
// says why there is none.
class FullDisk {
public:
    explicit FullDisk(const QString& path) : path_(path) {
        if (::geteuid() != 0) {
            why_ = QStringLiteral("a tmpfs needs root");
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=4096") != 0) {
            why_ = QStringLiteral("cannot mount a tmpfs");
            return;
        }
        mounted_ = true;
        QFile filler(path + QStringLiteral("/filler"));
        if (filler.open(QIODevice::WriteOnly)) filler.write(QByteArray(8192, 'x'));
    }
    ~FullDisk() {
        if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString why() const { return why_; }

private:
    QString path_;
    bool mounted_ = false;
    QString why_;
};
#endif

int usedPages(const AnalyzerEmulator& emu) {
    int n = 0;
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        n += emu.page(p).isFree() ? 0 : 1;
    return n;
}

// The used pages are on their way in.
bool readingPages(MainWindow& w, int pages) {
    return w.exchange().busy() && w.progressBar->maximum() == quint32(pages * 64) &&
           w.progressBar->position() > 0;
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
    void exitDuringADownload_data();
    void exitDuringADownload();
    void cancelStopsADownload_data();
    void cancelStopsADownload();
    void serialLogThatFillsUp();
    void resultsReadWholeAtDefaultSize_data();
    void resultsReadWholeAtDefaultSize();

private:
    // Runs the download of the demo analyzer through the menu.
    void download(MainWindow& w);
    TempState state_;
};

void TestMainDownload::init() {
    QVERIFY(state_.make());
}

void TestMainDownload::cleanup() {
    state_.drop();
}

void TestMainDownload::download(MainWindow& w) {
    useDemoPort(w);
    w.actions.download->trigger();
}

// End to end in real time: the demo analyzer at the line rate, as the
// program runs it.
void TestMainDownload::downloadFillsTheTable() {
    MainWindow w(*state_, lineRateDemoCommandLine());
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
    MainWindow w(*state_, demoCommandLine());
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
    MainWindow w(*state_, demoCommandLine());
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

// The two ways to stop a running analyzer operation.
enum class CancelWay { EscapeKey, CancelEntry, CancelButton };
// The ways to ask the program to end.
enum class ExitWay { ExitButton, ExitMenu, CloseBox };

void TestMainDownload::exitDuringADownload_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("interrupt"); // the answer to the exchange question
    QTest::newRow("\"Выход\" button, No") << int(ExitWay::ExitButton) << false;
    QTest::newRow("\"Выход\" menu, Yes") << int(ExitWay::ExitMenu) << true;
    QTest::newRow("close box, No") << int(ExitWay::CloseBox) << false;
    QTest::newRow("close box, Yes") << int(ExitWay::CloseBox) << true;
}

// Asking to end the program while the analyzer is read asks first whether to
// stop the exchange. No leaves the download running to its end; Yes stops it
// without any error, and the usual exit question follows (here answered
// Cancel, so the program stays and the analyzer is used again).
void TestMainDownload::exitDuringADownload() {
    QFETCH(int, way);
    QFETCH(bool, interrupt);
    RecordingWindow w(*state_, demoCommandLine());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    state_->db.dbModified = true; // so that ending asks
    const int pages = usedPages(*w.analyzer().demoAnalyzer());

    bool askedWhileReading = false;
    const auto close = [&] {
        if (askedWhileReading || !readingPages(w, pages)) return;
        askedWhileReading = true;
        switch (ExitWay(way)) {
        case ExitWay::ExitButton:
            emit w.exitButton->clicked();
            break;
        case ExitWay::ExitMenu:
            w.actions.exit->trigger();
            break;
        case ExitWay::CloseBox:
            w.windowHandle()->close();
            break;
        }
    };
    // While the pages come in: at a wait of the exchange, as a timer would.
    const WaitProbe closer(close);
    DialogAnswers answers;
    answers.buttons = {interrupt ? 1 : 2, 3}; // Yes or No, then Cancel to the exit question
    answers.start();
    download(w);
    if (interrupt) QTRY_COMPARE_WITH_TIMEOUT(answers.texts.size(), 2, 10000);
    answers.stop();

    QVERIFY(askedWhileReading);
    QVERIFY(w.isVisible());
    QCOMPARE(answers.texts.value(0), ExchangeQuestion);
    QCOMPARE(w.questionButtons.value(0), int(msg::Yes | msg::No | msg::FocusOnNo));
    for (const QString& status : w.statuses)
        QVERIFY2(!status.startsWith(QStringLiteral("Ошибка")), qPrintable(status));
    QCOMPARE(state_->errors.lastError, 0);
    if (!interrupt) {
        // Nothing but the one question; the download went on to its end.
        QCOMPARE(answers.texts.size(), 1);
        QCOMPARE(w.statusPanel->caption(), QStringLiteral("Загрузка данных завершена."));
        QCOMPARE(state_->table.filledRows(), pages);
        QVERIFY(state_->db.dbModified);
        return;
    }
    QCOMPARE(answers.texts,
             QStringList({ExchangeQuestion,
                          QStringLiteral("Завершение работы программы. Файл базы данных не был "
                                         "загружен.Программа содержит только данные из "
                                         "анализатора.Данные в файле могут быть утеряны. Все "
                                         "равно продолжить сохранение?")}));
    QCOMPARE(w.statuses.value(w.statuses.size() - 1), QStringLiteral("Операция прервана."));
    QCOMPARE(state_->table.filledRows(), 0);
    // Staying: the next download runs to its end.
    download(w);
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Загрузка данных завершена."));
    QCOMPARE(state_->table.filledRows(), pages);
}

void TestMainDownload::cancelStopsADownload_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Escape") << int(CancelWay::EscapeKey);
    QTest::newRow("\"Отмена\" entry") << int(CancelWay::CancelEntry);
    QTest::newRow("\"Отмена\" button") << int(CancelWay::CancelButton);
}

// Escape, "Отмена" or the button beside the progress bar while the analyzer
// is read: the download stops, the database and its flags stay as they
// were, the status line says so, and the next download works. The entry is
// on and the button shown only while the analyzer works.
void TestMainDownload::cancelStopsADownload() {
    QFETCH(int, way);
    RecordingWindow w(*state_, demoCommandLine());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // A record of the user's own, not in the analyzer, and nothing unsaved.
    IndicatorRecord own = plate(99999, 5, 100, {12, 3, 5}, {{13, 3, 5}});
    own.setNote(QStringLiteral("свой"));
    state_->db.slot(3) = own;
    state_->db.dbModified = false;
    state_->fillTable();
    const QByteArray before = state_->db.toFileImage();
    const int rowsBefore = state_->table.filledRows();
    const int pages = usedPages(*w.analyzer().demoAnalyzer());
    QVERIFY(!w.actions.cancelOperation->isEnabled());
    QVERIFY(w.cancelButton->isHidden());

    bool cancelled = false;
    bool entryOnWhileReading = false;
    bool buttonShownWhileReading = false;
    // While the pages come in: at a wait of the exchange, as a timer would.
    const WaitProbe canceller([&] {
        if (cancelled || !readingPages(w, pages)) return;
        entryOnWhileReading = w.actions.cancelOperation->isEnabled();
        // Shown whole beside the bar, on and in reach of the mouse.
        buttonShownWhileReading =
            w.cancelButton->isVisible() && w.cancelButton->isEnabled() &&
            w.cancelButton->geometry().left() > w.progressBar->geometry().right() &&
            w.cancelButton->geometry().right() < w.exitButton->geometry().left() &&
            w.centralWidget()->rect().contains(w.cancelButton->geometry());
        cancelled = true;
        switch (CancelWay(way)) {
        case CancelWay::EscapeKey:
            QTest::keyClick(&w, Qt::Key_Escape);
            break;
        case CancelWay::CancelEntry:
            w.actions.cancelOperation->trigger();
            break;
        case CancelWay::CancelButton:
            QTest::mouseClick(w.cancelButton, Qt::LeftButton);
            // The button shows its pressed look a moment before it acts.
            QTRY_VERIFY(w.exchange().cancelled());
            break;
        }
    });
    DialogAnswers answers; // closes any message, so that a failure cannot hang
    answers.start();
    download(w);
    answers.stop();

    QVERIFY(cancelled);
    QVERIFY(entryOnWhileReading);
    QVERIFY(buttonShownWhileReading);
    QVERIFY(w.cancelButton->isHidden());
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Операция прервана."));
    QVERIFY(answers.texts.isEmpty());
    for (const QString& status : w.statuses)
        QVERIFY2(!status.startsWith(QStringLiteral("Ошибка")), qPrintable(status));
    QCOMPARE(state_->errors.lastError, 0);
    QCOMPARE(state_->db.toFileImage(), before);
    QVERIFY(!state_->db.dbModified);
    QCOMPARE(state_->table.filledRows(), rowsBefore);
    QCOMPARE(w.progressBar->position(), 0u);
    QVERIFY(!w.actions.cancelOperation->isEnabled());
    QVERIFY(w.actions.download->isEnabled());

    // The analyzer answers the next download as usual.
    download(w);
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Загрузка данных завершена."));
    QCOMPARE(state_->errors.lastError, 0);
    QCOMPARE(state_->table.filledRows(), rowsBefore + pages);
    QCOMPARE(state_->db.slot(3), own);
    QVERIFY(state_->db.dbModified);
}

void TestMainDownload::resultsReadWholeAtDefaultSize_data() {
    QTest::addColumn<QString>("command"); // the item's object name
    QTest::addColumn<QString>("says");    // a part of its result
    QTest::newRow("download") << QStringLiteral("download")
                              << QStringLiteral("Загрузка данных завершена.");
    QTest::newRow("serial number")
        << QStringLiteral("readSerialNumber") << QStringLiteral("Серийный номер анализатора ");
    QTest::newRow("reference") << QStringLiteral("readReference")
                               << QStringLiteral("Опорное напряжение АЦП = ");
    QTest::newRow("correction time")
        << QStringLiteral("readCorrectionTime") << QStringLiteral(" сек/сутки");
    QTest::newRow("firmware version")
        << QStringLiteral("firmwareVersion") << QStringLiteral("Версия ПО анализатора ");
}

// At the window's default size the results of the analyzer commands are
// read whole in the status line, not cut after a few words.
void TestMainDownload::resultsReadWholeAtDefaultSize() {
#ifdef Q_OS_WIN
    // Wine's offscreen platform has none of the fonts the sizes are made
    // for: its stand-in is wider, so the status texts need more room.
    QSKIP("font metrics of Wine's offscreen platform");
#endif
    QFETCH(QString, command);
    QFETCH(QString, says);
    MainWindow w(*state_, demoCommandLine());
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize size(Settings{}.windowWidth, Settings{}.windowHeight);
    w.resize(size);
    QCoreApplication::processEvents();
    QCOMPARE(w.size(), size);
    w.setAccessGranted(true); // the service commands among them
    useDemoPort(w);
    auto* item = w.findChild<QAction*>(command);
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    DialogAnswers answers; // closes any message, so that a failure cannot hang
    answers.start();
    item->trigger();
    answers.stop();

    const QString text = w.statusPanel->caption();
    QVERIFY2(answers.texts.isEmpty(), qPrintable(answers.texts.join(QLatin1Char('|'))));
    QVERIFY2(text.contains(says), qPrintable(text));
    QCOMPARE(w.statusPanel->shownText(), text);
    QVERIFY(w.statusPanel->toolTip().isEmpty());
    QVERIFY(w.statusPanel->fontMetrics().horizontalAdvance(text) <= w.statusPanel->textWidth());
}

void TestMainDownload::serialLogThatFillsUp() {
#ifndef Q_OS_LINUX
    QSKIP("a full disk of its own needs a Linux tmpfs");
#else
    // The traffic log's disk is full from its first line: the download goes
    // on without a log, and the program says so once, in a warning after the
    // download (a dialog in the middle would hold the exchange up; the
    // status line alone is overwritten by the download's own texts).
    QTemporaryDir logs;
    const FullDisk disk(logs.path());
    if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
    CommandLine options = demoCommandLine();
    options.serialLog = logs.filePath(QStringLiteral("traffic.log"));
    WarningWindow w(*state_, options);
    QVERIFY(showOnDemoPort(w));
    const int pages = usedPages(*w.analyzer().demoAnalyzer());
    w.actions.download->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w.warnings.isEmpty(), 5000);
    QCoreApplication::processEvents();
    QCOMPARE(w.warnings,
             QStringList{QStringLiteral("Журнал обмена %1 не записан: на диске нет места или "
                                        "системе не хватает ресурсов. Дальше обмен идёт без "
                                        "журнала.")
                             .arg(QDir::toNativeSeparators(options.serialLog))});
    QCOMPARE(w.warningsWhileBusy, 0);
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Загрузка данных завершена."));
    QCOMPARE(state_->table.filledRows(), pages);
    QCOMPARE(state_->errors.lastError, 0);
#endif
}

QTEST_MAIN(TestMainDownload)
#include "tst_maindownload.moc"
