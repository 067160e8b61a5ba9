// SPDX-License-Identifier: MIT
// Reading the analyzer into the database against the analyzer emulator on
// the virtual clock: the merge rule, the outdated-data question with the
// write of the dates back, a full database, the user's fields, both command
// sets, the failures, a cancel at each stage, and the menu command's
// dbModified rule.
#include "analyzerrig_helper.h"

#include "analyzer/download.h"
#include "analyzer/writeback.h"
#include "database/dbimage.h"
#include "session/dbfiles.h"

#include <QtTest>

namespace {

// %1 takes the indicator number. Tests compare whole texts with what the operator was shown, so a
// change of wording, spacing or the $ marks in the download code has to be repeated here.
const QString Outdated = QStringLiteral("В анализаторе по индикатору %1 содержатся устаревшие "
                                        "данные по сравнению с базой.$Обновить данные в "
                                        "анализаторе?");
const QString WriteFailed =
    QStringLiteral("Ошибка записи. Данные в базе и анализаторе $остаются прежними.");
const QString Completed = QStringLiteral("Загрузка данных завершена.");
const QString Full = QStringLiteral("База данных переполнена!");

// The record a download makes of a page: the page's fields and the serial.
IndicatorRecord fromPage(const AnalyzerPage& page, uint32_t serial) {
    // A record made from a page knows nothing of the analyzer it came from, so the serial is put
    // in afterwards. Note and wall thickness keep the values pageToRecord gives, and tests of user
    // fields set them on top of this.
    IndicatorRecord r = pageToRecord(page);
    r.setSourceSerialNo(int32_t(serial));
    return r;
}

// Comparing the file image taken before and after a download covers the records of the database in
// one check. dbModified is not part of it (emptyAnalyzer sees the flag change while the image
// stays equal), so the flags are tested separately.
QByteArray dbImage(const AppState& s) {
    return s.db.toFileImage();
}

// The undo history as the core sees it.
struct ToldHistory : EditHistory {
    // Counts the calls of recordsReplaced; the other two notifications are ignored because the
    // test using this asks only whether a download ended the history, and how often it said so.
    int replacements = 0;
    void recordsEdited(RecordEdit) override {}
    void recordsSaved() override {}
    void recordsReplaced() override { ++replacements; }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot X with a partner X_data runs once per row of
// that table. There is no init or cleanup slot: each test builds its own rig or state, so none
// depends on the order of the others. A new test has to be declared here to be run.
class TestDownload : public QObject {
    Q_OBJECT
private slots:
    void deviceNotOlder_data();
    void deviceNotOlder();
    void readsIntoEmptyDatabase_data();
    void readsIntoEmptyDatabase();
    void emptyAnalyzer_data();
    void emptyAnalyzer();
    void outdatedQuestion_data();
    void outdatedQuestion();
    void writingTheDatesBackFails_data();
    void writingTheDatesBackFails();
    void differentDateReplacedSilently();
    void sameIdInTwoSlotsReplacesBoth();
    void databaseFull();
    void userFieldsSurviveDownloads();
    void oldCommandSetGivesSameDatabase_data();
    void oldCommandSetGivesSameDatabase();
    void versionRequestFailsThenWholeImage();
    void failures_data();
    void failures();
    void progressFollowsBytes();
    void cancelledDownloadChangesNothing_data();
    void cancelledDownloadChangesNothing();
    void refusedWhileBusy();
    void loadAndDownload();
    void saveWithoutQuestions();
    void downloadThatWroteRecordsEndsTheHistory_data();
    void downloadThatWroteRecordsEndsTheHistory();
};

// Each row changes one date of two otherwise equal records and says on which side it is present.
// The answer is false only where the database has a date the analyzer lacks.
void TestDownload::deviceNotOlder_data() {
    QTest::addColumn<int>("k");           // date index changed, -1 none
    QTest::addColumn<bool>("inAnalyzer"); // the date present on the analyzer's side
    QTest::addColumn<bool>("inDatabase");
    QTest::addColumn<bool>("expected");
    // With k = -1 neither record is touched, so the two presence flags of this row have no effect.
    QTest::newRow("equal records") << -1 << true << true << true;
    QTest::newRow("init date lost") << 0 << false << true << false;
    QTest::newRow("element 5 lost") << 5 << false << true << false;
    QTest::newRow("element 15 lost") << 15 << false << true << false;
    QTest::newRow("analyzer knows more") << 7 << true << false << true;
    // Two different dates still count as "not older": what matters is whether a date is there, not
    // which one is later. differentDateReplacedSilently shows the effect of this on a download.
    QTest::newRow("both present, differing") << 3 << true << true << true;
    // Dates 0 to 15 take part in the comparison. Entry 16 is missing on the analyzer's side here
    // just as in the rows that give false, yet the result is true.
    QTest::newRow("entry 16 is not a date") << 16 << false << true << true;
}

void TestDownload::deviceNotOlder() {
    QFETCH(int, k);
    QFETCH(bool, inAnalyzer);
    QFETCH(bool, inDatabase);
    QFETCH(bool, expected);
    IndicatorRecord a = pageToRecord(indicatorPage(500, 16, 2));
    IndicatorRecord d = a;
    if (k >= 0) {
        // A default RecordDate stands for "no date". When both sides are present the days differ
        // (9 and 10), so the row "both present, differing" really compares unequal dates.
        a.setDates(k, inAnalyzer ? RecordDate{12, 9, 9} : RecordDate{});
        d.setDates(k, inDatabase ? RecordDate{12, 9, 10} : RecordDate{});
    }
    // The :: is needed: inside this class the plain name finds the test slot, which takes no
    // arguments and hides the function under test.
    QCOMPARE(::deviceNotOlder(a, d), expected);
}

void TestDownload::readsIntoEmptyDatabase_data() {
    QTest::addColumn<bool>("oldProtocol");
    QTest::newRow("used pages (64, 67)") << false;
    QTest::newRow("whole image (5)") << true;
}

// Runs the same download over both ways of reading the analyzer; apart from the commands sent,
// every expectation is the same for the two rows.
void TestDownload::readsIntoEmptyDatabase() {
    QFETCH(bool, oldProtocol);
    AnalyzerRig rig;
    rig.emu.seed(2012);
    rig.ex.setOldProtocol(oldProtocol);
    menuDownload(rig.state, rig.ex, rig.op);
    QCOMPARE(rig.state.errors.lastError, 0);
    QVERIFY(rig.state.db.dbModified);

    // Every used page is a record, in page order from slot 1 on, carrying
    // the analyzer's serial number; empty note, no wall thickness.
    int slot = 0;
    // Pages count from 0 and slots from 1, and free pages take no slot. If pages 0, 2 and 5 were
    // used, they would be expected in slots 1, 2 and 3.
    for (int p = 0; p < DeviceMemory::PageCount; ++p) {
        if (rig.emu.page(p).isFree()) continue;
        ++slot;
        QCOMPARE(rig.state.db.slot(slot), fromPage(rig.emu.page(p), rig.emu.serialNumber()));
    }
    // Without this the test would pass with nothing compared if the seeded analyzer had no used
    // page.
    QVERIFY(slot > 0);
    // The first free slot directly after the last record shows that no gap was left and nothing
    // was added beyond the used pages.
    QCOMPARE(rig.state.db.findFreeSlot(), slot + 1);
    QCOMPARE(rig.state.table.filledRows(), slot);

    const QString serialText = QStringLiteral("Загрузка данных из анализатора № ") +
                               QString::number(rig.emu.serialNumber());
    // Presence is checked before order, because indexOf gives -1 for a missing entry and -1 would
    // pass as "earlier" in the next line.
    QVERIFY(rig.op.statuses.contains(serialText));
    QVERIFY(rig.op.statuses.indexOf(serialText) < rig.op.statuses.indexOf("Анализ данных"));
    QCOMPARE(rig.op.lastStatus(), Completed);
    QCOMPARE(rig.table.fills, 1);
    QCOMPARE(rig.table.firstRowSelections, 1);
    QCOMPARE(rig.ex.progressMode(), 0);
    QVERIFY(!rig.ex.busy());
    // One second of analysis after the read.
    QVERIFY(rig.op.statusTime(Completed) - rig.op.statusTime("Анализ данных") >= 1000);
    // Exactly one bulk read is expected, by the command that belongs to the chosen protocol, and
    // none by the other.
    QCOMPARE(rig.sent(Command::WholeImage).size(), oldProtocol ? 1 : 0);
    QCOMPARE(rig.sent(Command::UsedPages).size(), oldProtocol ? 0 : 1);
    QVERIFY(rig.op.messages.isEmpty());
}

void TestDownload::emptyAnalyzer_data() {
    QTest::addColumn<bool>("oldProtocol");
    QTest::newRow("new command set, count 0") << false;
    QTest::newRow("old command set, empty image") << true;
}

void TestDownload::emptyAnalyzer() {
    QFETCH(bool, oldProtocol);
    AnalyzerRig rig;
    rig.ex.setOldProtocol(oldProtocol);
    // One record with a note is placed in the database beforehand, so that a download that cleared
    // or rewrote slots would show up in the image comparison below.
    rig.state.db.slot(3) = fromPage(indicatorPage(42, 6, 2), 77);
    rig.state.db.slot(3).setNote(QStringLiteral("колодец 4"));
    const QByteArray before = dbImage(rig.state);
    menuDownload(rig.state, rig.ex, rig.op);
    QCOMPARE(rig.op.lastStatus(), Completed);
    QCOMPARE(dbImage(rig.state), before);
    // The menu command sets the flag after a download without an error code, even when no record
    // changed; the image was just found equal to the one before.
    QVERIFY(rig.state.db.dbModified);
    QVERIFY(!rig.state.db.dbLoaded);
    QVERIFY(rig.op.messages.isEmpty());
    // With a count of 0 the new command set has nothing to fetch, so the bulk request must not be
    // sent at all.
    if (!oldProtocol) QVERIFY(rig.sent(Command::UsedPages).isEmpty());
}

void TestDownload::outdatedQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("No keeps both sides") << int(msg::ResNo);
    // Closing the question without choosing a button has to count as No: only an explicit Yes may
    // write to the analyzer.
    QTest::newRow("closed keeps both sides") << int(msg::Closed);
    QTest::newRow("Yes writes the dates back") << int(msg::ResYes);
}

// Slot 2 knows five through-corrosion dates and the analyzer only four, so deviceNotOlder is false
// and the question comes. The second page, 900, shows that the merge of the others does not depend
// on the answer.
void TestDownload::outdatedQuestion() {
    QFETCH(int, answer);
    AnalyzerRig rig;
    const uint32_t id = 4711;
    // The analyzer has lost the fifth through-corrosion date.
    AnalyzerPage device = indicatorPage(id, 8, 4);
    // A field outside the dates gets its own value, so the page comparison at the end would reveal
    // a write-back that replaced the whole page instead of the dates alone.
    device.setFaultMark(9);
    rig.store(10, device);
    rig.store(3, indicatorPage(900, 6, 1));
    IndicatorRecord known = fromPage(indicatorPage(id, 8, 5), 1234);
    known.setNote(QStringLiteral("узел 7"));
    known.setWallThickness(8.5);
    rig.state.db.slot(2) = known;
    const IndicatorRecord before = known;
    const QByteArray memoryBefore = rig.emu.memory();

    // Answers are scripted before the download starts, since menuDownload runs to its end before
    // it returns.
    rig.op.answers = {answer};
    menuDownload(rig.state, rig.ex, rig.op);

    QCOMPARE(rig.op.messages.size(), 1);
    const ShownMessage& q = rig.op.messages.first();
    QCOMPARE(q.text, Outdated.arg(id));
    QCOMPARE(q.kind, int(msg::Warning));
    QCOMPARE(q.buttons, int(msg::Yes | msg::No));
    // The slot keeps its contents whatever the answer; the other indicator
    // is merged as usual.
    QCOMPARE(rig.state.db.slot(2), before);
    // Slot 2 is taken by the known record, so the new indicator goes into slot 1, the first free
    // one.
    QCOMPARE(rig.state.db.slot(1).id(), 900u);
    QCOMPARE(rig.op.lastStatus(), Completed);
    QVERIFY(rig.state.db.dbModified);

    const QList<AnalyzerRig::Request> writes = rig.sent(Command::WriteByte);
    // For No and Closed the analyzer's memory must be byte for byte the same, and neither a write
    // nor a search by page number may have been sent. The rest of the test applies to Yes only.
    if (answer != msg::ResYes) {
        QCOMPARE(rig.emu.memory(), memoryBefore);
        QVERIFY(writes.isEmpty());
        QVERIFY(rig.sent(Command::PageId).isEmpty());
        return;
    }
    // The 48 date bytes, one per command, at 640..687 in order; nothing else
    // of the page changes.
    QCOMPARE(writes.size(), 48);
    for (int i = 0; i < 48; ++i) {
        // Page 10 starts at 10 x 64 = 640, and the 16 dates of three bytes each fill its first 48
        // bytes. For i = 5 the address is 645 and the byte is the day of date 1, as 5 / 3 = 1 and
        // 5 % 3 = 2.
        QCOMPARE(writes[i].param16(), 640 + i);
        const RecordDate d = known.dates(i / 3);
        const uint8_t byte = i % 3 == 0 ? d.year : i % 3 == 1 ? d.month : d.day;
        QCOMPARE(writes[i].bytes[3], byte);
    }
    // The expected page is the analyzer's own page with only dates 0 to 15 taken from the
    // database, so the fault mark set above has to survive. The whole memory is then compared to
    // show that no other page was touched.
    AnalyzerPage expected = device;
    for (int k = 0; k < 16; ++k)
        expected.setDates(k, known.dates(k));
    QCOMPARE(rig.emu.page(10), expected);
    QByteArray memoryAfter = memoryBefore;
    memoryAfter.replace(640, 64, expected.toByteArray());
    QCOMPARE(rig.emu.memory(), memoryAfter);
    // The search took the pages' numbers from the used pages after its
    // two-second pause (the download's read holds no page numbers), and
    // showed each number up to page 10.
    QVERIFY(rig.sent(Command::PageId).isEmpty());
    QCOMPARE(rig.sent(Command::OccupancyTable).size(), 1);
    // One read belongs to the download and the second to the search that precedes the write-back.
    QCOMPARE(rig.sent(Command::UsedPages).size(), 2);
    const QString searching = QStringLiteral("Поиск индикатора в анализаторе ...4711");
    QVERIFY(rig.op.statusTime(searching) >= 0);
    QVERIFY(rig.sent(Command::OccupancyTable).first().time - rig.op.statusTime(searching) >= 2000);
    // The search status shows the wanted number, the number found on the page and the page index.
    // Page 3 is passed over and page 10 matches.
    QVERIFY(rig.op.statuses.contains(QStringLiteral("4711   900    3")));
    QVERIFY(rig.op.statuses.contains(QStringLiteral("4711   4711    10")));
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Запись данных в анализатор ...")));
}

void TestDownload::writingTheDatesBackFails_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("analyzer stops answering mid-write") << "silent";
    QTest::newRow("page gone before the search") << "gone";
    QTest::newRow("write command not recognised") << "unknown";
}

