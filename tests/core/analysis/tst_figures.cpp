// SPDX-License-Identifier: MIT
#include "analysis/dates.h"
#include "analysis/figures.h"
#include "analysis/numfmt.h"
#include "scriptedoperator.h"

#include "recordbuilder.h"

#include <QtTest>
#include <cmath>
#include <limits>

// This lets a whole record be a column type for addColumn and QFETCH. It has to stand at global
// scope, outside the unnamed namespace below, and before the first such use.
Q_DECLARE_METATYPE(IndicatorRecord)

namespace {

// The year byte counts from 2000, so 12 stands for 2012. The cast keeps eight bits, so arguments
// have to stay within 0 to 255.
constexpr RecordDate jan1(int yearByte) {
    return {uint8_t(yearByte), 1, 1};
}

// A plate-type record; dates[i] is the date of working element i + 1 (an
// empty triple leaves the element intact).
IndicatorRecord plate(int n, uint16_t t, RecordDate init, const QList<RecordDate>& dates) {
    // The five-argument overload takes the record id first. Tests that expect the id text "4711"
    // rely on this value.
    return plate(4711, n, t, init, dates);
}

IndicatorRecord mono(int n, uint16_t t1, uint16_t t2, RecordDate init,
                     const QList<RecordDate>& dates) {
    // The plate thickness is set to 0 and the two monolithic thicknesses are filled in instead.
    // The first element gets t1 and each later one adds t2: 200 and 100 with three working
    // elements make 400 micrometres.
    IndicatorRecord r = plate(n, 0, init, dates);
    r.setFirstElementThickness(t1);
    r.setThicknessStep(t2);
    r.setMonolithic(1);
    return r;
}

// The ten-element plate record: t = 100, initialised 1/01/2012, elements
// 1..3 corroded on 1 January 2013, 2014 and 2015.
IndicatorRecord plate10() {
    // Ten elements mean nine working ones, 0.9 mm in all. Many expected values below rest on this
    // record, so a change here shifts them.
    return plate(10, 100, jan1(12), {jan1(13), jan1(14), jan1(15)});
}

// Messages shown, as "W:text" (warning) or "E:text" (error); any other kind
// or a button set other than Ok shows as "?".
QStringList shown(const ScriptedOperator& op) {
    // The texts keep the order in which the messages came, so comparing with a list also checks
    // the sequence and that nothing else was shown.
    QStringList out;
    for (const auto& m : op.messages) {
        QString tag = QStringLiteral("?");
        if (m.buttons == msg::Ok && m.kind == msg::Warning)
            tag = QStringLiteral("W");
        else if (m.buttons == msg::Ok && m.kind == msg::Error)
            tag = QStringLiteral("E");
        out << tag + QLatin1Char(':') + m.text;
    }
    return out;
}

// The current day is always passed in and defaults to a fixed date, so the results do not depend
// on the day the tests run. For plate10 it dates virtual element 4 at 1/01/2016.
FiguresOptions options(bool virtualOn, QDate today = QDate(2016, 1, 1)) {
    return FiguresOptions{virtualOn, today};
}

} // namespace

// Most tests follow one path: build a record, run computeRecordFigures with a FiguresSession and a
// ScriptedOperator, then read session.figures and the collected messages. The session outlives a
// run, so tests of what a refused record leaves behind fill it with a valid one first.
class TestFigures : public QObject {
    Q_OBJECT
private slots:
    void roundHalfEven_data();
    void roundHalfEven();
    void roundRatioHalfEven_data();
    void roundRatioHalfEven();
    void formatWidthDecimals_data();
    void formatWidthDecimals();

    void dayNumber_data();
    void dayNumber();
    void dayNumberDifferences_data();
    void dayNumberDifferences();
    void dayNumberAgreesWithCalendarThisCentury();
    void dateText_data();
    void dateText();
    void dayCountWord_data();
    void dayCountWord();

    void figureTexts_data();
    void figureTexts();
    void allCorrodedVirtualEqualsReal();
    void upperEstimate_data();
    void upperEstimate();
    void unboundedRate();
    void wearHalvesGoToEven_data();
    void wearHalvesGoToEven();
    void elementRates_data();
    void elementRates();
    void chartTimes();
    void dateFaults_data();
    void dateFaults();
    void gapsWarnedOncePerRun();
    void noInitDateKeepsPreviousFigures_data();
    void noInitDateKeepsPreviousFigures();
    void elementCountOutOfRange_data();
    void elementCountOutOfRange();
    void identificationBytesNeverReadAsDate_data();
    void identificationBytesNeverReadAsDate();
    void databaseSlots();
};

// ---------------------------------------------------------------- numfmt

void TestFigures::roundHalfEven_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    QTest::newRow("12.5") << 12.5 << 12.0;
    QTest::newRow("2.4") << 2.4 << 2.0;
    QTest::newRow("2.6") << 2.6 << 3.0;
    // Adding 0.5 to this value gives exactly 1.0 in double arithmetic, so rounding by "add a half
    // and cut" would wrongly return 1.
    QTest::newRow("just below a half") << 0.49999999999999994 << 0.0;
    // A result of -0.0 would also pass here, since the two zeros compare equal.
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("-2.6") << -2.6 << -3.0;
    QTest::newRow("-0.4") << -0.4 << 0.0;
    // The literal is 2^53 + 1, which a double cannot hold, so both columns store 2^53. The row
    // shows that values too large to have a fraction pass through unchanged.
    QTest::newRow("huge integer") << 9007199254740993.0 << 9007199254740993.0;
}

void TestFigures::roundHalfEven() {
    QFETCH(double, x);
    QFETCH(double, expected);
    // The :: reaches the function under test; the plain name would find this test slot. The same
    // holds for the other tests named after their function.
    QCOMPARE(::roundHalfEven(x), expected);
}

