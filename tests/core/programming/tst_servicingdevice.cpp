// SPDX-License-Identifier: MIT
// The servicing device's configuration against the emulator on the virtual
// clock: the mode switched on and off, the refusals (mode off, an analyzer
// with the old command set, no adapter, an old device), the parameters named
// by letter or by number as the device's version wants, the memo after a
// read, the four values written and read back, the device errors, and the
// address and speed fields refused before anything is sent.
#include "analyzerrig_helper.h"

#include "programming/servicingdevice.h"

#include <QtTest>

using namespace servicingdevice;

namespace {

// The tests compare whole message lists with these constants, so a changed character in a shown
// text, or one message too many, fails the case.
const QString ModeOffWarning = QStringLiteral("Установите режим конфигурирования!");
const QString OutdatedWarning = QStringLiteral("Операция невозможна! Устаревший тип анализатора.");
const QString NotConnected = QStringLiteral("Адаптер не подключен");
const QString ConfigurationFailed = QStringLiteral("Ошибка конфигурирования.");

// Byte 0 of a raw emulator request, used by the drop and reshape hooks below to pick out command
// 69.
constexpr uint8_t Servicing = commandCode(Command::ServicingDevice);

using Bytes = QList<int>;

// The requests of command 69 as their three parameter bytes.
QList<Bytes> servicingRequests(const AnalyzerRig& rig) {
    // Byte 0 holds the command itself and is left out, so the three numbers kept are function,
    // parameter code and value. Writing address 17 to parameter 0 shows up as {6, 0, 17}.
    QList<Bytes> out;
    for (const AnalyzerRig::Request& r : rig.sent(Command::ServicingDevice))
        out << Bytes{r.bytes[1], r.bytes[2], r.bytes[3]};
    return out;
}

// The commands sent, without those of the analyzer's search (the
// identification and the serial number that follows it).
QList<Command> commandsBeyondSearch(const AnalyzerRig& rig) {
    // Order and repeats are kept, so a caller can compare the result as the exact sequence of
    // commands. The search is left out because its requests are not what these tests check.
    QList<Command> out;
    for (Command c : rig.commands())
        if (c != Command::Identification && c != Command::SerialNumber) out << c;
    return out;
}

// The parameter codes of the requests of one function (3 read, 6 write).
QList<int> codesSent(const AnalyzerRig& rig, uint8_t function) {
    // For functions that carry no parameter, such as the adapter test or the version request, the
    // codes say nothing and callers use only the size of the list, as a count of requests.
    QList<int> out;
    for (const Bytes& b : servicingRequests(rig))
        if (b[0] == function) out << b[1];
    return out;
}

// A braced list cannot stand as the right operand of <<, so the data rows need this call to build
// their lists. Its parentheses also keep the commas from splitting the arguments of QCOMPARE.
QList<int> numbers(std::initializer_list<int> list) {
    return QList<int>(list);
}

// The five operations as plain data, so that one test body can run the same check for several of
// them through a data column or a loop.
enum class Button { Enable, Disable, Check, Read, Write };

// Only Write looks at the fields. Callers that leave them out rely on a default WriteFields being
// accepted: versionCheck expects such a write to succeed on version 111121.
bool press(ServicingDeviceConfig& config, AnalyzerRig& rig, Button b,
           const WriteFields& fields = WriteFields()) {
    switch (b) {
    case Button::Enable:
        return config.enable(rig.ex, rig.op);
    case Button::Disable:
        return config.disable(rig.ex, rig.op);
    case Button::Check:
        return config.check(rig.ex, rig.op);
    case Button::Read:
        return config.read(rig.ex, rig.op);
    case Button::Write:
        return config.write(rig.ex, rig.op, fields);
    }
    // Reached only for a value outside the enum. The switch has no default label, so a compiler
    // that checks enum switches can point at a button added later and not handled.
    return false;
}

// A configuration with the mode switched on, and the rig's records of that
// cleared.
bool enabled(ServicingDeviceConfig& config, AnalyzerRig& rig) {
    // The result is taken before the records are cleared, so tests that count requests or messages
    // afterwards see only their own operation. Hooks such as changed, drop and reshape are
    // installed after this call for the same reason.
    const bool on = config.enable(rig.ex, rig.op);
    rig.requests.clear();
    rig.op.messages.clear();
    // Three views have to agree: the returned result, the mode the configuration has recorded, and
    // the mode the emulated analyzer is really in.
    return on && config.modeOn() && rig.emu.configurationMode();
}

} // namespace

// Lets Button serve as a test data column. The macro specialises a Qt template, so it has to stay
// outside the anonymous namespace and come after the enum's definition.
Q_DECLARE_METATYPE(Button)

