// SPDX-License-Identifier: MIT
#include "emulator/analyzeremulator.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The simulator test talks to a pseudo-terminal directly.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A request is four bytes: the command code and three parameters. The parameters are narrowed to
// one byte each, so larger values such as addresses have to be split by the caller.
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

// Page numbers travel high byte first in the first two parameters: page 499 becomes 1, 243. The
// third is left for commands that need it, such as the used/free value of MarkPage.
QByteArray sendPage(AnalyzerEmulator& e, Command c, int page, int p3 = 0) {
    return send(e, c, page >> 8, page & 0xFF, p3);
}

// A refusal starts with 0 instead of the command code. Tests that only ask whether a reply is a
// refusal compare the three bytes after it.
const QByteArray NotRecognisedReply = QByteArray::fromHex("00dedede");
// 26 characters; the reply on the wire is filled up with six spaces to 32 bytes.
const QByteArray AnalyzerIdText = "CORRODAT FOR MVR V16.10.01";

// What the PC does to put a page into a free place of an analyzer with the
// new command set: page buffer, write, announce, mark used.
void writeNewPage(AnalyzerEmulator& e, int n, const AnalyzerPage& page) {
    // The page is sent as 64 single-byte requests into the page buffer. Nothing reaches the page
    // memory until StorePageBuffer names the target page, so the buffer has to be complete by
    // then.
    for (int i = 0; i < 64; ++i)
        QCOMPARE(send(e, Command::PageBufferByte, 0, i, page.bytes()[i]).size(), 4);
    QCOMPARE(sendPage(e, Command::StorePageBuffer, n).size(), 4);
    QCOMPARE(send(e, Command::BeforeMarkUsed).size(), 4);
    QCOMPARE(sendPage(e, Command::MarkPage, n, 1).size(), 4);
}

// A small used page: a non-zero id is what sets it apart from a free one. Years are stored as two
// digits, so 11 stands for 2011. Tests pass different ids to tell their pages apart.
AnalyzerPage indicator(uint32_t id) {
    AnalyzerPage p;
    p.setId(id);
    p.setElementCount(6);
    p.setElementThickness(100);
    p.setDates(0, {11, 5, 20});
    p.setMadeDate({11, 4, 1});
    return p;
}

// Reads the counter through the protocol instead of usedPageCounter(), so the reply encoding is
// tested too. The count is in the last two bytes, high byte first; the casts keep bytes above 127
// from turning negative.
int counterReply(AnalyzerEmulator& e) {
    const QByteArray r = send(e, Command::UsedPageCount);
    return uint8_t(r[2]) * 256 + uint8_t(r[3]);
}

// ---- a client on the simulator's pseudo-terminal ----
class PtyClient {
public:
    // Closing here lets a test end the connection by leaving a block, before it stops the
    // simulator.
    ~PtyClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool open(const QString& path) {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process,
        // and O_NONBLOCK keeps a read from hanging when no data is there.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return false;
        // Raw mode is needed because the protocol is binary: with the usual terminal settings
        // bytes could be echoed, held back until a line end, or changed, such as carriage return
        // into newline. If this step fails, the descriptor stays open until the destructor closes
        // it.
        termios t;
        if (::tcgetattr(fd_, &t) != 0) return false;
        ::cfmakeraw(&t);
        return ::tcsetattr(fd_, TCSANOW, &t) == 0;
    }
    bool write(const QByteArray& bytes) {
        // A partial write counts as a failure; the rest is not sent again.
        return ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Reads until `n` bytes came or `waitMs` passed without reaching them;
    // then keeps listening `extraMs` for bytes that should not come.
    QByteArray read(int n, int waitMs, int extraMs) {
        // The result can be longer than `n`, since a chunk is added as it came and surplus bytes
        // are kept. That is intended: comparing it with the expected reply then fails on any extra
        // byte.
        QByteArray got;
        QElapsedTimer t;
        t.start();
        // The time is checked between polls of up to 50 ms, so the wait can overrun `waitMs` by
        // about that much.
        while (got.size() < n && t.elapsed() < waitMs)
            got += readSome(50);
        t.restart();
        while (t.elapsed() < extraMs)
            got += readSome(20);
        return got;
    }

private:
    QByteArray readSome(int pollMs) {
        pollfd p{fd_, POLLIN, 0};
        // A timeout (0) and an error (-1) both give an empty array. The same goes for a failed
        // read or an end of file below, so the callers' loops end by their clocks and not by a
        // status.
        if (::poll(&p, 1, pollMs) <= 0) return {};
        char buf[8192];
        const ssize_t k = ::read(fd_, buf, sizeof buf);
        return k > 0 ? QByteArray(buf, int(k)) : QByteArray();
    }
    int fd_ = -1;
};

QString simulatorPath() {
    // CORRODAT_TOOLS_DIR is a string literal set by the build; it is joined with the rest of the
    // path at compile time.
    return QStringLiteral(CORRODAT_TOOLS_DIR "/analyzer-sim/corrodat-analyzer-sim");
}

} // namespace

// The slots up to imageWrongSizeRefused() call the emulator in-process; the simulator ones start
// the tool as a separate process and need it built. Tests create their own emulator or process, so
// they don't depend on running order. A slot ending in _data supplies the rows for the slot of the
// same name.
class TestEmulator : public QObject {
    Q_OBJECT
private slots:
    void identification();
    void replyLengths_data();
    void replyLengths();
    void notRecognised_data();
    void notRecognised();
    void oldCommandSet_data();
    void oldCommandSet();
    void requestsSplitAndJoined();
    void memoryReadWrite();
    void writingNewPageMarksItUsed();
    void updatingPageKeepsOccupancy();
    void deletingPageFreesIt();
    void markingTwiceCountsOnce();
    void clearingAllEmptiesTable();
    void usedPagesFollowFlagsAndCounter();
    void faultNoReply();
    void faultCutAfter_data();
    void faultCutAfter();
    void faultWrongIdentification();
    void faultStuckPage();
    void seedIsDeterministic();
    void seedIsRealistic_data();
    void seedIsRealistic();
    void imageSaveLoad();
    void imageWrongSizeRefused_data();
    void imageWrongSizeRefused();
    void simulatorOnPty_data();
    void simulatorOnPty();
    void simulatorFaults_data();
    void simulatorFaults();
    void simulatorDropsTornRequest();
    void simulatorRefusesBadImage();
};

