// SPDX-License-Identifier: MIT
// The emulated analyzer's indicator cable and servicing device: replies from
// state, the two transfer sets, the modes, the device's parameter naming by
// version, its error status, the faults, and the simulator's options for them.

#include "emulator/analyzeremulator.h"
#include "simulator_helper.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Builds the four raw bytes without the program's Request class, so the emulator is tested against
// the protocol itself. Each parameter is cut to its low byte: command 22 with 0, 7 and 0x55
// becomes 16 00 07 55.
QByteArray request(Command c, int p1 = 0, int p2 = 0, int p3 = 0) {
    QByteArray r(4, '\0');
    r[0] = char(commandCode(c));
    r[1] = char(p1);
    r[2] = char(p2);
    r[3] = char(p3);
    return r;
}

QByteArray send(AnalyzerEmulator& e, Command c, int p1 = 0, int p2 = 0, int p3 = 0) {
    return e.feed(request(c, p1, p2, p3));
}

// All functions of the servicing device share command 69, so the function takes the second byte,
// and the parameter and value follow. device(6, 'M', 11) becomes 45 06 4d 0b.
QByteArray device(int function, int parameter = 0, int value = 0) {
    return request(Command::ServicingDevice, function, parameter, value);
}

// Tests that only ask whether a request was refused compare from the second byte on, where 222
// stands three times.
const QByteArray NotRecognisedReply = QByteArray::fromHex("00dedede");

// 64 distinct bytes, none of them zero.
QByteArray pattern(int start = 0xA0) {
    // Distinct bytes make a wrong index show, and the lack of zeros keeps a blank memory from
    // passing as a written one. Byte i is start + i, so 0xA0 gives A0 to DF. A start above 0xC0
    // would run past FF and bring in a zero.
    QByteArray b(AnalyzerEmulator::IndicatorSize, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(start + i);
    return b;
}

// What the PC does with the older transfer: buffer, write, read, get.
QByteArray programOld(AnalyzerEmulator& e, const QByteArray& image) {
    // The index travels in the third byte and the value in the fourth. The cast keeps a byte such
    // as 0xA5 at 165, where a signed char would give -91.
    for (int i = 0; i < image.size(); ++i)
        send(e, Command::PageBufferByte, 0, i, uint8_t(image[i]));
    // The order is fixed: 37 copies the buffer to the indicator, 41 copies the indicator to the
    // read buffer, and 23 returns bytes of that read buffer. Without 41 the result would be
    // whatever an earlier read had left there.
    send(e, Command::WriteIndicator);
    send(e, Command::ReadIndicator);
    QByteArray read;
    // The value is the last of the four reply bytes. A refused request adds 222 here, so the
    // result keeps its length and the failure shows in the bytes.
    for (int i = 0; i < image.size(); ++i)
        read += send(e, Command::IndicatorReadByte, 0, i).mid(3, 1);
    return read;
}

// The same with the newer transfer: buffer, read back, write, get.
QByteArray programNew(AnalyzerEmulator& e, const QByteArray& image, QByteArray* readBack) {
    // The buffer is filled completely before any of it is read back. The read-back bytes are
    // appended to what *readBack holds, so the caller must pass an empty array.
    for (int i = 0; i < image.size(); ++i)
        send(e, Command::TransferByte, 0, i, uint8_t(image[i]));
    for (int i = 0; i < image.size(); ++i)
        *readBack += send(e, Command::TransferReadBack, 0, i, uint8_t(image[i])).mid(3, 1);
    // The buffer was checked first, so an error that appears only after 54 lies in the indicator.
    // Command 59 then reads the indicator directly, with no counterpart to 41 in between.
    send(e, Command::TransferToIndicator);
    QByteArray read;
    for (int i = 0; i < image.size(); ++i)
        read += send(e, Command::IndicatorByte, 0, i).mid(3, 1);
    return read;
}

// A client on the simulator's pseudo-terminal.
class PtyClient {
public:
    // Also closes the terminal when open() got a descriptor but failed to set it up, because fd_
    // is assigned before those steps.
    ~PtyClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool open(const QString& path) {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_NONBLOCK
        // makes a read with no data return at once, so ask() stays in charge of the waiting.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return false;
        // Raw mode is essential for a binary protocol. A terminal in its usual mode would echo
        // bytes, hold them back until a line end and treat values such as 0x03 or 0x0D as control
        // characters.
        termios t;
        if (::tcgetattr(fd_, &t) != 0) return false;
        ::cfmakeraw(&t);
        return ::tcsetattr(fd_, TCSANOW, &t) == 0;
    }
    // One request and its 4-byte reply (empty when none comes in 5 s).
    QByteArray ask(const QByteArray& rq) {
        // A write that takes fewer than all bytes counts as a failure, and an empty reply is
        // returned without waiting.
        if (::write(fd_, rq.constData(), size_t(rq.size())) != rq.size()) return {};
        QByteArray got;
        QElapsedTimer t;
        t.start();
        // Waiting in steps of 50 ms lets the total time be checked in between. If time runs out
        // after some bytes have come, those one to three bytes are returned, so callers check the
        // size.
        while (got.size() < 4 && t.elapsed() < 5000) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[64];
            // Asks for the missing bytes only; after three have come it reads one. Anything beyond
            // the fourth byte stays queued and is not mixed into this reply.
            const ssize_t k = ::read(fd_, buf, size_t(4 - got.size()));
            if (k > 0) got += QByteArray(buf, int(k));
        }
        return got;
    }

private:
    int fd_ = -1;
};

} // namespace

