// SPDX-License-Identifier: MIT
#include "analysis/chartdata.h"
#include "analysis/chartscale.h"
#include "analysis/dates.h"
#include "analysis/graphpage.h"
#include "scriptedoperator.h"

#include "recordbuilder.h"

#include <QJsonArray>
#include <QtTest>

#include <cmath>
#include <limits>

// Checks the path from an indicator record to a chart: a record is built from a few dates, its
// figures are computed into a session, and the session fills a ChartData or a GraphPage whose
// fields are compared with values worked out by hand. Charts of speed, intact elements and pipe
// wall are covered, along with the placeholder shown when there is nothing to draw. The tests
// share only constants, and each builds its own chart, so they do not depend on one another. Where
// a chart is filled twice in one test, what the first fill leaves behind is the point.
Q_DECLARE_METATYPE(ChartKind)
Q_DECLARE_METATYPE(AxisMode)
Q_DECLARE_METATYPE(RecordDate)
Q_DECLARE_METATYPE(IndicatorRecord)

namespace {

constexpr uint32_t IndicatorId = 4711;
// The year byte counts from 2000, so this is 1 January 2012. Expected day counts rest on 2012
// being a leap year: the first of January in the following years falls on days 366, 731, 1096 and
// 1461.
constexpr RecordDate InitDate{12, 1, 1};
// A fixed day in place of the clock, 1461 days after InitDate. Titles, virtual rates and the upper
// bound for an intact plate all depend on it, so moving it changes the expected values of many
// tests.
const QDate TodayDate(2016, 1, 1);

// The date `days` days after `from` on the records' calendar.
RecordDate dateAfter(RecordDate from, int days) {
    // The loops below look for the last year, then the last month, that starts on or before this
    // day; what remains is the day of the month. With InitDate and 366 days they stop at year 13,
    // month 1, remainder 0, which gives {13, 1, 1}. The target must not lie before year 1.
    const int32_t target = dayNumber(from) + days;
    int y = 1;
    // The bound keeps the year within the byte that stores it. A target beyond year 255 would
    // leave a remainder too large for the month, so callers must stay below that; 65536 days from
    // 2012 end well before it.
    while (y < 255 && dayNumber(y + 1, 1, 1) <= target)
        ++y;
    int m = 1;
    while (m < 12 && dayNumber(y, m + 1, 1) <= target)
        ++m;
    return {uint8_t(y), uint8_t(m), uint8_t(target - dayNumber(y, m, 1) + 1)};
}

// A plate record (t = 100 micrometres) initialised on 1/01/2012 whose
// element k corroded days[k-1] days later.
IndicatorRecord plateAfterDays(int n, const QList<int>& days, double wall = 0.0) {
    QList<RecordDate> dates;
    for (int d : days)
        dates << dateAfter(InitDate, d);
    IndicatorRecord r = plate(IndicatorId, n, 100, InitDate, dates);
    r.setWallThickness(wall);
    return r;
}

// The ten-element plate record: elements 1..3 corroded on 1 January 2013,
// 2014 and 2015.
IndicatorRecord plate10() {
    return plate(IndicatorId, 10, 100, InitDate, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
}

// Runs the computation on a session and an operator of its own, so nothing carries over between
// calls. With virtualOn the first intact element is treated as corroded on TodayDate.
FiguresSession figuresOf(const IndicatorRecord& r, bool virtualOn = false) {
    FiguresSession session;
    ScriptedOperator op;
    computeRecordFigures(session, r, FiguresOptions{virtualOn, TodayDate}, op);
    return session;
}

// Computes the figures anew and takes the wall from the record itself. Tests that need a wall
// differing from the record's, or a look at the session first, call fillChart directly.
ChartFill fill(ChartData& chart, const IndicatorRecord& r, ChartKind kind, bool virtualOn = false) {
    return fillChart(chart, figuresOf(r, virtualOn), r.wallThickness(), kind, TodayDate);
}

// Elements whose day is at most d.
int corrodedBy(const QList<int>& days, int d) {
    int n = 0;
    for (int day : days)
        if (day <= d) ++n;
    return n;
}

// The chart as drawn: a disabled series shows nothing of what it holds.
QJsonObject drawnJson(const ChartData& c) {
    QJsonObject o = chartJson(c);
    QJsonArray series = o.value(QStringLiteral("series")).toArray();
    for (int i = 0; i < series.size(); ++i)
        if (!series[i].toObject().value(QStringLiteral("enabled")).toBool())
            series[i] = QJsonObject{{QStringLiteral("enabled"), false}};
    o.insert(QStringLiteral("series"), series);
    return o;
}

QList<double> ys(const ChartSeries& s) {
    return QList<double>(s.ys().begin(), s.ys().end());
}

QList<double> xs(const ChartSeries& s) {
    return QList<double>(s.xs().begin(), s.xs().end());
}

} // namespace

// QtTest runs the private slots as tests and calls a slot named with the suffix _data first to
// supply the rows of the test it is named after. A new data-driven test therefore needs both
// slots, with column names that match its QFETCH lines exactly.
class TestChartData : public QObject {
    Q_OBJECT
private slots:
    void freshChart();
    void speedChart_data();
    void speedChart();
    void elementsChart_data();
    void elementsChart();
    void pipeChart_data();
    void pipeChart();
    void refillSetsEverySeriesFlag_data();
    void refillSetsEverySeriesFlag();
    void noDataChart_data();
    void noDataChart();
    void daysBeyondTheSeries_data();
    void daysBeyondTheSeries();
    void recordWithoutWallThickness();
    void wallThicknessThatCounts_data();
    void wallThicknessThatCounts();
    void pipeWallNeverBelowZero_data();
    void pipeWallNeverBelowZero();
    void runThatComputedNothing();
    void virtualElementFour();
    void allCorrodedWithVirtualOn();
    void gridAndPanels();
    void json();
    void picture();
};

void TestChartData::freshChart() {
    // The chart as the window first shows it.
    const ChartData c;
    QCOMPARE(c.title, QStringLiteral("График"));
    QCOMPARE(c.left.title, QStringLiteral("Координата Y"));
    QCOMPARE(c.bottom.title, QStringLiteral("Координата Х"));
    QCOMPARE(c.bottom.mode, AxisMode::Real);
    QCOMPARE(c.resolutionY, 0.1);
    QVERIFY(c.firstSeries);
    QVERIFY(c.series[0].enabled);
    // The failure message counts series from 1, so index 1 is reported as 2.
    for (int i = 1; i < ChartData::SeriesCount; ++i)
        QVERIFY2(!c.series[size_t(i)].enabled, qPrintable(QString::number(i + 1)));
    QCOMPARE(c.marginBottom, 40);
    QCOMPARE(c.borderWidth, 4);
}

void TestChartData::speedChart_data() {
    QTest::addColumn<bool>("virtualOn");
    QTest::addColumn<QList<double>>("rates"); // mm/year of elements 1..L
    QTest::addColumn<double>("mean");

    // 2012 is a leap year: element 1 took 366 days, the others 365.
    const double r1 = 100.0 * 365 / 366 / 1000, r = 100.0 * 365 / 365 / 1000;
    // The mean is the total depth over the total time, not the average of the rates: 0.3 mm in
    // 1096 days gives about 0.0999088 mm a year, while averaging the three rates gives about
    // 0.0999089. QCOMPARE on doubles is tight enough to tell these apart.
    QTest::newRow("real") << false << QList<double>{r1, r, r} << 300.0 / (1000.0 * (1096 / 365.0));
    // Element 4 taken as corroded today, a year after element 3.
    QTest::newRow("virtual") << true << QList<double>{r1, r, r, r}
                             << 400.0 / (1000.0 * (1461 / 365.0));
}

void TestChartData::speedChart() {
    QFETCH(bool, virtualOn);
    QFETCH(QList<double>, rates);
    QFETCH(double, mean);
    ChartData c;
    const ChartFill f = fill(c, plate10(), ChartKind::Speed, virtualOn);
    QVERIFY(f.shown);
    QVERIFY(!f.noData);
    QVERIFY(f.warning.isEmpty());

    QCOMPARE(c.title, QStringLiteral("График скорости коррозии.  ДЗМ № 4711  [01.01.2016]"));
    QCOMPARE(c.left.title, QStringLiteral("Скорость коррозии  мм /  год "));
    QCOMPARE(c.bottom.title, QStringLiteral("Элементы индикации"));
    QCOMPARE(c.bottom.mode, AxisMode::Integer);
    QVERIFY(c.bottom.midText);
    QVERIFY(!c.firstSeries);
    QCOMPARE(c.resolutionY, 0.01);
    QCOMPARE(c.resolutionX, 1.0);
    QCOMPARE(c.labelScaleX, 1.0);
    QCOMPARE(c.background.stops[0], chartcolour::Red);

    // One step per element at X = element number; the last point repeats
    // the last element at X = L + 1.
    const int last = int(rates.size());
    // With L elements the series has count L but L + 1 points, because the last step needs a right
    // edge. For three rates the points are x = 1, 2, 3, 4 and y = r1, r, r, r.
    const ChartSeries& steps = c.series[0];
    QCOMPARE(steps.kind, SeriesKind::Steps);
    QCOMPARE(steps.count, last);
    QList<double> x, y;
    for (int i = 0; i <= last; ++i) {
        x << i + 1;
        y << rates[std::min(i, last - 1)];
    }
    QCOMPARE(xs(steps), x);
    QCOMPARE(ys(steps), y);

    // The mean line over the same categories.
    const ChartSeries& meanLine = c.series[1];
    // The mean is a level line, so the same value is expected at each of the L + 1 points; it ends
    // where the last step ends.
    QVERIFY(meanLine.enabled);
    QCOMPARE(meanLine.kind, SeriesKind::Line);
    QCOMPARE(meanLine.count, last);
    QCOMPARE(xs(meanLine), x);
    QCOMPARE(ys(meanLine), QList<double>(last + 1, mean));

    // Element numbers label the middle of each step; the last is left out.
    const ChartScale sc = chartScale(c, QSize(600, 300), 1, 1, 0, 0);
    // The tick at X = L + 1 only closes the last step and has no element of its own, so three
    // elements must give the labels 1, 2, 3 and no 4.
    QStringList labels;
    for (const CategoryTick& t : categoryTicks(c, sc))
        if (t.labelled) labels << t.text;
    QStringList expected;
    for (int i = 1; i <= last; ++i)
        expected << QString::number(i);
    QCOMPARE(labels, expected);
}

void TestChartData::elementsChart_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("days"); // of elements 1..L after initialisation
    QTest::addColumn<QString>("bottomTitle");
    QTest::addColumn<AxisMode>("mode");
    QTest::addColumn<double>("labelScale");
    QTest::addColumn<double>("resolutionX");
    QTest::addColumn<int>("labelIndex");
    QTest::addColumn<QString>("label");

