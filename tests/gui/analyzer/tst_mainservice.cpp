// SPDX-License-Identifier: MIT
// The analyzer's service commands from the main window's menu, against the
// demo analyzer (the built-in one, on virtual time): the service
// information list in its window, the firmware version, and the factory
// set-up end to end with its progress window and the memory-chip question.

#include "analyzer/factorysetupwindow.h"
#include "analyzer/memorychipdialog.h"
#include "analyzer/serviceinfodialog.h"
#include "analyzer/settingscommands.h"
#include "app/mainwindow.h"
#include "demowindow_helper.h"
#include "dialoganswers.h"
#include "emulator/analyzeremulator.h"
#include "kit/gradientlabel.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"
#include "session/analyzerconnection.h"
#include "tempstate_helper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// The row of the list whose name is `name` (with the list's leading space),
// or -1.
int rowNamed(const ServiceListModel& model, const QString& name) {
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.index(r, 0).data().toString() == QLatin1Char(' ') + name) return r;
    return -1;
}

QColor textColour(const ServiceListModel& model, int row, int column) {
    return model.index(row, column).data(Qt::ForegroundRole).value<QColor>();
}

// Answers the factory set-up's questions as they come: the three numbers
// (by the caption of their input window), the memory-chip window (taking
// the chip in `chipText`); notes what the progress window showed at each.
class SetupAnswers : public QObject {
public:
    SetupAnswers(MainWindow& w) : w_(w) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    QHash<QString, QString> numbers; // input caption -> the text typed; absent: cancelled
    QString chipText;
    // How the chip question is answered: "Ok", or "Отмена", "Escape",
    // "close box" to cancel it.
    QString chipAnswer = QStringLiteral("Ok");
    QStringList asked;                // input captions in order
    QStringList presets;              // the text each input window opened with
    QList<bool> progressShownAtInput; // the progress window visible at each input
    QList<int> tickedAtInput;         // its ticked boxes then
    bool chipAsked = false;
    QList<bool> tickedAtChip; // the boxes at the chip question
    bool chipBoxShownAtChip = false;
    // Each question's frame beside the progress window's at that moment.
    QList<QPair<QRect, QRect>> questionFrames;
    void start() { timer_.start(); }
    void stop() { timer_.stop(); }

private:
    int ticked() const {
        int n = 0;
        for (QCheckBox* box : w_.factorySetupWindow->stepBoxes)
            n += box->isChecked() ? 1 : 0;
        return n;
    }
    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* input = qobject_cast<QInputDialog*>(modal); input && input->isVisible()) {
            const QString caption = input->windowTitle();
            asked << caption;
            presets << input->textValue();
            progressShownAtInput << w_.factorySetupWindow->isVisible();
            tickedAtInput << ticked();
            questionFrames.append({input->frameGeometry(), w_.factorySetupWindow->frameGeometry()});
            if (numbers.contains(caption)) {
                input->setTextValue(numbers.value(caption));
                input->accept();
            } else {
                input->reject();
            }
        } else if (modal == w_.memoryChipDialog && modal->isVisible()) {
            chipAsked = true;
            for (QCheckBox* box : w_.factorySetupWindow->stepBoxes)
                tickedAtChip << box->isChecked();
            chipBoxShownAtChip =
                w_.factorySetupWindow->stepBox(factorysetup::Step::MemoryChip)->isVisible();
            questionFrames.append({modal->frameGeometry(), w_.factorySetupWindow->frameGeometry()});
            MemoryChipDialog* chips = w_.memoryChipDialog;
            chips->chipList->setCurrentText(chipText);
            if (chipAnswer == QLatin1String("Ok"))
                QTest::mouseClick(chips->okButton, Qt::LeftButton);
            else if (chipAnswer == QLatin1String("Отмена"))
                QTest::mouseClick(chips->cancelButton, Qt::LeftButton);
            else if (chipAnswer == QLatin1String("Escape"))
                QTest::keyClick(chips, Qt::Key_Escape);
            else
                chips->close();
        }
    }
    MainWindow& w_;
    QTimer timer_;
};

