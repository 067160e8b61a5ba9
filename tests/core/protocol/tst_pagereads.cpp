// SPDX-License-Identifier: MIT
// Reading pages over the exchange: used pages (64 + 67), the whole image
// (5), and the search of a page by identification number (29).
#include "serialrig_helper.h"

#include "analyzer/pagereads.h"

#include <QtTest>

namespace {
// A memory of 500 pages where `used` pages carry identification numbers.
struct Memory {
    // Holds 500 pages of 64 bytes, 32000 in total, plus 768 bytes beyond the last page. All zeros
    // means every page starts out free.
    QByteArray image = QByteArray(32768, '\0');
    // Stores the low 24 bits of `id`, high byte first, at offset 48 of the page: 65536 becomes 01
    // 00 00. An id of 0 leaves the page counted as free.
    void setId(int page, uint32_t id) {
        image[page * 64 + 48] = char(id >> 16);
        image[page * 64 + 49] = char(id >> 8);
        image[page * 64 + 50] = char(id);
        image[page * 64] = char(12); // a year in the initialisation date
    }
    uint32_t id(int page) const {
        // Read as unsigned bytes, because a plain char may be signed and a byte such as 0xE8 would
        // then spill ones into the upper bits.
        const auto* p = reinterpret_cast<const uint8_t*>(image.constData()) + page * 64 + 48;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    // Joins the pages with a non-zero id in ascending order, without gaps or page numbers. Pages
    // 0, 7 and 499 give 192 bytes, with page 7 starting at byte 64.
    QByteArray usedPacked() const {
        QByteArray out;
        for (int p = 0; p < 500; ++p)
            if (id(p) != 0) out += image.mid(p * 64, 64);
        return out;
    }
};

// Installs the device's replies for the four read commands. The lambdas hold `mem` by reference,
// so it must live as long as exchanges run, and later changes to it show up in replies. A negative
// `reportedCount` means the true count; any other value lets the device claim a count that differs
// from its memory.
void serve(SerialRig& rig, Memory& mem, int reportedCount = -1) {
    rig.device.replies[Command::UsedPageCount] = [&mem, reportedCount](const QByteArray&) {
        const int n = reportedCount >= 0 ? reportedCount : mem.usedPacked().size() / 64;
        QByteArray r(4, '\0');
        r[2] = char(n >> 8);
        r[3] = char(n);
        return r;
    };
    rig.device.replies[Command::UsedPages] = [&mem](const QByteArray&) { return mem.usedPacked(); };
    rig.device.replies[Command::WholeImage] = [&mem](const QByteArray&) { return mem.image; };
    // The page number comes in request bytes 1 and 2, high byte first: 1 and 243 mean page 499. A
    // page past the end answers with id 0, like a free one.
    rig.device.replies[Command::PageId] = [&mem](const QByteArray& rq) {
        const int page = quint8(rq[1]) * 256 + quint8(rq[2]);
        const uint32_t id = page < 500 ? mem.id(page) : 0;
        QByteArray r(4, '\0');
        r[1] = char(id >> 16);
        r[2] = char(id >> 8);
        r[3] = char(id);
        return r;
    };
}

// Counts over the rig's whole recorded history, including whatever connecting sent, so callers
// compare with an earlier count where that matters.
int commandsSent(const SerialRig& rig, Command command) {
    int n = 0;
    for (const QByteArray& r : rig.device.requests)
        if (quint8(r[0]) == commandCode(command)) ++n;
    return n;
}

// Fills the whole receive buffer with 0x55 through an image read, so that
// a later read must clear what it does not overwrite.
void leaveStaleReply(SerialRig& rig) {
    // This replaces the image reply set by `serve` and stays in place, so call it after `serve`
    // and not before a test's own image read.
    rig.device.replies[Command::WholeImage] = [](const QByteArray&) {
        return QByteArray(Exchange::RxBufSize, char(0x55));
    };
    QVERIFY(rig.ex.send(Request::wholeImage()));
    QCOMPARE(rig.ex.reply()[Exchange::RxBufSize - 1], uint8_t(0x55));
}
} // namespace

// Qt Test runs each `_data` slot first and then its namesake once per row, so the names must stay
// paired.
class TestPageReads : public QObject {
    Q_OBJECT
private slots:
    void usedPages_data();
    void usedPages();
    void noUsedPagesSendsNo67();
    void countAbove500IsRefused_data();
    void countAbove500IsRefused();
    void usedPagesExchangeError();
    void wholeImage();
    void findPageById_data();
    void findPageById();
    void findPageByIdStopsOnError();
};

void TestPageReads::usedPages_data() {
    QTest::addColumn<QList<int>>("pages");
    // Covers the first page, the last one and a gap between them, so packed order differs from
    // page position.
    QTest::newRow("three") << QList<int>{0, 7, 499};
    QList<int> all;
    for (int p = 0; p < 500; ++p)
        all << p;
    QTest::newRow("all 500") << all;
}

void TestPageReads::usedPages() {
    QFETCH(QList<int>, pages);
    SerialRig rig;
    Memory mem;
    // The offset of 1000 keeps page 0 from getting id 0, which would make it free.
    for (int p : pages)
        mem.setId(p, 1000 + uint32_t(p));
    serve(rig, mem);
    QVERIFY(rig.connect());
    leaveStaleReply(rig);
    // Taken after connecting and the stale read, so that only the time spent in `readUsedPages` is
    // measured.
    const qint64 start = rig.clock.now();
    QVERIFY(readUsedPages(rig.ex, rig.op));
    const int n = pages.size();
    const QByteArray rx(reinterpret_cast<const char*>(rig.ex.reply()), Exchange::RxBufSize);
    QCOMPARE(rx.left(n * 64), mem.usedPacked());
    // Everything after the packed pages must be zero rather than the 0x55 left before; with three
    // pages that starts at byte 192.
    QCOMPARE(rx.mid(n * 64), QByteArray(Exchange::RxBufSize - n * 64, '\0'));
    QCOMPARE(rig.op.lastStatus(),
             QStringLiteral("Количество активных записей: %1 [Байт: %2]").arg(n).arg(n * 64));
    QCOMPARE(rig.ex.progressMode(), 1);
    QCOMPARE(rig.op.progressSteps.last(), qMakePair(0, n * 64));
    // Two write pauses and the one-second pause after the count.
    QCOMPARE(rig.clock.now() - start, qint64(50 + 1000 + 50));
}

void TestPageReads::noUsedPagesSendsNo67() {
    SerialRig rig;
    Memory mem;
    serve(rig, mem);
    QVERIFY(rig.connect());
    leaveStaleReply(rig);
    // The difference is checked, not the total, so count requests sent earlier do not matter.
    const int sentBefore = commandsSent(rig, Command::UsedPageCount);
    QVERIFY(readUsedPages(rig.ex, rig.op));
    QCOMPARE(commandsSent(rig, Command::UsedPageCount), sentBefore + 1);
    QCOMPARE(commandsSent(rig, Command::UsedPages), 0);
    // This byte held 0x55, so zero proves the buffer is cleared even when no page data is
    // requested.
    QCOMPARE(rig.ex.reply()[100], uint8_t(0));
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Количество активных записей: 0 [Байт: 0]"));
}

void TestPageReads::countAbove500IsRefused_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("500") << 500 << true;
    QTest::newRow("501") << 501 << false;
    QTest::newRow("600") << 600 << false;
    // The largest count that fits the two reply bytes.
    QTest::newRow("65535") << 65535 << false;
}

