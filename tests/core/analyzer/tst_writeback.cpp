// SPDX-License-Identifier: MIT
// Writing a record back into the analyzer and clearing its memory, against
// the analyzer emulator on the virtual clock: the questions, the pages and
// occupancy marks written, the stage pauses, progress, and the failures.
#include "analyzerrig_helper.h"

#include "analyzer/writeback.h"

#include <QtTest>

namespace {

// The four constants repeat the analyzer's questions word for word. The tests compare whole
// message texts and their order, so a changed letter or a swapped question in the program fails
// here.
const QString AlreadyThere =
    QStringLiteral("Данные ДЗМ с указанным номером уже имеются в анализаторе.");
const QString UpdateQuestion = QStringLiteral("Вы хотите обновить данные?");
const QString ClearQuestion1 = QStringLiteral("Очистка памяти анализатора! Вы уверены?");
const QString ClearQuestion2 =
    QStringLiteral("Память анализатора будет очищена! Вы абсолютно уверены ?!");

// Builds on a page image, so the record starts with values a page can hold, then changes several
// fields to set it apart from a page made by indicatorPage with the same Id. The tests run this
// record through recordToPage to get the expected page, so they check that the converted record
// reaches the memory, not the conversion itself.
IndicatorRecord databaseRecord(uint32_t id) {
    IndicatorRecord r = pageToRecord(indicatorPage(id, 12, 6));
    r.setFirstElementThickness(300);
    r.setThicknessStep(50);
    r.setMonolithic(1);
    r.setNote(QStringLiteral("не уходит в анализатор"));
    r.setWallThickness(9.0);
    r.setSourceSerialNo(77);
    return r;
}

// Analyzer pages 0..n-1 hold other indicators.
void fillPages(AnalyzerRig& rig, int n) {
    for (int p = 0; p < n; ++p)
        rig.store(p, indicatorPage(90000 + uint32_t(p), 6, 1));
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot with a _data partner once
// for each row of that partner. Each run builds its own AnalyzerRig, so memory, queued answers and
// recorded requests do not carry over from one case to the next. Expected results are read from
// three places: the emulator's memory, the requests the rig recorded, and the messages, statuses
// and progress steps its operator saw.
class TestWriteBack : public QObject {
    Q_OBJECT
private slots:
    void updatesThePageThatHoldsIt_data();
    void updatesThePageThatHoldsIt();
    void writesAFreePage_data();
    void writesAFreePage();
    void noFreePage();
    void exchangeErrorStopsTheWrite();
    void pageCommandNotRecognised_data();
    void pageCommandNotRecognised();
    void pageNumberCommandNotRecognised_data();
    void pageNumberCommandNotRecognised();
    void slotWithoutIndicatorSendsNothing();
    void updateDevicePageFindsNoPage();
    void updateDevicePageCommandNotRecognised_data();
    void updateDevicePageCommandNotRecognised();
    void clearsEveryPage_data();
    void clearsEveryPage();
    void clearingDeclined_data();
    void clearingDeclined();
    void clearingStopsAtStuckPage_data();
    void clearingStopsAtStuckPage();
    void clearingExchangeError();
    void clearingCommandNotRecognised();
    void menuCommandsRefusedWhileBusy();
};

void TestWriteBack::updatesThePageThatHoldsIt_data() {
    // The answers are cast to int because a data column takes only values of exactly its declared
    // type.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("Ok") << int(msg::ResOk) << true;
    QTest::newRow("No") << int(msg::ResNo) << false;
    QTest::newRow("Cancel") << int(msg::ResCancel) << false;
    QTest::newRow("closed") << int(msg::Closed) << false;
}

// Pages 0 to 6 hold other indicators and page 7 holds Id 6060, so the search meets it at the
// eighth request. Only Ok to the second question may lead to a write; with the other answers the
// memory must stay byte for byte as it was.
void TestWriteBack::updatesThePageThatHoldsIt() {
    QFETCH(int, answer);
    QFETCH(bool, written);
    AnalyzerRig rig;
    rig.ex.setOldProtocol(true); // page by page
    fillPages(rig, 7);
    rig.store(7, indicatorPage(6060, 8, 2));
    rig.state.db.slot(12) = databaseRecord(6060);
    rig.state.table.currentRecord = 12;
    const QByteArray before = rig.emu.memory();
    const IndicatorRecord dbBefore = rig.state.db.slot(12);
    // Answers are used in the order of the messages: the first closes the notice that the
    // indicator is already there, the second replies to the update question.
    rig.op.answers = {msg::ResOk, answer};

    menuWriteRecord(rig.state, rig.ex, rig.op);

    QCOMPARE(rig.op.texts(), QStringList({AlreadyThere, UpdateQuestion}));
    QCOMPARE(rig.op.messages[0].kind, int(msg::Information));
    QCOMPARE(rig.op.messages[0].buttons, int(msg::Ok));
    QCOMPARE(rig.op.messages[1].kind, int(msg::Confirmation));
    QCOMPARE(rig.op.messages[1].buttons, int(msg::OkNoCancel | msg::FocusOnNo));
    // The search stopped at page 7, showing each page and moving the bar.
    QCOMPARE(rig.sent(Command::PageId).size(), 8);
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Проверена запись: 7")));
    QVERIFY(!rig.op.statuses.contains(QStringLiteral("Проверена запись: 8")));
    // A progress step is a pair of position and maximum; with 500 pages the maximum is 499, the
    // last page's number.
    QVERIFY(rig.op.progressSteps.contains(qMakePair(7, 499)));
    // Writing to the analyzer must leave the database record as it was, whatever the answer.
    QCOMPARE(rig.state.db.slot(12), dbBefore);
    QCOMPARE(rig.state.errors.lastError, 0);
    if (!written) {
        QCOMPARE(rig.emu.memory(), before);
        QVERIFY(rig.sent(Command::PageBufferByte).isEmpty());
        QVERIFY(rig.sent(Command::StorePageBuffer).isEmpty());
        QVERIFY(!rig.op.statuses.contains(QStringLiteral("Завершено")));
        return;
    }
    QCOMPARE(rig.emu.page(7), recordToPage(rig.state.db.slot(12)));
    QCOMPARE(rig.sent(Command::PageBufferByte).size(), 64);
    // The third byte of each request is the offset in the page buffer. The 64 bytes have to go out
    // in rising order, each once.
    for (int i = 0; i < 64; ++i)
        QCOMPARE(rig.sent(Command::PageBufferByte)[i].bytes[2], uint8_t(i));
    QCOMPARE(rig.sent(Command::StorePageBuffer).size(), 1);
    QCOMPARE(rig.sent(Command::StorePageBuffer).first().param16(), 7);
    // An update reuses a page that is already occupied, so neither the occupancy mark nor the
    // command before it is sent, and storing the buffer is the last request of all.
    QVERIFY(rig.sent(Command::BeforeMarkUsed).isEmpty());
    QVERIFY(rig.sent(Command::MarkPage).isEmpty());
    QCOMPARE(rig.commands().last(), Command::StorePageBuffer);
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Обновление страницы № 7")));
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Завершено"));
    QVERIFY(rig.op.progressSteps.contains(qMakePair(63, 63)));
    // Stage pauses of a second: before the search and before the writes.
    const qint64 searching =
        rig.op.statusTime(QStringLiteral("Поиск индикатора в анализаторе ..."));
    QVERIFY(rig.sent(Command::PageId).first().time - searching >= 1000);
    const qint64 writing = rig.op.statusTime(QStringLiteral("Запись данных в анализатор ..."));
    QVERIFY(rig.sent(Command::PageBufferByte).first().time - writing >= 1000);
    QVERIFY(writing - rig.op.statusTime(QStringLiteral("Обновление страницы № 7")) >= 1000);
}

void TestWriteBack::writesAFreePage_data() {
    QTest::addColumn<bool>("oldAnalyzer");
    QTest::addColumn<int>("usedBefore"); // pages 0..usedBefore-1 hold other indicators
    QTest::newRow("new command set, page 0") << false << 0;
    QTest::newRow("old command set, page 0") << true << 0;
    QTest::newRow("new command set, page 3") << false << 3;
}

// The Id is on no page, so the record goes to the first free page, whose number equals usedBefore.
// No question is asked on this path. The command set decides the ending: the old one stops after
// storing the buffer, the new one goes on to mark the page as used.
void TestWriteBack::writesAFreePage() {
    QFETCH(bool, oldAnalyzer);
    QFETCH(int, usedBefore);
    AnalyzerRig rig;
    rig.ex.setOldProtocol(true); // page by page
    fillPages(rig, usedBefore);
    // A lone occupied page further on shows that the first gap is taken, not the place after the
    // last used page. It also counts in the used-page counter checked below.
    rig.store(40, indicatorPage(5, 6, 0));
    rig.emu.setOldCommandSet(oldAnalyzer);
    rig.state.db.slot(1) = databaseRecord(123456);
    rig.state.table.currentRecord = 1;

    menuWriteRecord(rig.state, rig.ex, rig.op);

    QVERIFY(rig.op.messages.isEmpty());
    QCOMPARE(rig.state.errors.lastError, 0);
    const int page = usedBefore;
    QCOMPARE(rig.emu.page(page), recordToPage(rig.state.db.slot(1)));
    // The whole memory was searched for the indicator, then up to the free page.
    QCOMPARE(rig.sent(Command::PageId).size(), 500 + page + 1);
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Найдена свободная страница № ") +
                                     QString::number(page)));
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Завершено"));
    const QList<Command> codes = rig.commands();
    if (oldAnalyzer) {
        QVERIFY(rig.sent(Command::BeforeMarkUsed).isEmpty());
        QVERIFY(rig.sent(Command::MarkPage).isEmpty());
        QCOMPARE(codes.last(), Command::StorePageBuffer);
    } else {
        // The order matters: the page is stored first and marked afterwards, so a write that fails
        // earlier leaves no page marked as used without its data.
        QCOMPARE(
            codes.mid(codes.size() - 3),
            QList<Command>({Command::StorePageBuffer, Command::BeforeMarkUsed, Command::MarkPage}));
        const AnalyzerRig::Request mark = rig.sent(Command::MarkPage).first();
        QCOMPARE(mark.param16(), page);
        QCOMPARE(mark.bytes[3], uint8_t(1));
        QVERIFY(rig.emu.pageFlag(page));
        // The counter covers the filled pages, page 40 and the page just written: with usedBefore
        // 3 that is 3 + 1 + 1 = 5.
        QCOMPARE(rig.emu.usedPageCounter(), usedBefore + 2);
    }
    // A second before the free-page search and a second after it.
    const qint64 free =
        rig.op.statusTime(QStringLiteral("Поиск свободного места в анализаторе ..."));
    // Index 500 is the 501st page request, the first one of the free-page search, since the
    // indicator search before it used exactly 500.
    QVERIFY(rig.sent(Command::PageId)[500].time - free >= 1000);
    const qint64 found =
        rig.op.statusTime(QStringLiteral("Найдена свободная страница № ") + QString::number(page));
    QVERIFY(found - rig.sent(Command::PageId).last().time >= 1000);
}

