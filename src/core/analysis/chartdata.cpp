// SPDX-License-Identifier: MIT
#include "analysis/chartdata.h"

#include "database/indicatorrecord.h"

#include <QJsonArray>
#include <algorithm>

namespace {

const QString NoDataTitle = QStringLiteral("Графические данные отсутствуют!  ДЗМ № ");
const QString SpeedTitle = QStringLiteral("График скорости коррозии.  ДЗМ № ");
const QString ElementsTitle = QStringLiteral("График убывания элементов индикации.  ДЗМ № ");
const QString PipeTitle = QStringLiteral("График изменения состояния трубы.  ДЗМ № ");
const QString SpeedLeft = QStringLiteral("Скорость коррозии  мм /  год ");
const QString ElementsLeft = QStringLiteral("Элементы индикации");
const QString PipeLeft = QStringLiteral("Толщина, мм ");
const QString YearsBottom = QStringLiteral("Время, лет");
const QString DaysBottom = QStringLiteral("Время, дни");
const QString OutOfRange =
    QStringLiteral("Даты элементов индикации ДЗМ № %1 не умещаются на графике: "
                   "график не построен.");

// Category label factor that turns days into years.
constexpr double DaysToYears = 0.0027397;

ChartGradient gradient3(ChartColour a, ChartColour b, ChartColour c) {
    ChartGradient g;
    g.colours = 3;
    g.stops = {a, b, c, 0, 0, 0};
    g.horizontal = false;
    return g;
}

// Settings every drawn chart shares.
void setCommon(ChartData& chart) {
    chart.leadX = 1;
    chart.leadY = 1;
    chart.left.pen.width = 1;
    chart.bottom.pen.width = 1;
}

// The staircase of the speed and elements charts: yellow, three pixels, no fill.
void setYellowSteps(ChartSeries& s) {
    s.enabled = true;
    s.kind = SeriesKind::Steps;
    s.pen = ChartPen{chartcolour::Yellow, 3, LineStyle::Solid};
    s.brush.style = FillStyle::None;
}

// Days or years on the category axis, by the time of the last date.
void setTimeAxis(ChartData& chart, double lastTime, double yearsResolution) {
    if (lastTime > 1.0) {
        chart.bottom.title = YearsBottom;
        chart.labelScaleX = DaysToYears;
        chart.resolutionX = yearsResolution;
        chart.bottom.mode = AxisMode::Real;
    } else {
        chart.bottom.title = DaysBottom;
        chart.labelScaleX = 1.0;
        chart.resolutionX = 1.0;
        chart.bottom.mode = AxisMode::Integer;
    }
}

void fillNoData(ChartData& chart, const QString& idText) {
    chart.title = NoDataTitle + idText;
    ChartSeries& s = chart.series[0];
    s.clearPoints();
    s.setPoint(0, 0.0, 1.0);
    s.setPoint(1, 1.0, 1.0);
    s.count = 1;
    chart.leadX = 1;
    chart.leadY = 1;
}

// The elements and pipe charts have a point per day of the record, up to
// `count`: they do not fit when the last date is before the initialisation
// date or too far after it.
bool daysFit(const RecordFigures& f, int64_t count) {
    return f.chartDays[size_t(f.lastDated)] >= 0 && count <= ChartSeries::MaxCount;
}

bool fillSpeed(ChartData& chart, const RecordFigures& f, double, const QString& titleEnd) {
    chart.background = gradient3(chartcolour::Red, chartcolour::Black, chartcolour::Green);
    setCommon(chart);
    chart.firstSeries = false;
    chart.bottom.mode = AxisMode::Integer;
    chart.bottom.midText = true;
    chart.resolutionY = 0.01;
    chart.resolutionX = 1.0;
    chart.labelScaleX = 1.0;
    chart.title = SpeedTitle + titleEnd;
    chart.left.title = SpeedLeft;
    chart.bottom.title = ElementsLeft;

    // One step per element, labelled with its number; the last point repeats
    // the last element so that its step has a right edge.
    const int last = f.lastDated;
    ChartSeries& steps = chart.series[0];
    setYellowSteps(steps);
    steps.clearPoints();
    for (int i = 0; i < last; ++i)
        steps.setPoint(i, i + 1, f.elementRates[size_t(i + 1)] / 1000.0);
    steps.setPoint(last, last + 1, f.elementRates[size_t(last)] / 1000.0);
    steps.count = last;

    // The mean rate across the whole width.
    ChartSeries& mean = chart.series[1];
    mean.enabled = true;
    mean.kind = SeriesKind::Line;
    mean.pen.colour = chartcolour::Lime;
    mean.pen.width = 2;
    mean.clearPoints();
    for (int i = 0; i <= last; ++i)
        mean.setPoint(i, i + 1, f.meanRate);
    mean.count = last;
    return true;
}

// The step function of the elements and pipe charts: after the date of
// dated index k, value(k) holds up to the day of the next dated index, which
// writes the shared day again; after the last date it holds up to
// count + 1. The first step reaches back to day 0. Dates that go backwards
// fill nothing; an empty date below the last one (a hole) is skipped.
template <typename Value>
void fillDays(ChartSeries& s, const RecordFigures& f, int count, Value value) {
    const int last = f.lastDated;
    const int end = count + 1;
    bool first = true;
    for (int k = 0; k <= last; ++k) {
        if (f.dates[size_t(k)].isEmpty()) continue;
        int next = k + 1;
        while (next <= last && f.dates[size_t(next)].isEmpty())
            ++next;
        int64_t to = end;
        if (next <= last) {
            if (f.chartDays[size_t(next)] == f.chartDays[size_t(k)]) continue;
            to = std::min<int64_t>(f.chartDays[size_t(next)], end);
        }
        const int64_t from = first ? 0 : f.chartDays[size_t(k)];
        first = false;
        const double y = value(k);
        for (int64_t d = std::max<int64_t>(from, 0); d <= to; ++d)
            s.setPoint(int(d), double(d), y);
    }
}

bool fillElements(ChartData& chart, const RecordFigures& f, double, const QString& titleEnd) {
    const int64_t lastDay = f.chartDays[size_t(f.lastDated)];
    if (!daysFit(f, lastDay)) return false;
    chart.background = gradient3(chartcolour::Green, chartcolour::Black, chartcolour::Red);
    setCommon(chart);
    chart.firstSeries = false;
    chart.bottom.midText = false;
    chart.resolutionY = 1.0;
    chart.title = ElementsTitle + titleEnd;
    chart.left.title = ElementsLeft;
    setTimeAxis(chart, f.chartTimes[size_t(f.lastDated)], 0.1);

    ChartSeries& s = chart.series[0];
    setYellowSteps(s);
    chart.series[1].enabled = false;

    const int count = f.chartDays[size_t(f.lastDated)];
    s.clearPoints();
    s.count = count;
    const int n = f.elementCount;
    fillDays(s, f, count, [n](int k) { return double(n - 1 - k); });
    return true;
}

bool fillPipe(ChartData& chart, const RecordFigures& f, double wallThickness,
              const QString& titleEnd) {
    const int64_t lastDay = f.chartDays[size_t(f.lastDated)];
    if (!daysFit(f, lastDay + 1)) return false;
    ChartSeries& s = chart.series[0];
    s.enabled = true;
    s.kind = SeriesKind::Bars;
    s.brush = ChartBrush{chartcolour::Blue, FillStyle::Solid};
    s.pen = ChartPen{chartcolour::Yellow, 1, LineStyle::None};
    chart.firstSeries = true;
    chart.background = gradient3(chartcolour::Green, chartcolour::Black, chartcolour::Red);
    chart.series[1].enabled = false;
    setCommon(chart);
    chart.bottom.midText = false;
    chart.title = PipeTitle + titleEnd;
    chart.left.title = PipeLeft;
    setTimeAxis(chart, f.chartTimes[size_t(f.lastDated)], 0.01);

    const int count = f.chartDays[size_t(f.lastDated)] + 1;
    s.clearPoints();
    s.count = count;
    // Elements deeper than the wall (a thin wall entered, or a damaged
    // thickness step of 65 mm) leave no wall, not a negative one.
    fillDays(s, f, count, [&f, wallThickness](int k) {
        return std::max(0.0, wallThickness - f.depth[size_t(k)]);
    });
    return true;
}

// The kinds, in the order of the enumeration. A new kind is one entry here
// (with its enumerator and ChartKindCount one more).
constexpr std::array<ChartKindEntry, ChartKindCount> Kinds = {{
    // kind, name, picture suffix, caption, button width and place,
    // needs a wall thickness, fill
    {ChartKind::Speed, "speed", "_Speed", "Скорость", 90, 2, false, fillSpeed},
    {ChartKind::Elements, "elements", "_Cells", "Элементы индикации", 150, 0, false, fillElements},
    {ChartKind::Pipe, "pipe", "_Tube", "Труба", 90, 1, true, fillPipe},
}};

constexpr bool filled(const char* text) {
    return text != nullptr && text[0] != '\0';
}

constexpr bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Every entry is complete and in its place: its kind, a name no other kind
// has, a suffix, a caption, a button of its own place and a fill function.
constexpr bool complete() {
    for (size_t i = 0; i < Kinds.size(); ++i) {
        const ChartKindEntry& k = Kinds[i];
        if (k.kind != ChartKind(i) || !filled(k.name) || !filled(k.pictureSuffix) ||
            !filled(k.caption) || k.buttonWidth <= 0 || k.fill == nullptr)
            return false;
        if (k.buttonPlace < 0 || k.buttonPlace >= ChartKindCount) return false;
        for (size_t j = 0; j < i; ++j)
            if (sameText(Kinds[j].name, k.name) || Kinds[j].buttonPlace == k.buttonPlace)
                return false;
    }
    return true;
}
static_assert(complete(), "an entry of the chart kinds is incomplete or out of place");

} // namespace

