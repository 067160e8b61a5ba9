// SPDX-License-Identifier: MIT
// The memory map: placing the packed used pages by the occupancy flags,
// the page states and the list, and the load from the emulator with both
// command sets, whole or not at all.
#include "analyzerrig_helper.h"

#include "analyzer/memorymap.h"

#include <QtTest>

using namespace memorymap;

namespace {

// Joins one 64-byte page per id, in list order, with nothing between them and no page numbers.
// Where each page belongs must therefore come from the flags.
QByteArray packedPages(const QList<uint32_t>& ids) {
    QByteArray packed;
    for (uint32_t id : ids)
        packed += indicatorPage(id, 6, 0).toByteArray();
    return packed;
}

// One byte per page, 1 for used and 0 for not. Page numbers must stay within 0 to 499, since they
// index the array directly.
QByteArray flagsFor(const QList<int>& pages) {
    QByteArray flags(DeviceMemory::PageCount, '\0');
    for (int p : pages)
        flags[p] = 1;
    return flags;
}

// Pages 0 (intact), 5 (corroded) and 499 (intact) hold indicators.
void storeThree(AnalyzerRig& rig) {
    rig.store(0, indicatorPage(100, 6, 0));
    rig.store(5, indicatorPage(205, 6, 2));
    rig.store(499, indicatorPage(999, 6, 0));
}

} // namespace

// Each case builds its own map, and its own rig where it loads, so no analyzer state carries over
// between them.
class TestMemoryMap : public QObject {
    Q_OBJECT
private slots:
    void placesPages_data();
    void placesPages();
    void statesAndList();
    void loadsNewCommandSet();
    void loadsWholeImage_data();
    void loadsWholeImage();
    void noRecords();
    void failedLoadKeepsPages_data();
    void failedLoadKeepsPages();
};

void TestMemoryMap::placesPages_data() {
    QTest::addColumn<QList<int>>("flagged");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("packedCount");
    QTest::addColumn<QList<int>>("expectedPages"); // page of packed entry i
    QTest::newRow("as flagged") << QList<int>{3, 10, 20} << 3 << 3 << QList<int>{3, 10, 20};
    // With three flags but a count of 2, the count wins: pages 3 and 10 are filled and flagged
    // page 20 stays empty.
    QTest::newRow("count below flags") << QList<int>{3, 10, 20} << 2 << 2 << QList<int>{3, 10};
    // More pages reported than flags set: placement ends after page 499.
    QTest::newRow("count above flags") << QList<int>{7, 499} << 5 << 5 << QList<int>{7, 499};
    QTest::newRow("none") << QList<int>{} << 0 << 0 << QList<int>{};
}

void TestMemoryMap::placesPages() {
    QFETCH(QList<int>, flagged);
    QFETCH(int, count);
    QFETCH(int, packedCount);
    QFETCH(QList<int>, expectedPages);
    QList<uint32_t> ids;
    // Packed entry i gets number 1000 + i, so a number found on a page tells which entry landed
    // there. In the first row, 1001 must be on page 10, the second flagged page.
    for (int i = 0; i < packedCount; ++i)
        ids << uint32_t(1000 + i);
    const QByteArray image = placePages(flagsFor(flagged), packedPages(ids), count);
    // The image keeps its full size however few pages were placed.
    QCOMPARE(image.size(), RecordAreaSize);
    MemoryMap map;
    map.setPages(image);
    QCOMPARE(map.listPages(), expectedPages);
    // Bounded by the expected pages, not by ids: in the row with count 5 and two flags, ids 1002
    // to 1004 have no page to go to.
    for (int i = 0; i < expectedPages.size(); ++i)
        QCOMPARE(map.id(expectedPages[i]), ids[i]);
}

void TestMemoryMap::statesAndList() {
    QByteArray image(RecordAreaSize, '\0');
    // Page n starts at byte n * 64, so page 2 fills bytes 128 to 191.
    image.replace(2 * 64, 64, indicatorPage(22, 6, 0).toByteArray());
    image.replace(9 * 64, 64, indicatorPage(99, 6, 1).toByteArray());
    MemoryMap map;
    // A map that was never given pages already answers, with Free.
    QCOMPARE(map.state(2), PageState::Free);
    map.setPages(image);
    QCOMPARE(map.state(0), PageState::Free);
    QCOMPARE(map.state(2), PageState::Intact);
    QCOMPARE(map.state(9), PageState::Corroded);
    QCOMPARE(map.listIds(), (QList<uint32_t>{22, 99}));
    // Numbers just outside the range, 500 and -1, give the answers of an empty page and not an
    // out-of-range read.
    QCOMPARE(map.id(500), 0u);
    QCOMPARE(map.state(-1), PageState::Free);
}

void TestMemoryMap::loadsNewCommandSet() {
    AnalyzerRig rig;
    storeThree(rig);
    const std::optional<QByteArray> pages = loadPages(rig.ex, rig.op);
    QVERIFY(pages);
    MemoryMap map;
    map.setPages(*pages);
    QCOMPARE(map.listIds(), (QList<uint32_t>{100, 205, 999}));
    QCOMPARE(map.listPages(), (QList<int>{0, 5, 499}));
    QCOMPARE(map.state(5), PageState::Corroded);
    QCOMPARE(map.state(499), PageState::Intact);
    // The exchange finds the analyzer first.
    QCOMPARE(rig.commands(),
             (QList<Command>{Command::Identification, Command::Version, Command::UsedPageCount,
                             Command::OccupancyTable, Command::UsedPageCount, Command::UsedPages}));
    QVERIFY(rig.op.messages.isEmpty());
    // A finished load leaves no progress behind: the mode is back at 0 and the last step shown is
    // 0.
    QCOMPARE(rig.ex.progressMode(), 0);
    QCOMPARE(rig.op.progressSteps.last().first, 0);
}