void TestEmulator::identification() {
    AnalyzerEmulator e;
    // Identification is sent with 255 as its third parameter, and its reply is plain text without
    // the command code in front.
    const QByteArray r = send(e, Command::Identification, 0, 0, 255);
    QCOMPARE(r.size(), 32);
    QCOMPARE(r, AnalyzerIdText + QByteArray(6, ' '));
    QCOMPARE(AnalyzerEmulator::identificationReply(), r);
    QCOMPARE(e.requests().size(), 1);
    // The log holds the raw request, which ties the bytes built by request() to those of the
    // Request class used elsewhere.
    QCOMPARE(e.requests().first(), Request::identification().bytes());
}

// The number in a row name is the command code. The lengths assume the memory that replyLengths()
// prepares, with pages 0, 250 and 499 in use. Where a command has a range, rows tend to use its
// upper end: page 499 is 1, 243 and address 32767 is 0x7F, 0xFF.
void TestEmulator::replyLengths_data() {
    QTest::addColumn<QByteArray>("rq");
    QTest::addColumn<int>("length");
    QTest::newRow("255 identification") << request(Command::Identification, 0, 0, 255) << 32;
    QTest::newRow("5 whole image") << request(Command::WholeImage) << 32768;
    QTest::newRow("14 clear page 499") << request(Command::ClearPage, 1, 243) << 4;
    QTest::newRow("15 read page 499") << request(Command::ReadPage, 1, 243) << 64;
    QTest::newRow("20 read byte 32767") << request(Command::ReadByte, 0x7F, 0xFF) << 4;
    QTest::newRow("21 write byte") << request(Command::WriteByte, 0, 10, 5) << 4;
    QTest::newRow("22 page buffer offset 63") << request(Command::PageBufferByte, 0, 63, 9) << 4;
    QTest::newRow("24 write page buffer") << request(Command::StorePageBuffer, 0, 3) << 4;
    QTest::newRow("29 identification number") << request(Command::PageId, 0, 0) << 4;
    QTest::newRow("34 serial number") << request(Command::SerialNumber) << 4;
    QTest::newRow("60 version") << request(Command::Version) << 4;
    QTest::newRow("61 before marking free") << request(Command::BeforeMarkFree) << 4;
    QTest::newRow("62 before marking used") << request(Command::BeforeMarkUsed) << 4;
    QTest::newRow("63 after clearing") << request(Command::PagesCleared) << 4;
    QTest::newRow("64 used pages") << request(Command::UsedPageCount) << 4;
    QTest::newRow("65 mark used") << request(Command::MarkPage, 0, 200, 1) << 4;
    // This length follows the contents: 64 bytes for a used page and nothing for a free one. The
    // occupancy table in the next row has one byte per page whatever is stored.
    QTest::newRow("67 used pages (3)") << request(Command::UsedPages) << 3 * 64;
    QTest::newRow("68 occupancy table") << request(Command::OccupancyTable) << 500;
    QTest::newRow("8 set correction") << request(Command::SetClockCorrection, 0, 0xFF, 0x38) << 4;
    QTest::newRow("9 set time") << request(Command::SetClockTime, 23, 59, 59) << 4;
    QTest::newRow("10 set date") << request(Command::SetClockDate, 12, 2, 29) << 4;
    QTest::newRow("11 correction") << request(Command::ClockCorrection) << 4;
    QTest::newRow("12 frequency") << request(Command::ClockFrequency) << 4;
    QTest::newRow("13 set frequency") << request(Command::SetClockFrequency, 0x32, 0, 0) << 4;
    QTest::newRow("18 time") << request(Command::ClockTime) << 4;
    QTest::newRow("19 date") << request(Command::ClockDate) << 4;
    QTest::newRow("25 set reference") << request(Command::SetReferenceVoltage, 0, 0x11, 0x94) << 4;
    QTest::newRow("26 reference") << request(Command::ReferenceVoltage) << 4;
    QTest::newRow("33 write serial") << request(Command::WriteSerialNumber, 0, 2, 0) << 4;
    QTest::newRow("42 set virtual rate") << request(Command::SetVirtualRate, 0, 0, 1) << 4;
    QTest::newRow("43 virtual rate") << request(Command::VirtualRate) << 4;
    QTest::newRow("44 set clock display") << request(Command::SetClockDisplay, 0, 0, 1) << 4;
    QTest::newRow("45 clock display") << request(Command::ClockDisplay) << 4;
    QTest::newRow("46 set made") << request(Command::SetManufactureDate, 12, 3, 5) << 4;
    QTest::newRow("47 made") << request(Command::ManufactureDate) << 4;
    QTest::newRow("71 write delay") << request(Command::WriteDelay) << 4;
    QTest::newRow("72 memory chip") << request(Command::SetMemoryChip, 0, 102, 0) << 4;
    QTest::newRow("75 battery") << request(Command::BatteryVoltage) << 4;
}

void TestEmulator::replyLengths() {
    QFETCH(QByteArray, rq);
    QFETCH(int, length);
    AnalyzerEmulator e;
    e.storeIndicator(0, indicator(1));
    e.storeIndicator(250, indicator(2));
    e.storeIndicator(499, indicator(3));
    const QByteArray r = e.feed(rq);
    QCOMPARE(r.size(), length);
    // A refusal is four bytes long as well, so for these commands the length alone would not prove
    // that the request was accepted.
    if (length == 4) QVERIFY(r.mid(1) != NotRecognisedReply.mid(1));
}

