// SPDX-License-Identifier: MIT
// The analyzer's service information against the emulator on the virtual
// clock: the list for an analyzer with the new and with the old command set
// (order, texts, colours, the page lines and the count), the value formats,
// the failures that end the list, and the version command.
#include "analyzerrig_helper.h"

#include "analyzer/serviceinfo.h"

#include <QtTest>

using namespace serviceinfo;

namespace {

const QString NotRecognised = QStringLiteral("Команда анализатором не опознана!");
// The last status after a complete reading and after a failed one alike: the reading adds no
// closing text of its own.
const QString Reading = QStringLiteral("Чтение служебной информации анализатора");

// One expected row, written without the leading space that compareRows adds to both cells. The
// value's colour comes before the name's, so a heading with an empty value has to spell out Black,
// Blue, while a plain row leaves both out.
struct Expected {
    QString name;
    QString value;
    int valueColour = Black;
    int nameColour = Black;
};

// An analyzer whose every service value is known; pages 0, 7 and 499 used.
void prepare(AnalyzerRig& rig) {
    rig.emu.setVersion(12, 10, 30);
    rig.emu.setSerialNumber(512);
    // A failed QVERIFY returns from this helper and not from the test that called it. The test is
    // still marked as failed, but it goes on with an analyzer that is only partly set up.
    QVERIFY(rig.emu.setManufactureDate(QDate(2012, 3, 5)));
    rig.emu.setReferenceVoltage(5012);
    rig.emu.setClockFrequency(3276850); // 32768.50 Hz
    // Milliseconds per day. The list shows seconds with the opposite sign, so -200 is expected as
    // 0.200.
    rig.emu.setClockCorrection(-200);
    rig.emu.setVirtualRate(true);
    rig.emu.setClockDisplay(false);
    rig.emu.setMemoryChip(MemoryChip::At24256);
    rig.emu.setBatteryVoltage(3100);
    // The one-digit hour and the one-digit days show the padding rules: 3:07 keeps two digits for
    // the minutes alone, and 5/03/2012 pads the month but not the day.
    QVERIFY(rig.emu.setClockDateTime(QDateTime(QDate(2012, 10, 30), QTime(3, 7, 0), Qt::UTC)));
    QVERIFY(rig.emu.setClockSetDate(QDate(2012, 10, 1)));
    // The first and the last page are among the used ones, so page lines shifted by one row, or a
    // scan that stops a page early, would show.
    for (int page : {0, 7, 499})
        rig.store(page, indicatorPage(1000 + uint32_t(page), 8, 2));
}

// Looks at the rows from the top down to the end of the expected ones and at nothing below them.
// The callers cover the rest with comparePages and filledRows, which together leave no room for an
// extra row.
void compareRows(const ServiceList& list, const QList<Expected>& expected) {
    for (int i = 0; i < expected.size(); ++i) {
        const Line& line = list.row(i);
        const Expected& e = expected[i];
        QCOMPARE(line.name, QLatin1Char(' ') + e.name);
        QCOMPARE(line.value, QLatin1Char(' ') + e.value);
        QCOMPARE(line.valueColour, e.valueColour);
        QCOMPARE(line.nameColour, e.nameColour);
    }
}

// Rows `first`.. hold the pages 0..499, used ones red, free ones green.
void comparePages(const ServiceList& list, int first, const QSet<int>& used) {
    // Each page has its own row, free or used. With first = 16, page 0 is in row 16 and page 499
    // in row 515, which makes 516 filled rows.
    for (int page = 0; page < 500; ++page) {
        const Line& line = list.row(first + page);
        QCOMPARE(line.name, QLatin1Char(' ') + QString::number(page));
        const bool isUsed = used.contains(page);
        QCOMPARE(line.value, isUsed ? QStringLiteral(" Занята") : QStringLiteral(" Свободна"));
        // The casts give QCOMPARE an int on both sides, the type the row keeps its colours in.
        QCOMPARE(line.valueColour, isUsed ? int(Red) : int(Green));
        QCOMPARE(line.nameColour, int(Black));
    }
}

} // namespace

