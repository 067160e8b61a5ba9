// SPDX-License-Identifier: MIT
// The analyzer's service commands in the emulator: each request and its reply
// byte for byte, the values where the memory image keeps them, the running
// clock on the virtual clock, the old command set and a single command that
// is not recognised; and the simulator tool set up from its command line,
// read through the program's own exchange on a pseudo-terminal.
#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "link/clock.h"
#include "scriptedoperator.h"
#include "servicerequest_helper.h"
#include "session/analyzerconnection.h"
#include "simulator_helper.h"

#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

using namespace DeviceMemory;

// Byte 0 is zero here instead of the request's command number, and bytes 1 to 3 are 0xDE. Some
// tests compare the whole reply, others only bytes 1 to 3.
const QByteArray NotRecognisedReply = QByteArray::fromHex("00dedede");

// toHex() writes lower-case digits, so the expected literals in the tables must be lower case too,
// or equal bytes would compare as different.
QByteArray hex(const QByteArray& bytes) {
    return bytes.toHex();
}

// The bytes of the image that differ between two images, as "address:old>new".
QStringList changedBytes(const QByteArray& before, const QByteArray& after) {
    // Bytes that are equal in both images give no entry, so a write of the value already there
    // leaves no trace. Only the length the two images share is compared.
    QStringList out;
    // Walking upwards puts the entries in address order, which matters to callers that join two
    // expected lists. Address 5 going from 0x00 to 0x0C reads "5:00>0c"; the cast to uint8_t keeps
    // a byte such as 0xFF from being formatted as a negative number.
    for (int a = 0; a < before.size() && a < after.size(); ++a)
        if (before[a] != after[a])
            out << QStringLiteral("%1:%2>%3")
                       .arg(a)
                       .arg(uint8_t(before[a]), 2, 16, QLatin1Char('0'))
                       .arg(uint8_t(after[a]), 2, 16, QLatin1Char('0'));
    return out;
}

// The same, expected: `bytes` (hex) written from `address` on over `before`.
QStringList expectedChange(const QByteArray& before, int address, const QByteArray& bytes) {
    // The expectation goes through the same diff as the actual images, so a byte that already held
    // the new value drops out on both sides. Replacing as many bytes as are inserted keeps the
    // image length and the addresses behind the value unchanged.
    QByteArray after = before;
    const QByteArray raw = QByteArray::fromHex(bytes);
    after.replace(address, raw.size(), raw);
    return changedBytes(before, after);
}

// The address travels high byte first: 32000 is 0x7D00 and goes out as 7D, 00. The second cast
// keeps only the low eight bits.
QByteArray readByteRequest(int address) {
    return serviceBytes(Command::ReadByte, uint8_t(address >> 8), uint8_t(address));
}

} // namespace

// The tests come in two groups. The first feeds raw request bytes to an AnalyzerEmulator created
// afresh in each test or row, so nothing carries over between them. The second shares one
// simulator process and one connection, started by the first test that needs them and released in
// cleanupTestCase(). Qt Test runs the private slots in the order they are declared and pairs each
// test with the _data slot of the same name.
class TestServiceCommands : public QObject {
    Q_OBJECT
private slots:
    void setThenRead_data();
    void setThenRead();
    void imageIsTheState_data();
    void imageIsTheState();
    void valuesOutsideTheImage_data();
    void valuesOutsideTheImage();
    void clockRuns_data();
    void clockRuns();
    void settingTheClockIsRecorded();
    void settingTheDateKeepsTheTimeRunning();
    void impossibleClockValues_data();
    void impossibleClockValues();
    void clockSetDirectly();
    void oldCommandSet_data();
    void oldCommandSet();
    void oneCommandNotRecognised_data();
    void oneCommandNotRecognised();

    void simulatorValues_data();
    void simulatorValues();
    // Must stay after simulatorValues(): it changes the reference voltage of the shared simulator
    // from 4950 to 4500, and the "26 reference" row there still expects 4950.
    void simulatorWriteThenRead();
    void simulatorRefusesBadValues_data();
    void simulatorRefusesBadValues();
    void cleanupTestCase();

private:
    // Returns true at once when the connection exists. On failure it fills `why` and leaves
    // connection_ empty, so the next test tries again with a new process.
    bool startSimulator(QString* why);
    // Members are destroyed in reverse order, so connection_ goes before the operator, the error
    // state and the simulator it was built on. Keep connection_ last.
    std::unique_ptr<SimulatorProcess> sim_;
    ErrorState errors_;
    ScriptedOperator op_;
    std::unique_ptr<AnalyzerConnection> connection_;
};

// ---- in process ----

