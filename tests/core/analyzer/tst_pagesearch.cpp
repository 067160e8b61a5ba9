// SPDX-License-Identifier: MIT
// The searches by identification number with the pages' numbers read from
// the used pages (64, 68, 67) against the same searches page by page
// (command 29), on the emulator and the virtual clock: the read/delete
// window's search (which corrodat-cli find runs), the write-back of a record
// (its search for the indicator, then for a free page) and the write-back of
// a download's dates. Each case runs twice on the same memory, once with the
// used pages and once with the old protocol chosen (page by page), and both
// must end alike: the same page, the same texts and progress, the same
// analyzer memory, error, port and exchange state.
#include "analyzerrig_helper.h"

#include "analyzer/writeback.h"
#include "programming/pageview.h"

#include <QtTest>

#include <memory>

namespace {

enum class Operation { Search, WriteBack, UpdateDates };
enum class Fault { None, CutReply, Cancel };

// Pages 0..9, 11..260 and 499 hold indicators 1000 + page; page 10 is the
// first free one.
constexpr int FirstFreePage = 10;
uint32_t idOf(int page) {
    return 1000 + uint32_t(page);
}

void fillMemory(AnalyzerRig& rig) {
    for (int p = 0; p <= 260; ++p)
        if (p != FirstFreePage) rig.store(p, indicatorPage(idOf(p), 8, p % 3));
    rig.store(499, indicatorPage(idOf(499), 6, 1));
}

// The record the write-backs take: indicator `id` with dates the analyzer
// does not have.
IndicatorRecord databaseRecord(uint32_t id) {
    IndicatorRecord r = pageToRecord(indicatorPage(id, 12, 6, 9));
    r.setNote(QStringLiteral("запись из базы"));
    return r;
}

struct Outcome {
    int result = -100;
    QStringList statuses;
    QStringList messages; // kind, buttons and text of each
    QList<QPair<int, int>> progress;
    int lastError = -1;
    bool busy = true;
    bool portOpen = false;
    int progressMode = -1;
    QByteArray memory;
    QString field;
    int shownPage = -2;
    QString shownNumber;
};

struct Run {
    std::unique_ptr<AnalyzerRig> rig = std::make_unique<AnalyzerRig>();
    Outcome outcome;
};

Run runCase(Operation operation, uint32_t id, bool oldAnalyzer, Fault fault, bool pageByPage) {
    Run run;
    AnalyzerRig& rig = *run.rig;
    fillMemory(rig);
    rig.emu.setOldCommandSet(oldAnalyzer);
    rig.ex.setOldProtocol(pageByPage);
    // The faults fall on the first request that carries page numbers.
    const Command numbers = pageByPage || oldAnalyzer ? Command::PageId : Command::UsedPages;
    if (fault == Fault::CutReply) {
        bool cut = false;
        rig.reshape = [numbers, cut](const AnalyzerEmulator::Request& r,
                                     QByteArray& reply) mutable {
            if (cut || Command(r[0]) != numbers) return;
            cut = true;
            reply = reply.left(reply.size() / 2);
        };
    } else if (fault == Fault::Cancel) {
        rig.cancelAfter(numbers, 1, 1);
    }

    Outcome& o = run.outcome;
    rig.state.db.slot(7) = databaseRecord(id);
    switch (operation) {
    case Operation::Search: {
        rig.op.inputs = {QString::number(id)};
        QString field = QStringLiteral("3");
        pageview::PageView view;
        o.result = pageview::searchById(rig.ex, rig.op, field, view).value_or(-1);
        o.field = field;
        o.shownPage = view.shownPage;
        o.shownNumber = view.number;
        break;
    }
    case Operation::WriteBack:
        rig.op.answers = {msg::ResOk, msg::ResOk}; // "already there", "update?"
        rig.state.table.currentRecord = 7;
        menuWriteRecord(rig.state, rig.ex, rig.op);
        o.result = rig.op.lastStatus() == QStringLiteral("Завершено");
        break;
    case Operation::UpdateDates:
        o.result = updateDevicePage(rig.state.db, 7, rig.ex, rig.op);
        break;
    }
    o.statuses = rig.op.statuses;
    for (const ShownMessage& m : rig.op.messages)
        o.messages << QStringLiteral("%1 %2 %3").arg(m.kind).arg(m.buttons).arg(m.text);
    o.progress = rig.op.progressSteps;
    o.lastError = rig.state.errors.lastError;
    o.busy = rig.ex.busy();
    o.portOpen = rig.driver.portOpen;
    o.progressMode = rig.ex.progressMode();
    o.memory = rig.emu.memory();
    return run;
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Fault)

class TestPageSearch : public QObject {
    Q_OBJECT
private slots:
    void usedPagesAsPageByPage_data();
    void usedPagesAsPageByPage();
    void writeBackDoesNotTakeAnUnmarkedPage();
    void countAboveThePagesIsSearchedPageByPage();
};

void TestPageSearch::usedPagesAsPageByPage_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<uint>("id");
    QTest::addColumn<bool>("oldAnalyzer");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("expected"); // the page found (search), written (write-backs)
    const struct {
        Operation operation;
        const char* name;
    } operations[] = {{Operation::Search, "search"},
                      {Operation::WriteBack, "write-back"},
                      {Operation::UpdateDates, "dates"}};
    for (const auto& op : operations) {
        const bool search = op.operation == Operation::Search;
        const auto row = [&](const char* name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(op.name, name)));
        };
        *row("first page") << op.operation << uint(idOf(0)) << false << Fault::None
                           << (search ? 0 : 1);
        *row("middle page") << op.operation << uint(idOf(250)) << false << Fault::None
                            << (search ? 250 : 1);
        *row("last page") << op.operation << uint(idOf(499)) << false << Fault::None
                          << (search ? 499 : 1);
        // Absent: the write-back takes the first free page; the dates have no page.
        *row("absent") << op.operation << 555u << false << Fault::None
                       << (search                                 ? -1
                           : op.operation == Operation::WriteBack ? 1
                                                                  : 0);
        // A record of number 0 is no record for the write-back; the window's
        // search finds the first free page and calls it empty.
        if (op.operation != Operation::WriteBack)
            *row("id 0") << op.operation << 0u << false << Fault::None << (search ? -1 : 1);
        *row("old command set") << op.operation << uint(idOf(250)) << true << Fault::None
                                << (search ? 250 : 1);
        *row("cut reply") << op.operation << uint(idOf(250)) << false << Fault::CutReply
                          << (search ? -1 : 0);
        *row("cancel") << op.operation << uint(idOf(250)) << false << Fault::Cancel
                       << (search ? -1 : 0);
    }
}