const QString SerialCaption = QStringLiteral("Запись номера анализатора.");
const QString ReferenceCaption = QStringLiteral("Установка значения опорного напряжения");
const QString FrequencyCaption = QStringLiteral("Установка времени коррекции.");
const QString StopQuestion = QStringLiteral("Прервать установку выходных данных?");
const QString Finished = QStringLiteral("Установка выходных данных завершена.");
const QString Stopped = QStringLiteral("Установка выходных данных прервана. Записано: ");

// The analyzer's requests with this command since the `from`th.
int sentSince(const AnalyzerEmulator& demo, int from, Command command) {
    int n = 0;
    const QList<AnalyzerEmulator::Request> all = demo.requests();
    for (int i = from; i < all.size(); ++i)
        n += all[i][0] == commandCode(command) ? 1 : 0;
    return n;
}

} // namespace

class TestMainService : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void serviceInformationShowsTheList();
    void failedReadShowsNoList();
    void firmwareVersionInTheStatusLine();
    void factorySetupFromTheMenu();
    void factorySetupCancelledAtTheSerialNumber();
    void factorySetupCancelledSaysWhatWasWritten_data();
    void factorySetupCancelledSaysWhatWasWritten();
    void factorySetupCloseAsksToStop_data();
    void factorySetupCloseAsksToStop();
    void factorySetupChipQuestionCancelled_data();
    void factorySetupChipQuestionCancelled();
    void writeSerialNumberFromTheMenu_data();
    void writeSerialNumberFromTheMenu();

private:
    TempState state_;
};

void TestMainService::init() {
    QVERIFY(state_.make());
}

void TestMainService::cleanup() {
    state_.drop();
}

void TestMainService::serviceInformationShowsTheList() {
    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    AnalyzerEmulator& demo = *w.analyzer().demoAnalyzer();
    demo.setVersion(13, 2, 5);
    QVERIFY(w.actions.readServiceInformation->isEnabled());

    // Read twice: the window shows each time, modal, over the main window.
    for (int run = 0; run < 2; ++run) {
        int shown = 0;
        bool modal = false;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (QApplication::activeModalWidget() != w.serviceInfoDialog) return;
            ++shown;
            modal = w.serviceInfoDialog->isModal();
            if (run == 0) {
                QDir().mkpath(QStringLiteral(CORRODAT_TEST_OUT));
                w.serviceInfoDialog->grab().save(
                    QStringLiteral(CORRODAT_TEST_OUT "/service-information-demo.png"));
            }
            w.serviceInfoDialog->closeAction->trigger();
        });
        closer.start();
        DialogAnswers answers;
        answers.start();
        w.actions.readServiceInformation->trigger();
        answers.stop();
        closer.stop();
        QCOMPARE(answers.texts, QStringList());
        QCOMPARE(shown, 1);
        QVERIFY(modal);
        QVERIFY(!w.serviceInfoDialog->isVisible());
        QVERIFY(w.actions.readServiceInformation->isEnabled());
    }

    const ServiceListModel& m = *w.serviceInfoDialog->model;
    const int version = rowNamed(m, QStringLiteral("Номер версии ПО анализатора"));
    QVERIFY(version >= 0);
    QCOMPARE(m.index(version, 1).data().toString(), QStringLiteral(" 13.02.05"));
    QCOMPARE(textColour(m, version, 1), QColor(0, 0, 0));
    const int serial = rowNamed(m, QStringLiteral("Серийный номер анализатора"));
    QVERIFY(serial >= 0);
    QCOMPARE(m.index(serial, 1).data().toString(),
             QLatin1Char(' ') + QString::number(demo.serialNumber()));
    const int reference = rowNamed(m, QStringLiteral("Опорное напряжение АЦП, мВ"));
    QVERIFY(reference >= 0);
    QCOMPARE(m.index(reference, 1).data().toString(),
             QLatin1Char(' ') + QString::number(demo.referenceVoltage()));
    // The title of the pages in blue, then one row a page: used in red,
    // free in green.
    const int title = rowNamed(m, QStringLiteral("Сведения о записях ДЗМ"));
    QVERIFY(title >= 0);
    QCOMPARE(textColour(m, title, 0), QColor(0, 0, 255));
    int used = 0, free = 0;
    for (int page = 0; page < 500; ++page) {
        const int row = title + 1 + page;
        QCOMPARE(m.index(row, 0).data().toString(), QLatin1Char(' ') + QString::number(page));
        const bool isUsed = demo.pageFlag(page);
        QCOMPARE(m.index(row, 1).data().toString(),
                 isUsed ? QStringLiteral(" Занята") : QStringLiteral(" Свободна"));
        QCOMPARE(textColour(m, row, 1), isUsed ? QColor(255, 0, 0) : QColor(0, 128, 0));
        (isUsed ? used : free)++;
    }
    // The demo analyzer has both kinds, so both colours were seen.
    QVERIFY(used > 0);
    QVERIFY(free > 0);
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Чтение служебной информации анализатора"));
}

