// SPDX-License-Identifier: MIT
// The re-initialisation wizard's steps against the emulated analyzer on the
// virtual clock: the step texts, the wizard's step moves, programming mode
// on and off, the indicator's number, the reset with both transfer command
// sets (what the indicator holds afterwards), the refusal of a corroded
// indicator, a byte that does not read back, failed requests, and the check
// that the indicator was unplugged.
#include "analyzerrig_helper.h"

#include "programming/reinit.h"

#include <QtTest>

using namespace reinit;

namespace {

// The "$" signs are part of the text as the program hands it to the message box, and the
// comparison is with that raw text.
const QString CorrodedText = QStringLiteral(
    "ДЗМ имеет скорродировавшие элементы индикации.$Сброс инициализации невозможен.$"
    "Отключите ДЗМ от анализатора, анализатор - от ПК $и выключите анализатор для отмены "
    "режима.");
const QString NotRecognisedText = QStringLiteral("Команда анализатором не опознана!");

// What the wizard showed: every heading in order and every progress step.
class RecordingView : public WizardView {
public:
    // Headings are added and never replaced, so a test can check their full order and also that a
    // heading such as "Завершено" did not appear at any time.
    QStringList headings;
    // Pairs of position and maximum, in the order in which they were set. The last pair tells how
    // the bar was left when a step ended.
    QList<QPair<int, int>> progress;
    void setHeading(const QString& text) override { headings << text; }
    void setProgress(int position, int maximum) override { progress.append({position, maximum}); }
    // Gives an empty string when no heading was set, so a step that shows nothing can be compared
    // with QString() without a special case.
    QString heading() const { return headings.isEmpty() ? QString() : headings.last(); }
};

// A monolithic indicator with every identity byte in use, its
// initialisation date set when `initialised`, and `corrodedByte` (3..47)
// set when not -1; bytes 61..63 hold values of their own, which no step
// may touch.
QByteArray indicatorMemory(bool initialised, int corrodedByte = -1) {
    AnalyzerPage p;
    // The three bytes of the number all differ, so a wrong byte order would give another number:
    // 0xA1 * 65536 + 0xB2 * 256 + 0xC3 = 10597059, the value the heading tests expect.
    p.setId(0xA1B2C3);
    p.setElementCount(10);
    // The two bytes differ and neither is zero, so a lost or swapped byte would change the image.
    p.setElementThickness(0x0123);
    p.setMadeDate({16, 1, 1});
    p.setFirstElementThickness(0x00C8);
    p.setThicknessStep(0x0123);
    p.bytes()[61] = 0x61;
    p.bytes()[62] = 0xDE;
    p.setFaultMark(0x7F);
    // Fills bytes 0..2, the part a reset has to clear. Without it those bytes stay zero and the
    // reset finds nothing to change.
    if (initialised) p.setDates(0, {16, 3, 17});
    // Any value other than zero in an element's date counts as corrosion. The default of -1 skips
    // this line; 0..2 would hit the initialisation date instead of an element, hence the range
    // 3..47.
    if (corrodedByte >= 0) p.bytes()[size_t(corrodedByte)] = 1;
    return p.toByteArray();
}

QByteArray withDatesCleared(QByteArray memory) {
    // Bytes 0..47 are cleared, the last one included: the initialisation date and fifteen element
    // dates of three bytes each, 3 + 15 * 3 = 48. The indicator's number starts at byte 48 and
    // must survive. The array is passed by value, so the caller's copy is not changed.
    for (int i = 0; i <= LastDateByte; ++i)
        memory[i] = 0;
    return memory;
}

QByteArray bytesOf(const Image& image) {
    // The size is given explicitly because the image contains zero bytes, at which a plain C
    // string would end. The constructor copies the data, so the result does not depend on the life
    // of `image`.
    return QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size()));
}

// Finds the analyzer and forgets the requests of the search, so that what
// follows is the step's own.
void openPort(AnalyzerRig& rig) {
    // A failing QVERIFY returns from this helper alone. The calling test goes on with the failure
    // recorded, so later failures in the same row may just be a consequence of this one.
    QVERIFY(rig.ex.send(Request::serialNumber()));
    rig.requests.clear();
}

// The rig with an indicator of `memory` on the cable and the transfer set
// chosen, its port open.
void plugIn(AnalyzerRig& rig, const QByteArray& memory, bool olderTransfer) {
    // The port is opened first, and its request is forgotten, before the indicator is set up. What
    // the caller later finds in rig.requests is then the traffic of the step under test.
    openPort(rig);
    rig.emu.indicator().setConnected(true);
    QVERIFY(rig.emu.indicator().setMemory(memory));
    rig.emu.setOldTransferSet(olderTransfer);
}

// The commands that put bytes into the analyzer's buffer or the indicator.
int writeRequests(const AnalyzerRig& rig) {
    // Adds up the write commands of both transfer sets, so a result of 0 proves that nothing was
    // written whichever set was chosen.
    int n = 0;
    for (Command c : {Command::PageBufferByte, Command::WriteIndicator, Command::TransferByte,
                      Command::TransferToIndicator})
        n += rig.sent(c).size();
    return n;
}

