// SPDX-License-Identifier: MIT
// Programming an indicator against the emulator on the virtual clock: the
// field checks and their warnings in order, the image in normal and
// element-by-element mode, the element fields refused with error 206, the
// run end to end (stages, progress, pauses, the indicator's memory), a
// verification mismatch, a missing indicator, the programming mode, the
// connection test, the plain read and the access codes of the window.
#include "analyzerrig_helper.h"

#include "errors/errorcodes.h"
#include "programming/indicatorprogramming.h"
#include "state/accesscode.h"
#include "state/settings.h"

#include <QtTest>

using namespace indicatorprogramming;

namespace {

const QString NotConnected = QStringLiteral("Индикатор не подключен.");
const QString Connected = QStringLiteral("Индикатор подключен.");
// A fixed date keeps the image bytes the same on whatever day the test runs; it is stored as 26,
// 12, 16.
const QDate Today(2026, 12, 16);

// The fields are text, as typed, so a test can pass values that are no numbers. The defaults
// describe a monolith with a first thickness of 200, which most callers can leave alone.
ProgrammingFields fieldsOf(const QString& count, const QString& thickness, const QString& number,
                           bool monolith = true, const QString& first = QStringLiteral("200")) {
    ProgrammingFields f;
    f.count = count;
    f.thickness = thickness;
    f.number = number;
    f.monolith = monolith;
    f.firstThickness = first;
    return f;
}

// Element dates with every field distinct: the initialisation date
// 2.3.11, element k on day k, month k + 1, year 10 + k; released 5.6.16.
ElementDates distinctDates() {
    ElementDates d;
    d.release = {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("16")};
    d.dates[0] = {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("11")};
    // Day, month and year differ within a row, so swapping two of them changes the image: element
    // 3 gets 3.4.13.
    for (int k = 1; k < ElementDateRows; ++k)
        d.dates[size_t(k)] = {QString::number(k), QString::number(k + 1), QString::number(10 + k)};
    return d;
}

// Copies the image with its length given, because it contains zero bytes at which a plain C string
// would end.
QByteArray bytesOf(const Image& image) {
    return QByteArray(reinterpret_cast<const char*>(image.data()), ImageSize);
}

// The requests of the operation, without the identification that opens
// the port first.
QList<Command> commandsOf(const AnalyzerRig& rig) {
    QList<Command> out = rig.commands();
    out.removeAll(Command::Identification);
    return out;
}

int countOf(const QList<Command>& commands, Command c) {
    return int(commands.count(c));
}

// Keeps the order in which the messages were shown, so a test can compare errors and warnings
// apart from each other.
QStringList shownOfKind(const ScriptedOperator& op, int kind) {
    QStringList out;
    for (const ShownMessage& m : op.messages)
        if (m.kind == kind) out << m.text;
    return out;
}

} // namespace

// Lets Access be used as a column of test data and fetched with QFETCH. The macro has to stand at
// global scope, after the type is known and outside the anonymous namespace.
Q_DECLARE_METATYPE(indicatorprogramming::Access)

class TestIndicatorProgramming : public QObject {
    Q_OBJECT
private slots:
    void fieldChecks_data();
    void fieldChecks();
    void normalImage_data();
    void normalImage();
    void elementImage();
    void elementFieldRefused_data();
    void elementFieldRefused();
    void mismatchMessage_data();
    void mismatchMessage();
    void programsTheIndicator_data();
    void programsTheIndicator();
    void mismatchGoesOn();
    void notConnectedStopsAfterTest();
    void refusedFieldSendsNothing();
    void unpluggedHalfwayStops();
    void programmingMode_data();
    void programmingMode();
    void connectionTest_data();
    void connectionTest();
    void readsTheIndicator();
    void access_data();
    void access();
    void accessCodesInSettings();
    void unansweredModeOnIsLeft_data();
    void unansweredModeOnIsLeft();
    void stoppedRunSaysTheIndicatorMayBeWritten_data();
    void stoppedRunSaysTheIndicatorMayBeWritten();
};