void TestMainService::failedReadShowsNoList() {
    MainWindow w(*state_, demoCommandLine());
    useDemoPort(w);
    // The analyzer knows the new commands but not the count of used pages:
    // the list stops after its first requests.
    w.analyzer().demoAnalyzer()->setForgottenCommands({Command::UsedPageCount});
    bool shown = false;
    const auto look = [&] {
        if (!w.serviceInfoDialog->isVisible()) return;
        shown = true;
        w.serviceInfoDialog->close();
    };
    // In a dialog's own loop, and at every wait of the exchange.
    QTimer probe;
    probe.setInterval(10);
    connect(&probe, &QTimer::timeout, this, look);
    const WaitProbe atWaits(look);
    probe.start();
    DialogAnswers answers;
    answers.start();
    w.actions.readServiceInformation->trigger();
    answers.stop();
    probe.stop();
    QVERIFY(!shown);
    // The failure was said in a message.
    QCOMPARE(answers.texts, QStringList{QStringLiteral("Команда анализатором не опознана!")});
    QVERIFY(w.actions.readServiceInformation->isEnabled());
}

void TestMainService::firmwareVersionInTheStatusLine() {
    MainWindow w(*state_, demoCommandLine());
    useDemoPort(w);
    w.analyzer().demoAnalyzer()->setVersion(12, 7, 23);
    DialogAnswers answers;
    answers.start();
    w.actions.firmwareVersion->trigger();
    answers.stop();
    QCOMPARE(answers.texts, QStringList());
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Версия ПО анализатора 12.07.23"));
}