class TestServicingDevice : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test and finds its table by the suffix _data, then calls
    // the test once per row. Renaming one of a pair without the other cuts the test off from its
    // rows.
    void texts_data();
    void texts();
    void switchesMode_data();
    void switchesMode();
    void modeOffRefuses_data();
    void modeOffRefuses();
    void oldAnalyzerRefuses_data();
    void oldAnalyzerRefuses();
    void adapterTest_data();
    void adapterTest();
    void versionCheck_data();
    void versionCheck();
    void parameterCodes_data();
    void parameterCodes();
    void readFillsMemo_data();
    void readFillsMemo();
    void typeDeviceError_data();
    void typeDeviceError();
    void readStopsOnFailure_data();
    void readStopsOnFailure();
    void writes_data();
    void writes();
    void writeRefusesFields_data();
    void writeRefusesFields();
    void writeReadBackDiffers();
    void writeDeviceError();
    void refusedWhileBusy();
    void unansweredModeOnIsLeft_data();
    void unansweredModeOnIsLeft();
    void stoppedWriteNamesTheFields_data();
    void stoppedWriteNamesTheFields();
};

// A version is a decimal number of six digits shown in pairs, padded with zeros on the left: 5 is
// taken as 000005 and gives 00.00.05. Type numbers other than 1, 2 and 3 share one text for an
// undefined type.
void TestServicingDevice::texts_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");
    // The functions under test are called while the table is built, so the test body has nothing
    // left to do but compare two strings.
    QTest::newRow("version 111120") << versionText(111120) << "11.11.20";
    QTest::newRow("version 5") << versionText(5) << "00.00.05";
    QTest::newRow("version 999999") << versionText(999999) << "99.99.99";
    QTest::newRow("type 0") << typeName(0) << "Не определено";
    QTest::newRow("type 1") << typeName(1) << "ОРЛИМ";
    QTest::newRow("type 2") << typeName(2) << "ТАЛИЗ";
    QTest::newRow("type 3") << typeName(3) << "МЕРКОН";
    QTest::newRow("type 9") << typeName(9) << "Не определено";
}

void TestServicingDevice::texts() {
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

// The request column holds function, parameter and value: switching on sends function 1 with the
// value 1, switching off sends function 2 with the value 0.
void TestServicingDevice::switchesMode_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<Bytes>("request");
    QTest::addColumn<QString>("said");
    QTest::newRow("Разрешить") << true << Bytes{1, 0, 1} << "Режим конфигурирования ОРЛИМ разрешен";
    QTest::newRow("Запретить") << false << Bytes{2, 0, 0} << "Режим конфигурирования ОРЛИМ отменен";
}

void TestServicingDevice::switchesMode() {
    QFETCH(bool, on);
    QFETCH(Bytes, request);
    QFETCH(QString, said);
    AnalyzerRig rig;
    ServicingDeviceConfig config;
    QVERIFY(!config.modeOn());
    // Switching off is tried from the mode already on, as otherwise the final state would equal
    // the initial one and prove nothing.
    if (!on) QVERIFY(enabled(config, rig));
    int changes = 0;
    // Starts as the opposite of the expected mode, so the last comparison also fails when no
    // message was shown at all.
    bool modeWhenSaid = !on;
    config.changed = [&] { ++changes; };
    // Samples the mode at the moment the message is given, which shows whether the record was
    // updated before the user was told.
    rig.op.onMessage = [&](const QString&) { modeWhenSaid = config.modeOn(); };

    QVERIFY(on ? config.enable(rig.ex, rig.op) : config.disable(rig.ex, rig.op));
    QCOMPARE(config.modeOn(), on);
    QCOMPARE(rig.emu.configurationMode(), on);
    // Programming mode is left first, then the command set is asked.
    QCOMPARE(commandsBeyondSearch(rig), (QList<Command>{Command::LeaveProgramming, Command::Version,
                                                        Command::ServicingDevice}));
    // Exactly one request of command 69 is allowed, so a repeated switch would fail here too.
    QCOMPARE(servicingRequests(rig), QList<Bytes>{request});
    QCOMPARE(rig.op.texts(), QStringList{said});
    // Index 0 is reached only after the list of texts matched a single entry, because a failed
    // QCOMPARE leaves the test function.
    QCOMPARE(rig.op.messages[0].kind, int(msg::Information));
    QCOMPARE(rig.op.messages[0].suffix, QString());
    // The window is told (and recoloured) before the notice shows.
    QVERIFY(changes > 0);
    QCOMPARE(modeWhenSaid, on);
}

void TestServicingDevice::modeOffRefuses_data() {
    QTest::addColumn<Button>("button");
    QTest::newRow("Проверить") << Button::Check;
    QTest::newRow("Считать") << Button::Read;
    QTest::newRow("Записать") << Button::Write;
}

void TestServicingDevice::modeOffRefuses() {
    QFETCH(Button, button);
    // enabled() is left out on purpose: a new configuration starts with the mode off, which is the
    // state under test.
    AnalyzerRig rig;
    ServicingDeviceConfig config;
    QVERIFY(!press(config, rig, button));
    QCOMPARE(rig.op.texts(), QStringList{ModeOffWarning});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Warning));
    // Only the question whether the analyzer knows the new command set.
    QCOMPARE(commandsBeyondSearch(rig), QList<Command>{Command::Version});
    QCOMPARE(config.memo(), QStringList{});
    // The refusal is a warning only and leaves no error number behind.
    QCOMPARE(rig.state.errors.lastError, 0);
}

