// SPDX-License-Identifier: MIT
#pragma once
// What the graph window's chart shows for one record: titles, axis captions
// and label modes, the background colours, and six series of points. The
// window keeps one ChartData for its lifetime and refills it for every
// record; a fill sets what its chart kind needs and leaves the rest as the
// previous chart left it (the no-data chart changes only the title, series 1
// and the lead series). A default-constructed ChartData is the chart as the
// window first shows it.
//
// Usage:
//     ChartData chart;                                     // kept by the window
//     ChartFill fill = fillChart(chart, session, record.wallThickness(),
//                                kind, QDate::currentDate());
//     if (!fill.warning.isEmpty()) warn(fill.warning);
//     if (fill.shown) repaint();

#include "analysis/figures.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// A colour as 0xRRGGBB.
using ChartColour = uint32_t;

namespace chartcolour {
constexpr ChartColour Black = 0x000000;
constexpr ChartColour Red = 0xFF0000;
constexpr ChartColour Green = 0x008000;
constexpr ChartColour Lime = 0x00FF00;
constexpr ChartColour Blue = 0x0000FF;
constexpr ChartColour Navy = 0x000080;
constexpr ChartColour Yellow = 0xFFFF00;
constexpr ChartColour Fuchsia = 0xFF00FF;
constexpr ChartColour Purple = 0x800080;
constexpr ChartColour Gray = 0x808080;
} // namespace chartcolour

enum class LineStyle { Solid, Dot, None };
enum class FillStyle { Solid, None };

struct ChartPen {
    ChartColour colour = chartcolour::Red;
    int width = 2;
    LineStyle style = LineStyle::Solid;
};

struct ChartBrush {
    ChartColour colour = 0xFFFFFF;
    FillStyle style = FillStyle::Solid;
};

// A background: `colours` 2..6 is a gradient through the first `colours`
// stops (left to right when horizontal, else top to bottom); any other count
// is a plain fill with stops[0]. The window paints it with the kit's rule.
struct ChartGradient {
    int colours = 3;
    std::array<ChartColour, 6> stops{
        chartcolour::Blue, chartcolour::Navy, chartcolour::Black, 0, 0, 0};
    bool horizontal = false;
};

// Label format of the category axis.
enum class AxisMode {
    Integer, // the value truncated to an integer
    Real,    // fixed-point, three decimals, trailing zeros dropped
    Label,   // the lead series' text of the index
    Clock,   // whole seconds as h:mm:ss
};

struct ChartAxis {
    QString title;
    ChartPen pen{chartcolour::Gray, 1, LineStyle::Solid};  // zero line, whole-value lines
    ChartPen dotPen{chartcolour::Gray, 1, LineStyle::Dot}; // value axis: fractional lines
    ChartColour fontColour = chartcolour::Yellow;          // "Tahoma" 9
    ChartGradient gradient;
    AxisMode mode = AxisMode::Real; // category axis only
    bool midText = false;           // category axis: labels in the middle of a category
};

// How a series is drawn.
enum class SeriesKind {
    Line,  // polyline through points 0..count
    Steps, // staircase through points 0..count
    Bars,  // one bar per point 0..count-1, from 0 to the value
};

// One series: up to Capacity points placed by index (point i is drawn at
// category i; its X value is only the text of the category label).
class ChartSeries {
public:
    static constexpr int Capacity = 65537; // point indices 0..65536
    static constexpr int MaxCount = 65535; // count is a 16-bit number
    static constexpr int LabelLength = 20; // characters of one label

    bool enabled = true;
    SeriesKind kind = SeriesKind::Line;
    bool fillSteps = true; // staircase: fill under each step with the brush
    ChartPen pen;
    ChartBrush brush;
    int count = 1; // 0..MaxCount; see SeriesKind for the points drawn

    // Point i, or (0, 0) for an index never set; out of range reads as 0.
    double x(int i) const;
    double y(int i) const;
    QString label(int i) const;
    // Stores point i; false (nothing stored) outside 0..Capacity-1.
    bool setPoint(int i, double x, double y);
    bool setLabel(int i, const QString& text); // cut to LabelLength characters
    // Forgets every point and label.
    void clearPoints();
    // Points held: indices 0..heldPoints()-1 (the highest index set + 1).
    int heldPoints() const { return int(xs_.size()); }
    const std::vector<double>& xs() const { return xs_; }
    const std::vector<double>& ys() const { return ys_; }

    // The number of categories this series spans as the lead X series:
    // its count, at least 1.
    int extent() const { return count < 1 ? 1 : count; }

private:
    std::vector<double> xs_;
    std::vector<double> ys_;
    QStringList labels_;
};

// The charts of the graph window. Each kind is described once, by its entry
// in chartKinds() (chartdata.cpp); ChartKindCount is the number of entries,
// and the compiler holds the table to it.
enum class ChartKind { Speed = 0, Elements = 1, Pipe = 2 };
constexpr int ChartKindCount = 3;

struct ChartData {
    static constexpr int SeriesCount = 6;