// The slots share no state: each run of a test builds its own emulator or starts its own simulator
// process, so they can run alone or in any order.
class TestIndicatorEmulator : public QObject {
    Q_OBJECT
private slots:
    void indicatorReplies_data();
    void indicatorReplies();
    void programmingModeFollows38And39();
    void olderTransferProgramsIndicator();
    void newerTransferProgramsIndicator();
    void transferSet_data();
    void transferSet();
    void readBufferKeepsWhat41Read();
    void modesEnforced_data();
    void modesEnforced();
    void oldCommandSetHasNoServicingDevice();
    void servicingReplies_data();
    void servicingReplies();
    void configurationModeFollows1And2();
    void parameterNaming_data();
    void parameterNaming();
    void parameterWriteReadBack_data();
    void parameterWriteReadBack();
    void versionLivesInParameters();
    void faultyIndicatorByte_data();
    void faultyIndicatorByte();
    void unplugHalfway();
    void requestFactories_data();
    void requestFactories();
    void simulatorOptions_data();
    void simulatorOptions();
    void simulatorRefusesBadOptions_data();
    void simulatorRefusesBadOptions();
};

// ---- the indicator ----

void TestIndicatorEmulator::indicatorReplies_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QByteArray>("rq");
    QTest::addColumn<QByteArray>("expected");
    // The first reply byte repeats the command, 0x28 for 40, and the last is ff with an indicator
    // and 00 without.
    QTest::newRow("40 connected") << true << request(Command::IndicatorPresent)
                                  << QByteArray::fromHex("280000ff");
    QTest::newRow("40 not connected")
        << false << request(Command::IndicatorPresent) << QByteArray::fromHex("28000000");
    // The last two bytes are the chip, 0x18 and 0x40, or 24.64 in the form that the simulator's
    // chip option takes. With no indicator both are zero.
    QTest::newRow("70 connected") << true << request(Command::IndicatorChip)
                                  << QByteArray::fromHex("46001840");
    QTest::newRow("70 not connected")
        << false << request(Command::IndicatorChip) << QByteArray::fromHex("46000000");
    QTest::newRow("38") << false << request(Command::EnterProgramming)
                        << QByteArray::fromHex("26000000");
    QTest::newRow("39") << false << request(Command::LeaveProgramming)
                        << QByteArray::fromHex("27000000");
    // The fourth byte comes from the pattern: 0xA0 + 5 is a5, and for byte 63 below 0xA0 + 63 is
    // df.
    QTest::newRow("59 byte 5") << true << request(Command::IndicatorByte, 0, 5)
                               << QByteArray::fromHex("3b0005a5");
    QTest::newRow("59 byte 63") << true << request(Command::IndicatorByte, 0, 63)
                                << QByteArray::fromHex("3b003fdf");
    // The request carries 7 as its value but the reply ends in 00, which shows that the byte comes
    // from the buffer and is not an echo.
    QTest::newRow("49 byte 63 of the empty buffer")
        << true << request(Command::TransferReadBack, 0, 63, 7) << QByteArray::fromHex("31003f00");
    // The indicator holds a0 at byte 0, but 23 still gives 00: the read buffer is empty until 41
    // fills it.
    QTest::newRow("23 byte 0 before any 41")
        << true << request(Command::IndicatorReadByte, 0, 0) << QByteArray::fromHex("17000000");
    // 64 is the first index past the end, as the buffers and the indicator hold bytes 0 to 63.
    QTest::newRow("23 index 64") << true << request(Command::IndicatorReadByte, 0, 64)
                                 << NotRecognisedReply;
    QTest::newRow("48 index 64") << true << request(Command::TransferByte, 0, 64, 1)
                                 << NotRecognisedReply;
    QTest::newRow("49 index 64") << true << request(Command::TransferReadBack, 0, 64)
                                 << NotRecognisedReply;
    QTest::newRow("59 index 64") << true << request(Command::IndicatorByte, 0, 64)
                                 << NotRecognisedReply;
    // With no indicator, the commands that read or write one are refused, while 40 and 70 above
    // still answer with zeros.
    QTest::newRow("37 without indicator")
        << false << request(Command::WriteIndicator) << NotRecognisedReply;
    QTest::newRow("41 without indicator")
        << false << request(Command::ReadIndicator) << NotRecognisedReply;
    QTest::newRow("54 without indicator")
        << false << request(Command::TransferToIndicator) << NotRecognisedReply;
    QTest::newRow("59 without indicator")
        << false << request(Command::IndicatorByte, 0, 5) << NotRecognisedReply;
}

void TestIndicatorEmulator::indicatorReplies() {
    QFETCH(bool, connected);
    QFETCH(QByteArray, rq);
    QFETCH(QByteArray, expected);
    AnalyzerEmulator e;
    QVERIFY(!e.indicator().connected()); // nothing on the cable unless plugged in
    // The memory can be set while nothing is plugged in, so the rows without an indicator also
    // start with the pattern and a wrong write would show.
    QVERIFY(e.indicator().setMemory(pattern()));
    e.indicator().setConnected(connected);
    QCOMPARE(e.feed(rq).toHex(), expected.toHex());
    QCOMPARE(e.indicator().memory(), pattern()); // none of these writes the indicator
}

void TestIndicatorEmulator::programmingModeFollows38And39() {
    AnalyzerEmulator e;
    QVERIFY(!e.programmingMode());
    send(e, Command::EnterProgramming);
    QVERIFY(e.programmingMode());
    // A second 38 must leave the mode on, which rules out a simple toggle.
    send(e, Command::EnterProgramming);
    QVERIFY(e.programmingMode());
    send(e, Command::LeaveProgramming);
    QVERIFY(!e.programmingMode());
}

