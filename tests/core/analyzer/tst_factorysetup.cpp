// SPDX-License-Identifier: MIT
// The factory set-up sequence against the emulator on the virtual clock:
// what it leaves in the analyzer, the steps its window ticks, the values it
// refuses before sending, where it ends, and the read-back comparison.
#include "analyzerrig_helper.h"

#include "analyzer/factorysetup.h"
#include "analyzer/pages.h"

#include <QtTest>

using namespace factorysetup;

namespace {

// Plays the set-up sequence through with typed answers queued in the rig, an emulated analyzer
// taking the commands, and a recording view in place of the progress window. A test that runs the
// sequence builds a fresh Setup, queues the answers, arranges a fault or a stop if it wants one,
// and only then calls run(), which goes to its end in that one call. Afterwards it compares four
// records: the emulator's state, the requests sent, the messages and statuses shown, and the
// view's events. The computer's time is this fixed value, so dates compare exactly.
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 20, 30), Qt::UTC);

// The progress window and the chip question as the sequence drives them.
class RecordingView : public SetupView {
public:
    // Keeps a reference to the rig's clock, not a copy, so that tickTimes are read from the same
    // virtual time that the requests are stamped with.
    explicit RecordingView(const Clock& clock) : clock_(clock) {}
    void begin(bool withMemoryChip) override {
        // The bool goes into the text as a number: "begin 1" when the chip step is part of the
        // run, "begin 0" when it is not.
        events << QStringLiteral("begin %1").arg(withMemoryChip);
        ticks.clear();
    }
    void tick(Step step) override {
        // A tick is kept twice: in events for its order among the other calls, and in ticks so
        // that stopRequested() and the tests can look steps up by value.
        events << QStringLiteral("tick %1").arg(int(step));
        ticks << step;
        tickTimes << clock_.now();
    }
    void end() override { events << QStringLiteral("end"); }
    std::optional<uint8_t> chooseMemoryChip() override {
        events << QStringLiteral("chip");
        // Whatever the test put in chip before the run; nullopt plays the cancelled question.
        return chip;
    }
    // As the window's "Close" answered Да while the tick of `stopAt` is
    // shown.
    bool stopRequested() const override { return stopAt && ticks.contains(*stopAt); }

    QStringList events;
    QList<Step> ticks;
    QList<qint64> tickTimes;
    std::optional<uint8_t> chip = MemoryChip::At24256; // nullopt: the question cancelled
    // Empty means that no stop is asked for. Once the tick of this step has been recorded the
    // request stays on, because ticks keeps it for the rest of the run.
    std::optional<Step> stopAt;

private:
    const Clock& clock_;
};

// Starts the analyzer in the state that the sequence has to change: virtual rate on, clock display
// off, the other chip type. A step that did nothing would then show up in the checks after the
// run. The version numbers come back in the signature as "12.10.30".
struct Setup {
    Setup() : view(rig.clock) {
        rig.emu.setVersion(12, 10, 30);
        rig.emu.setVirtualRate(true);
        rig.emu.setClockDisplay(false);
        rig.emu.setMemoryChip(MemoryChip::Fm24256);
    }
    // Serial number, reference voltage and frequency as typed.
    void answer(const QString& serial, const QString& reference, const QString& frequency) {
        // The order matters: the input boxes take these answers one after another, serial number
        // first.
        rig.op.inputs = {serial, reference, frequency};
    }
    bool run() {
        // The time source is a lambda returning the constant, so the manufacture date and the
        // clock setting do not depend on the day the test runs. The sequence changes nextSerial
        // itself, and only a completed run does so.
        return factorysetup::run(rig.ex, rig.op, view, nextSerial, [] { return Now; });
    }
    // The zero-terminated text at 32000.
    QByteArray signatureInMemory() const {
        // Works on a copy of the whole image. A zero byte has to follow the start address: without
        // one indexOf gives -1 and the length below would be negative. The terminator itself is
        // left out of the result, so it compares directly with signature().
        const QByteArray mem = rig.emu.memory();
        const int end = mem.indexOf('\0', SignatureAddress);
        return mem.mid(SignatureAddress, end - SignatureAddress);
    }