// Two kinds of refusal: codes or functions the analyzer does not know, and known commands whose
// argument is just or far out of range. 1, 244 is page 500, one past the last; 0x80, 0 is address
// 32768, one past the memory; 0x9C, 0x40 is 40000.
void TestEmulator::notRecognised_data() {
    QTest::addColumn<QByteArray>("rq");
    QTest::newRow("0") << request(Command(0));
    QTest::newRow("1") << request(Command(1), 2, 3, 4);
    QTest::newRow("66") << request(Command(66));
    QTest::newRow("73") << request(Command(73), 1, 0, 0);
    QTest::newRow("69 function 5") << request(Command(69), 5, 0, 0);
    QTest::newRow("254") << request(Command(254), 0, 0, 254);
    QTest::newRow("15 page 500") << request(Command::ReadPage, 1, 244);
    QTest::newRow("14 page 65535") << request(Command::ClearPage, 255, 255);
    QTest::newRow("29 page 500") << request(Command::PageId, 1, 244);
    QTest::newRow("24 page 500") << request(Command::StorePageBuffer, 1, 244);
    QTest::newRow("65 page 500") << request(Command::MarkPage, 1, 244, 1);
    QTest::newRow("20 address 32768") << request(Command::ReadByte, 0x80, 0);
    QTest::newRow("21 address 40000") << request(Command::WriteByte, 0x9C, 0x40, 1);
    QTest::newRow("22 offset 64") << request(Command::PageBufferByte, 0, 64, 1);
}

void TestEmulator::notRecognised() {
    QFETCH(QByteArray, rq);
    AnalyzerEmulator e;
    // A refused request must have no side effect, so the memory is compared as a whole and the
    // page buffer must still be in its initial blank state.
    const QByteArray before = e.memory();
    QCOMPARE(e.feed(rq).toHex(), NotRecognisedReply.toHex());
    QCOMPARE(e.memory(), before);
    QCOMPARE(e.pageBuffer(), AnalyzerPage());
}

void TestEmulator::oldCommandSet_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("known");
    // The loop walks the codes from 60 to 68 and so also covers 66, which the newer command set
    // refuses too.
    for (int c = commandCode(Command::Version); c <= commandCode(Command::OccupancyTable); ++c)
        QTest::addRow("%d", c) << c << false;
    for (Command c : {Command::WriteDelay, Command::SetMemoryChip, Command::BatteryVoltage})
        QTest::addRow("%d", int(c)) << int(c) << false;
    // Commands that must go on working when the old command set is selected.
    for (Command c : {Command::WholeImage, Command::ClearPage, Command::ReadPage, Command::ReadByte,
                      Command::WriteByte, Command::PageBufferByte, Command::StorePageBuffer,
                      Command::PageId, Command::SerialNumber, Command::Identification,
                      Command::ClockCorrection, Command::ClockFrequency, Command::ClockTime,
                      Command::ClockDate, Command::ReferenceVoltage, Command::VirtualRate,
                      Command::ClockDisplay, Command::ManufactureDate})
        QTest::addRow("%d", int(c)) << int(c) << true;
}

void TestEmulator::oldCommandSet() {
    QFETCH(int, command);
    QFETCH(bool, known);
    AnalyzerEmulator e;
    e.storeIndicator(4, indicator(77));
    e.setOldCommandSet(true);
    QVERIFY(e.oldCommandSet());
    const QByteArray before = e.memory();
    const Command c = Command(command);
    // One set of parameters has to suit commands of different kinds: 0, 4 names the stored page
    // where a page is expected, and is a valid address or buffer offset elsewhere. Identification
    // is the exception, as it needs 255 in the last place.
    const QByteArray r = send(e, c, 0, 4, c == Command::Identification ? 255 : 1);
    if (known) {
        QVERIFY(r.size() >= 4);
        QVERIFY(r.mid(1, 3) != NotRecognisedReply.mid(1));
    } else {
        QCOMPARE(r.toHex(), NotRecognisedReply.toHex());
        QCOMPARE(e.memory(), before); // 63 and 65 must not touch the table
    }
}

// The serial line gives no message boundaries, so feed() has to collect bytes into groups of four
// and keep the remainder between calls.
void TestEmulator::requestsSplitAndJoined() {
    AnalyzerEmulator e;
    e.setSerialNumber(0x010203);
    // One byte at a time: nothing until the fourth.
    QCOMPARE(e.feed(QByteArray(1, char(34))), QByteArray());
    QCOMPARE(e.pendingBytes(), 1);
    QCOMPARE(e.feed(QByteArray(2, '\0')), QByteArray());
    QCOMPARE(e.feed(QByteArray(1, '\0')).toHex(), QByteArray("22010203"));
    QCOMPARE(e.pendingBytes(), 0);
    // Two and a half requests in one go: two replies, the half kept.
    const QByteArray r = e.feed(request(Command::SerialNumber) + request(Command::Version) +
                                request(Command::PageId).left(2));
    // Accepted four-byte replies begin with the command code: 0x22 is 34 (serial number), 0x3c is
    // 60 (version). The replies follow each other in the order of the requests.
    QCOMPARE(r.toHex(), QByteArray("22010203") + QByteArray("3c0c0a1e"));
    QCOMPARE(e.pendingBytes(), 2);
    // Two zero bytes complete the pending request as PageId of page 0.
    QCOMPARE(e.feed(QByteArray(2, '\0')).size(), 4);
    // reset() drops a half request: the next four bytes are a request of their own.
    QCOMPARE(e.feed(request(Command::WriteByte, 0, 0).left(3)), QByteArray());
    e.reset();
    QCOMPARE(e.pendingBytes(), 0);
    QCOMPARE(e.feed(request(Command::SerialNumber)).toHex(), QByteArray("22010203"));
    // Had reset() kept the three bytes 21, 0, 0, the following 34 would have completed them to
    // "write 34 to address 0". The zero here shows that no such write happened.
    QCOMPARE(e.byte(0), uint8_t(0));

    const QList<AnalyzerEmulator::Request> log = e.requests();
    // Requests are logged once complete: 34, 34, 60, 29 and 34 again. The write that reset()
    // dropped is not among them.
    QCOMPARE(log.size(), 5);
    QCOMPARE(log[0], Request::serialNumber().bytes());
    QCOMPARE(log[1], Request::serialNumber().bytes());
    QCOMPARE(log[2], Request::version().bytes());
    QCOMPARE(log[3], Request::pageId(0).bytes());
    QCOMPARE(log[4], Request::serialNumber().bytes());
    e.clearRequests();
    QVERIFY(e.requests().isEmpty());
}