const std::array<ChartKindEntry, ChartKindCount>& chartKinds() {
    return Kinds;
}

const ChartKindEntry& chartKindEntry(ChartKind kind) {
    const size_t i = size_t(kind);
    return Kinds[i < Kinds.size() ? i : 0];
}

double ChartSeries::x(int i) const {
    return i >= 0 && i < heldPoints() ? xs_[size_t(i)] : 0.0;
}

double ChartSeries::y(int i) const {
    return i >= 0 && i < heldPoints() ? ys_[size_t(i)] : 0.0;
}

QString ChartSeries::label(int i) const {
    return i >= 0 && i < labels_.size() ? labels_.at(i) : QString();
}

bool ChartSeries::setPoint(int i, double xv, double yv) {
    if (i < 0 || i >= Capacity) return false;
    if (i >= heldPoints()) {
        xs_.resize(size_t(i) + 1, 0.0);
        ys_.resize(size_t(i) + 1, 0.0);
    }
    xs_[size_t(i)] = xv;
    ys_[size_t(i)] = yv;
    return true;
}

bool ChartSeries::setLabel(int i, const QString& text) {
    if (i < 0 || i >= Capacity) return false;
    while (labels_.size() <= i)
        labels_.append(QString());
    labels_[i] = text.left(LabelLength);
    return true;
}