void TestServicingDevice::oldAnalyzerRefuses_data() {
    QTest::addColumn<Button>("button");
    QTest::newRow("Разрешить") << Button::Enable;
    QTest::newRow("Запретить") << Button::Disable;
    QTest::newRow("Проверить") << Button::Check;
    QTest::newRow("Считать") << Button::Read;
    QTest::newRow("Записать") << Button::Write;
}

void TestServicingDevice::oldAnalyzerRefuses() {
    QFETCH(Button, button);
    AnalyzerRig rig;
    ServicingDeviceConfig config;
    // The mode is switched on while the analyzer still knows the new command set, so the refusal
    // that follows can come only from the command set and not from the mode being off.
    QVERIFY(enabled(config, rig));
    rig.emu.setOldCommandSet(true); // another analyzer on the cable now
    QVERIFY(!press(config, rig, button));
    QCOMPARE(rig.op.texts(), QStringList{OutdatedWarning});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Warning));
    // This holds for Disable as well: an analyzer with the old set is not even sent the request to
    // leave the mode.
    QVERIFY(rig.sent(Command::ServicingDevice).isEmpty());
    QVERIFY(config.modeOn()); // the window's record stays as it was
}

void TestServicingDevice::adapterTest_data() {
    QTest::addColumn<Button>("button");
    QTest::addColumn<bool>("adapter");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("kind");
    // Only Check has a row with the adapter present, since it alone reports success of the adapter
    // test. Read and Write would go on to the device, which later tests cover.
    QTest::newRow("Проверить, connected")
        << Button::Check << true << "Адаптер подключен" << int(msg::Information);
    QTest::newRow("Проверить, not connected")
        << Button::Check << false << NotConnected << int(msg::Warning);
    QTest::newRow("Считать, not connected")
        << Button::Read << false << NotConnected << int(msg::Warning);
    QTest::newRow("Записать, not connected")
        << Button::Write << false << NotConnected << int(msg::Warning);
}

void TestServicingDevice::adapterTest() {
    QFETCH(Button, button);
    QFETCH(bool, adapter);
    QFETCH(QString, said);
    QFETCH(int, kind);
    AnalyzerRig rig;
    rig.emu.servicingDevice().setAdapterConnected(adapter);
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    // The adapter column doubles as the expected result. The enabled() call above succeeds in both
    // cases, so switching the mode on does not depend on the adapter.
    QCOMPARE(press(config, rig, button), adapter);
    QCOMPARE(rig.op.texts(), QStringList{said});
    QCOMPARE(rig.op.messages[0].kind, kind);
    // Nothing goes to the device after the test.
    QCOMPARE(servicingRequests(rig), QList<Bytes>{(Bytes{7, 0, 0})});
}

// The rows sit on both sides of the limit: 111120 is the highest version refused and 111121 the
// lowest accepted, for reading and writing alike.
void TestServicingDevice::versionCheck_data() {
    QTest::addColumn<Button>("button");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QStringList>("said");
    // Builds the whole expected refusal around the version in its dotted form. The $ is part of
    // the text as the operation hands it over and is compared as such.
    const auto refused = [](const char* text) {
        return QStringList{QStringLiteral("Версия ПО подключенного ОРЛИМ[") + QLatin1String(text) +
                           QStringLiteral("]$не поддерживает выполнение требуемых операций.")};
    };
    QTest::newRow("Считать, 111120") << Button::Read << 111120 << false << refused("11.11.20");
    QTest::newRow("Записать, 111120") << Button::Write << 111120 << false << refused("11.11.20");
    QTest::newRow("Считать, 5") << Button::Read << 5 << false << refused("00.00.05");
    QTest::newRow("Считать, 111121") << Button::Read << 111121 << true << QStringList{};
    QTest::newRow("Записать, 111121")
        << Button::Write << 111121 << true << QStringList{writeSucceededText()};
    // A version of 0 fails without a word.
    QTest::newRow("Считать, 0") << Button::Read << 0 << false << QStringList{};
    QTest::newRow("Записать, 0") << Button::Write << 0 << false << QStringList{};
}

void TestServicingDevice::versionCheck() {
    QFETCH(Button, button);
    QFETCH(int, version);
    QFETCH(bool, passes);
    QFETCH(QStringList, said);
    AnalyzerRig rig;
    // The setter's result is checked so that a version the emulator turned down cannot leave the
    // case running against another one.
    QVERIFY(rig.emu.servicingDevice().setVersion(uint32_t(version)));
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    QCOMPARE(press(config, rig, button), passes);
    QCOMPARE(rig.op.texts(), said);
    // The type is asked only of a device that passed.
    QCOMPARE(codesSent(rig, ServicingFunction::Type).size(), passes ? 1 : 0);
    // A device that failed the check leaves no version recorded: for 111120 and 5 the
    // configuration still says 0, not the number that was refused.
    QCOMPARE(config.version(), passes ? uint32_t(version) : 0u);
}

