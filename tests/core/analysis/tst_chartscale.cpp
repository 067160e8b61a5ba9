// SPDX-License-Identifier: MIT
#include "analysis/chartscale.h"

#include <QtTest>

namespace {

// A chart whose lead series 1 holds `ys` at X = 1, 2, 3, ... with count
// ys.size() - 1 (a line through every point).
ChartData chartWith(const QList<double>& ys, int count = -1) {
    ChartData c;
    ChartSeries& s = c.series[0];
    // Point i gets X = i + 1, so an index and its X value differ by one and a mix-up of the two
    // shows in the results.
    for (int i = 0; i < ys.size(); ++i)
        s.setPoint(i, i + 1, ys[i]);
    // The default of -1 gives one category fewer than there are points: three values make count 2,
    // and the last point just ends the line. An explicit 0 is kept as it is, which the "count 0"
    // row of the value range test needs.
    s.count = count >= 0 ? count : int(ys.size()) - 1;
    return c;
}

} // namespace

// Qt Test runs the private slots and pairs a test with the slot of the same name plus _data, which
// fills its table of rows. Renaming one of the two alone breaks the pair. The columns are looked
// up at run time, so the names and types in addColumn have to match the QFETCH lines.
class TestChartScale : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void valueRange_data();
    void valueRange();
    void scrollStart_data();
    void scrollStart();
    void transformsAndInverses();
    void labelStep_data();
    void labelStep();
    void gridStep_data();
    void gridStep();
    void valueGridLines();
    void valueText_data();
    void valueText();
    void categoryText_data();
    void categoryText();
    void categoryTicks_data();
    void categoryTicks();
    void seriesShapes();
    void pointUnderPixel_data();
    void pointUnderPixel();
    void statusAndZoom();
};

void TestChartScale::layout() {
    // The window's chart (margins 50, 0, 30, 40, frame 4) with both scroll bars.
    const ChartData c;
    // The 17 comes off the width and the 16 off the height, on top of the margins and the frame,
    // which leaves a plot of 529 by 310 pixels.
    const ChartLayout l = chartLayout(QSize(600, 400), c, 17, 16);
    QCOMPARE(l.plot, QRect(50, 30, 600 - 50 - 0 - 4 - 17, 400 - 30 - 40 - 4 - 16));
    QCOMPARE(l.title, QRect(4, 4, 600 - 0 - 8 - 17, 26));
    QCOMPARE(l.leftAxis, QRect(4, 30, 46, l.plot.height()));
    // The bottom axis starts where the plot ends, at y = 340. It is 592 pixels wide, because
    // unlike the title it does not give up the 17 pixels of the scroll bar.
    QCOMPARE(l.bottomAxis, QRect(4, 30 + l.plot.height(), 600 - 8, 40));
    QCOMPARE(l.frame, QRect(2, 2, 596, 396));

    // A control smaller than its margins has an empty plot, never a negative one.
    const ChartLayout tiny = chartLayout(QSize(20, 20), c, 0, 0);
    // Plain subtraction would give 20 - 50 - 4 = -34 by 20 - 30 - 40 - 4 = -54, so both sides have
    // to be held at 0.
    QCOMPARE(tiny.plot.size(), QSize(0, 0));
}

void TestChartScale::valueRange_data() {
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");

    // The range includes 0 and adds a tenth on either side. With no positive value the top falls
    // back to 1, hence 1.1 here and in the next row; otherwise an all-zero chart would have a
    // range of height 0 to divide by.
    QTest::newRow("all zero") << QList<double>{0, 0, 0} << 2 << 1.1 << 0.0;
    QTest::newRow("all negative") << QList<double>{-1, -3, -2} << 3 << 1.1 << -3.3;
    QTest::newRow("mixed") << QList<double>{2, -1, 0.5} << 3 << 2.2 << -1.1;
    // Only the categories 0..count-1 count: the point at index count does not.
    QTest::newRow("last point outside") << QList<double>{1, 2, 50} << 2 << 2.2 << 0.0;
    // Count 0 is one category: point 0 alone.
    QTest::newRow("count 0") << QList<double>{4, 9} << 0 << 4.4 << 0.0;
}

