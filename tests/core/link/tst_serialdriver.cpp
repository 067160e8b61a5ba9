// SPDX-License-Identifier: MIT
// The serial port driver on emulated ports and the virtual clock: opening,
// configuring, the write pause, reads, the port list and the error codes.
#include "serialrig_helper.h"

#include <QSignalSpy>
#include <QtTest>

// Checks the serial driver by what it leaves behind: its return values, the pending code in the
// error state, the portOpen flag and the time passed on the virtual clock. Tests that need a
// driver build their own rig, so no open port or pending code carries over from one test to the
// next. A port is opened by connect, openPort, ensurePortOpen or the write itself, and the error
// code is read right after the call that should have set or cleared it. Functions whose names end
// in _data fill the table from which QtTest runs the function of the same name, once per row.
class TestSerialDriver : public QObject {
    Q_OBJECT
private slots:
    void writePause_data();
    void writePause();
    void writePauseFormula_data();
    void writePauseFormula();
    void lineDescription_data();
    void lineDescription();
    void configureAtStartUpSpeed();
    void failedConfigurationLeavesNoHandle_data();
    void failedConfigurationLeavesNoHandle();
    void ensurePortOpenDoesNotReopen();
    void testPort_data();
    void testPort();
    void openFailureIs75();
    void refusedWriteReportsSystemError();
    void operatorShowsUnfinishedSendAndFailedClose();
    void driverAloneOnlySignals();
    void readTooFewBytes();
    void deadPortQueues();
    void portList();
    void portNumber_data();
    void portNumber();
};

// The expected pauses fit 192000 / baud with a floor of 50 ms: 2400 baud gives 80, while 9600
// would give 20 and 57600 only 3, so both of those rows expect 50.
void TestSerialDriver::writePause_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("pause");
    QTest::newRow("57600") << 57600 << 50;
    QTest::newRow("9600") << 9600 << 50;
    QTest::newRow("2400") << 2400 << 80;
}

// Measures the pause as time really spent inside writePort, where writePauseFormula looks only at
// the computed number.
void TestSerialDriver::writePause() {
    QFETCH(int, baud);
    QFETCH(int, pause);
    SerialRig rig;
    rig.driver.baudRate = quint32(baud);
    rig.driver.portName = QStringLiteral("COM3");
    QVERIFY(rig.driver.ensurePortOpen());
    QCOMPARE(rig.port(QStringLiteral("COM3"))->lineConfig().baudRate, baud);
    // 34 is 0x22, the first byte of the serial number request as it appears on the line; a request
    // is four bytes long.
    const uint8_t request[4] = {34, 0, 0, 0};
    // The start is taken after ensurePortOpen, because opening has a settling pause of its own
    // that would otherwise be added to the result.
    const qint64 start = rig.clock.now();
    QCOMPARE(rig.driver.writePort(request, 4), SerialDriver::WriteResult::Written);
    QCOMPARE(rig.clock.now() - start, qint64(pause));
    QCOMPARE(rig.errors.lastError, 0);
}

// The rows sit on and around the floor: 192000 / 3840 is exactly 50, 192000 / 3000 is 64, and
// 115200 baud would come to less than 2 and is raised to 50.
void TestSerialDriver::writePauseFormula_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("pause");
    QTest::newRow("1200") << 1200 << 160;
    QTest::newRow("1920 (exactly 100)") << 1920 << 100;
    QTest::newRow("3840 (exactly 50)") << 3840 << 50;
    QTest::newRow("3000 (64)") << 3000 << 64;
    QTest::newRow("115200") << 115200 << 50;
}

// The formula is a static function of the speed alone, so no rig, port or clock is needed here.
void TestSerialDriver::writePauseFormula() {
    QFETCH(int, baud);
    QFETCH(int, pause);
    QCOMPARE(SerialDriver::writePause(quint32(baud)), pause);
}

// Rows with ok false carry zeros in the remaining columns only to fill the table; lineDescription
// returns before it fetches them.
void TestSerialDriver::lineDescription_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stop");
    QTest::newRow("the analyzer's line")
        << "baud=57600 parity=n data=8 stop=1" << true << 57600 << 8
        << int(LineConfig::Parity::None) << int(LineConfig::StopBits::One);
    QTest::newRow("even, 7, two stops")
        << "baud=9600 parity=e data=7 stop=2" << true << 9600 << 7 << int(LineConfig::Parity::Even)
        << int(LineConfig::StopBits::Two);
    QTest::newRow("unknown parity")
        << "baud=9600 parity=x data=8 stop=1" << false << 0 << 0 << 0 << 0;
    QTest::newRow("zero baud") << "baud=0 parity=n data=8 stop=1" << false << 0 << 0 << 0 << 0;
    // The valid baud= part comes first, so this row also shows that a later unknown key rejects
    // the whole text and does not leave 9600 in the result.
    QTest::newRow("unknown key") << "baud=9600 speed=fast" << false << 0 << 0 << 0 << 0;
    QTest::newRow("empty") << "" << false << 0 << 0 << 0 << 0;
}