void ChartSeries::clearPoints() {
    xs_.clear();
    ys_.clear();
    labels_.clear();
}

ChartData::ChartData() {
    left.title = QStringLiteral("Координата Y");
    left.gradient.colours = 2;
    left.gradient.stops = {chartcolour::Red, chartcolour::Navy, 0, 0, 0, 0};
    left.gradient.horizontal = true;
    bottom.title = QStringLiteral("Координата Х");
    bottom.gradient = gradient3(chartcolour::Fuchsia, chartcolour::Navy, chartcolour::Black);
    titleGradient = gradient3(chartcolour::Blue, chartcolour::Navy, chartcolour::Black);

    series[0].fillSteps = false;
    for (size_t i = 1; i < series.size(); ++i)
        series[i].enabled = false;
}

ChartSeries& ChartData::seriesNo(int number) {
    return series[size_t(number >= 1 && number <= SeriesCount ? number - 1 : 0)];
}

const ChartSeries& ChartData::seriesNo(int number) const {
    return series[size_t(number >= 1 && number <= SeriesCount ? number - 1 : 0)];
}

ChartKind openingChartKind(ChartKind current, double wallThickness) {
    return chartKindEntry(current).needsWallThickness && !isWallThickness(wallThickness)
               ? ChartKind::Speed
               : current;
}

QString chartTitleDate(const QDate& today) {
    return QStringLiteral("  [") + today.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(']');
}