    const QString daysTitle = QStringLiteral("Время, дни"),
                  yearsTitle = QStringLiteral("Время, лет");
    QTest::newRow("200 days") << 5 << QList<int>{200} << daysTitle << AxisMode::Integer << 1.0
                              << 1.0 << 150 << "150";
    QTest::newRow("365 days is still days")
        << 5 << QList<int>{365} << daysTitle << AxisMode::Integer << 1.0 << 1.0 << 300 << "300";
    // Past a year the points stay one per day and only the labels are scaled. Day 365 times
    // 0.0027397 is 0.99999, shown as 1; day 200 in the next row gives 0.54794, shown as 0.548 with
    // a leading space.
    QTest::newRow("400 days") << 5 << QList<int>{400} << yearsTitle << AxisMode::Real << 0.0027397
                              << 0.1 << 365 << "1";
    QTest::newRow("400 days, half year label")
        << 5 << QList<int>{400} << yearsTitle << AxisMode::Real << 0.0027397 << 0.1 << 200
        << " 0.548";
    QTest::newRow("three steps") << 6 << QList<int>{100, 200, 350} << daysTitle << AxisMode::Integer
                                 << 1.0 << 1.0 << 0 << "0";
    // Elements 1 and 2 found at the same reading: one drop by two.
    QTest::newRow("same reading") << 6 << QList<int>{100, 100, 250} << daysTitle
                                  << AxisMode::Integer << 1.0 << 1.0 << 100 << "100";
}