void TestServiceCommands::setThenRead_data() {
    // `set` is fed first, then `read`. The first byte of `reply` is the number of the reading
    // command: 0x22 is 34, 0x2F is 47, 0x1A is 26.
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("reply");  // hex, all four bytes
    QTest::addColumn<int>("address");       // where the image keeps the value
    QTest::addColumn<QByteArray>("stored"); // hex, from that address on

    // The serial number takes three bytes, high byte first, on the wire and in the image: 512 is
    // 00 02 00. Its non-zero byte sits in the middle, so a reversed order could still pass here;
    // the row for serial 1 catches that.
    QTest::newRow("33/34 serial 512")
        << serviceBytes(Command::WriteSerialNumber, 0, 2, 0) << serviceBytes(Command::SerialNumber)
        << QByteArray("22000200") << SerialNumber << QByteArray("000200");
    // 16777215 is 0xFFFFFF, the largest number three bytes hold.
    QTest::newRow("33/34 serial 16777215")
        << serviceBytes(Command::WriteSerialNumber, 0xFF, 0xFF, 0xFF)
        << serviceBytes(Command::SerialNumber) << QByteArray("22ffffff") << SerialNumber
        << QByteArray("ffffff");
    QTest::newRow("33/34 serial 1")
        << serviceBytes(Command::WriteSerialNumber, 0, 0, 1) << serviceBytes(Command::SerialNumber)
        << QByteArray("22000001") << SerialNumber << QByteArray("000001");
    // Day, month, year in the image; year, month, day on the wire.
    QTest::newRow("46/47 made 5/03/2012")
        << serviceBytes(Command::SetManufactureDate, 12, 3, 5)
        << serviceBytes(Command::ManufactureDate) << QByteArray("2f0c0305") << ManufactureDay
        << QByteArray("05030c");
    // The year is counted from 2000, so 2099 is 99 (0x63), followed by 12 (0x0C) and 31 (0x1F).
    // The image holds the same three bytes the other way round.
    QTest::newRow("46/47 made 31/12/2099")
        << serviceBytes(Command::SetManufactureDate, 99, 12, 31)
        << serviceBytes(Command::ManufactureDate) << QByteArray("2f630c1f") << ManufactureDay
        << QByteArray("1f0c63");
    // 4500 is 0x1194: 0x11 times 256 is 4352, plus 0x94, which is 148. The value fills the last
    // two bytes of the request and of the reply, and two bytes of the image.
    QTest::newRow("25/26 reference 4500")
        << serviceBytes(Command::SetReferenceVoltage, 0, 0x11, 0x94)
        << serviceBytes(Command::ReferenceVoltage) << QByteArray("1a001194") << ReferenceVoltage
        << QByteArray("1194");
    QTest::newRow("25/26 reference 5500")
        << serviceBytes(Command::SetReferenceVoltage, 0, 0x15, 0x7C)
        << serviceBytes(Command::ReferenceVoltage) << QByteArray("1a00157c") << ReferenceVoltage
        << QByteArray("157c");
    // 32768 Hz: no correction, and 3 276 800 as the frequency.
    QTest::newRow("8/11 correction 0 (32768 Hz)")
        << serviceBytes(Command::SetClockCorrection, 0, 0, 0)
        << serviceBytes(Command::ClockCorrection) << QByteArray("0b000000") << ClockCorrection
        << QByteArray("0000");
    // The correction is a signed 16-bit number in two's complement: 65536 - 200 is 65336, or
    // 0xFF38. The byte before it stays 0 and is not sign-extended.
    QTest::newRow("8/11 correction -200")
        << serviceBytes(Command::SetClockCorrection, 0, 0xFF, 0x38)
        << serviceBytes(Command::ClockCorrection) << QByteArray("0b00ff38") << ClockCorrection
        << QByteArray("ff38");
    // 0x7FFF is the largest positive value of the signed 16-bit correction.
    QTest::newRow("8/11 correction 32767")
        << serviceBytes(Command::SetClockCorrection, 0, 0x7F, 0xFF)
        << serviceBytes(Command::ClockCorrection) << QByteArray("0b007fff") << ClockCorrection
        << QByteArray("7fff");
    QTest::newRow("13/12 frequency 32768.00")
        << serviceBytes(Command::SetClockFrequency, 0x32, 0, 0)
        << serviceBytes(Command::ClockFrequency) << QByteArray("0c320000") << ClockFrequency
        << QByteArray("320000");
    // The frequency is kept in hundredths of a hertz over three bytes: 32770.25 Hz is 3277025,
    // which is 3276800 (0x320000) plus 225 (0xE1).
    QTest::newRow("13/12 frequency 32770.25")
        << serviceBytes(Command::SetClockFrequency, 0x32, 0x00, 0xE1)
        << serviceBytes(Command::ClockFrequency) << QByteArray("0c3200e1") << ClockFrequency
        << QByteArray("3200e1");
    QTest::newRow("42/43 virtual rate on")
        << serviceBytes(Command::SetVirtualRate, 0, 0, 1) << serviceBytes(Command::VirtualRate)
        << QByteArray("2b000001") << VirtualRateFlag << QByteArray("01");
    QTest::newRow("44/45 clock display on")
        << serviceBytes(Command::SetClockDisplay, 0, 0, 1) << serviceBytes(Command::ClockDisplay)
        << QByteArray("2d000001") << ClockDisplayFlag << QByteArray("01");
    // Any non-zero switch byte is on; the analyzer keeps 1.
    QTest::newRow("44/45 clock display 7 is on")
        << serviceBytes(Command::SetClockDisplay, 0, 0, 7) << serviceBytes(Command::ClockDisplay)
        << QByteArray("2d000001") << ClockDisplayFlag << QByteArray("01");
    // The chip chosen with command 72 is read back through command 71. The value sits in the
    // middle of the three data bytes, in the request and in the reply, where the other one-byte
    // values here use the last.
    QTest::newRow("72/71 AT24256 delays writes")
        << serviceBytes(Command::SetMemoryChip, 0, MemoryChip::At24256, 0)
        << serviceBytes(Command::WriteDelay) << QByteArray("47006600") << WriteDelayFlag
        << QByteArray("66");
    // Command 21 takes the address in two bytes and the value in the third; 0x7D00 is 32000. The
    // reply to command 20 carries the byte last.
    QTest::newRow("21/20 a byte in the service area")
        << serviceBytes(Command::WriteByte, 0x7D, 0x00, 0xA5) << readByteRequest(32000)
        << QByteArray("140000a5") << 32000 << QByteArray("a5");
}