// The naming changes between 120410, the last version addressed by letters, and 120411, the first
// addressed by numbers. A write touches only parameters 0, 1, 2 and 13, and each is also read
// back, so both columns are filled.
void TestServicingDevice::parameterCodes_data() {
    QTest::addColumn<Button>("button");
    QTest::addColumn<int>("version");
    QTest::addColumn<QList<int>>("reads");
    QTest::addColumn<QList<int>>("writes");
    QList<int> letters, digits;
    for (int n = 0; n < 14; ++n) {
        // Letters follow the numbers in order: parameter 0 is 'A', and 13 is 'A' + 13 = 'N', which
        // is why the write rows below end in 'N' or in 13.
        letters << 'A' + n;
        digits << n;
    }
    QTest::newRow("Считать, 120410") << Button::Read << 120410 << letters << QList<int>{};
    QTest::newRow("Считать, 120411") << Button::Read << 120411 << digits << QList<int>{};
    QTest::newRow("Записать, 120410") << Button::Write << 120410 << numbers({'A', 'B', 'C', 'N'})
                                      << numbers({'A', 'B', 'C', 'N'});
    QTest::newRow("Записать, 120411")
        << Button::Write << 120411 << numbers({0, 1, 2, 13}) << numbers({0, 1, 2, 13});
}

void TestServicingDevice::parameterCodes() {
    QFETCH(Button, button);
    QFETCH(int, version);
    QFETCH(QList<int>, reads);
    QFETCH(QList<int>, writes);
    AnalyzerRig rig;
    QVERIFY(rig.emu.servicingDevice().setVersion(uint32_t(version)));
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    // The emulated device answers a code it does not take with a device
    // error: every request below was understood.
    QVERIFY(press(config, rig, button));
    // The lists are compared in order, so this fixes the sequence of the parameters as well as the
    // form of their codes.
    QCOMPARE(codesSent(rig, ServicingFunction::ReadParameter), reads);
    QCOMPARE(codesSent(rig, ServicingFunction::WriteParameter), writes);
    QCOMPARE(config.version(), uint32_t(version));
}

void TestServicingDevice::readFillsMemo_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("parameters");
    QTest::addColumn<QStringList>("memo");
    // The fourteen bytes are the address, the speed (high byte first), four serial bytes, then
    // year, month, day, three version bytes and the format. Here 0x4B00 is 19200, the serial 12 is
    // padded to 0012, and 5, 3, 9 becomes 09/03/2005.
    QTest::newRow("ТАЛИЗ, year 5, RTU")
        << 2 << numbers({7, 0x4B, 0x00, 0, 0, 0, 12, 5, 3, 9, 12, 4, 11, 1})
        << QStringList{"Устройство\t\tТАЛИЗ",        "Сетевой адрес\t\t7",
                       "Скорость обмена\t\t19200",   "Серийный номер\t\t0012",
                       "Дата выпуска\t\t09/03/2005", "Версия ПО\t\t12.04.11",
                       "Обмен данными\t\tRTU"};
    // All four serial bytes count, highest first: 1, 2, 3, 4 is 0x01020304 = 16909060, which is
    // printed without padding because it already exceeds four digits. The speed 0xE100 is 57600.
    QTest::newRow("ОРЛИМ, four-byte serial, ASCII")
        << 1 << numbers({255, 0xE1, 0x00, 1, 2, 3, 4, 16, 12, 31, 13, 5, 20, 0})
        << QStringList{"Устройство\t\tОРЛИМ",        "Сетевой адрес\t\t255",
                       "Скорость обмена\t\t57600",   "Серийный номер\t\t16909060",
                       "Дата выпуска\t\t31/12/2016", "Версия ПО\t\t13.05.20",
                       "Обмен данными\t\tASCII"};
    // A format byte other than 1 reads ASCII; an unknown type is undefined.
    QTest::newRow("type 5, format 2")
        << 5 << numbers({0, 0x04, 0xB0, 0, 0, 0x30, 0x39, 20, 1, 2, 11, 11, 21, 2})
        << QStringList{"Устройство\t\tНе определено", "Сетевой адрес\t\t0",
                       "Скорость обмена\t\t1200",     "Серийный номер\t\t12345",
                       "Дата выпуска\t\t02/01/2020",  "Версия ПО\t\t11.11.21",
                       "Обмен данными\t\tASCII"};
}