void TestChartData::elementsChart() {
    QFETCH(int, n);
    QFETCH(QList<int>, days);
    QFETCH(QString, bottomTitle);
    QFETCH(AxisMode, mode);
    QFETCH(double, labelScale);
    QFETCH(double, resolutionX);
    QFETCH(int, labelIndex);
    QFETCH(QString, label);
    ChartData c;
    // This fill passes a wall of 0, which shows that the elements chart does not need one.
    const ChartFill f = fill(c, plateAfterDays(n, days), ChartKind::Elements);
    QVERIFY(f.shown);
    QVERIFY(!f.noData);

    QCOMPARE(c.title,
             QStringLiteral("График убывания элементов индикации.  ДЗМ № 4711  [01.01.2016]"));
    QCOMPARE(c.left.title, QStringLiteral("Элементы индикации"));
    QCOMPARE(c.bottom.title, bottomTitle);
    QCOMPARE(c.bottom.mode, mode);
    QCOMPARE(c.labelScaleX, labelScale);
    QCOMPARE(c.resolutionX, resolutionX);
    QCOMPARE(c.resolutionY, 1.0);
    QVERIFY(!c.bottom.midText);
    QVERIFY(!c.firstSeries);
    QCOMPARE(c.series[0].kind, SeriesKind::Steps);
    QVERIFY(!c.series[1].enabled);
    QCOMPARE(categoryText(c, labelIndex), label);

    // A point per day up to the day after the last one: the working
    // elements still intact on that day.
    const ChartSeries& s = c.series[0];
    // The days must be in ascending order, as the last one sets the length of the series.
    const int last = days.last();
    QCOMPARE(s.count, last);
    QCOMPARE(s.heldPoints(), last + 2);
    // One element of the n is not a working one, hence n - 1 at the start. For n = 6 and days
    // {100, 100, 250} the staircase is 5 up to day 99, 3 from day 100, 2 on day 250 and still 2 on
    // day 251, the extra point held past the count.
    for (int d = 0; d <= last + 1; ++d) {
        QCOMPARE(s.x(d), double(d));
        QCOMPARE(s.y(d), double(n - 1 - corrodedBy(days, d)));
    }
}

void TestChartData::pipeChart_data() {
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<AxisMode>("mode");
    QTest::addColumn<double>("resolutionX");

    QTest::newRow("days") << QList<int>{100, 200} << AxisMode::Integer << 1.0;
    // The years axis of the pipe chart has a resolution of 0.01, finer than the 0.1 of the
    // elements chart. The neighbouring days 400 and 401 also check that each day keeps its own bar
    // on a years axis.
    QTest::newRow("years") << QList<int>{150, 400, 401} << AxisMode::Real << 0.01;
}