void TestSerialDriver::lineDescription() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    LineConfig c;
    // A copy from before the parse, to prove that a refused text leaves the caller's configuration
    // exactly as it was.
    const LineConfig before = c;
    QCOMPARE(parseLineDescription(text, &c), ok);
    if (!ok) {
        QVERIFY(c == before);
        return;
    }
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(int, parity);
    QFETCH(int, stop);
    QCOMPARE(c.baudRate, baud);
    QCOMPARE(c.dataBits, dataBits);
    QCOMPARE(int(c.parity), parity);
    QCOMPARE(int(c.stopBits), stop);
}

void TestSerialDriver::configureAtStartUpSpeed() {
    // The exchange sets 57600 baud; the port is configured 57600 8N1.
    SerialRig rig;
    // Read before connect(), so 57600 is already in the driver once the rig is built.
    QCOMPARE(rig.driver.baudRate, 57600u);
    QVERIFY(rig.connect());
    // The settings are read back from the emulated port and not from the driver's fields, which
    // shows that they reached the link.
    const LineConfig c = rig.port(QStringLiteral("COM3"))->lineConfig();
    QCOMPARE(c.baudRate, 57600);
    QCOMPARE(c.dataBits, 8);
    QVERIFY(c.parity == LineConfig::Parity::None);
    QVERIFY(c.stopBits == LineConfig::StopBits::One);
}

// Two different causes with two codes: the port refuses a well-formed line state (13), or the
// description itself cannot be parsed because of parity q (12). The settings text has no baud=
// part, since the speed is held in the driver's baudRate.
void TestSerialDriver::failedConfigurationLeavesNoHandle_data() {
    QTest::addColumn<QString>("lineSettings");
    QTest::addColumn<bool>("refuseApply");
    QTest::addColumn<int>("configureCode");
    QTest::newRow("line state refused") << " parity=n data=8 stop=1" << true << 13;
    QTest::newRow("bad line description") << " parity=q data=8 stop=1" << false << 12;
}

void TestSerialDriver::failedConfigurationLeavesNoHandle() {
    QFETCH(QString, lineSettings);
    QFETCH(bool, refuseApply);
    QFETCH(int, configureCode);
    SerialRig rig;
    EmulatedLink* com3 = rig.port(QStringLiteral("COM3"));
    com3->setRefuseLineConfig(refuseApply);
    rig.driver.lineSettings = lineSettings;

    rig.driver.portName = QStringLiteral("COM3");
    // Opening and configuring are called separately first, because only then is the specific code
    // 12 or 13 visible to the caller.
    QVERIFY(rig.driver.openPort(QStringLiteral("COM3")));
    QVERIFY(!rig.driver.configurePort());
    QCOMPARE(rig.errors.lastError, configureCode);
    // The port opened above has to be released, so that ensurePortOpen below starts from a closed
    // port and goes through opening and configuring itself.
    rig.driver.closePort();

    // The same failure inside ensurePortOpen comes out as 75, the code of a failed opening, and
    // the port that was opened on the way is closed again.
    QVERIFY(!rig.driver.ensurePortOpen());
    QCOMPARE(rig.errors.lastError, 75);
    QVERIFY(!rig.driver.portOpen);
    QVERIFY(!com3->isOpen());

    // Nothing is left holding the port: the next attempt opens it.
    com3->setRefuseLineConfig(false);
    // Both causes are undone whichever row runs, so the retry can fail only if the earlier attempt
    // left something behind.
    rig.driver.lineSettings = QStringLiteral(" parity=n data=8 stop=1");
    QVERIFY(rig.driver.ensurePortOpen());
    QVERIFY(com3->isOpen());
}

// The second call on an open port has to be free of side effects on the port, yet still report
// success with a clean error state.
void TestSerialDriver::ensurePortOpenDoesNotReopen() {
    SerialRig rig;
    rig.driver.portName = QStringLiteral("COM3");
    const qint64 start = rig.clock.now();
    QVERIFY(rig.driver.ensurePortOpen());
    QCOMPARE(rig.clock.now() - start, qint64(100)); // the settling pause after opening
    // A leftover code is planted to show that the second call clears it although it has nothing to
    // open.
    rig.errors.lastError = 5;
    QVERIFY(rig.driver.ensurePortOpen());
    QCOMPARE(rig.errors.lastError, 0);
    // One opening and an unchanged clock together show that the second call neither reopened the
    // port nor repeated the 100 ms pause.
    QCOMPARE(rig.port(QStringLiteral("COM3"))->opens(), 1);
    QCOMPARE(rig.clock.now() - start, qint64(100));
}

