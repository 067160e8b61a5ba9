// SPDX-License-Identifier: MIT
#include "analyzer/pages.h"

#include <QtTest>

namespace {

// A fully set page: every field distinct so that a swapped or misplaced byte shows.
AnalyzerPage samplePage() {
    AnalyzerPage p;
    // Stops at slot 15 because the 16 dates of three bytes fill bytes 0 to 47; slot 16 would fall
    // on the identification number. For k = 15 the date is 25, 4, 16, the month wrapping as 1 + 15
    // % 12.
    for (int k = 0; k < 16; ++k)
        p.setDates(k, {static_cast<uint8_t>(10 + k), static_cast<uint8_t>(1 + k % 12),
                       static_cast<uint8_t>(1 + k)});
    p.setId(0x0A0B0C);
    p.setElementCount(16);
    // The two bytes of each thickness differ, so swapped bytes would give another value: 0x0102
    // would read as 0x0201.
    p.setElementThickness(0x0102);
    p.setMadeDate({9, 7, 21});
    p.setFirstElementThickness(0x0304);
    p.setThicknessStep(0x0506);
    return p;
}

// Reads through the serialized form, so the checks see the bytes of the page and not what its
// getters return.
QByteArray bytesAt(const AnalyzerPage& p, int offset, int n) {
    return p.toByteArray().mid(offset, n);
}

} // namespace

// Checks the page format from both sides: fixed bytes against single fields, page to record and
// back, then the helpers that find pages in a memory image. The fixed-byte cases matter beside the
// round trips, since a mistake made alike in both directions would cancel out in a round trip.
class TestPages : public QObject {
    Q_OBJECT
private slots:
    void pageLayoutIsBigEndianAtFixedOffsets();
    void pageToRecord_data();
    void pageToRecord();
    void pageToRecordFillsEveryField();
    void pageToRecordLeavesCallerFieldsAlone();
    void recordToPageId_data();
    void recordToPageId();
    void recordToPageWritesDatesNotInitDateOrMonolithic();
    void roundTripPage_data();
    void roundTripPage();
    void roundTripRecord();
    void imageHelpers();
    void unpackUsedPages_data();
    void unpackUsedPages();
};

void TestPages::pageLayoutIsBigEndianAtFixedOffsets() {
    const AnalyzerPage p = samplePage();
    QCOMPARE(bytesAt(p, 48, 3).toHex(), QByteArray("0a0b0c"));
    // The count is a single byte, 16 being 0x10 in hex.
    QCOMPARE(bytesAt(p, 51, 1).toHex(), QByteArray("10"));
    QCOMPARE(bytesAt(p, 52, 2).toHex(), QByteArray("0102"));
    QCOMPARE(bytesAt(p, 54, 3).toHex(), QByteArray("090715"));
    QCOMPARE(bytesAt(p, 57, 2).toHex(), QByteArray("0304"));
    QCOMPARE(bytesAt(p, 59, 2).toHex(), QByteArray("0506"));
    QCOMPARE(bytesAt(p, 61, 3).toHex(), QByteArray("000000"));
    QCOMPARE(bytesAt(p, 0, 3).toHex(), QByteArray("0a0101"));  // dates(0)
    QCOMPARE(bytesAt(p, 45, 3).toHex(), QByteArray("190410")); // dates(15): 25, 4, 16
    // Slot 16 has no storage of its own: it reads bytes 48 to 50, the identification number, as a
    // date.
    QCOMPARE(p.dates(16), (RecordDate{0x0A, 0x0B, 0x0C}));
}

// The monolithic flag is expected exactly where the first-element thickness is not zero; the page
// has no separate flag for it. The rows 0001 and ff00 set one byte each, so a test of only one of
// the two bytes would fail.
void TestPages::pageToRecord_data() {
    QTest::addColumn<QByteArray>("idBytes");
    QTest::addColumn<QByteArray>("firstThicknessBytes");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("firstThickness");
    QTest::addColumn<int>("monolithic");
    QTest::newRow("Id 300, plate")
        << QByteArray::fromHex("00012c") << QByteArray::fromHex("0000") << 300u << 0 << 0;
    QTest::newRow("Id 65536, plate")
        << QByteArray::fromHex("010000") << QByteArray::fromHex("0000") << 65536u << 0 << 0;
    QTest::newRow("monolith 300") << QByteArray::fromHex("00012c") << QByteArray::fromHex("012c")
                                  << 300u << 300 << 1;
    QTest::newRow("monolith, low byte only")
        << QByteArray::fromHex("000001") << QByteArray::fromHex("0001") << 1u << 1 << 1;
    // Both values use their top bit. Read as a signed 16-bit number, ff00 would give -256 instead
    // of 65280.
    QTest::newRow("largest Id") << QByteArray::fromHex("ffffff") << QByteArray::fromHex("ff00")
                                << 16777215u << 65280 << 1;
    QTest::newRow("free page") << QByteArray::fromHex("000000") << QByteArray::fromHex("0000") << 0u
                               << 0 << 0;
}