void TestFigures::roundRatioHalfEven_data() {
    QTest::addColumn<qint64>("num");
    QTest::addColumn<qint64>("den");
    QTest::addColumn<qint64>("expected");
    // The quotient is never formed as a double: numerator and denominator stay integers, so a tie
    // such as 100 / 8 = 12.5 can be told exactly. The wear percentage needs this precision.
    QTest::newRow("12.5") << qint64(100) << qint64(8) << qint64(12);
    QTest::newRow("7.5") << qint64(3000) << qint64(400) << qint64(8);
    QTest::newRow("0.5") << qint64(1) << qint64(2) << qint64(0);
    QTest::newRow("1.5") << qint64(3) << qint64(2) << qint64(2);
    QTest::newRow("33.3") << qint64(100) << qint64(3) << qint64(33);
    QTest::newRow("66.7") << qint64(200) << qint64(3) << qint64(67);
    QTest::newRow("-2.5") << qint64(-5) << qint64(2) << qint64(-2);
    QTest::newRow("-3.5") << qint64(-7) << qint64(2) << qint64(-4);
    // The sign may sit on either number: 5 / -2 is -2.5 and goes to the even -2.
    QTest::newRow("negative den") << qint64(5) << qint64(-2) << qint64(-2);
    // A zero denominator gives 0 instead of a division by zero.
    QTest::newRow("zero den") << qint64(5) << qint64(0) << qint64(0);
}

void TestFigures::roundRatioHalfEven() {
    QFETCH(qint64, num);
    QFETCH(qint64, den);
    QFETCH(qint64, expected);
    // The cast gives both sides the same type, which QCOMPARE needs.
    QCOMPARE(qint64(::roundRatioHalfEven(num, den)), expected);
}

void TestFigures::formatWidthDecimals_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("expected");
    // The second argument is the least width, filled with blanks on the left, and the third is the
    // number of decimals.
    QTest::newRow("0.1 (6,3)") << 0.1 << 6 << 3 << " 0.100";
    QTest::newRow("12.5 (6,2)") << 12.5 << 6 << 2 << " 12.50";
    QTest::newRow("mean rate 0.0999 (6,3)") << 0.09990875912408759 << 6 << 3 << " 0.100";
    QTest::newRow("estimate 0.365 (5,3)") << 0.365 << 5 << 3 << "0.365";
    QTest::newRow("8 (4,2)") << 8.0 << 4 << 2 << "8.00";
    QTest::newRow("0.5 (0,0)") << 0.5 << 0 << 0 << "0";
    QTest::newRow("1.5 (0,0)") << 1.5 << 0 << 0 << "2";
    QTest::newRow("2.5 (3,0)") << 2.5 << 3 << 0 << "  2";
    // 99 is odd, so the tie goes up and the carry adds a digit.
    QTest::newRow("99.5 carries (0,0)") << 99.5 << 0 << 0 << "100";
    // Decimal halves as written: 0.125 is a hair above in binary, 0.375 exact.
    QTest::newRow("0.125 (6,2)") << 0.125 << 6 << 2 << "  0.12";
    QTest::newRow("0.375 (6,2)") << 0.375 << 6 << 2 << "  0.38";
    QTest::newRow("0.625 (6,2)") << 0.625 << 6 << 2 << "  0.62";
    // As a double 2.675 lies slightly below the tie and would print as 2.67. The tie is judged on
    // the decimal digits as written, so the odd 7 goes up to 8.
    QTest::newRow("2.675 (0,2)") << 2.675 << 0 << 2 << "2.68";
    QTest::newRow("9.995 carries (5,2)") << 9.995 << 5 << 2 << "10.00";
    QTest::newRow("0.1251 above half (0,2)") << 0.1251 << 0 << 2 << "0.13";
    QTest::newRow("-1.25 (6,1)") << -1.25 << 6 << 1 << "  -1.2";
    QTest::newRow("-1.35 (6,1)") << -1.35 << 6 << 1 << "  -1.4";
    QTest::newRow("-2.5 (0,0)") << -2.5 << 0 << 0 << "-2";
    // The sign is dropped when nothing but zeros remains after rounding.
    QTest::newRow("-0.001 rounds to zero, no sign") << -0.001 << 6 << 2 << "  0.00";
    QTest::newRow("-0.0") << -0.0 << 5 << 1 << "  0.0";
    // The width is a minimum and never cuts digits.
    QTest::newRow("w smaller than the text") << 123456.789 << 3 << 2 << "123456.79";
    QTest::newRow("no padding at exact width") << 75.0 << 5 << 2 << "75.00";
    // The digits after those of 0.1 are zeros, not the binary expansion, which would show 555 from
    // the 18th decimal on.
    QTest::newRow("more decimals than digits") << 0.1 << 0 << 20 << "0.10000000000000000000";
    QTest::newRow("1e20 in full") << 1e20 << 0 << 0 << "100000000000000000000";
    QTest::newRow("tiny") << 1e-300 << 0 << 3 << "0.000";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 5 << 2 << "  NaN";
    QTest::newRow("-Inf") << -std::numeric_limits<double>::infinity() << 0 << 2 << "-Inf";
    // Negative width and decimals act as 0, so 3.7 becomes "4" without padding.
    QTest::newRow("negative w and d") << 3.7 << -4 << -1 << "4";
}

void TestFigures::formatWidthDecimals() {
    QFETCH(double, x);
    QFETCH(int, w);
    QFETCH(int, d);
    QFETCH(QString, expected);
    QCOMPARE(::formatWidthDecimals(x, w, d), expected);
}

// ---------------------------------------------------------------- dates