ChartFill fillChart(ChartData& chart, const FiguresSession& session, double wallThickness,
                    ChartKind kind, const QDate& today) {
    ChartFill result;
    result.kind = kind;
    if (session.outcome == FiguresOutcome::NoInitDate ||
        session.outcome == FiguresOutcome::InvalidSlot)
        return result;

    const RecordFigures& f = session.figures;
    const QString& id = f.texts.idText;
    if (f.noData || f.rateCase != RateCase::Mean) {
        fillNoData(chart, id);
        result.shown = true;
        result.noData = true;
        return result;
    }
    const ChartKindEntry& entry = chartKindEntry(kind);
    if (entry.needsWallThickness && !isWallThickness(wallThickness)) return result;

    if (!entry.fill(chart, f, wallThickness, id + chartTitleDate(today))) {
        fillNoData(chart, id);
        result.shown = true;
        result.noData = true;
        result.warning = OutOfRange.arg(id);
        return result;
    }
    result.shown = true;
    return result;
}

QString chartKindName(ChartKind kind) {
    return QLatin1String(chartKindEntry(kind).name);
}

std::optional<ChartKind> chartKindFromName(const QString& name) {
    for (const ChartKindEntry& k : Kinds)
        if (name == QLatin1String(k.name)) return k.kind;
    return std::nullopt;
}

QStringList chartKindNames() {
    QStringList names;
    for (const ChartKindEntry& k : Kinds)
        names << QLatin1String(k.name);
    return names;
}

QString seriesKindName(SeriesKind kind) {
    switch (kind) {
    case SeriesKind::Line:
        return QStringLiteral("line");
    case SeriesKind::Steps:
        return QStringLiteral("steps");
    case SeriesKind::Bars:
        return QStringLiteral("bars");
    }
    return QString();
}

QString axisModeName(AxisMode mode) {
    switch (mode) {
    case AxisMode::Integer:
        return QStringLiteral("integer");
    case AxisMode::Real:
        return QStringLiteral("real");
    case AxisMode::Label:
        return QStringLiteral("label");
    case AxisMode::Clock:
        return QStringLiteral("clock");
    }
    return QString();
}

QJsonObject chartJson(const ChartData& chart) {
    QJsonObject o;
    o.insert(QStringLiteral("title"), chart.title);
    o.insert(QStringLiteral("left_title"), chart.left.title);
    o.insert(QStringLiteral("bottom_title"), chart.bottom.title);
    o.insert(QStringLiteral("bottom_mode"), axisModeName(chart.bottom.mode));
    o.insert(QStringLiteral("label_scale_x"), chart.labelScaleX);
    o.insert(QStringLiteral("resolution_x"), chart.resolutionX);
    o.insert(QStringLiteral("resolution_y"), chart.resolutionY);
    o.insert(QStringLiteral("mid_text"), chart.bottom.midText);
    o.insert(QStringLiteral("lead_x"), chart.leadX);
    o.insert(QStringLiteral("lead_y"), chart.leadY);
    o.insert(QStringLiteral("first_series"), chart.firstSeries);
    QJsonArray series;
    for (const ChartSeries& s : chart.series) {
        QJsonObject so;
        so.insert(QStringLiteral("enabled"), s.enabled);
        so.insert(QStringLiteral("kind"), seriesKindName(s.kind));
        so.insert(QStringLiteral("count"), s.count);
        // The points the window draws: 0..count for a line or a staircase,
        // 0..count-1 for bars; an index never set reads as (0, 0).
        const int drawn = s.kind == SeriesKind::Bars ? s.count : s.count + 1;
        QJsonArray xs, ys;
        for (int i = 0; i < drawn; ++i) {
            xs.append(s.x(i));
            ys.append(s.y(i));
        }
        so.insert(QStringLiteral("x"), xs);
        so.insert(QStringLiteral("y"), ys);
        series.append(so);
    }
    o.insert(QStringLiteral("series"), series);
    return o;
}

QString chartPictureName(uint32_t id, ChartKind kind) {
    return QString::number(id) + QLatin1String(chartKindEntry(kind).pictureSuffix) +
           QStringLiteral(".jpg");
}

ChartColour pictureColour(ChartColour rgb) {
    const ChartColour r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return ((255 - b) << 16) | ((255 - g) << 8) | (255 - r);
}