void TestIndicatorEmulator::olderTransferProgramsIndicator() {
    AnalyzerEmulator e;
    e.indicator().setConnected(true);
    QCOMPARE(e.indicator().memory(), QByteArray(64, '\0')); // blank when plugged in
    // The image has no zero byte, so the blank memory checked just before cannot be taken for a
    // written one.
    const QByteArray image = pattern(0x10);
    // The image is checked along two paths: as the PC gets it through 41 and 23, and then straight
    // from the indicator's memory.
    QCOMPARE(programOld(e, image).toHex(), image.toHex());
    QCOMPARE(e.indicator().memory().toHex(), image.toHex());
    // Writing copies the transfer buffer and does not empty it.
    QCOMPARE(e.transferBuffer(), image);
}

void TestIndicatorEmulator::newerTransferProgramsIndicator() {
    AnalyzerEmulator e;
    e.indicator().setConnected(true);
    const QByteArray image = pattern(0x40);
    // Starts empty, because programNew() appends to it.
    QByteArray readBack;
    QCOMPARE(programNew(e, image, &readBack).toHex(), image.toHex());
    QCOMPARE(readBack.toHex(), image.toHex());
    QCOMPARE(e.indicator().memory().toHex(), image.toHex());
}

void TestIndicatorEmulator::transferSet_data() {
    QTest::addColumn<bool>("old");
    QTest::newRow("newer") << false;
    QTest::newRow("older") << true;
}

void TestIndicatorEmulator::transferSet() {
    QFETCH(bool, old);
    AnalyzerEmulator e;
    e.indicator().setConnected(true);
    e.setOldTransferSet(old);
    QCOMPARE(e.oldTransferSet(), old);
    // The probe is command 49 with zero parameters. With the newer transfer it returns byte 0 of
    // the empty buffer, 31 00 00 00; with the older one it is refused.
    const QByteArray probe = e.feed(Request::transferProbe().toByteArray());
    // The comparison gives a bool, true for a refusal, and this has to equal the setting.
    QCOMPARE(probe.mid(1) == NotRecognisedReply.mid(1), old);

    QByteArray readBack;
    const QByteArray image = pattern(0x21);
    const QByteArray read = programNew(e, image, &readBack);
    if (old) {
        // All 64 read-back requests were refused, and programNew() took the last byte, 222, from
        // each refusal.
        QCOMPARE(readBack, QByteArray(64, char(222)));
        // The refused commands must have had no effect either, so both the indicator and the
        // transfer buffer are still blank.
        QCOMPARE(e.indicator().memory(), QByteArray(64, '\0'));
        QCOMPARE(e.transferBuffer(), QByteArray(64, '\0'));
        // The older commands still work.
        QCOMPARE(programOld(e, image).toHex(), image.toHex());
    } else {
        QCOMPARE(read.toHex(), image.toHex());
    }
    // Holds for both rows: the image came through the newer commands in one and through the older
    // commands in the other.
    QCOMPARE(e.indicator().memory().toHex(), image.toHex());
}

void TestIndicatorEmulator::readBufferKeepsWhat41Read() {
    AnalyzerEmulator e;
    e.indicator().setConnected(true);
    // Three stores get different values at byte 7: the read buffer 0x37, the indicator 0x87 and
    // the transfer buffer 0x55. A reply taken from the wrong store is then plain to see.
    QVERIFY(e.indicator().setMemory(pattern(0x30)));
    send(e, Command::ReadIndicator);
    QVERIFY(e.indicator().setMemory(pattern(0x80))); // another indicator plugged in
    send(e, Command::PageBufferByte, 0, 7, 0x55);    // the buffer is not the read buffer
    QCOMPARE(send(e, Command::IndicatorReadByte, 0, 7).toHex(), QByteArray("17000737"));
    // Command 59 sees the new contents at once, where 23 above still returned those of the last
    // 41.
    QCOMPARE(send(e, Command::IndicatorByte, 0, 7).toHex(), QByteArray("3b000787"));
    QCOMPARE(e.readBuffer(), pattern(0x30));
    // An image that is not exactly 64 bytes long is rejected as a whole, and the memory keeps what
    // it had.
    QVERIFY(!e.indicator().setMemory(QByteArray(63, '\0')));
    QCOMPARE(e.indicator().memory(), pattern(0x80));
}

void TestIndicatorEmulator::modesEnforced_data() {
    QTest::addColumn<bool>("enforced");
    QTest::addColumn<QList<QByteArray>>("before");
    QTest::addColumn<QByteArray>("rq");
    QTest::addColumn<bool>("answered");
    const QList<QByteArray> none;
    const QList<QByteArray> programming{request(Command::EnterProgramming)};
    // Function 1 with value 1 turns configuration mode on.
    const QList<QByteArray> configuration{device(1, 0, 1)};
    // Goes into configuration, leaves it and then enters programming. Function 2 is needed in the
    // middle, because with enforced modes 38 is refused in configuration.
    const QList<QByteArray> both{device(1, 0, 1), device(2), request(Command::EnterProgramming)};
    const QByteArray present = request(Command::IndicatorPresent);
    QTest::newRow("40 outside programming") << true << none << present << false;
    QTest::newRow("40 in programming") << true << programming << present << true;
    QTest::newRow("40 after 39") << true
                                 << QList<QByteArray>{request(Command::EnterProgramming),
                                                      request(Command::LeaveProgramming)}
                                 << present << false;
    QTest::newRow("41 outside programming")
        << true << none << request(Command::ReadIndicator) << false;
    // Outside programming mode the newer probe is refused just as it is with the older transfer.
    // The answer therefore tells the two transfers apart only after 38.
    QTest::newRow("49 probe outside programming")
        << true << none << request(Command::TransferReadBack) << false;
    QTest::newRow("70 outside programming")
        << true << none << request(Command::IndicatorChip) << false;
    QTest::newRow("22 outside programming: the page buffer")
        << true << none << request(Command::PageBufferByte, 0, 1, 1) << true;
    // The modes exclude each other: 38 is refused in configuration, and function 1 is refused in
    // programming further down. Leaving the one mode makes the other available again.
    QTest::newRow("38 in configuration")
        << true << configuration << request(Command::EnterProgramming) << false;
    QTest::newRow("38 after leaving configuration")
        << true << QList<QByteArray>{device(1, 0, 1), device(2)}
        << request(Command::EnterProgramming) << true;
    QTest::newRow("69/1 in programming") << true << programming << device(1, 0, 1) << false;
    QTest::newRow("69/1 after 39")
        << true
        << QList<QByteArray>{request(Command::EnterProgramming), request(Command::LeaveProgramming)}
        << device(1, 0, 1) << true;
    // Function 33 needs configuration mode, but function 1 does not, since it is the way in.
    QTest::newRow("69/33 outside configuration") << true << none << device(33) << false;
    QTest::newRow("69/33 in configuration") << true << configuration << device(33) << true;
    // Configuration has been left by then and programming is on, so having been in configuration
    // earlier is not enough.
    QTest::newRow("69/3 outside configuration") << true << both << device(3, 0) << false;
    QTest::newRow("not enforced: 40 outside programming") << false << none << present << true;
    QTest::newRow("not enforced: 69/33 outside configuration")
        << false << none << device(33) << true;
    QTest::newRow("not enforced: 38 in configuration")
        << false << configuration << request(Command::EnterProgramming) << true;
}

