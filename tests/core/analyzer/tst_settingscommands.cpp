// SPDX-License-Identifier: MIT
// The analyzer's settings commands against the emulator on the virtual clock:
// what each sends, what the status line and the dialogs say, the values that
// are refused before anything is sent, and that no error is left pending for
// the next command.
#include "analyzerrig_helper.h"

#include "analysis/numfmt.h"
#include "analyzer/settingscommands.h"
#include "state/accesscode.h"
#include "state/settings.h"

#include <QtTest>

using namespace settingscommands;

namespace {

const QString NotRecognised = QStringLiteral("Команда анализатором не опознана!");
// The text for an answer that is not a number. It comes in an error dialog, while a number outside
// its range gets a warning with a different text.
const QString DigitErrorText = QStringLiteral("Ошибка цифрового символа.");

// The analyzer stops answering this command.
void silence(AnalyzerRig& rig, Command command) {
    // The command is captured by value because the filter runs long after this function has
    // returned. Setting it replaces an earlier filter, so one command at a time is silent.
    rig.drop = [command](const AnalyzerEmulator::Request& r) {
        return r[0] == commandCode(command);
    };
}

// Input boxes, warnings and information boxes are recorded in the same list of messages, so its
// size alone does not tell how many errors were shown.
int errorDialogs(const ScriptedOperator& op) {
    int n = 0;
    for (const ShownMessage& m : op.messages)
        if (m.kind == msg::Error) ++n;
    return n;
}

// The first byte of a request is the command. The three after it are the parameters, which the
// tests compare as one big-endian number or as three separate fields.
QByteArray params(const AnalyzerRig::Request& r) {
    return QByteArray(reinterpret_cast<const char*>(r.bytes.data()) + 1, 3);
}

// After a command, the exchange holds no code and a following request gets
// through: nothing was left pending.
void checkNothingPending(AnalyzerRig& rig) {
    QCOMPARE(rig.state.errors.lastError, 0);
    // The filter has to go first, or a command silenced by the test could swallow the request made
    // below.
    rig.drop = nullptr;
    // The caller's own failure has already been counted, so the comparison is with the number
    // before the new request and not with zero.
    const int dialogsBefore = errorDialogs(rig.op);
    readReferenceVoltage(rig.ex, rig.op);
    QCOMPARE(errorDialogs(rig.op), dialogsBefore);
    // The start of the text is enough: the callers do not set the voltage, and what matters is
    // that a reading came back.
    QVERIFY(rig.op.lastStatus().startsWith(QStringLiteral("Опорное напряжение АЦП = ")));
}

} // namespace

class TestSettingsCommands : public QObject {
    Q_OBJECT
private slots:
    void roundsHalvesToEven_data();
    void roundsHalvesToEven();
    void correctionForFrequency_data();
    void correctionForFrequency();

    void readsSerialNumberAndDate();
    void manufactureDateNotRecognised();
    void manufactureDateFailureShownAtOnce();
    void serialNumberFailure();
    void writesSerialNumber_data();
    void writesSerialNumber();

    void readsReferenceVoltage();
    void setsReferenceVoltage_data();
    void setsReferenceVoltage();
    void referenceTextNotANumber_data();
    void referenceTextNotANumber();

    void readsCorrection_data();
    void readsCorrection();
    void setsCorrection_data();
    void setsCorrection();
    void frequencyTextNotANumber();
    void correctionFailureClearsStatus();

    void setsClock();
    void clockTakenAfterTheSearch();
    void clockDateNotRecognised();

    void firmwareSwitches_data();
    void firmwareSwitches();
    void checksFirmwareSwitches_data();
    void checksFirmwareSwitches();
    void switchNotRecognisedLeavesStatus();

    void accessCode_data();
    void accessCode();
    void changedAccessCodeStoredHashed();
    void damagedAccessCodeLineIgnored();
    void refusedWhileBusy();
};

void TestSettingsCommands::roundsHalvesToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("4500.49") << 4500.49 << 4500.0;
    QTest::newRow("4500.51") << 4500.51 << 4501.0;
    QTest::newRow("-3.7") << -3.7 << -4.0;
}

void TestSettingsCommands::roundsHalvesToEven() {
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(roundHalfEven(value), rounded);
}

// The correction is the clock's deviation from 32768 Hz in milliseconds per day, positive for a
// fast clock. The last column has no meaning in the rows where the value does not fit.
void TestSettingsCommands::correctionForFrequency_data() {
    QTest::addColumn<double>("hertz");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("msPerDay");
    QTest::newRow("nominal") << 32768.0 << true << 0;
    // 1000 x 12 / 32768 x 86400 = 31640.625
    QTest::newRow("32780") << 32780.0 << true << 31641;
    QTest::newRow("32756") << 32756.0 << true << -31641;
    // 0.01 Hz = 26.3671875 ms per day
    QTest::newRow("32768.01") << 32768.01 << true << 26;
    // 17 Hz too fast is 1000 x 17 / 32768 x 86400, about 44824 ms per day. That is over the 32767
    // an int16_t holds, so there is no result. The limit lies a little above 12 Hz either way.
    QTest::newRow("32785") << 32785.0 << false << 0;
    QTest::newRow("32750") << 32750.0 << false << 0;
}