// All 500 pages are taken by other indicators, so both searches come up empty. The operator gets a
// warning, the status is replaced by a single space, and not one byte goes to the page buffer.
void TestWriteBack::noFreePage() {
    AnalyzerRig rig;
    fillPages(rig, 500);
    rig.state.db.slot(1) = databaseRecord(42);
    rig.state.table.currentRecord = 1;
    const QByteArray before = rig.emu.memory();
    menuWriteRecord(rig.state, rig.ex, rig.op);
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Свободного места в анализаторе нет!")});
    QCOMPARE(rig.op.messages.first().kind, int(msg::Warning));
    QCOMPARE(rig.op.lastStatus(), QStringLiteral(" "));
    QVERIFY(rig.sent(Command::PageBufferByte).isEmpty());
    QCOMPARE(rig.emu.memory(), before);
}

void TestWriteBack::exchangeErrorStopsTheWrite() {
    AnalyzerRig rig;
    rig.ex.setOldProtocol(true); // page by page
    rig.state.db.slot(1) = databaseRecord(42);
    rig.state.table.currentRecord = 1;
    // Identification and 34, 60, 500 + 1 searches, then 30 bytes into the
    // page buffer are answered.
    rig.silentFrom = 2 + 1 + 501 + 30 + 1;
    // Sent ahead of the menu command so that the identification and this request come first and
    // take up the 2 in the sum above.
    QVERIFY(rig.ex.send(Request::serialNumber()));
    menuWriteRecord(rig.state, rig.ex, rig.op);
    // The unanswered byte is recorded too, which makes 31. It appears once, so the write is given
    // up at the first silence, before the page itself is touched.
    QCOMPARE(rig.sent(Command::PageBufferByte).size(), 31);
    QVERIFY(rig.sent(Command::StorePageBuffer).isEmpty());
    QVERIFY(!rig.op.statuses.contains(QStringLiteral("Завершено")));
    // The menu command showed the code and reset it.
    QCOMPARE(rig.op.messages.size(), 1);
    QCOMPARE(rig.op.messages.first().suffix, QStringLiteral("6"));
    QCOMPARE(rig.state.errors.lastError, 0);
    QCOMPARE(rig.ex.progressMode(), 0);
}

