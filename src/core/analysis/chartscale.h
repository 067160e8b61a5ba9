// SPDX-License-Identifier: MIT
#pragma once
// The arithmetic of the chart: where its strips lie, the value range and
// the scale factors, the transforms between points and pixels and back,
// the scroll-bar ranges, the value grid, the category ticks and labels, the
// pixel shapes of the series and the cursor readout. Plain functions of
// sizes, zoom, scroll positions and the chart data; the window only draws
// what they give.
//
// Rounding to pixels takes halves to the even neighbour.
//
// Usage (one paint):
//     ChartLayout lay = chartLayout(size, chart, vBar ? vBar->width() : 0,
//                                   hBar ? hBar->height() : 0);
//     ChartScale sc = chartScale(chart, lay.plot.size(), zoomX, zoomY,
//                                hBar->value(), vBar->value());
//     for (const ValueGridLine& g : valueGrid(chart, sc)) ...
//     for (const CategoryTick& t : categoryTicks(chart, sc)) ...

#include "analysis/chartdata.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// Where the parts of the chart lie inside the control, in control pixels.
struct ChartLayout {
    QRect plot;       // the plot area
    QRect title;      // the title strip
    QRect leftAxis;   // the value axis strip
    QRect bottomAxis; // the category axis strip
    QRect frame;      // the frame line's rectangle (pen of borderWidth centred on it)
};

// The layout of a control of `size` with scroll bars taking `vScrollWidth`
// at the right and `hScrollHeight` at the bottom (0 when hidden).
// Negative sizes come out as 0.
ChartLayout chartLayout(const QSize& size, const ChartData& chart, int vScrollWidth,
                        int hScrollHeight);

// Values of the lead Y series over points 0..categories-1, widened to take
// in 0 (the maximum is 1 when every value is 0), both times 1.1.
struct ValueRange {
    double max = 1.1;
    double min = 0.0;
};
ValueRange valueRange(const ChartSeries& leadY, int categories);

// Scale factors and transforms of one paint.
struct ChartScale {
    int plotWidth = 0;
    int plotHeight = 0;
    int categories = 1; // extent of the lead X series
    ValueRange range;
    double kx = 0.0;    // pixels per category
    double ky = 0.0;    // pixels per value unit
    int halfWidth = 0;  // plotWidth / 2
    int halfHeight = 0; // plotHeight / 2
    int scrollX = 0;    // the horizontal scroll bar's position
    int scrollY = 0;    // minus the vertical scroll bar's position

    // Plot pixel of category position i / of value v.
    int xPixel(double i) const;
    int yPixel(double v) const;
    // Inverses, for plot pixels; 0 when the scale is 0.
    double pixelToX(double px) const;
    double pixelToY(double py) const;
};

// The scale of `chart` over a plot of `plotSize` pixels; zoom factors 1..50,
// scroll-bar positions as the bars hold them.
ChartScale chartScale(const ChartData& chart, const QSize& plotSize, int zoomX, int zoomY,
                      int hScrollPos, int vScrollPos);

// A scroll bar's range and its position at scroll start.
struct ScrollRange {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
};
// Horizontal: at the start category 0 is at the left edge.
ScrollRange horizontalScrollRange(int plotWidth, int zoomX);
// Vertical: at the start value 0 lies 5 pixels above the bottom edge, or in
// the middle when the range has negative values.
ScrollRange verticalScrollRange(int plotHeight, int zoomY, const ValueRange& range);

// Value grid step: the first of s, 2s, 5s (s = resolution, 10 x resolution,
// ...) that is at least 60 pixels apart; 0 (no grid) when the resolution or
// ky is not positive.
double valueGridStep(double resolution, double ky);

// The text of a value: a whole value (after rounding to three decimals) as
// an integer, any other with three decimals right-aligned to six characters
// (leading spaces kept) and its trailing zeros removed: 1.5 -> " 1.5".
QString valueText(double value);
// h:mm:ss of the value truncated to whole seconds.
QString clockText(double seconds);

struct ValueGridLine {
    double value = 0.0;
    int y = 0;           // plot pixel
    bool zero = false;   // the zero line: axis pen, three pixels wide
    bool dotted = false; // fractional value: the axis' dotted pen
    QString text;        // its label
};
// The zero line, then lines at +step, +2 step, ... below 2 x max, then at
// -step, -2 step, ... while their magnitude stays below 2 x max.
QVector<ValueGridLine> valueGrid(const ChartData& chart, const ChartScale& scale);

// Every how many categories the category axis has a line and a label.
int categoryLabelStep(double kx);

struct CategoryTick {
    int index = 0;
    int x = 0;             // plot pixel of the grid line
    bool thick = false;    // the line at index 0: three pixels wide
    bool labelled = false; // a label is drawn
    int labelX = 0;        // plot pixel the label is centred on
    QString text;
};
// Lines and labels of the category axis for indices 0..categories that are
// multiples of the step; none when the lead X series is disabled or kx is 0.
QVector<CategoryTick> categoryTicks(const ChartData& chart, const ChartScale& scale);

// The label text of category i in the category axis' mode.
QString categoryText(const ChartData& chart, int i);

// The pixel shapes of one series (nothing for a disabled one):
// Line: lines through the vertices; Steps: the vertices of the staircase
// and, when it is filled, one box per step from the previous value down
// to 0; Bars: one box per point from 0 to its value. A box's corners are
// (left, top) and (right, bottom) of the QRect, both drawn.
struct SeriesShape {
    QVector<QPoint> vertices;
    QVector<QRect> boxes;
};
SeriesShape seriesShape(const ChartSeries& series, const ChartScale& scale);

// The point index under plot pixel px: round(pixelToX(px)), or none left of
// point 0 or right of the last point (count) of the lead X series.
std::optional<int> pointIndexAt(const ChartData& chart, const ChartScale& scale, double px);

// The cursor readout under plot pixel (px, py).
struct ChartReadout {
    std::optional<int> index; // as pointIndexAt
    QString indexText;        // the index in decimal, empty for none
    QString text;             // "[" value "]:[" pixelToY (6,3) "]"; no value for no index
};
ChartReadout chartReadout(const ChartData& chart, const ChartScale& scale, double px, double py);

// Zoom factors run from 1 to 50: `zoom` moved by `delta` and kept there.
constexpr int MinChartZoom = 1;
constexpr int MaxChartZoom = 50;
int steppedZoom(int zoom, int delta);

// Status bar panels 1..7 of the graph window: zoom, chart size in pixels,
// scroll offsets, category count and the two scale factors.
QStringList chartStatusTexts(const ChartScale& scale, int zoomX, int zoomY, const QSize& chartSize);