void TestSettingsCommands::correctionForFrequency() {
    QFETCH(double, hertz);
    QFETCH(bool, fits);
    QFETCH(int, msPerDay);
    // The namespace has to be written out: inside this method the plain name finds the test slot
    // of the same name first, in spite of the using directive.
    const std::optional<int16_t> c = settingscommands::correctionForFrequency(hertz);
    QCOMPARE(c.has_value(), fits);
    if (fits) QCOMPARE(int(*c), msPerDay);
}

void TestSettingsCommands::readsSerialNumberAndDate() {
    AnalyzerRig rig;
    rig.emu.setSerialNumber(512);
    QVERIFY(rig.emu.setManufactureDate(QDate(2012, 3, 5)));
    readSerialNumber(rig.ex, rig.op);
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Серийный номер анализатора 512 | 5/03/2012"));
    QCOMPARE(rig.op.messages.size(), 0);
    const auto date = rig.sent(Command::ManufactureDate);
    QCOMPARE(date.size(), 1);
    // A command that reads carries three zero parameter bytes.
    QCOMPARE(params(date[0]), QByteArray(3, '\0'));
}

void TestSettingsCommands::manufactureDateNotRecognised() {
    AnalyzerRig rig;
    rig.emu.setSerialNumber(512);
    // The number itself has been read by now, but the refusal of the date keeps it from being
    // shown. The loop goes through all the statuses, so a text that was shown briefly and then
    // replaced would be caught too.
    rig.emu.setForgottenCommands({Command::ManufactureDate});
    readSerialNumber(rig.ex, rig.op);
    QCOMPARE(rig.op.texts(), QStringList{NotRecognised});
    for (const QString& s : rig.op.statuses)
        QVERIFY2(!s.startsWith(QStringLiteral("Серийный номер")), qPrintable(s));
    QCOMPARE(rig.state.errors.lastError, 0);
}

void TestSettingsCommands::manufactureDateFailureShownAtOnce() {
    AnalyzerRig rig;
    rig.emu.setSerialNumber(512);
    silence(rig, Command::ManufactureDate);
    readSerialNumber(rig.ex, rig.op);
    // Silence is treated differently from "not recognised": the number that was read is shown,
    // just without the date.
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Серийный номер анализатора 512"));
    // The failure is reported by this command, not by the next one.
    QCOMPARE(errorDialogs(rig.op), 1);
    checkNothingPending(rig);
}

void TestSettingsCommands::serialNumberFailure() {
    AnalyzerRig rig;
    // The device has to be found before the command is silenced, or the search would get no answer
    // either and the test would fail at the search instead of at the command's own request.
    rig.ex.findDevice(); // the search's own serial number request is answered
    QVERIFY(!rig.ex.devicePort().isEmpty());
    silence(rig, Command::SerialNumber);
    readSerialNumber(rig.ex, rig.op);
    QCOMPARE(errorDialogs(rig.op), 1);
    // Without a number the date is not asked for.
    QVERIFY(rig.sent(Command::ManufactureDate).isEmpty());
    for (const QString& s : rig.op.statuses)
        QVERIFY2(!s.startsWith(QStringLiteral("Серийный номер")), qPrintable(s));
    checkNothingPending(rig);
}