// The accepted ranges are 2 to 16 for the count, 50 to 300 for both thicknesses and 1 to 16777215
// for the number; the rows take the last good and the first bad value at the ends. The first
// thickness counts only for a monolith.
void TestIndicatorProgramming::fieldChecks_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("thickness");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("monolith");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("warning"); // empty: accepted

    // The texts come from the same functions that the program uses, so the rows fix which warning
    // appears and not how it is worded.
    const QString countW = countWarning();
    const QString thickW = thicknessWarning();
    const QString numberW = numberWarning();
    const QString firstW = firstThicknessWarning();
    QTest::newRow("count 1") << "1"
                             << "100"
                             << "5" << true << "200" << countW;
    QTest::newRow("count 17") << "17"
                              << "100"
                              << "5" << true << "200" << countW;
    QTest::newRow("count 2") << "2"
                             << "100"
                             << "5" << true << "200" << QString();
    QTest::newRow("count 16") << "16"
                              << "100"
                              << "5" << true << "200" << QString();
    QTest::newRow("count empty") << ""
                                 << "100"
                                 << "5" << true << "200" << countW;
    QTest::newRow("thickness 49") << "10"
                                  << "49"
                                  << "5" << true << "200" << thickW;
    QTest::newRow("thickness 301") << "10"
                                   << "301"
                                   << "5" << true << "200" << thickW;
    QTest::newRow("thickness 50") << "10"
                                  << "50"
                                  << "5" << true << "200" << QString();
    QTest::newRow("thickness 300") << "10"
                                   << "300"
                                   << "5" << true << "200" << QString();
    QTest::newRow("thickness 1.5") << "10"
                                   << "1.5"
                                   << "5" << true << "200" << thickW;
    QTest::newRow("number 0") << "10"
                              << "100"
                              << "0" << true << "200" << numberW;
    // 16777216 is 0x1000000, the first number that no longer fits the three bytes reserved for it.
    QTest::newRow("number 16777216") << "10"
                                     << "100"
                                     << "16777216" << true << "200" << numberW;
    // Cut to three bytes this number would become 1, an accepted value, so the range has to be
    // checked on the full number before it is split.
    QTest::newRow("number 16777217") << "10"
                                     << "100"
                                     << "16777217" << true << "200" << numberW;
    QTest::newRow("number -1") << "10"
                               << "100"
                               << "-1" << true << "200" << numberW;
    QTest::newRow("number abc") << "10"
                                << "100"
                                << "abc" << true << "200" << numberW;
    QTest::newRow("number empty") << "10"
                                  << "100"
                                  << "" << true << "200" << numberW;
    QTest::newRow("number 1") << "10"
                              << "100"
                              << "1" << true << "200" << QString();
    QTest::newRow("number 16777215") << "10"
                                     << "100"
                                     << "16777215" << true << "200" << QString();
    QTest::newRow("first 49, monolith") << "10"
                                        << "100"
                                        << "5" << true << "49" << firstW;
    QTest::newRow("first 301, monolith") << "10"
                                         << "100"
                                         << "5" << true << "301" << firstW;
    // The same 49 that is refused for a monolith passes for a plate, whose image leaves the bytes
    // of the first thickness at zero.
    QTest::newRow("first 49, plate: not checked") << "10"
                                                  << "100"
                                                  << "5" << false << "49" << QString();
    // The first refusal in the order of the checks is the one said.
    QTest::newRow("count and number bad") << "1"
                                          << "100"
                                          << "0" << true << "200" << countW;
    QTest::newRow("thickness and number bad") << "10"
                                              << "20"
                                              << "0" << true << "200" << thickW;
    // Together with the two rows above this fixes the order: count and thickness are each tested
    // before the number, and the number before the first thickness.
    QTest::newRow("number and first bad") << "10"
                                          << "100"
                                          << "0" << true << "20" << numberW;
}

void TestIndicatorProgramming::fieldChecks() {
    QFETCH(QString, count);
    QFETCH(QString, thickness);
    QFETCH(QString, number);
    QFETCH(bool, monolith);
    QFETCH(QString, first);
    QFETCH(QString, warning);
    ErrorState errors;
    ScriptedOperator op;
    // The null pointer for the element dates selects normal mode, where the date in the image is
    // the one passed in as Today.
    const std::optional<Image> image =
        buildImage(errors, op, fieldsOf(count, thickness, number, monolith, first), nullptr, Today);
    if (warning.isEmpty()) {
        QVERIFY(image.has_value());
        QVERIFY(op.messages.isEmpty());
        // The number is stored in bytes 48 to 50 with the highest byte first: 16777215 gives 255,
        // 255, 255, and 5 gives 0, 0, 5.
        const uint32_t id = number.toUInt();
        QCOMPARE(int((*image)[48]), int((id >> 16) & 0xFF));
        QCOMPARE(int((*image)[49]), int((id >> 8) & 0xFF));
        QCOMPARE(int((*image)[50]), int(id & 0xFF));
        QCOMPARE(int((*image)[51]), count.toInt());
        // The thickness takes two bytes, highest first: 300 is 1 * 256 + 44.
        QCOMPARE((*image)[52] * 256 + (*image)[53], thickness.toInt());
        return;
    }
    QVERIFY(!image.has_value());
    // Exactly one message, even when two fields are bad: checking ends at the first refusal.
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].text, warning);
    QCOMPARE(op.messages[0].kind, int(msg::Warning));
    // A refused field is only a warning and leaves no code pending; a bad element date goes
    // through the error state instead, as elementFieldRefused shows.
    QCOMPARE(errors.lastError, 0);
}

// 1193046 is 0x123456, so the three number bytes 12, 34 and 56 differ and a wrong order would
// show.
void TestIndicatorProgramming::normalImage_data() {
    QTest::addColumn<bool>("monolith");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<int>("first");
    QTest::addColumn<QDate>("today");
    QTest::newRow("monolith") << true << "1193046" << 0x123456 << 10 << 100 << 200 << Today;
    QTest::newRow("plate") << false << "1193046" << 0x123456 << 10 << 100 << 200 << Today;
    // Spaces around the number are accepted here, unlike in the element dates. The year 2000 gives
    // a year byte of 0, the lowest one.
    QTest::newRow("monolith, 300/50, spaces around")
        << true << " 16777215 " << 0xFFFFFF << 16 << 300 << 50 << QDate(2000, 1, 1);
    // The other end: the smallest count and thickness, the number 1, and 2099 for a year byte of
    // 99. The first thickness of 300 must not appear in a plate's image.
    QTest::newRow("plate, 2 elements") << false << "1" << 1 << 2 << 50 << 300 << QDate(2099, 2, 28);
}