void TestMainService::factorySetupFromTheMenu() {
    MainWindow w(*state_, demoCommandLine());
    w.resize(1005, 640);
    QVERIFY(showOnDemoPort(w));
    w.setAccessGranted(true);
    QVERIFY(w.actions.outputParameters->isVisible());
    QVERIFY(w.actions.outputParameters->isEnabled());
    QCOMPARE(w.actions.outputParameters->shortcut(), QKeySequence(Qt::ALT | Qt::Key_P));
    AnalyzerEmulator& demo = *w.analyzer().demoAnalyzer();
    demo.setMemoryChip(MemoryChip::Fm24256);
    state_->settings.nextSerialNumber = 4000;

    SetupAnswers setup(w);
    setup.numbers = {{SerialCaption, QStringLiteral("4321")},
                     {ReferenceCaption, QStringLiteral("4975")},
                     {FrequencyCaption, QStringLiteral("32770")}};
    setup.chipText = QStringLiteral("AT24256");
    // While the sequence runs: the analyzer commands are off, and the
    // progress window's ticks only ever grow.
    QList<int> tickCounts;
    bool commandsOn = false, sawBusy = false;
    QRect progressFrame;
    QStringList statusTexts; // the status line's texts as they came
    const QString statusBefore = w.statusPanel->caption();
    const auto look = [&] {
        if (!w.exchange().busy()) return;
        sawBusy = true;
        const QString text = w.statusPanel->caption();
        if (statusTexts.isEmpty() || statusTexts.last() != text) statusTexts << text;
        for (QAction* a : {w.actions.readServiceInformation, w.actions.firmwareVersion,
                           w.actions.outputParameters, w.actions.writeSerialNumber})
            commandsOn |= a->isEnabled();
        FactorySetupWindow* p = w.factorySetupWindow;
        if (!p->isVisible()) return;
        progressFrame = p->frameGeometry();
        int n = 0;
        for (QCheckBox* box : p->stepBoxes)
            n += box->isChecked() ? 1 : 0;
        if (tickCounts.isEmpty() || tickCounts.last() != n) tickCounts << n;
    };
    // In the questions' own loops, and at every wait of the exchange.
    QTimer probe;
    probe.setInterval(15);
    connect(&probe, &QTimer::timeout, this, look);
    const WaitProbe atWaits(look);
    probe.start();
    setup.start();
    DialogAnswers answers;
    answers.buttons = {0}; // Ok to the closing notice
    answers.start();
    w.actions.outputParameters->trigger();
    answers.stop();
    setup.stop();
    probe.stop();

    QCOMPARE(answers.texts, QStringList{Finished});
    QCOMPARE(setup.asked, (QStringList{SerialCaption, ReferenceCaption, FrequencyCaption}));
    QCOMPARE(setup.progressShownAtInput, (QList<bool>{true, true, true}));
    // Every question beside the progress window, none over its boxes.
    QCOMPARE(setup.questionFrames.size(), 4);
    for (const auto& [question, progress] : setup.questionFrames)
        QVERIFY2(!question.intersects(progress), qPrintable(setup.asked.join(',')));
    // The status line names each step while it is done, the signature's
    // seconds too, and ends with the outcome.
    // (The first looks may still see the line as it was, or cleared,
    while (!statusTexts.isEmpty() &&
           (statusTexts.first() == statusBefore || statusTexts.first().trimmed().isEmpty()))
        statusTexts.removeFirst();
    // (and the last may see the outcome, under the closing notice).
    if (!statusTexts.isEmpty() && statusTexts.last() == Finished) statusTexts.removeLast();
    QCOMPARE(statusTexts, (QStringList{
                              QStringLiteral("Запись подписи в память анализатора."),
                              QStringLiteral("Подпись записана в память анализатора."),
                              QStringLiteral("Серийный номер анализатора записан 4321"),
                              QStringLiteral("Установка даты изготовления."),
                              QStringLiteral("Дата изготовления установлена."),
                              QStringLiteral("Опорное установлено 4975 мВ"),
                              QStringLiteral("Время коррекции установлено 5273 мс  3277000"),
                              QStringLiteral("Отмена режима виртуализации."),
                              QStringLiteral("Режим виртуализации отменен"),
                              QStringLiteral("Установка индикации параметров."),
                              QStringLiteral("Индикация параметров установлена"),
                              QStringLiteral("Установка времени и даты."),
                              QStringLiteral("Время и дата установлены."),
                              QStringLiteral("Установка типа ПЗУ анализатора."),
                              QStringLiteral("Тип ПЗУ анализатора установлен."),
                              QStringLiteral("Проверка записанных значений."),
                          }));
    QCOMPARE(w.statusPanel->caption(), Finished);
    // Serial number and date ticked before the reference, two more before
    // the frequency... up to the clock before the chip.
    QCOMPARE(setup.tickedAtInput, (QList<int>{0, 2, 3}));
    QVERIFY(setup.chipAsked);
    QCOMPARE(setup.tickedAtChip, (QList<bool>{true, true, true, true, true, true, true, false}));
    QVERIFY(setup.chipBoxShownAtChip);
    QVERIFY(sawBusy);
    QVERIFY(!commandsOn);
    // Every count from one to all eight went by, in order (none ticked is
    // seen at the first question, which may be answered before the probe
    // looks).
    if (!tickCounts.isEmpty() && tickCounts.first() == 0) tickCounts.removeFirst();
    QCOMPARE(tickCounts, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    const QRect main = w.frameGeometry();
    QCOMPARE(progressFrame.top(), main.top() + 80);
    QCOMPARE(progressFrame.right(), main.right() - 50);
    QVERIFY(!w.factorySetupWindow->isVisible());

    QCOMPARE(demo.serialNumber(), 4321u);
    QCOMPARE(int(demo.referenceVoltage()), 4975);
    QCOMPARE(demo.clockFrequency(), 3277000u);
    const std::optional<int16_t> correction = settingscommands::correctionForFrequency(32770);
    QVERIFY(correction);
    QCOMPARE(demo.clockCorrection(), *correction);
    QCOMPARE(int(demo.memoryChip()), int(MemoryChip::At24256));
    QVERIFY(!demo.virtualRate());
    QVERIFY(demo.clockDisplay());
    QCOMPARE(state_->settings.nextSerialNumber, 4322);
    for (QAction* a : {w.actions.readServiceInformation, w.actions.firmwareVersion,
                       w.actions.outputParameters, w.actions.writeSerialNumber})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // The chip stays chosen for the next time.
    QCOMPARE(w.memoryChipDialog->chipList->currentText(), QStringLiteral("AT24256"));

    // The next number proposed outlives the program, in the settings file.
    DialogAnswers exitAnswers;
    exitAnswers.start();
    QVERIFY(w.close());
    exitAnswers.stop();
    QFile f(state_->paths.settingsFileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("\r\nNEXTNUMANAL=4322\r\n"));
}

void TestMainService::factorySetupCancelledAtTheSerialNumber() {
    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    w.setAccessGranted(true);
    AnalyzerEmulator& demo = *w.analyzer().demoAnalyzer();
    const uint32_t serialBefore = demo.serialNumber();
    state_->settings.nextSerialNumber = 77;

    SetupAnswers setup(w); // no numbers: the first question is cancelled
    setup.start();
    DialogAnswers answers;
    answers.start();
    w.actions.outputParameters->trigger();
    answers.stop();
    setup.stop();

    QCOMPARE(setup.asked, QStringList{SerialCaption});
    QCOMPARE(setup.progressShownAtInput, QList<bool>{true});
    QVERIFY(!setup.chipAsked);
    QVERIFY(!w.factorySetupWindow->isVisible());
    for (QCheckBox* box : w.factorySetupWindow->stepBoxes)
        QVERIFY(!box->isChecked());
    QCOMPARE(demo.serialNumber(), serialBefore);
    QCOMPARE(state_->settings.nextSerialNumber, 77);
    QVERIFY(!w.exchange().busy());
    QVERIFY(w.actions.outputParameters->isEnabled());
}

void TestMainService::factorySetupCancelledSaysWhatWasWritten_data() {
    QTest::addColumn<int>("answered"); // questions answered before the one cancelled
    QTest::addColumn<QString>("written");
    const QString first = QStringLiteral("тип ПЗУ AT24256, подпись");
    QTest::newRow("at the serial number") << 0 << first;
    QTest::newRow("at the reference")
        << 1 << first + QStringLiteral(", серийный номер 4321, дата изготовления");
    QTest::newRow("at the frequency")
        << 2 << first + QStringLiteral(", серийный номер 4321, дата изготовления, опорное 4975 мВ");
}

// A set-up cancelled at one of its questions says in the status line that
// it stopped, and what it had written by then.
void TestMainService::factorySetupCancelledSaysWhatWasWritten() {
    QFETCH(int, answered);
    QFETCH(QString, written);
    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    w.setAccessGranted(true);
    state_->settings.nextSerialNumber = 4000;
    SetupAnswers setup(w);
    const QList<QPair<QString, QString>> numbers{{SerialCaption, QStringLiteral("4321")},
                                                 {ReferenceCaption, QStringLiteral("4975")}};
    for (int i = 0; i < answered; ++i)
        setup.numbers.insert(numbers[i].first, numbers[i].second);
    setup.start();
    DialogAnswers answers;
    answers.start();
    w.actions.outputParameters->trigger();
    answers.stop();
    setup.stop();
    QCOMPARE(setup.asked.size(), answered + 1);
    QCOMPARE(answers.texts, QStringList());
    QCOMPARE(w.statusPanel->caption(), Stopped + written + '.');
    QVERIFY(!w.factorySetupWindow->isVisible());
    QCOMPARE(state_->settings.nextSerialNumber, 4000);
}

void TestMainService::factorySetupCloseAsksToStop_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stop");
    QTest::newRow("Close, Да") << "Close" << true;
    QTest::newRow("Close, Нет") << "Close" << false;
    QTest::newRow("close box, Да") << "close box" << true;
    QTest::newRow("Escape, Нет") << "Escape" << false;
}