void TestEmulator::memoryReadWrite() {
    AnalyzerEmulator e;
    // Writing the dates of page 10 byte by byte, as the date write-back does.
    e.storeIndicator(10, indicator(4321));
    const QByteArray pageBefore = e.page(10).toByteArray();
    // Page 10 starts at 10 x 64 = 640, and its 16 dates of 3 bytes fill 640 to 687. The written
    // values a - 600 run from 40 to 87, so a byte at a wrong address is noticed.
    for (int a = 640; a < 688; ++a)
        QCOMPARE(send(e, Command::WriteByte, a >> 8, a & 0xFF, a - 600).size(), 4);
    const QByteArray page = sendPage(e, Command::ReadPage, 10);
    for (int i = 0; i < 48; ++i)
        QCOMPARE(int(uint8_t(page[i])), 40 + i);
    // The 16 bytes after the dates, the id among them, must be unchanged.
    QCOMPARE(page.mid(48), pageBefore.mid(48));
    // The id comes back in three bytes, high byte first: 4321 is 0x0010e1.
    QCOMPARE(sendPage(e, Command::PageId, 10).toHex(), QByteArray("1d0010e1")); // 4321
    // ReadByte puts its value in the last byte: 0x28 is 40, the first value written above.
    QCOMPARE(send(e, Command::ReadByte, 640 >> 8, 640 & 0xFF).toHex(), QByteArray("14000028"));
    // The service area is memory as well: the serial number lives there.
    send(e, Command::WriteByte, 32757 >> 8, 32757 & 0xFF, 0);
    send(e, Command::WriteByte, 32758 >> 8, 32758 & 0xFF, 2);
    send(e, Command::WriteByte, 32759 >> 8, 32759 & 0xFF, 0);
    // Three bytes, high byte first: 0 x 65536 + 2 x 256 + 0 = 512. A plain memory write is enough
    // to change the serial number, as no separate copy is kept.
    QCOMPARE(e.serialNumber(), 512u);
    QCOMPARE(send(e, Command::SerialNumber).mid(1).toHex(), QByteArray("000200"));
}

void TestEmulator::writingNewPageMarksItUsed() {
    AnalyzerEmulator e;
    // Page 0 is in use beforehand, so the counter has to go from 1 to 2 and not merely become 1.
    e.storeIndicator(0, indicator(10));
    const AnalyzerPage p = indicator(300);
    writeNewPage(e, 1, p);
    QCOMPARE(e.page(1), p);
    QCOMPARE(sendPage(e, Command::ReadPage, 1), p.toByteArray());
    QVERIFY(e.pageFlag(1));
    QCOMPARE(e.usedPageCounter(), 2);
    QCOMPARE(counterReply(e), 2);
    // One byte per page, 1 for used: pages 0 and 1 are taken, page 2 is still free.
    QCOMPARE(send(e, Command::OccupancyTable).left(3).toHex(), QByteArray("010100"));
}

void TestEmulator::updatingPageKeepsOccupancy() {
    AnalyzerEmulator e;
    e.storeIndicator(7, indicator(300));
    AnalyzerPage p = indicator(300);
    p.setDates(1, {12, 1, 1});
    // An update writes the page only; the PC does not mark it again.
    for (int i = 0; i < 64; ++i)
        send(e, Command::PageBufferByte, 0, i, p.bytes()[i]);
    send(e, Command::StorePageBuffer, 0, 7);
    QCOMPARE(e.page(7), p);
    QCOMPARE(e.usedPageCounter(), 1);
    // The counter and the flags are stored separately, so both are checked; an update must change
    // neither.
    QCOMPARE(e.flaggedPageCount(), 1);
}

void TestEmulator::deletingPageFreesIt() {
    AnalyzerEmulator e;
    e.storeIndicator(3, indicator(30));
    e.storeIndicator(8, indicator(80));
    // The reply is the command code 14 (0x0e), then zeros. The last two bytes carry the result: 0,
    // 0 for a cleared page, 255, 255 for one that could not be cleared.
    QCOMPARE(sendPage(e, Command::ClearPage, 3).toHex(), QByteArray("0e000000"));
    QVERIFY(e.page(3).isFree());
    // Clearing is the page only; the flag goes with the mark that follows.
    QVERIFY(e.pageFlag(3));
    QCOMPARE(e.usedPageCounter(), 2);
    send(e, Command::BeforeMarkFree);
    sendPage(e, Command::MarkPage, 3, 0);
    QVERIFY(!e.pageFlag(3));
    QCOMPARE(counterReply(e), 1);
    // Once page 3 is unmarked, the used-pages reply consists of page 8 alone.
    QCOMPARE(send(e, Command::UsedPages), e.page(8).toByteArray());
}