void TestIndicatorEmulator::modesEnforced() {
    QFETCH(bool, enforced);
    QFETCH(QList<QByteArray>, before);
    QFETCH(QByteArray, rq);
    QFETCH(bool, answered);
    AnalyzerEmulator e;
    e.indicator().setConnected(true);
    e.setModesEnforced(enforced);
    // Each preparing request must itself be answered. Otherwise a refusal of the last one could
    // come from a mode that was never reached.
    for (const QByteArray& b : before)
        QVERIFY(e.feed(b).mid(1) != NotRecognisedReply.mid(1));
    const QByteArray r = e.feed(rq);
    QCOMPARE(r.size(), 4);
    QCOMPARE(r.mid(1) != NotRecognisedReply.mid(1), answered);
}

void TestIndicatorEmulator::oldCommandSetHasNoServicingDevice() {
    AnalyzerEmulator e;
    e.indicator().setConnected(true);
    e.setOldCommandSet(true);
    // The refusal must also leave configuration mode off, so both the reply and the state are
    // checked.
    QCOMPARE(e.feed(device(1, 0, 1)).toHex(), NotRecognisedReply.toHex());
    QVERIFY(!e.configurationMode());
    // The indicator commands are not part of that set.
    QCOMPARE(send(e, Command::IndicatorPresent).toHex(), QByteArray("280000ff"));
}

// ---- the servicing device ----

void TestIndicatorEmulator::servicingReplies_data() {
    QTest::addColumn<bool>("adapter");
    // An error of 0 stands for none; other values are reported by function 36.
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("rq");
    QTest::addColumn<QByteArray>("expected");
    // A device reply starts with 0x45 for command 69. A plain acknowledgement is three zero bytes
    // after it.
    QTest::newRow("1 enter") << true << 0 << device(1, 0, 1) << QByteArray::fromHex("45000000");
    QTest::newRow("2 leave") << true << 0 << device(2) << QByteArray::fromHex("45000000");
    QTest::newRow("7 adapter answers") << true << 0 << device(7) << QByteArray::fromHex("45000000");
    // Here ff means that the adapter is missing, the reverse of command 40, where ff means that an
    // indicator is present.
    QTest::newRow("7 no adapter") << false << 0 << device(7) << QByteArray::fromHex("450000ff");
    // The version is one number in three bytes, highest first: 1 * 65536 + 0xd6 * 256 + 0x5b =
    // 65536 + 54784 + 91 = 120411.
    QTest::newRow("33 version 120411")
        << true << 0 << device(33) << QByteArray::fromHex("4501d65b");
    // Without an adapter function 33 gives version 0 and no error byte, unlike 36 and 3 below.
    QTest::newRow("33 no adapter: version 0")
        << false << 0 << device(33) << QByteArray::fromHex("45000000");
    QTest::newRow("36 type") << true << 0 << device(36) << QByteArray::fromHex("45000002");
    // An error is marked by adding 128 to the function in the second byte, 0x24 + 0x80 = 0xa4, and
    // its number goes in the last byte, 0x16 for 22.
    QTest::newRow("36 device error 22")
        << true << 22 << device(36) << QByteArray::fromHex("45a40016");
    QTest::newRow("36 device error 1")
        << true << 1 << device(36) << QByteArray::fromHex("45a40001");
    QTest::newRow("36 no adapter: error 21")
        << false << 0 << device(36) << QByteArray::fromHex("45a40015");
    // The same form for function 3: 3 + 128 is 0x83, and 0x15 is error 21.
    QTest::newRow("3 no adapter: error 21")
        << false << 0 << device(3, 0) << QByteArray::fromHex("45830015");
    QTest::newRow("3 address") << true << 0 << device(3, 0) << QByteArray::fromHex("45000001");
    QTest::newRow("3 error does not touch reads")
        << true << 22 << device(3, 0) << QByteArray::fromHex("45000001");
    QTest::newRow("6 write") << true << 0 << device(6, 0, 9) << QByteArray::fromHex("45000000");
    // A function the device does not have gets the analyzer's own refusal and not the error form
    // with 128 added.
    QTest::newRow("5 unknown function") << true << 0 << device(5) << NotRecognisedReply;
    QTest::newRow("0 unknown function") << true << 0 << device(0) << NotRecognisedReply;
}