    // Must stay declared before view: members are initialised in this order, and view is built
    // from rig.clock.
    AnalyzerRig rig;
    RecordingView view;
    // Differs from every serial number typed in the tests, so 700 after a run means the sequence
    // left it alone.
    int32_t nextSerial = 700;
};

// The closing text of a full run, shown both as a message and as the last status. Runs that end
// early are checked for its absence.
const QString Done = QStringLiteral("Установка выходных данных завершена.");

} // namespace

// Slots ending in _data fill the rows for the slot of the same name, which then runs once per row
// with its own Setup.
class TestFactorySetup : public QObject {
    Q_OBJECT
private slots:
    void signatureText();
    void wholeSequence();
    void oldAnalyzer();
    void endsEarly_data();
    void endsEarly();
    void frequencyRange_data();
    void frequencyRange();
    void readBackDiffers_data();
    void readBackDiffers();
    void refusedWhileBusy();
    void statusNamesEachStep();
    void stopRequested_data();
    void stopRequested();
    void memoryChipCancelled();
};

void TestFactorySetup::signatureText() {
    // The length is pinned because the number of bytes sent follows from it: 37 and a terminator
    // make 38 writes for an analyzer that gets this line alone.
    QCOMPARE(authorshipLine().size(), 37);
    // With no version there is no version text in front, only the line itself.
    QCOMPARE(signature(QString()), authorshipLine());
    QCOMPARE(signature(QStringLiteral("12.10.30")),
             QByteArray("Version of software of Corrodat 12.10.30      ") + authorshipLine());
}

void TestFactorySetup::wholeSequence() {
    Setup s;
    // The reference and frequency are deliberately off the round 5000 and 32768, so that a default
    // left in place would be noticed and the correction is not zero.
    s.answer(QStringLiteral("1234"), QStringLiteral("5012"), QStringLiteral("32770"));
    QVERIFY(s.run());
    AnalyzerEmulator& emu = s.rig.emu;
    QCOMPARE(s.signatureInMemory(), signature(QStringLiteral("12.10.30")));
    QCOMPARE(emu.serialNumber(), 1234u);
    QCOMPARE(emu.manufactureDate(), Now.date());
    QCOMPARE(emu.referenceVoltage(), uint16_t(5012));
    // The frequency is held in hundredths: 32770 x 100 = 3277000.
    QCOMPARE(emu.clockFrequency(), 3277000u);
    // 1000 x 2 / 32768 x 86400 = 5273.4375
    QCOMPARE(emu.clockCorrection(), int16_t(5273));
    QVERIFY(!emu.virtualRate());
    QVERIFY(emu.clockDisplay());
    // The emulator began with the other type, so this shows that the type was really changed.
    QCOMPARE(emu.memoryChip(), MemoryChip::At24256);
    QCOMPARE(emu.clockSetDate(), Now.date());
    // The clock was set to the computer's time and has run since.
    const qint64 ahead = Now.secsTo(emu.clockDateTime());
    QVERIFY2(ahead >= 0 && ahead < 30, qPrintable(QString::number(ahead)));
    // Follows the number typed, 1234 + 1, and not the 700 it held before.
    QCOMPARE(s.nextSerial, 1235);

    QCOMPARE(s.rig.op.texts().filter(Done).size(), 1);
    QCOMPARE(s.rig.op.messages.last().kind, int(msg::Information));
    QCOMPARE(s.view.events.first(), QStringLiteral("begin 1"));
    QCOMPARE(s.view.events.last(), QStringLiteral("end"));
    // All the steps, each once and in the order of the enumeration: the count and the comparison
    // by index together rule out a skipped or repeated tick.
    QCOMPARE(s.view.ticks.size(), StepCount);
    for (int i = 0; i < StepCount; ++i)
        QCOMPARE(s.view.ticks[i], Step(i));
    // Each tick stays a second before the next step.
    for (int i = 1; i < StepCount; ++i)
        QVERIFY(s.view.tickTimes[i] - s.view.tickTimes[i - 1] >= 1000);
    QCOMPARE(s.rig.op.lastStatus(), Done);
    QVERIFY(
        s.rig.op.statuses.contains(QStringLiteral("Время коррекции установлено 5273 мс  3277000")));
    QVERIFY(s.rig.op.statuses.contains(QStringLiteral("Опорное установлено 5012 мВ")));
    // The chip type is set to the EEPROM's before the signature is written.
    const auto chips = s.rig.sent(Command::SetMemoryChip);
    // One for writing the signature and one for the answer to the chip question, even though both
    // name the same type here.
    QCOMPARE(chips.size(), 2);
    QVERIFY(chips[0].time <= s.rig.sent(Command::WriteByte).first().time);
}

