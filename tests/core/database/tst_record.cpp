// SPDX-License-Identifier: MIT
#include "database/indicatordb.h"

#include <QtTest>

class TestRecord : public QObject {
    Q_OBJECT
private slots:
    void fieldOffsets_data();
    void fieldOffsets();
    void roundTripIsByteExact();
    void noteOf103BytesFits();
    void findFreeSlot();
};

// Offsets count from the start of the record, and multi-byte values are stored low byte first: 300
// is 0x012c, so offset 8 holds 2c 01. Dates take 3 bytes apiece from offset 13, which puts
// Dates[16] at 13 + 16 x 3 = 61. Note is a length byte at 64 followed by up to 103 bytes of text,
// ending right where wallThickness starts at 168.
void TestRecord::fieldOffsets_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Id") << 0 << QByteArray::fromHex("78563412");
    QTest::newRow("madeYear/Month/Day/elementCount") << 4 << QByteArray::fromHex("0c030510");
    QTest::newRow("elementThickness") << 8 << QByteArray::fromHex("2c01");
    QTest::newRow("initDate") << 10 << QByteArray::fromHex("0c0102");
    QTest::newRow("Dates[0]") << 13 << QByteArray::fromHex("0c0102");
    QTest::newRow("Dates[16]") << 61 << QByteArray::fromHex("aabbcc");
    QTest::newRow("Note") << 64 << QByteArray::fromHex("03") + QByteArray("abc");
    QTest::newRow("wallThickness 12.5") << 168 << QByteArray::fromHex("0000000000002940");
    QTest::newRow("sourceSerialNo -2") << 176 << QByteArray::fromHex("feffffff");
    QTest::newRow("firstElementThickness") << 180 << QByteArray::fromHex("e803");
    QTest::newRow("thicknessStep") << 182 << QByteArray::fromHex("3200");
    QTest::newRow("Monolithic") << 184 << QByteArray::fromHex("01");
}

void TestRecord::fieldOffsets() {
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    IndicatorRecord r;
    r.setId(0x12345678);
    r.setMadeYear(12);
    r.setMadeMonth(3);
    r.setMadeDay(5);
    r.setElementCount(16);
    r.setElementThickness(300);
    r.setInitDate({12, 1, 2});
    r.setDates(0, {12, 1, 2});
    r.setDates(16, {0xaa, 0xbb, 0xcc});
    r.setNote(QStringLiteral("abc"));
    r.setWallThickness(12.5);
    r.setSourceSerialNo(-2);
    r.setFirstElementThickness(1000);
    r.setThicknessStep(50);
    r.setMonolithic(1);
    const auto& b = r.bytes();
    // The slice is as long as the expected bytes, so a row checks its own field and ignores its
    // neighbours.
    const QByteArray got(reinterpret_cast<const char*>(b.data()) + offset, expected.size());
    QCOMPARE(got.toHex(), expected.toHex());
    // Read back through the accessors.
    QCOMPARE(r.id(), 0x12345678u);
    QCOMPARE(r.dates(16), (RecordDate{0xaa, 0xbb, 0xcc}));
    QCOMPARE(r.wallThickness(), 12.5);
    QCOMPARE(r.sourceSerialNo(), -2);
}

void TestRecord::roundTripIsByteExact() {
    IndicatorDb db;
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s) {
        auto& bytes = db.slot(s).bytes();
        // The value depends on both slot and position (slot 1 starts with 31, slot 2 with 62), so
        // slots written in the wrong order would show up in the comparison.
        for (int i = 0; i < IndicatorRecord::Size; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((s * 31 + i * 7) & 0xff);
    }
    db.slot(7).setId(0); // a free slot keeps its stale bytes
    const QByteArray image = db.toFileImage();
    QCOMPARE(image.size(), 960000);
    IndicatorDb other;
    QVERIFY(other.fromFileImage(image));
    QCOMPARE(other.toFileImage(), image);
    // An image one byte short is refused before anything is taken over: the next line finds the
    // earlier contents intact.
    QVERIFY(!other.fromFileImage(image.left(959999)));
    QCOMPARE(other.toFileImage(), image);
}

void TestRecord::noteOf103BytesFits() {
    IndicatorRecord r;
    const QString text = QString(51, QChar(0x0416)) + QLatin1Char('z'); // 51 x 2 + 1 bytes
    r.setNote(text);
    QCOMPARE(r.noteLength(), 103);
    QCOMPARE(r.note(), text);
    // The text is now 104 bytes long, so the last letter is dropped and the note reads as before.
    r.setNote(text + QLatin1Char('y'));
    QCOMPARE(r.note(), text);
    // A two-byte letter that would straddle the limit is left out whole.
    r.setNote(QStringLiteral("a") + QString(52, QChar(0x0416)));
    // 1 + 51 x 2 = 103 fills the field exactly; the 52nd letter finds no room.
    QCOMPARE(r.noteLength(), 103);
    r.setNote(QString(52, QChar(0x0416)));
    // Here the 52nd letter would need bytes 103 and 104, so the note stops at 51 x 2 = 102 and one
    // byte stays unused.
    QCOMPARE(r.noteLength(), 102);
}

void TestRecord::findFreeSlot() {
    IndicatorDb db;
    QCOMPARE(db.findFreeSlot(), 1);
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        db.slot(s).setId(static_cast<uint32_t>(s));
    // A full database gives one past the last slot, not 0 or -1, so a caller has to compare the
    // result with SlotCount before using it.
    QCOMPARE(db.findFreeSlot(), 5001);
    db.slot(4000).setId(0);
    db.slot(12).setId(0);
    // The lowest free slot wins, whichever was freed first.
    QCOMPARE(db.findFreeSlot(), 12);
}

QTEST_GUILESS_MAIN(TestRecord)
#include "tst_record.moc"