void TestDownload::writingTheDatesBackFails() {
    QFETCH(QString, fault);
    AnalyzerRig rig;
    rig.store(10, indicatorPage(4711, 8, 4));
    const IndicatorRecord known = fromPage(indicatorPage(4711, 8, 5), 1234);
    rig.state.db.slot(1) = known;
    rig.op.answers = {msg::ResYes};
    // The fault is set up at the moment the question appears: the download's read has succeeded by
    // then, and the search and the writes are still to come. Other messages are ignored, so the
    // failure message does not trigger it again.
    rig.op.onMessage = [&](const QString& text) {
        if (text != Outdated.arg(4711)) return;
        // The count starts from the requests made up to the question. The search takes 11 and then
        // 20 writes are answered, so the line goes dead with 28 of the 48 date bytes still to be
        // sent. If the search comes to use another number of requests, the 11 has to follow.
        if (fault == "silent")
            rig.silentFrom = rig.requests.size() + 11 + 20; // the search, then 20 writes
        else if (fault == "gone")
            rig.emu.setPage(10, AnalyzerPage());
        else
            rig.emu.setForgottenCommands({Command::WriteByte});
    };
    menuDownload(rig.state, rig.ex, rig.op);

    // The complete list is compared: after the question the user sees the one failure text and no
    // separate message for the exchange error beneath it.
    QCOMPARE(rig.op.texts(), QStringList({Outdated.arg(4711), WriteFailed}));
    QCOMPARE(rig.op.messages.last().kind, int(msg::Error));
    QCOMPARE(rig.op.messages.last().buttons, int(msg::Ok));
    // The failure is not an error of the download: the code was dropped, the
    // merge went on to its end and the record stayed as it was.
    QCOMPARE(rig.state.errors.lastError, 0);
    QCOMPARE(rig.op.lastStatus(), Completed);
    QCOMPARE(rig.state.db.slot(1), known);
    QVERIFY(rig.state.db.dbModified);
}