// Virtual time from the first request of `from` to the next request.
qint64 gapAfter(const AnalyzerRig& rig, Command from) {
    // Stops one short of the end, because the last request has none after it to measure against.
    // If the command is missing the result is -1, which fails a comparison with a pause instead of
    // passing unnoticed.
    for (int i = 0; i + 1 < rig.requests.size(); ++i)
        if (rig.requests[i].command() == from)
            return rig.requests[i + 1].time - rig.requests[i].time;
    return -1;
}

// Virtual time from the request before the first request of `to` to it.
qint64 gapBefore(const AnalyzerRig& rig, Command to) {
    // Starts at 1 because the very first request has none before it. As in gapAfter, -1 stands for
    // "not found" and cannot satisfy a minimum pause.
    for (int i = 1; i < rig.requests.size(); ++i)
        if (rig.requests[i].command() == to) return rig.requests[i].time - rig.requests[i - 1].time;
    return -1;
}

using CommandCounts = QList<QPair<Command, int>>;

} // namespace

// Each private slot is run by Qt Test with the rows of its _data slot. Some tests call one step
// directly through runStep, readIdentification or resetIndicator; others go through Wizard, whose
// ok() runs the current step and whose forward() and back() move between the steps.
class TestReinit : public QObject {
    Q_OBJECT
private slots:
    void stepTexts_data();
    void stepTexts();
    void stepTextsOutsideTheWizard();
    void wizardMoves_data();
    void wizardMoves();
    void programmingMode_data();
    void programmingMode();
    void readsTheNumber_data();
    void readsTheNumber();
    void resetClearsTheInitialisation_data();
    void resetClearsTheInitialisation();
    void resetTransfers_data();
    void resetTransfers();
    void resetKeepsThePrescribedPauses_data();
    void resetKeepsThePrescribedPauses();
    void corrodedIndicatorIsRefused_data();
    void corrodedIndicatorIsRefused();
    void byteThatDoesNotReadBack_data();
    void byteThatDoesNotReadBack();
    void failedRequestEndsTheStep_data();
    void failedRequestEndsTheStep();
    void resetReadsTheIndicatorOnTheCable();
    void checksTheIndicatorWasUnplugged_data();
    void checksTheIndicatorWasUnplugged();
    void wholeWizardWithModesEnforced_data();
    void wholeWizardWithModesEnforced();
    void busyExchangeSendsNothing();
    void unansweredModeOnIsLeft_data();
    void unansweredModeOnIsLeft();
    void stoppedResetSaysTheIndicatorMayBeWritten_data();
    void stoppedResetSaysTheIndicatorMayBeWritten();
};

void TestReinit::stepTexts_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("lines");
    // Shared by all five texts, so the Cyrillic spelling of the button, checked in stepTexts, is
    // written in one place.
    const QString ok = QStringLiteral("Нажмите кнопку \"Ок\".");
    // The empty strings are blank lines of the text. They count as lines of their own, both in
    // stepLines and after joining with line feeds.
    QTest::newRow("1") << 1
                       << QStringList{"Шаг 1. Подключение анализатора.",
                                      "",
                                      "Внимание! Данная операция возможна только для новых",
                                      "индикаторов коррозионных процессов.",
                                      "Сейчас будет произведен сброс инициализации ДЗМ.",
                                      "",
                                      "ДЗМ должен быть отключен от анализатора!",
                                      "Подключите анализатор к персональному компьютеру.",
                                      "",
                                      ok,
                                      "На индикаторе анализатора должно появиться сообщение",
                                      "\"Программирование индикаторов\".",
                                      "Нажмите кнопку \"Вперед >\"."};
    QTest::newRow("2") << 2
                       << QStringList{"Шаг 2. Подключение ДЗМ.",
                                      "",
                                      "Подключите ДЗМ к анализатору.",
                                      ok,
                                      "После появления сообщения с идентификационным",
                                      "номером ДЗМ нажмите кнопку \"Вперед\""};
    QTest::newRow("3") << 3
                       << QStringList{"Шаг 3. Перепрограммирование ДЗМ.", "", ok,
                                      "После появления сообщения \"Завершено\" нажмите",
                                      "кнопку \"Вперед\""};
    QTest::newRow("4") << 4
                       << QStringList{"Шаг 4. Отключение ДЗМ.", "", "Отключите ДЗМ от анализатора.",
                                      ok, "После сообщения \"Отключен\" нажмите кнопку \"Вперед\""};
    QTest::newRow("5")
        << 5
        << QStringList{"Шаг 5. Выключение режима программирования.",
                       "",
                       ok,
                       "После исчезновения сообщения на индикаторе анализатора",
                       "\"Программирование индикаторов\" отключите анализатор от ПК",
                       "и выключите питание анализатора, а затем нажмите кнопку \"Закрыть\"."};
}

void TestReinit::stepTexts() {
    QFETCH(int, step);
    QFETCH(QStringList, lines);
    QCOMPARE(stepLines(step), lines);
    // stepText has to be the lines joined by single line feeds, with none at the end.
    QCOMPARE(stepText(step), lines.join(QLatin1Char('\n')));
    // "Ок" in the texts is Cyrillic (U+041E U+043A), never the Latin "Ok".
    const QString text = stepText(step);
    QVERIFY(!text.contains(QLatin1String("Ok")));
    QVERIFY(text.contains(QString::fromUtf16(u"\u041E\u043A")));
}