// The counter follows changes of a flag, not the number of requests. Marking page 42 twice adds 1,
// and freeing page 43, which was not in use, takes nothing away. Without this rule repeated
// requests would make the counter drift from the flags.
void TestEmulator::markingTwiceCountsOnce() {
    AnalyzerEmulator e;
    sendPage(e, Command::MarkPage, 42, 1);
    sendPage(e, Command::MarkPage, 42, 1);
    sendPage(e, Command::MarkPage, 43, 0);
    QCOMPARE(counterReply(e), 1);
    sendPage(e, Command::MarkPage, 42, 0);
    sendPage(e, Command::MarkPage, 42, 0);
    QCOMPARE(counterReply(e), 0);
}

void TestEmulator::clearingAllEmptiesTable() {
    AnalyzerEmulator e;
    e.seed(11);
    const uint32_t serial = e.serialNumber();
    QVERIFY(e.usedPageCounter() > 0);
    for (int p = 0; p < 500; ++p)
        QCOMPARE(sendPage(e, Command::ClearPage, p).mid(2).toHex(), QByteArray("0000"));
    // ClearPage leaves flags and counter as they are, so after the loop they still describe the
    // old contents. This single command resets both, instead of 500 separate MarkPage requests.
    QCOMPARE(send(e, Command::PagesCleared).size(), 4);
    QCOMPARE(counterReply(e), 0);
    QCOMPARE(send(e, Command::OccupancyTable), QByteArray(500, '\0'));
    // With no page in use the reply has no bytes at all, not even a command code, so a client has
    // to learn from the counter that there is nothing to wait for.
    QCOMPARE(send(e, Command::UsedPages), QByteArray());
    // The 500 pages of 64 bytes fill the first 32000 bytes; the service values lie above them.
    QCOMPARE(e.memory().left(32000), QByteArray(32000, '\0'));
    QCOMPARE(e.serialNumber(), serial); // the service values survive
}

void TestEmulator::usedPagesFollowFlagsAndCounter() {
    AnalyzerEmulator e;
    // Stored out of order on purpose: the reply must list the pages by number, 2, 40, 300.
    e.storeIndicator(300, indicator(3));
    e.storeIndicator(2, indicator(1));
    e.storeIndicator(40, indicator(2));
    QCOMPARE(send(e, Command::UsedPages),
             e.page(2).toByteArray() + e.page(40).toByteArray() + e.page(300).toByteArray());
    // A page stored free is not flagged.
    e.storeIndicator(41, AnalyzerPage());
    QVERIFY(!e.pageFlag(41));
    QCOMPARE(e.usedPageCounter(), 3);
    // A memory whose counter says less than the flags: no more than the
    // counter's pages go out, so the reply has the length the PC expects.
    e.setByte(DeviceMemory::UsedPageCounter + 1, 2);
    // The line above sets the low byte of the counter to 2 while three flags are set, so two
    // pages, 128 bytes, are sent.
    QCOMPARE(send(e, Command::UsedPages).size(), 2 * 64);
    // Rebuilding derives flags and counter from the pages themselves, which brings the count back
    // to 3.
    e.rebuildOccupancy();
    QCOMPARE(e.usedPageCounter(), 3);
}

void TestEmulator::faultNoReply() {
    AnalyzerEmulator e;
    e.faults().noReply = true;
    QCOMPARE(send(e, Command::Identification, 0, 0, 255), QByteArray());
    QCOMPARE(send(e, Command::WriteByte, 0, 0, 9), QByteArray());
    QCOMPARE(e.byte(0), uint8_t(0)); // a silent analyzer does nothing
    // Unanswered requests are still logged, so a test can see what was sent to a silent analyzer.
    QCOMPARE(e.requests().size(), 2);
    e.faults().noReply = false;
    QCOMPARE(send(e, Command::SerialNumber).size(), 4);
}

// The number is how many bytes of the reply get through. 0 suppresses it although the command
// runs, unlike noReply; 100 is more than the four bytes there are, so that reply arrives whole.
void TestEmulator::faultCutAfter_data() {
    QTest::addColumn<QByteArray>("rq");
    QTest::addColumn<int>("k");
    QTest::newRow("identification after 0") << request(Command::Identification, 0, 0, 255) << 0;
    QTest::newRow("identification after 10") << request(Command::Identification, 0, 0, 255) << 10;
    QTest::newRow("serial after 2") << request(Command::SerialNumber) << 2;
    QTest::newRow("image after 16384") << request(Command::WholeImage) << 16384;
    QTest::newRow("page after 63") << request(Command::ReadPage, 0, 1) << 63;
    QTest::newRow("longer than the reply") << request(Command::SerialNumber) << 100;
}

void TestEmulator::faultCutAfter() {
    QFETCH(QByteArray, rq);
    QFETCH(int, k);
    // A second emulator with the same seed supplies the uncut reply; the cut one must be exactly
    // its first k bytes.
    AnalyzerEmulator healthy;
    healthy.seed(4);
    AnalyzerEmulator e;
    e.seed(4);
    e.faults().cutAfter = k;
    const QByteArray full = healthy.feed(rq);
    QCOMPARE(e.feed(rq), full.left(k));
    // The command still ran: a cut write is a write.
    e.faults().cutAfter = 1;
    QCOMPARE(send(e, Command::WriteByte, 0, 5, 77).size(), 1);
    QCOMPARE(e.byte(5), uint8_t(77));
}

void TestEmulator::faultWrongIdentification() {
    AnalyzerEmulator e;
    e.faults().wrongIdentification = true;
    const QByteArray r = send(e, Command::Identification, 0, 0, 255);
    QCOMPARE(r.size(), 32);
    // The length stays at 32, so only the text gives the wrong device away. trimmed() removes the
    // padding before the comparison.
    QVERIFY(r.trimmed() != AnalyzerIdText);
    e.faults().wrongIdentification = false;
    QCOMPARE(send(e, Command::Identification, 0, 0, 255).trimmed(), AnalyzerIdText);
    // A text of our own: padded with spaces to 32 bytes, zero bytes kept.
    e.setIdentificationText(AnalyzerIdText + QByteArray(6, '\0'));
    // Zero bytes are part of the given text, which already has 32 bytes, so no spaces are added.
    QCOMPARE(send(e, Command::Identification, 0, 0, 255), AnalyzerIdText + QByteArray(6, '\0'));
    e.setIdentificationText("SHORT");
    QCOMPARE(send(e, Command::Identification, 0, 0, 255),
             QByteArray("SHORT") + QByteArray(27, ' '));
    // An empty text does not give a blank reply; it restores the standard identification.
    e.setIdentificationText({});
    QCOMPARE(send(e, Command::Identification, 0, 0, 255), AnalyzerEmulator::identificationReply());
}