// Both sides have five through-corrosion dates and differ only in the days, so no date is missing
// in the analyzer. The record is replaced without a question, while note and wall thickness, which
// the analyzer does not hold, are carried over.
void TestDownload::differentDateReplacedSilently() {
    AnalyzerRig rig;
    rig.store(0, indicatorPage(321, 8, 5, /*firstDay*/ 20));
    IndicatorRecord known = fromPage(indicatorPage(321, 8, 5, /*firstDay*/ 3), 99);
    known.setNote(QStringLiteral("старая запись"));
    known.setWallThickness(12.5);
    rig.state.db.slot(7) = known;
    menuDownload(rig.state, rig.ex, rig.op);
    QVERIFY(rig.op.messages.isEmpty());
    IndicatorRecord expected = fromPage(rig.emu.page(0), rig.emu.serialNumber());
    expected.setNote(QStringLiteral("старая запись"));
    expected.setWallThickness(12.5);
    QCOMPARE(rig.state.db.slot(7), expected);
    QCOMPARE(rig.state.db.slot(7).dates(5), (RecordDate{12, 7, 20}));
    // The known record was replaced where it stood, in slot 7; a copy added as a new indicator
    // would have landed in slot 1.
    QVERIFY(rig.state.db.slot(1).isFree());
}