void TestChartData::pipeChart() {
    QFETCH(QList<int>, days);
    QFETCH(AxisMode, mode);
    QFETCH(double, resolutionX);
    const double wall = 10.0;
    ChartData c;
    // The wall of 10 mm is needed here: without one that counts, fillChart would draw no pipe
    // chart at all.
    const ChartFill f = fill(c, plateAfterDays(6, days, wall), ChartKind::Pipe);
    QVERIFY(f.shown);
    QVERIFY(!f.noData);

    QCOMPARE(c.title,
             QStringLiteral("График изменения состояния трубы.  ДЗМ № 4711  [01.01.2016]"));
    QCOMPARE(c.left.title, QStringLiteral("Толщина, мм "));
    QCOMPARE(c.bottom.mode, mode);
    QCOMPARE(c.resolutionX, resolutionX);
    QVERIFY(c.firstSeries);
    QVERIFY(!c.series[1].enabled);
    const ChartSeries& s = c.series[0];
    QCOMPARE(s.kind, SeriesKind::Bars);
    QCOMPARE(s.brush.colour, chartcolour::Blue);
    QCOMPARE(s.brush.style, FillStyle::Solid);
    QCOMPARE(s.pen.style, LineStyle::None);

    // One bar per day, from day 0 to the day of the last element: the wall
    // left after the elements corroded by then (0.1 mm each).
    const int last = days.last();
    // Bars count the day itself, so days 0 to 200 make 201 bars, one more than the elements chart
    // counts for the same dates. Two further points are held after them, which gives last + 3.
    QCOMPARE(s.count, last + 1);
    QCOMPARE(s.heldPoints(), last + 3);
    for (int d = 0; d <= last + 2; ++d) {
        QCOMPARE(s.x(d), double(d));
        QCOMPARE(s.y(d), wall - corrodedBy(days, d) * 100 / 1000.0);
    }
    // The bars' heights as drawn.
    const ChartScale sc = chartScale(c, QSize(s.count, 110), 1, 1, 0, 0); // kx 1, ky 10
    // The two points held past the count must not become boxes. At 10 pixels per millimetre the 10
    // mm wall is 100 high and, after two elements, 9.8 mm is 98; a box is one pixel taller than
    // its scaled value, hence the subtraction.
    const QVector<QRect> bars = seriesShape(s, sc).boxes;
    QCOMPARE(bars.size(), s.count);
    QCOMPARE(bars.first().height() - 1, 100);
    QCOMPARE(bars.last().height() - 1, qRound(10 * (wall - 0.1 * int(days.size()))));
}

// The rows are the six ordered pairs of different kinds, so each kind is filled over both of the
// others. A new kind needs a row in each direction with every existing one.
void TestChartData::refillSetsEverySeriesFlag_data() {
    QTest::addColumn<ChartKind>("before");
    QTest::addColumn<ChartKind>("kind");

    QTest::newRow("elements after pipe") << ChartKind::Pipe << ChartKind::Elements;
    QTest::newRow("speed after pipe") << ChartKind::Pipe << ChartKind::Speed;
    QTest::newRow("pipe after elements") << ChartKind::Elements << ChartKind::Pipe;
    QTest::newRow("pipe after speed") << ChartKind::Speed << ChartKind::Pipe;
    QTest::newRow("elements after speed") << ChartKind::Speed << ChartKind::Elements;
    QTest::newRow("speed after elements") << ChartKind::Elements << ChartKind::Speed;
}

void TestChartData::refillSetsEverySeriesFlag() {
    QFETCH(ChartKind, before);
    QFETCH(ChartKind, kind);
    // The window refills one chart: a chart filled over another must look
    // like one filled on its own.
    const IndicatorRecord first = plateAfterDays(8, {30, 60, 90, 500}, 12.0);
    // The two records differ on purpose: the first spans 500 days and takes the years axis, the
    // second 300 days and takes the days axis. A label scale, axis mode or point left from the
    // first fill would then show in the comparison. Both have a wall, so either may be drawn as a
    // pipe.
    const IndicatorRecord second = plateAfterDays(5, {120, 300}, 8.0);
    ChartData refilled;
    QVERIFY(fill(refilled, first, before).shown);
    QVERIFY(fill(refilled, second, kind).shown);
    ChartData fresh;
    QVERIFY(fill(fresh, second, kind).shown);

    QJsonObject a = drawnJson(refilled), b = drawnJson(fresh);
    // The pipe chart keeps the value grid resolution of the chart before it.
    if (kind == ChartKind::Pipe) {
        // The key is taken out of both sides, because the refilled chart carries the value of the
        // earlier kind and the fresh one the starting value.
        a.remove(QStringLiteral("resolution_y"));
        b.remove(QStringLiteral("resolution_y"));
    }
    QCOMPARE(a, b);
    QCOMPARE(refilled.series[0].kind,
             kind == ChartKind::Pipe ? SeriesKind::Bars : SeriesKind::Steps);
    // Pen width is not among the keys of the series JSON, so the comparison above cannot notice a
    // wide step pen left under the bars. It is checked here directly.
    QCOMPARE(refilled.series[0].pen.width, kind == ChartKind::Pipe ? 1 : 3);
}

void TestChartData::noDataChart_data() {
    QTest::addColumn<IndicatorRecord>("record");
    QTest::addColumn<int>("before"); // kind filled before, -1: a fresh chart
    QTest::addColumn<QString>("rate");

    // With no date at all the rate can only be bounded: less than 0.1 mm in 1461 days is below
    // about 0.025 mm a year, which is the text expected for this record.
    const IndicatorRecord nothing = plate(IndicatorId, 10, 100, InitDate, {});
    // An element dated on the initialisation day took zero days, so no rate can be divided out;
    // the panel shows a lower bound instead and the chart falls back to the placeholder.
    const IndicatorRecord onInitDay = plate(IndicatorId, 10, 100, InitDate, {InitDate});
    IndicatorRecord badCount = plate10();
    badCount.setElementCount(17);
    QTest::newRow("nothing corroded, fresh") << nothing << -1 << "<0.025 (1461 день)";
    // The number after the record is the ChartKind value cast in the test: 0 for speed, 1 for
    // elements, 2 for pipe. Reordering that enum would change what these rows cover.
    QTest::newRow("nothing corroded after speed") << nothing << 0 << "<0.025 (1461 день)";
    QTest::newRow("corroded on the init day after pipe") << onInitDay << 2 << " >44";
    QTest::newRow("bad element count after elements") << badCount << 1 << "";
}