void TestFactorySetup::oldAnalyzer() {
    Setup s;
    // Under the old command set the sequence leaves out what needs newer commands: the version in
    // the signature and everything about the chip type.
    s.rig.emu.setOldCommandSet(true);
    s.answer(QStringLiteral("77"), QStringLiteral("5000"), QStringLiteral("32768"));
    QVERIFY(s.run());
    QCOMPARE(s.signatureInMemory(), authorshipLine());
    // 37 characters and the zero that ends them.
    QCOMPARE(s.rig.sent(Command::WriteByte).size(), 38);
    QVERIFY(!s.view.events.contains(QStringLiteral("chip")));
    QCOMPARE(s.view.events.first(), QStringLiteral("begin 0"));
    // One tick fewer, because the chip step is left out and not merely ticked without a question.
    QCOMPARE(s.view.ticks.size(), StepCount - 1);
    // Covers the setting before the signature as well as the one after the question.
    QVERIFY(s.rig.sent(Command::SetMemoryChip).isEmpty());
    QCOMPARE(s.rig.emu.serialNumber(), 77u);
    QCOMPARE(s.nextSerial, 78);
}

void TestFactorySetup::endsEarly_data() {
    QTest::addColumn<std::optional<QString>>("serial");
    QTest::addColumn<std::optional<QString>>("reference");
    // Counts the steps completed before the end. A step ticks after its value is written, so a
    // failure at the serial number gives 0 although the signature is already in memory.
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("unknownCommand"); // 0: none
    QTest::addColumn<QString>("status");     // the status line at the end
    // An empty optional is a cancelled input box; an optional holding "" is a box confirmed with
    // nothing in it.
    const std::optional<QString> none;
    // The expected status grows with progress: this beginning, then the serial number, then the
    // date. Each row adds the final full stop to the stage it reached.
    const QString stopped =
        QStringLiteral("Установка выходных данных прервана. Записано: тип ПЗУ AT24256, подпись");
    const QString serial = stopped + QStringLiteral(", серийный номер 5");
    const QString date = serial + QStringLiteral(", дата изготовления");
    const auto text = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
    QTest::newRow("serial cancelled")
        << none << text("5000") << 0 << QString() << 0 << stopped + '.';
    // Ends the run as silently as a cancel: no message is expected, unlike "12x" below, which is
    // reported as a bad digit.
    QTest::newRow("serial empty") << text("") << text("5000") << 0 << QString() << 0
                                  << stopped + '.';
    QTest::newRow("serial not a number")
        << text("12x") << text("5000") << 0 << QStringLiteral("Ошибка цифрового символа.") << 0
        << stopped + '.';
    QTest::newRow("reference cancelled") << text("5") << none << 2 << QString() << 0 << date + '.';
    // The warning repeats the rejected value with two decimals, so 4499.5 is shown as 4499.50. The
    // serial number and the date are already written by then and stay in the status.
    QTest::newRow("reference too low")
        << text("5") << text("4499.5") << 2
        << QStringLiteral("Неверное значение опорного!  4499.50") << 0 << date + '.';
    QTest::newRow("reference not a number")
        << text("5") << text("5 V") << 2 << QStringLiteral("Ошибка цифрового символа.") << 0
        << date + '.';
    // The command that fails is not listed as written: the status stops at the serial number, and
    // the single tick belongs to that step.
    QTest::newRow("date not recognised")
        << text("5") << text("5000") << 1 << QStringLiteral("Команда анализатором не опознана!")
        << int(Command::SetManufactureDate) << serial + '.';
    // The furthest row: serial number, date, reference and correction have ticked, which makes 4.
    // The typed 32768 gives a correction of zero, and it is still listed as written.
    QTest::newRow("switch not recognised")
        << text("5") << text("5000") << 4 << QStringLiteral("Команда анализатором не опознана!")
        << int(Command::SetVirtualRate)
        << date + QStringLiteral(", опорное 5000 мВ, время коррекции.");
}