void TestPages::pageToRecord() {
    QFETCH(QByteArray, idBytes);
    QFETCH(QByteArray, firstThicknessBytes);
    QFETCH(quint32, id);
    QFETCH(int, firstThickness);
    QFETCH(int, monolithic);
    QByteArray raw(64, '\0');
    // The bytes are written by hand and not through the page's setters, so that decoding is tested
    // without relying on encoding.
    raw.replace(48, 3, idBytes);
    raw.replace(57, 2, firstThicknessBytes);
    const AnalyzerPage page = AnalyzerPage::fromBytes(raw);
    // The leading :: is needed: inside the class the plain name means the test slot, which hides
    // the free function.
    const IndicatorRecord r = ::pageToRecord(page);
    QCOMPARE(r.id(), id);
    QCOMPARE(int(r.firstElementThickness()), firstThickness);
    QCOMPARE(int(r.monolithic()), monolithic);
    QCOMPARE(page.isFree(), id == 0);
    // Dates[16] carries the page's identification bytes.
    const RecordDate d16 = r.dates(16);
    const char d16Bytes[] = {char(d16.year), char(d16.month), char(d16.day)};
    QCOMPARE(QByteArray(d16Bytes, 3).toHex(), idBytes.toHex());
}

void TestPages::pageToRecordFillsEveryField() {
    const AnalyzerPage p = samplePage();
    const IndicatorRecord r = ::pageToRecord(p);
    QCOMPARE(r.id(), 0x0A0B0Cu);
    QCOMPARE(int(r.elementCount()), 16);
    QCOMPARE(int(r.elementThickness()), 0x0102);
    QCOMPARE(int(r.madeYear()), 9);
    QCOMPARE(int(r.madeMonth()), 7);
    QCOMPARE(int(r.madeDay()), 21);
    QCOMPARE(int(r.firstElementThickness()), 0x0304);
    QCOMPARE(int(r.thicknessStep()), 0x0506);
    // Derived from the first-element thickness 0x0304, as samplePage sets no such flag.
    QCOMPARE(int(r.monolithic()), 1);
    // The page stores no separate initial date, so the record takes it from the first date slot.
    QCOMPARE(r.initDate(), p.dates(0));
    for (int k = 0; k <= 16; ++k)
        QCOMPARE(r.dates(k), p.dates(k));
}

// This overload fills a record the caller already has. Serial number, note and wall thickness do
// not come from the page, so their values must survive the call.
void TestPages::pageToRecordLeavesCallerFieldsAlone() {
    IndicatorRecord r;
    r.setSourceSerialNo(512);
    r.setNote(QStringLiteral("Участок 3"));
    r.setWallThickness(8.5);
    ::pageToRecord(samplePage(), r);
    QCOMPARE(r.sourceSerialNo(), 512);
    QCOMPARE(r.note(), QStringLiteral("Участок 3"));
    QCOMPARE(r.wallThickness(), 8.5);
}

void TestPages::recordToPageId_data() {
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("bytes48to50");
    QTest::newRow("300") << 300u << QByteArray::fromHex("00012c");
    QTest::newRow("65536") << 65536u << QByteArray::fromHex("010000");
    // The page has three bytes for the number, so 0x12345678 keeps only 0x345678.
    QTest::newRow("bits above 23 are dropped") << 0x12345678u << QByteArray::fromHex("345678");
    // A number that is not zero can become zero this way, and a page with number 0 counts as free.
    QTest::newRow("only bits above 23") << 0x01000000u << QByteArray::fromHex("000000");
}

void TestPages::recordToPageId() {
    QFETCH(quint32, id);
    QFETCH(QByteArray, bytes48to50);
    IndicatorRecord r;
    r.setId(id);
    const AnalyzerPage p = recordToPage(r);
    QCOMPARE(bytesAt(p, 48, 3).toHex(), bytes48to50.toHex());
    QCOMPARE(p.id(), id & 0xFFFFFFu);
}