void TestIndicatorEmulator::servicingReplies() {
    QFETCH(bool, adapter);
    QFETCH(int, error);
    QFETCH(QByteArray, rq);
    QFETCH(QByteArray, expected);
    AnalyzerEmulator e;
    QVERIFY(e.servicingDevice().setVersion(120411));
    e.servicingDevice().setType(2);
    e.servicingDevice().setError(uint8_t(error));
    e.servicingDevice().setAdapterConnected(adapter);
    QCOMPARE(e.feed(rq).toHex(), expected.toHex());
}

void TestIndicatorEmulator::configurationModeFollows1And2() {
    AnalyzerEmulator e;
    QVERIFY(!e.configurationMode());
    // The requests come from the program's own factories here, so this also ties their bytes to
    // the modes of the emulator.
    e.feed(Request::enterConfiguration().toByteArray());
    QVERIFY(e.configurationMode());
    e.feed(Request::leaveConfiguration().toByteArray());
    QVERIFY(!e.configurationMode());
}

void TestIndicatorEmulator::parameterNaming_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    // Parameters: 0 address 17, 13 format 1 (RTU).
    const QByteArray address = QByteArray::fromHex("45000011");
    const QByteArray format = QByteArray::fromHex("45000001");
    const QByteArray refused = QByteArray::fromHex("4583000d");
    // Up to version 120410 a parameter is named by a letter counted from A, so N is 'A' + 13. The
    // numbers themselves are then refused.
    QTest::newRow("120410 A") << 120410 << int('A') << address;
    QTest::newRow("120410 N") << 120410 << int('N') << format;
    QTest::newRow("120410 0 refused") << 120410 << 0 << refused;
    QTest::newRow("120410 13 refused") << 120410 << 13 << refused;
    // O and @ are the characters just past N and just before A, the two ends of the accepted
    // letters.
    QTest::newRow("120410 O refused") << 120410 << int('O') << refused;
    QTest::newRow("120410 @ refused") << 120410 << int('@') << refused;
    QTest::newRow("111121 A") << 111121 << int('A') << address;
    // From 120411 on the parameter's number is its name, and the letters are refused. 14 is the
    // first number past the end.
    QTest::newRow("120411 0") << 120411 << 0 << address;
    QTest::newRow("120411 13") << 120411 << 13 << format;
    QTest::newRow("120411 A refused") << 120411 << int('A') << refused;
    QTest::newRow("120411 14 refused") << 120411 << 14 << refused;
    // Versions are compared as plain numbers, so 990101 counts as later than 120411 and takes
    // numbers.
    QTest::newRow("990101 0") << 990101 << 0 << address;
}

void TestIndicatorEmulator::parameterNaming() {
    QFETCH(int, version);
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    AnalyzerEmulator e;
    QVERIFY(e.servicingDevice().setVersion(uint32_t(version)));
    e.servicingDevice().setParameter(0, 17);
    e.servicingDevice().setParameter(13, 1);
    // Taken after the setup, as the version is itself kept in parameters and would otherwise
    // appear as a change.
    const ServicingDeviceEmulator::Parameters before = e.servicingDevice().parameters();
    QCOMPARE(e.feed(Request::readDeviceParameter(uint8_t(code)).toByteArray()).toHex(),
             expected.toHex());
    // A write by the same name lands where the read came from, or nowhere.
    e.feed(Request::writeDeviceParameter(uint8_t(code), 99).toByteArray());
    // The expected reply tells where 99 must land: at 0 for the address, at 13 for the format. A
    // refused name matches neither, so all parameters must be unchanged.
    ServicingDeviceEmulator::Parameters after = before;
    if (expected == QByteArray::fromHex("45000011")) after[0] = 99;
    if (expected == QByteArray::fromHex("45000001")) after[13] = 99;
    QCOMPARE(e.servicingDevice().parameters(), after);
}

void TestIndicatorEmulator::parameterWriteReadBack_data() {
    QTest::addColumn<int>("version");
    QTest::newRow("letters (120410)") << 120410;
    QTest::newRow("numbers (120411)") << 120411;
}

void TestIndicatorEmulator::parameterWriteReadBack() {
    QFETCH(int, version);
    AnalyzerEmulator e;
    QVERIFY(e.servicingDevice().setVersion(uint32_t(version)));
    // parameterCode() needs the version to choose the name: parameter 1 is 'B' for 120410, and
    // parameter 13 is 13 for 120411.
    const uint32_t v = uint32_t(version);
    using ServicingDevice::parameterCode;
    // What the configuration window writes: address 44, 57600 baud, RTU.
    const QList<QPair<int, int>> writes{{0, 44}, {1, 225}, {2, 0}, {13, 1}};
    for (const auto& [n, value] : writes)
        QCOMPARE(
            e.feed(Request::writeDeviceParameter(parameterCode(n, v), uint8_t(value)).toByteArray())
                .toHex(),
            QByteArray("45000000"));
    // Reading starts after the last write, so a write that spoiled an earlier parameter would be
    // found.
    for (const auto& [n, value] : writes) {
        const QByteArray r =
            e.feed(Request::readDeviceParameter(parameterCode(n, v)).toByteArray());
        QCOMPARE(int(uint8_t(r[3])), value);
    }
    // Every parameter reads as kept, in order.
    const ServicingDeviceEmulator::Parameters kept = e.servicingDevice().parameters();
    QCOMPARE(kept[1] * 256 + kept[2], 57600);
    // The second reply byte must be 0 as well, because an error reply also has a last byte that
    // might happen to equal the parameter.
    for (int n = 0; n < ServicingDevice::ParameterCount; ++n) {
        const QByteArray r =
            e.feed(Request::readDeviceParameter(parameterCode(n, v)).toByteArray());
        QCOMPARE(uint8_t(r[1]), uint8_t(0));
        QCOMPARE(uint8_t(r[3]), kept[size_t(n)]);
    }
    // The writes touched 0, 1, 2 and 13. The version lies in 10 to 12 and must not have moved.
    QCOMPARE(e.servicingDevice().version(), v);
}