void TestFactorySetup::endsEarly() {
    QFETCH(std::optional<QString>, serial);
    QFETCH(std::optional<QString>, reference);
    QFETCH(int, ticks);
    QFETCH(QString, shown);
    QFETCH(int, unknownCommand);
    QFETCH(QString, status);
    Setup s;
    // A forgotten command is one the emulator answers as not recognised. Rows with 0 leave its
    // command set whole.
    if (unknownCommand) s.rig.emu.setForgottenCommands({Command(unknownCommand)});
    // The frequency is valid in all the rows; only the last row gets far enough to be asked for
    // it.
    s.rig.op.inputs = {serial, reference, QStringLiteral("32768")};
    QVERIFY(!s.run());
    QCOMPARE(s.view.ticks.size(), ticks);
    QCOMPARE(s.view.events.last(), QStringLiteral("end"));
    // Holds even in the rows where serial number 5 had already reached the analyzer: the next
    // number moves on only after a complete run.
    QCOMPARE(s.nextSerial, 700);
    QVERIFY(!s.rig.op.texts().contains(Done));
    // An empty text means that the operator ended the run, which calls for no message of its own.
    if (shown.isEmpty()) {
        for (const ShownMessage& m : s.rig.op.messages)
            QCOMPARE(m.kind, -1); // only the input boxes
    } else {
        QCOMPARE(s.rig.op.messages.last().text, shown);
    }
    // A failed exchange must not leave its code or the busy mark behind, or a later operation
    // would start from them.
    QCOMPARE(s.rig.state.errors.lastError, 0);
    QVERIFY(!s.rig.ex.busy());
    // With no serial number accepted, the sequence must not go on to the date.
    if (ticks == 0) QVERIFY(s.rig.sent(Command::SetManufactureDate).isEmpty());
    // The status line says that it stopped, and what the analyzer took.
    QCOMPARE(s.rig.op.lastStatus(), status);
}

void TestFactorySetup::frequencyRange_data() {
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<bool>("accepted");
    // The highest value tried that passes. At 12 above 32768 the correction is 1000 x 12 / 32768 x
    // 86400 = 31640.6, which fits a signed 16-bit number; at 17 above, as in the 32785 row, it
    // would be 44824.2, which does not.
    QTest::newRow("32780") << QStringLiteral("32780") << true;
    QTest::newRow("32760") << QStringLiteral("32760") << true;
    QTest::newRow("32785") << QStringLiteral("32785") << false;
    // One hundredth under the accepted 32760, so the text must be compared with its fraction and
    // not after rounding.
    QTest::newRow("32759.99") << QStringLiteral("32759.99") << false;
}

void TestFactorySetup::frequencyRange() {
    QFETCH(QString, frequency);
    QFETCH(bool, accepted);
    Setup s;
    s.answer(QStringLiteral("5"), QStringLiteral("5000"), frequency);
    QCOMPARE(s.run(), accepted);
    // Built in the form the sequence uses, width 8 with two decimals: "32785" becomes "32785.00".
    const QString warning = QStringLiteral("Неверное значение частоты! ") +
                            QStringLiteral("%1").arg(frequency.toDouble(), 8, 'f', 2);
    QCOMPARE(s.rig.op.texts().contains(warning), !accepted);
    // A rejected frequency must stop both commands, so that the analyzer does not end up with one
    // of the pair changed.
    QCOMPARE(s.rig.sent(Command::SetClockCorrection).isEmpty(), !accepted);
    QCOMPARE(s.rig.sent(Command::SetClockFrequency).isEmpty(), !accepted);
}

void TestFactorySetup::readBackDiffers_data() {
    // Selects the case of the switch in the test below, which spoils that one value.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("serial") << 0 << QStringLiteral("Ошибка серийного номера!");
    QTest::newRow("reference") << 1 << QStringLiteral("Ошибка опорного напряжения!");
    QTest::newRow("frequency") << 2 << QStringLiteral("Ошибка частоты!");
    QTest::newRow("correction") << 3 << QStringLiteral("Ошибка константы коррекции!");
}