void TestReinit::stepTextsOutsideTheWizard() {
    // The valid steps are 1 to 5, so these are both neighbours of the range and a negative number.
    // They give empty texts and not those of the nearest step.
    for (int step : {0, 6, -1}) {
        QVERIFY(stepLines(step).isEmpty());
        QVERIFY(stepText(step).isEmpty());
    }
    AnalyzerRig rig;
    RecordingView view;
    // A step outside the range fails before anything goes out to the analyzer, as the empty list
    // of requests shows.
    QCOMPARE(runStep(0, rig.ex, rig.op, view), StepResult::Failed);
    QCOMPARE(runStep(6, rig.ex, rig.op, view), StepResult::Failed);
    QVERIFY(rig.requests.isEmpty());
}

// `moved` is the return value of forward() or back(). At either end the call returns false and the
// step stays, so the wizard neither wraps round nor leaves 1..5.
void TestReinit::wizardMoves_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("moved");
    QTest::newRow("back at 1") << 1 << false << 1 << false;
    QTest::newRow("forward at 5") << 5 << true << 5 << false;
    QTest::newRow("forward at 1") << 1 << true << 2 << true;
    QTest::newRow("back at 5") << 5 << false << 4 << true;
    QTest::newRow("forward at 4") << 4 << true << 5 << true;
    QTest::newRow("back at 2") << 2 << false << 1 << true;
}

void TestReinit::wizardMoves() {
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, to);
    QFETCH(bool, moved);
    Wizard w;
    QCOMPARE(w.step(), 1);
    // Walks up from step 1 to the starting step. `from` has to be within 1..5: forward() does not
    // go past 5, so a larger value would keep this loop running for ever.
    while (w.step() < from)
        w.forward();
    QCOMPARE(forward ? w.forward() : w.back(), moved);
    QCOMPARE(w.step(), to);
    QCOMPARE(w.stepLabel(), QStringLiteral("Шаг ") + QString::number(to));
    // The two button states follow from the step reached: no way back at 1, none forward at 5, and
    // both in between.
    QCOMPARE(w.canGoBack(), to > 1);
    QCOMPARE(w.canGoForward(), to < 5);
    // From any step, restart() leads back to step 1 with no request to close pending.
    w.restart();
    QCOMPARE(w.step(), 1);
    QVERIFY(!w.closeRequested());
}

// Step 1 switches programming mode on with command 38 and step 5 switches it off with 39;
// `modeAfter` is the state of the emulator after the step.
void TestReinit::programmingMode_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("modeAfter");
    QTest::newRow("step 1: 38") << 1 << Command::EnterProgramming << true;
    QTest::newRow("step 5: 39") << 5 << Command::LeaveProgramming << false;
}

void TestReinit::programmingMode() {
    QFETCH(int, step);
    QFETCH(Command, command);
    QFETCH(bool, modeAfter);
    AnalyzerRig rig;
    openPort(rig);
    // 0x26 is 38, the command that switches the mode on, followed by three zero bytes. It goes
    // straight to the emulator, so it does not count among the commands of the step. Without it
    // the mode would be off from the start, and the check after step 5 would hold even if the step
    // did nothing.
    if (!modeAfter) rig.emu.feed(QByteArray::fromHex("26000000")); // already in the mode
    RecordingView view;
    QCOMPARE(runStep(step, rig.ex, rig.op, view), StepResult::Done);
    QCOMPARE(rig.commands(), QList<Command>{command});
    QCOMPARE(rig.emu.programmingMode(), modeAfter);
    QVERIFY(rig.op.messages.isEmpty());
    // These two steps set no heading; a text shown by an earlier step therefore stays in place.
    QVERIFY(view.headings.isEmpty());
    QVERIFY(!rig.ex.busy());
}

void TestReinit::readsTheNumber_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<StepResult>("result");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<Command>>("commands");
    // The order matters: presence is asked first, then command 41 reads the indicator, and then
    // the three bytes of the number are fetched one by one. Without an indicator the step ends
    // after the first question.
    QTest::newRow("connected") << true << StepResult::Done << "ИН ДЗМ = 10597059" << QStringList{}
                               << QList<Command>{Command::IndicatorPresent, Command::ReadIndicator,
                                                 Command::IndicatorReadByte,
                                                 Command::IndicatorReadByte,
                                                 Command::IndicatorReadByte};
    QTest::newRow("not connected")
        << false << StepResult::NotConnected << QString() << QStringList{"Индикатор не подключен."}
        << QList<Command>{Command::IndicatorPresent};
}

void TestReinit::readsTheNumber() {
    QFETCH(bool, connected);
    QFETCH(StepResult, result);
    QFETCH(QString, heading);
    QFETCH(QStringList, messages);
    QFETCH(QList<Command>, commands);
    AnalyzerRig rig;
    plugIn(rig, indicatorMemory(true), false);
    // plugIn always connects the indicator, so the row's own state has to be set after it.
    rig.emu.indicator().setConnected(connected);
    RecordingView view;
    // Starts at 0 so that the check below can tell that a step without an indicator did not write
    // a number.
    uint32_t id = 0;
    QCOMPARE(readIdentification(rig.ex, rig.op, view, &id), result);
    QCOMPARE(view.heading(), heading);
    QCOMPARE(rig.op.texts(), messages);
    QCOMPARE(rig.commands(), commands);
    QCOMPARE(id, connected ? 0xA1B2C3u : 0u);
    if (connected) {
        // Bytes 48, 49 and 50 of what 41 read, high byte first.
        const QList<AnalyzerRig::Request> reads = rig.sent(Command::IndicatorReadByte);
        QCOMPARE(reads[0].bytes[2], uint8_t(48));
        QCOMPARE(reads[2].bytes[2], uint8_t(50));
    } else {
        // A missing indicator is reported as information and not as an error: the user can plug it
        // in and press the button again.
        QCOMPARE(rig.op.messages[0].kind, int(msg::Information));
    }
}