void TestIndicatorEmulator::versionLivesInParameters() {
    AnalyzerEmulator e;
    QVERIFY(e.servicingDevice().setVersion(120410));
    const ServicingDeviceEmulator::Parameters p = e.servicingDevice().parameters();
    // The version is split into pairs of decimal digits: 120410 gives 12, 4 and 10.
    QCOMPARE(int(p[10]), 12);
    QCOMPARE(int(p[11]), 4);
    QCOMPARE(int(p[12]), 10);
    QCOMPARE(e.feed(device(33)).toHex(), QByteArray("4501d65a"));
    // Writing the third number by its letter makes a device that takes numbers.
    e.feed(device(6, 'M', 11));
    QCOMPARE(e.servicingDevice().version(), 120411u);
    // The naming follows the stored version at once: the letter that worked one request earlier is
    // refused, and the number 12 returns 0x0b, the 11 just written.
    QCOMPARE(e.feed(device(3, 'M')).toHex(), QByteArray("4583000d"));
    QCOMPARE(e.feed(device(3, 12)).toHex(), QByteArray("4500000b"));
    // A seventh digit does not fit three pairs. The version is rejected and the old one stays.
    QVERIFY(!e.servicingDevice().setVersion(1000000));
    QCOMPARE(e.servicingDevice().version(), 120411u);
}

// ---- faults ----

void TestIndicatorEmulator::faultyIndicatorByte_data() {
    QTest::addColumn<bool>("old");
    QTest::newRow("older transfer") << true;
    QTest::newRow("newer transfer") << false;
}

void TestIndicatorEmulator::faultyIndicatorByte() {
    QFETCH(bool, old);
    AnalyzerEmulator e;
    e.indicator().setConnected(true);
    e.indicator().setFaultyByte(5);
    // Byte 5 is the faulty one and takes 0x0A; byte 48 holds another value to show that the rest
    // arrives unchanged.
    QByteArray image(64, '\0');
    image[5] = 0x0A;
    image[48] = 0x12;
    QByteArray readBack;
    const QByteArray read = old ? programOld(e, image) : programNew(e, image, &readBack);
    if (!old) QCOMPARE(readBack.toHex(), image.toHex()); // the buffer held it
    QByteArray expected = image;
    // The fault turns the 0x0A written into 0x0B. It is in the indicator's memory itself, as the
    // last check shows, and not just in the reading.
    expected[5] = 0x0B;
    QCOMPARE(read.toHex(), expected.toHex());
    QCOMPARE(e.indicator().memory().toHex(), expected.toHex());
}

void TestIndicatorEmulator::unplugHalfway() {
    AnalyzerEmulator e;
    e.indicator().setConnected(true);
    QVERIFY(e.indicator().setMemory(pattern(0x01)));
    // The programming run: 40, 70, then half of the 64 bytes.
    e.indicator().setUnplugAfter(2 + 32);
    // The count set above is 34. These two requests use up 2 of it, and the 32 page buffer bytes
    // in the loop use the rest.
    QCOMPARE(send(e, Command::IndicatorPresent).toHex(), QByteArray("280000ff"));
    QCOMPARE(send(e, Command::IndicatorChip).toHex(), QByteArray("46001840"));
    for (int i = 0; i < 32; ++i) {
        send(e, Command::PageBufferByte, 0, i, 0x77);
        send(e, Command::SerialNumber); // other commands do not count
    }
    // All 34 are used, but the indicator goes only with the next request that counts, the 35th.
    QVERIFY(e.indicator().connected());
    send(e, Command::PageBufferByte, 0, 32, 0x77); // the buffer still takes it
    QVERIFY(!e.indicator().connected());
    // The counter goes back to -1 once it has fired, the value for no pending unplug.
    QCOMPARE(e.indicator().unplugAfter(), -1);
    // The transfer buffer belongs to the analyzer and outlives the indicator, but 37 and 41 now
    // have nothing to act on. 40 still answers, and reports that nothing is there.
    QCOMPARE(send(e, Command::WriteIndicator).toHex(), NotRecognisedReply.toHex());
    QCOMPARE(send(e, Command::ReadIndicator).toHex(), NotRecognisedReply.toHex());
    QCOMPARE(send(e, Command::IndicatorPresent).toHex(), QByteArray("28000000"));
    QCOMPARE(e.indicator().memory(), pattern(0x01)); // nothing was written
    QCOMPARE(uint8_t(e.transferBuffer()[32]), uint8_t(0x77));
}

// ---- the requests the program sends ----

