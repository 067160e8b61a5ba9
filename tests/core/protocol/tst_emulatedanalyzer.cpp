// SPDX-License-Identifier: MIT
// The exchange and the page reads against the analyzer emulator in process
// (virtual clock, line-rate pacing), and the program's demo port.
#include "analyzer/analyzerops.h"
#include "analyzer/pagereads.h"
#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "fakeanalyzer_helper.h"
#include "link/emulatedlink.h"
#include "link/portrouter.h"
#include "protocol/exchange.h"
#include "scriptedoperator.h"
#include "session/analyzerconnection.h"

#include <QtTest>

namespace {
// Puts an exchange, driver and router on top of one emulated port, COM3, all sharing one virtual
// clock. Bytes written to the link go to the emulator's feed(), and what that returns is the
// reply. The port starts closed, so the first command sent also has to find and identify the
// analyzer.
struct EmuRig {
    // The link, driver and exchange are built from other members, so they must stay declared after
    // them: members are constructed in declaration order, whatever the order of this list. The
    // lambda holds this, which ties the link to this one rig object.
    explicit EmuRig(bool realTime = true)
        : link(QStringLiteral("COM3"), clock, [this](const QByteArray& b) { return emu.feed(b); }),
          driver(router, clock, errors), ex(driver) {
        attachOperator(ex, op);
        link.setRealTime(realTime);
        router.addLink(&link);
        emu.seed(7);
        ex.setLastPort(QStringLiteral("COM3"));
    }
    // Copies n bytes from the start of the reply buffer without checking how many were received; n
    // must not exceed Exchange::RxBufSize.
    QByteArray rx(int n) const { return QByteArray(reinterpret_cast<const char*>(ex.reply()), n); }

    VirtualClock clock;
    ErrorState errors;
    ScriptedOperator op;
    AnalyzerEmulator emu;
    EmulatedLink link;
    PortRouter router;
    SerialDriver driver;
    Exchange ex;
};

// Builds the expected reply to a used-pages read: the flagged pages in ascending order, joined
// without gaps or page numbers.
QByteArray packedUsedPages(const AnalyzerEmulator& emu) {
    QByteArray out;
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        if (emu.pageFlag(p)) out += emu.page(p).toByteArray();
    return out;
}
} // namespace

class TestEmulatedAnalyzer : public QObject {
    Q_OBJECT
private slots:
    void identification_data();
    void identification();
    void unknownCommand();
    void oldCommandSet();
    void wholeImageMatchesMemory();
    void usedPagesMatchMemory();
    void cutReplyGivesCode6();
    void findPageById();
    void demoPort();
};

void TestEmulatedAnalyzer::identification_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("six spaces") << QByteArray("CORRODAT FOR MVR V16.10.01      ") << true;
    // The zeros are added with an explicit count because a string literal would end at the first
    // zero byte: 26 characters plus 6 make the same 32 bytes as the row above.
    QTest::newRow("six zero bytes")
        << QByteArray("CORRODAT FOR MVR V16.10.01") + QByteArray(6, '\0') << false;
}

void TestEmulatedAnalyzer::identification() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    EmuRig rig;
    rig.emu.setIdentificationText(text);
    QCOMPARE(rig.ex.send(Request::serialNumber()), accepted);
    if (accepted) {
        QCOMPARE(rig.ex.replyValue24(), rig.emu.serialNumber());
    } else {
        // A wrong identification fails the search for a port, so the code is 86 rather than the 6
        // of a reply that breaks off.
        QCOMPARE(rig.errors.lastError, 86);
        QVERIFY(!rig.driver.portOpen);
    }
}

void TestEmulatedAnalyzer::unknownCommand() {
    EmuRig rig;
    QVERIFY(rig.ex.send(unknownCommandRequest()));
    QCOMPARE(rig.rx(4), QByteArray::fromHex("00dedede"));
    QVERIFY(!analyzerops::commandKnown(rig.ex, rig.op));
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Команда анализатором не опознана!")});
    // commandKnown() judges the latest reply, so a command the analyzer does know must replace the
    // 00 DE DE DE before it is asked again.
    QVERIFY(rig.ex.send(Request::version()));
    QVERIFY(analyzerops::commandKnown(rig.ex, rig.op));
}

void TestEmulatedAnalyzer::oldCommandSet() {
    EmuRig rig;
    rig.emu.setOldCommandSet(true);
    QVERIFY(!rig.ex.useNewProtocol());
    QCOMPARE(rig.errors.lastError, 0);
    rig.emu.setOldCommandSet(false);
    QVERIFY(rig.ex.useNewProtocol());
}

