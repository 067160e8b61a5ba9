// SPDX-License-Identifier: MIT
// The emulator's table of commands against the protocol: one entry per
// command in code order, each one answered with the reply length the
// program's request expects, and the command sets, the programming-mode
// rule and the indicator's unplug count made from the entries' fields.

#include "emulator/analyzeremulator.h"
#include "link/clock.h"

#include <QSet>
#include <QtTest>

#include <algorithm>

namespace {

// The whole refusal, with a first byte of 0 and then 222 three times. It is four bytes long, as
// long as many good replies, so a length check alone cannot tell the two apart.
const QByteArray NotRecognisedBytes = QByteArray::fromHex("00dedede");

struct NamedRequest {
    const char* name;
    Request request;
};

// Every request the program can send, at least one for each command.
QList<NamedRequest> programRequests() {
    // The order matters where a code has several rows: requestBytes() takes the first, so for 69
    // the table tests send "configuration on" and for 49 the read-back, not the probe. Several
    // arguments sit at the top of their range, such as page 499 and buffer byte 63.
    return {
        {"5 whole image", Request::wholeImage()},
        {"8 set correction", Request::setClockCorrection(-200)},
        {"9 set time", Request::setClockTime(23, 59, 59)},
        {"10 set date", Request::setClockDate(12, 2, 29)},
        {"11 correction", Request::clockCorrection()},
        {"12 frequency", Request::clockFrequency()},
        {"13 set frequency", Request::setClockFrequency(3276800)},
        {"14 clear page 499", Request::clearPage(499)},
        {"15 read page 250", Request::readPage(250)},
        {"18 time", Request::clockTime()},
        {"19 date", Request::clockDate()},
        {"20 read byte 32767", Request::readByte(32767)},
        {"21 write byte", Request::writeByte(10, 5)},
        {"22 page buffer byte 63", Request::pageBufferByte(63, 9)},
        {"23 read buffer byte", Request::indicatorReadByte(50)},
        {"24 store page buffer", Request::storePageBuffer(3)},
        {"25 set reference", Request::setReferenceVoltage(4500)},
        {"26 reference", Request::referenceVoltage()},
        {"29 page id", Request::pageId(0)},
        {"33 write serial", Request::writeSerialNumber(512)},
        {"34 serial (search)", Request::serialNumber()},
        {"34 serial (service)", Request::readSerialNumber()},
        {"37 write indicator", Request::writeIndicator()},
        {"38 programming on", Request::enterProgramming()},
        {"39 programming off", Request::leaveProgramming()},
        {"40 indicator present", Request::indicatorPresent()},
        {"41 read indicator", Request::readIndicator()},
        {"42 set virtual rate", Request::setVirtualRate(true)},
        {"43 virtual rate", Request::virtualRate()},
        {"44 set clock display", Request::setClockDisplay(true)},
        {"45 clock display", Request::clockDisplay()},
        {"46 set made", Request::setManufactureDate(12, 3, 5)},
        {"47 made", Request::manufactureDate()},
        {"48 transfer byte", Request::transferByte(1, 2)},
        {"49 transfer read-back", Request::transferReadBack(1, 2)},
        {"49 probe", Request::transferProbe()},
        {"54 transfer to indicator", Request::transferToIndicator()},
        {"59 indicator byte", Request::indicatorByte(63)},
        {"60 version", Request::version()},
        {"61 before marking free", Request::beforeMarkFree()},
        {"62 before marking used", Request::beforeMarkUsed()},
        {"63 pages cleared", Request::pagesCleared()},
        {"64 used page count", Request::usedPageCount()},
        {"65 mark page", Request::markPage(200, true)},
        {"67 used pages", Request::usedPages(3)},
        {"68 occupancy table", Request::occupancyTable()},
        {"69 configuration on", Request::enterConfiguration()},
        {"69 configuration off", Request::leaveConfiguration()},
        {"69 adapter test", Request::adapterTest()},
        {"69 device version", Request::servicingDeviceVersion()},
        {"69 device type", Request::servicingDeviceType()},
        {"69 read parameter", Request::readDeviceParameter(1)},
        {"69 write parameter", Request::writeDeviceParameter(13, 1)},
        {"70 indicator chip", Request::indicatorChip()},
        {"71 write delay", Request::writeDelay()},
        {"72 memory chip", Request::setMemoryChip(MemoryChip::At24256)},
        {"75 battery", Request::batteryVoltage()},
        {"255 identification", Request::identification()},
    };
}

AnalyzerPage usedPage(uint32_t id) {
    AnalyzerPage p;
    p.setId(id);
    p.setElementCount(6);
    p.setElementThickness(100);
    return p;
}

// An analyzer that takes every request: three used pages, an indicator on
// its cable, the servicing device behind its adapter.
void makeReady(AnalyzerEmulator& e) {
    // Three pages are stored, as many as Request::usedPages(3) is told. They lie at the first, a
    // middle and a high position, so the requests to read page 250 and to clear page 499 meet
    // stored pages.
    e.storeIndicator(0, usedPage(1));
    e.storeIndicator(250, usedPage(2));
    e.storeIndicator(499, usedPage(3));
    // The unplug test depends on this: after a command that is not indicator traffic it expects
    // connected() to be still true.
    e.indicator().setConnected(true);
}

// The first of the program's requests of this command.
QByteArray requestBytes(uint8_t code) {
    for (const NamedRequest& r : programRequests())
        if (commandCode(r.request.command) == code) return r.request.toByteArray();
    // A code without a request still gets four bytes to send, its code and three zeros. The table
    // tests then go on, and everyCommandHasAProgramRequest() is the one that reports the gap.
    QByteArray r(4, '\0');
    r[0] = char(code);
    return r;
}

} // namespace