void TestChartScale::valueRange() {
    QFETCH(QList<double>, ys);
    QFETCH(int, count);
    QFETCH(double, max);
    QFETCH(double, min);
    const ChartData c = chartWith(ys, count);
    const ChartScale s = chartScale(c, QSize(300, 220), 1, 1, 0, 0);
    QCOMPARE(s.categories, std::max(count, 1));
    // QCOMPARE allows doubles a tiny relative error, so 2.2 need not match bit for bit. An
    // expected 0.0 leaves no such room and has to be met exactly.
    QCOMPARE(s.range.max, max);
    QCOMPARE(s.range.min, min);
    QCOMPARE(s.kx, 300.0 / s.categories);
    // For the all negative row this is 220 / (1.1 + 3.3) = 50 pixels per unit.
    QCOMPARE(s.ky, 220.0 / (max - min));
}

void TestChartScale::scrollStart_data() {
    QTest::addColumn<QList<double>>("ys");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("vMin");
    QTest::addColumn<int>("vMax");
    QTest::addColumn<int>("vPos");
    QTest::addColumn<int>("zeroY"); // plot pixel of value 0 at the start position

    // Plot 301 x 201: half width 150, half height 100.
    QTest::newRow("positive") << QList<double>{1, 2} << 1 << -201 << -95 << -95 << 196;
    // Without negative values the range runs from -3 * 201 = -603 up to -100 + 5 = -95. The upper
    // end is also the start position, and zoom does not move it.
    QTest::newRow("positive zoomed") << QList<double>{1, 2} << 3 << -603 << -95 << -95 << 196;
    // A negative value makes the range symmetric around the start position 0: zoom * 201 - 100 is
    // 101 at zoom 1 and 302 at zoom 2.
    QTest::newRow("all negative") << QList<double>{-1, -2} << 1 << -101 << 101 << 0 << 101;
    QTest::newRow("mixed zoomed") << QList<double>{3, -2} << 2 << -302 << 302 << 0 << 101;
}

void TestChartScale::scrollStart() {
    QFETCH(QList<double>, ys);
    QFETCH(int, zoom);
    QFETCH(int, vMin);
    QFETCH(int, vMax);
    QFETCH(int, vPos);
    QFETCH(int, zeroY);
    const ChartData c = chartWith(ys, int(ys.size()));
    const QSize plot(301, 201);
    // This first scale is needed for its value range alone. The vertical scroll range depends on
    // that range, and its start position then goes into the second scale below.
    const ChartScale unscrolled = chartScale(c, plot, zoom, zoom, 0, 0);

    const ScrollRange v = verticalScrollRange(plot.height(), zoom, unscrolled.range);
    QCOMPARE(v.minimum, vMin);
    QCOMPARE(v.maximum, vMax);
    QCOMPARE(v.position, vPos);
    const ScrollRange h = horizontalScrollRange(plot.width(), zoom);
    QCOMPARE(h.minimum, 150);
    QCOMPARE(h.position, 150);
    QCOMPARE(h.maximum, 301 * zoom);

    // At the start positions category 0 is at the left edge and value 0 sits
    // 5 pixels above the bottom edge, or in the middle with negative values.
    const ChartScale s = chartScale(c, plot, zoom, zoom, h.position, v.position);
    QCOMPARE(s.xPixel(0), 0);
    // The scroll position enters with its sign turned: -95 gives 201 + 95 - 100 = 196, and 0 gives
    // 201 - 100 = 101.
    QCOMPARE(s.yPixel(0), zeroY);
}

void TestChartScale::transformsAndInverses() {
    const ChartData c = chartWith({1, 2, 3, 4}, 4); // 4 categories, YMax 4.4
    const ChartScale s = chartScale(c, QSize(256, 220), 2, 1, 150, -95);
    // Four categories over 256 pixels at zoom 2 give 256 * 2 / 4 = 128, and 220 pixels over the
    // range 0 to 4.4 give 50.
    QCOMPARE(s.kx, 128.0);
    QCOMPARE(s.ky, 50.0);
    // x = round(i kx) + hw - sx, y = plot height + vy - round(v ky) - hh.
    QCOMPARE(s.xPixel(1), 128 + 128 - 150);
    QCOMPARE(s.yPixel(2), 220 + 95 - 100 - 110);
    QCOMPARE(s.xPixel(1.0 / 256), 0 + 128 - 150); // half a pixel goes to the even 0
    QCOMPARE(s.xPixel(3.0 / 256), 2 + 128 - 150); // 1.5 pixels go to the even 2
    // The round trips are exact because 3 * 128 = 384 and -1.5 * 50 = -75 are whole pixels. A
    // value between two pixels would come back as that of the rounded pixel.
    QCOMPARE(s.pixelToX(s.xPixel(3)), 3.0);
    QCOMPARE(s.pixelToY(s.yPixel(-1.5)), -1.5);

    // A plot of no size has no scale; the inverses give 0.
    const ChartScale none = chartScale(c, QSize(0, 0), 1, 1, 0, 0);
    QCOMPARE(none.pixelToX(37), 0.0);
    QCOMPARE(none.pixelToY(12), 0.0);
}