void TestFactorySetup::readBackDiffers() {
    QFETCH(int, value);
    QFETCH(QString, error);
    Setup s;
    s.answer(QStringLiteral("1234"), QStringLiteral("5000"), QStringLiteral("32770"));
    // The analyzer loses one value after it was written: when the clock is set.
    AnalyzerEmulator& emu = s.rig.emu;
    // The drop hook sees each request before the analyzer does, so it serves here as a place to
    // step in during the run. It returns false on both paths, which lets the clock command itself
    // through.
    s.rig.drop = [&emu, value](const AnalyzerEmulator::Request& r) {
        // By the time this command is sent all four values have been written, and none is written
        // again, so the change survives until the comparison.
        if (r[0] != commandCode(Command::SetClockTime)) return false;
        switch (value) {
        case 0:
            // Each replacement is one unit away from the right value (1234 to 1235, 5000 to 4999,
            // 3277000 to 3277001, 5273 to 5272), so the comparison has to be exact.
            emu.setSerialNumber(1235);
            break;
        case 1:
            emu.setReferenceVoltage(4999);
            break;
        case 2:
            emu.setClockFrequency(3277001);
            break;
        default:
            emu.setClockCorrection(5272);
            break;
        }
        return false;
    };
    QVERIFY(!s.run());
    QCOMPARE(s.rig.op.messages.last().text, error);
    QCOMPARE(s.rig.op.messages.last().kind, int(msg::Error));
    QVERIFY(!s.rig.op.texts().contains(Done));
    // The serial number was written, but a run that fails its comparison does not use it up.
    QCOMPARE(s.nextSerial, 700);
    // The comparison comes after the last tick, so a difference is reported with every step
    // already shown.
    QCOMPARE(s.view.ticks.size(), StepCount);
    QCOMPARE(s.view.events.last(), QStringLiteral("end"));
}

void TestFactorySetup::refusedWhileBusy() {
    Setup s;
    s.answer(QStringLiteral("1234"), QStringLiteral("5000"), QStringLiteral("32770"));
    // Marks the exchange busy until the end of the test, as another operation in progress would.
    Exchange::BusyGuard busy(s.rig.ex);
    QVERIFY(!s.run());
    // The refusal comes before anything visible: no request, no window and so no "end" event
    // either.
    QVERIFY(s.rig.requests.isEmpty());
    QVERIFY(s.view.events.isEmpty());
}

void TestFactorySetup::statusNamesEachStep() {
    Setup s;
    s.answer(QStringLiteral("1234"), QStringLiteral("5012"), QStringLiteral("32770"));
    QVERIFY(s.run());
    // The signature's text is up from before its first byte to after its
    // last byte (then it says the signature is written).
    const QString signing = QStringLiteral("Запись подписи в память анализатора.");
    const auto bytes = s.rig.sent(Command::WriteByte);
    // The extra write is the terminator. Here 46 characters of version text and 37 of the
    // authorship line make 83, so 84 bytes are sent.
    QCOMPARE(bytes.size(), signature(QStringLiteral("12.10.30")).size() + 1);
    // Rules out a negative time, which would also satisfy the check on the next line without the
    // text having been up.
    QVERIFY(s.rig.op.statusTime(signing) >= 0);
    QVERIFY(s.rig.op.statusTime(signing) <= bytes.first().time);
    QVERIFY(s.rig.op.statusTime(QStringLiteral("Серийный номер анализатора записан 1234")) >
            bytes.last().time);
    // The whole list is compared, so an additional, missing or repeated status fails too. The chip
    // setting before the signature adds no text of its own. The parentheses keep the commas of the
    // list from splitting the macro's arguments.
    QCOMPARE(s.rig.op.statuses, (QStringList{
                                    signing,
                                    QStringLiteral("Подпись записана в память анализатора."),
                                    QStringLiteral("Серийный номер анализатора записан 1234"),
                                    QStringLiteral("Установка даты изготовления."),
                                    QStringLiteral("Дата изготовления установлена."),
                                    QStringLiteral("Опорное установлено 5012 мВ"),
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
                                    Done,
                                }));
}