class TestEmulatorCommands : public QObject {
    Q_OBJECT
private slots:
    void oneEntryPerCommandInCodeOrder();
    void everyCommandHasAProgramRequest();
    void replyLengthsAgreeWithRequests_data();
    void replyLengthsAgreeWithRequests();
    void commandSetsComeFromTable_data();
    void commandSetsComeFromTable();
    void programmingModeAndUnplugFollowTraits_data();
    void programmingModeAndUnplugFollowTraits();
};

void TestEmulatorCommands::oneEntryPerCommandInCodeOrder() {
    const QList<EmulatedCommand>& table = AnalyzerEmulator::commands();
    QVERIFY(!table.isEmpty());
    // Starting below zero lets any first code pass. The comparison is strict, so a duplicate entry
    // fails just like one out of order.
    int previous = -1;
    for (const EmulatedCommand& c : table) {
        const int code = commandCode(c.command);
        QVERIFY2(code > previous,
                 qPrintable(QStringLiteral("%1 after %2").arg(code).arg(previous)));
        previous = code;
        // Addresses are compared, not contents: the lookup has to return the table's own entry.
        // The loop variable is a reference for that reason, as the address of a copy would differ.
        QCOMPARE(AnalyzerEmulator::command(uint8_t(code)), &c);
        QVERIFY2(c.answer != nullptr, qPrintable(QString::number(code)));
    }
    // Codes without an entry have no handler: 66 was never a command.
    QCOMPARE(AnalyzerEmulator::command(66), nullptr);
    QCOMPARE(AnalyzerEmulator::command(0), nullptr);
}

void TestEmulatorCommands::everyCommandHasAProgramRequest() {
    // Sets count a code once however many requests use it; 69 has seven rows and gives one member.
    // The two differences below then catch a gap on either side.
    QSet<int> requested;
    for (const NamedRequest& r : programRequests())
        requested.insert(commandCode(r.request.command));
    QSet<int> answered;
    for (const EmulatedCommand& c : AnalyzerEmulator::commands())
        answered.insert(commandCode(c.command));
    QList<int> unanswered = (requested - answered).values();
    QList<int> neverSent = (answered - requested).values();
    // A QSet has no fixed order, so the lists are sorted to make a failure read the same in each
    // run.
    std::sort(unanswered.begin(), unanswered.end());
    std::sort(neverSent.begin(), neverSent.end());
    QCOMPARE(unanswered, QList<int>());
    QCOMPARE(neverSent, QList<int>());
}

void TestEmulatorCommands::replyLengthsAgreeWithRequests_data() {
    QTest::addColumn<Request>("rq");
    for (const NamedRequest& r : programRequests())
        QTest::newRow(r.name) << r.request;
}

void TestEmulatorCommands::replyLengthsAgreeWithRequests() {
    QFETCH(Request, rq);
    const EmulatedCommand* entry = AnalyzerEmulator::command(commandCode(rq.command));
    QVERIFY(entry);
    // An entry marked PagesReply has no fixed length, so here the request's length need only be a
    // whole number of pages. The exact length is still checked below, against the reply itself.
    if (entry->replyLength == EmulatedCommand::PagesReply)
        QCOMPARE(rq.replyLength % DeviceMemory::PageSize, 0);
    else
        QCOMPARE(entry->replyLength, rq.replyLength);

    // Each row gets a new emulator, so a request that clears a page or changes a mode cannot
    // affect the next row.
    AnalyzerEmulator e;
    makeReady(e);
    const QByteArray reply = e.feed(rq.toByteArray());
    QCOMPARE(reply.size(), rq.replyLength);
    QVERIFY2(reply != NotRecognisedBytes, qPrintable(reply.toHex()));
}

void TestEmulatorCommands::commandSetsComeFromTable_data() {
    QTest::addColumn<int>("set");
    QTest::addColumn<QList<int>>("codes");
    // The commands an analyzer with the old command set, or with the older
    // indicator transfer, does not know.
    QList<int> newSet;
    // Leaves 60 to 65, 67 to 69, 71, 72 and 75. Command 70 has an entry in the table but does not
    // belong to this set. The codes must be ascending, because the test compares the lists in
    // order.
    for (int c = 60; c <= 75; ++c)
        if (c != 66 && c != 70 && c != 73 && c != 74) newSet << c;
    QTest::newRow("new command set") << int(CommandSet::New) << newSet;
    QTest::newRow("newer transfer") << int(CommandSet::NewTransfer) << QList<int>{48, 49, 54, 59};
}

