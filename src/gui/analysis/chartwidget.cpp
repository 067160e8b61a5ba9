// SPDX-License-Identifier: MIT
#include "analysis/chartwidget.h"

#include "kit/gradient.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Keeps the chart as a finished picture and redraws it when size, zoom or scroll position changes.
// updateScrollRanges() is the long path, taken by setZoom() and a resize: it places the bars, sets
// their ranges and ends in renderChart(). A moved scroll bar, also one moved by a drag, needs
// renderChart() alone. Layout and scale are not stored but worked out from the data, the zoom and
// the bars' values, so drawing and mouse readout agree. The axis methods draw into the plot image
// as well as their own strips, so their order against the series decides what covers what.
QColor toColour(ChartColour c) {
    return QColor::fromRgb(QRgb(c));
}

// The width is a separate argument so that an axis can draw its emphasised lines wider than its
// pen says. drawSeries() tests for the NoPen result to skip outlines and lines.
QPen toPen(const ChartPen& p, int width) {
    if (p.style == LineStyle::None) return QPen(Qt::NoPen);
    QPen pen(toColour(p.colour), width, p.style == LineStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void fillGradient(QPainter& painter, const QRect& rect, const ChartGradient& g) {
    std::array<QColor, 6> stops;
    for (size_t i = 0; i < stops.size(); ++i)
        stops[i] = toColour(g.stops[i]);
    fillBackground(painter, rect, stops, g.colours, g.horizontal);
}

// The charts' text face: Tahoma 9 (the platform's nearest where it is missing).
QFont chartFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    return f;
}

// An image of `size` (kept when the size is the same: a paint allocates nothing).
void fitImage(QImage& image, const QSize& size) {
    // A size without area gives a null image, hence the isNull() tests before painters are opened.
    // A new image has undefined pixels and a kept one the previous drawing, so each has to be
    // painted over completely.
    if (image.size() != size) image = QImage(size, QImage::Format_RGB32);
}

} // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chartWidget"));
    // Qt no longer clears the background, so paintEvent() has to cover the whole control.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive without a pressed button too, which keeps the readout following the
    // pointer.
    setMouseTracking(true);
    setFont(chartFont());
    // The bars do not exist yet; resizeEvent(), which uses them, is delivered only later, when the
    // widget is shown.
    resize(600, 400);

    hBar_ = new QScrollBar(Qt::Horizontal, this);
    hBar_->setObjectName(QStringLiteral("horizontalBar"));
    vBar_ = new QScrollBar(Qt::Vertical, this);
    vBar_->setObjectName(QStringLiteral("verticalBar"));
    auto scrolled = [this] {
        // updateScrollRanges() changes ranges and values itself; without this test each change
        // would render the chart with half-set bars.
        if (rendering_) return;
        renderChart();
        update();
    };
    connect(hBar_, &QScrollBar::valueChanged, this, scrolled);
    connect(vBar_, &QScrollBar::valueChanged, this, scrolled);
    updateScrollRanges();
}

void ChartWidget::setZoom(int zoomX, int zoomY) {
    zoomX_ = std::clamp(zoomX, MinChartZoom, MaxChartZoom);
    zoomY_ = std::clamp(zoomY, MinChartZoom, MaxChartZoom);
    updateScrollRanges();
}

ChartLayout ChartWidget::layout() const {
    // The thickness comes from the size hint, as in placeScrollBars(), because a hidden or not yet
    // placed bar has no useful width. A bar that is switched off takes no room.
    return chartLayout(size(), data_, data_.scrollY ? vBar_->sizeHint().width() : 0,
                       data_.scrollX ? hBar_->sizeHint().height() : 0);
}

ChartScale ChartWidget::scale() const {
    return chartScale(data_, layout().plot.size(), zoomX_, zoomY_, hBar_->value(), vBar_->value());
}

ChartReadout ChartWidget::readoutAt(const QPoint& pos) const {
    // Control pixels become plot pixels: with a left margin of 40, x = 100 is passed as 60. Left
    // of or above the plot the result is negative and is passed on as it is.
    return chartReadout(data_, scale(), pos.x() - data_.marginLeft, pos.y() - data_.marginTop);
}

// In a 600 x 400 control with a border of 1 and bars 16 thick, the horizontal bar starts at (1,
// 383) and is 582 wide; the vertical one starts at (583, 1) and is 382 high. The corner between
// them stays free.
void ChartWidget::placeScrollBars() {
    const int b = data_.borderWidth;
    const int sh = data_.scrollX ? hBar_->sizeHint().height() : 0;
    const int sv = data_.scrollY ? vBar_->sizeHint().width() : 0;
    hBar_->setGeometry(b, height() - b - sh, std::max(width() - 2 * b - sv, 0), sh);
    vBar_->setGeometry(width() - b - sv, b, sv, std::max(height() - 2 * b - sh, 0));
    hBar_->setVisible(data_.scrollX);
    vBar_->setVisible(data_.scrollY);
}