// The analyzer has three dates against one and two in the database, so neither slot raises the
// question. The slots lie far apart to show that the merge does not stop at the first match, and
// each keeps its own note and thickness.
void TestDownload::sameIdInTwoSlotsReplacesBoth() {
    AnalyzerRig rig;
    rig.store(4, indicatorPage(555, 10, 3));
    IndicatorRecord a = fromPage(indicatorPage(555, 10, 1), 1);
    a.setNote(QStringLiteral("первая"));
    a.setWallThickness(4.0);
    IndicatorRecord b = fromPage(indicatorPage(555, 10, 2), 2);
    b.setNote(QStringLiteral("вторая"));
    rig.state.db.slot(10) = a;
    rig.state.db.slot(4000) = b;
    menuDownload(rig.state, rig.ex, rig.op);
    QVERIFY(rig.op.messages.isEmpty());
    // The second record was given no wall thickness, so 0.0 is expected there; taking over the
    // first record's 4.0 would be caught.
    for (const auto& [slot, note, wall] : {std::make_tuple(10, QStringLiteral("первая"), 4.0),
                                           std::make_tuple(4000, QStringLiteral("вторая"), 0.0)}) {
        IndicatorRecord expected = fromPage(rig.emu.page(4), rig.emu.serialNumber());
        expected.setNote(note);
        expected.setWallThickness(wall);
        QCOMPARE(rig.state.db.slot(slot), expected);
    }
    QCOMPARE(rig.state.db.findFreeSlot(), 1); // nothing new was added
}