void TestServicingDevice::readFillsMemo() {
    QFETCH(int, type);
    QFETCH(QList<int>, parameters);
    QFETCH(QStringList, memo);
    AnalyzerRig rig;
    rig.emu.servicingDevice().setType(uint8_t(type));
    Parameters expected{};
    // The same bytes go to the device and to the expected array, so the raw parameters are checked
    // apart from their formatting in the memo.
    for (int n = 0; n < parameters.size(); ++n) {
        rig.emu.servicingDevice().setParameter(n, uint8_t(parameters[n]));
        expected[size_t(n)] = uint8_t(parameters[n]);
    }
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    QList<QPair<int, int>> progress;
    // The hook may fire without the bar having moved, so equal neighbours are recorded once. Calls
    // made while the maximum is still 0 are skipped, as there is no bar to speak of yet.
    config.changed = [&] {
        const QPair<int, int> p{config.progressPosition(), config.progressMaximum()};
        if (p.second > 0 && (progress.isEmpty() || progress.last() != p)) progress << p;
    };
    QVERIFY(config.read(rig.ex, rig.op));
    QCOMPARE(rig.op.texts(), QStringList{});
    QCOMPARE(config.memo(), memo);
    QVERIFY(config.parameters() == expected);
    // Two adapter tests and version checks, one type request, fourteen reads.
    QCOMPARE(codesSent(rig, ServicingFunction::AdapterTest).size(), 2);
    QCOMPARE(codesSent(rig, ServicingFunction::Version).size(), 2);
    QCOMPARE(codesSent(rig, ServicingFunction::Type).size(), 1);
    // The bar of thirteen steps fills as the parameters come, then empties.
    QList<QPair<int, int>> steps{{0, 13}};
    // The expected trace is 0, 1, ... 13 and then 0 again, each out of 13. Fourteen reads share
    // thirteen steps, so the position is not a count of the reads done.
    for (int k = 1; k <= 13; ++k)
        steps << QPair<int, int>{k, 13};
    steps << QPair<int, int>{0, 13};
    QCOMPARE(progress, steps);
}

void TestServicingDevice::typeDeviceError_data() {
    QTest::addColumn<int>("deviceError");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("22") << 22 << "88"
                        << "22 - ошибка КС при обмене с RS485";
    QTest::newRow("1") << 1 << "91"
                       << "1 - некорректная функция (не поддерживается Устройством)";
    // A device error the program has no text for still gives a message, with a general text and a
    // suffix of its own.
    QTest::newRow("unlisted 99") << 99 << "1"
                                 << "Номер ошибки не определен.";
}

void TestServicingDevice::typeDeviceError() {
    QFETCH(int, deviceError);
    QFETCH(QString, code);
    QFETCH(QString, text);
    // Each button gets a rig and a configuration of its own, so messages and errors of the first
    // pass cannot leak into the second.
    for (const Button button : {Button::Read, Button::Write}) {
        AnalyzerRig rig;
        // The error is set before the mode is switched on, and enabled() must still succeed: a
        // failing device does not keep the analyzer from entering the mode.
        rig.emu.servicingDevice().setError(uint8_t(deviceError));
        ServicingDeviceConfig config;
        QVERIFY(enabled(config, rig));
        QVERIFY(!press(config, rig, button));
        QCOMPARE(rig.op.texts(), QStringList{text});
        QCOMPARE(rig.op.messages[0].kind, int(msg::Error));
        QCOMPARE(rig.op.messages[0].suffix, code);
        // A device error is told through the message and its suffix; the error record of the
        // program reads 0 afterwards.
        QCOMPARE(rig.state.errors.lastError, 0);
        QCOMPARE(config.memo(), QStringList{}); // cleared, and no type line
        QVERIFY(codesSent(rig, ServicingFunction::ReadParameter).isEmpty());
        QVERIFY(codesSent(rig, ServicingFunction::WriteParameter).isEmpty());
    }
}

// The first, a middle and the last of the fourteen parameters, so that the stop is checked at both
// ends of the loop as well.
void TestServicingDevice::readStopsOnFailure_data() {
    QTest::addColumn<int>("silentRead"); // the read of this parameter gets no answer
    QTest::newRow("parameter 0") << 0;
    QTest::newRow("parameter 6") << 6;
    QTest::newRow("parameter 13") << 13;
}

void TestServicingDevice::readStopsOnFailure() {
    QFETCH(int, silentRead);
    AnalyzerRig rig;
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    // Installed after enabled() and limited to one parameter. Comparing r[2] with the bare number
    // works because the emulated device, left at its default version, is addressed by numbers;
    // with letters, parameter 0 would arrive as 'A' and nothing would be dropped.
    rig.drop = [&](const AnalyzerEmulator::Request& r) {
        return r[0] == Servicing && r[1] == ServicingFunction::ReadParameter && r[2] == silentRead;
    };
    QVERIFY(!config.read(rig.ex, rig.op));
    QCOMPARE(rig.op.texts(), QStringList{rig.state.errors.text(ErrorCode::NoLink)});
    QCOMPARE(rig.op.messages[0].suffix, QStringLiteral("6"));
    // The type line stays; no parameter lines; nothing read after the gap.
    QCOMPARE(config.memo(), QStringList{"Устройство\t\tОРЛИМ"});
    // Only the last code is compared, not the number of requests, so the check holds even if the
    // unanswered read is sent more than once.
    QCOMPARE(codesSent(rig, ServicingFunction::ReadParameter).last(), silentRead);
    QCOMPARE(config.progressPosition(), 0);
}