void TestChartScale::labelStep_data() {
    QTest::addColumn<double>("kx");
    QTest::addColumn<int>("step");
    QTest::newRow("above 50") << 50.0001 << 1;
    // The limits are exclusive: exactly 50 no longer gets a label at each category. The rows that
    // sit on a limit all end up with labels 100 pixels apart, such as 50 * 2, 20 * 5 and 0.1 *
    // 1000.
    QTest::newRow("exactly 50") << 50.0 << 2;
    QTest::newRow("21") << 21.0 << 2;
    QTest::newRow("exactly 20") << 20.0 << 5;
    QTest::newRow("10") << 10.0 << 10;
    QTest::newRow("5") << 5.0 << 20;
    QTest::newRow("2") << 2.0 << 50;
    QTest::newRow("1") << 1.0 << 100;
    QTest::newRow("0.5") << 0.5 << 200;
    QTest::newRow("0.2") << 0.2 << 500;
    QTest::newRow("0.1") << 0.1 << 1000;
    // The step stops at 1000, even though the labels are then just 0.01 * 1000 = 10 pixels apart.
    QTest::newRow("0.01") << 0.01 << 1000;
}

void TestChartScale::labelStep() {
    QFETCH(double, kx);
    QFETCH(int, step);
    QCOMPARE(categoryLabelStep(kx), step);
}

void TestChartScale::gridStep_data() {
    QTest::addColumn<double>("resolution");
    QTest::addColumn<double>("ky");
    QTest::addColumn<double>("step");
    // 0.01, 0.02, 0.05 are 10, 20, 50 pixels apart; 0.1 is 100.
    QTest::newRow("0.01 at 1000") << 0.01 << 1000.0 << 0.1;
    // The step is the first of 1, 2, 5, 10, ... times the resolution that puts the lines at least
    // 60 pixels apart. Here 0.1 gives 30 pixels and 0.2 gives exactly 60, which is enough.
    QTest::newRow("exactly 60") << 0.1 << 300.0 << 0.2;
    QTest::newRow("five times") << 1.0 << 12.0 << 5.0;
    QTest::newRow("first fits") << 1.0 << 60.0 << 1.0;
    QTest::newRow("two decades up") << 1.0 << 1.0 << 100.0;
    // With a scale or a resolution of 0 no step could ever reach 60 pixels, so the answer is 0 and
    // a caller has to expect it.
    QTest::newRow("no scale") << 0.01 << 0.0 << 0.0;
    QTest::newRow("no resolution") << 0.0 << 100.0 << 0.0;
}

void TestChartScale::gridStep() {
    QFETCH(double, resolution);
    QFETCH(double, ky);
    QFETCH(double, step);
    QCOMPARE(valueGridStep(resolution, ky), step);
}