void TestWriteBack::pageCommandNotRecognised_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("page buffer (22)") << int(Command::PageBufferByte);
    QTest::newRow("buffer into page (24)") << int(Command::StorePageBuffer);
}

// Calls writeRecordToDevice directly instead of the menu command, to check the returned result.
// Bytes sent to the page buffer do not count as memory until the store command, so the memory must
// be unchanged in both rows.
void TestWriteBack::pageCommandNotRecognised() {
    QFETCH(int, command);
    AnalyzerRig rig;
    rig.emu.setForgottenCommands({Command(command)});
    rig.state.db.slot(1) = databaseRecord(42);
    const QByteArray before = rig.emu.memory();
    QCOMPARE(writeRecordToDevice(rig.state.db, 1, rig.ex, rig.op), WriteBackResult::NotRecognised);
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Команда анализатором не опознана!")});
    QVERIFY(!rig.op.statuses.contains(QStringLiteral("Завершено")));
    QCOMPARE(rig.emu.memory(), before);
    QVERIFY(rig.sent(Command::BeforeMarkUsed).isEmpty());
    // The refusal has to be noticed on the very first byte, not after all 64 have been sent.
    if (Command(command) == Command::PageBufferByte)
        QCOMPARE(rig.sent(Command::PageBufferByte).size(), 1);
}