void TestEmulator::faultStuckPage() {
    AnalyzerEmulator e;
    e.seed(9);
    // The page is stored after seeding so that it is certainly in use, whatever the seed put
    // there.
    e.storeIndicator(137, indicator(1370));
    e.faults().stuckPage = 137;
    // Clearing page by page, as the PC does, stops at the first 255, 255.
    int stoppedAt = -1;
    for (int p = 0; p < 500; ++p) {
        const QByteArray r = sendPage(e, Command::ClearPage, p);
        QCOMPARE(r.size(), 4);
        // Both bytes must be 255; the loop ends there, with pages 0 to 136 cleared and the later
        // ones untouched.
        if (uint8_t(r[2]) == 255 && uint8_t(r[3]) == 255) {
            stoppedAt = p;
            break;
        }
    }
    QCOMPARE(stoppedAt, 137);
    QCOMPARE(e.page(137).id(), 1370u); // not cleared
    QVERIFY(e.page(136).isFree());
    // The fault belongs to page 137 alone: the next page can be cleared as usual.
    QCOMPARE(sendPage(e, Command::ClearPage, 138).mid(2).toHex(), QByteArray("0000"));
}

void TestEmulator::seedIsDeterministic() {
    AnalyzerEmulator a, b, c;
    a.seed(5);
    // Seeding twice proves that seed() starts afresh; anything left from seed 6 would make the
    // memory differ from `a`.
    b.seed(6);
    b.seed(5); // no trace of the earlier seed
    c.seed(6);
    QCOMPARE(a.memory(), b.memory());
    QVERIFY(a.memory() != c.memory());
}

void TestEmulator::seedIsRealistic_data() {
    QTest::addColumn<quint32>("seed");
    // The list includes 0 and the largest 32-bit value, where a generator is most likely to
    // misbehave, besides small and large ordinary seeds.
    for (quint32 s : {0u, 1u, 42u, 1000u, 123456789u, 0xFFFFFFFFu})
        QTest::addRow("%u", s) << s;
}

void TestEmulator::seedIsRealistic() {
    QFETCH(quint32, seed);
    AnalyzerEmulator e;
    e.seed(seed);
    const QDate lastDay(2012, 10, 30);
    // Years are two digits counted from 2000. An impossible day or month gives an invalid QDate,
    // which the checks below catch.
    auto toQDate = [](RecordDate d) { return QDate(2000 + d.year, d.month, d.day); };

    int used = 0, plates = 0, monoliths = 0, intact = 0, partly = 0, fully = 0;
    QSet<uint32_t> ids;
    for (int n = 0; n < 500; ++n) {
        const AnalyzerPage p = e.page(n);
        // Flag and page contents must agree in both directions: used pages flagged, free pages
        // not.
        QCOMPARE(e.pageFlag(n), !p.isFree());
        if (p.isFree()) {
            // A free page has to be blank in every field, not just have no id.
            QCOMPARE(p, AnalyzerPage());
            continue;
        }
        ++used;
        QVERIFY2(!ids.contains(p.id()), "identification numbers are unique");
        ids.insert(p.id());
        const int count = p.elementCount();
        QVERIFY(count >= 2 && count <= 16);
        const IndicatorRecord r = pageToRecord(p);
        // The two kinds are told apart by their thickness data: a monolithic one has a step above
        // 0, a plate one has an element thickness and a step of 0. The converted record must carry
        // the monolithic mark over.
        if (p.isMonolithic()) {
            ++monoliths;
            QVERIFY(p.thicknessStep() > 0);
            QCOMPARE(int(r.monolithic()), 1);
        } else {
            ++plates;
            QVERIFY(p.elementThickness() > 0);
            QCOMPARE(int(p.thicknessStep()), 0);
        }
        const QDate made = toQDate(p.madeDate());
        const QDate init = toQDate(p.initDate());
        QVERIFY(made.isValid() && init.isValid());
        QVERIFY(made <= init);
        QVERIFY(init <= lastDay);
        // Corrosion dates: a strictly rising run right after the
        // initialisation, all on or before the last day, nothing after the
        // first intact element.
        int corroded = 0;
        QDate prev = init;
        // Set at the first empty date; a later date that is not empty then fails the check, since
        // corrosion may not skip an element.
        bool gap = false;
        for (int k = 1; k <= 15; ++k) {
            const RecordDate d = p.dates(k);
            if (d.isEmpty()) {
                QCOMPARE(d, RecordDate());
                gap = true;
                continue;
            }
            // An indicator with n elements has n - 1 corrosion dates: with 6 elements, dates 1 to
            // 5 may be set and 6 to 15 must be empty.
            QVERIFY2(!gap && k <= count - 1,
                     qPrintable(QStringLiteral("page %1 element %2").arg(n).arg(k)));
            const QDate q = toQDate(d);
            QVERIFY(q.isValid());
            // `prev` begins as the initialisation date, so the first corrosion date must be later
            // than that day and two dates may not be equal.
            QVERIFY(q > prev);
            QVERIFY(q <= lastDay);
            prev = q;
            ++corroded;
        }
        // With 6 elements, 0 dates count as intact, 5 as fully corroded and 1 to 4 as partly. The
        // totals are checked after the loop, so that a seed offers examples of all three.
        if (corroded == 0)
            ++intact;
        else if (corroded == count - 1)
            ++fully;
        else
            ++partly;
        // The last three bytes of a used page, 61 to 63, must stay zero.
        QCOMPARE(p.toByteArray().mid(61).toHex(), QByteArray("000000"));
    }
    QVERIFY(used >= 10);
    // The same number is reached four ways: pages counted here, the stored counter, the flags, and
    // the replies to two commands.
    QCOMPARE(e.usedPageCounter(), used);
    QCOMPARE(e.flaggedPageCount(), used);
    QCOMPARE(counterReply(e), used);
    QCOMPARE(send(e, Command::UsedPages).size(), used * 64);
    QVERIFY(plates > 0 && monoliths > 0);
    QVERIFY(intact > 0 && partly > 0 && fully > 0);
    // A working analyzer's service values.
    QVERIFY(e.serialNumber() > 0);
    QVERIFY(QDate(2000 + e.byte(DeviceMemory::ManufactureYear),
                  e.byte(DeviceMemory::ManufactureMonth), e.byte(DeviceMemory::ManufactureDay))
                .isValid());
    // Stored high byte first: the lower limit 4500 is 17 x 256 + 148.
    const int ref =
        e.byte(DeviceMemory::ReferenceVoltage) * 256 + e.byte(DeviceMemory::ReferenceVoltage + 1);
    QVERIFY(ref >= 4500 && ref <= 5500);
}

