// SPDX-License-Identifier: MIT
// The memory dump's text and the explanation of a byte, from images built
// here; and reading the image from the emulator, whole or not at all.
#include "analyzerrig_helper.h"

#include "analyzer/memorydump.h"

#include <QtTest>

using namespace memorydump;

namespace {

// An image with a known byte at every place the tests look at.
QByteArray sampleImage() {
    // Everything not set below is zero, which the tests rely on for flags that read as False and
    // for page numbers shown with empty data.
    QByteArray image(DeviceMemory::ImageSize, '\0');
    // Address 32 is the third line of 16 bytes, so lines()[2] counts up from 0 to 15 and a swapped
    // or shifted byte is visible.
    for (int i = 0; i < 16; ++i)
        image[32 + i] = char(i);
    // Numbers of several bytes have the high byte first: 1 x 256 + 2 = 258. The two bytes differ
    // so that the wrong order would give 513.
    image[DeviceMemory::UsedPageCounter] = 0x01;
    image[DeviceMemory::UsedPageCounter + 1] = 0x02; // 258
    // FF FE is 65534 unsigned; the explanation has to read it as a signed 16-bit number.
    image[DeviceMemory::ClockCorrection] = char(0xFF);
    image[DeviceMemory::ClockCorrection + 1] = char(0xFE); // -2
    // Three bytes, high first: 1 x 65536 + 0 x 256 + 2 = 65538, a value that does not fit in two
    // bytes.
    image[DeviceMemory::SerialNumber] = 0x01;
    image[DeviceMemory::SerialNumber + 1] = 0x00;
    image[DeviceMemory::SerialNumber + 2] = 0x02; // 65538
    // One flag set and one clear, so the explanations show both True and False.
    image[DeviceMemory::VirtualRateFlag] = 1;
    image[DeviceMemory::ClockDisplayFlag] = 0;
    image[DeviceMemory::ClockSetDay] = 17;
    return image;
}

} // namespace

// Most of the tests only format or explain an image built in memory. The last two read one through
// the exchange, where an image comes back complete or the result is empty.
class TestMemoryDump : public QObject {
    Q_OBJECT
private slots:
    void exampleLine();
    void lineCountAndSeparators_data();
    void lineCountAndSeparators();
    void characterColumn();
    void decimalLine();
    void textIsTheLines_data();
    void textIsTheLines();
    void explainAddress_data();
    void explainAddress();
    void cursorColumns_data();
    void cursorColumns();
    void readsImage();
    void failedReadShowsNothing_data();
    void failedReadShowsNothing();
};

void TestMemoryDump::exampleLine() {
    // The line gives the address twice, in hexadecimal at the start (00020) and in decimal at the
    // end (00032), with a wider gap after the eighth byte.
    const QStringList l = lines(sampleImage(), Mode::Hexadecimal);
    QCOMPARE(l[2], QStringLiteral("00020  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F     "
                                  "................     00032"));
}

void TestMemoryDump::lineCountAndSeparators_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("hexadecimal") << int(Mode::Hexadecimal);
    QTest::newRow("decimal") << int(Mode::Decimal);
}

void TestMemoryDump::lineCountAndSeparators() {
    QFETCH(int, mode);
    const QStringList l = lines(sampleImage(), Mode(mode));
    QCOMPARE(l.size(), LineCount);
    // The empty strings are exactly the separators, so no data line may come out empty, not even
    // one made of zeros.
    QCOMPARE(l.count(QString()), LineCount - DataLineCount);
    // A blank line after every page: four data lines, then the blank.
    QVERIFY(!l[3].isEmpty());
    QVERIFY(l[4].isEmpty());
    QVERIFY(!l[5].isEmpty());
    // The last page (31936..31999) and the blank after it; then the service
    // area in blocks of 256 bytes, the last blank ending the text.
    const int lastPageBlank = 500 * 5 - 1; // 2499
    QVERIFY(l[lastPageBlank].isEmpty());
    // The address that starts a line follows the mode: 32000 is 7D00 in hexadecimal, padded to
    // five digits in both.
    const QString hex32000 =
        Mode(mode) == Mode::Hexadecimal ? QStringLiteral("07D00") : QStringLiteral("32000");
    QVERIFY(l[lastPageBlank + 1].startsWith(hex32000));
    // Sixteen lines of 16 bytes make one block of 256.
    for (int i = 1; i <= 16; ++i)
        QVERIFY2(!l[lastPageBlank + i].isEmpty(), qPrintable(QString::number(i)));
    // A block takes 17 lines with its blank, so the blanks stand at 2499 + 17 = 2516 and 2499 + 34
    // = 2533. The third block ends the image, and its blank is the last line.
    QVERIFY(l[lastPageBlank + 17].isEmpty());
    QVERIFY(l[lastPageBlank + 34].isEmpty());
    QVERIFY(l.last().isEmpty());
    // Line breaks stand between lines and not after the last one, hence one fewer than the lines.
    QCOMPARE(text(sampleImage(), Mode(mode)).count(QLatin1Char('\n')), LineCount - 1);
}