// Command 29 answered as not recognised ends either search at once: no page
// would be answered, and three 222s are no page's number.
void TestWriteBack::pageNumberCommandNotRecognised_data() {
    QTest::addColumn<int>("unknownFrom"); // the first 29 request answered so
    // The Ids in the rows carry the u suffix because the column is of type uint. 14606046 is
    // 0xDEDEDE, that is 222 * 65536 + 222 * 256 + 222, so a refusal read as a page's Id would
    // match this record.
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("requests");
    QTest::newRow("indicator search") << 1 << 42u << 1;
    QTest::newRow("indicator search, Id of three 222s") << 1 << 14606046u << 1;
    // The first 500 requests get true answers and use up the indicator search; the refusal at
    // request 501 therefore hits the first step of the free-page search.
    QTest::newRow("free-page search") << 501 << 42u << 501;
}

void TestWriteBack::pageNumberCommandNotRecognised() {
    QFETCH(int, unknownFrom);
    QFETCH(uint, id);
    QFETCH(int, requests);
    AnalyzerRig rig;
    rig.ex.setOldProtocol(true); // page by page
    fillPages(rig, 3);
    rig.state.db.slot(1) = databaseRecord(id);
    int pageIdRequests = 0;
    // Changing the reply by count lets the refusal begin in the middle of the exchange. The
    // counter moves only for page Id requests, because the left side of the || is tested first;
    // replies before unknownFrom pass through untouched.
    rig.reshape = [&](const AnalyzerEmulator::Request& r, QByteArray& reply) {
        if (r[0] != commandCode(Command::PageId) || ++pageIdRequests < unknownFrom) return;
        // The reply is 0x1d, which is command 29, followed by three bytes of 222. The length is
        // given explicitly, so the array holds exactly these four bytes.
        reply = QByteArray("\x1d\xde\xde\xde", 4);
    };
    const QByteArray before = rig.emu.memory();
    QCOMPARE(writeRecordToDevice(rig.state.db, 1, rig.ex, rig.op), WriteBackResult::NotRecognised);
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Команда анализатором не опознана!")});
    QCOMPARE(rig.sent(Command::PageId).size(), requests);
    QVERIFY(rig.sent(Command::PageBufferByte).isEmpty());
    QCOMPARE(rig.emu.memory(), before);
    // Here the refusal is reported by the result and the message, and the error code stays 0;
    // updateDevicePage reports the same refusal with code 1.
    QCOMPARE(rig.state.errors.lastError, 0);
}