void TestFigures::dayNumber_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("expected");
    // Day 0 is 1 January 2000. With leap years 2000, 2004 and 2008, 1 January 2012 is 12 * 365 + 3
    // = 4383.
    QTest::newRow("1 January 2000") << 2000 << 1 << 1 << 0;
    QTest::newRow("1 March 2000") << 2000 << 3 << 1 << 60;
    QTest::newRow("1 January 2001") << 2001 << 1 << 1 << 366;
    QTest::newRow("1 January 2012") << 2012 << 1 << 1 << 4383;
    // A year may be given in full or as the record's year byte; both lead to the same day.
    QTest::newRow("year byte 12") << 12 << 1 << 1 << 4383;
    QTest::newRow("1 January 2016") << 2016 << 1 << 1 << 5844;
    // Month 0 adds all 366 days of 2012 to 4383. Month 13 in the next row likewise adds the 365
    // days of 2013, so it equals 1 January 2014.
    QTest::newRow("month 0 counts the whole year") << 2012 << 0 << 1 << 4749;
    QTest::newRow("month 13 stays in the table") << 2013 << 13 << 1 << 5114;
    // The empty triple is not refused: month 0 adds the 366 days of 2000 and day 0 takes one off.
    // Code that must tell an empty date apart cannot do so by this number.
    QTest::newRow("empty triple") << 0 << 0 << 0 << 365;
    QTest::newRow("day 0") << 2012 << 1 << 0 << 4382;
}

void TestFigures::dayNumber() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, expected);
    QCOMPARE(::dayNumber(year, month, day), expected);
}

void TestFigures::dayNumberDifferences_data() {
    QTest::addColumn<QDate>("later");
    QTest::addColumn<QDate>("earlier");
    QTest::addColumn<int>("days");
    // QDate only carries the numbers here; the day count is DayNumber's own.
    QTest::newRow("end of July") << QDate(2012, 8, 1) << QDate(2012, 7, 31) << 1;
    QTest::newRow("end of February, leap") << QDate(2012, 3, 1) << QDate(2012, 2, 28) << 2;
    QTest::newRow("end of February") << QDate(2013, 3, 1) << QDate(2013, 2, 28) << 1;
    // The Gregorian calendar has no 29 February 2100, so QDate itself would say 1 day here. The
    // count sticks to a leap year every four years and says 2.
    QTest::newRow("every fourth year is leap: 2100")
        << QDate(2100, 3, 1) << QDate(2100, 2, 28) << 2;
    QTest::newRow("end of January") << QDate(2013, 2, 1) << QDate(2013, 1, 31) << 1;
    QTest::newRow("end of April") << QDate(2013, 5, 1) << QDate(2013, 4, 30) << 1;
    QTest::newRow("end of June") << QDate(2013, 7, 1) << QDate(2013, 6, 30) << 1;
    QTest::newRow("end of September") << QDate(2013, 10, 1) << QDate(2013, 9, 30) << 1;
    QTest::newRow("end of November") << QDate(2013, 12, 1) << QDate(2013, 11, 30) << 1;
    QTest::newRow("end of year") << QDate(2013, 1, 1) << QDate(2012, 12, 31) << 1;
    QTest::newRow("leap year 2012") << QDate(2013, 1, 1) << QDate(2012, 1, 1) << 366;
    QTest::newRow("common year 2013") << QDate(2014, 1, 1) << QDate(2013, 1, 1) << 365;
}

void TestFigures::dayNumberDifferences() {
    QFETCH(QDate, later);
    QFETCH(QDate, earlier);
    QFETCH(int, days);
    // Only the difference is compared, so these rows check the month lengths and leap days without
    // depending on the choice of day 0.
    QCOMPARE(::dayNumber(later.year(), later.month(), later.day()) -
                 ::dayNumber(earlier.year(), earlier.month(), earlier.day()),
             days);
}

void TestFigures::dayNumberAgreesWithCalendarThisCentury() {
    // Within 2000..2099 every fourth year is exactly the Gregorian leap year,
    // so the day count must match the calendar's for every single day.
    const QDate epoch(2000, 1, 1);
    for (QDate d = epoch; d.year() < 2100; d = d.addDays(1)) {
        const RecordDate t{uint8_t(d.year() - 2000), uint8_t(d.month()), uint8_t(d.day())};
        // The check fails on the first wrong day and names it. The loop covers 36525 days, and the
        // year byte stays within 0 to 99.
        if (::dayNumber(t) != epoch.daysTo(d)) QFAIL(qPrintable(d.toString(Qt::ISODate)));
    }
}

void TestFigures::dateText_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("expected");
    // The day is not padded, the month has two digits and the year is 2000 plus the year byte.
    QTest::newRow("(12,3,5)") << 12 << 3 << 5 << "5/03/2012";
    QTest::newRow("(5,6,10)") << 5 << 6 << 10 << "10/06/2005";
    QTest::newRow("(16,12,31)") << 16 << 12 << 31 << "31/12/2016";
    QTest::newRow("empty") << 0 << 0 << 0 << "0/00/2000";
    // Values outside the calendar are printed as they are, so a damaged record still yields a
    // text.
    QTest::newRow("garbage bytes") << 255 << 255 << 255 << "255/255/2255";
}

void TestFigures::dateText() {
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, d);
    QFETCH(QString, expected);
    QCOMPARE(::dateText(RecordDate{uint8_t(y), uint8_t(m), uint8_t(d)}), expected);
}

void TestFigures::dayCountWord_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0 << "дней";
    QTest::newRow("1") << 1 << "день";
    QTest::newRow("2") << 2 << "дня";
    QTest::newRow("3") << 3 << "дня";
    QTest::newRow("4") << 4 << "дня";
    QTest::newRow("5") << 5 << "дней";
    QTest::newRow("11") << 11 << "дней";
    QTest::newRow("12") << 12 << "дней";
    QTest::newRow("20") << 20 << "дней";
    // The word follows the last digit: 21 takes the form of 1 and 22 that of 2. The numbers 11 and
    // 12 are exceptions and take the form of 5.
    QTest::newRow("21") << 21 << "день";
    QTest::newRow("22") << 22 << "дня";
    QTest::newRow("25") << 25 << "дней";
    QTest::newRow("100") << 100 << "дней";
    QTest::newRow("111") << 111 << "день";
    QTest::newRow("112") << 112 << "дня";
    QTest::newRow("65535") << 65535 << "дней";
}