void TestMemoryDump::characterColumn() {
    QByteArray image(DeviceMemory::ImageSize, '\0');
    // Sixteen bytes picked around the limits: 1F just below the space, 20 the space itself, 7F and
    // 80 beyond plain text, then line breaks, a tab and a zero that would upset the layout if
    // printed as they are.
    const QByteArray row = QByteArray::fromHex("1f2041 7e7f80c0ff 0a0d09 e9 00 5a 61 62");
    image.replace(0, row.size(), row);
    const QString line = lines(image, Mode::Hexadecimal).first();
    // Skips to column 60: five digits of address, a space, 16 bytes of three columns, the extra
    // space between the halves and five spaces before the characters.
    const QString chars = line.mid(5 + 1 + 16 * 3 + 1 + 5, 16);
    // Bytes below 20 become dots; the rest, 7F and 80 included, appear as the character with the
    // same code.
    QString expected = QStringLiteral(". A~");
    expected += QChar(0x7F);
    expected += QChar(0x80);
    expected += QChar(0xC0);
    expected += QChar(0xFF);
    expected += QStringLiteral("...");
    expected += QChar(0xE9);
    expected += QStringLiteral(".Zab");
    QCOMPARE(chars, expected);
    QVERIFY(line.endsWith(QStringLiteral("     00000")));
}

void TestMemoryDump::decimalLine() {
    const QStringList l = lines(sampleImage(), Mode::Decimal);
    QCOMPARE(l[2], QStringLiteral("00032  000 001 002 003 004 005 006 007  008 009 010 011 012 013 "
                                  "014 015     ................"));
    // The service line with the counter.
    const QString counterLine = l[2499 + 1 + (32736 - 32000) / 16 + 2];
    QVERIFY2(counterLine.startsWith(QStringLiteral("32736 ")), qPrintable(counterLine));
    // A decimal byte takes four columns. Past the address and its space (6), 14 bytes (56) and the
    // middle gap (1), this is column 63, where bytes 14 and 15 hold the counter at 32750 and
    // 32751.
    QCOMPARE(counterLine.mid(6 + 14 * 4 + 1, 8), QStringLiteral(" 001 002"));
}

void TestMemoryDump::textIsTheLines_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("mode");
    // Left empty where the last line's content is not spelled out; such a row only compares the
    // two ways of building the text.
    QTest::addColumn<QString>("lastDataLine");
    AnalyzerEmulator analyzer;
    // Gives an image with stored content, where a difference between the two builders is likelier
    // to show than in a uniform one.
    analyzer.seed(7);
    const QByteArray seeded = analyzer.memory();
    const QByteArray full(DeviceMemory::ImageSize, char(0xFF));
    const QString ff = QString(16, QChar(0xFF));
    QTest::newRow("seeded, hexadecimal") << seeded << int(Mode::Hexadecimal) << QString();
    QTest::newRow("seeded, decimal") << seeded << int(Mode::Decimal) << QString();
    // The highest byte fills its column completely in either mode and is a printable character,
    // not a dot.
    QTest::newRow("all 255, hexadecimal")
        << full << int(Mode::Hexadecimal)
        << QStringLiteral("07FF0  FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF FF     ") + ff +
               QStringLiteral("     32752");
    QTest::newRow("all 255, decimal")
        << full << int(Mode::Decimal)
        << QStringLiteral("32752  255 255 255 255 255 255 255 255  255 255 255 255 255 255 255 "
                          "255     ") +
               ff;
    // An image shorter than the memory still gives the full number of lines: the bytes past its
    // end are shown as zeros.
    QTest::newRow("short image, hexadecimal")
        << QByteArray(100, char(0xAB)) << int(Mode::Hexadecimal)
        << QStringLiteral("07FF0  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00     "
                          "................     32752");
}

// The text is built apart from the lines; both say the same.
void TestMemoryDump::textIsTheLines() {
    QFETCH(QByteArray, image);
    QFETCH(int, mode);
    QFETCH(QString, lastDataLine);
    const QStringList l = lines(image, Mode(mode));
    QCOMPARE(text(image, Mode(mode)), l.join(QLatin1Char('\n')));
    // The very last line is the closing blank, so the last data line is the one before it.
    if (!lastDataLine.isEmpty()) QCOMPARE(l[LineCount - 2], lastDataLine);
}