void TestEmulator::imageSaveLoad() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("analyzer.img"));
    AnalyzerEmulator a;
    a.seed(77);
    QString error;
    QVERIFY2(a.saveImage(path, &error), qPrintable(error));
    // The file is the bare memory without a header, which is why its size alone can tell a usable
    // image from a wrong one.
    QCOMPARE(QFileInfo(path).size(), qint64(32768));
    AnalyzerEmulator b;
    QVERIFY2(b.loadImage(path, &error), qPrintable(error));
    QCOMPARE(b.memory(), a.memory());
    // The whole-image reply is the memory byte for byte, with no command code in front.
    QCOMPARE(send(b, Command::WholeImage), a.memory());
    // Saving does not create missing directories; it fails and fills in the error text.
    QVERIFY(!a.saveImage(dir.filePath(QStringLiteral("no/such/dir/x.img")), &error));
    QVERIFY(!error.isEmpty());
}

// The sizes lie directly on both sides of 32768, plus an empty file and the size of a database
// image. In the "missing" rows no file is written, and the size serves only the setMemory() check.
void TestEmulator::imageWrongSizeRefused_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("name");
    const QString bad = QStringLiteral("bad.img");
    QTest::newRow("empty") << 0 << true << bad;
    QTest::newRow("one byte short") << 32767 << true << bad;
    QTest::newRow("one byte long") << 32769 << true << bad;
    QTest::newRow("a database file") << 960000 << true << bad;
    QTest::newRow("missing") << 0 << false << bad;
    // The message names the file as it is called, whatever its name holds.
    QTest::newRow("name with %2") << 10 << true << QStringLiteral("bad%2.img");
    // Names with percent signs matter because QString::arg() replaces such markers: if the name
    // were inserted first and another arg() call followed, its %1 or %2 would be taken for a
    // placeholder and the path garbled.
    QTest::newRow("name with %1%3, missing") << 0 << false << QStringLiteral("%1%3.img");
}