void TestChartScale::valueGridLines() {
    // YMax 1.1, ky 200: step 0.5; lines below 2.2 either side of the zero line.
    ChartData c = chartWith({1, 0.5}, 2);
    // At 200 pixels per unit the candidates 0.1, 0.2 and 0.5 are 20, 40 and 100 pixels apart, so
    // 0.5 is the first that fits.
    c.resolutionY = 0.1;
    const ChartScale s = chartScale(c, QSize(100, 220), 1, 1, 0, 0);
    QCOMPARE(s.ky, 200.0);
    const QVector<ValueGridLine> lines = valueGrid(c, s);

    QStringList got;
    for (const ValueGridLine& g : lines) {
        const QString tag = QLatin1String(g.zero ? "Z" : g.dotted ? "d" : "s");
        // Each line is packed into one string of kind, text and distance from the zero line. Pixel
        // rows grow downwards, so lines above zero have negative distances.
        got << tag + g.text + QLatin1Char('|') + QString::number(g.y - s.yPixel(0));
        QCOMPARE(g.y, s.yPixel(g.value));
    }
    // The order is part of the check: zero, then upwards, then downwards. The next value, 2.5,
    // lies beyond 2 * 1.1 and is left out. The odd multiples of the step are the dotted ones.
    const QStringList expected{"Z0|0",      "d 0.5|-100", "s1|-200",   "d 1.5|-300", "s2|-400",
                               "d-0.5|100", "s-1|200",    "d-1.5|300", "s-2|400"};
    QCOMPARE(got, expected);
}

void TestChartScale::valueText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The fractions match three decimals in a field of six with the trailing zeros cut: " 1.500"
    // becomes " 1.5", while "12.125" has no room for a blank. Whole numbers get no padding.
    QTest::newRow("half") << 1.5 << " 1.5";
    QTest::newRow("whole") << 2.0 << "2";
    QTest::newRow("whole negative") << -3.0 << "-3";
    QTest::newRow("sum of tenths") << 0.1 * 3 << " 0.3";
    QTest::newRow("three decimals") << 12.125 << "12.125";
    QTest::newRow("negative fraction") << -0.25 << "-0.25";
    // Whether a value is whole is decided after rounding to three decimals, so this one reads "1"
    // and not a padded "1.000".
    QTest::newRow("whole after rounding") << 0.9999905 << "1";
    QTest::newRow("below a thousandth") << 0.0004 << "0";
    QTest::newRow("long") << 1234.5 << "1234.5";
}

void TestChartScale::valueText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    // The leading :: is required, because inside the class the plain name finds the test slot and
    // not the function under test.
    QCOMPARE(::valueText(value), text);
}

void TestChartScale::categoryText_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<QString>("text");
    const int integer = int(AxisMode::Integer), real = int(AxisMode::Real),
              label = int(AxisMode::Label), clock = int(AxisMode::Clock);
    QTest::newRow("integer truncates") << integer << 7.9 << 1.0 << "7";
    // Truncation goes towards zero, so -7.9 gives -7 where rounding down would give -8.
    QTest::newRow("integer negative") << integer << -7.9 << 1.0 << "-7";
    QTest::newRow("real fraction") << real << 1.5 << 1.0 << " 1.5";
    QTest::newRow("real whole") << real << 3.0 << 1.0 << "3";
    // 730 * 0.0027397 is 1.99998, which counts as whole once it is rounded to three decimals.
    QTest::newRow("real days as years") << real << 730.0 << 0.0027397 << "2";
    QTest::newRow("real half year") << real << 183.0 << 0.0027397 << " 0.501";
    QTest::newRow("label") << label << 5.0 << 1.0 << "пятый";
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds; the fraction .9 is dropped, not rounded
    // up.
    QTest::newRow("clock") << clock << 3725.9 << 1.0 << "1:02:05";
    QTest::newRow("clock under a minute") << clock << 59.0 << 1.0 << "0:00:59";
}

void TestChartScale::categoryText() {
    QFETCH(int, mode);
    QFETCH(double, x);
    QFETCH(double, scaleX);
    QFETCH(QString, text);
    ChartData c = chartWith({0, 0, 0});
    // This replaces the X of 2 that chartWith gave point 1. The label is set in all rows, so the
    // rows of the other modes also show that they ignore it.
    c.series[0].setPoint(1, x, 0);
    c.series[0].setLabel(1, QStringLiteral("пятый"));
    c.bottom.mode = AxisMode(mode);
    c.labelScaleX = scaleX;
    QCOMPARE(::categoryText(c, 1), text);
}