    QString title = QStringLiteral("График");
    ChartGradient titleGradient; // blue, navy, black, top to bottom
    ChartColour titleColour = chartcolour::Yellow;

    ChartAxis left;   // value axis
    ChartAxis bottom; // category axis

    ChartGradient background; // the plot area
    ChartColour borderColour = chartcolour::Purple;
    int borderWidth = 4;
    int marginLeft = 50, marginRight = 0, marginTop = 30, marginBottom = 40;
    bool scrollX = true, scrollY = true;

    double resolutionX = 0.1; // stored with the chart; no effect on drawing
    double resolutionY = 0.1; // smallest step of the value grid
    double labelScaleX = 1.0; // multiplied into every category label value
    int leadX = 1;            // 1..6: the series whose extent gives the categories
    int leadY = 1;            // 1..6: the series whose values give the value range
    bool firstSeries = true;  // series first and the grid over them

    std::array<ChartSeries, SeriesCount> series;

    ChartData();

    // Series by number 1..6 (out of range: series 1).
    ChartSeries& seriesNo(int number);
    const ChartSeries& seriesNo(int number) const;
    const ChartSeries& leadXSeries() const { return seriesNo(leadX); }
    const ChartSeries& leadYSeries() const { return seriesNo(leadY); }
};

// One chart kind.
struct ChartKindEntry {
    ChartKind kind;            // the entries are in the order of the enumeration
    const char* name;          // corrodat-cli's --kind value
    const char* pictureSuffix; // after the Id in the proposed picture name
    const char* caption;       // UTF-8, the graph window's button
    int buttonWidth;           // pixels
    int buttonPlace;           // 0, 1, ...: left to right among the kind buttons
    bool needsWallThickness;   // not drawn for a record without wall thickness
    // Fills `chart` with the record's figures; false, the chart untouched,
    // when the record's days do not fit the chart's series.
    bool (*fill)(ChartData& chart, const RecordFigures& f, double wallThickness,
                 const QString& titleEnd);
};

// Every kind, in the order of the enumeration, and the entry of one.
const std::array<ChartKindEntry, ChartKindCount>& chartKinds();
const ChartKindEntry& chartKindEntry(ChartKind kind);

// The result of a fill.
struct ChartFill {
    bool shown = false;                // false: nothing was filled and the window stays closed
    bool noData = false;               // the no-data chart was drawn
    ChartKind kind = ChartKind::Speed; // the kind filled (when not noData)
    QString warning;                   // a warning to show before the window, or empty
};

// The kind a window opened from the record table uses: a chart that needs a
// wall thickness (the pipe chart) falls back to the speed chart for a record
// without one (one that isWallThickness does not accept).
ChartKind openingChartKind(ChartKind current, double wallThickness);

// "  [" today as dd.MM.yyyy "]": the end of every chart title after the Id.
QString chartTitleDate(const QDate& today);

// Fills `chart` for the figures of the last run in `session`:
// - a run that computed nothing (no initialisation date, no such slot):
//   nothing changes, shown false;
// - no chart data (nothing corroded yet, corrosion on the initialisation
//   day, a bad element count): the no-data chart;
// - a chart that needs a wall thickness (the pipe chart), for a record
//   without one (isWallThickness): nothing changes, shown false;
// - an elements or pipe chart whose days do not fit the series (dates years
//   apart, or the last date before the initialisation date): the no-data
//   chart and a warning naming the record;
// - otherwise the chart of `kind`; the pipe chart's wall left is never
//   below 0 (a package thicker than the wall has eaten all of it).
// `today` gives the date in the titles.
ChartFill fillChart(ChartData& chart, const FiguresSession& session, double wallThickness,
                    ChartKind kind, const QDate& today);

// Names used by the command line: "line", "steps", "bars" and "integer",
// "real", "label", "clock".
QString seriesKindName(SeriesKind kind);
// "speed", "elements", "pipe"; and back (nullopt for any other name).
QString chartKindName(ChartKind kind);
std::optional<ChartKind> chartKindFromName(const QString& name);
// The names of every kind, in the order of chartKinds().
QStringList chartKindNames();
QString axisModeName(AxisMode mode);

// The chart as the command line prints it: title, left_title, bottom_title,
// bottom_mode, label_scale_x, resolution_x, resolution_y, mid_text, lead_x,
// lead_y, first_series and series (six objects: enabled, kind, count, and
// the points drawn as arrays x and y: 0..count for lines and staircases,
// 0..count-1 for bars, whatever else the series holds).
QJsonObject chartJson(const ChartData& chart);

// The proposed name of a saved chart picture: the Id, the kind's suffix
// ("_Speed", "_Cells" or "_Tube"), ".jpg" (1234 on the pipe chart:
// "1234_Tube.jpg").
QString chartPictureName(uint32_t id, ChartKind kind);

// A pixel of the saved picture: (r, g, b) becomes (255 - b, 255 - g, 255 - r).
ChartColour pictureColour(ChartColour rgb);