// Both transfer sets are tried with an initialised indicator and with a fresh one. They use
// different commands but must leave the same bytes in the indicator.
void TestReinit::resetClearsTheInitialisation_data() {
    QTest::addColumn<bool>("olderTransfer");
    QTest::addColumn<bool>("initialised");
    QTest::newRow("older set, initialised") << true << true;
    QTest::newRow("newer set, initialised") << false << true;
    QTest::newRow("older set, fresh") << true << false;
    QTest::newRow("newer set, fresh") << false << false;
}

void TestReinit::resetClearsTheInitialisation() {
    QFETCH(bool, olderTransfer);
    QFETCH(bool, initialised);
    AnalyzerRig rig;
    const QByteArray before = indicatorMemory(initialised);
    plugIn(rig, before, olderTransfer);
    RecordingView view;
    // Filled by the reset: `read` is the image as it came from the indicator, `written` the one
    // sent back. Comparing both with the emulator's memory shows that the reported images are the
    // real ones.
    Image read{};
    Image written{};
    QCOMPARE(resetIndicator(rig.ex, rig.op, view, &read, &written), StepResult::Done);
    QVERIFY2(rig.op.messages.isEmpty(), qPrintable(rig.op.texts().join('|')));
    QCOMPARE(bytesOf(read), before);
    // Only the initialisation date (bytes 0..2) changes; a fresh indicator
    // is written back as it was read.
    const QByteArray expected = withDatesCleared(before);
    QCOMPARE(rig.emu.indicator().memory(), expected);
    QCOMPARE(bytesOf(written), expected);
    // For a fresh indicator the dates are zero already, so clearing changes nothing and both
    // images are equal. For an initialised one they must differ.
    QCOMPARE(bytesOf(written) == bytesOf(read), !initialised);
    // Checks the test's own expectation: no element is dated in this image, so clearing bytes
    // 0..47 changes nothing from byte 3 on.
    QCOMPARE(expected.mid(3), before.mid(3));
    QCOMPARE(view.heading(), QStringLiteral("Завершено"));
    // The bar ends at position 0 of 63, not at its maximum, once the reset is complete.
    QCOMPARE(view.progress.last(), qMakePair(0, 63));
    QVERIFY(!rig.ex.busy());
}

void TestReinit::resetTransfers_data() {
    QTest::addColumn<bool>("olderTransfer");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<CommandCounts>("counts");
    // The older set verifies by reading the indicator a second time, so command 41 goes out twice
    // and 64 + 64 = 128 bytes are fetched. The single read-back command is the probe. The counts
    // of 0 show that no command of the newer set is mixed in.
    QTest::newRow("older")
        << true
        << QStringList{"Чтение данных ДЗМ",   "Модификация данных", "Передача данных в анализатор",
                       "Запись данных в ДЗМ", "Проверка",           "Завершено"}
        << CommandCounts{{Command::ReadIndicator, 2},    {Command::IndicatorReadByte, 128},
                         {Command::TransferReadBack, 1}, {Command::PageBufferByte, 64},
                         {Command::WriteIndicator, 1},   {Command::TransferByte, 0},
                         {Command::IndicatorByte, 0}};
    // The newer set has an extra pass that checks the buffer before the indicator is written: 1
    // probe + 64 bytes = 65 read-backs. The verification uses a command of its own, so the
    // indicator is read just once through command 41.
    QTest::newRow("newer")
        << false
        << QStringList{"Чтение данных ДЗМ",
                       "Модификация данных",
                       "Передача данных в анализатор",
                       "Проверка содержимого буфера",
                       "Запись данных в ДЗМ",
                       "Проверка",
                       "Завершено"}
        << CommandCounts{{Command::ReadIndicator, 1},       {Command::IndicatorReadByte, 64},
                         {Command::TransferReadBack, 65},   {Command::TransferByte, 64},
                         {Command::TransferToIndicator, 1}, {Command::IndicatorByte, 64},
                         {Command::PageBufferByte, 0},      {Command::WriteIndicator, 0}};
}