void ChartWidget::updateScrollRanges() {
    placeScrollBars();
    const ChartLayout lay = layout();
    // The bars' old values go in here, but only the plot size and the value range are used;
    // renderChart() computes the scale again once the new positions are set.
    const ChartScale sc =
        chartScale(data_, lay.plot.size(), zoomX_, zoomY_, hBar_->value(), vBar_->value());
    const ScrollRange h = horizontalScrollRange(sc.plotWidth, zoomX_);
    const ScrollRange v = verticalScrollRange(sc.plotHeight, zoomY_, sc.range);
    rendering_ = true;
    // The range goes first because setValue() clamps to the range in force.
    hBar_->setRange(h.minimum, h.maximum);
    hBar_->setValue(h.position);
    hBar_->setPageStep(std::max(sc.plotWidth, 1));
    vBar_->setRange(v.minimum, v.maximum);
    vBar_->setValue(v.position);
    vBar_->setPageStep(std::max(sc.plotHeight, 1));
    rendering_ = false;
    renderChart();
    update();
}

void ChartWidget::renderChart() {
    const ChartLayout lay = layout();
    const ChartScale sc = scale();
    fitImage(plot_, lay.plot.size());
    fitImage(title_, lay.title.size());
    fitImage(leftAxis_, lay.leftAxis.size());
    fitImage(bottomAxis_, lay.bottomAxis.size());
    fitImage(picture_, size());

    if (!plot_.isNull()) {
        QPainter p(&plot_);
        fillGradient(p, plot_.rect(), data_.background);
    }
    if (!title_.isNull()) {
        QPainter p(&title_);
        fillGradient(p, title_.rect(), data_.titleGradient);
        p.setFont(font());
        p.setPen(toColour(data_.titleColour));
        p.drawText(title_.rect(), Qt::AlignCenter, data_.title);
    }

    auto drawAllSeries = [&] {
        for (const ChartSeries& s : data_.series)
            drawSeries(s, sc);
    };
    // The backgrounds are already painted. With firstSeries set, the grid lines run over the
    // series; otherwise the series cover the grid.
    if (data_.firstSeries) {
        drawAllSeries();
        drawValueAxis(lay, sc);
        drawCategoryAxis(lay, sc);
    } else {
        drawValueAxis(lay, sc);
        drawCategoryAxis(lay, sc);
        drawAllSeries();
    }

    if (picture_.isNull()) return;
    picture_.fill(Qt::black); // under the scroll bars
    QPainter p(&picture_);
    p.drawImage(lay.plot.topLeft(), plot_);
    p.drawImage(lay.title.topLeft(), title_);
    p.drawImage(lay.leftAxis.topLeft(), leftAxis_);
    p.drawImage(lay.bottomAxis.topLeft(), bottomAxis_);
    // The frame comes last so that no strip covers it.
    drawFrame(p, picture_.rect(), toColour(data_.borderColour), data_.borderWidth);
}

void ChartWidget::drawValueAxis(const ChartLayout& lay, const ChartScale& sc) {
    const QVector<ValueGridLine> lines = valueGrid(data_, sc);
    const ChartAxis& axis = data_.left;
    if (!plot_.isNull()) {
        QPainter p(&plot_);
        for (const ValueGridLine& g : lines) {
            if (g.y < -2 || g.y > sc.plotHeight + 2) continue;
            p.setPen(g.zero     ? toPen(axis.pen, 3)
                     : g.dotted ? toPen(axis.dotPen, axis.dotPen.width)
                                : toPen(axis.pen, axis.pen.width));
            p.drawLine(0, g.y, sc.plotWidth - 1, g.y);
        }
    }
    if (leftAxis_.isNull()) return;
    QPainter p(&leftAxis_);
    fillGradient(p, leftAxis_.rect(), axis.gradient);
    p.setFont(font());
    p.setPen(toColour(axis.fontColour));
    const QFontMetrics fm = p.fontMetrics();
    const int h = fm.height();
    const int w = lay.leftAxis.width();
    for (const ValueGridLine& g : lines) {
        // Labels are centred on their line and stay while a part can show: with h = 14 and y = -5
        // the text box spans -12 to 2.
        if (g.y < -h || g.y > sc.plotHeight + h) continue;
        p.drawText(QRect(0, g.y - h / 2, w - 5, h), Qt::AlignRight | Qt::AlignVCenter, g.text);
    }
    // The caption reads from bottom to top, its top edge two pixels from the left.
    const int tw = fm.horizontalAdvance(axis.title);
    p.save();
    // After the turn, text advances upwards from this point. With a strip 300 high and a caption
    // 60 long it starts at y = 180 and ends at 120, which centres it.
    p.translate(2, (lay.leftAxis.height() + tw) / 2);
    p.rotate(-90);
    p.drawText(0, fm.ascent(), axis.title);
    p.restore();
}