void TestEmulator::imageWrongSizeRefused() {
    QFETCH(int, size);
    QFETCH(bool, exists);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, char(0x5A)));
    }
    AnalyzerEmulator e;
    e.seed(3);
    // The emulator is seeded first, so a refused load that had already cleared or overwritten
    // something would be visible.
    const QByteArray before = e.memory();
    QString error;
    QVERIFY(!e.loadImage(path, &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    // The required size is mentioned only when there was a file to measure; a missing file gets a
    // different message.
    if (exists) QVERIFY2(error.contains(QStringLiteral("32768")), qPrintable(error));
    QCOMPARE(e.memory(), before);
    // setMemory() applies the same size rule to bytes handed over directly. The size of 0 in the
    // "missing" rows is wrong here as well.
    QVERIFY(!e.setMemory(QByteArray(size, '\1')));
    QCOMPARE(e.memory(), before);
    // An indicator image is read the same way.
    const QByteArray indicatorBefore = e.indicator().memory();
    QVERIFY(!e.indicator().loadImage(path, &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(e.indicator().memory(), indicatorBefore);
}

// ---- the simulator tool on a pseudo-terminal ----

void TestEmulator::simulatorOnPty_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("paced at the line rate") << QStringList{};
    QTest::newRow("no pacing") << QStringList{QStringLiteral("--no-pacing")};
}

void TestEmulator::simulatorOnPty() {
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("memory.img"));
    const QString link = dir.filePath(QStringLiteral("ttyANALYZER"));
    AnalyzerEmulator source;
    source.seed(2024);
    // Three different bytes, so that a swapped order in the serial number reply would be noticed.
    source.setSerialNumber(0x0A0B0C);
    QVERIFY(source.saveImage(image));

    QProcess sim;
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(simulatorPath(),
              args + QStringList{QStringLiteral("--image"), image, QStringLiteral("--link"), link});
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    // Waits for the tool's first full line. The loop also ends when nothing arrives for 10 seconds
    // or the process exits; the line is then empty and the check below fails with the tool's error
    // output.
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString ptyPath = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY2(ptyPath.startsWith(QLatin1Char('/')),
             qPrintable(ptyPath + sim.readAllStandardError()));
    // The link has to lead to the terminal just announced, since clients are meant to open it
    // under this fixed name.
    QCOMPARE(QFileInfo(link).symLinkTarget(), ptyPath);

    {
        // The inner block closes the client's descriptor before the simulator is told to stop.
        PtyClient pc;
        QVERIFY(pc.open(link));
        QVERIFY(pc.write(request(Command::Identification, 0, 0, 255)));
        QCOMPARE(pc.read(32, 10000, 100), AnalyzerIdText + QByteArray(6, ' '));
        QVERIFY(pc.write(request(Command::SerialNumber)));
        QCOMPARE(pc.read(4, 10000, 100).mid(1).toHex(), QByteArray("0a0b0c"));
        QVERIFY(pc.write(request(Command::WholeImage)));
        QFile f(image);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The long limit is for the paced run, where the 32768 bytes come at the speed of the
        // line.
        const QByteArray got = pc.read(32768, 30000, 100);
        // Checking the size first separates a transfer that was cut short from one with damaged
        // bytes.
        QCOMPARE(got.size(), 32768);
        QVERIFY(got == f.readAll());
    }

    // On Unix this sends SIGTERM. The tool must handle it and leave by itself: the default action
    // would end the process at once, be reported as a crash, and leave the link behind.
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    // isSymLink() looks at the link itself, so a leftover link is found even though the terminal
    // behind it is gone.
    QVERIFY2(!QFileInfo(link).isSymLink(), "the link is removed at exit");
}

// Rows pair a command line option with one request and the exact bytes that must come back. An
// empty expectation means silence.
void TestEmulator::simulatorFaults_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("rq");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("old protocol: 64") << QStringList{QStringLiteral("--old-protocol")}
                                      << request(Command::UsedPageCount) << NotRecognisedReply;
    // Command 29 (0x1d) belongs to the old set too, so it is answered; the id 0 says that page 0
    // is free.
    QTest::newRow("old protocol: 29")
        << QStringList{QStringLiteral("--old-protocol")} << request(Command::PageId)
        << QByteArray::fromHex("1d000000");
    QTest::newRow("no reply") << QStringList{QStringLiteral("--no-reply")}
                              << request(Command::Identification, 0, 0, 255) << QByteArray();
    QTest::newRow("cut after 2") << QStringList{QStringLiteral("--cut-after"), QStringLiteral("2")}
                                 << request(Command::Identification, 0, 0, 255) << QByteArray("CO");
    QTest::newRow("wrong id") << QStringList{QStringLiteral("--wrong-id")}
                              << request(Command::Identification, 0, 0, 255)
                              << QByteArray("CORRODAT FOR MVR V15.02.11      ");
    // 1, 44 is page 300, the one named by the option.
    QTest::newRow("stuck page") << QStringList{QStringLiteral("--stuck-page"),
                                               QStringLiteral("300")}
                                << request(Command::ClearPage, 1, 44)
                                << QByteArray::fromHex("0e00ffff");
    // The expected serial number is worked out by an emulator in this process, called on the spot.
    // This relies on the same seed giving the same memory in the tool.
    QTest::newRow("seed") << QStringList{QStringLiteral("--seed"), QStringLiteral("5")}
                          << request(Command::SerialNumber) << [] {
                                 AnalyzerEmulator e;
                                 e.seed(5);
                                 return e.feed(request(Command::SerialNumber));
                             }();
}

void TestEmulator::simulatorFaults() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, rq);
    // For an empty expectation the test waits for a single byte for 500 ms instead of 10 seconds,
    // as silence is the normal outcome there and a long wait would be spent in full.
    QFETCH(QByteArray, expected);
    QProcess sim;
    sim.start(simulatorPath(), args + QStringList{QStringLiteral("--no-pacing")});
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString ptyPath = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY2(!ptyPath.isEmpty(), sim.readAllStandardError().constData());
    {
        PtyClient pc;
        QVERIFY(pc.open(ptyPath));
        QVERIFY(pc.write(rq));
        // Wait for the expected bytes, then a little more for bytes that
        // must not come.
        QCOMPARE(
            pc.read(expected.isEmpty() ? 1 : expected.size(), expected.isEmpty() ? 500 : 10000, 200)
                .toHex(),
            expected.toHex());
    }
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
}

void TestEmulator::simulatorDropsTornRequest() {
    QProcess sim;
    sim.start(simulatorPath(), {QStringLiteral("--no-pacing")});
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString ptyPath = QString::fromLocal8Bit(sim.readLine()).trimmed();
    {
        PtyClient pc;
        QVERIFY(pc.open(ptyPath));
        // The start of a whole-image request from a program that went away...
        QVERIFY(pc.write(request(Command::WholeImage).left(2)));
        // The simulator can't see where a request ends, so a pause is its sign that a half request
        // was abandoned. This wait has to be longer than the pause it allows.
        QTest::qSleep(400);
        // ...must not swallow the first bytes of the next program's request.
        QVERIFY(pc.write(request(Command::SerialNumber)));
        // If the two old bytes had been kept, 05 00 and 22 00 would have formed a whole-image
        // request and 32768 bytes would have come back. Instead the serial number request is
        // answered on its own: 0x22, then 0, 2, 0.
        QCOMPARE(pc.read(4, 10000, 200).toHex(), QByteArray("22000200"));
    }
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
}

void TestEmulator::simulatorRefusesBadImage() {
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("short.img"));
    QFile f(image);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, '\0'));
    // Closing flushes the buffered bytes, so the tool finds the full 1000 in the file.
    f.close();
    QProcess sim;
    sim.start(simulatorPath(), {QStringLiteral("--image"), image});
    // No terminate() here: the tool has to give up by itself.
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 1);
    QVERIFY(sim.readAllStandardOutput().isEmpty()); // no terminal offered
    QVERIFY(sim.readAllStandardError().contains("32768"));

    QProcess bad;
    // 500 is one past the last page. A bad argument ends with exit code 2, an unusable image with
    // 1, so a script can tell them apart.
    bad.start(simulatorPath(), {QStringLiteral("--stuck-page"), QStringLiteral("500")});
    QVERIFY(bad.waitForFinished(10000));
    QCOMPARE(bad.exitCode(), 2);
}

QTEST_GUILESS_MAIN(TestEmulator)
#include "tst_emulator.moc"