void TestDownload::databaseFull() {
    AnalyzerRig rig;
    // Leaves slot 5000 as the only free one. Slot s holds number 100000 + s, so the page with
    // 100001 stored below is already known from slot 1.
    for (int s = 1; s <= 4999; ++s)
        rig.state.db.slot(s) = fromPage(indicatorPage(100000 + uint32_t(s), 6, 1), 5);
    rig.store(1, indicatorPage(7, 6, 2));
    rig.store(2, indicatorPage(100001, 6, 3)); // known: replaced before the end
    rig.store(5, indicatorPage(8, 6, 2));
    rig.store(9, indicatorPage(9, 6, 2));
    menuDownload(rig.state, rig.ex, rig.op);

    // Pages are merged in order: page 1 takes the last free slot, page 2 replaces slot 1 and needs
    // no room, and page 5 finds the database full. Page 9 is not reached, which is why the message
    // comes once.
    QCOMPARE(rig.state.db.slot(5000), fromPage(rig.emu.page(1), rig.emu.serialNumber()));
    QCOMPARE(rig.state.db.slot(1), fromPage(rig.emu.page(2), rig.emu.serialNumber()));
    QCOMPARE(rig.op.texts(), QStringList{Full});
    QCOMPARE(rig.op.messages.first().kind, int(msg::Warning));
    QCOMPARE(rig.op.messages.first().buttons, int(msg::Ok));
    // The download ends there: no rebuild, no completion text, the later
    // indicators are left in the analyzer; no error code, so dbModified is set.
    QCOMPARE(rig.table.fills, 0);
    QCOMPARE(rig.table.firstRowSelections, 0);
    QVERIFY(!rig.op.statuses.contains(Completed));
    QCOMPARE(rig.state.errors.lastError, 0);
    QVERIFY(rig.state.db.dbModified);
    // Looks through every slot, so that neither of the two indicators left over can have
    // overwritten some other record.
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        QVERIFY(rig.state.db.slot(s).id() != 8 && rig.state.db.slot(s).id() != 9);
}

void TestDownload::userFieldsSurviveDownloads() {
    AnalyzerRig rig;
    rig.emu.seed(31);
    menuDownload(rig.state, rig.ex, rig.op);
    const int slot = 2;
    const uint32_t id = rig.state.db.slot(slot).id();
    // A free slot has number 0; this makes sure the seeded analyzer filled slot 2, otherwise the
    // search by number below would match free pages.
    QVERIFY(id != 0);
    const QString note = QStringLiteral("Труба Ду 150, отвод №3");
    rig.state.db.slot(slot).setNote(note);
    rig.state.db.slot(slot).setWallThickness(7.25);
    // The rounds add dates 10, 11 and 12 in turn. The analyzer is thus ahead of the database each
    // time, so every download replaces the record without a question and must still keep the
    // user's fields.
    for (int round = 0; round < 3; ++round) {
        // The analyzer meanwhile found one more element corroded through.
        for (int p = 0; p < DeviceMemory::PageCount; ++p) {
            AnalyzerPage page = rig.emu.page(p);
            if (page.id() != id) continue;
            page.setElementCount(16);
            page.setDates(10 + round, {12, 10, uint8_t(1 + round)});
            rig.emu.setPage(p, page);
        }
        menuDownload(rig.state, rig.ex, rig.op);
        QCOMPARE(rig.state.db.slot(slot).note(), note);
        QCOMPARE(rig.state.db.slot(slot).wallThickness(), 7.25);
        QCOMPARE(rig.state.db.slot(slot).dates(10 + round),
                 (RecordDate{12, 10, uint8_t(1 + round)}));
    }
    QVERIFY(rig.op.messages.isEmpty());
}

void TestDownload::oldCommandSetGivesSameDatabase_data() {
    QTest::addColumn<bool>("analyzerOld"); // the analyzer knows no 60..68
    QTest::addColumn<bool>("optionOld");   // "Старый протокол обмена" checked
    // The two rows reach the whole-image read by different routes: the user's option asks for it
    // directly, while with the old analyzer the option is off and the download has to fall back by
    // itself.
    QTest::newRow("option checked") << false << true;
    QTest::newRow("analyzer with the old command set") << true << false;
}

void TestDownload::oldCommandSetGivesSameDatabase() {
    QFETCH(bool, analyzerOld);
    QFETCH(bool, optionOld);
    // A database that already knows some of the indicators, with notes.
    auto prepare = [](AnalyzerRig& rig) {
        rig.emu.seed(64);
        for (int p = 0, s = 20; p < DeviceMemory::PageCount; ++p) {
            // Only used pages whose index divides by 3 become known records, in slots from 20 on;
            // the others are new to the database. The merge therefore has both replacements and
            // additions to do.
            if (rig.emu.page(p).isFree() || p % 3) continue;
            IndicatorRecord r = fromPage(rig.emu.page(p), 3);
            r.setNote(QStringLiteral("запись ") + QString::number(p));
            rig.state.db.slot(s++) = r;
        }
        rig.state.db.slot(1) = fromPage(indicatorPage(1, 4, 0), 3);
    };
    AnalyzerRig usedPages;
    prepare(usedPages);
    menuDownload(usedPages.state, usedPages.ex, usedPages.op);
    // Confirms that the reference run really read the used pages; otherwise the test could compare
    // two whole-image downloads with each other.
    QCOMPARE(usedPages.sent(Command::UsedPages).size(), 1);

    AnalyzerRig image;
    prepare(image);
    image.emu.setOldCommandSet(analyzerOld);
    image.ex.setOldProtocol(optionOld);
    menuDownload(image.state, image.ex, image.op);
    QCOMPARE(image.sent(Command::WholeImage).size(), 1);
    // The fallback has to be decided before the page count is asked for, so neither command of the
    // new set appears in the log.
    QVERIFY(image.sent(Command::UsedPageCount).isEmpty());
    QVERIFY(image.sent(Command::UsedPages).isEmpty());
    QCOMPARE(image.op.lastStatus(), Completed);
    QVERIFY(dbImage(image.state) == dbImage(usedPages.state));
}