void TestServiceCommands::setThenRead() {
    QFETCH(QByteArray, set);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, reply);
    QFETCH(int, address);
    QFETCH(QByteArray, stored);
    AnalyzerEmulator e;
    e.seed(7); // service values that differ from the ones written
    // Taken after seeding, so the later diff shows the effect of the set command alone.
    const QByteArray before = e.memory();

    const QByteArray answer = e.feed(set);
    QCOMPARE(answer.size(), 4);
    // The answer to a set command repeats its command number in byte 0.
    QCOMPARE(uint8_t(answer[0]), uint8_t(set[0]));
    // The three data bytes of the answer are zero. Command 21 is left out of this check, so its
    // data bytes are not tested here.
    if (Command(set[0]) != Command::WriteByte) QCOMPARE(hex(answer.mid(1)), QByteArray("000000"));
    // The value went to its place in the image and nowhere else.
    QCOMPARE(changedBytes(before, e.memory()), expectedChange(before, address, stored));
    // Reading comes after the image has been compared, so a change made by the read command could
    // not be mistaken for one made by the set command.
    QCOMPARE(hex(e.feed(read)), reply);
}

void TestServiceCommands::imageIsTheState_data() {
    // The reverse of setThenRead(): the bytes are put straight into the image and the reading
    // command must find them there. This fails if the emulator keeps a second copy of a value
    // beside the image.
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("bytes"); // hex, written one by one with command 21
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("serial 512") << SerialNumber << QByteArray("000200")
                                << serviceBytes(Command::SerialNumber) << QByteArray("22000200");
    QTest::newRow("made 5/03/2012")
        << ManufactureDay << QByteArray("05030c") << serviceBytes(Command::ManufactureDate)
        << QByteArray("2f0c0305");
    QTest::newRow("reference 4500")
        << ReferenceVoltage << QByteArray("1194") << serviceBytes(Command::ReferenceVoltage)
        << QByteArray("1a001194");
    // 0x320019 is 3276825, which is 32768.25 Hz in hundredths.
    QTest::newRow("frequency") << ClockFrequency << QByteArray("320019")
                               << serviceBytes(Command::ClockFrequency) << QByteArray("0c320019");
    QTest::newRow("correction -2")
        << ClockCorrection << QByteArray("fffe") << serviceBytes(Command::ClockCorrection)
        << QByteArray("0b00fffe");
    QTest::newRow("virtual rate") << VirtualRateFlag << QByteArray("01")
                                  << serviceBytes(Command::VirtualRate) << QByteArray("2b000001");
    QTest::newRow("clock display") << ClockDisplayFlag << QByteArray("01")
                                   << serviceBytes(Command::ClockDisplay) << QByteArray("2d000001");
    QTest::newRow("write delay") << WriteDelayFlag << QByteArray("66")
                                 << serviceBytes(Command::WriteDelay) << QByteArray("47006600");
    // The counter is two bytes, high byte first: 0x01F4 is 256 + 244 = 500.
    QTest::newRow("used-page counter 500")
        << UsedPageCounter << QByteArray("01f4") << serviceBytes(Command::UsedPageCount)
        << QByteArray("400001f4");
    // The table's reply is 500 raw bytes with no command number in front: 01 for the byte just
    // written, then 499 zero bytes, each two hex digits. It relies on a new emulator having an
    // otherwise empty table.
    QTest::newRow("occupancy of page 0")
        << OccupancyTable << QByteArray("01") << serviceBytes(Command::OccupancyTable)
        << (QByteArray("01") + QByteArray(499 * 2, '0'));
}

void TestServiceCommands::imageIsTheState() {
    QFETCH(int, address);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, reply);
    AnalyzerEmulator e;
    const QByteArray raw = QByteArray::fromHex(bytes);
    for (int i = 0; i < raw.size(); ++i) {
        const int a = address + i;
        // Each write must be answered with four bytes. The address is split high byte first and
        // moves on by one per byte, so "000200" takes three requests.
        QCOMPARE(
            e.feed(serviceBytes(Command::WriteByte, uint8_t(a >> 8), uint8_t(a), uint8_t(raw[i])))
                .size(),
            4);
    }
    QCOMPARE(hex(e.feed(read)), reply);
    // And a whole image loaded at once says the same.
    AnalyzerEmulator loaded;
    // The second emulator receives only the image, none of the commands. An equal reply therefore
    // shows that the value depends on nothing outside the image.
    QVERIFY(loaded.setMemory(e.memory()));
    QCOMPARE(hex(loaded.feed(read)), reply);
}

void TestServiceCommands::valuesOutsideTheImage_data() {
    QTest::addColumn<int>("battery");
    QTest::addColumn<QByteArray>("batteryReply");
    QTest::addColumn<QByteArray>("versionReply");
    // 3100 is 0x0C1C (12 times 256, plus 28), and 12.10.30 is 0C 0A 1E, one byte for each part of
    // the version.
    QTest::newRow("3100 mV, version 12.10.30")
        << 3100 << QByteArray("4b000c1c") << QByteArray("3c0c0a1e");
    QTest::newRow("0 mV") << 0 << QByteArray("4b000000") << QByteArray("3c0c0a1e");
    // The largest value the 16-bit voltage can take; it fills both bytes of the reply.
    QTest::newRow("65535 mV") << 65535 << QByteArray("4b00ffff") << QByteArray("3c0c0a1e");
}