void TestReinit::resetTransfers() {
    QFETCH(bool, olderTransfer);
    QFETCH(QStringList, headings);
    QFETCH(CommandCounts, counts);
    AnalyzerRig rig;
    plugIn(rig, indicatorMemory(true), olderTransfer);
    RecordingView view;
    QCOMPARE(resetIndicator(rig.ex, rig.op, view), StepResult::Done);
    // Compares the full list, so a missing, repeated or misplaced heading fails. The two sets
    // differ by the heading for the buffer check.
    QCOMPARE(view.headings, headings);
    for (const auto& [command, count] : counts)
        QVERIFY2(rig.sent(command).size() == count, qPrintable(QStringLiteral("command %1: %2 sent")
                                                                   .arg(int(command))
                                                                   .arg(rig.sent(command).size())));
    // The probe is 49 with 0, 0, 0 right after the reading; the bytes put
    // into the buffer carry their index and the cleared image's value.
    const QList<AnalyzerRig::Request> probes = rig.sent(Command::TransferReadBack);
    QCOMPARE(probes[0].bytes, (AnalyzerEmulator::Request{49, 0, 0, 0}));
    const Command put = olderTransfer ? Command::PageBufferByte : Command::TransferByte;
    // Built again with the same arguments as the indicator plugged in above, so it is independent
    // of anything the reset reports.
    const QByteArray expected = withDatesCleared(indicatorMemory(true));
    const QList<AnalyzerRig::Request> puts = rig.sent(put);
    // Byte 2 of the request is the index and byte 3 the value. The bytes have to go out in rising
    // order from 0; that there are 64 of them was settled by the counts above.
    for (int i = 0; i < puts.size(); ++i) {
        QCOMPARE(int(puts[i].bytes[2]), i);
        QCOMPARE(puts[i].bytes[3], uint8_t(expected[i]));
    }
    // The progress bar runs 0..63 while reading, 0..47 while clearing, and
    // reaches its end in every pass.
    QVERIFY(view.progress.contains(qMakePair(63, 63)));
    QVERIFY(view.progress.contains(qMakePair(47, 47)));
    QVERIFY(view.progress.contains(qMakePair(1, 63)));
}

void TestReinit::resetKeepsThePrescribedPauses_data() {
    QTest::addColumn<bool>("olderTransfer");
    QTest::newRow("older") << true;
    QTest::newRow("newer") << false;
}

// The pauses pass on the virtual clock, so the test does not wait for them in real time. The gaps
// are measured at the first request of each kind.
void TestReinit::resetKeepsThePrescribedPauses() {
    QFETCH(bool, olderTransfer);
    AnalyzerRig rig;
    plugIn(rig, indicatorMemory(true), olderTransfer);
    RecordingView view;
    QCOMPARE(resetIndicator(rig.ex, rig.op, view), StepResult::Done);
    // Virtual time: 50 ms after each byte read, 48 x 30 ms of clearing
    // before the probe, 50 ms after each byte put, a second after the write.
    QVERIFY(gapAfter(rig, Command::IndicatorReadByte) >= ReadPauseMs);
    // The clearing sends nothing, so its pauses add to the pause after the last byte read: 50 + 48
    // * 30 = 1490 ms between that request and the probe. These are lower limits, as the exchange
    // may take time as well.
    QVERIFY(gapBefore(rig, Command::TransferReadBack) >=
            ReadPauseMs + (LastDateByte + 1) * ClearPauseMs);
    const Command put = olderTransfer ? Command::PageBufferByte : Command::TransferByte;
    QVERIFY(gapAfter(rig, put) >= TransferPauseMs);
    const Command write = olderTransfer ? Command::WriteIndicator : Command::TransferToIndicator;
    // The request after the write is the start of the verification. Sent too early, it would come
    // before the time set for the indicator to settle has passed.
    QVERIFY(gapAfter(rig, write) >= WriteSettleMs);
}

// Element n has its date in bytes 3n to 3n + 2. The rows take the first byte of element 1 (3), the
// last byte of element 9 (27..29) and the last byte of element 15 (45..47), so both ends of the
// range and a byte that is not the first of its date are covered.
void TestReinit::corrodedIndicatorIsRefused_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("olderTransfer");
    QTest::newRow("element 1 (byte 3)") << 3 << false;
    QTest::newRow("element 1, older set") << 3 << true;
    QTest::newRow("element 9 (byte 29)") << 29 << false;
    QTest::newRow("element 15 (byte 47)") << 47 << false;
}

void TestReinit::corrodedIndicatorIsRefused() {
    QFETCH(int, byte);
    QFETCH(bool, olderTransfer);
    AnalyzerRig rig;
    const QByteArray before = indicatorMemory(true, byte);
    plugIn(rig, before, olderTransfer);
    RecordingView view;
    Wizard w;
    // Two moves from step 1 lead to step 3, the reset. Moving does not run a step, so the earlier
    // ones send nothing here.
    w.forward();
    w.forward();
    QCOMPARE(w.ok(rig.ex, rig.op, view), StepResult::Corroded);
    // The refusal goes beyond the result: the wizard also asks to be closed. The window has to
    // look at this after ok().
    QVERIFY(w.closeRequested());
    QCOMPARE(rig.op.texts(), QStringList{CorrodedText});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Error));
    // The check for corrosion comes after the reading and before anything is sent out, so the
    // indicator and the analyzer's buffer are both untouched.
    QCOMPARE(writeRequests(rig), 0);
    QCOMPARE(rig.sent(Command::TransferReadBack).size(), 0); // not even probed
    QCOMPARE(rig.emu.indicator().memory(), before);
    QCOMPARE(view.heading(), QStringLiteral("Чтение данных ДЗМ"));
    // The next "Ok" clears the request first.
    rig.emu.indicator().setMemory(indicatorMemory(true));
    // The same wizard, still at step 3, can be used again once an indicator without corrosion is
    // plugged in.
    QCOMPARE(w.ok(rig.ex, rig.op, view), StepResult::Done);
    QVERIFY(!w.closeRequested());
}