void TestChartScale::categoryTicks_data() {
    QTest::addColumn<int>("plotWidth");
    QTest::addColumn<bool>("midText");
    QTest::addColumn<QList<int>>("indices"); // ticks
    QTest::addColumn<QStringList>("labels"); // "" where no label is drawn
    QTest::addColumn<int>("shift");

    // Ten categories with X = 0, 1, ..., 10.
    QTest::newRow("plain, every category")
        << 600 << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
        << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"} << 0;
    // Halfway labels: the label at the last index and the one of value 0 go.
    QTest::newRow("mid text") << 600 << true << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
                              << QStringList{"", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""}
                              << 30;
    // kx exactly 50: every second category.
    QTest::newRow("kx 50") << 500 << false << QList<int>{0, 2, 4, 6, 8, 10}
                           << QStringList{"0", "2", "4", "6", "8", "10"} << 0;
    // One more pixel of plot width lifts the category width over the limit of 50, and the labels
    // return to a step of 1.
    QTest::newRow("kx 50.1") << 501 << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
                             << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}
                             << 0;
    // A shift that truncates to 0 keeps every label.
    // (kx 1.5: a label every 50th category, so only index 0.)
    QTest::newRow("mid text, no shift") << 15 << true << QList<int>{0} << QStringList{"0"} << 0;
}

void TestChartScale::categoryTicks() {
    QFETCH(int, plotWidth);
    QFETCH(bool, midText);
    QFETCH(QList<int>, indices);
    QFETCH(QStringList, labels);
    QFETCH(int, shift);
    ChartData c;
    ChartSeries& s = c.series[0];
    // Ten categories need eleven points, 0 to 10, as the last one closes the final category.
    for (int i = 0; i <= 10; ++i)
        s.setPoint(i, i, 1);
    s.count = 10;
    c.bottom.mode = AxisMode::Integer;
    c.bottom.midText = midText;
    const ChartScale sc = chartScale(c, QSize(plotWidth, 100), 1, 1, 0, 0);

    const QVector<CategoryTick> ticks = ::categoryTicks(c, sc);
    QList<int> gotIndices;
    QStringList gotLabels;
    for (const CategoryTick& t : ticks) {
        gotIndices << t.index;
        // An unlabelled tick becomes a null string, which compares equal to the "" used in the
        // table.
        gotLabels << (t.labelled ? t.text : QString());
        QCOMPARE(t.x, sc.xPixel(t.index));
        QCOMPARE(t.thick, t.index == 0);
        if (t.labelled) QCOMPARE(t.labelX, t.x + shift);
    }
    QCOMPARE(gotIndices, indices);
    QCOMPARE(gotLabels, labels);

    // A disabled lead series has no category axis at all.
    s.enabled = false;
    // s refers into c, so the flag set above reaches this call. The scale was built while the
    // series was still enabled, so the empty result comes from the flag.
    QVERIFY(::categoryTicks(c, sc).isEmpty());
}

void TestChartScale::seriesShapes() {
    ChartData c = chartWith({1, 3, 2}, 2);                              // 2 categories, YMax 3.3
    // A horizontal scroll of 100, half the plot width, puts category 0 at pixel 0.
    const ChartScale sc = chartScale(c, QSize(200, 330), 1, 1, 100, 0); // kx 100, ky 100
    const int y0 = sc.yPixel(0);
    ChartSeries& s = c.series[0];

    s.kind = SeriesKind::Line;
    // The line has count + 1 = 3 vertices, the last of them at the right edge. The extra
    // parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(seriesShape(s, sc).vertices,
             (QVector<QPoint>{{0, y0 - 100}, {100, y0 - 300}, {200, y0 - 200}}));
    QVERIFY(seriesShape(s, sc).boxes.isEmpty());

    s.kind = SeriesKind::Steps;
    s.fillSteps = true;
    s.brush.style = FillStyle::Solid;
    SeriesShape steps = seriesShape(s, sc);
    // Each value is held until the next index and then jumps there, so two categories give five
    // vertices.
    QCOMPARE(
        steps.vertices,
        (QVector<QPoint>{
            {0, y0 - 100}, {100, y0 - 100}, {100, y0 - 300}, {200, y0 - 300}, {200, y0 - 200}}));
    // A QRect built from two points includes both corners, so neighbouring boxes share the pixel
    // column 100.
    QCOMPARE(steps.boxes, (QVector<QRect>{QRect(QPoint(0, y0 - 100), QPoint(100, y0)),
                                          QRect(QPoint(100, y0 - 300), QPoint(200, y0))}));
    s.brush.style = FillStyle::None; // a clear brush fills nothing
    QVERIFY(seriesShape(s, sc).boxes.isEmpty());

    // Bars: points 0..count-1, each from 0 up to its value.
    s.kind = SeriesKind::Bars;
    // The brush style is still None here, yet the boxes appear: unlike filled steps, bars do not
    // depend on it.
    const SeriesShape bars = seriesShape(s, sc);
    QVERIFY(bars.vertices.isEmpty());
    QCOMPARE(bars.boxes, (QVector<QRect>{QRect(QPoint(0, y0 - 100), QPoint(100, y0)),
                                         QRect(QPoint(100, y0 - 300), QPoint(200, y0))}));

    s.enabled = false;
    QVERIFY(seriesShape(s, sc).vertices.isEmpty());
}