// Every test that talks to an analyzer builds its own AnalyzerRig, so nothing carries over from
// one test to the next. A slot ending in _data supplies the rows for the test of the same name.
class TestServiceInfo : public QObject {
    Q_OBJECT
private slots:
    void addLineCells();
    void colours();
    void newAnalyzerList();
    void oldAnalyzerList();
    void correctionAndBattery_data();
    void correctionAndBattery();
    void batteryNotRecognisedSkipsLine();
    void failureEndsList_data();
    void failureEndsList();
    void firmwareVersion_data();
    void firmwareVersion();
    void versionNotRecognised();
};

void TestServiceInfo::addLineCells() {
    ServiceList list;
    QCOMPARE(list.rows().size(), ServiceList::RowCount);
    // A cell that was never written already holds one space, the same as a cell given an empty
    // string.
    QCOMPARE(list.row(599).name, QStringLiteral(" "));
    // The spaces in front of a text are replaced by exactly one, however many there were. The
    // third argument colours the value and the fourth the name.
    list.addLine(QStringLiteral("   name"), QString(), Black, Blue);
    list.addLine(QString(), QStringLiteral("  Занята"), Red);
    QCOMPARE(list.row(0).name, QStringLiteral(" name"));
    QCOMPARE(list.row(0).value, QStringLiteral(" "));
    QCOMPARE(list.row(0).nameColour, int(Blue));
    QCOMPARE(list.row(1).name, QStringLiteral(" "));
    QCOMPARE(list.row(1).value, QStringLiteral(" Занята"));
    QCOMPARE(list.row(1).valueColour, int(Red));
    QCOMPARE(list.filledRows(), 2);
    // Past the last row nothing is written and nothing breaks.
    list.setNextRow(ServiceList::RowCount);
    list.addLine(QStringLiteral("beyond"), QStringLiteral("x"));
    // The count follows the lines really written, not the position: it is still 2 although the
    // next row was moved to RowCount.
    QCOMPARE(list.filledRows(), 2);
    list.clear();
    QCOMPARE(list.row(0).name, QStringLiteral(" "));
    QCOMPARE(list.row(0).nameColour, int(Black));
    QCOMPARE(list.filledRows(), 0);
}

void TestServiceInfo::colours() {
    QCOMPARE(colourRef(Black), 0x000000u);
    QCOMPARE(colourRef(Green), 0x008000u);
    // Red is in the lowest byte and blue in the highest, the order of a Windows COLORREF and the
    // reverse of the usual RRGGBB notation.
    QCOMPARE(colourRef(Red), 0x0000FFu);
    QCOMPARE(colourRef(Blue), 0xFF0000u);
    QCOMPARE(colourRef(14), 0xFFFFFFu);
    // Number 15 gives black again, not white as 14 does.
    QCOMPARE(colourRef(15), 0x000000u);
    QCOMPARE(colourName(Red), QStringLiteral("red"));
    QCOMPARE(colourName(Blue), QStringLiteral("blue"));
}