void TestPageReads::countAbove500IsRefused() {
    QFETCH(int, count);
    QFETCH(bool, accepted);
    SerialRig rig;
    Memory mem;
    // Fills every page so that the accepted row, 500, matches the 32000 bytes the device then
    // sends.
    for (int p = 0; p < 500; ++p)
        mem.setId(p, uint32_t(p) + 1);
    serve(rig, mem, count);
    QVERIFY(rig.connect());
    QCOMPARE(readUsedPages(rig.ex, rig.op), accepted);
    QCOMPARE(commandsSent(rig, Command::UsedPages), accepted ? 1 : 0);
    if (!accepted) {
        QCOMPARE(rig.errors.lastError, 254);
        // The count is still reported before the refusal, so the last two statuses are checked in
        // order. For 501 the first one names 32064 bytes.
        QCOMPARE(rig.op.statuses.mid(rig.op.statuses.size() - 2),
                 QStringList({QStringLiteral("Количество активных записей: %1 [Байт: %2]")
                                  .arg(count)
                                  .arg(count * 64),
                              QStringLiteral("Анализатор сообщил о %1 записях, а страниц в его "
                                             "памяти 500. Данные не считаны.")
                                  .arg(count)}));
        QVERIFY(rig.driver.portOpen); // the link itself is fine
    }
}