void TestPages::recordToPageWritesDatesNotInitDateOrMonolithic() {
    IndicatorRecord r;
    r.setId(4242);
    r.setInitDate({11, 2, 3}); // differs from Dates[0] on purpose
    r.setDates(0, {10, 5, 6});
    r.setDates(15, {12, 9, 30});
    r.setDates(16, {0xAA, 0xBB, 0xCC}); // must not reach the identification bytes
    r.setMonolithic(1);                 // but no first-element thickness
    r.setElementCount(5);
    r.setElementThickness(150);
    r.setMadeYear(9);
    r.setMadeMonth(12);
    r.setMadeDay(31);
    r.setThicknessStep(50);
    r.setNote(QStringLiteral("не в анализаторе"));
    r.setWallThickness(12.0);
    r.setSourceSerialNo(77);

    // Start from a dirty page: every byte not named must end up 0.
    AnalyzerPage p;
    // A non-zero fill exposes any byte the conversion leaves untouched; on a fresh page a
    // forgotten byte could pass as a zero that was written.
    p.bytes().fill(0xEE);
    recordToPage(r, p);

    // Bytes not replaced below are part of the check: the unset dates 1 to 14 (3 to 44), the
    // first-element thickness (57 and 58) and the tail (61 to 63) must all be 0.
    QByteArray expected(64, '\0');
    expected.replace(0, 3, QByteArray::fromHex("0a0506"));
    // Date slot k starts at byte 3 * k, so slot 15 is at 45.
    expected.replace(45, 3, QByteArray::fromHex("0c091e"));
    expected.replace(48, 3, QByteArray::fromHex("001092")); // 4242
    expected.replace(51, 1, QByteArray::fromHex("05"));
    expected.replace(52, 2, QByteArray::fromHex("0096"));
    expected.replace(54, 3, QByteArray::fromHex("090c1f"));
    expected.replace(59, 2, QByteArray::fromHex("0032"));
    QCOMPARE(p.toByteArray().toHex(), expected.toHex());
    // The record's flag of 1 is lost, because the page judges this by the first-element thickness,
    // which is 0 here.
    QVERIFY(!p.isMonolithic());
}

void TestPages::roundTripPage_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("same");
    QTest::newRow("all fields") << samplePage().toByteArray() << true;
    QTest::newRow("free page") << QByteArray(64, '\0') << true;
    AnalyzerPage plate;
    plate.setId(300);
    plate.setElementCount(10);
    plate.setElementThickness(100);
    plate.setDates(0, {10, 3, 1});
    plate.setDates(1, {11, 1, 5});
    QTest::newRow("plate, one corroded") << plate.toByteArray() << true;
    // Bytes the record does not carry come back as 0.
    AnalyzerPage marked = plate;
    marked.setFaultMark(1);
    QTest::newRow("fault mark is not kept") << marked.toByteArray() << false;
    AnalyzerPage unused = plate;
    unused.bytes()[61] = 7;
    QTest::newRow("unused bytes are not kept") << unused.toByteArray() << false;
}

// When bytes are expected to be lost, the loss must be limited to the last three: the first 61
// come back unchanged and the tail comes back as zeros.
void TestPages::roundTripPage() {
    QFETCH(QByteArray, raw);
    QFETCH(bool, same);
    const AnalyzerPage p = AnalyzerPage::fromBytes(raw);
    const AnalyzerPage back = recordToPage(::pageToRecord(p));
    if (same) {
        QCOMPARE(back.toByteArray().toHex(), raw.toHex());
    } else {
        // Makes sure the row really had something to lose; without it, a marked page equal to its
        // copy would go unnoticed.
        QVERIFY(back != p);
        QCOMPARE(back.toByteArray().left(61).toHex(), raw.left(61).toHex());
        QCOMPARE(back.toByteArray().mid(61).toHex(), QByteArray("000000"));
    }
}

void TestPages::roundTripRecord() {
    IndicatorRecord r;
    r.setId(0x01ABCDEF); // 25 bits: the top one is lost on the way
    r.setElementCount(12);
    r.setElementThickness(200);
    r.setFirstElementThickness(300);
    r.setThicknessStep(100);
    r.setMadeYear(8);
    r.setMadeMonth(4);
    r.setMadeDay(2);
    r.setDates(0, {9, 1, 1});
    // With slot 0 this gives 12 dates for the 12 elements, each with its own month so that a
    // shifted slot shows.
    for (int k = 1; k <= 11; ++k)
        r.setDates(k, {10, static_cast<uint8_t>(k), 15});
    const IndicatorRecord back = ::pageToRecord(recordToPage(r));
    QCOMPARE(back.id(), 0xABCDEFu);
    QCOMPARE(int(back.elementCount()), 12);
    QCOMPARE(int(back.elementThickness()), 200);
    QCOMPARE(int(back.firstElementThickness()), 300);
    QCOMPARE(int(back.thicknessStep()), 100);
    // Neither this flag nor the initial date below was set on the original. Both are worked out on
    // the way back, from the thickness 300 and from date slot 0.
    QCOMPARE(int(back.monolithic()), 1);
    QCOMPARE(back.initDate(), (RecordDate{9, 1, 1}));
    // Slot 16 is left out because it does not survive: it comes back holding the three bytes of
    // the number, as checked next.
    for (int k = 0; k <= 15; ++k)
        QCOMPARE(back.dates(k), r.dates(k));
    QCOMPARE(back.dates(16), (RecordDate{0xAB, 0xCD, 0xEF}));
}