void TestSettingsCommands::writesSerialNumber_data() {
    QTest::addColumn<int32_t>("proposed"); // the next number kept before
    QTest::addColumn<QString>("preset");   // what the box proposes
    // No value stands for a cancelled box, while an empty string is a box confirmed with nothing
    // in it.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int32_t>("next"); // the next number kept after
    // These two helpers keep the rows short: one wraps a typed answer, the other builds the range
    // warning, which repeats the number as it was typed.
    const auto typed = [](const char* text) { return std::optional<QString>(QString(text)); };
    const auto range = [](const char* number) {
        return QStringLiteral("Неверный номер анализатора! %1: допустимо от 0 до 16777215")
            .arg(QLatin1String(number));
    };
    // 1200 is 0x0004b0, sent in three bytes with the highest first. The number kept for the next
    // analyzer is then 1201.
    QTest::newRow("proposed") << 1200 << "1200" << typed("1200") << true
                              << QByteArray::fromHex("0004b0") << QString() << 1201;
    // The next number follows the one written and not the one proposed: 0 was written, so 1 is
    // kept although the proposal was 1200.
    QTest::newRow("zero") << 1200 << "1200" << typed("0") << true << QByteArray::fromHex("000000")
                          << QString() << 1;
    // After the last number the analyzer holds, the proposal starts again.
    QTest::newRow("24 bits") << 1200 << "1200" << typed("16777215") << true
                             << QByteArray::fromHex("ffffff") << QString() << 0;
    QTest::newRow("cancelled") << 1200 << "1200" << std::optional<QString>() << false
                               << QByteArray() << QString() << 1200;
    // Nothing typed ends the command like a cancelled box, without any message.
    QTest::newRow("empty") << 1200 << "1200" << typed("") << false << QByteArray() << QString()
                           << 1200;
    QTest::newRow("not a number") << 1200 << "1200" << typed("12a") << false << QByteArray()
                                  << DigitErrorText << 1200;
    // 2147483648 is one more than an int32_t holds, so it fails as a number and gets the digit
    // error. 2147483647, two rows below, does convert and gets as far as the range warning.
    QTest::newRow("beyond 32 bits")
        << 1200 << "1200" << typed("2147483648") << false << QByteArray() << DigitErrorText << 1200;
    // Numbers of 32 bits that 24 do not hold: refused before anything is sent.
    QTest::newRow("beyond 24 bits") << 1200 << "1200" << typed("16777216") << false << QByteArray()
                                    << range("16777216") << 1200;
    QTest::newRow("largest of 32 bits") << 1200 << "1200" << typed("2147483647") << false
                                        << QByteArray() << range("2147483647") << 1200;
    // The low three bytes of -1 are ffffff, the same as for 16777215, so without this refusal it
    // would be stored as the largest number.
    QTest::newRow("minus one") << 1200 << "1200" << typed("-1") << false << QByteArray()
                               << range("-1") << 1200;
    QTest::newRow("smallest of 32 bits") << 1200 << "1200" << typed("-2147483648") << false
                                         << QByteArray() << range("-2147483648") << 1200;
    // A kept number the analyzer cannot hold is not proposed.
    QTest::newRow("kept beyond 24 bits")
        << 16777216 << "0" << typed("5") << true << QByteArray::fromHex("000005") << QString() << 6;
    // The box proposes 0 in place of -4, but the kept number is not corrected by that: after a
    // cancel it is still -4.
    QTest::newRow("kept negative")
        << -4 << "0" << std::optional<QString>() << false << QByteArray() << QString() << -4;
    // The largest number the analyzer holds is still proposed as it is.
    QTest::newRow("kept largest") << 16777215 << "16777215" << std::optional<QString>() << false
                                  << QByteArray() << QString() << 16777215;
}

void TestSettingsCommands::writesSerialNumber() {
    QFETCH(int32_t, proposed);
    QFETCH(QString, preset);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, written);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(int32_t, next);
    AnalyzerRig rig;
    // Taken from the emulator before the command, to show that a refused number leaves the
    // analyzer's own one as it was.
    const uint32_t serialBefore = rig.emu.serialNumber();
    // The command takes the kept number by reference and changes it after a successful write, so
    // it works on a copy of the column.
    int32_t kept = proposed;
    rig.op.inputs.push_back(answer);
    QCOMPARE(writeSerialNumber(rig.ex, rig.op, kept), written);
    // The input box is recorded as the first message. If it was never shown, value(0) gives an
    // empty message and the comparison fails instead of reading past the end.
    QCOMPARE(rig.op.messages.value(0).text,
             QStringLiteral("Введите номер анализатора. Рекомендуем:"));
    QCOMPARE(rig.op.presets, QStringList{preset});
    const auto writes = rig.sent(Command::WriteSerialNumber);
    if (written) {
        QCOMPARE(writes.size(), 1);
        QCOMPARE(params(writes[0]), bytes);
        QCOMPARE(rig.op.lastStatus(),
                 QStringLiteral("Серийный номер анализатора записан ") + *answer);
        QCOMPARE(rig.emu.serialNumber(), uint32_t(answer->toUInt()));
    } else {
        QVERIFY(writes.isEmpty());
        QVERIFY(rig.op.statuses.isEmpty());
        QCOMPARE(rig.emu.serialNumber(), serialBefore);
    }
    QCOMPARE(kept, next);
    // One message is the input box itself, the second is the reason for a refusal. Cancelled and
    // empty answers stay at one.
    QCOMPARE(rig.op.messages.size(), error.isEmpty() ? 1 : 2);
    if (!error.isEmpty()) {
        QCOMPARE(rig.op.messages.last().text, error);
        QCOMPARE(rig.op.messages.last().kind,
                 error == DigitErrorText ? int(msg::Error) : int(msg::Warning));
    }
    QCOMPARE(rig.state.errors.lastError, 0);
}