void TestIndicatorEmulator::requestFactories_data() {
    QTest::addColumn<Request>("rq");
    QTest::addColumn<QByteArray>("bytes");
    // The two times are part of what is checked: how long sending may take, and how long a silence
    // may last before the reply counts as missing.
    QTest::addColumn<int>("sendMs");
    QTest::addColumn<int>("silenceMs");
    QTest::newRow("38") << Request::enterProgramming() << QByteArray::fromHex("26000000") << 200
                        << 100;
    QTest::newRow("39") << Request::leaveProgramming() << QByteArray::fromHex("27000000") << 200
                        << 100;
    QTest::newRow("40") << Request::indicatorPresent() << QByteArray::fromHex("28000000") << 200
                        << 100;
    QTest::newRow("70") << Request::indicatorChip() << QByteArray::fromHex("46000000") << 200
                        << 100;
    // The index is the third byte and the value the fourth: 63 is 3f, and ab follows.
    QTest::newRow("22 byte 63") << Request::pageBufferByte(63, 0xAB)
                                << QByteArray::fromHex("16003fab") << 200 << 100;
    // The write has a silence limit of 500 ms unless the caller passes another. The next row
    // passes 100 and must give the same bytes.
    QTest::newRow("37 programming")
        << Request::writeIndicator() << QByteArray::fromHex("25000000") << 200 << 500;
    QTest::newRow("37 re-initialisation")
        << Request::writeIndicator(100) << QByteArray::fromHex("25000000") << 200 << 100;
    QTest::newRow("41") << Request::readIndicator() << QByteArray::fromHex("29000000") << 200
                        << 100;
    QTest::newRow("23 byte 50") << Request::indicatorReadByte(50) << QByteArray::fromHex("17003200")
                                << 200 << 100;
    QTest::newRow("48") << Request::transferByte(1, 2) << QByteArray::fromHex("30000102") << 200
                        << 100;
    QTest::newRow("49") << Request::transferReadBack(1, 2) << QByteArray::fromHex("31000102") << 200
                        << 100;
    // The probe is a read-back of byte 0 with value 0, so it needs no command of its own.
    QTest::newRow("49 probe") << Request::transferProbe() << QByteArray::fromHex("31000000") << 200
                              << 100;
    QTest::newRow("54") << Request::transferToIndicator() << QByteArray::fromHex("36000000") << 200
                        << 100;
    QTest::newRow("59") << Request::indicatorByte(63) << QByteArray::fromHex("3b003f00") << 200
                        << 100;
    // Requests to the servicing device have 100 ms for sending, where the indicator's have 200.
    // Their silence limit is 200 ms, or 500 ms for the version and for reading and writing
    // parameters.
    QTest::newRow("69 enter") << Request::enterConfiguration() << QByteArray::fromHex("45010001")
                              << 100 << 200;
    QTest::newRow("69 leave") << Request::leaveConfiguration() << QByteArray::fromHex("45020000")
                              << 100 << 200;
    QTest::newRow("69 adapter") << Request::adapterTest() << QByteArray::fromHex("45070000") << 100
                                << 200;
    QTest::newRow("69 version") << Request::servicingDeviceVersion()
                                << QByteArray::fromHex("45210000") << 100 << 500;
    QTest::newRow("69 type") << Request::servicingDeviceType() << QByteArray::fromHex("45240000")
                             << 100 << 200;
    // Version 120410 takes letters, so parameter 1 goes out as 'B', 0x42.
    QTest::newRow("69 read B") << Request::readDeviceParameter(
                                      ServicingDevice::parameterCode(1, 120410))
                               << QByteArray::fromHex("45034200") << 100 << 500;
    // Version 120411 takes numbers, so parameter 13 goes out as 0x0d, followed by the value 1.
    QTest::newRow("69 write 13") << Request::writeDeviceParameter(
                                        ServicingDevice::parameterCode(13, 120411), 1)
                                 << QByteArray::fromHex("45060d01") << 100 << 500;
}

void TestIndicatorEmulator::requestFactories() {
    QFETCH(Request, rq);
    QFETCH(QByteArray, bytes);
    QFETCH(int, sendMs);
    QFETCH(int, silenceMs);
    QCOMPARE(rq.toByteArray().toHex(), bytes.toHex());
    QCOMPARE(rq.replyLength, 4);
    QCOMPARE(rq.sendTimeoutMs, sendMs);
    QCOMPARE(rq.silenceTimeoutMs, silenceMs);
}

// ---- the simulator tool's options ----

void TestIndicatorEmulator::simulatorOptions_data() {
    // "@image" in the arguments is a placeholder. The rows are made before the test has its
    // temporary directory, so the path is filled in there.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QByteArray>("lastReply");
    const QString indicator = QStringLiteral("--indicator");
    const QByteArray present = request(Command::IndicatorPresent);
    QTest::newRow("no indicator") << QStringList{} << QList<QByteArray>{present}
                                  << QByteArray::fromHex("28000000");
    // Several requests may be sent, but lastReply belongs to the last one; the earlier ones bring
    // the simulator to the right state.
    QTest::newRow("blank indicator")
        << QStringList{indicator}
        << QList<QByteArray>{present, request(Command::IndicatorByte, 0, 9)}
        << QByteArray::fromHex("3b000900");
    // This option plugs an indicator in by itself, as the row has no "--indicator". Byte 9 of the
    // pattern is 0xA0 + 9 = a9.
    QTest::newRow("indicator image")
        << QStringList{QStringLiteral("--indicator-image"), QStringLiteral("@image")}
        << QList<QByteArray>{request(Command::IndicatorByte, 0, 9)}
        << QByteArray::fromHex("3b0009a9");
    // The two numbers around the dot become the last two bytes: 21 is 0x15 and 2 is 0x02.
    QTest::newRow("indicator chip")
        << QStringList{indicator, QStringLiteral("--indicator-chip"), QStringLiteral("21.2")}
        << QList<QByteArray>{request(Command::IndicatorChip)} << QByteArray::fromHex("46001502");
    QTest::newRow("old transfer") << QStringList{indicator, QStringLiteral("--old-transfer")}
                                  << QList<QByteArray>{Request::transferProbe().toByteArray()}
                                  << NotRecognisedReply;
    QTest::newRow("enforced modes") << QStringList{indicator, QStringLiteral("--enforce-modes")}
                                    << QList<QByteArray>{present} << NotRecognisedReply;
    // Runs the whole older transfer for one byte, since the fault shows only after it was written
    // to the indicator and read again: 0x0A comes back as 0x0B.
    QTest::newRow("faulty byte") << QStringList{indicator,
                                                QStringLiteral("--indicator-faulty-byte"),
                                                QStringLiteral("5")}
                                 << QList<QByteArray>{request(Command::PageBufferByte, 0, 5, 0x0A),
                                                      request(Command::WriteIndicator),
                                                      request(Command::ReadIndicator),
                                                      request(Command::IndicatorReadByte, 0, 5)}
                                 << QByteArray::fromHex("1700050b");
    // The first 40 uses up the one request allowed. The second finds the indicator gone and is
    // answered with 00.
    QTest::newRow("unplug after 1")
        << QStringList{indicator, QStringLiteral("--indicator-unplug-after"), QStringLiteral("1")}
        << QList<QByteArray>{present, present} << QByteArray::fromHex("28000000");
    // Parameter 0 is given to the option by number, although the device of this version is asked
    // for it by the letter A. The option's naming does not depend on the version.
    QTest::newRow("device version 120410: letters")
        << QStringList{QStringLiteral("--device-version"), QStringLiteral("120410"),
                       QStringLiteral("--device-parameter"), QStringLiteral("0=17")}
        << QList<QByteArray>{device(33), device(3, 'A')} << QByteArray::fromHex("45000011");
    QTest::newRow("device version 120411: numbers")
        << QStringList{QStringLiteral("--device-version"), QStringLiteral("120411"),
                       QStringLiteral("--device-parameter"), QStringLiteral("13=1")}
        << QList<QByteArray>{device(3, 13)} << QByteArray::fromHex("45000001");
    QTest::newRow("device type") << QStringList{QStringLiteral("--device-type"),
                                                QStringLiteral("3")}
                                 << QList<QByteArray>{device(36)}
                                 << QByteArray::fromHex("45000003");
    // The answer has the error form of function 36: 0x24 + 0x80 = 0xa4, and 0x16 for 22.
    QTest::newRow("device error") << QStringList{QStringLiteral("--device-error"),
                                                 QStringLiteral("22")}
                                  << QList<QByteArray>{device(36)}
                                  << QByteArray::fromHex("45a40016");
    QTest::newRow("no adapter") << QStringList{QStringLiteral("--no-adapter")}
                                << QList<QByteArray>{device(7)} << QByteArray::fromHex("450000ff");
}