void TestPageSearch::usedPagesAsPageByPage() {
    QFETCH(Operation, operation);
    QFETCH(uint, id);
    QFETCH(bool, oldAnalyzer);
    QFETCH(Fault, fault);
    QFETCH(int, expected);
    const Run bulk = runCase(operation, id, oldAnalyzer, fault, false);
    const Run pages = runCase(operation, id, oldAnalyzer, fault, true);
    const Outcome& a = bulk.outcome;
    const Outcome& b = pages.outcome;

    QCOMPARE(a.result, expected);
    QCOMPARE(a.result, b.result);
    QCOMPARE(a.statuses, b.statuses);
    QCOMPARE(a.messages, b.messages);
    QCOMPARE(a.progress, b.progress);
    QCOMPARE(a.lastError, b.lastError);
    QCOMPARE(a.busy, false);
    QCOMPARE(b.busy, false);
    QCOMPARE(a.portOpen, b.portOpen);
    QCOMPARE(a.progressMode, b.progressMode);
    QCOMPARE(a.field, b.field);
    QCOMPARE(a.shownPage, b.shownPage);
    QCOMPARE(a.shownNumber, b.shownNumber);
    QVERIFY(a.memory == b.memory);
    if (fault == Fault::Cancel) {
        QVERIFY(bulk.rig->cancelCame);
        QVERIFY(pages.rig->cancelCame);
        // The dates' write-back leaves the stop to its download to say.
        if (operation == Operation::UpdateDates)
            QCOMPARE(a.lastError, ErrorCode::Cancelled);
        else
            QVERIFY(a.statuses.contains(QStringLiteral("Операция прервана.")));
        QVERIFY(a.portOpen);
    }
    if (fault == Fault::CutReply) QVERIFY(!a.portOpen);

    const AnalyzerRig& bulkRig = *bulk.rig;
    if (oldAnalyzer) {
        // No command of the new set but the probe, which the write-back
        // sent before already; the window's search and the dates' search
        // send it where their first page number would go. Otherwise the
        // requests of the search page by page.
        for (Command c : {Command::UsedPageCount, Command::OccupancyTable, Command::UsedPages})
            QVERIFY(bulkRig.sent(c).isEmpty());
        QList<Command> expectedCommands = pages.rig->commands();
        if (operation != Operation::WriteBack)
            expectedCommands.insert(expectedCommands.indexOf(Command::PageId), Command::Version);
        QCOMPARE(bulkRig.commands(), expectedCommands);
        return;
    }
    // The numbers came with the used pages, read once: command 29 only for
    // the free page about to be written.
    QCOMPARE(bulkRig.sent(Command::UsedPages).size(), 1);
    QCOMPARE(bulkRig.sent(Command::OccupancyTable).size(), 1);
    const bool freePageRead =
        operation == Operation::WriteBack && id == 555u && fault == Fault::None;
    QCOMPARE(bulkRig.sent(Command::PageId).size(), freePageRead ? 1 : 0);
    if (freePageRead) QCOMPARE(bulkRig.sent(Command::PageId).first().param16(), FirstFreePage);
}