void TestSettingsCommands::readsReferenceVoltage() {
    AnalyzerRig rig;
    rig.emu.setReferenceVoltage(4987);
    readReferenceVoltage(rig.ex, rig.op);
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Опорное напряжение АЦП = 4987 мВ"));

    // The second reading runs on the same rig, with 4987 still in the status line. The failure has
    // to replace it with a space, or the old voltage would look like the result of this reading.
    silence(rig, Command::ReferenceVoltage);
    readReferenceVoltage(rig.ex, rig.op);
    QCOMPARE(errorDialogs(rig.op), 1);
    QCOMPARE(rig.op.lastStatus(), QStringLiteral(" "));
}

void TestSettingsCommands::setsReferenceVoltage_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("bytes"); // empty: nothing sent
    QTest::addColumn<QString>("text");     // the status or the warning
    // 4500 and 5500 are themselves allowed. The value goes out in whole millivolts, highest byte
    // first: 4500 is 0x1194.
    QTest::newRow("4500") << QStringLiteral("4500") << QByteArray::fromHex("001194")
                          << QStringLiteral("Опорное установлено 4500 мВ");
    QTest::newRow("4999.5 to even") << QStringLiteral("4999.5") << QByteArray::fromHex("001388")
                                    << QStringLiteral("Опорное установлено 5000 мВ");
    QTest::newRow("5500") << QStringLiteral("5500") << QByteArray::fromHex("00157c")
                          << QStringLiteral("Опорное установлено 5500 мВ");
    // The range is tested on the number as typed and not after rounding: 4499.5 would round to the
    // even 4500 and 5500.01 to 5500, both allowed, yet both are refused. The warning shows two
    // decimals so that the difference can be seen.
    QTest::newRow("4499.5") << QStringLiteral("4499.5") << QByteArray()
                            << QStringLiteral("Неверное значение опорного!  4499.50");
    QTest::newRow("5500.01") << QStringLiteral("5500.01") << QByteArray()
                             << QStringLiteral("Неверное значение опорного!  5500.01");
}

void TestSettingsCommands::setsReferenceVoltage() {
    QFETCH(QString, answer);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    AnalyzerRig rig;
    rig.op.inputs.push_back(answer);
    QCOMPARE(setReferenceVoltage(rig.ex, rig.op), !bytes.isEmpty());
    const auto sets = rig.sent(Command::SetReferenceVoltage);
    if (bytes.isEmpty()) {
        // No request of any kind, so a refused value does not start the search for the analyzer
        // either.
        QVERIFY(rig.requests.isEmpty());
        QCOMPARE(rig.op.messages.size(), 2);
        QCOMPARE(rig.op.messages[1].text, text);
        QCOMPARE(rig.op.messages[1].kind, int(msg::Warning));
    } else {
        QCOMPARE(sets.size(), 1);
        QCOMPARE(params(sets[0]), bytes);
        QCOMPARE(rig.op.lastStatus(), text);
        QCOMPARE(rig.op.messages.size(), 1); // the input box only
    }
}

void TestSettingsCommands::referenceTextNotANumber_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("letters") << QStringLiteral("пять");
    QTest::newRow("decimal comma") << QStringLiteral("4500,5");
    QTest::newRow("not finite") << QStringLiteral("inf");
}

void TestSettingsCommands::referenceTextNotANumber() {
    QFETCH(QString, answer);
    AnalyzerRig rig;
    rig.op.inputs.push_back(answer);
    QVERIFY(!setReferenceVoltage(rig.ex, rig.op));
    // Error 20 at once, no range warning, nothing sent.
    QCOMPARE(rig.op.texts(), (QStringList{QStringLiteral("Введите в мВ:"), DigitErrorText}));
    QCOMPARE(rig.op.messages.last().suffix, QStringLiteral("20"));
    QVERIFY(rig.requests.isEmpty());
    checkNothingPending(rig);
}

void TestSettingsCommands::readsCorrection_data() {
    QTest::addColumn<int>("msPerDay");
    // The frequency travels in hundredths of a hertz: 3278000 is 32780.00 Hz.
    QTest::addColumn<uint32_t>("hertzTimes100");
    QTest::addColumn<QString>("status");
    // The sign is turned for the display, as in the service list, but zero keeps its three
    // decimals here. A value without a minus has a space in its place, so the digits start in the
    // same column.
    QTest::newRow("-200") << -200 << 3276800u << QStringLiteral(" 0.200 сек/сутки  (32768.00 Гц)");
    QTest::newRow("zero") << 0 << 3276800u << QStringLiteral(" 0.000 сек/сутки  (32768.00 Гц)");
    QTest::newRow("31641") << 31641 << 3278000u
                           << QStringLiteral("-31.641 сек/сутки  (32780.00 Гц)");
}