void TestServiceCommands::valuesOutsideTheImage() {
    QFETCH(int, battery);
    QFETCH(QByteArray, batteryReply);
    QFETCH(QByteArray, versionReply);
    AnalyzerEmulator e;
    // Taken before either setter runs, so the last comparison covers the battery voltage, the
    // version and the requests that read them.
    const QByteArray before = e.memory();
    e.setBatteryVoltage(uint16_t(battery));
    QCOMPARE(hex(e.feed(serviceBytes(Command::BatteryVoltage))), batteryReply);
    QCOMPARE(hex(e.feed(serviceBytes(Command::Version))), versionReply);
    // The version asked for before this call was the emulator's own default; 13, 1, 5 must now
    // come back as 0D 01 05.
    e.setVersion(13, 1, 5);
    QCOMPARE(hex(e.feed(serviceBytes(Command::Version))), QByteArray("3c0d0105"));
    QCOMPARE(e.memory(), before);
}

void TestServiceCommands::clockRuns_data() {
    // Dates and times are given as they go over the wire, one byte per part: 0c0a1e is 30 October
    // 2012 and 081e00 is 08:30:00. The replies put 0x13 (19) or 0x12 (18) in front.
    QTest::addColumn<QByteArray>("date"); // hex: year - 2000, month, day
    QTest::addColumn<QByteArray>("time"); // hex: hour, minute, second
    QTest::addColumn<qint64>("advanceMs");
    QTest::addColumn<QByteArray>("dateReply");
    QTest::addColumn<QByteArray>("timeReply");
    QTest::newRow("no time passed") << QByteArray("0c0a1e") << QByteArray("081e00") << qint64(0)
                                    << QByteArray("130c0a1e") << QByteArray("12081e00");
    QTest::newRow("999 ms: the same second")
        << QByteArray("0c0a1e") << QByteArray("081e00") << qint64(999) << QByteArray("130c0a1e")
        << QByteArray("12081e00");
    QTest::newRow("one second") << QByteArray("0c0a1e") << QByteArray("081e00") << qint64(1000)
                                << QByteArray("130c0a1e") << QByteArray("12081e01");
    QTest::newRow("a minute and a half")
        << QByteArray("0c0a1e") << QByteArray("081e00") << qint64(90000) << QByteArray("130c0a1e")
        << QByteArray("12081f1e");
    // 23:59:30 plus 45 seconds is 00:00:15, so the date must move from 30 to 31 October along with
    // the time.
    QTest::newRow("past midnight") << QByteArray("0c0a1e") << QByteArray("173b1e") << qint64(45000)
                                   << QByteArray("130c0a1f") << QByteArray("1200000f");
    // 2012 is a leap year, so one second after 23:59:59 on 28 February comes the 29th (0x1D), not
    // 1 March.
    QTest::newRow("to the leap day") << QByteArray("0c021c") << QByteArray("173b3b") << qint64(1000)
                                     << QByteArray("130c021d") << QByteArray("12000000");
    QTest::newRow("new year") << QByteArray("0c0c1f") << QByteArray("173b3b") << qint64(1000)
                              << QByteArray("130d0101") << QByteArray("12000000");
    // Thirty days are 2592000000 ms, more than a 32-bit int holds; qint64(30) makes the whole
    // product 64-bit. 1 January plus 30 days is the 31st, 0x1F.
    QTest::newRow("thirty days") << QByteArray("0d0101") << QByteArray("000000")
                                 << qint64(30) * 86400 * 1000 << QByteArray("130d011f")
                                 << QByteArray("12000000");
}

void TestServiceCommands::clockRuns() {
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, time);
    QFETCH(qint64, advanceMs);
    QFETCH(QByteArray, dateReply);
    QFETCH(QByteArray, timeReply);
    VirtualClock clock;
    clock.advance(12345); // the clock source does not start at 0
    AnalyzerEmulator e;
    e.setClock(&clock);
    const QByteArray d = QByteArray::fromHex(date);
    const QByteArray t = QByteArray::fromHex(time);
    // The virtual clock stands still between the two requests, so no midnight can fall between
    // setting the date and setting the time, even in the rows that start at 23:59:59.
    QCOMPARE(hex(e.feed(serviceBytes(Command::SetClockDate, d[0], d[1], d[2]))),
             QByteArray("0a000000"));
    // The time just set has to begin on a whole second. The source stands at 12345 ms: 999 ms
    // later it has passed its own 13-second mark, yet the emulator must still show :00.
    QCOMPARE(hex(e.feed(serviceBytes(Command::SetClockTime, t[0], t[1], t[2]))),
             QByteArray("09000000"));
    clock.advance(advanceMs);
    QCOMPARE(hex(e.feed(serviceBytes(Command::ClockDate))), dateReply);
    QCOMPARE(hex(e.feed(serviceBytes(Command::ClockTime))), timeReply);
}