void TestDownload::versionRequestFailsThenWholeImage() {
    // No answer to command 60: its error is shown, the download goes on with
    // the whole-image read (finding the analyzer again) and completes.
    AnalyzerRig rig;
    rig.emu.seed(5);
    // The first byte of a request is its command code. The filter holds for the whole test, so
    // repeated version requests go unanswered too, while everything else gets through.
    rig.drop = [](const AnalyzerEmulator::Request& r) {
        return r[0] == commandCode(Command::Version);
    };
    menuDownload(rig.state, rig.ex, rig.op);
    QCOMPARE(rig.op.messages.size(), 1);
    QCOMPARE(rig.op.messages.first().suffix, QStringLiteral("6"));
    QCOMPARE(rig.sent(Command::WholeImage).size(), 1);
    QCOMPARE(rig.op.lastStatus(), Completed);
    // The code of the failed version request must not stay pending, or the download would end as
    // failed and leave dbModified unset.
    QCOMPARE(rig.state.errors.lastError, 0);
    QVERIFY(rig.state.db.dbModified);
    QVERIFY(rig.state.db.findFreeSlot() > 1);
}

void TestDownload::failures_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("modifiedBefore");
    // The flag's earlier value varies between the rows because a failed download has to leave it
    // alone in both directions: it neither sets it nor clears it.
    QTest::newRow("no analyzer") << "silent" << 86 << false;
    QTest::newRow("no analyzer, unsaved data kept") << "silent" << 86 << true;
    QTest::newRow("used pages cut short") << "cut67" << 6 << true;
    QTest::newRow("whole image cut short") << "cut5" << 6 << false;
    QTest::newRow("code pending from before") << "pending" << 1 << true;
}

void TestDownload::failures() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(bool, modifiedBefore);
    AnalyzerRig rig;
    rig.emu.seed(8);
    rig.state.db.slot(1) = fromPage(indicatorPage(3, 5, 1), 1);
    rig.state.db.dbModified = modifiedBefore;
    if (fault == "silent") rig.emu.faults().noReply = true;
    if (fault == "cut5") rig.ex.setOldProtocol(true);
    // Wraps the rig's device for both "cut" rows and halves the reply to the bulk command only, so
    // the requests before it succeed and the failure falls into the bulk transfer.
    if (fault.startsWith("cut")) {
        const Command bulk = fault == "cut5" ? Command::WholeImage : Command::UsedPages;
        rig.link.setDevice([&rig, bulk](const QByteArray& b) {
            // The rig has to handle the bytes first: that call adds the request to the log, and
            // the next line reads the log's last entry to learn which command this reply belongs
            // to.
            QByteArray r = rig.device(b);
            if (!rig.requests.isEmpty() && rig.requests.last().command() == bulk)
                r.truncate(r.size() / 2);
            return r;
        });
    }
    if (fault == "pending") {
        // A successful exchange comes first, and the code is set only after it. The download then
        // meets an open port and a code left by something earlier.
        QVERIFY(rig.ex.send(Request::serialNumber())); // the port is open
        rig.state.errors.lastError = 1;
    }
    const QByteArray before = dbImage(rig.state);
    menuDownload(rig.state, rig.ex, rig.op);

    QCOMPARE(rig.op.statuses.last(), QStringLiteral("Ошибка  [%1]").arg(code));
    QVERIFY(!rig.op.messages.isEmpty());
    QCOMPARE(rig.op.messages.last().suffix, QString::number(code)); // shown by the menu command
    // The menu command shows the code and then clears it, so the next operation does not start
    // with an old error.
    QCOMPARE(rig.state.errors.lastError, 0);
    QCOMPARE(dbImage(rig.state), before);
    // Unsaved data of an earlier download stay flagged as unsaved.
    QCOMPARE(rig.state.db.dbModified, modifiedBefore);
    QCOMPARE(rig.table.fills, 0);
    QCOMPARE(rig.ex.progressMode(), 0);
}

void TestDownload::progressFollowsBytes() {
    AnalyzerRig rig;
    // Uses every fourth page, 0 to 476, which makes 120 pages of 64 bytes, or 7680 in total.
    for (int p = 0; p < 120; ++p)
        rig.store(p * 4, indicatorPage(1000 + uint32_t(p), 6, p % 5));
    rig.op.progressSteps.clear();
    menuDownload(rig.state, rig.ex, rig.op);
    const int total = 120 * 64;
    // While the used pages arrive, the bar rises with the bytes received
    // towards N x 64, in many steps; it is back at 0 afterwards.
    QList<int> during;
    // Steps with another maximum belong to other phases and would break the check for a rising
    // order, so only those counted towards 7680 are kept, without the zeros.
    for (const auto& s : rig.op.progressSteps)
        if (s.second == total && s.first > 0) during << s.first;
    // This also guards the calls of last() below, which need a list that is not empty.
    QVERIFY2(during.size() > 10, qPrintable(QString::number(during.size())));
    QVERIFY(std::is_sorted(during.begin(), during.end()));
    QVERIFY(during.last() <= total);
    QVERIFY(during.last() > total / 2);
    QCOMPARE(rig.op.progressSteps.last().first, 0);
}

