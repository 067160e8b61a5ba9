// SPDX-License-Identifier: MIT
#include "analysis/chartscale.h"

#include "analysis/numfmt.h"

#include <algorithm>
#include <cmath>

namespace {

// A pixel coordinate from a computed position, halves to even; far-off
// positions (extreme zoom) are clamped so that they stay integers.
int toPixel(double v) {
    // std::clamp passes NaN through and converting NaN to int is undefined, so it becomes pixel 0
    // here; the limit of 1e9 leaves room in an int for the half sizes and scroll offsets added
    // later.
    if (std::isnan(v)) return 0;
    return int(std::clamp(roundHalfEven(v), -1.0e9, 1.0e9));
}

// A whole number of a value that may be out of 64-bit range.
QString wholeText(double v) {
    // Infinity and NaN must not reach the qint64 cast below, which is undefined for them.
    if (!std::isfinite(v)) return formatWidthDecimals(v, 0, 0);
    if (std::fabs(v) < 1.0e15) return QString::number(qint64(v));
    return QString::number(v, 'f', 0);
}

// Hours run on past 24. The sign comes from the truncated value, so -0.5 gives "0:00:00" without a
// minus, and -3725.9 gives "-1:02:05". Without seconds the rest is cut, not rounded: 3599 gives
// "0:59".
QString clock(double seconds, bool withSeconds) {
    if (!std::isfinite(seconds)) return QString();
    const double t = std::trunc(std::clamp(seconds, -1.0e15, 1.0e15));
    const qint64 total = qint64(std::fabs(t));
    QString text = t < 0 ? QStringLiteral("-") : QString();
    text += QString::number(total / 3600) + QLatin1Char(':') +
            QStringLiteral("%1").arg(total / 60 % 60, 2, 10, QLatin1Char('0'));
    if (withSeconds)
        text += QLatin1Char(':') + QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
    return text;
}

} // namespace

ChartLayout chartLayout(const QSize& size, const ChartData& c, int vScrollWidth,
                        int hScrollHeight) {
    const int w = size.width(), h = size.height(), b = c.borderWidth;
    auto nonNegative = [](int v) { return std::max(v, 0); };
    ChartLayout l;
    // The left margin counts from the control's edge and already holds the left border, so the
    // border is taken off once: width 400, margins 50 and 20, border 2 and a bar of 16 leave 312.
    const int plotW = nonNegative(w - c.marginLeft - c.marginRight - b - vScrollWidth);
    const int plotH = nonNegative(h - c.marginTop - c.marginBottom - b - hScrollHeight);
    l.plot = QRect(c.marginLeft, c.marginTop, plotW, plotH);
    l.title = QRect(b, b, nonNegative(w - c.marginRight - 2 * b - vScrollWidth),
                    nonNegative(c.marginTop - b));
    l.leftAxis = QRect(b, c.marginTop, nonNegative(c.marginLeft - b), plotH);
    l.bottomAxis = QRect(b, plotH + c.marginTop, nonNegative(w - c.marginRight - 2 * b),
                         nonNegative(c.marginBottom));
    const int half = b / 2;
    l.frame = QRect(half, half, nonNegative(w - 2 * half), nonNegative(h - 2 * half));
    return l;
}