// Both calls have to return before anything is sent, so even the identification, which otherwise
// comes before the first command, is absent from the requests.
void TestWriteBack::slotWithoutIndicatorSendsNothing() {
    AnalyzerRig rig;
    rig.state.table.currentRecord = 0;
    menuWriteRecord(rig.state, rig.ex, rig.op);
    rig.state.table.currentRecord = 5; // a free slot
    menuWriteRecord(rig.state, rig.ex, rig.op);
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(rig.op.messages.isEmpty());
}

// Pages 0 to 2 hold other indicators and Id 42 is nowhere, so all 500 pages are asked before the
// function returns false with code 1. Unlike writeRecordToDevice, it does not go on to look for a
// free page.
void TestWriteBack::updateDevicePageFindsNoPage() {
    AnalyzerRig rig;
    rig.ex.setOldProtocol(true); // page by page
    fillPages(rig, 3);
    rig.state.db.slot(1) = databaseRecord(42);
    QVERIFY(!updateDevicePage(rig.state.db, 1, rig.ex, rig.op));
    QCOMPARE(rig.state.errors.lastError, 1);
    QCOMPARE(rig.sent(Command::PageId).size(), 500);
    QVERIFY(rig.sent(Command::WriteByte).isEmpty());
    // The writing status is shown even when the search found nothing, so it is no proof of a
    // write; the empty list of WriteByte requests is. The status before it begins with the Id and
    // ends with the last page searched, 499.
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Запись данных в анализатор ..."));
    QCOMPARE(rig.op.statuses.at(rig.op.statuses.size() - 2), QStringLiteral("42   0    499"));
}

// The dates of a download's merge are not written when the analyzer does
// not know command 29: the search stops at once with code 1 (the merge says
// the data stay as they were), and no page taken for the indicator's.
void TestWriteBack::updateDevicePageCommandNotRecognised_data() {
    QTest::addColumn<uint>("id");
    QTest::newRow("indicator on page 2") << 42u;
    QTest::newRow("Id of three 222s") << 14606046u;
}

void TestWriteBack::updateDevicePageCommandNotRecognised() {
    QFETCH(uint, id);
    AnalyzerRig rig;
    rig.ex.setOldProtocol(true); // page by page
    fillPages(rig, 2);
    // The indicator really is on page 2, so a recognised command would have found it at the third
    // request. One request and a false result show that the refusal ended the search, not a
    // missing page.
    rig.store(2, indicatorPage(id, 6, 1));
    rig.emu.setForgottenCommands({Command::PageId});
    rig.state.db.slot(1) = databaseRecord(id);
    const QByteArray before = rig.emu.memory();
    QVERIFY(!updateDevicePage(rig.state.db, 1, rig.ex, rig.op));
    QCOMPARE(rig.state.errors.lastError, 1);
    QCOMPARE(rig.sent(Command::PageId).size(), 1);
    QVERIFY(rig.sent(Command::WriteByte).isEmpty());
    QCOMPARE(rig.emu.memory(), before);
}

void TestWriteBack::clearsEveryPage_data() {
    QTest::addColumn<bool>("oldAnalyzer");
    QTest::newRow("new command set") << false;
    QTest::newRow("old command set") << true;
}