// Two independent ways into the whole-image load: the analyzer only knows the old commands, or it
// knows the new ones but the exchange was told to use the old protocol.
void TestMemoryMap::loadsWholeImage_data() {
    QTest::addColumn<bool>("oldAnalyzer");
    QTest::addColumn<bool>("oldProtocolChosen");
    QTest::newRow("old analyzer") << true << false;
    QTest::newRow("old protocol chosen") << false << true;
}

void TestMemoryMap::loadsWholeImage() {
    QFETCH(bool, oldAnalyzer);
    QFETCH(bool, oldProtocolChosen);
    AnalyzerRig rig;
    storeThree(rig);
    rig.emu.setOldCommandSet(oldAnalyzer);
    rig.ex.setOldProtocol(oldProtocolChosen);
    const std::optional<QByteArray> pages = loadPages(rig.ex, rig.op);
    QVERIFY(pages);
    MemoryMap map;
    map.setPages(*pages);
    QCOMPARE(map.listIds(), (QList<uint32_t>{100, 205, 999}));
    QCOMPARE(rig.sent(Command::WholeImage).size(), 1);
    QVERIFY(rig.sent(Command::UsedPages).isEmpty());
    // The progress may end on the total or one past it; both are accepted. The step after that
    // must return to 0 with the total unchanged.
    QVERIFY(rig.op.progressSteps.contains(qMakePair(32768, 32767)) ||
            rig.op.progressSteps.contains(qMakePair(32767, 32767)));
    QCOMPARE(rig.op.progressSteps.last(), qMakePair(0, 32767));
}

// An empty analyzer is a successful load with every page free, not a failure. The used pages are
// not requested when there are none.
void TestMemoryMap::noRecords() {
    AnalyzerRig rig;
    const std::optional<QByteArray> pages = loadPages(rig.ex, rig.op);
    QVERIFY(pages);
    MemoryMap map;
    map.setPages(*pages);
    QVERIFY(map.listPages().isEmpty());
    for (int s = 0; s < DeviceMemory::PageCount; ++s)
        QCOMPARE(map.state(s), PageState::Free);
    QVERIFY(rig.sent(Command::UsedPages).isEmpty());
}

void TestMemoryMap::failedLoadKeepsPages_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("cut");      // the reply cut short instead of missing
    QTest::addColumn<int>("shownCode"); // the code the error dialog shows
    QTest::newRow("64 silent") << int(Command::UsedPageCount) << false << 6;
    QTest::newRow("68 silent") << int(Command::OccupancyTable) << false << 6;
    QTest::newRow("67 silent") << int(Command::UsedPages) << false << 6;
    QTest::newRow("67 cut") << int(Command::UsedPages) << true << 6;
    // A silent version command fails the load; it is not taken as the sign of an old analyzer that
    // would lead to the whole-image command.
    QTest::newRow("60 silent") << int(Command::Version) << false << 6;
}

void TestMemoryMap::failedLoadKeepsPages() {
    QFETCH(int, command);
    QFETCH(bool, cut);
    QFETCH(int, shownCode);
    AnalyzerRig rig;
    storeThree(rig);
    MemoryMap map;
    std::optional<QByteArray> pages = loadPages(rig.ex, rig.op);
    QVERIFY(pages);
    map.setPages(*pages);

    // The analyzer changes, and the next load fails halfway.
    rig.store(7, indicatorPage(777, 6, 0));
    const auto code = uint8_t(command);
    // Starts at 0 after the good load, so only the failing load is counted. That load asks for the
    // count twice, before and after the occupancy table, and the used pages follow the second.
    int counts = 0;
    if (cut) // the reply to 67, after the second count of the load
        rig.drop = [&rig, &counts](const AnalyzerEmulator::Request& r) {
            // The && order matters: the counter moves only on count requests. Arming the cut here
            // leaves the next long reply, the used pages, to be hit; four pages take 256 bytes,
            // well over the 100 let through.
            if (r[0] == commandCode(Command::UsedPageCount) && ++counts == 2)
                rig.emu.faults().cutAfter = 100;
            return false;
        };
    else
        rig.drop = [code](const AnalyzerEmulator::Request& r) { return r[0] == code; };
    // Clears only the list, not the stored pages, which is why the list is empty below while page
    // 5 still answers.
    map.clearList();
    pages = loadPages(rig.ex, rig.op);
    QVERIFY(!pages);
    // One request from each load, which shows that the cut run really got as far as the used
    // pages.
    if (cut) QCOMPARE(rig.sent(Command::UsedPages).size(), 2);
    QCOMPARE(rig.op.messages.size(), 1);
    QCOMPARE(rig.op.messages[0].kind, int(msg::Error));
    QCOMPARE(rig.op.messages[0].suffix, QString::number(shownCode));
    QVERIFY(map.listPages().isEmpty());
    // Page 5 keeps its number from the first load, and 777, stored since, must not appear on page
    // 7: a failed load hands over nothing, not even a part.
    QCOMPARE(map.id(5), 205u);
    QCOMPARE(map.id(7), 0u);
    // The error was shown once in the dialog and must not linger in the shared state, nor may the
    // exchange stay busy.
    QCOMPARE(rig.state.errors.lastError, 0);
    QVERIFY(!rig.ex.busy());
}

QTEST_GUILESS_MAIN(TestMemoryMap)
#include "tst_memorymap.moc"