// "Close" on the progress window, while the sequence waits after the
// serial number, asks whether to stop: Да stops it there, nothing more is
// written; Нет lets it go on to its end.
void TestMainService::factorySetupCloseAsksToStop() {
    QFETCH(QString, how);
    QFETCH(bool, stop);
    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    w.setAccessGranted(true);
    AnalyzerEmulator& demo = *w.analyzer().demoAnalyzer();
    demo.setMemoryChip(MemoryChip::Fm24256);
    const uint16_t referenceBefore = demo.referenceVoltage();
    QVERIFY(referenceBefore != 4975);
    state_->settings.nextSerialNumber = 4000;
    SetupAnswers setup(w);
    setup.numbers = {{SerialCaption, QStringLiteral("4321")},
                     {ReferenceCaption, QStringLiteral("4975")},
                     {FrequencyCaption, QStringLiteral("32770")}};
    setup.chipText = QStringLiteral("AT24256");
    FactorySetupWindow* p = w.factorySetupWindow;
    int askedAt = -1; // the analyzer's requests by then
    bool visibleAfter = false;
    const auto look = [&] {
        if (askedAt >= 0 || !p->isVisible() ||
            !p->stepBox(factorysetup::Step::SerialNumber)->isChecked())
            return;
        askedAt = demo.requests().size();
        if (how == QLatin1String("Close"))
            QTest::mouseClick(p->closeButton, Qt::LeftButton);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(p, Qt::Key_Escape);
        else
            p->close();
        visibleAfter = p->isVisible();
    };
    const WaitProbe atWaits(look);
    setup.start();
    DialogAnswers answers;
    answers.buttons = {stop ? 1 : 2, 0}; // Yes or No; Ok to the closing notice
    answers.start();
    w.actions.outputParameters->trigger();
    answers.stop();
    setup.stop();

    QVERIFY(askedAt > 0);
    QVERIFY(visibleAfter);
    QVERIFY(!p->isVisible());
    QVERIFY(!w.exchange().busy());
    if (stop) {
        QCOMPARE(answers.texts, QStringList{StopQuestion});
        QCOMPARE(setup.asked, QStringList{SerialCaption});
        // Nothing reached the analyzer after the question.
        QCOMPARE(demo.requests().size(), askedAt);
        QCOMPARE(demo.serialNumber(), 4321u);
        QCOMPARE(demo.referenceVoltage(), referenceBefore);
        QCOMPARE(w.statusPanel->caption(),
                 Stopped + QStringLiteral("тип ПЗУ AT24256, подпись, серийный номер 4321."));
        QCOMPARE(state_->settings.nextSerialNumber, 4000);
    } else {
        QCOMPARE(answers.texts, (QStringList{StopQuestion, Finished}));
        QCOMPARE(setup.asked, (QStringList{SerialCaption, ReferenceCaption, FrequencyCaption}));
        QCOMPARE(sentSince(demo, askedAt, Command::SetManufactureDate), 1);
        QCOMPARE(int(demo.referenceVoltage()), 4975);
        QCOMPARE(int(demo.memoryChip()), int(MemoryChip::At24256));
        QCOMPARE(w.statusPanel->caption(), Finished);
        QCOMPARE(state_->settings.nextSerialNumber, 4322);
    }
}