void TestSettingsCommands::readsCorrection() {
    QFETCH(int, msPerDay);
    QFETCH(uint32_t, hertzTimes100);
    QFETCH(QString, status);
    AnalyzerRig rig;
    rig.emu.setClockCorrection(int16_t(msPerDay));
    rig.emu.setClockFrequency(hertzTimes100);
    readClockCorrection(rig.ex, rig.op);
    QCOMPARE(rig.op.lastStatus(), status);
    QCOMPARE(rig.op.messages.size(), 0);
}

void TestSettingsCommands::setsCorrection_data() {
    QTest::addColumn<QString>("answer");
    // Both requests are decided together: when the frequency is refused, neither the correction
    // nor the frequency goes out.
    QTest::addColumn<QByteArray>("correction"); // empty: refused, nothing sent
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<QString>("text");
    // At the nominal frequency the correction is zero. The frequency is sent as 3276800 hundredths
    // of a hertz, which is 0x320000.
    QTest::newRow("32768") << QStringLiteral("32768") << QByteArray::fromHex("000000")
                           << QByteArray::fromHex("320000")
                           << QStringLiteral(
                                  "Время коррекции установлено  0.000 сек  [32768.00 Гц]");
    // 12 Hz too fast gives 31641 ms per day, 0x7b99, and the status shows it with the sign turned
    // as -31.641.
    QTest::newRow("32780") << QStringLiteral("32780") << QByteArray::fromHex("007b99")
                           << QByteArray::fromHex("3204b0")
                           << QStringLiteral(
                                  "Время коррекции установлено -31.641 сек  [32780.00 Гц]");
    // 0.1 Hz too slow is -263.67 ms per day, rounded to -264. In 16 bits that is 0xfef8, and the
    // first of the three bytes stays 00 instead of carrying the sign on.
    QTest::newRow("32767.9") << QStringLiteral("32767.9") << QByteArray::fromHex("00fef8")
                             << QByteArray::fromHex("31fff6")
                             << QStringLiteral(
                                    "Время коррекции установлено  0.264 сек  [32767.90 Гц]");
    // Here the correction is what fails: 17 Hz off the nominal needs about 44824 ms per day, more
    // than 16 bits with a sign can hold. The warning names the frequency, since that is what was
    // typed, and has the same text as for a frequency outside the range.
    QTest::newRow("32785: coefficient too large")
        << QStringLiteral("32785") << QByteArray() << QByteArray()
        << QStringLiteral("Неверное значение частоты! 32785.00");
    QTest::newRow("32751: coefficient too small")
        << QStringLiteral("32751") << QByteArray() << QByteArray()
        << QStringLiteral("Неверное значение частоты! 32751.00");
    QTest::newRow("outside the range") << QStringLiteral("32791") << QByteArray() << QByteArray()
                                       << QStringLiteral("Неверное значение частоты! 32791.00");
}

void TestSettingsCommands::setsCorrection() {
    QFETCH(QString, answer);
    QFETCH(QByteArray, correction);
    QFETCH(QByteArray, frequency);
    QFETCH(QString, text);
    AnalyzerRig rig;
    // A value that no row produces, so a correction changed in spite of the refusal would be
    // noticed.
    rig.emu.setClockCorrection(1234);
    rig.op.inputs.push_back(answer);
    QCOMPARE(setClockCorrection(rig.ex, rig.op), !correction.isEmpty());
    if (correction.isEmpty()) {
        QVERIFY(rig.requests.isEmpty());
        QCOMPARE(rig.op.messages.size(), 2);
        QCOMPARE(rig.op.messages[1].text, text);
        QCOMPARE(rig.op.messages[1].kind, int(msg::Warning));
        QCOMPARE(rig.emu.clockCorrection(), int16_t(1234));
        return;
    }
    const auto c = rig.sent(Command::SetClockCorrection);
    const auto f = rig.sent(Command::SetClockFrequency);
    QCOMPARE(c.size(), 1);
    QCOMPARE(f.size(), 1);
    QCOMPARE(params(c[0]), correction);
    QCOMPARE(params(f[0]), frequency);
    // The correction goes out before the frequency.
    QVERIFY(c[0].time <= f[0].time);
    QCOMPARE(rig.op.lastStatus(), text);
}

void TestSettingsCommands::frequencyTextNotANumber() {
    AnalyzerRig rig;
    // The whole answer has to be a number: a unit typed after it is not skipped.
    rig.op.inputs.push_back(QStringLiteral("32768 Гц"));
    QVERIFY(!setClockCorrection(rig.ex, rig.op));
    QCOMPARE(rig.op.texts().last(), DigitErrorText);
    QCOMPARE(rig.op.messages.size(), 2);
    QVERIFY(rig.requests.isEmpty());
    checkNothingPending(rig);
}

void TestSettingsCommands::correctionFailureClearsStatus() {
    AnalyzerRig rig;
    // The second of the two requests is the one left unanswered. The command as a whole then
    // counts as failed: one dialog, and a space in the status line instead of the text that the
    // correction is set.
    silence(rig, Command::SetClockFrequency);
    rig.op.inputs.push_back(QStringLiteral("32768"));
    QVERIFY(!setClockCorrection(rig.ex, rig.op));
    QCOMPARE(errorDialogs(rig.op), 1);
    QCOMPARE(rig.op.lastStatus(), QStringLiteral(" "));
    checkNothingPending(rig);
}