void TestFigures::dayCountWord() {
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(::dayCountWord(n), expected);
}

// ---------------------------------------------------------------- figures

void TestFigures::figureTexts_data() {
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<bool>("virtualOn");
    QTest::addColumn<QStringList>("texts"); // Design, Count, Thickness, Package, initDate,
                                            // Corroded, Depth, Wear, Rate
    QTest::addColumn<int>("lastDated");
    QTest::addColumn<int>("virtualElement");

    // Nine working elements of 0.1 mm make 0.90, and three dated ones give 0.30, or 33 percent.
    // The rate is the depth over the time from initialisation to the last date: 0.3 * 365 / 1096 =
    // 0.0999, shown as 0.100.
    QTest::newRow("plate N=10, real")
        << plate10() << false
        << QStringList{"П", "9(10)", "0.100", "  0.90", "1/01/2012", "3", "  0.30", "33", " 0.100"}
        << 3 << -1;
    // The virtual element counts like a real one: four elements give 0.40 of 0.90, which is 44
    // percent, over 1461 days.
    QTest::newRow("plate N=10, virtual, today 1/01/2016")
        << plate10() << true
        << QStringList{"П", "9(10)", "0.100", "  0.90", "1/01/2012", "4", "  0.40", "44", " 0.100"}
        << 4 << 4;
    // The thickness text shows first thickness and step. Two dated elements reach 0.2 + 0.1 = 0.30
    // of 0.40 mm, and 0.3 * 365 / 731 gives 0.150.
    QTest::newRow("monolithic") << mono(4, 200, 100, jan1(12), {jan1(13), jan1(14)}) << false
                                << QStringList{"M", "3(4)",   "0.200/0.100", "  0.40", "1/01/2012",
                                               "2", "  0.30", "75",          " 0.150"}
                                << 2 << -1;
    // 15 elements of 5 mm: 75 mm of package, beyond a 16-bit micrometre sum.
    {
        QList<RecordDate> all;
        for (int k = 1; k <= 15; ++k)
            all << jan1(10 + k);
        // The last date is 1 January 2025, 5479 days after initialisation, so the rate is 75 * 365
        // / 5479 = 4.996.
        QTest::newRow("thick package does not wrap")
            << plate(16, 5000, jan1(10), all) << false
            << QStringList{"П",  "15(16)", "5.000", " 75.00", "1/01/2010",
                           "15", " 75.00", "100",   " 4.996"}
            << 15 << -1;
    }
}

void TestFigures::figureTexts() {
    QFETCH(IndicatorRecord, record);
    QFETCH(bool, virtualOn);
    QFETCH(QStringList, texts);
    QFETCH(int, lastDated);
    QFETCH(int, virtualElement);

    FiguresSession session;
    ScriptedOperator op;
    QCOMPARE(computeRecordFigures(session, record, options(virtualOn), op),
             FiguresOutcome::Computed);
    const FigureTexts& t = session.figures.texts;
    QCOMPARE(t.idText, QStringLiteral("4711"));
    const QStringList got{t.designText,  t.countText,    t.thicknessText,
                          t.packageText, t.initDateText, t.corrodedText,
                          t.depthText,   t.wearText,     t.rateText};
    QCOMPARE(got, texts);
    QCOMPARE(session.figures.lastDated, lastDated);
    QCOMPARE(session.figures.virtualElement, virtualElement);
    QCOMPARE(session.figures.rateCase, RateCase::Mean);
    QVERIFY(!session.figures.noData);
    QCOMPARE(session.figures.wearWindowText(), texts[7] + QStringLiteral(" %"));
    QCOMPARE(session.figures.rateWindowText(), texts[8]);
    QVERIFY(op.messages.isEmpty());
    // The current day is stored as the date of the virtual element, in the same year, month and
    // day form as a real reading.
    if (virtualElement > 0)
        QCOMPARE(session.figures.dates[size_t(virtualElement)], (RecordDate{16, 1, 1}));
    // Just the brackets and some content between them are checked: the two blanks and the brackets
    // take four characters, so more than four means the title is not empty.
    QVERIFY(session.figures.todayTitle.startsWith(QStringLiteral("  [")));
    QVERIFY(session.figures.todayTitle.endsWith(QLatin1Char(']')));
    QVERIFY(session.figures.todayTitle.size() > 4);
}

void TestFigures::allCorrodedVirtualEqualsReal() {
    // Three dates fill all three working elements, so the virtual mode finds no intact element to
    // date and has to give the same figures as the real run.
    const IndicatorRecord rec = plate(4, 100, jan1(12), {jan1(13), jan1(14), jan1(15)});
    FiguresSession real, virt;
    ScriptedOperator op;
    computeRecordFigures(real, rec, options(false), op);
    computeRecordFigures(virt, rec, options(true), op);
    QVERIFY(op.messages.isEmpty());
    QCOMPARE(virt.figures.virtualElement, -1);
    QVERIFY(virt.figures.allCorroded);
    QCOMPARE(virt.figures.lastDated, 3);
    QCOMPARE(virt.figures.texts.wearText, QStringLiteral("100"));
    QCOMPARE(virt.figures.texts.depthText, real.figures.texts.depthText);
    QCOMPARE(virt.figures.texts.corrodedText, real.figures.texts.corrodedText);
    QCOMPARE(virt.figures.texts.wearText, real.figures.texts.wearText);
    QCOMPARE(virt.figures.texts.rateText, real.figures.texts.rateText);
    QCOMPARE(virt.figures.meanRate, real.figures.meanRate);
    QCOMPARE(virt.figures.elementRates, real.figures.elementRates);
    QCOMPARE(virt.figures.chartDays, real.figures.chartDays);
}