void TestMainService::factorySetupChipQuestionCancelled_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << "Отмена";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("close box") << "close box";
}

// The chip question cancelled: the type chosen in its list is not written,
// the sequence stops before its comparison and says so.
void TestMainService::factorySetupChipQuestionCancelled() {
    QFETCH(QString, how);
    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    w.setAccessGranted(true);
    AnalyzerEmulator& demo = *w.analyzer().demoAnalyzer();
    demo.setMemoryChip(MemoryChip::Fm24256);
    state_->settings.nextSerialNumber = 4000;
    SetupAnswers setup(w);
    setup.numbers = {{SerialCaption, QStringLiteral("4321")},
                     {ReferenceCaption, QStringLiteral("4975")},
                     {FrequencyCaption, QStringLiteral("32770")}};
    setup.chipText = QStringLiteral("FM24256");
    setup.chipAnswer = how;
    const int before = demo.requests().size();
    setup.start();
    DialogAnswers answers;
    answers.start();
    w.actions.outputParameters->trigger();
    answers.stop();
    setup.stop();

    QVERIFY(setup.chipAsked);
    QCOMPARE(answers.texts, QStringList());
    // Only the type the signature is written under went out, not FM24256;
    // nothing was read back.
    QCOMPARE(sentSince(demo, before, Command::SetMemoryChip), 1);
    QCOMPARE(int(demo.memoryChip()), int(MemoryChip::At24256));
    QCOMPARE(sentSince(demo, before, Command::SerialNumber), 0);
    QVERIFY(w.statusPanel->caption().startsWith(Stopped));
    QVERIFY(w.statusPanel->caption().endsWith(QStringLiteral(", время и дата.")));
    QVERIFY(!w.factorySetupWindow->isVisible());
    QCOMPARE(state_->settings.nextSerialNumber, 4000);
}