void TestIndicatorEmulator::simulatorOptions() {
    QFETCH(QStringList, args);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QByteArray, lastReply);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("indicator.bin"));
    {
        // The block closes the file before the simulator starts. Until then the bytes could still
        // be in the buffer of QFile and the simulator would find a short image.
        QFile f(image);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(pattern()), qint64(64));
    }
    args.replaceInStrings(QStringLiteral("@image"), image);
    SimulatorProcess sim;
    QString why;
    QVERIFY2(sim.start(args + QStringList{QStringLiteral("--no-pacing")}, &why), qPrintable(why));
    // Declared after the simulator and so destroyed first: the client closes its end before the
    // simulator object goes away.
    PtyClient pc;
    QVERIFY(pc.open(sim.path()));
    QByteArray reply;
    for (const QByteArray& rq : requests) {
        reply = pc.ask(rq);
        // Every reply must be complete, so a request that timed out on the way fails here and not
        // as a puzzling last reply.
        QCOMPARE(reply.size(), 4);
    }
    QCOMPARE(reply.toHex(), lastReply.toHex());
}

void TestIndicatorEmulator::simulatorRefusesBadOptions_data() {
    QTest::addColumn<QStringList>("args");
    // Two exit codes are told apart: 2 for an option value that is refused, and 1 for an image
    // file of the wrong size.
    QTest::addColumn<int>("exitCode");
    // As in the emulator, the bytes run from 0 to 63, so 64 is the first one refused.
    QTest::newRow("faulty byte 64")
        << QStringList{QStringLiteral("--indicator-faulty-byte"), QStringLiteral("64")} << 2;
    QTest::newRow("device version 1000000")
        << QStringList{QStringLiteral("--device-version"), QStringLiteral("1000000")} << 2;
    QTest::newRow("device parameter 14")
        << QStringList{QStringLiteral("--device-parameter"), QStringLiteral("14=1")} << 2;
    QTest::newRow("device parameter without value")
        << QStringList{QStringLiteral("--device-parameter"), QStringLiteral("3")} << 2;
    // 0 is the value for no error in the emulator, so the option does not accept it as an error to
    // report.
    QTest::newRow("device error 0")
        << QStringList{QStringLiteral("--device-error"), QStringLiteral("0")} << 2;
    // The chip needs both numbers, as in "21.2"; one alone is refused.
    QTest::newRow("indicator chip 24")
        << QStringList{QStringLiteral("--indicator-chip"), QStringLiteral("24")} << 2;
    QTest::newRow("indicator image of 63 bytes")
        << QStringList{QStringLiteral("--indicator-image"), QStringLiteral("@short")} << 1;
}

void TestIndicatorEmulator::simulatorRefusesBadOptions() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString shortImage = dir.filePath(QStringLiteral("short.bin"));
    {
        // The block closes the file, so all 63 bytes are on disk when the simulator checks the
        // size.
        QFile f(shortImage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(63, '\0'));
    }
    args.replaceInStrings(QStringLiteral("@short"), shortImage);
    // A plain QProcess is used, as these runs are expected to end by themselves and give no
    // terminal path to connect to.
    QProcess sim;
    sim.start(SimulatorProcess::program(), args);
    // A simulator that accepted the options and kept running would fail here after 10 seconds,
    // before its exit code is looked at.
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), exitCode);
    QVERIFY(sim.readAllStandardOutput().isEmpty()); // no terminal offered
    // The refusal must come with a message, not just an exit code.
    QVERIFY(!sim.readAllStandardError().isEmpty());
}

// As no window is opened, a QCoreApplication is enough, and its kind of main also suits the child
// processes started above.
QTEST_GUILESS_MAIN(TestIndicatorEmulator)
#include "tst_indicatoremulator.moc"