void TestDownload::cancelledDownloadChangesNothing_data() {
    QTest::addColumn<bool>("oldProtocol");
    QTest::addColumn<int>("command"); // the cancel comes `delay` ms after this request
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("stage"); // a status the download reached first, if any
    // An empty stage means the command alone fixes the moment of the cancel, and the check for a
    // stage reached is skipped.
    QTest::newRow("serial number") << false << int(Command::SerialNumber) << 0 << QString();
    QTest::newRow("used page count") << false << int(Command::UsedPageCount) << 1 << QString();
    QTest::newRow("pause before the used pages")
        << false << int(Command::UsedPageCount) << 500 << QString();
    QTest::newRow("used pages") << false << int(Command::UsedPages) << 300 << QString();
    QTest::newRow("whole image") << true << int(Command::WholeImage) << 2000 << QString();
    // The delay has to outlast the transfer and end within the analysis pause. The stage text
    // proves that the pause had begun, so a change in transfer time makes the row fail instead of
    // quietly testing another stage.
    QTest::newRow("analysis pause")
        << false << int(Command::UsedPages) << 1900 << QStringLiteral("Анализ данных");
    // The occupancy table is requested only by the search after a Yes, so this cancel falls
    // between the question and the first write. Here the stage is a message, not a status, which
    // is why both lists are searched for it.
    QTest::newRow("writing the dates of an outdated page back")
        << false << int(Command::OccupancyTable) << 30 << Outdated.arg(4711);
}

// A cancel at any stage, up to the write-back of the merge, leaves the
// database, its flags and the table as they were, says so in the status line
// and shows no error; the next download runs as usual.
void TestDownload::cancelledDownloadChangesNothing() {
    QFETCH(bool, oldProtocol);
    QFETCH(int, command);
    QFETCH(int, delay);
    QFETCH(QString, stage);
    AnalyzerRig rig;
    rig.ex.setOldProtocol(oldProtocol);
    // These pages have indexes divisible by 4, so page 450 stored next does not overwrite one of
    // them. The analyzer then holds 121 used pages.
    for (int p = 0; p < 120; ++p)
        rig.store(p * 4, indicatorPage(1000 + uint32_t(p), 6, p % 5));
    // Slot 7 knows a date the analyzer lost: the question, answered Yes.
    rig.store(450, indicatorPage(4711, 8, 4));
    rig.state.db.slot(7) = fromPage(indicatorPage(4711, 8, 5), 1234);
    rig.op.answers = {msg::ResYes};
    const QByteArray before = dbImage(rig.state);

    // Allows one cancel per run: the same command may be sent again, and a later cancel would fall
    // outside the stage being tested.
    bool scheduled = false;
    rig.link.setDevice([&](const QByteArray& b) {
        const QByteArray reply = rig.device(b);
        if (!scheduled && !rig.requests.isEmpty() &&
            int(rig.requests.last().command()) == command) {
            scheduled = true;
            // The cancel is placed on the virtual clock and fires while menuDownload is waiting,
            // since the test itself has no control until that call returns.
            rig.clock.callAt(rig.clock.now() + delay, nullptr,
                             [&rig] { QVERIFY(rig.ex.cancel()); });
        }
        return reply;
    });
    menuDownload(rig.state, rig.ex, rig.op);

    QVERIFY(scheduled);
    if (!stage.isEmpty())
        QVERIFY(rig.op.statuses.contains(stage) || rig.op.texts().contains(stage));
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Операция прервана."));
    QVERIFY(!rig.op.lastStatus().contains(QStringLiteral("Ошибка")));
    for (const QString& status : rig.op.statuses)
        QVERIFY2(!status.startsWith(QStringLiteral("Ошибка")), qPrintable(status));
    for (const ShownMessage& m : rig.op.messages)
        QVERIFY2(m.kind != msg::Error, qPrintable(m.text));
    QCOMPARE(rig.state.errors.lastError, 0);
    // In the last row the question about page 450 has already been answered, and the pages before
    // it come earlier in the merge order. Their records must not show in the database either.
    QCOMPARE(dbImage(rig.state), before);
    QVERIFY(!rig.state.db.dbModified);
    QCOMPARE(rig.table.fills, 0);
    QCOMPARE(rig.ex.progressMode(), 0);
    QVERIFY(!rig.ex.busy());
    QVERIFY(!rig.ex.cancelled());

    // The analyzer answers the next download, whatever of the cut reply was
    // still on the line.
    rig.link.setDevice([&rig](const QByteArray& b) { return rig.device(b); });
    // Slot 7 still has the date the analyzer lost, so the question returns. Setting the list anew
    // also drops a Yes left unused by an early cancel.
    rig.op.answers = {msg::ResNo};
    menuDownload(rig.state, rig.ex, rig.op);
    QCOMPARE(rig.op.lastStatus(), Completed);
    QCOMPARE(rig.state.errors.lastError, 0);
    QVERIFY(rig.state.db.dbModified);
    // The 120 new indicators and the known record in slot 7 make 121 rows.
    QCOMPARE(rig.state.table.filledRows(), 121);
    QCOMPARE(rig.state.db.slot(1), fromPage(rig.emu.page(0), rig.emu.serialNumber()));
    // New records take slots 1 to 6 from pages 0 to 20, then step over the occupied slot 7. The
    // seventh page, 24, therefore belongs in slot 8.
    QCOMPARE(rig.state.db.slot(8), fromPage(rig.emu.page(24), rig.emu.serialNumber()));
}