void TestChartData::noDataChart() {
    QFETCH(IndicatorRecord, record);
    QFETCH(int, before);
    QFETCH(QString, rate);
    ChartData c;
    IndicatorRecord previous = plateAfterDays(6, {100, 200}, 7.0);
    // A different Id makes a title left over from the previous chart visible, since the new one
    // must name 4711.
    previous.setId(99);
    if (before >= 0) QVERIFY(fill(c, previous, ChartKind(before)).shown);
    // The snapshot is taken before the placeholder is filled in and then patched with the expected
    // changes. Whatever else differs afterwards, such as an axis title or the second series, fails
    // the final comparison.
    QJsonObject expected = chartJson(c);

    const FiguresSession session = figuresOf(record);
    QCOMPARE(graphPage(session.figures, 0).rateText, rate);
    const ChartFill f = fillChart(c, session, 0.0, ChartKind::Speed, TodayDate);
    // The placeholder still counts as shown: the window opens with it, and noData tells it apart
    // from a real chart. The warning stays empty because lacking data is not an error.
    QVERIFY(f.shown);
    QVERIFY(f.noData);
    QVERIFY(f.warning.isEmpty());

    // Only the title, series 1 and the lead series change.
    QCOMPARE(c.title, QStringLiteral("Графические данные отсутствуют!  ДЗМ № 4711"));
    const ChartSeries& s = c.series[0];
    QCOMPARE(xs(s), (QList<double>{0, 1}));
    QCOMPARE(ys(s), (QList<double>{1, 1}));
    QCOMPARE(s.count, 1);
    QCOMPARE(c.leadX, 1);
    QCOMPARE(c.leadY, 1);
    expected.insert(QStringLiteral("title"), c.title);
    QJsonArray series = expected.value(QStringLiteral("series")).toArray();
    QJsonObject s1 = series[0].toObject();
    // Bars left by the pipe chart draw point 0 only; a line or steps 0 and 1.
    const bool bars = s.kind == SeriesKind::Bars;
    // The placeholder keeps the kind of the series it is written over. This matters for the JSON:
    // with count 1, bars give one point, while steps or a line give two, as they also need the end
    // point.
    QCOMPARE(bars, before == int(ChartKind::Pipe));
    s1.insert(QStringLiteral("x"), bars ? QJsonArray{0.0} : QJsonArray{0.0, 1.0});
    s1.insert(QStringLiteral("y"), bars ? QJsonArray{1.0} : QJsonArray{1.0, 1.0});
    s1.insert(QStringLiteral("count"), 1);
    series[0] = s1;
    expected.insert(QStringLiteral("series"), series);
    QCOMPARE(chartJson(c), expected);
    if (before < 0) {
        QCOMPARE(c.left.title, QStringLiteral("Координата Y"));
        QVERIFY(!c.series[1].enabled);
    }
}

void TestChartData::daysBeyondTheSeries_data() {
    QTest::addColumn<ChartKind>("kind");
    QTest::addColumn<RecordDate>("date"); // of element 1
    QTest::addColumn<RecordDate>("initDate");
    QTest::addColumn<bool>("refused");

    // Point indices go up to count + 1: 65536 is the last one there is.
    QTest::newRow("elements, last day 65535")
        << ChartKind::Elements << dateAfter(InitDate, 65535) << InitDate << false;
    // The elements chart holds points up to the day after the last, so day 65535 ends at index
    // 65536 and fits, while day 65536 would need 65537.
    QTest::newRow("elements, last day 65536")
        << ChartKind::Elements << dateAfter(InitDate, 65536) << InitDate << true;
    QTest::newRow("pipe, last day 65534")
        << ChartKind::Pipe << dateAfter(InitDate, 65534) << InitDate << false;
    // The pipe chart counts one more than the elements chart and so holds an index two past the
    // last day. Day 65534 ends at 65536; day 65535 would need 65537 and is refused one day earlier
    // than on the elements chart.
    QTest::newRow("pipe, last day 65535")
        << ChartKind::Pipe << dateAfter(InitDate, 65535) << InitDate << true;
    // A damaged year byte puts the date two centuries on.
    QTest::newRow("elements, year byte 255")
        << ChartKind::Elements << RecordDate{255, 1, 1} << InitDate << true;
    QTest::newRow("pipe, year byte 255")
        << ChartKind::Pipe << RecordDate{255, 1, 1} << InitDate << true;
    // The speed chart has one point per element rather than per day, so a span of 243 years costs
    // it nothing and the same date is accepted.
    QTest::newRow("speed, year byte 255")
        << ChartKind::Speed << RecordDate{255, 1, 1} << InitDate << false;
    // The last date before the initialisation date has no day on the chart.
    QTest::newRow("elements, before the init date")
        << ChartKind::Elements << RecordDate{13, 1, 1} << RecordDate{14, 1, 1} << true;
}