// The result is 1 for a free port, 0 for one that exists but cannot be opened, and 2 for one that
// is not there. The default rig has COM1 to COM3, so COM7 is absent.
void TestSerialDriver::testPort_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<int>("result");
    QTest::newRow("free") << "COM1" << int(OpenFailure::None) << 1;
    QTest::newRow("busy") << "COM1" << int(OpenFailure::Busy) << 0;
    QTest::newRow("refused") << "COM1" << int(OpenFailure::Denied) << 0;
    QTest::newRow("absent") << "COM7" << int(OpenFailure::None) << 2;
}

void TestSerialDriver::testPort() {
    QFETCH(QString, name);
    QFETCH(int, refusal);
    QFETCH(int, result);
    SerialRig rig;
    rig.port(QStringLiteral("COM1"))->setOpenRefusal(OpenFailure(refusal));
    // A code planted beforehand, so that both setting and clearing it during the port test would
    // be noticed.
    rig.errors.lastError = 9;
    rig.driver.testPort(name);
    QCOMPARE(rig.driver.portTestResult, result);
    // The test leaves the code, the driver state and the port alone.
    QCOMPARE(rig.errors.lastError, 9);
    QVERIFY(!rig.driver.portOpen);
    QVERIFY(!rig.port(QStringLiteral("COM1"))->isOpen());
}

// A busy port gives the same code 75 whether the caller opens it directly or a write has to open
// it first.
void TestSerialDriver::openFailureIs75() {
    SerialRig rig;
    rig.port(QStringLiteral("COM2"))->setOpenRefusal(OpenFailure::Busy);
    QVERIFY(!rig.driver.openPort(QStringLiteral("COM2")));
    QCOMPARE(rig.errors.lastError, 75);
    QVERIFY(!rig.driver.portOpen);
    // The write opens the port itself and fails the same way.
    rig.driver.portName = QStringLiteral("COM2");
    const uint8_t b[4] = {34, 0, 0, 0};
    QCOMPARE(rig.driver.writePort(b, 4), SerialDriver::WriteResult::Failed);
    QCOMPARE(rig.errors.lastError, 75);
}

// The system's own number 121 does not become the error code: the code is 26, and 121 is kept
// inside its text.
void TestSerialDriver::refusedWriteReportsSystemError() {
    SerialRig rig;
    QVERIFY(rig.connect());
    rig.port(QStringLiteral("COM3"))->setWriteRefusal(121);
    const uint8_t b[4] = {34, 0, 0, 0};
    QCOMPARE(rig.driver.writePort(b, 4), SerialDriver::WriteResult::Failed);
    QCOMPARE(rig.errors.lastError, 26);
    QCOMPARE(rig.errors.text(26), QStringLiteral("System [121]$"));
    QVERIFY(rig.driver.portOpen); // a refused write leaves the port open

    // Through the exchange the code comes back as it is.
    rig.errors.lastError = 0;
    // The refusal is still in force and lastError was just reset to 0, so the 26 seen afterwards
    // comes from this send and not from the write above.
    QVERIFY(!rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.errors.lastError, 26);
}

// With an operator attached the driver's two complaints appear as message boxes;
// driverAloneOnlySignals runs the same two failures without one.
void TestSerialDriver::operatorShowsUnfinishedSendAndFailedClose() {
    SerialRig rig;
    QVERIFY(rig.connect());
    EmulatedLink* port = rig.port(QStringLiteral("COM3"));
    port->setHoldWrites(true);
    const uint8_t b[4] = {34, 0, 0, 0};
    QCOMPARE(rig.driver.writePort(b, 4), SerialDriver::WriteResult::Failed);
    QCOMPARE(rig.op.standardBoxes, QStringList{QStringLiteral("Устройство не готово для приема.")});
    QCOMPARE(rig.errors.lastError, 0); // shown, so no longer pending
    QVERIFY(rig.driver.portOpen);

    // After a failed close portOpen stays true, because the port is still held; that is what lets
    // the second closePort try again and succeed.
    port->setRefuseClose(true);
    rig.driver.closePort();
    QCOMPARE(rig.op.standardBoxes.last(), QStringLiteral("Ошибка закрытия порта!"));
    QVERIFY(rig.driver.portOpen);
    port->setRefuseClose(false);
    rig.driver.closePort();
    QVERIFY(!rig.driver.portOpen);
    // One box for the unfinished send and one for the failed close; the close that worked adds
    // none.
    QCOMPARE(rig.op.standardBoxes.size(), 2);
}