void TestEmulatedAnalyzer::wholeImageMatchesMemory() {
    EmuRig rig;
    // Connects first, so that the time measured below holds the image read and not the search for
    // the port.
    QVERIFY(rig.ex.send(Request::serialNumber()));
    const qint64 start = rig.clock.now();
    QVERIFY(readWholeImage(rig.ex));
    QCOMPARE(rig.rx(DeviceMemory::ImageSize), rig.emu.memory());
    // At 5760 bytes/s the image takes about 5.7 s of line time.
    QVERIFY(rig.clock.now() - start >=
            DeviceMemory::ImageSize * 1000 / EmulatedLink::LineBytesPerSecond);
}

void TestEmulatedAnalyzer::usedPagesMatchMemory() {
    EmuRig rig;
    const QByteArray expected = packedUsedPages(rig.emu);
    QVERIFY(!expected.isEmpty());
    // A page is 64 bytes, so this holds only while the emulator's counter agrees with its page
    // flags.
    QCOMPARE(rig.emu.usedPageCounter() * 64, expected.size());
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QVERIFY(readUsedPages(rig.ex, rig.op));
    QCOMPARE(rig.rx(expected.size()), expected);
    // The buffer behind the last used page must be zero, with nothing left there from earlier
    // replies.
    QCOMPARE(rig.rx(Exchange::RxBufSize).mid(expected.size()),
             QByteArray(Exchange::RxBufSize - expected.size(), '\0'));

    // An analyzer with no used pages: no command 67.
    rig.emu.clearPages();
    // Drops the requests of the first read, which did include command 67, so the loop sees only
    // those of the second.
    rig.emu.clearRequests();
    QVERIFY(readUsedPages(rig.ex, rig.op));
    for (const auto& rq : rig.emu.requests())
        QVERIFY(Command(rq[0]) != Command::UsedPages);
}

void TestEmulatedAnalyzer::cutReplyGivesCode6() {
    EmuRig rig;
    QVERIFY(rig.ex.send(Request::serialNumber()));
    // Set after connecting, so the cut falls in the image reply and not in the identification or
    // serial number.
    rig.emu.faults().cutAfter = 1000;
    QVERIFY(!readWholeImage(rig.ex));
    QCOMPARE(rig.errors.lastError, 6);
    QVERIFY(!rig.driver.portOpen);
    QVERIFY(rig.ex.devicePort().isEmpty());
}

void TestEmulatedAnalyzer::findPageById() {
    // Line pacing is off here, as only the page found matters and not the time taken.
    EmuRig rig(false);
    int used = -1;
    int firstFree = -1;
    for (int p = 0; p < DeviceMemory::PageCount; ++p) {
        // Starting above page 3 makes the search pass over at least four pages before its match,
        // so a result that is simply the start of the range would fail.
        if (rig.emu.page(p).id() != 0 && used < 0 && p > 3) used = p;
        if (rig.emu.page(p).id() == 0 && firstFree < 0) firstFree = p;
    }
    QVERIFY(used > 0);
    QVERIFY(firstFree >= 0);
    // The leading :: is required: inside this method the plain name means the test method itself,
    // which hides the function under test.
    QCOMPARE(::findPageById(rig.ex, rig.emu.page(used).id(), 0, 499), std::optional<int>(used));
    // Identifier 0 marks a free page, so looking for it must give the lowest free one.
    QCOMPARE(::findPageById(rig.ex, 0, 0, 499), std::optional<int>(firstFree));
}

void TestEmulatedAnalyzer::demoPort() {
    // The program's own stack with --demo: the port is listed after the
    // system's ports and answers like an analyzer (real clock, line rate).
    ErrorState errors;
    ScriptedOperator op;
    AnalyzerConnection::Options options;
    options.demo = true;
    AnalyzerConnection link(errors, op, options);
    const QStringList ports = link.driver().knownPorts;
    QCOMPARE(ports.last(), QStringLiteral("DEMO"));
    QVERIFY(link.demoAnalyzer());
    // The last port is tried first, so the test reaches DEMO without opening the machine's own
    // serial ports.
    link.exchange().setLastPort(QStringLiteral("DEMO"));
    QVERIFY(link.exchange().send(Request::serialNumber()));
    QCOMPARE(link.exchange().devicePort(), QStringLiteral("DEMO"));
    QCOMPARE(link.exchange().replyValue24(), link.demoAnalyzer()->serialNumber());
    QVERIFY(link.exchange().supportsNewCommands());

    AnalyzerConnection plain(errors, op, AnalyzerConnection::Options{});
    QVERIFY(!plain.driver().knownPorts.contains(QStringLiteral("DEMO")));
    QVERIFY(!plain.demoAnalyzer());
}

QTEST_GUILESS_MAIN(TestEmulatedAnalyzer)
#include "tst_emulatedanalyzer.moc"