void TestFigures::upperEstimate_data() {
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("rate");
    // With no corroded element the rate is an upper bound: element 1 is still intact, so less than
    // its thickness has gone. After 3 days that is 0.1 * 365 / 3 = 12.167 mm per year.
    const IndicatorRecord fresh = plate(10, 100, jan1(12), {});
    QTest::newRow("1 day") << fresh << 1 << "<36.500 (1 день)";
    QTest::newRow("3 days") << fresh << 3 << "<12.167 (3 дня)";
    QTest::newRow("11 days") << fresh << 11 << "<3.318 (11 дней)";
    QTest::newRow("21 days") << fresh << 21 << "<1.738 (21 день)";
    QTest::newRow("100 days") << fresh << 100 << "<0.365 (100 дней)";
    QTest::newRow("111 days") << fresh << 111 << "<0.329 (111 день)";
    // On the day of initialisation there is no time to divide by, and the bound is shown as 0.000.
    QTest::newRow("same day") << fresh << 0 << "<0.000 (0 дней)";
    // The first thickness alone counts here, since it is element 1 that is intact: 0.2 * 365 / 100
    // = 0.730. The step of 50 plays no part.
    QTest::newRow("monolithic uses t1")
        << mono(5, 200, 50, jan1(12), {}) << 100 << "<0.730 (100 дней)";
}

void TestFigures::upperEstimate() {
    QFETCH(IndicatorRecord, record);
    QFETCH(int, days);
    QFETCH(QString, rate);
    FiguresSession session;
    ScriptedOperator op;
    computeRecordFigures(session, record, options(false, QDate(2012, 1, 1).addDays(days)), op);
    const RecordFigures& f = session.figures;
    QCOMPARE(f.texts.rateText, rate);
    QCOMPARE(f.rateWindowText(), rate);
    QCOMPARE(f.rateCase, RateCase::Estimate);
    QCOMPARE(f.estimateDays, days);
    // noData is set even though a rate text exists, so a caller has to look at rateCase to tell an
    // estimate from a mean rate.
    QVERIFY(f.noData);
    QCOMPARE(f.texts.corrodedText, QStringLiteral("0"));
    QCOMPARE(f.texts.depthText, QStringLiteral("  0.00"));
    QCOMPARE(f.texts.wearText, QStringLiteral("0"));
    QVERIFY(!f.wearComputable);
    QCOMPARE(f.wearWindowText(), QStringLiteral("0 %"));
    QVERIFY(op.messages.isEmpty());
}

void TestFigures::unboundedRate() {
    // Element 1 found corroded on the initialisation day.
    for (bool virtualOn : {false, true}) {
        FiguresSession session;
        ScriptedOperator op;
        // Zero days lie between initialisation and the first corroded element, so no finite rate
        // exists. The current day is the same date, so the virtual run adds no time either.
        computeRecordFigures(session, plate(10, 100, jan1(12), {jan1(12)}),
                             options(virtualOn, QDate(2012, 1, 1)), op);
        const RecordFigures& f = session.figures;
        QCOMPARE(f.texts.rateText, QStringLiteral(">44"));
        // The window text has a leading blank that the plain rate text lacks.
        QCOMPARE(f.rateWindowText(), QStringLiteral(" >44"));
        QCOMPARE(f.rateCase, RateCase::Unbounded);
        QVERIFY(f.noData);
        QCOMPARE(f.elementRates[1], 0.0);
        QVERIFY(op.messages.isEmpty());
    }
}

void TestFigures::wearHalvesGoToEven_data() {
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<QString>("wear");
    // The first n of these dates corrode n elements. Plates with nine elements have eight working
    // ones, so each odd n lands on a half: 1/8 is 12.5 and 3/8 is 37.5 percent.
    const QList<RecordDate> seven{jan1(13), jan1(14), jan1(15), jan1(16),
                                  jan1(17), jan1(18), jan1(19)};
    QTest::newRow("12.5 -> 12") << plate(9, 100, jan1(12), seven.mid(0, 1)) << "12";
    QTest::newRow("37.5 -> 38") << plate(9, 100, jan1(12), seven.mid(0, 3)) << "38";
    QTest::newRow("62.5 -> 62") << plate(9, 100, jan1(12), seven.mid(0, 5)) << "62";
    QTest::newRow("87.5 -> 88") << plate(9, 100, jan1(12), seven.mid(0, 7)) << "88";
    // The first element is 30 of 30 + 370 = 400 micrometres, which is 7.5 percent and goes to the
    // even 8.
    QTest::newRow("monolithic 7.5 -> 8") << mono(3, 30, 370, jan1(12), {jan1(13)}) << "8";
    QTest::newRow("monolithic 12.5 -> 12") << mono(3, 50, 350, jan1(12), {jan1(13)}) << "12";
    // Thicknesses at which millimetre doubles miss the half (12.500000000000002,
    // 37.49999999999999, 7.499999999999999): only exact sums round right.
    QTest::newRow("t=7, 12.5 -> 12") << plate(9, 7, jan1(12), seven.mid(0, 1)) << "12";
    // Twelve working elements add up to 165 + 11 * 185 = 2200 micrometres, and 165 of 2200 is
    // exactly 7.5 percent.
    QTest::newRow("t=3, 37.5 -> 38") << plate(9, 3, jan1(12), seven.mid(0, 3)) << "38";
    QTest::newRow("monolithic 165/185, 7.5 -> 8")
        << mono(13, 165, 185, jan1(12), {jan1(13)}) << "8";
    // The package thickness is 0, so the percentage stays 0 instead of being divided by it.
    QTest::newRow("zero thickness: not computable") << plate(9, 0, jan1(12), seven) << "0";
}