// No answers are queued, so the operator agrees to both questions by default. Every page must end
// up as zeros, whichever command set is in use; what differs is the part of the memory after the
// pages.
void TestWriteBack::clearsEveryPage() {
    QFETCH(bool, oldAnalyzer);
    AnalyzerRig rig;
    rig.emu.seed(17);
    rig.emu.setOldCommandSet(oldAnalyzer);
    // Everything from PagesEnd on lies outside the pages and is kept for comparison, since page
    // clearing alone must not change it.
    const QByteArray service = rig.emu.memory().mid(DeviceMemory::PagesEnd);
    QCOMPARE(clearDeviceMemory(rig.ex, rig.op), ClearResult::Cleared);

    QCOMPARE(rig.op.texts(), QStringList({ClearQuestion1, ClearQuestion2}));
    QCOMPARE(rig.op.messages[0].kind, int(msg::Confirmation));
    QCOMPARE(rig.op.messages[0].buttons, int(msg::OkNoCancel | msg::FocusOnNo));
    QCOMPARE(rig.emu.memory().left(DeviceMemory::PagesEnd),
             QByteArray(DeviceMemory::PagesEnd, '\0'));
    const QList<AnalyzerRig::Request> clears = rig.sent(Command::ClearPage);
    QCOMPARE(clears.size(), 500);
    for (int p = 0; p < 500; ++p)
        QCOMPARE(clears[p].param16(), p);
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Нулевая страница очищена.")));
    QVERIFY(rig.op.statuses.contains(QStringLiteral("1 страница очищена.")));
    QVERIFY(rig.op.statuses.contains(QStringLiteral("499 страница очищена.")));
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Очистка памяти завершена."));
    QVERIFY(rig.op.progressSteps.contains(qMakePair(499, 499)));
    // After the last page the bar goes back to position 0 and the progress mode is switched off,
    // so the next exchange starts without a leftover bar.
    QCOMPARE(rig.op.progressSteps.last().first, 0);
    QCOMPARE(rig.ex.progressMode(), 0);
    // An old analyzer gets no PagesCleared and keeps its service area as it was. A new one is
    // asked for its version first, and after PagesCleared its used-page counter and page flags are
    // all reset.
    if (oldAnalyzer) {
        QVERIFY(rig.sent(Command::PagesCleared).isEmpty());
        QCOMPARE(rig.emu.memory().mid(DeviceMemory::PagesEnd), service);
    } else {
        QCOMPARE(
            rig.commands().mid(1 + 500),
            QList<Command>({Command::Version,
                            Command::PagesCleared})); // after the identification and 500 clears
        QCOMPARE(rig.emu.usedPageCounter(), 0);
        QCOMPARE(rig.emu.flaggedPageCount(), 0);
    }
}

void TestWriteBack::clearingDeclined_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second"); // -1: not asked
    QTest::newRow("No") << int(msg::ResNo) << -1;
    QTest::newRow("Cancel") << int(msg::ResCancel) << -1;
    QTest::newRow("closed") << int(msg::Closed) << -1;
    QTest::newRow("Ok, then No") << int(msg::ResOk) << int(msg::ResNo);
}

// Refusing at either question ends the command before the first request. A second value of -1
// stays in the queue unused, because only one message is shown in those rows.
void TestWriteBack::clearingDeclined() {
    QFETCH(int, first);
    QFETCH(int, second);
    AnalyzerRig rig;
    rig.emu.seed(3);
    const QByteArray before = rig.emu.memory();
    rig.op.answers = {first, second};
    QCOMPARE(clearDeviceMemory(rig.ex, rig.op), ClearResult::Declined);
    QCOMPARE(rig.op.messages.size(), second < 0 ? 1 : 2);
    // No request at all is expected, not even the identification: both questions come before any
    // exchange with the analyzer.
    QVERIFY(rig.requests.isEmpty());
    QCOMPARE(rig.emu.memory(), before);
}

// Page 0 has its own wording, while other pages are named by number. Page 499 shows that a failure
// on the very last page still counts as a failed clearing.
void TestWriteBack::clearingStopsAtStuckPage_data() {
    QTest::addColumn<int>("stuck");
    QTest::addColumn<QString>("text");
    QTest::newRow("page 0") << 0 << "Нулевая страница не очищена. Ошибка!";
    QTest::newRow("page 37") << 37 << "Страница 37 не очищена. Ошибка!";
    QTest::newRow("page 499") << 499 << "Страница 499 не очищена. Ошибка!";
}