void TestServiceInfo::newAnalyzerList() {
    AnalyzerRig rig;
    prepare(rig);
    // An empty optional means the reading failed, so the QVERIFY below has to come before the list
    // is dereferenced.
    const std::optional<ServiceList> list = readServiceInformation(rig.ex, rig.op);
    QVERIFY(list);
    QVERIFY(rig.op.messages.isEmpty());
    QCOMPARE(rig.op.lastStatus(), Reading);
    compareRows(
        *list,
        {
            {QStringLiteral("Общие данные"), QString(), Black, Blue},
            {QStringLiteral("Номер версии ПО анализатора"), QStringLiteral("12.10.30")},
            {QStringLiteral("Количество активных записей"), QStringLiteral("3")},
            {QStringLiteral("Серийный номер анализатора"), QStringLiteral("512")},
            {QStringLiteral("Дата выпуска"), QStringLiteral("5/03/2012")},
            {QStringLiteral("Опорное напряжение АЦП, мВ"), QStringLiteral("5012")},
            {QStringLiteral("Частота генератора часовой микросхемы, Гц"),
             QStringLiteral("32768.5")},
            {QStringLiteral("Корректирующий коэффициент, сек/сутки"), QStringLiteral("0.200")},
            {QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе"),
             QStringLiteral("Установлен"), Green},
            {QStringLiteral("Индикация параметров часовой микросхемы в анализаторе"),
             QStringLiteral("Отменена"), Red},
            {QStringLiteral("Задержка записи в ПЗУ"), QStringLiteral("Есть"), Green},
            {QStringLiteral("Напряжение батареи питания, В"), QStringLiteral("3.10")},
            {QStringLiteral("Текущая дата"), QStringLiteral("30/10/2012")},
            {QStringLiteral("Текущее время"), QStringLiteral("3:07")},
            {QStringLiteral("Последняя дата установки времени"), QStringLiteral("1/10/2012")},
            {QStringLiteral("Сведения о записях ДЗМ"), QString(), Black, Blue},
        });
    // The table above fills rows 0 to 15, so the pages start at row 16. A line added to the list
    // or removed from it moves this number and the total below: 16 + 500 = 516.
    comparePages(*list, 16, {0, 7, 499});
    QCOMPARE(list->filledRows(), 516);
    // One reply carries the whole table; the bar ends at 0.
    QCOMPARE(rig.sent(Command::OccupancyTable).size(), 1);
    // Three single-byte reads in the whole list, so the page lines cannot come from one read per
    // page as they do with the old command set.
    QVERIFY(rig.sent(Command::ReadByte).size() == 3);
    QVERIFY(!rig.op.progressSteps.isEmpty());
    // The pair is the bar's position and its maximum. The maximum is the last page number, 499,
    // and not the number of pages.
    QCOMPARE(rig.op.progressSteps.last(), qMakePair(0, 499));
    QCOMPARE(rig.ex.progressMode(), 0);
}

void TestServiceInfo::oldAnalyzerList() {
    AnalyzerRig rig;
    prepare(rig);
    // Everything else stays as prepare left it, so the lines common to both lists must show the
    // same values. The version set there is not shown: its place is taken by the red text about an
    // outdated version.
    rig.emu.setOldCommandSet(true);
    const std::optional<ServiceList> list = readServiceInformation(rig.ex, rig.op);
    QVERIFY(list);
    QVERIFY(rig.op.messages.isEmpty());
    compareRows(*list, {
                           {QStringLiteral("Общие данные"), QString(), Black, Blue},
                           {QStringLiteral("Номер версии ПО анализатора"),
                            QStringLiteral("Устаревшая: <12.07.23"), Red},
                           {QStringLiteral("Серийный номер анализатора"), QStringLiteral("512")},
                           {QStringLiteral("Дата выпуска"), QStringLiteral("5/03/2012")},
                           {QStringLiteral("Опорное напряжение АЦП, мВ"), QStringLiteral("5012")},
                           {QStringLiteral("Частота генератора часовой микросхемы, Гц"),
                            QStringLiteral("32768.5")},
                           {QStringLiteral("Корректирующий коэффициент, сек/сутки"),
                            QStringLiteral("0.200")},
                           {QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе"),
                            QStringLiteral("Установлен"), Green},
                           {QStringLiteral("Индикация параметров часовой микросхемы в анализаторе"),
                            QStringLiteral("Отменена"), Red},
                           {QStringLiteral("Текущая дата"), QStringLiteral("30/10/2012")},
                           {QStringLiteral("Текущее время"), QStringLiteral("3:07")},
                           // The count, known only after the pages, just above their title.
                           {QStringLiteral("Количество активных записей"), QStringLiteral("3")},
                           {QStringLiteral("Сведения о записях ДЗМ"), QString(), Black, Blue},
                       });
    // Thirteen rows stand above the pages here, the count among them, and 13 + 500 = 513.
    comparePages(*list, 13, {0, 7, 499});
    QCOMPARE(list->filledRows(), 513);
    // The first byte of every page, one request each; no new commands.
    const auto reads = rig.sent(Command::ReadByte);
    QCOMPARE(reads.size(), 500);
    // A page takes 64 bytes, so page 7 starts at 448. That the eighth request is the one for page
    // 7 also shows that no other single-byte read comes before the pages.
    QCOMPARE(reads[7].param16(), 7 * 64);
    QVERIFY(rig.sent(Command::OccupancyTable).isEmpty());
    QVERIFY(rig.sent(Command::BatteryVoltage).isEmpty());
    QVERIFY(rig.sent(Command::WriteDelay).isEmpty());
    QVERIFY(rig.op.progressSteps.contains(qMakePair(499, 499)));
    QCOMPARE(rig.op.progressSteps.last(), qMakePair(0, 499));
}