void TestReinit::byteThatDoesNotReadBack_data() {
    QTest::addColumn<bool>("olderTransfer");
    QTest::addColumn<int>("faultyByte");
    QTest::addColumn<QString>("message");
    // The indicator keeps the byte with its lowest bit flipped: a cleared
    // date byte reads 1, the number's low byte 0xC3 (195) reads 194.
    QTest::newRow("older, date byte 1") << true << 1 << "Обнаружена ошибка. 0  1";
    // The message gives the value that was sent first and the value read back second.
    QTest::newRow("newer, date byte 1") << false << 1 << "Обнаружена ошибка. 0  1";
    // A byte outside the dates. The reset does not change it, but the whole image is written
    // again, so it has to be verified as well.
    QTest::newRow("older, number byte 50") << true << 50 << "Обнаружена ошибка. 195  194";
    QTest::newRow("newer, number byte 50") << false << 50 << "Обнаружена ошибка. 195  194";
}

void TestReinit::byteThatDoesNotReadBack() {
    QFETCH(bool, olderTransfer);
    QFETCH(int, faultyByte);
    QFETCH(QString, message);
    AnalyzerRig rig;
    plugIn(rig, indicatorMemory(true), olderTransfer);
    // Set before the reset, so the fault takes effect when the reset writes the indicator. The
    // earlier checks pass, and the difference first shows in the verification.
    rig.emu.indicator().setFaultyByte(faultyByte);
    RecordingView view;
    QCOMPARE(resetIndicator(rig.ex, rig.op, view), StepResult::Difference);
    QCOMPARE(rig.op.texts(), QStringList{message});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Error));
    // The comparison stops at the first difference; the heading does not
    // claim the indicator was written.
    const Command compare = olderTransfer ? Command::IndicatorReadByte : Command::IndicatorByte;
    const QList<AnalyzerRig::Request> compared = rig.sent(compare);
    // The last index asked for is the faulty byte itself, so no byte after it was compared.
    QCOMPARE(int(compared.last().bytes[2]), faultyByte);
    QCOMPARE(view.heading(), QStringLiteral("Проверка"));
    QVERIFY(!view.headings.contains(QStringLiteral("Завершено")));
    // The progress bar is put back to its start after a difference too, just as it is after a
    // complete reset.
    QCOMPARE(view.progress.last(), qMakePair(0, 63));
}

// `lastCommand` is the request at which the reset has to end; nothing may be sent after it. The
// rows stop it at the first reading, at the probe, while the buffer is filled and at the write.
void TestReinit::failedRequestEndsTheStep_data() {
    QTest::addColumn<int>("fault"); // 0 no indicator, 1 unplugged halfway, 2 no reply to
                                    // 48, 3 no reply to the probe
    QTest::addColumn<bool>("olderTransfer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Command>("lastCommand");
    QTest::newRow("no indicator: 41 not recognised")
        << 0 << false << NotRecognisedText << Command::ReadIndicator;
    // Unplugged after the reading and the 64 puts: the write is refused.
    QTest::newRow("unplugged before 37")
        << 1 << true << NotRecognisedText << Command::WriteIndicator;
    QTest::newRow("48 unanswered")
        << 2 << false << "Нет связи через СОМ порт." << Command::TransferByte;
    // No answer to the probe is a failure of the connection. It is not taken as a sign for one set
    // or the other, so the reset ends before a set is used.
    QTest::newRow("probe unanswered")
        << 3 << true << "Нет связи через СОМ порт." << Command::TransferReadBack;
}

void TestReinit::failedRequestEndsTheStep() {
    QFETCH(int, fault);
    QFETCH(bool, olderTransfer);
    QFETCH(QString, message);
    QFETCH(Command, lastCommand);
    AnalyzerRig rig;
    const QByteArray before = indicatorMemory(true);
    plugIn(rig, before, olderTransfer);
    if (fault == 0) rig.emu.indicator().setConnected(false);
    // Counts the requests up to the write: 1 for command 41, 64 bytes read, 1 probe and 64 bytes
    // put, 130 in all. The next request is the write itself, and it finds the indicator gone.
    if (fault == 1) rig.emu.indicator().setUnplugAfter(1 + 64 + 1 + 64);
    if (fault == 2) rig.emu.faults().silentCommands = {Command::TransferByte};
    if (fault == 3) rig.emu.faults().silentCommands = {Command::TransferReadBack};
    RecordingView view;
    QCOMPARE(resetIndicator(rig.ex, rig.op, view), StepResult::Failed);
    QCOMPARE(rig.op.texts().size(), 1);
    // Looks for the text within the message, because the message may hold more than the reason.
    QVERIFY2(rig.op.texts()[0].contains(message), qPrintable(rig.op.texts()[0]));
    QCOMPARE(rig.requests.last().command(), lastCommand);
    // All four rows fail before a write is carried out, so the indicator must be unchanged, its
    // dates included. Filling the analyzer's buffer does not touch it.
    QCOMPARE(rig.emu.indicator().memory(), before);
    QVERIFY(!view.headings.contains(QStringLiteral("Завершено")));
    QCOMPARE(rig.state.errors.lastError, 0); // shown, not left pending
    QVERIFY(!rig.ex.busy());
}

void TestReinit::resetReadsTheIndicatorOnTheCable() {
    // Step 2 read indicator A; then B was plugged in and step 3 taken
    // without going back: B keeps its own identity.
    AnalyzerRig rig;
    // An indicator that differs from the second one in number, element count, thickness and dates,
    // so any byte carried over from it would be noticed.
    AnalyzerPage other;
    other.setId(777);
    other.setElementCount(4);
    other.setElementThickness(150);
    other.setMadeDate({20, 5, 6});
    other.setDates(0, {21, 1, 2});
    plugIn(rig, other.toByteArray(), false);
    RecordingView view;
    QCOMPARE(readIdentification(rig.ex, rig.op, view), StepResult::Done);
    QCOMPARE(view.heading(), QStringLiteral("ИН ДЗМ = 777"));
    const QByteArray b = indicatorMemory(true);
    // Exchanges the indicator between the two steps. The reset must work from what it reads itself
    // and not from anything step 2 left behind; otherwise this indicator would receive the number
    // 777.
    QVERIFY(rig.emu.indicator().setMemory(b));
    QCOMPARE(resetIndicator(rig.ex, rig.op, view), StepResult::Done);
    QCOMPARE(rig.emu.indicator().memory(), withDatesCleared(b));
    QVERIFY(rig.op.messages.isEmpty());
}

// Step 4 is done when the indicator is gone. The same presence question as in step 2 is used, but
// here "connected" is the failure, and it is reported as an error.
void TestReinit::checksTheIndicatorWasUnplugged_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<StepResult>("result");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("still connected")
        << true << StepResult::StillConnected << "Подключен" << QStringList{"Индикатор подключен."};
    QTest::newRow("unplugged") << false << StepResult::Done << "Отключен" << QStringList{};
}