void TestWriteBack::clearingStopsAtStuckPage() {
    QFETCH(int, stuck);
    QFETCH(QString, text);
    AnalyzerRig rig;
    // Each page is filled beforehand, so a page found free afterwards was freed by this clearing
    // and not empty from the start.
    for (int p = 0; p < 500; p += 1)
        rig.store(p, indicatorPage(1 + uint32_t(p), 6, 1));
    rig.emu.faults().stuckPage = stuck;
    QCOMPARE(clearDeviceMemory(rig.ex, rig.op), ClearResult::Failed);
    QCOMPARE(rig.op.texts(), QStringList({ClearQuestion1, ClearQuestion2, text}));
    QCOMPARE(rig.op.messages.last().kind, int(msg::Error));
    // Pages before it are cleared, it and those after it are not.
    QCOMPARE(rig.sent(Command::ClearPage).size(), stuck + 1);
    for (int p = 0; p < 500; ++p)
        QCOMPARE(rig.emu.page(p).isFree(), p < stuck);
    // The command that resets the counter and flags may follow only a full clearing; after a
    // partial one, pages still in use would be lost from the marks.
    QVERIFY(rig.sent(Command::PagesCleared).isEmpty());
    QVERIFY(!rig.op.statuses.contains(QStringLiteral("Очистка памяти завершена.")));
}

void TestWriteBack::clearingExchangeError() {
    AnalyzerRig rig;
    QVERIFY(rig.ex.send(Request::serialNumber()));
    // The sum is 13: two requests before the clearing and ten cleared pages are answered, then
    // page 10 meets silence.
    rig.silentFrom = 2 + 10 + 1; // after identification and 34, the eleventh page gets no answer
    menuClearDeviceMemory(rig.ex, rig.op);
    // Two questions come first, so the third message is the exchange error, with its code as the
    // suffix. The menu command then resets the code and blanks the status.
    QCOMPARE(rig.op.messages.size(), 3);
    QCOMPARE(rig.op.messages.last().suffix, QStringLiteral("6"));
    QCOMPARE(rig.op.lastStatus(), QStringLiteral(" "));
    QCOMPARE(rig.state.errors.lastError, 0);
    QCOMPARE(rig.sent(Command::ClearPage).size(), 11);
}

// A refused clear command is told apart from a stuck page by its message, though both return
// Failed. It ends the clearing at page 0, with no status claiming that the page was cleared.
void TestWriteBack::clearingCommandNotRecognised() {
    AnalyzerRig rig;
    rig.emu.seed(4);
    rig.emu.setForgottenCommands({Command::ClearPage});
    const QByteArray before = rig.emu.memory();
    QCOMPARE(clearDeviceMemory(rig.ex, rig.op), ClearResult::Failed);
    QCOMPARE(rig.op.texts(), QStringList({ClearQuestion1, ClearQuestion2,
                                          QStringLiteral("Команда анализатором не опознана!")}));
    QCOMPARE(rig.sent(Command::ClearPage).size(), 1);
    QCOMPARE(rig.emu.memory(), before);
    QVERIFY(!rig.op.statuses.contains(QStringLiteral("Нулевая страница очищена.")));
}

// The slot holds a valid record, so only the busy state can stop the write. Both menu commands
// have to return silently, without a question or a request.
void TestWriteBack::menuCommandsRefusedWhileBusy() {
    AnalyzerRig rig;
    rig.state.db.slot(1) = databaseRecord(42);
    rig.state.table.currentRecord = 1;
    {
        // The guard marks the exchange as busy for as long as it lives, so both calls have to stay
        // inside this block.
        Exchange::BusyGuard busy(rig.ex);
        menuWriteRecord(rig.state, rig.ex, rig.op);
        menuClearDeviceMemory(rig.ex, rig.op);
    }
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(rig.op.messages.isEmpty());
}

// Starts the tests without a GUI application. The moc file has to be included after it because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWriteBack)
#include "tst_writeback.moc"