void TestIndicatorProgramming::normalImage() {
    QFETCH(bool, monolith);
    QFETCH(QString, number);
    QFETCH(int, id);
    QFETCH(int, count);
    QFETCH(int, thickness);
    QFETCH(int, first);
    QFETCH(QDate, today);
    ErrorState errors;
    ScriptedOperator op;
    const std::optional<Image> image =
        buildImage(errors, op,
                   fieldsOf(QString::number(count), QString::number(thickness), number, monolith,
                            QString::number(first)),
                   nullptr, today);
    QVERIFY(image.has_value());
    // The expected image begins as zeros, so the bytes that are not set below, among them the
    // element dates in 0 to 47, are required to be zero too.
    QByteArray expected(ImageSize, '\0');
    expected[48] = char(id >> 16);
    expected[49] = char(id >> 8);
    expected[50] = char(id);
    expected[51] = char(count);
    expected[52] = char(thickness >> 8);
    expected[53] = char(thickness);
    // Only the years since 2000 fit the single byte: 2026 is stored as 26. The order is year,
    // month, day.
    expected[54] = char(today.year() - 2000);
    expected[55] = char(today.month());
    expected[56] = char(today.day());
    // A monolith carries the first thickness in bytes 57 and 58 and then repeats the ordinary
    // thickness in 59 and 60; for a plate all four stay zero.
    if (monolith) {
        expected[57] = char(first >> 8);
        expected[58] = char(first);
        expected[59] = char(thickness >> 8);
        expected[60] = char(thickness);
    }
    // Compared as spaced hex text, so that a failure shows the differing byte in readable form.
    QCOMPARE(bytesOf(*image).toHex(' '), expected.toHex(' '));
}

// Checks where element dates land in the image, and that the release date takes the place of
// today's date in bytes 54 to 56.
void TestIndicatorProgramming::elementImage() {
    ErrorState errors;
    ScriptedOperator op;
    ElementDates dates = distinctDates();
    dates.dates[9].year = QStringLiteral("255"); // the largest a byte holds
    const std::optional<Image> image = buildImage(
        errors, op, fieldsOf(QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("77")),
        &dates, Today);
    QVERIFY(image.has_value());
    QByteArray expected(ImageSize, '\0');
    expected[0] = 11; // initialisation: year, month, day
    expected[1] = 3;
    expected[2] = 2;
    // Element k occupies bytes 3k to 3k + 2 as year, month, day, although the fields hold day,
    // month, year. Element 1 fills bytes 3, 4 and 5 with 11, 2 and 1; bytes 30 to 47 stay zero.
    for (int k = 1; k <= 9; ++k) {
        expected[3 * k] = char(10 + k);
        expected[3 * k + 1] = char(k + 1);
        expected[3 * k + 2] = char(k);
    }
    // Byte 27 is the year of element 9 (3 * 9); this replaces the 19 from the loop with the 255
    // that was typed above.
    expected[27] = char(255);
    // 77 fits the lowest of the three number bytes, so 48 and 49 keep their zeros.
    expected[50] = 77;
    expected[51] = 10;
    expected[53] = 100;
    expected[54] = 16; // released 5.6.16, not today
    expected[55] = 6;
    expected[56] = 5;
    // 200 is above 127, hence the cast to char. Bytes 57 to 60 are filled because fieldsOf
    // describes a monolith by default.
    expected[58] = char(200);
    expected[60] = 100;
    QCOMPARE(bytesOf(*image).toHex(' '), expected.toHex(' '));
}

// The dates are read more strictly than the window's number field: a space at either end, a sign
// or an empty text refuses the field, and so does a value above 255.
void TestIndicatorProgramming::elementFieldRefused_data() {
    QTest::addColumn<int>("row");    // -1 the release row, else dates[row]
    QTest::addColumn<int>("column"); // 0 day, 1 month, 2 year
    QTest::addColumn<QString>("text");
    QTest::newRow("space inside") << 0 << 0 << "1 2";
    QTest::newRow("leading space") << 3 << 1 << " 5";
    QTest::newRow("trailing space") << 9 << 2 << "5 ";
    QTest::newRow("plus sign") << 1 << 0 << "+5";
    QTest::newRow("minus sign") << 2 << 2 << "-5";
    QTest::newRow("empty") << 5 << 1 << "";
    QTest::newRow("letters") << 4 << 0 << "ab";
    // One more than the largest value a byte holds; elementImage shows that 255 itself is
    // accepted.
    QTest::newRow("256") << 1 << 2 << "256";
    // A year has to be typed as the years since 2000, so 16 and not 2016, which does not fit a
    // byte.
    QTest::newRow("a four-digit year") << 0 << 2 << "2016";
    QTest::newRow("release day with sign") << -1 << 0 << "-1";
    QTest::newRow("release year 2016") << -1 << 2 << "2016";
    QTest::newRow("release month 1000") << -1 << 1 << "1000";
}

void TestIndicatorProgramming::elementFieldRefused() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    ElementDates dates = distinctDates();
    // A reference into dates, so the assignment below changes the table that is passed on. Only
    // this one field is spoiled, so the refusal can have no other cause.
    DateFields& r = row < 0 ? dates.release : dates.dates[size_t(row)];
    (column == 0 ? r.day : column == 1 ? r.month : r.year) = text;
    ErrorState errors;
    ScriptedOperator op;
    const std::optional<Image> image = buildImage(
        errors, op, fieldsOf(QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("77")),
        &dates, Today);
    QVERIFY(!image.has_value());
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].kind, int(msg::Error));
    // The text is taken from the error table under 206, and the number itself is looked for in the
    // suffix of the message.
    QCOMPARE(op.messages[0].text, errors.text(206));
    QVERIFY(op.messages[0].suffix.contains(QStringLiteral("206")));
    QCOMPARE(errors.lastError, 0); // shown and cleared
}