void TestMainService::writeSerialNumberFromTheMenu_data() {
    QTest::addColumn<int>("kept"); // the next number before
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning"); // empty: written
    QTest::addColumn<int>("nextAfter");
    const QString range =
        QStringLiteral("Неверный номер анализатора! %1: допустимо от 0 до 16777215");
    QTest::newRow("proposed") << 4000 << "4000"
                              << "4000" << QString() << 4001;
    QTest::newRow("last the analyzer holds") << 4000 << "4000"
                                             << "16777215" << QString() << 0;
    QTest::newRow("beyond 24 bits") << 4000 << "4000"
                                    << "16777216" << range.arg(16777216) << 4000;
    QTest::newRow("minus one") << 4000 << "4000"
                               << "-1" << range.arg(-1) << 4000;
    QTest::newRow("largest of 32 bits") << 4000 << "4000"
                                        << "2147483647" << range.arg(2147483647) << 4000;
    // What an earlier version kept after writing 16777215 is not proposed.
    QTest::newRow("kept beyond 24 bits") << 16777216 << "0"
                                         << "7" << QString() << 8;
}

void TestMainService::writeSerialNumberFromTheMenu() {
    QFETCH(int, kept);
    QFETCH(QString, preset);
    QFETCH(QString, typed);
    QFETCH(QString, warning);
    QFETCH(int, nextAfter);
    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    w.setAccessGranted(true);
    AnalyzerEmulator& demo = *w.analyzer().demoAnalyzer();
    const uint32_t serialBefore = demo.serialNumber();
    QVERIFY(serialBefore != typed.toUInt());
    const QString statusBefore = w.statusPanel->caption();
    state_->settings.nextSerialNumber = kept;

    SetupAnswers box(w);
    box.numbers = {{SerialCaption, typed}};
    box.start();
    DialogAnswers answers;
    answers.buttons = {0};
    answers.start();
    w.actions.writeSerialNumber->trigger();
    answers.stop();
    box.stop();

    QCOMPARE(box.asked, QStringList{SerialCaption});
    QCOMPARE(box.presets, QStringList{preset});
    QCOMPARE(state_->settings.nextSerialNumber, nextAfter);
    if (warning.isEmpty()) {
        QCOMPARE(answers.texts, QStringList());
        QCOMPARE(demo.serialNumber(), typed.toUInt());
        QCOMPARE(w.statusPanel->caption(),
                 QStringLiteral("Серийный номер анализатора записан ") + typed);
    } else {
        QCOMPARE(answers.texts, QStringList{warning});
        QCOMPARE(demo.serialNumber(), serialBefore);
        QCOMPARE(w.statusPanel->caption(), statusBefore);
    }
    QVERIFY(!w.exchange().busy());
}

QTEST_MAIN(TestMainService)
#include "tst_mainservice.moc"