void ChartWidget::drawCategoryAxis(const ChartLayout& lay, const ChartScale& sc) {
    const ChartAxis& axis = data_.bottom;
    if (!bottomAxis_.isNull()) {
        QPainter p(&bottomAxis_);
        fillGradient(p, bottomAxis_.rect(), axis.gradient);
    }
    // The strip's gradient is painted before this exit, so no old labels remain when the lead
    // series is off.
    if (!data_.leadXSeries().enabled) return;
    const QVector<CategoryTick> ticks = categoryTicks(data_, sc);
    if (!plot_.isNull()) {
        QPainter p(&plot_);
        const QPen thin = toPen(axis.pen, axis.pen.width), thick = toPen(axis.pen, 3);
        for (const CategoryTick& t : ticks) {
            if (t.x < -2 || t.x > sc.plotWidth + 2) continue;
            p.setPen(t.thick ? thick : thin);
            p.drawLine(t.x, 0, t.x, sc.plotHeight - 1);
        }
    }
    if (bottomAxis_.isNull()) return;
    QPainter p(&bottomAxis_);
    p.setFont(font());
    p.setPen(toColour(axis.fontColour));
    const QFontMetrics fm = p.fontMetrics();
    // Plot pixels to strip pixels: the strip starts at the frame, the plot
    // at the left margin.
    const int dx = lay.plot.left() - lay.bottomAxis.left();
    const int stripWidth = bottomAxis_.width();
    for (const CategoryTick& t : ticks) {
        if (!t.labelled) continue;
        const int x = t.labelX + dx;
        const int tw = fm.horizontalAdvance(t.text);
        if (x + tw < 0 || x - tw > stripWidth) continue;
        // drawText() takes the baseline here, so adding the ascent puts the top of the text 5
        // pixels below the strip's top.
        p.drawText(x - tw / 2, 5 + fm.ascent(), t.text);
    }
    const int cw = fm.horizontalAdvance(axis.title);
    p.drawText((stripWidth - cw) / 2, bottomAxis_.height() - 5 - fm.descent(), axis.title);
}

void ChartWidget::drawSeries(const ChartSeries& s, const ChartScale& sc) {
    if (!s.enabled || plot_.isNull()) return;
    const SeriesShape shape = seriesShape(s, sc);
    QPainter p(&plot_);
    // Boxes are cut 4 pixels outside the plot, so the outline of a bar that runs past the edge
    // does not appear as a false side along the border.
    const QRect visible = plot_.rect().adjusted(-4, -4, 4, 4);
    const QPen pen = toPen(s.pen, s.pen.width);
    const bool filled = s.brush.style != FillStyle::None;
    const QColor brush = toColour(s.brush.colour);
    // Zoomed out, several bars fall on the same pixels: each is drawn once.
    QRect last;
    for (const QRect& box : shape.boxes) {
        if (!box.intersects(visible)) continue;
        const QRect r = box.intersected(visible);
        // Only the box drawn just before is compared, which is enough when equal boxes follow one
        // another.
        if (r == last) continue;
        last = r;
        if (filled) p.fillRect(r, brush);
        if (s.kind == SeriesKind::Bars && pen.style() != Qt::NoPen) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
    }
    // A line needs two points. It is drawn after the boxes and so lies over their fill.
    if (shape.vertices.size() > 1 && pen.style() != Qt::NoPen) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(shape.vertices.constData(), int(shape.vertices.size()));
    }
}

void ChartWidget::paintEvent(QPaintEvent*) {
    // Catches a paint whose size no render has matched yet; otherwise the stored picture is copied
    // as it is.
    if (picture_.size() != size()) renderChart();
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void ChartWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // This also puts the scroll positions back to their start.
    updateScrollRanges();
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
    // The base class leaves the event unaccepted, so a right click goes on to the parent and
    // changes no cursor.
    if (event->button() == Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    lastMouse_ = event->position().toPoint();
    if (data_.scrollX && data_.scrollY)
        setCursor(Qt::SizeAllCursor);
    else if (data_.scrollX)
        setCursor(Qt::SizeHorCursor);
    else if (data_.scrollY)
        setCursor(Qt::SizeVerCursor);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Equality, not a bit test: with a second button held down nothing scrolls.
    if (event->buttons() == Qt::LeftButton) {
        if (data_.scrollX && pos.x() != lastMouse_.x()) {
            // Moving 10 pixels to the right lowers the value by 10, so the chart follows the
            // pointer. The new value renders through the bar's signal.
            hBar_->setValue(hBar_->value() - (pos.x() - lastMouse_.x()));
            // Updated even when the bar is at its end, so turning back scrolls at once.
            lastMouse_.setX(pos.x());
        }
        if (data_.scrollY && pos.y() != lastMouse_.y()) {
            vBar_->setValue(vBar_->value() - (pos.y() - lastMouse_.y()));
            lastMouse_.setY(pos.y());
        }
    }
    // Sent after the scrolling, because readoutAt() reads the bars' current values.
    emit readoutChanged(readoutAt(pos));
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    setCursor(Qt::ArrowCursor);
}