void TestFigures::wearHalvesGoToEven() {
    QFETCH(IndicatorRecord, record);
    QFETCH(QString, wear);
    FiguresSession session;
    ScriptedOperator op;
    computeRecordFigures(session, record, options(false), op);
    QCOMPARE(session.figures.texts.wearText, wear);
    QCOMPARE(session.figures.wearPercent, wear.toInt());
}

void TestFigures::elementRates_data() {
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<bool>("virtualOn");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QList<double>>("rates"); // micrometres per year, elements 1..lastDated

    const RecordDate jul2014{14, 7, 1}; // 546 days after 1/01/2013
    // A plate element is timed from the previous reading, not from initialisation. The first
    // interval spans the leap year 2012, hence 366 days, and the other two are 365 days each.
    QTest::newRow("plate, one per reading") << plate10() << false << QDate(2016, 1, 1)
                                            << QList<double>{100.0 * 365 / 366, 100.0, 100.0};
    // Elements found corroded at the same reading share its interval: two of them make 200
    // micrometres in 546 days, and both get that joint rate.
    QTest::newRow("plate, elements 2 and 3 at one reading")
        << plate(6, 100, jan1(12), {jan1(13), jul2014, jul2014}) << false << QDate(2016, 1, 1)
        << QList<double>{100.0 * 365 / 366, 2 * 100.0 * 365 / 546, 2 * 100.0 * 365 / 546};
    // Element 5 is timed from the shared reading on 1 July 2014, which is 365 days earlier, so its
    // rate is 100.
    QTest::newRow("plate, elements 2 to 4 at one reading, 5 later")
        << plate(7, 100, jan1(12), {jan1(13), jul2014, jul2014, jul2014, {15, 7, 1}}) << false
        << QDate(2016, 1, 1)
        << QList<double>{100.0 * 365 / 366, 3 * 100.0 * 365 / 546, 3 * 100.0 * 365 / 546,
                         3 * 100.0 * 365 / 546, 100.0};
    // Here the depth adds up and the time runs from initialisation: 200 micrometres after 366
    // days, then 300 after 731.
    QTest::newRow("monolithic, cumulative from initialisation")
        << mono(4, 200, 100, jan1(12), {jan1(13), jan1(14)}) << false << QDate(2016, 1, 1)
        << QList<double>{200.0 * 365 / 366, 300.0 * 365 / 731};
    // Ten days after element 1 the virtual element alone would come to 100 * 365 / 10 = 3650, a
    // false jump, so it takes the last real rate instead.
    QTest::newRow("virtual element capped at the last real rate")
        << plate(5, 100, jan1(12), {jan1(15)}) << true << QDate(2015, 1, 11)
        << QList<double>{100.0 * 365 / 1096, 100.0 * 365 / 1096};
    // After 3653 days the virtual rate is about 10, below the last real 33.3, so the cap does not
    // apply.
    QTest::newRow("virtual element slower than the last stays")
        << plate(5, 100, jan1(12), {jan1(15)}) << true << QDate(2025, 1, 1)
        << QList<double>{100.0 * 365 / 1096, 100.0 * 365 / 3653};
}

void TestFigures::elementRates() {
    QFETCH(IndicatorRecord, record);
    QFETCH(bool, virtualOn);
    QFETCH(QDate, today);
    QFETCH(QList<double>, rates);
    FiguresSession session;
    ScriptedOperator op;
    computeRecordFigures(session, record, options(virtualOn, today), op);
    const RecordFigures& f = session.figures;
    QCOMPARE(f.rateCase, RateCase::Mean);
    // lastDated includes a virtual element, so the list of expected rates has an entry for it too.
    QCOMPARE(f.lastDated, int(rates.size()));
    for (int k = 1; k <= f.lastDated; ++k) {
        // The comparison is relative, as the expected rates are worked out in a different order of
        // operations. Rates are stored from element 1 on, the expected list starts at 0.
        if (!qFuzzyCompare(f.elementRates[size_t(k)], rates[k - 1]))
            QFAIL(qPrintable(QStringLiteral("element %1: %2, expected %3")
                                 .arg(k)
                                 .arg(f.elementRates[size_t(k)])
                                 .arg(rates[k - 1])));
    }
    QVERIFY(op.messages.isEmpty());
}

void TestFigures::chartTimes() {
    FiguresSession session;
    ScriptedOperator op;
    computeRecordFigures(session, plate10(), options(true), op);
    const RecordFigures& f = session.figures;
    // These are days since initialisation: index 0 is the initialisation itself and index 4 the
    // virtual element on 1 January 2016.
    const std::array<int32_t, 5> days{0, 366, 731, 1096, 1461};
    for (int k = 0; k <= 4; ++k) {
        QCOMPARE(f.chartDays[size_t(k)], days[size_t(k)]);
        // Times are in years of 365 days, so multiplying and rounding must give the day count
        // back.
        QCOMPARE(::roundHalfEven(365 * f.chartTimes[size_t(k)]), double(days[size_t(k)]));
    }
    // Slots beyond the last dated element stay 0, while the depths below are filled up to element
    // 9, intact ones included.
    QCOMPARE(f.chartDays[5], 0);
    QCOMPARE(f.depth[3], 0.3);
    QCOMPARE(f.depth[9], 0.9);
    QCOMPARE(f.packageMm, 0.9);
    QCOMPARE(f.depthMm, 0.4);
}