void TestChartData::daysBeyondTheSeries() {
    QFETCH(ChartKind, kind);
    QFETCH(RecordDate, date);
    QFETCH(RecordDate, initDate);
    QFETCH(bool, refused);
    IndicatorRecord r = plate(IndicatorId, 5, 100, InitDate, {date});
    // Set after the record is built, so the element date stays where it was. In the last row this
    // puts element 1 a year before the initialisation date, a negative day; in the other rows the
    // value does not change.
    r.setInitDate(initDate);
    // Without a wall the pipe rows would not be shown at all, and the range check would not be
    // reached.
    r.setWallThickness(3.0);
    ChartData c;
    const ChartFill f = fill(c, r, kind);
    QVERIFY(f.shown);
    QCOMPARE(f.noData, refused);
    // A refusal still shows a chart, the two-point placeholder, and says why in the warning. That
    // sets it apart from a record without data, where the warning is empty.
    if (refused) {
        QCOMPARE(f.warning, QStringLiteral("Даты элементов индикации ДЗМ № 4711 не умещаются "
                                           "на графике: график не построен."));
        QVERIFY(c.title.startsWith(QStringLiteral("Графические данные отсутствуют!")));
        QCOMPARE(c.series[0].heldPoints(), 2);
    } else {
        QVERIFY(f.warning.isEmpty());
        const ChartSeries& s = c.series[0];
        QVERIFY(s.count <= ChartSeries::MaxCount);
        QVERIFY(s.heldPoints() <= ChartSeries::Capacity);
        // Speed is exempt because it holds only the one repeated point after its last element, not
        // two.
        if (kind != ChartKind::Speed) QCOMPARE(s.heldPoints(), s.count + 2);
    }
}

void TestChartData::recordWithoutWallThickness() {
    QCOMPARE(openingChartKind(ChartKind::Pipe, 0.0), ChartKind::Speed);
    // Only the pipe kind depends on the wall. It falls back to speed without one and is kept
    // otherwise, while the elements kind passes through unchanged.
    QCOMPARE(openingChartKind(ChartKind::Pipe, 4.5), ChartKind::Pipe);
    QCOMPARE(openingChartKind(ChartKind::Elements, 0.0), ChartKind::Elements);

    const IndicatorRecord r = plate10(); // wall thickness 0
    const FiguresSession session = figuresOf(r);
    // The session does not depend on the wall, which is passed to graphPage separately; that is
    // why the same figures can be asked about both 0 and 4.5.
    QVERIFY(!graphPage(session.figures, r.wallThickness()).pipeAvailable);
    QVERIFY(graphPage(session.figures, 4.5).pipeAvailable);

    // Asked for the pipe chart anyway: nothing drawn, the window stays closed.
    ChartData c;
    // When fillChart reports not shown, the chart must be left as it was, not half filled; the
    // snapshot proves this for the fields in the JSON.
    const QJsonObject before = chartJson(c);
    const ChartFill f = fillChart(c, session, 0.0, ChartKind::Pipe, TodayDate);
    QVERIFY(!f.shown);
    QCOMPARE(chartJson(c), before);
    // Opened from the table it shows the speed chart.
    QVERIFY(fillChart(c, session, 0.0, openingChartKind(ChartKind::Pipe, 0.0), TodayDate).shown);
    QVERIFY(c.title.startsWith(QStringLiteral("График скорости коррозии.")));
}

void TestChartData::wallThicknessThatCounts_data() {
    QTest::addColumn<double>("wall");
    QTest::addColumn<bool>("counts");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("0") << 0.0 << false;
    QTest::newRow("-0") << -0.0 << false;
    QTest::newRow("0.05") << 0.05 << false;
    // The largest double below 0.1 has to fail while 0.1 itself passes, so the limit is inclusive
    // and applied without tolerance.
    QTest::newRow("just below 0.1") << std::nextafter(0.1, 0.0) << false;
    QTest::newRow("negative") << -8.0 << false;
    // NaN and infinity must be rejected explicitly or by the form of the comparison: infinity
    // exceeds 0.1, so a bare lower limit would let it through and give bars of no finite height.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinity") << inf << false;
    QTest::newRow("minus infinity") << -inf << false;
    QTest::newRow("0.1") << 0.1 << true;
    QTest::newRow("8") << 8.0 << true;
    QTest::newRow("1234.5") << 1234.5 << true;
}

// One rule for the pipe chart's button, the opening kind and the fill.
void TestChartData::wallThicknessThatCounts() {
    // The same wall goes through the record, the page, the opening kind and the fill. If one of
    // them judged differently, the button could offer a chart that the fill then refuses.
    QFETCH(double, wall);
    QFETCH(bool, counts);
    IndicatorRecord r = plate10();
    r.setWallThickness(wall);
    QCOMPARE(isWallThickness(wall), counts);
    QCOMPARE(r.hasWallThickness(), counts);
    QCOMPARE(openingChartKind(ChartKind::Pipe, wall), counts ? ChartKind::Pipe : ChartKind::Speed);
    QCOMPARE(openingChartKind(ChartKind::Elements, wall), ChartKind::Elements);
    const FiguresSession session = figuresOf(r);
    QCOMPARE(graphPage(session.figures, wall).pipeAvailable, counts);

    ChartData c;
    const QJsonObject before = chartJson(c);
    const ChartFill f = fillChart(c, session, wall, ChartKind::Pipe, TodayDate);
    QCOMPARE(f.shown, counts);
    if (!counts) {
        QCOMPARE(chartJson(c), before);
        return;
    }
    // A wall of 0.1 mm counts, yet the three elements take 0.3 mm, so this row also needs the
    // heights to stop at 0.
    for (double y : c.series[0].ys())
        QVERIFY2(std::isfinite(y) && y >= 0, qPrintable(QString::number(y)));
}