void TestSerialDriver::driverAloneOnlySignals() {
    // Without an operator attached the driver reports by its result, the
    // error state and its signals; the code stays pending for the caller.
    VirtualClock clock;
    // Clock, error state and link are declared before the driver built on them, so they also
    // outlive it when the test returns.
    ErrorState errors;
    EmulatedLink link(QStringLiteral("COM3"), clock, {});
    SerialDriver driver(link, clock, errors);
    QSignalSpy notFinished(&driver, &SerialDriver::sendNotFinished);
    QSignalSpy closeFailed(&driver, &SerialDriver::closeFailed);
    driver.portName = QStringLiteral("COM3");
    QVERIFY(driver.ensurePortOpen());

    link.setHoldWrites(true);
    const uint8_t b[4] = {34, 0, 0, 0};
    QCOMPARE(driver.writePort(b, 4), SerialDriver::WriteResult::Failed);
    QCOMPARE(notFinished.size(), 1);
    // This is the difference from the rig with an operator, where the code is back to 0 after the
    // box was shown.
    QCOMPARE(errors.lastError, ErrorCode::NotReadyToSend);

    link.setRefuseClose(true);
    driver.closePort();
    QCOMPARE(closeFailed.size(), 1);
    QCOMPARE(closeFailed.at(0).at(0).toString(), QStringLiteral("Ошибка закрытия порта!"));
    QVERIFY(driver.portOpen);
}

void TestSerialDriver::readTooFewBytes() {
    SerialRig rig;
    QVERIFY(rig.connect());
    // The device's reply stops after three bytes, one short of the four that are asked for below.
    rig.device.cutAfter = 3;
    const uint8_t b[4] = {34, 0, 0, 0};
    QCOMPARE(rig.driver.writePort(b, 4), SerialDriver::WriteResult::Written);
    uint8_t reply[4] = {};
    const qint64 start = rig.clock.now();
    QCOMPARE(rig.driver.readPort(reply, 4), SerialDriver::ReadResult::Failed);
    QCOMPARE(rig.errors.lastError, 6);
    // The failure comes only after the full queue wait, since the missing byte could still have
    // arrived until then.
    QCOMPARE(rig.clock.now() - start, qint64(SerialDriver::QueueWaitMs));
    QVERIFY(rig.driver.portOpen);
    QCOMPARE(rig.driver.inQueueCount(), 3u); // the bytes stay waiting
}

void TestSerialDriver::deadPortQueues() {
    // A port that cannot be asked: nothing to read, never done sending.
    SerialRig rig;
    // The rig was never connected. The output count is 1 and not 0, so code waiting for an empty
    // queue cannot take a closed port for a finished send.
    QCOMPARE(rig.driver.inQueueCount(), 0u);
    QCOMPARE(rig.driver.outQueueCount(), 1u);
}

void TestSerialDriver::portList() {
    SerialRig none(QStringList{}, QString());
    QCOMPARE(none.driver.listPorts(), QString());
    QVERIFY(none.driver.scannedPorts.isEmpty());

    QStringList names;
    // 130 ports are two more than the list holds: the scan counts them all, but knownPorts stops
    // at MaxPorts and ends with COM128, so the surplus is cut from the end.
    for (int i = 1; i <= 130; ++i)
        names << QStringLiteral("COM%1").arg(i);
    SerialRig many(names, QString());
    many.driver.refreshPortList();
    QCOMPARE(many.driver.scannedCount, 130);
    QCOMPARE(many.driver.knownPorts.size(), SerialDriver::MaxPorts);
    QCOMPARE(many.driver.knownPorts.last(), QStringLiteral("COM128"));

    SerialRig rig;
    QCOMPARE(rig.driver.listPorts(), QStringLiteral("COM1\nCOM2\nCOM3"));
    // COM2 vanishes between two scans; the second scan has to replace the first result and not add
    // to it.
    rig.port(QStringLiteral("COM2"))->setPresent(false);
    rig.driver.listPorts();
    QCOMPARE(rig.driver.scannedPorts,
             (QStringList{QStringLiteral("COM1"), QStringLiteral("COM3")}));
    // listPorts alone leaves the list the search walks as it was.
    QVERIFY(rig.driver.knownPorts.isEmpty());
}

// COM12 makes sure that more than one digit is read; the two names that do not have the COM form
// give 0.
void TestSerialDriver::portNumber_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("COM9") << "COM9" << 9;
    QTest::newRow("COM12") << "COM12" << 12;
    QTest::newRow("device path") << "/dev/ttyUSB0" << 0;
    QTest::newRow("demo") << "DEMO" << 0;
}

void TestSerialDriver::portNumber() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(SerialDriver::portNumber(name), number);
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSerialDriver)
#include "tst_serialdriver.moc"