// Both extremes start at 0, so a series wholly below 0 also ends with hi = 1: values -4 to -2 give
// 1.1 and -4.4. The maximum is thus positive even for no categories, and NaN values drop out
// because both comparisons fail.
ValueRange valueRange(const ChartSeries& leadY, int categories) {
    double hi = 0.0, lo = 0.0;
    for (int i = 0; i < categories; ++i) {
        const double v = leadY.y(i);
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    if (hi == 0.0) hi = 1.0;
    return ValueRange{hi * 1.1, lo * 1.1};
}

int ChartScale::xPixel(double i) const {
    // Only the scaled position is rounded; the offsets are whole pixels, so scrolling shifts all
    // points equally and never changes the gaps between them.
    return toPixel(i * kx) + halfWidth - scrollX;
}

int ChartScale::yPixel(double v) const {
    // Pixels grow downwards, so the value is subtracted.
    return plotHeight + scrollY - toPixel(v * ky) - halfHeight;
}

double ChartScale::pixelToX(double px) const {
    return kx == 0.0 ? 0.0 : (px + scrollX - halfWidth) / kx;
}

double ChartScale::pixelToY(double py) const {
    return ky == 0.0 ? 0.0 : (plotHeight + scrollY - py - halfHeight) / ky;
}

ChartScale chartScale(const ChartData& chart, const QSize& plotSize, int zoomX, int zoomY,
                      int hScrollPos, int vScrollPos) {
    ChartScale s;
    s.plotWidth = std::max(plotSize.width(), 0);
    s.plotHeight = std::max(plotSize.height(), 0);
    s.categories = chart.leadXSeries().extent();
    s.range = valueRange(chart.leadYSeries(), s.categories);
    // Going through double first avoids integer division and overflow. At zoom 1 the categories
    // exactly fill the plot; 600 pixels, zoom 2 and 40 categories give 30 pixels each.
    s.kx = double(zoomX) * s.plotWidth / s.categories;
    double span = s.range.max - s.range.min;
    if (span == 0.0) span = 1.0;
    s.ky = double(zoomY) * s.plotHeight / span;
    s.halfWidth = s.plotWidth / 2;
    s.halfHeight = s.plotHeight / 2;
    s.scrollX = hScrollPos;
    // The sign is turned because yPixel adds scrollY: a bar position of -95 moves the picture 95
    // pixels down.
    s.scrollY = -vScrollPos;
    return s;
}

ScrollRange horizontalScrollRange(int plotWidth, int zoomX) {
    ScrollRange r;
    // Starting at half the width cancels the halfWidth that xPixel adds, which puts category 0 at
    // pixel 0.
    r.minimum = r.position = plotWidth / 2;
    r.maximum = plotWidth * zoomX;
    if (r.maximum <= r.minimum) r.maximum = r.minimum + 100;
    return r;
}

ScrollRange verticalScrollRange(int plotHeight, int zoomY, const ValueRange& range) {
    ScrollRange r;
    const int half = plotHeight / 2;
    const int extent = plotHeight * zoomY;
    if (range.min >= 0.0) {
        r.minimum = -extent;
        // For height 200 the position is -95, so scrollY is 95 and yPixel(0) is 200 + 95 - 100 =
        // 195.
        r.maximum = r.position = 5 - half;
    } else {
        // The range is symmetric about 0, where yPixel(0) is the middle: height 200 at zoom 3
        // gives -500 to 500.
        r.minimum = half - extent;
        r.maximum = -r.minimum;
        r.position = 0;
    }
    if (r.minimum >= r.maximum) r.maximum = r.minimum + 100;
    return r;
}

double valueGridStep(double resolution, double ky) {
    // The negated comparisons also reject NaN. With a ky of 0 the search below would never reach
    // 60 pixels and never end.
    if (!(resolution > 0.0) || !(ky > 0.0) || !std::isfinite(resolution) || !std::isfinite(ky))
        return 0.0;
    double s = resolution;
    for (;;) {
        // With resolution 0.1 and ky 50 the candidates 0.1, 0.2, 0.5 and 1 span 5, 10, 25 and 50
        // pixels; 2 spans 100 and is returned.
        for (int m : {1, 2, 5})
            if (s * m * ky >= 60.0) return s * m;
        s *= 10.0;
    }
}

QString valueText(double value) {
    if (!std::isfinite(value)) return formatWidthDecimals(value, 6, 3);
    // Rounding comes before the whole-number test, so 1.9996 becomes 2000 thousandths and prints
    // as "2".
    const double thousandths = roundHalfEven(value * 1000.0);
    if (std::fmod(thousandths, 1000.0) == 0.0) return wholeText(thousandths / 1000.0);
    QString text = formatWidthDecimals(value, 6, 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

QString clockText(double seconds) {
    return clock(seconds, true);
}

QVector<ValueGridLine> valueGrid(const ChartData& chart, const ChartScale& scale) {
    QVector<ValueGridLine> lines;
    ValueGridLine zero;
    zero.y = scale.yPixel(0.0);
    zero.zero = true;
    zero.text = QStringLiteral("0");
    lines.append(zero);

    const double step = valueGridStep(chart.resolutionY, scale.ky);
    if (step == 0.0) return lines;
    // The step spans at least 60 pixels, so with a scale from chartScale this bound keeps each
    // direction to about zoomY * plotHeight / 30 lines.
    const double limit = 2.0 * scale.range.max;
    for (int sign : {1, -1}) {
        for (int j = 1;; ++j) {
            // Multiplying by j instead of adding the step repeatedly keeps rounding errors from
            // building up.
            const double v = sign * j * step;
            if (std::fabs(v) >= limit) break;
            ValueGridLine line;
            line.value = v;
            line.y = scale.yPixel(v);
            // This is the same test as in valueText, so solid lines carry whole labels: 2.5 leaves
            // 500 and is dotted, 3 leaves 0.
            line.dotted = std::fmod(roundHalfEven(v * 1000.0), 1000.0) != 0.0;
            line.text = valueText(v);
            lines.append(line);
        }
    }
    return lines;
}

// The thresholds keep labels more than 40 pixels apart while kx is above 0.1: kx 30 gives step 2,
// or 60 pixels. Below that the step stays at 1000 and the gap shrinks.
int categoryLabelStep(double kx) {
    if (kx > 50) return 1;
    if (kx > 20) return 2;
    if (kx > 10) return 5;
    if (kx > 5) return 10;
    if (kx > 2) return 20;
    if (kx > 1) return 50;
    if (kx > 0.5) return 100;
    if (kx > 0.2) return 200;
    if (kx > 0.1) return 500;
    return 1000;
}

QString categoryText(const ChartData& chart, int i) {
    const ChartSeries& lead = chart.leadXSeries();
    const double value = lead.x(i) * chart.labelScaleX;
    switch (chart.bottom.mode) {
    case AxisMode::Integer:
        return wholeText(std::trunc(value));
    case AxisMode::Real:
        return valueText(value);
    case AxisMode::Label:
        return lead.label(i);
    case AxisMode::Clock:
        return clockText(value);
    }
    return QString();
}

QVector<CategoryTick> categoryTicks(const ChartData& chart, const ChartScale& scale) {
    QVector<CategoryTick> ticks;
    const ChartSeries& lead = chart.leadXSeries();
    if (!lead.enabled || scale.kx == 0.0) return ticks;
    const int step = categoryLabelStep(scale.kx);
    // Half of one category, not of the label step; it is 0 for kx below 2, and labels then sit on
    // their lines.
    const int shift = chart.bottom.midText ? int(std::trunc(scale.kx / 2.0)) : 0;
    const int n = scale.categories;
    for (int i = 0; i <= n; i += step) {
        CategoryTick t;
        t.index = i;
        t.x = scale.xPixel(i);
        t.thick = i == 0;
        t.labelX = t.x + shift;
        // A shifted label belongs to the space right of its line, and the closing line at n has
        // none. Shifted labels are also left out where the scaled x is 0.
        t.labelled = !(shift != 0 && (i == n || lead.x(i) * chart.labelScaleX == 0.0));
        if (t.labelled) t.text = categoryText(chart, i);
        ticks.append(t);
    }
    return ticks;
}

SeriesShape seriesShape(const ChartSeries& s, const ChartScale& sc) {
    SeriesShape shape;
    if (!s.enabled) return shape;
    // Values below 0 lie under the zero line, so the corners are sorted first; swapped ones would
    // give an invalid QRect.
    auto box = [](int x1, int y1, int x2, int y2) {
        return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                     QPoint(std::max(x1, x2), std::max(y1, y2)));
    };
    const int y0 = sc.yPixel(0.0);
    switch (s.kind) {
    case SeriesKind::Line:
        // The end point at index count is included, so the series must supply y(count), as it must
        // for Steps; Bars stop at count - 1.
        for (int i = 0; i <= s.count; ++i)
            shape.vertices.append(QPoint(sc.xPixel(i), sc.yPixel(s.y(i))));
        break;
    case SeriesKind::Steps: {
        const bool filled = s.fillSteps && s.brush.style != FillStyle::None;
        shape.vertices.append(QPoint(sc.xPixel(0), sc.yPixel(s.y(0))));
        for (int i = 1; i <= s.count; ++i) {
            const int x = sc.xPixel(i);
            const int yPrev = sc.yPixel(s.y(i - 1));
            // Each step runs level at the old value to the new x, then jumps, making 2 * count + 1
            // vertices in all.
            shape.vertices.append(QPoint(x, yPrev));
            shape.vertices.append(QPoint(x, sc.yPixel(s.y(i))));
            if (filled) shape.boxes.append(box(sc.xPixel(i - 1), yPrev, x, y0));
        }
        break;
    }
    case SeriesKind::Bars:
        for (int i = 0; i < s.count; ++i)
            shape.boxes.append(box(sc.xPixel(i), y0, sc.xPixel(i + 1), sc.yPixel(s.y(i))));
        break;
    }
    return shape;
}

std::optional<int> pointIndexAt(const ChartData& chart, const ChartScale& scale, double px) {
    const double pos = roundHalfEven(scale.pixelToX(px));
    // Testing before the cast keeps NaN and huge positions out of int. Rounding has already
    // happened, so -0.4 still finds point 0.
    if (!(pos >= 0.0) || pos > chart.leadXSeries().count) return std::nullopt;
    return int(pos);
}

ChartReadout chartReadout(const ChartData& chart, const ChartScale& scale, double px, double py) {
    ChartReadout r;
    r.index = pointIndexAt(chart, scale, px);
    QString value;
    if (r.index) {
        const int i = *r.index;
        r.indexText = QString::number(i);
        const ChartSeries& lead = chart.leadXSeries();
        switch (chart.bottom.mode) {
        case AxisMode::Integer:
            value = wholeText(roundHalfEven(lead.x(i)));
            break;
        case AxisMode::Real:
            value = formatWidthDecimals(lead.x(i) * chart.labelScaleX, 6, 3);
            break;
        case AxisMode::Label:
            value = lead.label(i);
            break;
        case AxisMode::Clock:
            // Taken from the cursor position itself, not from the point's x, so the time also
            // changes between points.
            value = clock(scale.pixelToX(px), false);
            break;
        }
    }
    r.text = QLatin1Char('[') + value + QStringLiteral("]:[") +
             formatWidthDecimals(scale.pixelToY(py), 6, 3) + QLatin1Char(']');
    return r;
}

int steppedZoom(int zoom, int delta) {
    return std::clamp(zoom + delta, MinChartZoom, MaxChartZoom);
}

QStringList chartStatusTexts(const ChartScale& scale, int zoomX, int zoomY,
                             const QSize& chartSize) {
    // The order is the panel order, with Y before X in the zoom text and in the scale factors.
    return {
        QStringLiteral("Scale Y") + formatWidthDecimals(zoomY, 2, 0) + QStringLiteral("  :  X") +
            formatWidthDecimals(zoomX, 2, 0),
        QStringLiteral("Size  X:") + QString::number(chartSize.width()) + QStringLiteral("  Y:") +
            QString::number(chartSize.height()),
        QStringLiteral("Offset X ") + formatWidthDecimals(scale.scrollX, 10, 3),
        QStringLiteral("Offset Y ") + formatWidthDecimals(scale.scrollY, 10, 3),
        QStringLiteral("Count X  ") + QString::number(scale.categories),
        QStringLiteral(" Y ") + formatWidthDecimals(scale.ky, 10, 3),
        QStringLiteral(" X ") + formatWidthDecimals(scale.kx, 10, 3),
    };
}