void TestServiceCommands::settingTheClockIsRecorded() {
    VirtualClock clock;
    AnalyzerEmulator e;
    e.setClock(&clock);
    e.setByte(ClockResetFlag, 1); // the analyzer asks for its clock to be set
    // Setting the clock through this method is not a setting by the PC: no date is recorded and
    // the reset flag stays 1. Only the service commands do that.
    QVERIFY(e.setClockDateTime(QDateTime(QDate(2014, 2, 3), QTime(23, 59, 59))));
    QVERIFY(!e.clockSetDate().isValid()); // never set by the PC
    // Taken with the flag already at 1, so clearing it shows up as a change in the diff below.
    const QByteArray before = e.memory();

    // Setting the time two seconds later, after midnight: the date of the
    // setting is the clock's date then.
    clock.advance(2000);
    QCOMPARE(hex(e.feed(serviceBytes(Command::SetClockTime, 10, 0, 0))), QByteArray("09000000"));
    // Two seconds after 23:59:59 on 3 February it is 00:00:01 on the 4th, and that day is recorded
    // although the command carried only a time.
    QCOMPARE(e.clockSetDate(), QDate(2014, 2, 4));
    // The record is day, month, year - 2000: 04 02 0e. The lists are compared in order, so the
    // date entries can stand first only because they lie at lower addresses than the flag. No
    // other byte may change.
    QCOMPARE(changedBytes(before, e.memory()), expectedChange(before, ClockSetDay, "04020e") +
                                                   expectedChange(before, ClockResetFlag, "00"));
    QCOMPARE(hex(e.feed(readByteRequest(ClockSetYear))), QByteArray("1400000e"));
    QCOMPARE(hex(e.feed(readByteRequest(ClockSetMonth))), QByteArray("14000002"));
    QCOMPARE(hex(e.feed(readByteRequest(ClockSetDay))), QByteArray("14000004"));
    QCOMPARE(hex(e.feed(serviceBytes(Command::ClockDate))), QByteArray("130e0204"));
    // The new time takes effect while the date stays on the 4th, as the reply before it shows.
    QCOMPARE(hex(e.feed(serviceBytes(Command::ClockTime))), QByteArray("120a0000"));

    // Setting the date records that date.
    QCOMPARE(hex(e.feed(serviceBytes(Command::SetClockDate, 15, 6, 1))), QByteArray("0a000000"));
    QCOMPARE(e.clockSetDate(), QDate(2015, 6, 1));
    // The image keeps day, month, year, the reverse of the command's 15, 6, 1.
    QCOMPARE(e.memory().mid(ClockSetDay, 3).toHex(), QByteArray("01060f"));
}

void TestServiceCommands::settingTheDateKeepsTheTimeRunning() {
    VirtualClock clock;
    AnalyzerEmulator e;
    e.setClock(&clock);
    QVERIFY(e.setClockDateTime(QDateTime(QDate(2012, 10, 30), QTime(15, 20, 10))));
    // These five seconds must survive the new date: 15:20:10 becomes :15, and one second after the
    // date is set :16. If setting the date restarted the time from the last value set, the reading
    // would be :11.
    clock.advance(5000);
    QCOMPARE(hex(e.feed(serviceBytes(Command::SetClockDate, 13, 1, 2))), QByteArray("0a000000"));
    clock.advance(1000);
    QCOMPARE(hex(e.feed(serviceBytes(Command::ClockDate))), QByteArray("130d0102"));
    QCOMPARE(hex(e.feed(serviceBytes(Command::ClockTime))), QByteArray("120f1410")); // 15:20:16
}

void TestServiceCommands::impossibleClockValues_data() {
    QTest::addColumn<QByteArray>("rq");
    QTest::newRow("30 February") << serviceBytes(Command::SetClockDate, 12, 2, 30);
    // 2013 is not a leap year, so a day that would be valid in 2012 is refused here.
    QTest::newRow("29 February 2013") << serviceBytes(Command::SetClockDate, 13, 2, 29);
    QTest::newRow("month 0") << serviceBytes(Command::SetClockDate, 12, 0, 1);
    QTest::newRow("month 13") << serviceBytes(Command::SetClockDate, 12, 13, 1);
    QTest::newRow("day 0") << serviceBytes(Command::SetClockDate, 12, 1, 0);
    // This row and the two below go one past the largest hour, minute and second, 23, 59 and 59,
    // with the other parts valid.
    QTest::newRow("24:00:00") << serviceBytes(Command::SetClockTime, 24, 0, 0);
    QTest::newRow("12:60:00") << serviceBytes(Command::SetClockTime, 12, 60, 0);
    QTest::newRow("12:00:60") << serviceBytes(Command::SetClockTime, 12, 0, 60);
}

void TestServiceCommands::impossibleClockValues() {
    QFETCH(QByteArray, rq);
    VirtualClock clock;
    AnalyzerEmulator e;
    e.setClock(&clock);
    const QDateTime start(QDate(2012, 10, 30), QTime(8, 0, 0), Qt::UTC);
    QVERIFY(e.setClockDateTime(start));
    const QByteArray before = e.memory();
    // An impossible value gets the same reply as a command the analyzer does not know, so the
    // reply alone does not tell the two cases apart.
    QCOMPARE(hex(e.feed(rq)), hex(NotRecognisedReply));
    // The virtual clock never moves in this test, so the reading must be exactly the start time; a
    // half-applied date or time would show.
    QCOMPARE(e.clockDateTime(), start);
    QCOMPARE(e.memory(), before); // no date of a setting recorded
}

void TestServiceCommands::clockSetDirectly() {
    AnalyzerEmulator e; // counting wall time until it gets a clock
    const QDateTime start(QDate(2020, 2, 29), QTime(23, 59, 0), Qt::UTC);
    QVERIFY(e.setClockDateTime(start));
    // The reading stays where it is when the source changes.
    VirtualClock clock;
    clock.advance(100000);
    e.setClock(&clock);
    // The new source already stands at 100000 ms. Those 100 seconds must not be added: time counts
    // from the moment the source is attached.
    QCOMPARE(e.clockDateTime(), start);
    // 61 seconds after 23:59:00 on 29 February 2020 is 00:00:01 on 1 March, so the replies below
    // cross both midnight and the end of a leap month.
    clock.advance(61000);
    QCOMPARE(e.clockDateTime(), start.addSecs(61));
    QCOMPARE(hex(e.feed(serviceBytes(Command::ClockDate))), QByteArray("13140301"));
    QCOMPARE(hex(e.feed(serviceBytes(Command::ClockTime))), QByteArray("12000001"));
    // Years the analyzer cannot keep are refused and change nothing.
    QVERIFY(!e.setClockDateTime(QDateTime(QDate(1999, 12, 31), QTime(12, 0), Qt::UTC)));
    // The year is kept in one byte counted from 2000, which allows 2000 to 2255. The tests on
    // either side of this range use its nearest neighbours, 1999 and 2256.
    QVERIFY(!e.setClockDateTime(QDateTime(QDate(2256, 1, 1), QTime(12, 0), Qt::UTC)));
    QVERIFY(!e.setClockDateTime(QDateTime()));
    QCOMPARE(e.clockDateTime(), start.addSecs(61));
    // A new emulator reads the same time wherever the test runs.
    AnalyzerEmulator fresh;
    fresh.setClock(&clock);
    // By now the source stands at 161000 ms, yet a new emulator begins at its fixed default, 12:00
    // UTC on 30 October 2012.
    QCOMPARE(fresh.clockDateTime(), QDateTime(QDate(2012, 10, 30), QTime(12, 0), Qt::UTC));
}