void TestSettingsCommands::setsClock() {
    AnalyzerRig rig;
    const QDateTime now(QDate(2026, 12, 15), QTime(19, 45, 7));
    qint64 takenAt = -1;
    // The time comes from a function and not as a value, so the command decides when to take it.
    // The lambda notes the virtual time of that call for the check of the pause below.
    QVERIFY(setClockDateTime(rig.ex, rig.op, [&] {
        takenAt = rig.clock.now();
        return now;
    }));
    const auto date = rig.sent(Command::SetClockDate);
    const auto time = rig.sent(Command::SetClockTime);
    QCOMPARE(date.size(), 1);
    QCOMPARE(time.size(), 1);
    // Year, month and day as plain binary numbers, the year counted from 2000: 26, 12 and 15 are
    // 1a, 0c and 0f.
    QCOMPARE(params(date[0]), QByteArray::fromHex("1a0c0f"));
    // Hours, minutes and seconds: 19, 45 and 7 are 13, 2d and 07. There is no field for fractions
    // of a second.
    QCOMPARE(params(time[0]), QByteArray::fromHex("132d07"));
    // The date goes first, and its answer decides whether the time is sent at all, as
    // clockDateNotRecognised shows.
    QVERIFY(date[0].time < time[0].time);
    // The time is taken after the first pause, the last text a second after the time.
    const qint64 start = rig.op.statusTime(QStringLiteral("Установка времени и даты."));
    // The virtual clock counts milliseconds, so the pause can be checked without the test having
    // to wait for it.
    QVERIFY(takenAt - start >= 1000);
    QVERIFY(rig.op.statusTime(QStringLiteral("Время и дата установлены.")) - time[0].time >= 1000);
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Время и дата установлены."));
    QCOMPARE(rig.emu.clockDateTime().date(), now.date());
}

void TestSettingsCommands::clockTakenAfterTheSearch() {
    // First contact: the port is not open, the last port is not known, and
    // the search (with the search window's pauses, as the program makes
    // it) runs before the date and the time go out. The time is taken
    // after it, so the analyzer's clock is within its own second of the
    // computer's.
    AnalyzerRig rig;
    // Without a last port the search cannot take a short cut, so the time it needs passes before
    // the clock is set.
    rig.ex.setLastPort(QString());
    const QDateTime base(QDate(2026, 12, 15), QTime(19, 45, 0), Qt::UTC);
    // The computer's clock is a fixed date moved on by the virtual clock. The pauses and exchanges
    // of the search therefore count for it as they do for the analyzer.
    const auto computer = [&] { return base.addMSecs(rig.clock.now()); };
    qint64 takenAt = -1;
    QVERIFY(setClockDateTime(rig.ex, rig.op, [&] {
        takenAt = rig.clock.now();
        return computer();
    }));
    const auto found = rig.sent(Command::SerialNumber);
    QCOMPARE(found.size(), 1); // the search's last request
    // A time taken before the search would be out of date by the whole length of the search when
    // it is sent.
    QVERIFY(takenAt > found[0].time);
    const qint64 behind = rig.emu.clockDateTime().msecsTo(computer());
    // Whole seconds are sent, so a time taken at 7.9 s goes out as 7 and the analyzer starts 0.9 s
    // behind. The rest of the 1.5 s is left for the exchange. Below zero the analyzer would be
    // ahead of the computer.
    QVERIFY2(behind >= 0 && behind < 1500, qPrintable(QString::number(behind)));
}

void TestSettingsCommands::clockDateNotRecognised() {
    AnalyzerRig rig;
    rig.emu.setForgottenCommands({Command::SetClockDate});
    QVERIFY(!setClockDateTime(rig.ex, rig.op,
                              [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); }));
    QCOMPARE(rig.op.texts(), QStringList{NotRecognised});
    // After a refused date the time is not sent, so the analyzer does not end up with a new time
    // on an old date.
    QVERIFY(rig.sent(Command::SetClockTime).isEmpty());
    // The opening text stays in the status line, and the one saying that the clock is set never
    // replaces it.
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Установка времени и даты."));
}

void TestSettingsCommands::firmwareSwitches_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("on");
    // The command code expected for the switch: 42 for the virtual rate and 44 for the clock
    // display, the same code for on and off.
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("status");
    // The words differ in their endings between the two switches because they agree with the
    // Russian noun each one belongs to, so the texts cannot be shared.
    QTest::newRow("virtual rate on")
        << int(FirmwareSwitch::VirtualRate) << true << 42 << QStringLiteral("Установлен");
    QTest::newRow("virtual rate off")
        << int(FirmwareSwitch::VirtualRate) << false << 42 << QStringLiteral("Отменен");
    QTest::newRow("clock display on")
        << int(FirmwareSwitch::ClockDisplay) << true << 44 << QStringLiteral("Установлена");
    QTest::newRow("clock display off")
        << int(FirmwareSwitch::ClockDisplay) << false << 44 << QStringLiteral("Отменена");
}