// The address is written in decimal and the two byte values as two hex digits in upper case: 10
// and 11 read 0A<>0B. The first value is the one expected, the second the one read.
void TestIndicatorProgramming::mismatchMessage_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("text");
    QTest::newRow("index 5") << 5 << 0x0A << 0x0B
                             << QStringLiteral("Обнаружена ошибка $Адр. 5    0A<>0B");
    QTest::newRow("index 63, upper case")
        << 63 << 0xFF << 0xAB << QStringLiteral("Обнаружена ошибка $Адр. 63    FF<>AB");
    // Small values keep their leading zero, so 0 and 1 appear as 00<>01.
    QTest::newRow("index 0, zero")
        << 0 << 0 << 1 << QStringLiteral("Обнаружена ошибка $Адр. 0    00<>01");
}

void TestIndicatorProgramming::mismatchMessage() {
    QFETCH(int, index);
    QFETCH(int, expected);
    QFETCH(int, read);
    QFETCH(QString, text);
    QCOMPARE(mismatchText(index, uint8_t(expected), uint8_t(read)), text);
}

// The same checks run for four setups, so neither the element mode nor the emulator's settings may
// change the sequence of requests, the stages or the result.
void TestIndicatorProgramming::programsTheIndicator_data() {
    QTest::addColumn<bool>("elementMode");
    QTest::addColumn<bool>("oldTransfer");
    QTest::addColumn<bool>("enforced");
    QTest::newRow("normal") << false << false << false;
    QTest::newRow("element by element") << true << false << false;
    QTest::newRow("older transfer set") << false << true << false;
    QTest::newRow("modes enforced") << true << true << true;
}

// Follows one successful run from three sides: the indicator's memory at the end, the requests
// with their times, and what the window and the operator were shown.
void TestIndicatorProgramming::programsTheIndicator() {
    QFETCH(bool, elementMode);
    QFETCH(bool, oldTransfer);
    QFETCH(bool, enforced);
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    // The two chip bytes become the device name expected further down: 24 and 64 give AT2464.
    rig.emu.indicator().setChip(24, 64);
    rig.emu.setOldTransferSet(oldTransfer);
    rig.emu.setModesEnforced(enforced);
    // The old content is nonzero throughout, so an image byte that was never written would show,
    // even where the new image holds zero.
    QByteArray old(ImageSize, char(0x5A)); // something to overwrite
    QVERIFY(rig.emu.indicator().setMemory(old));
    const ProgrammingFields fields =
        fieldsOf(QStringLiteral("12"), QStringLiteral("150"), QStringLiteral("654321"));
    const ElementDates dates = distinctDates();
    const ElementDates* elements = elementMode ? &dates : nullptr;

    if (enforced) QVERIFY(setProgrammingMode(rig.ex, rig.op, true));
    // Drops the requests made while entering programming mode, so that the counts and positions
    // checked below belong to the run alone.
    rig.requests.clear();
    RecordedView view;
    QCOMPARE(program(rig.ex, rig.op, view, fields, elements, Today), RunResult::Verified);

    // The image is rebuilt with a separate error state and operator, so this cannot add messages
    // to those of the rig that are checked later.
    ErrorState errors;
    ScriptedOperator quiet;
    const std::optional<Image> image = buildImage(errors, quiet, fields, elements, Today);
    QVERIFY(image.has_value());
    QCOMPARE(rig.emu.indicator().memory().toHex(' '), bytesOf(*image).toHex(' '));

    // 40, 70, the image byte by byte, write, read, verify byte by byte.
    const QList<AnalyzerRig::Request> puts = rig.sent(Command::PageBufferByte);
    // One request for each image byte: byte 2 of the request is the address and byte 3 the value,
    // sent in rising order.
    QCOMPARE(puts.size(), ImageSize);
    for (int i = 0; i < ImageSize; ++i) {
        QCOMPARE(int(puts[i].bytes[2]), i);
        QCOMPARE(int(puts[i].bytes[3]), int((*image)[size_t(i)]));
    }
    const QList<Command> c = commandsOf(rig);
    // Two requests for the connection test, 64 bytes sent, one write, one read and 64 bytes read
    // back make 132. The transfer therefore fills positions 2 to 65, the write is at 66 and the
    // read at 67.
    QCOMPARE(c.size(), 2 + 64 + 1 + 1 + 64);
    QCOMPARE(c[0], Command::IndicatorPresent);
    QCOMPARE(c[1], Command::IndicatorChip);
    QCOMPARE(c[66], Command::WriteIndicator);
    QCOMPARE(c[67], Command::ReadIndicator);
    QCOMPARE(countOf(c, Command::IndicatorReadByte), 64);
    // A second's pause before the transfer, the write, the read and the
    // verification (virtual time).
    QVERIFY(puts.first().time - rig.sent(Command::IndicatorChip).first().time >= StagePauseMs);
    // The times are taken from the recorded requests, so a pause counts only if it lies between
    // the last request of one stage and the first of the next.
    QVERIFY(rig.sent(Command::WriteIndicator).first().time - puts.last().time >= StagePauseMs);
    QVERIFY(rig.sent(Command::ReadIndicator).first().time -
                rig.sent(Command::WriteIndicator).first().time >=
            StagePauseMs);
    QVERIFY(rig.sent(Command::IndicatorReadByte).first().time -
                rig.sent(Command::ReadIndicator).first().time >=
            StagePauseMs);

    // The caption begins as two spaces, and the whole list is compared, so an extra or repeated
    // stage would fail as well.
    QCOMPARE(view.stages,
             (QStringList{QStringLiteral("  "), QStringLiteral("Формирование массива"),
                          QStringLiteral("Передача массива"), QStringLiteral("Запись массива"),
                          QStringLiteral("Чтение ПЗУ"), QStringLiteral("Верификация данных"),
                          QStringLiteral("Завершено")}));
    QVERIFY(!view.red);
    QCOMPARE(view.device, QStringLiteral("AT2464"));
    // The highest value ever shown and the final one are compared separately: progress has to
    // reach the maximum and not be set back afterwards.
    QCOMPARE(view.highestProgress, ProgressMaximum);
    QCOMPARE(view.progress, ProgressMaximum);
    QVERIFY(!view.progressVisible);
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Завершено."));
    // The final box is the only one; a successful run asks and warns about nothing on its way.
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Завершено успешно")});
    QCOMPARE(rig.op.messages.last().kind, int(msg::Information));
}