void TestServicingDevice::writes_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<int>>("written"); // parameters 0, 1, 2, 13
    // The speed is split into high and low byte for parameters 1 and 2: 57600 is 225 * 256 + 0,
    // 9600 is 0x2580, 1200 is 0x04B0 and 2400 is 0x0960.
    QTest::newRow("57600 RTU") << "17"
                               << "57600"
                               << "RTU" << numbers({17, 225, 0, 1});
    QTest::newRow("9600 ASCII") << "255"
                                << "9600"
                                << "ASCII" << numbers({255, 0x25, 0x80, 0});
    QTest::newRow("1200, address 0") << "0"
                                     << "1200"
                                     << "ASCII" << numbers({0, 4, 0xB0, 0});
    // Blanks around the address and the speed are ignored, so " 42 " is written as 42 and " 19200"
    // as 0x4B00.
    QTest::newRow("spaces around") << " 42 "
                                   << " 19200"
                                   << "RTU" << numbers({42, 0x4B, 0, 1});
    // Any text but "ASCII" means RTU.
    QTest::newRow("format ascii") << "3"
                                  << "2400"
                                  << "ascii" << numbers({3, 9, 0x60, 1});
}

void TestServicingDevice::writes() {
    QFETCH(QString, address);
    QFETCH(QString, speed);
    QFETCH(QString, format);
    QFETCH(QList<int>, written);
    AnalyzerRig rig;
    // The device starts with format 1, so the ASCII rows, which expect 0, pass only if the write
    // really changed it.
    rig.emu.servicingDevice().setParameter(13, 1); // RTU
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    QList<QPair<int, int>> progress;
    config.changed = [&] {
        const QPair<int, int> p{config.progressPosition(), config.progressMaximum()};
        if (p.second > 0 && (progress.isEmpty() || progress.last() != p)) progress << p;
    };
    QVERIFY(config.write(rig.ex, rig.op, {address, speed, format}));
    QCOMPARE(rig.op.texts(), QStringList{writeSucceededText()});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Information));

    // Taken from the emulated device itself, not from the configuration's own copy, so it shows
    // what arrived there.
    const auto device = rig.emu.servicingDevice().parameters();
    QCOMPARE((QList<int>{device[0], device[1], device[2], device[13]}), written);
    // Four writes, then the four read back, in that order.
    QList<Bytes> expected;
    const int numbersOf[] = {0, 1, 2, 13};
    for (int i = 0; i < 4; ++i)
        expected << Bytes{ServicingFunction::WriteParameter, numbersOf[i], written[i]};
    // A read carries 0 in the place of the value, while the write requests above carry the byte to
    // store.
    for (int i = 0; i < 4; ++i)
        expected << Bytes{ServicingFunction::ReadParameter, numbersOf[i], 0};
    QList<Bytes> parameterRequests;
    // Adapter tests, version and type requests are filtered out, so this test fixes the order of
    // the parameter requests only.
    for (const Bytes& b : servicingRequests(rig))
        if (b[0] == ServicingFunction::WriteParameter || b[0] == ServicingFunction::ReadParameter)
            parameterRequests << b;
    QCOMPARE(parameterRequests, expected);
    // The memo shows the device type; the bar runs over eight steps.
    QCOMPARE(config.memo(), QStringList{"Устройство\t\tОРЛИМ"});
    QList<QPair<int, int>> steps{{0, 8}};
    // Each of the four writes and each of the four reads moves the bar by one, and it returns to 0
    // once the write is over.
    for (int k = 1; k <= 8; ++k)
        steps << QPair<int, int>{k, 8};
    steps << QPair<int, int>{0, 8};
    QCOMPARE(progress, steps);
}

// The limits meet those of the accepted rows in writes(): 0 and 255 pass there, -1 and 256 fail
// here. The rejected text is repeated in the message just as it was typed.
void TestServicingDevice::writeRefusesFields_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("said");
    const QString badAddress =
        QStringLiteral("Неверный адрес ОРЛИМ: %1$Введите целое число от 0 до 255.");
    const QString badSpeed = QStringLiteral(
        "Неверная скорость обмена: %1$Выберите одну из скоростей: 1200, 2400, 4800, 9600, "
        "19200, 57600.");
    QTest::newRow("address 300") << "300"
                                 << "9600" << badAddress.arg("300");
    QTest::newRow("address 256") << "256"
                                 << "9600" << badAddress.arg("256");
    QTest::newRow("address -1") << "-1"
                                << "9600" << badAddress.arg("-1");
    QTest::newRow("address abc") << "abc"
                                 << "9600" << badAddress.arg("abc");
    QTest::newRow("address 1.5") << "1.5"
                                 << "9600" << badAddress.arg("1.5");
    QTest::newRow("address empty") << ""
                                   << "9600" << badAddress.arg("");
    // The address is read as decimal only, so a hexadecimal form is refused although its value,
    // 16, would be in range.
    QTest::newRow("address 0x10") << "0x10"
                                  << "9600" << badAddress.arg("0x10");
    QTest::newRow("speed 1234") << "1"
                                << "1234" << badSpeed.arg("1234");
    // A common speed, but not one of the six offered; it would not fit the two speed bytes either,
    // as 115200 is above 65535.
    QTest::newRow("speed 115200") << "1"
                                  << "115200" << badSpeed.arg("115200");
    QTest::newRow("speed abc") << "1"
                               << "abc" << badSpeed.arg("abc");
    QTest::newRow("speed empty") << "1"
                                 << "" << badSpeed.arg("");
    // The address is said first when both are wrong.
    QTest::newRow("both") << "300"
                          << "1234" << badAddress.arg("300");
}