void TestSettingsCommands::firmwareSwitches() {
    QFETCH(int, which);
    QFETCH(bool, on);
    QFETCH(int, command);
    QFETCH(QString, status);
    AnalyzerRig rig;
    // Both switches start in the opposite state, so the last check passes because the command
    // changed something and not because the state was right from the start.
    rig.emu.setVirtualRate(!on);
    rig.emu.setClockDisplay(!on);
    QVERIFY(setFirmwareSwitch(rig.ex, rig.op, FirmwareSwitch(which), on));
    const auto sent = rig.sent(Command(command));
    QCOMPARE(sent.size(), 1);
    // On and off differ in the last parameter byte alone.
    QCOMPARE(params(sent[0]), QByteArray::fromHex(on ? "000001" : "000000"));
    QCOMPARE(rig.op.lastStatus(), status);
    const bool state = FirmwareSwitch(which) == FirmwareSwitch::VirtualRate
                           ? rig.emu.virtualRate()
                           : rig.emu.clockDisplay();
    QCOMPARE(state, on);
}

void TestSettingsCommands::checksFirmwareSwitches_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("text");
    QTest::newRow("virtual rate on")
        << int(FirmwareSwitch::VirtualRate) << true
        << QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе установлен");
    QTest::newRow("virtual rate off")
        << int(FirmwareSwitch::VirtualRate) << false
        << QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе отменен");
    // Two spaces stand before the last word in both texts for the clock display. The comparison is
    // exact, so they are part of what is expected.
    QTest::newRow("clock display on")
        << int(FirmwareSwitch::ClockDisplay) << true
        << QStringLiteral("Индикация параметров часовой микросхемы в анализаторе  установлена");
    QTest::newRow("clock display off")
        << int(FirmwareSwitch::ClockDisplay) << false
        << QStringLiteral("Индикация параметров часовой микросхемы в анализаторе  отменена");
}

void TestSettingsCommands::checksFirmwareSwitches() {
    QFETCH(int, which);
    QFETCH(bool, on);
    QFETCH(QString, text);
    AnalyzerRig rig;
    rig.emu.setVirtualRate(on);
    rig.emu.setClockDisplay(on);
    checkFirmwareSwitch(rig.ex, rig.op, FirmwareSwitch(which));
    QCOMPARE(rig.op.lastStatus(), text);
    // The same text goes to the status line and to one information box with an Ok button.
    QCOMPARE(rig.op.messages.size(), 1);
    QCOMPARE(rig.op.messages[0].text, text);
    QCOMPARE(rig.op.messages[0].kind, int(msg::Information));
    QCOMPARE(rig.op.messages[0].buttons, int(msg::Ok));
}

void TestSettingsCommands::switchNotRecognisedLeavesStatus() {
    AnalyzerRig rig;
    rig.emu.setForgottenCommands({Command::SetVirtualRate});
    // An earlier text, so that the status line is not empty when the command is refused.
    rig.op.status(QStringLiteral("прежний текст"));
    QVERIFY(!setFirmwareSwitch(rig.ex, rig.op, FirmwareSwitch::VirtualRate, true));
    QCOMPARE(rig.op.texts(), QStringList{NotRecognised});
    // The word for a switch that was set must not have appeared at any moment, since the analyzer
    // did not take the command.
    QVERIFY(!rig.op.statuses.contains(QStringLiteral("Установлен")));
}

void TestSettingsCommands::accessCode_data() {
    // An empty column leaves the settings without a stored code, and then the built-in default
    // code is the one that opens.
    QTest::addColumn<QString>("storedCode"); // empty: none stored
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("granted");
    QTest::newRow("default") << QString() << std::optional<QString>(QStringLiteral("5286304"))
                             << true;
    QTest::newRow("default, wrong")
        << QString() << std::optional<QString>(QStringLiteral("5286305")) << false;
    // The answer is compared as typed: a space at the end is not trimmed and makes it wrong.
    QTest::newRow("default, with a space")
        << QString() << std::optional<QString>(QStringLiteral("5286304 ")) << false;
    QTest::newRow("cancelled") << QString() << std::optional<QString>() << false;
    QTest::newRow("changed") << QStringLiteral("1234567")
                             << std::optional<QString>(QStringLiteral("1234567")) << true;
    // A changed code replaces the default and is not accepted alongside it.
    QTest::newRow("changed, the default no longer opens")
        << QStringLiteral("1234567") << std::optional<QString>(QStringLiteral("5286304")) << false;
}