void TestPageReads::usedPagesExchangeError() {
    SerialRig rig;
    Memory mem;
    mem.setId(3, 42);
    serve(rig, mem);
    QVERIFY(rig.connect());
    // Set after `serve` so that it overrides the normal reply. The count still says one page, so
    // 64 bytes are due and only 10 arrive.
    rig.device.replies[Command::UsedPages] = [](const QByteArray&) {
        return QByteArray(10, 'x');
    }; // cut short
    QVERIFY(!readUsedPages(rig.ex, rig.op));
    QCOMPARE(rig.errors.lastError, 6);
}

void TestPageReads::wholeImage() {
    SerialRig rig;
    Memory mem;
    // Mixes both halves of the offset, so blocks 256 bytes apart differ: offset 0 holds 0 and
    // offset 256 holds 1. A shifted or repeated block would fail the comparison.
    for (int i = 0; i < mem.image.size(); ++i)
        mem.image[i] = char(i ^ (i >> 8));
    serve(rig, mem);
    QVERIFY(rig.connect());
    // Drops the steps recorded while connecting, so that `first()` below belongs to the image
    // read.
    rig.op.progressSteps.clear();
    QVERIFY(readWholeImage(rig.ex));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(rig.ex.reply()), 32768), mem.image);
    QCOMPARE(rig.ex.progressMode(), 1);
    QCOMPARE(rig.op.progressSteps.first().second, 32767);
}

void TestPageReads::findPageById_data() {
    QTest::addColumn<uint32_t>("id");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("found"); // -1: none
    QTest::addColumn<int>("asked");
    // The search stops at the match: pages 0 to 5 are asked, which makes six requests.
    QTest::newRow("found") << 300u << 0 << 499 << 5 << 6;
    QTest::newRow("first free page") << 0u << 0 << 499 << 2 << 3;
    QTest::newRow("not there") << 999u << 0 << 9 << -1 << 10;
    QTest::newRow("range starts after it") << 300u << 6 << 9 << -1 << 4;
    // Both ends are clamped, so -5 to 600 becomes 0 to 499, or 500 requests.
    QTest::newRow("range kept inside the memory") << 999u << -5 << 600 << -1 << 500;
}

void TestPageReads::findPageById() {
    QFETCH(uint32_t, id);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, found);
    QFETCH(int, asked);
    SerialRig rig;
    Memory mem;
    // Page 2 is skipped on purpose and stays the only free page, which is what the search for id 0
    // must find.
    mem.setId(0, 100);
    mem.setId(1, 200);
    mem.setId(3, 65536);
    mem.setId(4, 1);
    mem.setId(5, 300);
    // Ids 5006 to 5499 leave no second free page and no match for 300 or 999.
    for (int p = 6; p < 500; ++p)
        mem.setId(p, 5000 + uint32_t(p));
    serve(rig, mem);
    QVERIFY(rig.connect());
    QList<int> heard;
    // The leading `::` is needed because the test slot of the same name hides the free function
    // here. The callback must hear each page asked, once.
    const auto page = ::findPageById(rig.ex, id, first, last, [&](int p) { heard << p; });
    QCOMPARE(page.has_value(), found >= 0);
    if (page) QCOMPARE(*page, found);
    QCOMPARE(commandsSent(rig, Command::PageId), asked);
    QCOMPARE(heard.size(), asked);
    QCOMPARE(heard.first(), qMax(first, 0));
    // Finding nothing is a normal result and sets no error.
    QCOMPARE(rig.errors.lastError, 0);
}

void TestPageReads::findPageByIdStopsOnError() {
    SerialRig rig;
    Memory mem;
    serve(rig, mem);
    QVERIFY(rig.connect());
    int calls = 0;
    // The third request gets an empty reply; the others carry id 1, which never matches the 5
    // searched for.
    rig.device.replies[Command::PageId] = [&](const QByteArray&) {
        return ++calls == 3 ? QByteArray() : QByteArray::fromHex("00000001");
    };
    QVERIFY(!::findPageById(rig.ex, 5, 0, 499).has_value());
    // Exactly three requests show that the search neither repeats the failed page nor goes on to
    // the next. The result is empty just as for an absent id, so only the error code, 6 instead of
    // 0, tells the two apart.
    QCOMPARE(commandsSent(rig, Command::PageId), 3);
    QCOMPARE(rig.errors.lastError, 6);
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestPageReads)
#include "tst_pagereads.moc"