// A page that holds an indicator without its occupancy flag (its marking
// failed after the write) reads as free in the used pages; the write-back
// reads it once more before writing, leaves it alone and goes on page by
// page to the page the search page by page takes.
void TestPageSearch::writeBackDoesNotTakeAnUnmarkedPage() {
    AnalyzerRig rig;
    fillMemory(rig);
    const AnalyzerPage unmarked = indicatorPage(4242, 6, 2);
    rig.emu.setPage(FirstFreePage, unmarked);
    QVERIFY(!rig.emu.pageFlag(FirstFreePage));
    rig.state.db.slot(7) = databaseRecord(555);
    rig.state.table.currentRecord = 7;

    menuWriteRecord(rig.state, rig.ex, rig.op);

    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Завершено"));
    QCOMPARE(rig.emu.page(FirstFreePage), unmarked);
    QCOMPARE(rig.emu.page(261), recordToPage(rig.state.db.slot(7)));
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Найдена свободная страница № 261")));
    QCOMPARE(rig.sent(Command::UsedPages).size(), 1);
    // The page called free, then pages 11..261 one by one.
    const QList<AnalyzerRig::Request> read = rig.sent(Command::PageId);
    QCOMPARE(read.size(), 1 + 261 - FirstFreePage);
    QCOMPARE(read.first().param16(), FirstFreePage);
    QCOMPARE(read.last().param16(), 261);
}

// An analyzer that counts more used pages than it has cannot have them
// placed: the search asks page by page instead, and finds the page.
void TestPageSearch::countAboveThePagesIsSearchedPageByPage() {
    AnalyzerRig rig;
    fillMemory(rig);
    rig.reshape = [](const AnalyzerEmulator::Request& r, QByteArray& reply) {
        if (Command(r[0]) == Command::UsedPageCount) reply = QByteArray("\x40\x00\x01\xf5", 4);
    };
    rig.op.inputs = {QString::number(idOf(250))};
    QString field;
    pageview::PageView view;
    QCOMPARE(pageview::searchById(rig.ex, rig.op, field, view).value_or(-1), 250);
    QCOMPARE(rig.sent(Command::UsedPageCount).size(), 1);
    QVERIFY(rig.sent(Command::UsedPages).isEmpty());
    QCOMPARE(rig.sent(Command::PageId).size(), 251);
    QCOMPARE(rig.op.texts(),
             QStringList{QStringLiteral("Введите идентификационный номер индикатора: ")});
    QCOMPARE(rig.state.errors.lastError, 0);
}

QTEST_GUILESS_MAIN(TestPageSearch)
#include "tst_pagesearch.moc"