// A wrong byte is reported but does not end the run: verification continues, and only the result
// and the red mark tell the difference.
void TestIndicatorProgramming::mismatchGoesOn() {
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    rig.emu.indicator().setFaultyByte(5); // keeps byte 5 with its lowest bit flipped
    ElementDates dates = distinctDates();
    // Byte 5 is the day of element 1 (3 * 1 + 2). With its lowest bit flipped 0x0A reads back as
    // 0x0B, which gives the message expected below.
    dates.dates[1].day = QStringLiteral("10"); // byte 5: 0x0A
    RecordedView view;
    const RunResult result = program(
        rig.ex, rig.op, view,
        fieldsOf(QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("99")), &dates, Today);
    QCOMPARE(result, RunResult::Mismatch);
    QCOMPARE(shownOfKind(rig.op, msg::Error),
             QStringList{QStringLiteral("Обнаружена ошибка $Адр. 5    0A<>0B")});
    QVERIFY(!rig.op.texts().contains(QStringLiteral("Завершено успешно")));
    // Verification went on to the last byte.
    const QList<AnalyzerRig::Request> reads = rig.sent(Command::IndicatorReadByte);
    // All 64 bytes are read although the sixth one was wrong, and the last address asked for is
    // 63.
    QCOMPARE(reads.size(), ImageSize);
    QCOMPARE(int(reads.last().bytes[2]), ImageSize - 1);
    // The error stage is shown in passing and the run still ends with the ordinary last stage; the
    // red mark stays, so the failure remains visible.
    QVERIFY(view.stages.contains(QStringLiteral("Обнаружена ошибка")));
    QCOMPARE(view.stage, QStringLiteral("Завершено"));
    QVERIFY(view.red);
    // Back to 0 at the mismatch, then one step for each byte after it.
    QCOMPARE(view.progress, ImageSize - 5);
    QCOMPARE(rig.op.lastStatus(), QStringLiteral("Завершено."));
}

void TestIndicatorProgramming::notConnectedStopsAfterTest() {
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(false);
    RecordedView view;
    QCOMPARE(program(rig.ex, rig.op, view,
                     fieldsOf(QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("9")),
                     nullptr, Today),
             RunResult::Failed);
    // Without an indicator the run ends after a single request: not even the chip type is asked
    // for.
    QCOMPARE(commandsOf(rig), QList<Command>{Command::IndicatorPresent});
    QCOMPARE(rig.op.texts(), QStringList{NotConnected});
    // During a run the missing indicator is a warning; the connection test shows the same text as
    // plain information.
    QCOMPARE(rig.op.messages[0].kind, int(msg::Warning));
    // The device name is blanked with three spaces, and the stage stays at its starting value
    // because no later stage was entered.
    QCOMPARE(view.device, QStringLiteral("   "));
    QCOMPARE(view.stage, QStringLiteral("  "));
}

// The fields are checked only after the connection test, so two requests do go out; what must not
// happen is that part of an image is sent.
void TestIndicatorProgramming::refusedFieldSendsNothing() {
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    RecordedView view;
    QCOMPARE(
        program(rig.ex, rig.op, view,
                fieldsOf(QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("16777217")),
                nullptr, Today),
        RunResult::Failed);
    QCOMPARE(commandsOf(rig), (QList<Command>{Command::IndicatorPresent, Command::IndicatorChip}));
    QCOMPARE(rig.op.texts(), QStringList{numberWarning()});
    // The indicator's memory still holds its initial zeros, which shows that nothing was written.
    QCOMPARE(rig.emu.indicator().memory(), QByteArray(ImageSize, '\0'));
    // The stage caption stays where the run ended, at the forming of the image.
    QCOMPARE(view.stage, QStringLiteral("Формирование массива"));
}

void TestIndicatorProgramming::unpluggedHalfwayStops() {
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    // The two requests of the connection test and the 64 transferred bytes are still answered; the
    // write is request 67 and the first to find the indicator gone.
    rig.emu.indicator().setUnplugAfter(2 + 64); // gone before the write
    RecordedView view;
    QCOMPARE(program(rig.ex, rig.op, view,
                     fieldsOf(QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("9")),
                     nullptr, Today),
             RunResult::Failed);
    QCOMPARE(rig.sent(Command::WriteIndicator).size(), 1);
    // A failed write ends the run at once: no reading back, no verification and no closing status.
    QVERIFY(rig.sent(Command::ReadIndicator).isEmpty());
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Команда анализатором не опознана!")});
    QVERIFY(!rig.op.statuses.contains(QStringLiteral("Завершено.")));
}