void TestFactorySetup::stopRequested_data() {
    // Steps count from 0, so the test expects stopAt + 1 ticks.
    QTest::addColumn<int>("stopAt");   // the step whose tick is shown when it is asked
    QTest::addColumn<int>("lastSent"); // the last command the analyzer gets
    QTest::addColumn<QString>("written");
    const QString first = QStringLiteral("тип ПЗУ AT24256, подпись, серийный номер 1234");
    const QString clock =
        first + QStringLiteral(", дата изготовления, опорное 5000 мВ, время коррекции, "
                               "отмена виртуализации, индикация параметров, время и дата");
    QTest::newRow("serial number")
        << int(Step::SerialNumber) << int(Command::WriteSerialNumber) << first;
    QTest::newRow("clock, before the chip question")
        << int(Step::ClockDateTime) << int(Command::SetClockTime) << clock;
    // The second chip setting replaces the first in the list: AT24256 disappears from the front
    // and FM24256 stands at the end, in the order of the last writes.
    QTest::newRow("chip, before the comparison")
        << int(Step::MemoryChip) << int(Command::SetMemoryChip)
        << QStringLiteral("подпись, серийный номер 1234, дата изготовления, опорное 5000 мВ, "
                          "время коррекции, отмена виртуализации, индикация параметров, время "
                          "и дата, тип ПЗУ FM24256");
}

// Asked to stop, the sequence finishes the step it is in and goes no
// further: nothing more reaches the analyzer.
void TestFactorySetup::stopRequested() {
    QFETCH(int, stopAt);
    QFETCH(int, lastSent);
    QFETCH(QString, written);
    Setup s;
    s.answer(QStringLiteral("1234"), QStringLiteral("5000"), QStringLiteral("32768"));
    // Different from the type set for the signature, so the status shows which of the two settings
    // it names.
    s.view.chip = MemoryChip::Fm24256;
    s.view.stopAt = Step(stopAt);
    QVERIFY(!s.run());
    QCOMPARE(s.view.ticks.size(), stopAt + 1);
    QCOMPARE(s.view.events.last(), QStringLiteral("end"));
    // The question belongs to the last step, so the two rows that stop earlier must not bring it
    // up.
    QCOMPARE(s.view.events.contains(QStringLiteral("chip")), stopAt == int(Step::MemoryChip));
    QVERIFY(!s.rig.requests.isEmpty());
    // The first byte of a request is its command code. Checking the last request shows that
    // neither a further step nor the read-back followed.
    QCOMPARE(int(s.rig.requests.last().bytes[0]), commandCode(Command(lastSent)));
    QCOMPARE(s.rig.op.lastStatus(),
             QStringLiteral("Установка выходных данных прервана. Записано: ") + written + '.');
    QVERIFY(!s.rig.op.texts().contains(Done));
    QCOMPARE(s.nextSerial, 700);
    QVERIFY(!s.rig.ex.busy());
}

// "Отмена", Escape or the close box of the chip question: the chosen type
// is not written, the sequence stops there.
void TestFactorySetup::memoryChipCancelled() {
    Setup s;
    s.answer(QStringLiteral("1234"), QStringLiteral("5000"), QStringLiteral("32768"));
    s.view.chip = std::nullopt;
    QVERIFY(!s.run());
    QVERIFY(s.view.events.contains(QStringLiteral("chip")));
    // Every step but the chip's has ticked: a cancelled question leaves its step unfinished.
    QCOMPARE(s.view.ticks.size(), StepCount - 1);
    // Only the type the signature is written under went out.
    QCOMPARE(s.rig.sent(Command::SetMemoryChip).size(), 1);
    // This is the command that reads the number back, so its absence shows that the comparison did
    // not begin.
    QVERIFY(s.rig.sent(Command::SerialNumber).isEmpty());
    QCOMPARE(int(s.rig.requests.last().bytes[0]), commandCode(Command::SetClockTime));
    QVERIFY(s.rig.op.lastStatus().startsWith(
        QStringLiteral("Установка выходных данных прервана. Записано: тип ПЗУ AT24256, подпись")));
    // Ending on the time and date shows that no second chip type was added to the list.
    QVERIFY(s.rig.op.lastStatus().endsWith(QStringLiteral(", время и дата.")));
    QVERIFY(!s.rig.op.texts().contains(Done));
    QCOMPARE(s.nextSerial, 700);
}

// Gives the tests an application object without a GUI, which is enough because the view only
// records.
QTEST_GUILESS_MAIN(TestFactorySetup)
#include "tst_factorysetup.moc"