void TestServiceCommands::oldCommandSet_data() {
    QTest::addColumn<QByteArray>("rq");
    // In these rows the commands numbered 60 and above are unknown to the old set, and those up to
    // 47 are known.
    QTest::addColumn<bool>("known");
    QTest::newRow("60 version") << serviceBytes(Command::Version) << false;
    QTest::newRow("64 used pages") << serviceBytes(Command::UsedPageCount) << false;
    QTest::newRow("68 occupancy") << serviceBytes(Command::OccupancyTable) << false;
    QTest::newRow("71 write delay") << serviceBytes(Command::WriteDelay) << false;
    QTest::newRow("72 memory chip") << serviceBytes(Command::SetMemoryChip, 0, 102, 0) << false;
    QTest::newRow("75 battery") << serviceBytes(Command::BatteryVoltage) << false;
    QTest::newRow("34 serial") << serviceBytes(Command::SerialNumber) << true;
    QTest::newRow("47 made") << serviceBytes(Command::ManufactureDate) << true;
    QTest::newRow("26 reference") << serviceBytes(Command::ReferenceVoltage) << true;
    QTest::newRow("12 frequency") << serviceBytes(Command::ClockFrequency) << true;
    QTest::newRow("11 correction") << serviceBytes(Command::ClockCorrection) << true;
    QTest::newRow("43 virtual rate") << serviceBytes(Command::VirtualRate) << true;
    QTest::newRow("45 clock display") << serviceBytes(Command::ClockDisplay) << true;
    QTest::newRow("18 time") << serviceBytes(Command::ClockTime) << true;
    QTest::newRow("19 date") << serviceBytes(Command::ClockDate) << true;
    QTest::newRow("20 byte") << readByteRequest(32248) << true;
}

void TestServiceCommands::oldCommandSet() {
    QFETCH(QByteArray, rq);
    QFETCH(bool, known);
    AnalyzerEmulator e;
    e.seed(3);
    e.setOldCommandSet(true);
    const QByteArray before = e.memory();
    const QByteArray r = e.feed(rq);
    // Every row gets four bytes, including "68 occupancy": a refused request for the table gets
    // the short refusal, not the 500-byte table.
    QCOMPARE(r.size(), 4);
    // Only bytes 1 to 3 decide, so this test makes no claim about byte 0 of a refusal.
    QCOMPARE(r.mid(1) != NotRecognisedReply.mid(1), known);
    // The rows contain only reading commands and a refused command 72, so the image must stay as
    // seeded.
    QCOMPARE(e.memory(), before);
}

void TestServiceCommands::oneCommandNotRecognised_data() {
    // Rows are named after the command number. The clock rows carry a possible date and time, so a
    // refusal can come only from the command being forgotten, and the same request can succeed
    // once it is known again.
    QTest::addColumn<QByteArray>("rq");
    QTest::newRow("8") << serviceBytes(Command::SetClockCorrection, 0, 1, 2);
    QTest::newRow("9") << serviceBytes(Command::SetClockTime, 1, 2, 3);
    QTest::newRow("10") << serviceBytes(Command::SetClockDate, 13, 2, 3);
    QTest::newRow("11") << serviceBytes(Command::ClockCorrection);
    QTest::newRow("12") << serviceBytes(Command::ClockFrequency);
    QTest::newRow("13") << serviceBytes(Command::SetClockFrequency, 1, 2, 3);
    QTest::newRow("18") << serviceBytes(Command::ClockTime);
    QTest::newRow("19") << serviceBytes(Command::ClockDate);
    QTest::newRow("20") << readByteRequest(SerialNumber);
    QTest::newRow("21") << serviceBytes(Command::WriteByte, 0x7F, 0xF5, 9);
    QTest::newRow("25") << serviceBytes(Command::SetReferenceVoltage, 0, 1, 2);
    QTest::newRow("26") << serviceBytes(Command::ReferenceVoltage);
    QTest::newRow("33") << serviceBytes(Command::WriteSerialNumber, 1, 2, 3);
    QTest::newRow("34") << serviceBytes(Command::SerialNumber);
    QTest::newRow("42") << serviceBytes(Command::SetVirtualRate, 0, 0, 1);
    QTest::newRow("43") << serviceBytes(Command::VirtualRate);
    QTest::newRow("44") << serviceBytes(Command::SetClockDisplay, 0, 0, 1);
    QTest::newRow("45") << serviceBytes(Command::ClockDisplay);
    QTest::newRow("46") << serviceBytes(Command::SetManufactureDate, 1, 2, 3);
    QTest::newRow("47") << serviceBytes(Command::ManufactureDate);
    QTest::newRow("60") << serviceBytes(Command::Version);
    QTest::newRow("64") << serviceBytes(Command::UsedPageCount);
    QTest::newRow("68") << serviceBytes(Command::OccupancyTable);
    QTest::newRow("71") << serviceBytes(Command::WriteDelay);
    QTest::newRow("72") << serviceBytes(Command::SetMemoryChip, 0, 102, 0);
    QTest::newRow("75") << serviceBytes(Command::BatteryVoltage);
}