void TestIndicatorProgramming::programmingMode_data() {
    QTest::addColumn<bool>("oldCommandSet");
    QTest::addColumn<bool>("on");
    QTest::newRow("new set, on") << false << true;
    QTest::newRow("new set, off") << false << false;
    QTest::newRow("old set, on") << true << true;
    QTest::newRow("old set, off") << true << false;
}

// The version is asked for first, because the command set decides what follows. With the new set
// the servicing device mode is switched off before programming mode is entered or left; with the
// old set only the mode command is sent.
void TestIndicatorProgramming::programmingMode() {
    QFETCH(bool, oldCommandSet);
    QFETCH(bool, on);
    AnalyzerRig rig;
    rig.emu.setOldCommandSet(oldCommandSet);
    QVERIFY(setProgrammingMode(rig.ex, rig.op, on));
    const Command mode = on ? Command::EnterProgramming : Command::LeaveProgramming;
    if (oldCommandSet) {
        QCOMPARE(commandsOf(rig), (QList<Command>{Command::Version, mode}));
    } else {
        QCOMPARE(commandsOf(rig),
                 (QList<Command>{Command::Version, Command::ServicingDevice, mode}));
        // The request that switches the servicing device mode off carries 2, 0, 0 after its
        // command byte.
        const AnalyzerRig::Request leave = rig.sent(Command::ServicingDevice).first();
        QCOMPARE(int(leave.bytes[1]), 2);
        QCOMPARE(int(leave.bytes[2]), 0);
        QCOMPARE(int(leave.bytes[3]), 0);
    }
    QVERIFY(rig.op.messages.isEmpty());
}

void TestIndicatorProgramming::connectionTest_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("device");
    QTest::newRow("connected") << true << 24 << 64 << "AT2464";
    // The chip bytes are joined as plain decimal numbers without padding, so 1 and 0 give AT10.
    QTest::newRow("connected, small bytes") << true << 1 << 0 << "AT10";
    QTest::newRow("not connected") << false << 24 << 64 << "   ";
}

void TestIndicatorProgramming::connectionTest() {
    QFETCH(bool, connected);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, device);
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(connected);
    rig.emu.indicator().setChip(uint8_t(first), uint8_t(second));
    RecordedView view;
    // The optional separates two things: it has a value when the question was answered, and that
    // value tells whether an indicator is there. A missing indicator is therefore a valid answer
    // and not a failure.
    const std::optional<bool> answer = checkConnection(rig.ex, rig.op, view);
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, connected);
    QCOMPARE(view.device, device);
    QCOMPARE(rig.op.texts(), QStringList{connected ? Connected : NotConnected});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Information));
    // The chip type is requested only after the indicator was found, so there is no such request
    // in the last row.
    QCOMPARE(rig.sent(Command::IndicatorChip).size(), connected ? 1 : 0);
}

void TestIndicatorProgramming::readsTheIndicator() {
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    QByteArray memory(ImageSize, '\0');
    // Seven is odd, so the 64 bytes all differ, even after wrapping: byte 0 is 3, and byte 63 is
    // 444 - 256 = 188. A byte read from a wrong address is therefore noticed.
    for (int i = 0; i < ImageSize; ++i)
        memory[i] = char(i * 7 + 3);
    QVERIFY(rig.emu.indicator().setMemory(memory));
    const std::optional<Image> image = readIndicator(rig.ex, rig.op);
    QVERIFY(image.has_value());
    QCOMPARE(bytesOf(*image).toHex(' '), memory.toHex(' '));
    // One request loads the indicator's memory, then each byte is fetched by a request of its own.
    QCOMPARE(rig.sent(Command::ReadIndicator).size(), 1);
    QCOMPARE(rig.sent(Command::IndicatorReadByte).size(), ImageSize);
    // Reading must not touch the page buffer, which is what the programming run fills before it
    // writes.
    QVERIFY(rig.sent(Command::PageBufferByte).isEmpty());
    QVERIFY(rig.op.messages.isEmpty());

    // A second rig on which no indicator was connected: the read ends after the presence question,
    // with a message and no image.
    AnalyzerRig none;
    QVERIFY(!readIndicator(none.ex, none.op).has_value());
    QCOMPARE(none.op.texts(), QStringList{NotConnected});
    QCOMPARE(commandsOf(none), QList<Command>{Command::IndicatorPresent});
}