void TestMemoryDump::explainAddress_data() {
    QTest::addColumn<int>("address");
    // Decimal, then four hexadecimal digits in brackets.
    QTest::addColumn<QString>("addressText");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("page 0 offset 0") << 0 << "0 [0000]"
                                     << "Год инициализации ДЗМ [0]";
    QTest::newRow("offset 2") << 66 << "66 [0042]"
                              << "День инициализации ДЗМ [1]";
    // In a pair such as [1:1] the first number is the page, from 0, and the second the item within
    // it, from 1. Address 67 is 64 + 3, so page 1, first item.
    QTest::newRow("offset 3") << 67 << "67 [0043]"
                              << "Год активации ЭИ [1:1]";
    QTest::newRow("offset 4") << 68 << "68 [0044]"
                              << "Месяц активации ЭИ [1:1]";
    QTest::newRow("offset 5") << 69 << "69 [0045]"
                              << "День активации ЭИ [1:1]";
    // The last byte of the last item on the last page. Items take three bytes from offset 3, so
    // offset 47 is (47 - 3) / 3 = 14 with remainder 2: item 15, third byte, the day.
    QTest::newRow("offset 47") << 64 * 499 + 47 << "31983 [7CEF]"
                               << "День активации ЭИ [499:15]";
    QTest::newRow("offset 48") << 48 << "48 [0030]"
                               << "ИНН индикатора [0]";
    // Offsets 48 to 50 form one number, so its first and last byte give the same name.
    QTest::newRow("offset 50") << 50 << "50 [0032]"
                               << "ИНН индикатора [0]";
    QTest::newRow("offset 51") << 51 << "51 [0033]"
                               << "Количество ЭИ [0]";
    QTest::newRow("offset 52") << 52 << "52 [0034]"
                               << "Толщина ЭИ [0]";
    QTest::newRow("offset 54") << 54 << "54 [0036]"
                               << "Год выпуска ДЗМ [0]";
    QTest::newRow("offset 56") << 56 << "56 [0038]"
                               << "День выпуска ДЗМ [0]";
    QTest::newRow("offset 57") << 57 << "57 [0039]"
                               << "Толщина первого ЭИ монолита [0]";
    QTest::newRow("offset 59") << 59 << "59 [003B]"
                               << "Шаг изменения толщины ЭИ монолита [0]";
    // A page byte without a meaning still gets its address, unlike the unnamed service addresses
    // below, where both texts are empty.
    QTest::newRow("offset 61") << 61 << "61 [003D]"
                               << "";
    QTest::newRow("offset 62") << 62 << "62 [003E]"
                               << "";
    QTest::newRow("offset 63") << 63 << "63 [003F]"
                               << "Признак неисправности ДЗМ [0]";
    QTest::newRow("unnamed 32000") << 32000 << ""
                                   << "";
    // The last address before the first named service byte, which pins where the names begin.
    QTest::newRow("unnamed 32245") << 32245 << ""
                                   << "";
    QTest::newRow("clock set day") << 32246 << "32246 [7DF6]"
                                   << "День установки даты = 17";
    QTest::newRow("write delay") << 32249 << "32249 [7DF9]"
                                 << "Признак задержки для ПЗУ = False";
    QTest::newRow("flags") << 32250 << "32250 [7DFA]"
                           << "Массив признаков активности записи";
    // The far end of the array that starts at 32250; the next address already belongs to the
    // counter.
    QTest::newRow("flags end") << 32749 << "32749 [7FED]"
                               << "Массив признаков активности записи";
    QTest::newRow("counter") << 32750 << "32750 [7FEE]"
                             << "Счетчик активных записей = 258";
    // Either byte of a number shows the value of the whole, so pointing at the low byte gives 258
    // and not 2.
    QTest::newRow("counter low") << 32751 << "32751 [7FEF]"
                                 << "Счетчик активных записей = 258";
    QTest::newRow("clock display") << 32755 << "32755 [7FF3]"
                                   << "Флаг индикации параметров часовой микросхемы = False";
    QTest::newRow("virtual rate") << 32756 << "32756 [7FF4]"
                                  << "Флаг виртуализации скорости коррозии = True";
    // The serial number takes 32757 to 32759. Reading from the byte pointed at instead of from its
    // first would give another value.
    QTest::newRow("serial middle") << 32758 << "32758 [7FF6]"
                                   << "Серийный номер анализатора = 65538";
    QTest::newRow("correction") << 32766 << "32766 [7FFE]"
                                << "Корректирующий временной коэффициент = -2";
    QTest::newRow("correction low") << 32767 << "32767 [7FFF]"
                                    << "Корректирующий временной коэффициент = -2";
}

void TestMemoryDump::explainAddress() {
    QFETCH(int, address);
    QFETCH(QString, addressText);
    QFETCH(QString, meaning);
    // The qualifier is needed: inside the class the plain name finds the test slot, which hides
    // the function.
    const Explanation e = memorydump::explainAddress(sampleImage(), address);
    QCOMPARE(e.address, addressText);
    QCOMPARE(e.meaning, meaning);
}