void TestReinit::checksTheIndicatorWasUnplugged() {
    QFETCH(bool, connected);
    QFETCH(StepResult, result);
    QFETCH(QString, heading);
    QFETCH(QStringList, messages);
    AnalyzerRig rig;
    openPort(rig);
    rig.emu.indicator().setConnected(connected);
    RecordingView view;
    QCOMPARE(runStep(4, rig.ex, rig.op, view), result);
    QCOMPARE(view.headings, QStringList{heading});
    QCOMPARE(rig.op.texts(), messages);
    if (connected) QCOMPARE(rig.op.messages[0].kind, int(msg::Error));
    // One question and no waiting: the step does not poll until the indicator is unplugged, so the
    // user has to press the button again.
    QCOMPARE(rig.commands(), QList<Command>{Command::IndicatorPresent});
}

void TestReinit::wholeWizardWithModesEnforced_data() {
    QTest::addColumn<bool>("olderTransfer");
    QTest::newRow("older") << true;
    QTest::newRow("newer") << false;
}

void TestReinit::wholeWizardWithModesEnforced() {
    // An analyzer that refuses the indicator commands outside programming
    // mode: the five steps in order, the indicator unplugged before step 4.
    QFETCH(bool, olderTransfer);
    AnalyzerRig rig;
    // Set before the port is opened: finding the analyzer has to work outside programming mode, as
    // the wizard has not switched it on yet.
    rig.emu.setModesEnforced(true);
    const QByteArray before = indicatorMemory(true);
    plugIn(rig, before, olderTransfer);
    RecordingView view;
    Wizard w;
    const QList<StepResult> expected(5, StepResult::Done);
    QList<StepResult> results;
    for (int step = 1; step <= 5; ++step) {
        QCOMPARE(w.step(), step);
        // Unplugged just before step 4, because steps 2 and 3 need the indicator and step 4
        // succeeds only without it.
        if (step == 4) rig.emu.indicator().setConnected(false);
        results << w.ok(rig.ex, rig.op, view);
        // The mode has to hold from the end of step 1 through step 4 and to be off after step 5.
        // If a step in between left it, the emulator would refuse the indicator commands that
        // follow.
        QCOMPARE(rig.emu.programmingMode(), step < 5);
        // The last call, at step 5, does not move; its result is ignored on purpose.
        w.forward();
    }
    // Compared after the loop, so a failure shows the results of all five steps side by side.
    QCOMPARE(results, expected);
    QVERIFY2(rig.op.messages.isEmpty(), qPrintable(rig.op.texts().join('|')));
    QCOMPARE(rig.emu.indicator().memory(), withDatesCleared(before));
    QVERIFY(view.headings.contains(QStringLiteral("ИН ДЗМ = 10597059")));
    QVERIFY(view.headings.contains(QStringLiteral("Завершено")));
    // Step 5 sets no heading, so the one from step 4 is still the last.
    QCOMPARE(view.heading(), QStringLiteral("Отключен"));
}

void TestReinit::busyExchangeSendsNothing() {
    AnalyzerRig rig;
    plugIn(rig, indicatorMemory(true), false);
    RecordingView view;
    // Holds the exchange as another operation would, until the end of the test. It comes after
    // plugIn, which has to send a request of its own to open the port.
    Exchange::BusyGuard other(rig.ex);
    // All five steps refuse while the exchange is taken, and they do so silently: no request,
    // which could disturb the running operation, and no message.
    for (int step = 1; step <= 5; ++step)
        QCOMPARE(runStep(step, rig.ex, rig.op, view), StepResult::Busy);
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(rig.op.messages.isEmpty());
}

void TestReinit::unansweredModeOnIsLeft_data() {
    QTest::addColumn<bool>("stopped"); // by the user while 38 was answered; else its reply lost
    QTest::newRow("reply lost") << false;
    QTest::newRow("stopped by the user") << true;
}