// An empty code column leaves the setting unchanged, so the built-in code applies. The built-in
// extended code begins with the service code and ends with the programming code, so codes have to
// be compared whole and not by their beginning or end.
void TestIndicatorProgramming::access_data() {
    QTest::addColumn<QString>("programmingCode"); // empty: built-in
    QTest::addColumn<QString>("extendedCode");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Access>("access");
    QTest::newRow("programming code") << ""
                                      << "" << false << "8420716" << Access::Normal;
    QTest::newRow("extended code") << ""
                                   << "" << false << "52863048420716" << Access::Extended;
    QTest::newRow("service code opens nothing") << ""
                                                << "" << false << "5286304" << Access::Denied;
    // The typed text is not trimmed, so a correct code with a space after it is refused.
    QTest::newRow("with a space") << ""
                                  << "" << false << "8420716 " << Access::Denied;
    QTest::newRow("empty") << ""
                           << "" << false << "" << Access::Denied;
    // The right code stands in the row, but the box is cancelled, and that alone must deny access.
    QTest::newRow("cancelled") << ""
                               << "" << true << "8420716" << Access::Denied;
    QTest::newRow("changed programming code") << "1111"
                                              << "" << false << "1111" << Access::Normal;
    // A changed code replaces the built-in one; the two are not valid side by side.
    QTest::newRow("old default after a change") << "1111"
                                                << "" << false << "8420716" << Access::Denied;
    QTest::newRow("changed extended code") << ""
                                           << "2222" << false << "2222" << Access::Extended;
    QTest::newRow("old extended default after a change")
        << ""
        << "2222" << false << "52863048420716" << Access::Denied;
    // Both set alike: the programming code is tested first.
    QTest::newRow("same code for both") << "3333"
                                        << "3333" << false << "3333" << Access::Normal;
}

void TestIndicatorProgramming::access() {
    QFETCH(QString, programmingCode);
    QFETCH(QString, extendedCode);
    QFETCH(bool, cancelled);
    QFETCH(QString, typed);
    QFETCH(Access, access);
    Settings settings;
    // The change is made only for a filled column, because the settings without a stored hash are
    // what make the built-in code count.
    if (!programmingCode.isEmpty())
        accesscode::change(settings, accesscode::Kind::Programming, programmingCode);
    if (!extendedCode.isEmpty())
        accesscode::change(settings, accesscode::Kind::Extended, extendedCode);
    ScriptedOperator op;
    // A missing value stands for a cancelled box, which differs from confirming it with an empty
    // text.
    op.inputs.push_back(cancelled ? std::nullopt : std::optional<QString>(typed));
    QCOMPARE(askAccess(op, settings), access);
    // The box and nothing else: a wrong code is not answered.
    QCOMPARE(op.texts(), QStringList{QStringLiteral("Пароль для входа в режим программирования:")});
}

// Takes changed codes through the settings text and back: the plain digits must not appear in it,
// and both codes must still open their level after reading.
void TestIndicatorProgramming::accessCodesInSettings() {
    Settings s;
    accesscode::change(s, accesscode::Kind::Programming, QStringLiteral("7319024"));
    accesscode::change(s, accesscode::Kind::Extended, QStringLiteral("90817263544"));
    const QByteArray text = settingsFileText(s);
    QVERIFY(!text.contains("7319024"));
    QVERIFY(!text.contains("90817263544"));
    // The service code was not changed here, so it gets no line.
    QVERIFY(!text.contains("ACCESSCODE="));
    const QList<QByteArray> lines = text.split('\n');
    // Eighteen ordinary lines, the two code lines, and one empty piece that split returns after
    // the last line end.
    QCOMPARE(lines.size(), 18 + 2 + 1);
    // The lines end in a carriage return and a line feed; splitting at the line feed leaves the
    // carriage return on each of them.
    QCOMPARE(lines[18], "PROGRAMMINGCODE=" + s.programmingCodeHash.toLatin1() + "\r");
    QCOMPARE(lines[19], "EXTENDEDCODE=" + s.extendedCodeHash.toLatin1() + "\r");

    Settings back;
    QStringList warnings;
    parseSettingsText(text, back, &warnings);
    QVERIFY(warnings.isEmpty());
    QCOMPARE(back, s);
    ScriptedOperator op;
    // The three answers are used up in this order by the three calls below; the last is the
    // built-in programming code, which the changed one has replaced.
    op.inputs = {QStringLiteral("7319024"), QStringLiteral("90817263544"),
                 QStringLiteral("8420716")};
    QCOMPARE(askAccess(op, back), Access::Normal);
    QCOMPARE(askAccess(op, back), Access::Extended);
    QCOMPARE(askAccess(op, back), Access::Denied);

    // A damaged line is skipped with a warning; the built-in code holds.
    Settings damaged;
    // Neither a value of the wrong form nor an empty one is taken over as a hash. The list of
    // warnings was empty before, so the two counted below both come from this text.
    parseSettingsText("PROGRAMMINGCODE=12:34\r\nEXTENDEDCODE=\r\n", damaged, &warnings);
    QVERIFY(damaged.programmingCodeHash.isEmpty());
    QVERIFY(damaged.extendedCodeHash.isEmpty());
    QCOMPARE(warnings.size(), 2);
    QVERIFY(warnings[0].startsWith(QStringLiteral("Строка PROGRAMMINGCODE ")));
    QVERIFY(warnings[1].startsWith(QStringLiteral("Строка EXTENDEDCODE ")));
    // The service code's line is kept apart from the two.
    Settings service;
    // Without a Kind the call changes the service code, whose hash is held in accessCodeHash.
    accesscode::change(service, QStringLiteral("4444"));
    Settings serviceBack;
    parseSettingsText(settingsFileText(service), serviceBack);
    QCOMPARE(serviceBack.accessCodeHash, service.accessCodeHash);
    QVERIFY(serviceBack.programmingCodeHash.isEmpty());
    QVERIFY(serviceBack.extendedCodeHash.isEmpty());
}