void TestServiceInfo::correctionAndBattery_data() {
    QTest::addColumn<int>("correction");
    QTest::addColumn<int>("battery");
    QTest::addColumn<QString>("correctionText");
    QTest::addColumn<QString>("batteryText");
    // A zero correction is the bare "0", without the three decimals that the other values get.
    QTest::newRow("zero") << 0 << 3100 << QStringLiteral("0") << QStringLiteral("3.10");
    QTest::newRow("-200") << -200 << 0 << QStringLiteral("0.200") << QStringLiteral("0.00");
    QTest::newRow("positive") << 31641 << 12346 << QStringLiteral("-31.641")
                              << QStringLiteral("12.35");
    // The ends of both 16-bit ranges. Changing the sign of -32768 gives 32768, which an int16_t
    // does not hold, so the sign has to be turned in a wider type. The battery value is unsigned:
    // 65535 mV is shown as 65.54 and not as a negative voltage.
    QTest::newRow("int16 min") << -32768 << 65535 << QStringLiteral("32.768")
                               << QStringLiteral("65.54");
}

void TestServiceInfo::correctionAndBattery() {
    QFETCH(int, correction);
    QFETCH(int, battery);
    QFETCH(QString, correctionText);
    QFETCH(QString, batteryText);
    AnalyzerRig rig;
    prepare(rig);
    rig.emu.setClockCorrection(int16_t(correction));
    rig.emu.setBatteryVoltage(uint16_t(battery));
    const std::optional<ServiceList> list = readServiceInformation(rig.ex, rig.op);
    QVERIFY(list);
    // Rows 7 and 11 are the correction and the battery in the order newAnalyzerList checks.
    QCOMPARE(list->row(7).value, QLatin1Char(' ') + correctionText);
    QCOMPARE(list->row(11).value, QLatin1Char(' ') + batteryText);
}

void TestServiceInfo::batteryNotRecognisedSkipsLine() {
    AnalyzerRig rig;
    prepare(rig);
    // The battery voltage is the exception among the commands: when the analyzer does not know it,
    // the list goes on without a dialog.
    rig.emu.setForgottenCommands({Command::BatteryVoltage});
    const std::optional<ServiceList> list = readServiceInformation(rig.ex, rig.op);
    QVERIFY(list);
    QVERIFY(rig.op.messages.isEmpty());
    QCOMPARE(list->row(10).name, QStringLiteral(" Задержка записи в ПЗУ"));
    QCOMPARE(list->row(11).name, QStringLiteral(" Текущая дата"));
    // One row fewer than the full 516. The lines below moved up, so no empty row is left where the
    // voltage would be.
    QCOMPARE(list->filledRows(), 515);
}