void TestChartData::pipeWallNeverBelowZero_data() {
    QTest::addColumn<double>("wall");
    QTest::addColumn<int>("thicknessStep");   // micrometres; 0: a plate of 100
    QTest::addColumn<QList<double>>("steps"); // the wall left after each dated index
    // 0.1 mm an element: a wall of 0.25 mm is gone after the third.
    QTest::newRow("wall thinner than the package")
        << 0.25 << 0 << QList<double>{0.25, 0.25 - 0.1, 0.25 - 0.2, 0.0};
    // A damaged step of 65.535 mm: 10 mm less 65.635 would be -55.6 mm.
    QTest::newRow("monolithic step of 65535")
        << 10.0 << 65535 << QList<double>{10.0, 10.0 - 0.1, 0.0, 0.0};
    // An expected 0 must be met exactly, since the relative tolerance of QCOMPARE shrinks to
    // nothing at zero. A tiny remainder of 0.3 - 0.3 would fail this row.
    QTest::newRow("wall used up exactly")
        << 0.3 << 0 << QList<double>{0.3, 0.3 - 0.1, 0.3 - 0.2, 0.0};
}

void TestChartData::pipeWallNeverBelowZero() {
    QFETCH(double, wall);
    QFETCH(int, thicknessStep);
    QFETCH(QList<double>, steps);
    IndicatorRecord r = plate10(); // elements 1..3 on 1 January 2013, 2014, 2015
    // In a monolithic record the first element has its own thickness and each later one adds the
    // step. Losses in the 65535 row are therefore 0.1 mm after element 1 and 65.635 mm after
    // element 2.
    if (thicknessStep != 0) {
        r.setMonolithic(1);
        r.setFirstElementThickness(100);
        r.setThicknessStep(uint16_t(thicknessStep));
    }
    r.setWallThickness(wall);
    ChartData c;
    QVERIFY(fill(c, r, ChartKind::Pipe).shown);
    const ChartSeries& s = c.series[0];
    // Day 0, then the day each element corroded and the day after the last.
    const QList<int> days{0, 366, 731, 1096};
    // Each day is paired with the step of the same index: 2012 has 366 days, and adding 365 twice
    // gives 731 and 1096. The loop after this one covers the days in between and the points held
    // past the last bar.
    for (int i = 0; i < days.size(); ++i)
        QCOMPARE(s.y(days[i]), steps[i]);
    for (double y : s.ys())
        QVERIFY2(y >= 0, qPrintable(QString::number(y)));
}

void TestChartData::runThatComputedNothing() {
    IndicatorRecord r = plate10();
    // A year byte of 0 stands for no initialisation date, and the computation stops with
    // NoInitDate instead of producing figures.
    r.setInitDate({0, 1, 1});
    ChartData c;
    // The chart is filled first so that the later comparison has real content to lose.
    QVERIFY(fill(c, plate10(), ChartKind::Elements).shown);
    const QJsonObject before = chartJson(c);
    const FiguresSession session = figuresOf(r);
    QCOMPARE(session.outcome, FiguresOutcome::NoInitDate);
    QVERIFY(!fillChart(c, session, 0.0, ChartKind::Speed, TodayDate).shown);
    QCOMPARE(chartJson(c), before);
}

void TestChartData::virtualElementFour() {
    const FiguresSession session = figuresOf(plate10(), true);
    const GraphPage p = graphPage(session.figures, 0.0);
    QVERIFY(p.virtualShown);
    QCOMPARE(p.virtualText, QStringLiteral("Виртуальная скорость для элемента: 4"));
    // Row 0 of the grid is the heading, so the row number equals the element number. Elements 1 to
    // 3 are dated, which makes 4 the first intact one: it gets today's date, and the rows after it
    // keep their dashes.
    QCOMPARE(p.blinkRow, 4);
    QCOMPARE(p.gridDates.value(4), QStringLiteral("1/01/2016")); // today
    QCOMPARE(p.gridDates.value(3), QStringLiteral("1/01/2015"));
    QCOMPARE(p.gridDates.value(5), QStringLiteral("     ----"));
}