void TestPages::imageHelpers() {
    QByteArray image(DeviceMemory::ImageSize, '\0');
    AnalyzerPage a;
    a.setId(300);
    AnalyzerPage b;
    b.setId(65536);
    image.replace(DeviceMemory::pageAddress(7), 64, a.toByteArray());
    image.replace(DeviceMemory::pageAddress(499), 64, b.toByteArray());
    // High byte first: 1 * 256 + 2 = 258. Swapped bytes would give 513.
    image[DeviceMemory::UsedPageCounter] = 0x01;
    image[DeviceMemory::UsedPageCounter + 1] = 0x02;
    image.replace(DeviceMemory::SerialNumber, 3, QByteArray::fromHex("000200"));

    // The result pairs each used page with its page number, in rising order, and skips the free
    // ones.
    const auto used = DeviceImage::usedPages(image);
    QCOMPARE(int(used.size()), 2);
    QCOMPARE(used[0].first, 7);
    QCOMPARE(used[0].second.id(), 300u);
    QCOMPARE(used[1].first, 499);
    QCOMPARE(used[1].second.id(), 65536u);
    QCOMPARE(DeviceImage::usedPageCounter(image), 258);
    QCOMPARE(DeviceImage::serialNumber(image), 512u);

    // A short buffer (the page slots of a partial read) never reads past its end.
    const QByteArray shortBuf = image.left(DeviceMemory::pageAddress(7) + 10);
    QCOMPARE(DeviceImage::pageAt(shortBuf, 7).toByteArray().left(10), a.toByteArray().left(10));
    QVERIFY(DeviceImage::pageAt(shortBuf, 8).isFree());
    QVERIFY(DeviceImage::pageAt(image, 500).isFree());
    QVERIFY(DeviceImage::pageAt(image, -1).isFree());
    // The counter lies beyond the short buffer and reads as 0, so a caller cannot tell this from a
    // real count of 0.
    QCOMPARE(DeviceImage::usedPageCounter(shortBuf), 0);
}

// Placement is bounded by three things at once: the flags set, the reported count and the pages
// that actually arrived. The smallest decides, so 3 pages arriving for a count of 4 fill pages 2,
// 5 and 9 and leave 400 empty.
void TestPages::unpackUsedPages_data() {
    QTest::addColumn<int>("packedPages");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("expectedPages");
    // Flags are set on pages 2, 5, 9 and 400.
    QTest::newRow("all placed") << 4 << 4 << QList<int>{2, 5, 9, 400};
    QTest::newRow("count smaller than the flags") << 4 << 2 << QList<int>{2, 5};
    QTest::newRow("count larger than the flags") << 4 << 9 << QList<int>{2, 5, 9, 400};
    QTest::newRow("reply shorter than the count") << 3 << 4 << QList<int>{2, 5, 9};
    QTest::newRow("nothing used") << 0 << 0 << QList<int>{};
}

void TestPages::unpackUsedPages() {
    QFETCH(int, packedPages);
    QFETCH(int, count);
    QFETCH(QList<int>, expectedPages);
    QByteArray flags(500, '\0');
    for (int p : {2, 5, 9, 400})
        flags[p] = 1;
    QByteArray packed;
    for (int i = 0; i < packedPages; ++i) {
        AnalyzerPage p;
        p.setId(static_cast<uint32_t>(1000 + i));
        packed += p.toByteArray();
    }
    const QByteArray image = DeviceImage::unpackUsedPages(packed, flags, count);
    QCOMPARE(image.size(), DeviceMemory::PagesEnd);
    QList<int> placed;
    for (const auto& [n, page] : DeviceImage::usedPages(image)) {
        // Before the append, the size of placed is the index of the current entry, so this also
        // checks the order: the first page found must hold 1000, the next 1001. Appending first
        // would shift every expected number by one.
        QCOMPARE(page.id(), static_cast<uint32_t>(1000 + placed.size()));
        placed.append(n);
    }
    // Needed besides the loop, which checks only pages that were found and would pass if none
    // were.
    QCOMPARE(placed, expectedPages);
}

QTEST_GUILESS_MAIN(TestPages)
#include "tst_pages.moc"