void TestServiceCommands::oneCommandNotRecognised() {
    QFETCH(QByteArray, rq);
    VirtualClock clock;
    AnalyzerEmulator e;
    e.setClock(&clock);
    // The first request byte is the command number. It also picks the probe further down: the
    // serial number is normally asked for, but when that is the forgotten command, the version is
    // asked for instead.
    const Command forgotten = Command(rq[0]);
    e.setForgottenCommands({forgotten});
    const QByteArray before = e.memory();
    const QDateTime clockBefore = e.clockDateTime();
    QCOMPARE(hex(e.feed(rq)), hex(NotRecognisedReply));
    // A refused set command must leave no trace. The snapshots of image and clock were taken after
    // the command was forgotten and before the request was fed.
    QCOMPARE(e.memory(), before);
    QCOMPARE(e.clockDateTime(), clockBefore);
    // The others still answer.
    if (forgotten == Command::SerialNumber)
        QCOMPARE(hex(e.feed(serviceBytes(Command::Version))), QByteArray("3c0c0a1e"));
    else
        QCOMPARE(hex(e.feed(serviceBytes(Command::SerialNumber))), QByteArray("22000200"));
    // And it answers again once forgiven.
    e.setForgottenCommands({});
    // The same request is fed again after the list is emptied. Anything but three 0xDE data bytes
    // counts as an answer; a set command, for example, answers with zeros.
    QVERIFY(e.feed(rq).mid(1) != NotRecognisedReply.mid(1));
}

// ---- the simulator tool, through the program's exchange ----

bool TestServiceCommands::startSimulator(QString* why) {
    // The simulator is started once and kept for the later rows and tests, so a change made
    // through one request is seen by those that follow.
    if (connection_) return true;
    // Assigning a new process also disposes of one left over from an earlier failed start.
    sim_ = std::make_unique<SimulatorProcess>();
    // These options and the table in simulatorValues_data() belong together: change one and the
    // matching row must change too. Command 44 is made unknown, so the clock display keeps the
    // "off" given here.
    if (!sim_->start({QStringLiteral("--no-pacing"),
                      QStringLiteral("--seed"),
                      QStringLiteral("4"),
                      QStringLiteral("--serial"),
                      QStringLiteral("70000"),
                      QStringLiteral("--made"),
                      QStringLiteral("2011-04-09"),
                      QStringLiteral("--reference"),
                      QStringLiteral("4950"),
                      QStringLiteral("--frequency"),
                      QStringLiteral("32770.25"),
                      QStringLiteral("--correction"),
                      QStringLiteral("-200"),
                      QStringLiteral("--clock"),
                      QStringLiteral("2013-06-01T08:30:00"),
                      QStringLiteral("--clock-set"),
                      QStringLiteral("2013-05-20"),
                      QStringLiteral("--virtual-rate"),
                      QStringLiteral("on"),
                      QStringLiteral("--clock-display"),
                      QStringLiteral("off"),
                      QStringLiteral("--memory-chip"),
                      QStringLiteral("AT24256"),
                      QStringLiteral("--battery"),
                      QStringLiteral("3100"),
                      QStringLiteral("--firmware"),
                      QStringLiteral("13.01.15"),
                      QStringLiteral("--unrecognised"),
                      QStringLiteral("44")},
                     why))
        return false;
    AnalyzerConnection::Options options;
    options.ports << sim_->path();
    // Created only after the simulator has started, because its existence is what marks the setup
    // as complete. The simulator's path is both the only port listed and the last port used.
    connection_ = std::make_unique<AnalyzerConnection>(errors_, op_, options);
    connection_->exchange().setLastPort(sim_->path());
    return true;
}

void TestServiceCommands::simulatorValues_data() {
    QTest::addColumn<QByteArray>("rq");
    QTest::addColumn<QByteArray>("reply"); // hex, reply bytes 1 on (as many as given)
    // 70000 is 0x011170: 65536 plus 4464. The first reply byte is left out of this table because
    // the test compares from byte 1 on.
    QTest::newRow("34 serial 70000") << serviceBytes(Command::SerialNumber) << QByteArray("011170");
    QTest::newRow("47 made") << serviceBytes(Command::ManufactureDate) << QByteArray("0b0409");
    // 4950 is 0x1356: 19 times 256 is 4864, plus 86.
    QTest::newRow("26 reference") << serviceBytes(Command::ReferenceVoltage)
                                  << QByteArray("001356");
    QTest::newRow("12 frequency") << serviceBytes(Command::ClockFrequency) << QByteArray("3200e1");
    QTest::newRow("11 correction")
        << serviceBytes(Command::ClockCorrection) << QByteArray("00ff38");
    QTest::newRow("43 virtual rate") << serviceBytes(Command::VirtualRate) << QByteArray("000001");
    QTest::newRow("45 clock display")
        << serviceBytes(Command::ClockDisplay) << QByteArray("000000");
    QTest::newRow("71 write delay") << serviceBytes(Command::WriteDelay) << QByteArray("006600");
    QTest::newRow("75 battery") << serviceBytes(Command::BatteryVoltage) << QByteArray("000c1c");
    QTest::newRow("60 version") << serviceBytes(Command::Version) << QByteArray("0d010f");
    QTest::newRow("19 date") << serviceBytes(Command::ClockDate) << QByteArray("0d0601");
    // Hour and minute: the seconds run on.
    QTest::newRow("18 time") << serviceBytes(Command::ClockTime) << QByteArray("081e");
    // The date of the last setting, 2013-05-20, is kept apart from the running clock, which starts
    // on 2013-06-01. The year byte is 13 (0x0D) and the day 20 (0x14).
    QTest::newRow("20 year of the last setting")
        << readByteRequest(ClockSetYear) << QByteArray("00000d");
    QTest::newRow("20 day of the last setting")
        << readByteRequest(ClockSetDay) << QByteArray("000014");
    QTest::newRow("44 not recognised")
        << serviceBytes(Command::SetClockDisplay, 0, 0, 1) << QByteArray("dedede");
}