void TestEmulatorCommands::commandSetsComeFromTable() {
    QFETCH(int, set);
    QFETCH(QList<int>, codes);
    const CommandSet commandSet = CommandSet(set);
    QList<int> listed;
    for (const uint8_t c : AnalyzerEmulator::commandCodes(commandSet))
        listed << c;
    QCOMPARE(listed, codes);

    // The analyzer without the set refuses exactly these, which the one
    // with it answers, and answers everything else as that one does.
    for (const EmulatedCommand& c : AnalyzerEmulator::commands()) {
        const uint8_t code = commandCode(c.command);
        const QByteArray rq = requestBytes(code);
        // One clock serves both emulators, since replies that carry the time could differ with a
        // clock each. It is declared before them and so destroyed after them, which keeps the
        // pointer they were given valid.
        VirtualClock clock; // both clocks read the same
        AnalyzerEmulator with;
        makeReady(with);
        with.setClock(&clock);
        AnalyzerEmulator without;
        makeReady(without);
        without.setClock(&clock);
        if (commandSet == CommandSet::New)
            without.setOldCommandSet(true);
        else
            without.setOldTransferSet(true);
        // Each emulator is fed this one request from the same starting state, so a difference in
        // the replies comes from the command set alone.
        const QByteArray known = with.feed(rq);
        const QByteArray reply = without.feed(rq);
        if (codes.contains(code)) {
            QVERIFY2(reply == NotRecognisedBytes, qPrintable(QString::number(code)));
            // Without this check a command that both emulators refuse, for instance because
            // makeReady() left something out, would pass as belonging to the set.
            QVERIFY2(known != NotRecognisedBytes, qPrintable(QString::number(code)));
        } else {
            QVERIFY2(reply == known, qPrintable(QString::number(code)));
        }
        QCOMPARE(AnalyzerEmulator::isNewCommand(code), c.set == CommandSet::New);
    }
}

void TestEmulatorCommands::programmingModeAndUnplugFollowTraits_data() {
    QTest::addColumn<QList<int>>("needMode");
    QTest::addColumn<QList<int>>("indicatorTraffic");
    // Commands 22, 38 and 39 are in the second list only: they count as indicator traffic but are
    // answered outside programming mode. 38 has to be, as it is the command that enters the mode.
    QTest::newRow("indicator commands")
        << QList<int>{23, 37, 40, 41, 48, 49, 54, 59, 70}
        << QList<int>{22, 23, 37, 38, 39, 40, 41, 48, 49, 54, 59, 70};
}

void TestEmulatorCommands::programmingModeAndUnplugFollowTraits() {
    QFETCH(QList<int>, needMode);
    QFETCH(QList<int>, indicatorTraffic);
    for (const EmulatedCommand& c : AnalyzerEmulator::commands()) {
        const uint8_t code = commandCode(c.command);
        const QByteArray rq = requestBytes(code);
        QCOMPARE(c.has(CommandTrait::NeedsProgrammingMode), needMode.contains(code));
        QCOMPARE(c.has(CommandTrait::IndicatorTraffic), indicatorTraffic.contains(code));

        // Outside programming mode, enforcing the modes refuses these and
        // changes nothing for the others.
        VirtualClock clock; // both clocks read the same
        AnalyzerEmulator free;
        makeReady(free);
        free.setClock(&clock);
        // Both emulators are outside programming mode, as neither has been sent 38, and they
        // differ only in whether the modes are enforced.
        AnalyzerEmulator enforced;
        makeReady(enforced);
        enforced.setClock(&clock);
        enforced.setModesEnforced(true);
        const QByteArray reply = enforced.feed(rq);
        if (needMode.contains(code))
            QVERIFY2(reply == NotRecognisedBytes, qPrintable(QString::number(code)));
        else
            QVERIFY2(reply == free.feed(rq), qPrintable(QString::number(code)));

        // The indicator's last request before it is unplugged: only
        // indicator traffic uses it up.
        AnalyzerEmulator unplugging;
        makeReady(unplugging);
        // With 0 requests left, the next one that counts pulls the indicator out. With 1 left, it
        // would take a second one.
        unplugging.indicator().setUnplugAfter(0);
        unplugging.feed(rq);
        // The two sides must be opposites. For 22, which is traffic, connected() is false and the
        // list contains it; for 18 connected() stays true and the list does not.
        QVERIFY2(unplugging.indicator().connected() != indicatorTraffic.contains(code),
                 qPrintable(QString::number(code)));
    }
}

// No display is needed, as this main makes a QCoreApplication. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEmulatorCommands)
#include "tst_emulatorcommands.moc"