void TestServiceInfo::failureEndsList_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("silent"); // no reply at all, else "not recognised"
    QTest::addColumn<bool>("oldSet");
    // A "not recognised" answer is four bytes: to the 500-byte request it is
    // a reply cut short, an exchange error.
    QTest::newRow("64 unknown") << int(Command::UsedPageCount) << false << false;
    QTest::newRow("47 unknown") << int(Command::ManufactureDate) << false << false;
    QTest::newRow("26 unknown") << int(Command::ReferenceVoltage) << false << false;
    QTest::newRow("45 unknown") << int(Command::ClockDisplay) << false << false;
    QTest::newRow("68 unknown") << int(Command::OccupancyTable) << false << false;
    QTest::newRow("60 silent") << int(Command::Version) << true << false;
    QTest::newRow("12 silent") << int(Command::ClockFrequency) << true << false;
    // Unlike the "not recognised" answer, which just drops the battery line, no answer to the same
    // command ends the whole list.
    QTest::newRow("75 silent") << int(Command::BatteryVoltage) << true << false;
    QTest::newRow("18 silent") << int(Command::ClockTime) << true << false;
    QTest::newRow("20 silent") << int(Command::ReadByte) << true << false;
    QTest::newRow("68 silent") << int(Command::OccupancyTable) << true << false;
    QTest::newRow("old: 20 silent") << int(Command::ReadByte) << true << true;
    // With the old command set this command reads the pages, so these last two rows fail inside
    // the page scan.
    QTest::newRow("old: 20 unknown") << int(Command::ReadByte) << false << true;
}

void TestServiceInfo::failureEndsList() {
    QFETCH(int, command);
    QFETCH(bool, silent);
    QFETCH(bool, oldSet);
    AnalyzerRig rig;
    prepare(rig);
    rig.emu.setOldCommandSet(oldSet);
    const auto code = uint8_t(command);
    if (silent)
        rig.drop = [code](const AnalyzerEmulator::Request& r) { return r[0] == code; };
    else
        rig.emu.setForgottenCommands({Command(code)});
    QVERIFY(!readServiceInformation(rig.ex, rig.op));
    // One dialog for one failure: the reading stops there instead of going on to report the
    // commands after it.
    QCOMPARE(rig.op.messages.size(), 1);
    QCOMPARE(rig.op.messages[0].kind, int(msg::Error));
    // For the occupancy table the text is that of an exchange error, so its kind alone is checked.
    if (!silent && code != commandCode(Command::OccupancyTable))
        QCOMPARE(rig.op.messages[0].text, NotRecognised);
    QCOMPARE(rig.op.lastStatus(), Reading);
    // Nothing is left for the next command, and the bar is left alone.
    QCOMPARE(rig.state.errors.lastError, 0);
    QCOMPARE(rig.ex.progressMode(), 0);
    QVERIFY(!rig.ex.busy());
}

void TestServiceInfo::firmwareVersion_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.10.30") << 12 << 10 << 30 << QStringLiteral("Версия ПО анализатора 12.10.30");
    QTest::newRow("leading zeros")
        << 9 << 1 << 5 << QStringLiteral("Версия ПО анализатора 09.01.05");
    // Two digits are a minimum and not a fixed width: 0 becomes 00, while 255 and 100 are not cut.
    QTest::newRow("three digits") << 255 << 0 << 100
                                  << QStringLiteral("Версия ПО анализатора 255.00.100");
}

void TestServiceInfo::firmwareVersion() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, text);
    AnalyzerRig rig;
    rig.emu.setVersion(uint8_t(year), uint8_t(month), uint8_t(day));
    // The text returned is the one put in the status line. Comparing optionals makes an empty
    // result fail here without being dereferenced.
    QCOMPARE(readFirmwareVersion(rig.ex, rig.op), std::optional<QString>(text));
    QCOMPARE(rig.op.lastStatus(), text);
    QVERIFY(rig.op.messages.isEmpty());
}

void TestServiceInfo::versionNotRecognised() {
    AnalyzerRig rig;
    rig.emu.setOldCommandSet(true);
    // Asked for alone, the version of an old analyzer is an error with a dialog, while the list
    // above turns the same answer into a red line and goes on.
    QVERIFY(!readFirmwareVersion(rig.ex, rig.op));
    QCOMPARE(rig.op.texts(), QStringList{NotRecognised});
    QVERIFY(rig.op.statuses.isEmpty());
}

// The test needs an event loop application but no windows, so it runs without a display. The moc
// file below is included because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestServiceInfo)
#include "tst_serviceinfo.moc"