void TestChartData::allCorrodedWithVirtualOn() {
    const IndicatorRecord r =
        plate(IndicatorId, 4, 100, InitDate, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
    const GraphPage p = graphPage(figuresOf(r, true).figures, 0.0);
    QVERIFY(!p.virtualShown);
    QVERIFY(p.virtualText.isEmpty());
    QCOMPARE(p.blinkRow, -1);
    QCOMPARE(p.gridDates, (QStringList{"Дата фиксации", "1/01/2013", "1/01/2014", "1/01/2015"}));
}

void TestChartData::gridAndPanels() {
    const GraphPage p = graphPage(figuresOf(plate10()).figures, 0.0);
    QCOMPARE(p.designIdText, QStringLiteral("П - 4711"));
    QCOMPARE(p.idText, QStringLiteral("4711"));
    QCOMPARE(p.initDateText, QStringLiteral("1/01/2012"));
    // Working elements come first, then all of them in brackets. The wear is measured against the
    // working ones: 3 of 9 is 33 %, while the depth is three times 0.1 mm.
    QCOMPARE(p.countText, QStringLiteral("9(10)"));
    QCOMPARE(p.depthText, QStringLiteral("  0.30"));
    QCOMPARE(p.wearText, QStringLiteral("33 %"));
    QCOMPARE(p.rateText, QStringLiteral(" 0.100"));
    QCOMPARE(p.gridNumbers.size(), 10);
    QCOMPARE(p.gridNumbers.value(0), QStringLiteral(" №"));
    QCOMPARE(p.gridNumbers.value(9), QStringLiteral(" 9"));
    QCOMPARE(p.gridDates.value(1), QStringLiteral("1/01/2013"));
    QCOMPARE(p.gridDates.value(9), QStringLiteral("     ----"));

    IndicatorRecord mono = plate10();
    mono.setMonolithic(1);
    mono.setFirstElementThickness(200);
    mono.setThicknessStep(100);
    QCOMPARE(graphPage(figuresOf(mono).figures, 0.0).designIdText, QStringLiteral("М - 4711"));
}

void TestChartData::json() {
    ChartData c;
    QVERIFY(fill(c, plate10(), ChartKind::Speed).shown);
    const QJsonObject o = chartJson(c);
    QStringList keys = o.keys();
    keys.sort();
    // The key list is compared as a whole, so adding, renaming or dropping a key in chartJson
    // fails here. Sorting makes the check independent of the order in which keys are returned.
    QCOMPARE(keys, (QStringList{"bottom_mode", "bottom_title", "first_series", "label_scale_x",
                                "lead_x", "lead_y", "left_title", "mid_text", "resolution_x",
                                "resolution_y", "series", "title"}));
    QCOMPARE(o.value("bottom_mode").toString(), QStringLiteral("integer"));
    QCOMPARE(o.value("mid_text").toBool(), true);
    QCOMPARE(o.value("resolution_y").toDouble(), 0.01);
    const QJsonArray series = o.value("series").toArray();
    QCOMPARE(series.size(), 6);
    const QJsonObject s1 = series[0].toObject();
    QStringList seriesKeys = s1.keys();
    seriesKeys.sort();
    QCOMPARE(seriesKeys, (QStringList{"count", "enabled", "kind", "x", "y"}));
    QCOMPARE(s1.value("kind").toString(), QStringLiteral("steps"));
    QCOMPARE(s1.value("count").toInt(), 3);
    // Steps write count + 1 points, so that the right edge of the last step is part of the output.
    QCOMPARE(s1.value("x").toArray(), (QJsonArray{1.0, 2.0, 3.0, 4.0}));
    QCOMPARE(series[1].toObject().value("kind").toString(), QStringLiteral("line"));
    QCOMPARE(series[5].toObject().value("enabled").toBool(), false);

    // Only the points drawn: the staircase of the elements chart and the
    // bars of the pipe chart hold points past them.
    QVERIFY(fill(c, plateAfterDays(5, {100}), ChartKind::Elements).shown);
    // One element on day 100 gives 102 held points with count 100, and the JSON writes 101 of
    // them, days 0 to 100. Four working elements less one leave the last value at 3.
    QCOMPARE(c.series[0].heldPoints(), 102);
    QJsonObject e1 = chartJson(c).value("series").toArray()[0].toObject();
    QCOMPARE(e1.value("count").toInt(), 100);
    QCOMPARE(e1.value("x").toArray().size(), 101);
    QCOMPARE(e1.value("y").toArray().last().toDouble(), 3.0); // element 1 gone on day 100
    QVERIFY(fill(c, plateAfterDays(5, {100}, 2.0), ChartKind::Pipe).shown);
    // The same day as bars gives 103 held points and count 101, and exactly 101 are written
    // because a bar needs no end point. The last is day 100 at 2.0 - 0.1 = 1.9 mm.
    QCOMPARE(c.series[0].heldPoints(), 103);
    const QJsonObject p1 = chartJson(c).value("series").toArray()[0].toObject();
    QCOMPARE(p1.value("kind").toString(), QStringLiteral("bars"));
    QCOMPARE(p1.value("count").toInt(), 101);
    QCOMPARE(p1.value("x").toArray().size(), 101);
    QCOMPARE(p1.value("x").toArray().last().toDouble(), 100.0);
    QCOMPARE(p1.value("y").toArray().last().toDouble(), 1.9);
    QCOMPARE(axisModeName(AxisMode::Clock), QStringLiteral("clock"));
    QCOMPARE(axisModeName(AxisMode::Label), QStringLiteral("label"));
    QCOMPARE(axisModeName(AxisMode::Real), QStringLiteral("real"));
}

void TestChartData::picture() {
    QCOMPARE(chartPictureName(1234, ChartKind::Pipe), QStringLiteral("1234_Tube.jpg"));
    QCOMPARE(chartPictureName(7, ChartKind::Speed), QStringLiteral("7_Speed.jpg"));
    QCOMPARE(chartPictureName(7, ChartKind::Elements), QStringLiteral("7_Cells.jpg"));
    // Inverted, with red and blue changing places.
    QCOMPARE(pictureColour(0x102030), ChartColour(0xCFDFEF));
    // Inverting 0x102030 gives 0xEFDFCF, and exchanging the outer bytes gives 0xCFDFEF. Red goes
    // through 0x00FFFF to 0xFFFF00, so it comes out neither as red nor as its plain inverse.
    QCOMPARE(pictureColour(chartcolour::Red), ChartColour(0xFFFF00));
}

// This main creates no application object, so the tests must keep to code that works without one,
// such as scales, shapes and JSON, and not open widgets. The moc file is included after it because
// the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestChartData)
#include "tst_chartdata.moc"