void TestFigures::dateFaults_data() {
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("rate");
    // Element 2 is reported, yet the figures are still computed from its date: 200 micrometres in
    // 366 days give 0.199.
    QTest::newRow("element before the previous one")
        << plate(10, 100, jan1(12), {jan1(14), jan1(13)}) << QDate(2016, 1, 1)
        << QStringList{"W:Некорректные данные элемента индикации 2"} << " 0.199";
    // The element is reported first by number. Then the span from initialisation to the last date
    // is negative as well, which brings the message without a number, and the rate is treated as
    // unbounded.
    QTest::newRow("element before initialisation")
        << plate(10, 100, jan1(13), {jan1(12)}) << QDate(2016, 1, 1)
        << QStringList{"W:Некорректные данные элемента индикации 1",
                       "W:Некорректные данные элемента индикации!"}
        << ">44";
    // No element is dated, so this is the estimate case. The negative time is reported and shown
    // as 0 days.
    QTest::newRow("initialised after today")
        << plate(10, 100, jan1(16), {}) << QDate(2015, 1, 1)
        << QStringList{"W:Некорректные данные элемента индикации!"} << "<0.000 (0 дней)";
    // The gap does not reduce the depth: element 3 is the last dated one, so 300 micrometres over
    // 1096 days give 0.100.
    QTest::newRow("element 2 intact below element 3")
        << plate(10, 100, jan1(12), {jan1(13), {}, jan1(15)}) << QDate(2016, 1, 1)
        << QStringList{"W:Некорректные данные элемента индикации 2", "W:Имеются пропуски!"}
        << " 0.100";
}

void TestFigures::dateFaults() {
    QFETCH(IndicatorRecord, record);
    QFETCH(QDate, today);
    QFETCH(QStringList, messages);
    QFETCH(QString, rate);
    FiguresSession session;
    ScriptedOperator op;
    QCOMPARE(computeRecordFigures(session, record, options(false, today), op),
             FiguresOutcome::Computed);
    QCOMPARE(shown(op), messages);
    QCOMPARE(session.figures.texts.rateText, rate);
}

void TestFigures::gapsWarnedOncePerRun() {
    // Elements 2 and 4 intact below element 5: two faulty dates, one gap warning.
    const IndicatorRecord rec = plate(10, 100, jan1(12), {jan1(13), {}, jan1(15), {}, jan1(16)});
    const QStringList oneRun{"W:Некорректные данные элемента индикации 2",
                             "W:Некорректные данные элемента индикации 4", "W:Имеются пропуски!"};
    FiguresSession session;
    ScriptedOperator op;
    // As the export does: the virtual run, then the real one; each run warns anew.
    computeRecordFigures(session, rec, options(true, QDate(2017, 1, 1)), op);
    QCOMPARE(shown(op), oneRun);
    // The virtual date goes to the element after the last dated one, not into the gaps at 2 or 4.
    QCOMPARE(session.figures.virtualElement, 6);
    // The corroded count covers the dated elements 1, 3, 5 and the virtual 6, so with gaps it is
    // smaller than lastDated.
    QCOMPARE(session.figures.texts.corrodedText, QStringLiteral("4"));
    // The operator keeps collecting messages across runs; without clearing, the second comparison
    // would see both sets.
    op.messages.clear();
    computeRecordFigures(session, rec, options(false, QDate(2017, 1, 1)), op);
    QCOMPARE(shown(op), oneRun);
    QCOMPARE(session.figures.lastDated, 5);
    QCOMPARE(session.figures.texts.corrodedText, QStringLiteral("3"));
}

void TestFigures::noInitDateKeepsPreviousFigures_data() {
    QTest::addColumn<int>("yearByte");
    QTest::addColumn<bool>("computed");
    // A year byte of 0 or above 100 means that there is no initialisation date; 100 is the last
    // value that is accepted.
    QTest::newRow("year 0") << 0 << false;
    QTest::newRow("year 101") << 101 << false;
    QTest::newRow("year 255") << 255 << false;
    QTest::newRow("year 100 is computed") << 100 << true;
}

void TestFigures::noInitDateKeepsPreviousFigures() {
    QFETCH(int, yearByte);
    QFETCH(bool, computed);
    FiguresSession session;
    ScriptedOperator op;
    // This run fills the session with a virtual element, so the test can tell what the next record
    // resets and what it leaves alone.
    computeRecordFigures(session, plate10(), options(true), op);
    QCOMPARE(session.figures.virtualElement, 4);

    // Id, element count and thickness all differ from the first record, so a stray update of the
    // figures would show.
    IndicatorRecord other = plate(5, 300, {uint8_t(yearByte), 1, 1}, {});
    other.setId(99);
    const FiguresOutcome outcome = computeRecordFigures(session, other, options(true), op);
    if (computed) {
        QCOMPARE(outcome, FiguresOutcome::Computed);
        QCOMPARE(session.figures.texts.idText, QStringLiteral("99"));
        return;
    }
    QCOMPARE(outcome, FiguresOutcome::NoInitDate);
    // The virtual element is the one thing that is reset. The texts and lastDated still describe
    // the earlier record, so a caller has to check the outcome before using them.
    QCOMPARE(session.figures.virtualElement, -1);
    QCOMPARE(session.figures.texts.idText, QStringLiteral("4711"));
    QCOMPARE(session.figures.texts.wearText, QStringLiteral("44"));
    QCOMPARE(session.figures.lastDated, 4);
    QVERIFY(op.messages.isEmpty());
}

void TestFigures::elementCountOutOfRange_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("countText");
    // The working count is one less than the element count but stops at 0, so 0 elements do not
    // read as -1 or wrap round to 255.
    QTest::newRow("0") << 0 << "0(0)";
    QTest::newRow("1") << 1 << "0(1)";
    QTest::newRow("17") << 17 << "16(17)";
    QTest::newRow("255") << 255 << "254(255)";
}