// Step 1 whose 38 the analyzer carried out without its answer reaching the
// program: the failure (or the stop) is said, and the mode is left again.
void TestReinit::unansweredModeOnIsLeft() {
    QFETCH(bool, stopped);
    AnalyzerRig rig;
    openPort(rig);
    if (stopped)
        rig.cancelAfter(Command::EnterProgramming, 1, 0);
    else
        rig.drop = [](const AnalyzerEmulator::Request& r) {
            return Command(r[0]) == Command::EnterProgramming;
        };
    RecordingView view;
    Wizard wizard;
    QCOMPARE(wizard.ok(rig.ex, rig.op, view), StepResult::Failed);
    // Makes sure that the stop really took place in the one row and not in the other. Without this
    // check the row could pass for some other reason.
    QCOMPARE(rig.cancelCame, stopped);

    // The step failed, yet the analyzer had entered the mode. Leaving it again keeps the analyzer
    // from staying in programming mode while the program takes step 1 as not done.
    QVERIFY(!rig.emu.programmingMode());
    QList<Command> c = rig.commands();
    // Takes out the requests of the search for the analyzer, which happen in one row and not in
    // the other. What is left is the same for both: mode on, then mode off.
    c.removeAll(Command::Identification);
    c.removeAll(Command::SerialNumber); // the search after the lost reply
    QCOMPARE(c, (QList<Command>{Command::EnterProgramming, Command::LeaveProgramming}));
    verifyToldOfUnansweredModeOn(rig, stopped);
}

// `warned` changes from false to true at the write command. Stops before it leave the indicator as
// it was; stops at or after it leave its contents uncertain until the verification is complete.
void TestReinit::stoppedResetSaysTheIndicatorMayBeWritten_data() {
    QTest::addColumn<bool>("olderTransfer");
    QTest::addColumn<Command>("command"); // the stop comes `delay` ms after its nth request
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("warned");
    QTest::newRow("reading") << false << Command::IndicatorReadByte << 10 << 0 << false;
    QTest::newRow("newer, into the buffer") << false << Command::TransferByte << 5 << 0 << false;
    QTest::newRow("newer, buffer read back")
        << false << Command::TransferReadBack << 30 << 0 << false;
    QTest::newRow("newer, write") << false << Command::TransferToIndicator << 1 << 0 << true;
    // 500 ms falls inside the pause of one second after the write, so the stop arrives while no
    // request is under way. The pause itself must be open to a stop.
    QTest::newRow("newer, settling after the write")
        << false << Command::TransferToIndicator << 1 << 500 << true;
    QTest::newRow("newer, verification") << false << Command::IndicatorByte << 10 << 0 << true;
    // The 64th put is the last one, so this is the latest stop before the write command. The
    // buffer is full, but the indicator has not been touched, hence no warning.
    QTest::newRow("older, into the buffer") << true << Command::PageBufferByte << 64 << 0 << false;
    QTest::newRow("older, write") << true << Command::WriteIndicator << 1 << 0 << true;
    // The 23s after the 64 of the first reading compare what was written.
    QTest::newRow("older, verification")
        << true << Command::IndicatorReadByte << 64 + 10 << 0 << true;
}

// A reset the user stops says so; once the write into the indicator (37 or
// 54) went out it also warns that the indicator may be written in part.
void TestReinit::stoppedResetSaysTheIndicatorMayBeWritten() {
    QFETCH(bool, olderTransfer);
    QFETCH(Command, command);
    QFETCH(int, nth);
    QFETCH(int, delay);
    QFETCH(bool, warned);
    AnalyzerRig rig;
    plugIn(rig, indicatorMemory(true), olderTransfer);
    // Set after plugIn, so that the requests counted up to `nth` are those of the reset.
    rig.cancelAfter(command, nth, delay);
    RecordingView view;
    QCOMPARE(resetIndicator(rig.ex, rig.op, view), StepResult::Failed);
    QVERIFY(rig.cancelCame);

    // Ties the warning to the facts: it is expected exactly when one write command of either set
    // went out. A write that was stopped is not sent a second time.
    QCOMPARE(rig.sent(Command::WriteIndicator).size() +
                 rig.sent(Command::TransferToIndicator).size(),
             warned ? 1 : 0);
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Операция прервана.")));
    QVERIFY(!view.headings.contains(QStringLiteral("Завершено")));
    QStringList warnings;
    for (const ShownMessage& m : rig.op.messages) {
        // A stop asked for by the user is no error, so it appears as a status line, with a warning
        // at most.
        QVERIFY2(m.kind != msg::Error, qPrintable(m.text));
        if (m.kind == msg::Warning) warnings << m.text;
    }
    // Compares the whole list, so the warning may appear neither twice nor after a stop that came
    // before the write.
    QCOMPARE(warnings,
             warned ? QStringList{QStringLiteral(
                          "Индикатор мог быть записан частично: проверьте его и запишите снова.")}
                    : QStringList{});
    // The stop must not leave an error code behind, and the exchange has to be free again;
    // otherwise the next step would report an old error or return Busy.
    QCOMPARE(rig.state.errors.lastError, 0);
    QVERIFY(!rig.ex.busy());
}

// The steps talk to a WizardView and not to a window, so a main() without a GUI is enough. The
// .moc file is included here because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestReinit)
#include "tst_reinit.moc"