void TestIndicatorProgramming::unansweredModeOnIsLeft_data() {
    QTest::addColumn<bool>("oldCommandSet");
    QTest::addColumn<bool>("stopped"); // by the user while 38 was answered; else its reply lost
    QTest::newRow("reply lost") << false << false;
    QTest::newRow("reply lost, old command set") << true << false;
    QTest::newRow("stopped by the user") << false << true;
}

// The analyzer carried out 38 but its answer never reached the program: the
// failure is said (or the stop), and programming mode is switched off again.
void TestIndicatorProgramming::unansweredModeOnIsLeft() {
    QFETCH(bool, oldCommandSet);
    QFETCH(bool, stopped);
    AnalyzerRig rig;
    rig.emu.setOldCommandSet(oldCommandSet);
    // The two causes look the same to the analyzer: it has entered programming mode either way.
    // They differ only in whether the program was stopped by the user or waited for a reply in
    // vain.
    if (stopped)
        rig.cancelAfter(Command::EnterProgramming, 1, 0);
    else
        rig.drop = [](const AnalyzerEmulator::Request& r) {
            // The first byte of a request is its command, so only the reply to entering
            // programming mode is lost; the request that leaves it again is answered.
            return Command(r[0]) == Command::EnterProgramming;
        };
    QVERIFY(!setProgrammingMode(rig.ex, rig.op, true));
    QCOMPARE(rig.cancelCame, stopped);

    // Asked of the emulator itself, because the program's own view of the mode is what cannot be
    // relied on after a lost reply.
    QVERIFY(!rig.emu.programmingMode());
    const QList<Command> c = commandsOf(rig);
    // The request to enter is not repeated after the failure, and the last command on the line is
    // the one that leaves the mode.
    QCOMPARE(countOf(c, Command::EnterProgramming), 1);
    QVERIFY(c.indexOf(Command::LeaveProgramming) > c.indexOf(Command::EnterProgramming));
    QCOMPARE(c.last(), Command::LeaveProgramming);
    verifyToldOfUnansweredModeOn(rig, stopped);
}

// The stop is placed by command, occurrence and delay. With 0 ms it falls at that request; 500 ms
// after the 64th byte or 700 ms after the write it falls into the pause before the next stage. The
// warning is expected from the first write request onwards and not before.
void TestIndicatorProgramming::stoppedRunSaysTheIndicatorMayBeWritten_data() {
    QTest::addColumn<bool>("elementMode");
    QTest::addColumn<Command>("command"); // the stop comes `delay` ms after its nth request
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("warned");
    QTest::newRow("transfer, byte 10") << false << Command::PageBufferByte << 10 << 0 << false;
    QTest::newRow("pause before the write")
        << false << Command::PageBufferByte << 64 << 500 << false;
    QTest::newRow("write") << false << Command::WriteIndicator << 1 << 0 << true;
    QTest::newRow("pause after the write") << false << Command::WriteIndicator << 1 << 700 << true;
    QTest::newRow("reading back") << false << Command::ReadIndicator << 1 << 0 << true;
    QTest::newRow("verification, byte 20")
        << false << Command::IndicatorReadByte << 20 << 0 << true;
    // Element mode changes the content of the image but not the order of the stages, so the same
    // boundary between no warning and warning holds.
    QTest::newRow("element by element, transfer")
        << true << Command::PageBufferByte << 30 << 0 << false;
    QTest::newRow("element by element, verification")
        << true << Command::IndicatorReadByte << 1 << 0 << true;
}

// A run the user stops says so; once the write into the indicator went out
// it also warns that the indicator may be written in part.
void TestIndicatorProgramming::stoppedRunSaysTheIndicatorMayBeWritten() {
    QFETCH(bool, elementMode);
    QFETCH(Command, command);
    QFETCH(int, nth);
    QFETCH(int, delay);
    QFETCH(bool, warned);
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    const ElementDates dates = distinctDates();
    // Arranged before the run starts, since the whole run happens inside the single call below.
    rig.cancelAfter(command, nth, delay);
    RecordedView view;
    QCOMPARE(program(rig.ex, rig.op, view,
                     fieldsOf(QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("77")),
                     elementMode ? &dates : nullptr, Today),
             RunResult::Failed);
    // Makes sure that the stop really came; otherwise the failure could have had some other
    // reason.
    QVERIFY(rig.cancelCame);

    // The warning goes together with the write request itself: either both are there or neither
    // is.
    QCOMPARE(rig.sent(Command::WriteIndicator).size(), warned ? 1 : 0);
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Операция прервана.")));
    QVERIFY(!rig.op.statuses.contains(QStringLiteral("Завершено.")));
    // A stop by the user is not an error, so it gives a status line and at most the one warning,
    // but no error box.
    QVERIFY(shownOfKind(rig.op, msg::Error).isEmpty());
    QCOMPARE(shownOfKind(rig.op, msg::Warning),
             warned ? QStringList{QStringLiteral(
                          "Индикатор мог быть записан частично: проверьте его и запишите снова.")}
                    : QStringList{});
    QCOMPARE(rig.op.messages.size(), warned ? 1 : 0);
    // No code stays pending and the exchange is free again, so the next operation can start
    // straight away.
    QCOMPARE(rig.state.errors.lastError, 0);
    QVERIFY(!rig.ex.busy());
}

// The window is replaced by RecordedView and the operator by a scripted one, so a QCoreApplication
// without a display is enough.
QTEST_GUILESS_MAIN(TestIndicatorProgramming)
#include "tst_indicatorprogramming.moc"