void TestMemoryDump::cursorColumns_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // The cursor column is a position between characters, so a byte answers from after its first
    // digit to after the space that follows it. In the first half byte i covers 8 + 3i to 10 + 3i,
    // in the second half one column more: byte 15 covers 54 to 56.
    QTest::addColumn<int>("address"); // -1: none
    QTest::newRow("address column") << 2 << 3 << -1;
    QTest::newRow("before byte 0") << 2 << 7 << -1;
    QTest::newRow("byte 0 first") << 2 << 8 << 32;
    QTest::newRow("byte 0 last") << 2 << 10 << 32;
    QTest::newRow("byte 1") << 2 << 11 << 33;
    QTest::newRow("byte 7") << 2 << 31 << 39;
    // The extra space between the halves belongs to no byte; column 31 is still byte 7 and column
    // 33 already byte 8.
    QTest::newRow("between halves") << 2 << 32 << -1;
    QTest::newRow("byte 8") << 2 << 33 << 40;
    QTest::newRow("byte 15") << 2 << 56 << 47;
    QTest::newRow("character column") << 2 << 62 << -1;
    QTest::newRow("separator") << 4 << 10 << -1;
    QTest::newRow("service line") << 2500 << 8 << 32000;
}

void TestMemoryDump::cursorColumns() {
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, address);
    const QStringList l = lines(sampleImage(), Mode::Hexadecimal);
    // Gets only the text of the line and the column, not the line's number.
    const std::optional<int> found = addressAtCursor(l[line], column);
    QCOMPARE(found.value_or(-1), address);
    if (address < 0) {
        // A cursor that is not on a byte clears both texts instead of leaving a partial
        // explanation.
        const Explanation e = explainCursor(sampleImage(), l[line], column);
        QVERIFY(e.address.isEmpty());
        QVERIFY(e.meaning.isEmpty());
    }
}

void TestMemoryDump::readsImage() {
    AnalyzerRig rig;
    rig.emu.setSerialNumber(4242);
    // Puts content in a page as well as in the service area, so the comparison covers more than an
    // empty memory.
    rig.store(3, indicatorPage(777, 6, 1));
    const std::optional<QByteArray> image = readMemoryImage(rig.ex, rig.op);
    QVERIFY(image);
    QCOMPARE(*image, rig.emu.memory());
    QCOMPARE(rig.op.statuses, QStringList({QStringLiteral("Загрузка содержимого памяти"),
                                           QStringLiteral("Формирование дампа")}));
    // The pair is a position and its maximum. It has to occur, and the last step must be it again,
    // so the bar is back at zero after the read.
    QVERIFY(rig.op.progressSteps.contains(qMakePair(0, 32767)));
    QCOMPARE(rig.op.progressSteps.last(), qMakePair(0, 32767));
    // The progress mode is put back, so a later exchange does not go on driving the bar.
    QCOMPARE(rig.ex.progressMode(), 0);
}

void TestMemoryDump::failedReadShowsNothing_data() {
    QTest::addColumn<int>("cutAfter"); // -1: silent
    QTest::newRow("silent") << -1;
    QTest::newRow("cut after 1000 bytes") << 1000;
}

void TestMemoryDump::failedReadShowsNothing() {
    QFETCH(int, cutAfter);
    AnalyzerRig rig;
    // An earlier whole read leaves its bytes in the reply buffer.
    rig.emu.setSerialNumber(1111);
    // This first read has to succeed, or the stale bytes that the test is about would not be
    // there.
    QVERIFY(readMemoryImage(rig.ex, rig.op));
    // Drops the texts of the good read, so that the status checked below can only come from the
    // failed one.
    rig.op.statuses.clear();
    if (cutAfter < 0)
        rig.emu.faults().noReply = true;
    else
        rig.emu.faults().cutAfter = cutAfter;
    // The result is empty both for silence and for a reply cut short: 1000 bytes received are not
    // passed on as part of an image.
    QVERIFY(!readMemoryImage(rig.ex, rig.op));
    // One error message per failure, not a further one from the reading code on top of the
    // exchange's.
    QCOMPARE(rig.op.messages.size(), 1);
    QCOMPARE(rig.op.messages[0].kind, int(msg::Error));
    // The lost link's code, in the status line and the dialog's caption.
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Ошибка  [6]"));
    QCOMPARE(rig.op.messages[0].suffix, QStringLiteral("6"));
    // The code has been shown and is then cleared, and the exchange is free for the next
    // operation.
    QCOMPARE(rig.state.errors.lastError, 0);
    QVERIFY(!rig.ex.busy());
}

// An application object without a GUI is enough, since the dump and the explanations are plain
// text.
QTEST_GUILESS_MAIN(TestMemoryDump)
#include "tst_memorydump.moc"