void TestSettingsCommands::accessCode() {
    QFETCH(QString, storedCode);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, granted);
    Settings settings;
    if (!storedCode.isEmpty()) accesscode::change(settings, storedCode);
    ScriptedOperator op;
    op.inputs.push_back(answer);
    // Passed by reference and set by a right code. The return value tells about this one answer,
    // the flag about the access as a whole.
    bool accessGranted = false;
    QCOMPARE(enterAccessCode(op, settings, accessGranted), granted);
    QCOMPARE(accessGranted, granted);
    // The input box and nothing else, right or wrong.
    QCOMPARE(op.texts(), QStringList{QStringLiteral("Пароль для входа в режим программирования")});
    QVERIFY(op.statuses.isEmpty());

    // Granted stays granted.
    if (granted) {
        // A wrong answer after access was granted returns false but does not take the access away.
        op.inputs.push_back(QStringLiteral("0000000"));
        QVERIFY(!enterAccessCode(op, settings, accessGranted));
        QVERIFY(accessGranted);
    }
}

void TestSettingsCommands::changedAccessCodeStoredHashed() {
    const QString code = QStringLiteral("7654321");
    Settings settings;
    // With no changed code the settings text has no such line at all, not even an empty one.
    QVERIFY(!settingsFileText(settings).contains("ACCESSCODE="));
    accesscode::change(settings, code);
    const QByteArray text = settingsFileText(settings);
    QVERIFY(text.contains("ACCESSCODE="));
    // Neither the new code nor the default may be readable in the text: what is written is a hash.
    QVERIFY(!text.contains(code.toLatin1()));
    QVERIFY(!text.contains("5286304"));
    // After the eighteen lines, the one line of the code.
    QCOMPARE(text.left(text.indexOf("ACCESSCODE=")), settingsFileText(Settings{}));
    QVERIFY(text.endsWith("\r\n"));

    // The same code hashed twice differs by its salt.
    Settings again;
    accesscode::change(again, code);
    // Because of the salt, two hashes cannot be compared to find out whether the codes are the
    // same. That takes accesscode::matches, which is given the code and the stored hash.
    QVERIFY(again.accessCodeHash != settings.accessCodeHash);

    // Read back, it opens with the changed code only.
    Settings read;
    parseSettingsText(text, read);
    // The hash has to come back unchanged from the text, or the code it was made from would no
    // longer match.
    QCOMPARE(read.accessCodeHash, settings.accessCodeHash);
    QVERIFY(accesscode::matches(code, read.accessCodeHash));
    QVERIFY(!accesscode::matches(accesscode::defaultCode(), read.accessCodeHash));

    // Through the file on disk too.
    QTemporaryDir dir;
    // The temporary directory and the settings file in it are removed when the test ends.
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Corrodat.ini"));
    QVERIFY(saveSettings(file, settings));
    // The bytes on disk are searched directly, without the parser, so the code would be found
    // wherever in the file it stood.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains(code.toLatin1()));
    Settings loaded;
    QVERIFY(loadSettings(file, loaded));
    QVERIFY(accesscode::matches(code, loaded.accessCodeHash));
}

void TestSettingsCommands::damagedAccessCodeLineIgnored() {
    Settings s;
    QStringList warnings;
    // The line holds a plain code where a hash is expected. It is not taken over as the code: the
    // stored hash stays empty, one warning is given, and the default code still opens.
    parseSettingsText("ACCESSCODE=7654321\r\n", s, &warnings);
    QVERIFY(s.accessCodeHash.isEmpty());
    QCOMPARE(warnings.size(), 1);
    QVERIFY(accesscode::matches(accesscode::defaultCode(), s.accessCodeHash));
}

void TestSettingsCommands::refusedWhileBusy() {
    AnalyzerRig rig;
    // Marks the exchange as busy until the end of the test, as if another command were still
    // running.
    Exchange::BusyGuard busy(rig.ex);
    int32_t next = 5;
    // A valid answer is ready, so a refusal cannot come from a missing or wrong one. The empty
    // message list at the end shows that the input box was not even opened.
    rig.op.inputs.push_back(QStringLiteral("4500"));
    readSerialNumber(rig.ex, rig.op);
    QVERIFY(!setReferenceVoltage(rig.ex, rig.op));
    QVERIFY(!writeSerialNumber(rig.ex, rig.op, next));
    // The time source is left out here, so the command falls back on its default one.
    QVERIFY(!setClockDateTime(rig.ex, rig.op));
    checkFirmwareSwitch(rig.ex, rig.op, FirmwareSwitch::VirtualRate);
    // The refusal is silent: no request and no message from any of the five calls, which come from
    // both the reading and the writing commands.
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(rig.op.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestSettingsCommands)
#include "tst_settingscommands.moc"