void TestDownload::refusedWhileBusy() {
    AnalyzerRig rig;
    rig.emu.seed(9);
    {
        // The guard marks the exchange as busy for this block only. Both menu commands must return
        // at once without sending a request or touching the status line, or they would disturb the
        // operation in progress.
        Exchange::BusyGuard busy(rig.ex);
        menuDownload(rig.state, rig.ex, rig.op);
        menuLoadAndDownload(rig.state, rig.ex, rig.op);
    }
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(rig.op.statuses.isEmpty());
    QVERIFY(!rig.state.db.dbModified);
}

void TestDownload::loadAndDownload() {
    QTemporaryDir dir;
    AnalyzerRig rig;
    // Points the paths at a temporary directory, so the load reads the file written here and not
    // one belonging to the user.
    rig.state.paths = Paths::fromDirectory(dir.path());
    IndicatorDb file;
    // The file knows three dates of indicator 2024 and the analyzer four, so the record is
    // replaced without a question. Its note must come through both the load and the merge.
    IndicatorRecord saved = fromPage(indicatorPage(2024, 6, 3), 11);
    saved.setNote(QStringLiteral("из файла"));
    file.slot(9) = saved;
    QString why;
    QVERIFY(dbfiles::writeDatabaseImage(rig.state.paths.dbFileName, file.toFileImage(), &why));
    rig.store(6, indicatorPage(2024, 6, 4));
    rig.store(7, indicatorPage(88, 6, 0));

    menuLoadAndDownload(rig.state, rig.ex, rig.op);
    // The load sets dbLoaded and the download that follows sets dbModified; both have to hold at
    // the end, as the memory now differs from the file.
    QVERIFY(rig.state.db.dbLoaded);
    QVERIFY(rig.state.db.dbModified);
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Данные загружены из файла")));
    QCOMPARE(rig.state.db.slot(9).note(), QStringLiteral("из файла"));
    QCOMPARE(rig.state.db.slot(9).dates(4), rig.emu.page(6).dates(4));
    // The file fills slot 9 only, so the new indicator takes slot 1.
    QCOMPARE(rig.state.db.slot(1).id(), 88u);
    QCOMPARE(rig.op.lastStatus(), Completed);
}

void TestDownload::saveWithoutQuestions() {
    QTemporaryDir dir;
    AppState state;
    const QString file = dir.filePath(QStringLiteral("Corrodat.Fbd"));
    QString why;
    state.db.dbModified = true;
    // An empty database is not written: no file is created, and the flag stays set because nothing
    // was saved.
    QCOMPARE(dbfiles::writeDatabaseFile(state, file, &why), dbfiles::SaveOutcome::Empty);
    QVERIFY(!QFile::exists(file));
    QVERIFY(state.db.dbModified);

    state.db.slot(5) = fromPage(indicatorPage(12, 6, 1), 1);
    QCOMPARE(dbfiles::writeDatabaseFile(state, file, &why), dbfiles::SaveOutcome::Written);
    QVERIFY(!state.db.dbModified);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds exactly the database image, with nothing before or after it.
    QCOMPARE(f.readAll(), state.db.toFileImage());
    f.close();

    // A file that cannot be written leaves the flag set and says why.
    state.db.dbModified = true;
    // The directory does not exist, so the file cannot be created there. The flag was set again
    // beforehand because the successful save had cleared it.
    const QString blocked = dir.filePath(QStringLiteral("no-such-dir/Corrodat.Fbd"));
    QCOMPARE(dbfiles::writeDatabaseFile(state, blocked, &why), dbfiles::SaveOutcome::Failed);
    QVERIFY(!why.isEmpty());
    QVERIFY(state.db.dbModified);
}

void TestDownload::downloadThatWroteRecordsEndsTheHistory_data() {
    QTest::addColumn<bool>("newRecords"); // the analyzer holds records the database lacks
    QTest::newRow("new records") << true;
    QTest::newRow("nothing new") << false;
}

// Slots a download wrote must not be overwritten by the undo of an edit made
// before it: the history is told, and the edit, now past undoing, is still an
// unsaved change. A download that changed no slot leaves the history alone.
void TestDownload::downloadThatWroteRecordsEndsTheHistory() {
    QFETCH(bool, newRecords);
    AnalyzerRig rig;
    ToldHistory history;
    // The state holds a plain pointer to a local object. The object is destroyed before the rig,
    // which was declared earlier, so the pointer is taken back at the end of the test.
    rig.state.editHistory = &history;
    // Without seeding the analyzer is empty, and the download completes without changing a slot.
    if (newRecords) rig.emu.seed(2012);
    rig.state.db.slot(3) = fromPage(indicatorPage(42, 6, 2), 77);
    rig.state.db.editsUnsaved = true; // a note edited, say

    menuDownload(rig.state, rig.ex, rig.op);

    QCOMPARE(rig.state.errors.lastError, 0);
    // The history is told once for the whole download, not once per record written.
    QCOMPARE(history.replacements, newRecords ? 1 : 0);
    QVERIFY(rig.state.db.unsavedChanges());
    // After new records the edit can no longer be undone and editsUnsaved is cleared, yet
    // unsavedChanges still reports it as unsaved. With nothing new the edit stays undoable and
    // keeps its own flag.
    QCOMPARE(rig.state.db.editsUnsaved, !newRecords);
    rig.state.editHistory = nullptr;
}

// Provides main with a QCoreApplication, so no display is needed. The moc output is included after
// it because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