void TestChartScale::pointUnderPixel_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("px");
    QTest::addColumn<int>("index"); // -1: none
    QTest::addColumn<QString>("readout");

    // Categories 100 pixels wide; point i has X = i + 1; the y pixel reads 0.125.
    const int integer = int(AxisMode::Integer);
    // The nearest index wins: 210 / 100 = 2.1 gives point 2. The valid indices run from 0 to
    // count, so -0.6 and 4.6 round to points that are not there.
    QTest::newRow("point 2") << integer << 210.0 << 2 << "[3]:[ 0.125]";
    QTest::newRow("point 0") << integer << -40.0 << 0 << "[1]:[ 0.125]";
    QTest::newRow("left of point 0") << integer << -60.0 << -1 << "[]:[ 0.125]";
    QTest::newRow("last point") << integer << 440.0 << 4 << "[5]:[ 0.125]";
    QTest::newRow("right of the last point") << integer << 460.0 << -1 << "[]:[ 0.125]";
    // Point 1 has X = 2, and real mode multiplies it by the label scale 0.5. Integer mode above
    // shows X unscaled.
    QTest::newRow("real") << int(AxisMode::Real) << 100.0 << 1 << "[ 1.000]:[ 0.125]";
    QTest::newRow("clock") << int(AxisMode::Clock) << 399.0 << 4 << "[0:00]:[ 0.125]";
}

void TestChartScale::pointUnderPixel() {
    QFETCH(int, mode);
    QFETCH(double, px);
    QFETCH(int, index);
    QFETCH(QString, readout);
    ChartData c = chartWith({1, 1, 1, 1, 1}, 4); // YMax 1.1
    c.bottom.mode = AxisMode(mode);
    c.labelScaleX = 0.5;
    const ChartScale sc = chartScale(c, QSize(400, 88), 1, 1, 200, 0); // kx 100, ky 80
    // This turns the y formula round for value 0.125 at scroll 0, so the readout has to give back
    // exactly that value.
    const double py = 88 - 44 - 0.125 * 80;

    const std::optional<int> got = pointIndexAt(c, sc, px);
    QCOMPARE(got.value_or(-1), index);
    const ChartReadout r = chartReadout(c, sc, px, py);
    QCOMPARE(r.index.value_or(-1), index);
    QCOMPARE(r.indexText, index < 0 ? QString() : QString::number(index));
    QCOMPARE(r.text, readout);
}

void TestChartScale::statusAndZoom() {
    const ChartData c = chartWith({1, 2, 3, 4}, 4);
    const ChartScale sc = chartScale(c, QSize(256, 220), 2, 1, 150, 95); // kx 128, ky 50
    // The vertical scroll position 95 is shown with its sign turned, the horizontal one as it is.
    // The size shown is the one passed in here, not the plot size of the scale.
    QCOMPARE(chartStatusTexts(sc, 2, 1, QSize(600, 400)),
             (QStringList{"Scale Y 1  :  X 2", "Size  X:600  Y:400", "Offset X    150.000",
                          "Offset Y    -95.000", "Count X  4", " Y     50.000", " X    128.000"}));

    // Zoom stays within 1 to 50: a step beyond either end leaves it unchanged.
    QCOMPARE(steppedZoom(1, -1), 1);
    QCOMPARE(steppedZoom(1, 1), 2);
    QCOMPARE(steppedZoom(50, 1), 50);
    QCOMPARE(steppedZoom(49, 1), 50);
}

// No application object is created, so a test added here cannot rely on an event loop or on
// widgets. The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestChartScale)
#include "tst_chartscale.moc"