void TestServicingDevice::writeRefusesFields() {
    QFETCH(QString, address);
    QFETCH(QString, speed);
    QFETCH(QString, said);
    AnalyzerRig rig;
    const auto before = rig.emu.servicingDevice().parameters();
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    // The format is a valid one throughout, so a refusal can only come from the address or the
    // speed.
    QVERIFY(!config.write(rig.ex, rig.op, {address, speed, QStringLiteral("ASCII")}));
    QCOMPARE(rig.op.texts(), QStringList{said});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Warning));
    // Refused before anything was sent: not even the adapter test.
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(rig.emu.servicingDevice().parameters() == before);
    QCOMPARE(rig.state.errors.lastError, 0);
}

void TestServicingDevice::writeReadBackDiffers() {
    AnalyzerRig rig;
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    // The device answers the read of the low speed byte with another value.
    rig.reshape = [](const AnalyzerEmulator::Request& r, QByteArray& reply) {
        // The write sends 9600 as 0x25, 0x80, and the altered reply makes the low byte read 0x81.
        // The size test keeps index 3 within the reply and leaves replies of other lengths alone.
        if (r[0] == Servicing && r[1] == ServicingFunction::ReadParameter && r[2] == 2 &&
            reply.size() == 4)
            reply[3] = char(0x81);
    };
    QList<int> positions;
    config.changed = [&] { positions << config.progressPosition(); };
    QVERIFY(!config.write(rig.ex, rig.op, {"5", "9600", "ASCII"}));
    QCOMPARE(rig.op.texts(), QStringList{ConfigurationFailed});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Error));
    // Every value was still read back, and the bar is empty at the end.
    QCOMPARE(codesSent(rig, ServicingFunction::ReadParameter), numbers({0, 1, 2, 13}));
    // The mismatch is in the third of the four reads, yet the bar reaches its full eight steps:
    // the comparison does not cut the reading short.
    QVERIFY(positions.contains(8));
    QCOMPARE(config.progressPosition(), 0);
}

void TestServicingDevice::writeDeviceError() {
    // A device that does not take the speed says so; the write stops there.
    AnalyzerRig rig;
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    // Parameter 1 is the high byte of the speed, so the address before it is accepted normally and
    // the failure falls in the middle of the write.
    rig.reshape = [](const AnalyzerEmulator::Request& r, QByteArray& reply) {
        if (r[0] == Servicing && r[1] == ServicingFunction::WriteParameter && r[2] == 1 &&
            reply.size() == 4) {
            // A device error is marked by the top bit of the function byte, here 0x80 | 6 = 0x86,
            // with the error number in the last byte.
            reply[1] = char(0x80 | ServicingFunction::WriteParameter);
            reply[3] = 5;
        }
    };
    QVERIFY(!config.write(rig.ex, rig.op, {"5", "57600", "ASCII"}));
    QCOMPARE(rig.op.texts(),
             QStringList{"5 - заданная скорость обмена не поддерживается Устройством (режим "
                         "конфигурирования)"});
    QCOMPARE(rig.op.messages[0].suffix, QStringLiteral("94"));
    // The write of parameter 1 went out and was refused; the low speed byte and the format were
    // never sent.
    QCOMPARE(codesSent(rig, ServicingFunction::WriteParameter), numbers({0, 1}));
    QVERIFY(codesSent(rig, ServicingFunction::ReadParameter).isEmpty());
    QCOMPARE(config.progressPosition(), 0);
}

void TestServicingDevice::refusedWhileBusy() {
    AnalyzerRig rig;
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    // Taken after enabled(), which would itself be refused while the exchange is busy. The guard
    // lives to the end of the function and so covers every press.
    Exchange::BusyGuard other(rig.ex);
    for (const Button button :
         {Button::Enable, Button::Disable, Button::Check, Button::Read, Button::Write})
        QVERIFY(!press(config, rig, button));
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(rig.op.messages.isEmpty());
    // Disable was among the refused buttons, so the recorded mode must still be on.
    QVERIFY(config.modeOn());
}

void TestServicingDevice::unansweredModeOnIsLeft_data() {
    QTest::addColumn<bool>("stopped"); // by the user while 69 / 1 was answered; else its reply lost
    QTest::addColumn<bool>("onBefore"); // the window recorded the mode on before
    QTest::newRow("reply lost") << false << false;
    QTest::newRow("reply lost, mode on before") << false << true;
    QTest::newRow("stopped by the user") << true << false;
}