void TestServiceCommands::simulatorValues() {
    QFETCH(QByteArray, rq);
    QFETCH(QByteArray, reply);
    QString why;
    if (!startSimulator(&why)) QFAIL(qPrintable(why));
    Exchange& ex = connection_->exchange();
    // The row's bytes are taken apart again because the exchange wants a request object, not raw
    // bytes. All four are read, so a row must hold a complete request.
    const auto b = reinterpret_cast<const uint8_t*>(rq.constData());
    QVERIFY2(ex.send(serviceRequest(Command(b[0]), b[1], b[2], b[3])),
             qPrintable(QString::number(errors_.lastError)));
    const QByteArray got(reinterpret_cast<const char*>(ex.reply()), 4);
    // The length of the expected text sets how much is compared. "081e" checks two bytes, hour and
    // minute, and so holds only while the simulator's clock is still within 08:30.
    QCOMPARE(hex(got.mid(1, int(reply.size() / 2))), reply);
    // This applies to the "44 not recognised" row as well: a refusal arrives as an ordinary reply,
    // send() succeeds and no error is recorded.
    QCOMPARE(errors_.lastError, 0);
}

void TestServiceCommands::simulatorWriteThenRead() {
    QString why;
    if (!startSimulator(&why)) QFAIL(qPrintable(why));
    Exchange& ex = connection_->exchange();
    // 4500 replaces the 4950 from the command line, so the reading below cannot pass on the old
    // value.
    QVERIFY(ex.send(serviceRequest(Command::SetReferenceVoltage, 0, 0x11, 0x94)));
    QVERIFY(ex.send(serviceRequest(Command::ReferenceVoltage)));
    QCOMPARE(hex(QByteArray(reinterpret_cast<const char*>(ex.reply()), 4)), QByteArray("1a001194"));
    // The memory image shows the new value at its place.
    QVERIFY(ex.send(Request::wholeImage()));
    // The whole image arrives through the same reply() pointer as the four-byte replies, so the
    // earlier reply is compared before this request is sent.
    const QByteArray image(reinterpret_cast<const char*>(ex.reply()), ImageSize);
    QCOMPARE(hex(image.mid(ReferenceVoltage, 2)), QByteArray("1194"));
    // A value given on the command line and never written by request is in the image too, and the
    // write to the reference voltage has left it alone.
    QCOMPARE(hex(image.mid(SerialNumber, 3)), QByteArray("011170"));
    QCOMPARE(errors_.lastError, 0);
}

void TestServiceCommands::simulatorRefusesBadValues_data() {
    QTest::addColumn<QStringList>("args");
    // Builds the row name and the two arguments from one pair, so row("serial", "twelve") runs the
    // tool with --serial twelve.
    auto row = [](const char* option, const char* value) {
        QTest::addRow("--%s %s", option, value)
            << QStringList{QStringLiteral("--") + QLatin1String(option), QLatin1String(value)};
    };
    // One more than 0xFFFFFF, the largest three-byte serial number.
    row("serial", "16777216");
    row("serial", "twelve");
    row("made", "2012-13-01");
    row("made", "1999-12-31");
    row("reference", "70000");
    row("frequency", "abc");
    // In hundredths this is 16777216, again one more than three bytes can hold.
    row("frequency", "167772.16");
    // It would fit 16 unsigned bits, but the correction is signed and ends at 32767.
    row("correction", "40000");
    row("clock", "tomorrow");
    row("clock-set", "2012-02-30");
    row("virtual-rate", "yes");
    row("clock-display", "1");
    row("memory-chip", "FM24512");
    row("battery", "-1");
    row("firmware", "12.10");
    // Each part of the version is one byte, so 300 is too large; the row before it has only two of
    // the three parts.
    row("firmware", "12.10.300");
    row("unrecognised", "256");
}

void TestServiceCommands::simulatorRefusesBadValues() {
    QFETCH(QStringList, args);
    // Each row runs a process of its own, apart from the shared simulator, because the tool is
    // expected to exit.
    QProcess sim;
    sim.start(SimulatorProcess::program(), args);
    // Gives the tool up to ten seconds to exit. If it accepted the value and kept running, the
    // wait would time out and the test would fail here.
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY(sim.readAllStandardOutput().isEmpty()); // no terminal offered
    const QByteArray error = sim.readAllStandardError();
    // The message must name the option at fault, for instance --serial; the full text is printed
    // when it does not.
    QVERIFY2(error.contains(args.first().toLatin1()), error.constData());
}

void TestServiceCommands::cleanupTestCase() {
    // Runs once after the last test. The connection is closed while the simulator still holds the
    // other end of the terminal; the process goes second.
    connection_.reset();
    sim_.reset();
}

QTEST_GUILESS_MAIN(TestServiceCommands)
#include "tst_servicecommands.moc"