void TestFigures::elementCountOutOfRange() {
    QFETCH(int, count);
    QFETCH(QString, countText);
    // Every date slot filled, Dates[16] with identification bytes.
    QList<RecordDate> dates;
    for (int k = 1; k <= 15; ++k)
        dates << jan1(12 + k);
    IndicatorRecord rec = plate(count, 100, jan1(12), dates);
    // With count 17 this slot would belong to a working element, so a loop that trusted the count
    // would take these bytes for a date.
    rec.setDates(16, {0x12, 0x34, 0x56});

    for (bool virtualOn : {false, true}) {
        FiguresSession session;
        ScriptedOperator op;
        computeRecordFigures(session, plate10(), options(true), op); // something to replace
        op.messages.clear();
        QCOMPARE(computeRecordFigures(session, rec, options(virtualOn), op),
                 FiguresOutcome::BadElementCount);
        QCOMPARE(shown(op),
                 QStringList{QStringLiteral("E:Неверное количество элементов индикации") +
                             QString::number(count)});
        // Unlike a missing initialisation date, a bad count replaces the earlier figures: the
        // texts that need no element dates are filled, wear is "0" and the rest is emptied.
        const RecordFigures& f = session.figures;
        QCOMPARE(f.texts.idText, QStringLiteral("4711"));
        QCOMPARE(f.texts.countText, countText);
        QCOMPARE(f.texts.initDateText, QStringLiteral("1/01/2012"));
        QCOMPARE(f.texts.thicknessText, QStringLiteral("0.100"));
        QCOMPARE(f.texts.wearText, QStringLiteral("0"));
        QVERIFY(f.texts.rateText.isEmpty());
        QVERIFY(f.texts.depthText.isEmpty());
        QVERIFY(f.texts.packageText.isEmpty());
        QVERIFY(f.texts.corrodedText.isEmpty());
        QCOMPARE(f.virtualElement, -1);
        QCOMPARE(f.lastDated, 0);
        QCOMPARE(f.rateCase, RateCase::None);
        QVERIFY(f.noData);
    }
}

void TestFigures::identificationBytesNeverReadAsDate_data() {
    QTest::addColumn<int>("corroded"); // working elements dated, of 15
    QTest::addColumn<bool>("virtualOn");
    QTest::addColumn<int>("lastDated");
    QTest::addColumn<int>("virtualElement");
    QTest::newRow("all 15 corroded, real") << 15 << false << 15 << -1;
    QTest::newRow("all 15 corroded, virtual on") << 15 << true << 15 << -1;
    QTest::newRow("14 corroded, real") << 14 << false << 14 << -1;
    // Element 15 is the last working one of 16, so it is the highest a virtual date can go.
    QTest::newRow("14 corroded, virtual element is 15") << 14 << true << 15 << 15;
}

void TestFigures::identificationBytesNeverReadAsDate() {
    QFETCH(int, corroded);
    QFETCH(bool, virtualOn);
    QFETCH(int, lastDated);
    QFETCH(int, virtualElement);
    QList<RecordDate> dates;
    for (int k = 1; k <= corroded; ++k)
        dates << jan1(10 + k);
    // The two records differ in slot 16 alone, so any difference between the results must come
    // from those bytes. The current day in 2030 lies after all the dates, which avoids warnings
    // about their order.
    const IndicatorRecord clean = plate(16, 100, jan1(10), dates);
    IndicatorRecord tagged = clean;
    // Page identification bytes: as a date they would be a corroded element 16
    // in 2170, later than everything else.
    tagged.setDates(16, {0xAA, 0xBB, 0xCC});

    FiguresSession a, b;
    ScriptedOperator opA, opB;
    computeRecordFigures(a, clean, options(virtualOn, QDate(2030, 1, 1)), opA);
    computeRecordFigures(b, tagged, options(virtualOn, QDate(2030, 1, 1)), opB);
    QVERIFY(opA.messages.isEmpty());
    QVERIFY(opB.messages.isEmpty());
    QCOMPARE(b.figures.lastDated, lastDated);
    QCOMPARE(b.figures.virtualElement, virtualElement);
    QCOMPARE(b.figures.texts.corrodedText, QString::number(lastDated));
    QCOMPARE(b.figures.texts.countText, QStringLiteral("15(16)"));
    QCOMPARE(b.figures.texts.wearText, a.figures.texts.wearText);
    QCOMPARE(b.figures.texts.rateText, a.figures.texts.rateText);
    QCOMPARE(b.figures.texts.depthText, a.figures.texts.depthText);
    QCOMPARE(b.figures.elementRates, a.figures.elementRates);
    QCOMPARE(b.figures.chartDays, a.figures.chartDays);
    // The stored dates match too, so the bytes of slot 16 do not get into the session.
    QCOMPARE(b.figures.dates, a.figures.dates);
}

void TestFigures::databaseSlots() {
    IndicatorDb db;
    db.slot(7) = plate10();
    FiguresSession session;
    ScriptedOperator op;
    QCOMPARE(computeRecordFigures(session, db, 7, options(false), op), FiguresOutcome::Computed);
    QCOMPARE(session.figures.texts.rateText, QStringLiteral(" 0.100"));
    const auto before = session.figures.texts.rateText;
    // Slots are numbered from 1: 0 and 5001 are both refused, and the earlier figures stay as they
    // were.
    for (int bad : {0, -1, 5001}) {
        QCOMPARE(computeRecordFigures(session, db, bad, options(false), op),
                 FiguresOutcome::InvalidSlot);
        QCOMPARE(session.figures.texts.rateText, before);
        QCOMPARE(session.figures.virtualElement, -1);
    }
    QVERIFY(op.messages.isEmpty());
    QCOMPARE(db.slot(7), plate10()); // the virtual date goes into a copy only
    computeRecordFigures(session, db, 7, options(true), op);
    QCOMPARE(session.figures.virtualElement, 4);
    // This comparison follows the virtual run, so it would show a date for element 4 written into
    // the stored record.
    QCOMPARE(db.slot(7), plate10());
}

// This creates a QCoreApplication without any GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestFigures)
#include "tst_figures.moc"