// The analyzer carried out 69 / 1 but its answer never reached the program:
// the failure is said (or the stop), and the mode is left again, quietly.
void TestServicingDevice::unansweredModeOnIsLeft() {
    QFETCH(bool, stopped);
    QFETCH(bool, onBefore);
    AnalyzerRig rig;
    ServicingDeviceConfig config;
    if (onBefore) QVERIFY(enabled(config, rig));
    // One ordinary exchange before the records are cleared, so that its requests do not count
    // among those of the enable under test.
    QVERIFY(rig.ex.send(Request::serialNumber()));
    rig.requests.clear();
    // Matches only function 1, the request to enter. The request to leave that follows has
    // function 2 and gets its answer, so the analyzer can be brought out of the mode.
    const auto entering = [](const AnalyzerEmulator::Request& r) {
        return Command(r[0]) == Command::ServicingDevice && r[1] == 1;
    };
    if (stopped)
        rig.cancelAfter(Command::ServicingDevice, 1, 0);
    else
        rig.drop = entering;
    QVERIFY(!config.enable(rig.ex, rig.op));
    // Shows that the stop really came in the stopped row, and that the other rows failed through
    // the lost reply alone.
    QCOMPARE(rig.cancelCame, stopped);

    QVERIFY(!rig.emu.configurationMode());
    // This also holds for the row where the mode was on before: a failed enable ends with the mode
    // off on both sides and does not restore the earlier state.
    QVERIFY(!config.modeOn());
    // The entry is sent once and not repeated, and the leave follows it as the very last request.
    QCOMPARE(servicingRequests(rig), (QList<Bytes>{{1, 0, 1}, {2, 0, 0}}));
    QCOMPARE(rig.requests.last().command(), Command::ServicingDevice);
    verifyToldOfUnansweredModeOn(rig, stopped);
}

void TestServicingDevice::stoppedWriteNamesTheFields_data() {
    QTest::addColumn<int>("request"); // the stop while this 69 request of "Записать" is answered
    QTest::addColumn<int>("writes");   // 69 / 6 requests sent
    QTest::addColumn<QString>("said"); // after the first sentence; empty: no warning
    // 1 adapter test, 2 version, 3 type, 4..7 the writes, 8..11 the reads.
    QTest::newRow("type request") << 3 << 0 << QString();
    QTest::newRow("address") << 4 << 1
                             << "$Мог быть записан адрес.$Не записаны скорость, обмен данными.";
    // The speed takes two writes. With the high byte in doubt, or the high byte confirmed and the
    // low one in doubt, the field as a whole counts as possibly written, so this row and the next
    // expect the same text.
    QTest::newRow("speed, high byte")
        << 5 << 2 << "$Записан адрес.$Могла быть записана скорость.$Не записан обмен данными.";
    QTest::newRow("speed, low byte")
        << 6 << 3 << "$Записан адрес.$Могла быть записана скорость.$Не записан обмен данными.";
    QTest::newRow("format") << 7 << 4
                            << "$Записаны адрес, скорость.$Мог быть записан обмен данными.";
    // All four writes were answered before this stop, so no field is in doubt, but the warning
    // still comes because the read-back was not finished.
    QTest::newRow("read-back") << 9 << 4 << "$Записаны адрес, скорость, обмен данными.";
}

// "Записать" stopped by the user: once a write went out, the warning says
// the device may be written in part and names the window's fields by what
// became of them; before, the stop alone is said.
void TestServicingDevice::stoppedWriteNamesTheFields() {
    QFETCH(int, request);
    QFETCH(int, writes);
    QFETCH(QString, said);
    AnalyzerRig rig;
    ServicingDeviceConfig config;
    QVERIFY(enabled(config, rig));
    // enabled() has cleared its own requests, so the numbering of the table starts with the first
    // request of this write.
    rig.cancelAfter(Command::ServicingDevice, request, 0);
    QVERIFY(!config.write(rig.ex, rig.op, {"17", "57600", "RTU"}));
    QVERIFY(rig.cancelCame);

    QCOMPARE(codesSent(rig, ServicingFunction::WriteParameter).size(), writes);
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Операция прервана.")));
    QStringList warnings;
    for (const ShownMessage& m : rig.op.messages) {
        // A stop by the user must not be shown as an error. Messages of other kinds are let
        // through, and only the warnings are gathered for comparison.
        QVERIFY2(m.kind != msg::Error, qPrintable(m.text));
        if (m.kind == msg::Warning) warnings << m.text;
    }
    const QString first = QStringLiteral(
        "Устройство ОРЛИМ могло быть записано частично: проверьте его и запишите снова.");
    QCOMPARE(warnings, said.isEmpty() ? QStringList{} : QStringList{first + said});
    QCOMPARE(config.progressPosition(), 0);
    QCOMPARE(rig.state.errors.lastError, 0);
    // The exchange has to be free again after the stop, otherwise the next operation would be
    // refused without a message, as in refusedWhileBusy.
    QVERIFY(!rig.ex.busy());
}

// Supplies a main() with a QCoreApplication only, so the tests need no display. The moc file is
// included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServicingDevice)
#include "tst_servicingdevice.moc"
