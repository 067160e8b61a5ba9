// SPDX-License-Identifier: MIT
#pragma once
// ChartWidget: the graph window's chart. It draws a ChartData (filled by the
// core) with QPainter into four off-screen images (plot, title strip, value
// axis strip, category axis strip), copies them into one picture of the
// control's size and draws the frame over it; a paint event only copies that
// picture to the screen. The control zooms by whole factors 1..50, scrolls by
// mouse drag or by its two scroll bars and converts the mouse position into
// the cursor readout. All arithmetic comes from analysis/chartscale.h.
//
// Usage:
//     auto* chart = new ChartWidget(window);
//     fillChart(chart->data(), session, wall, kind, today);
//     chart->updateScrollRanges(); // after a fill or a zoom change

#include "analysis/chartdata.h"
#include "analysis/chartscale.h"

#include <QImage>
#include <QWidget>

class QScrollBar;

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget* parent = nullptr);

    // What the chart shows; a change shows after updateScrollRanges() or
    // renderChart().
    ChartData& data() { return data_; }
    const ChartData& data() const { return data_; }

    int zoomX() const { return zoomX_; }
    int zoomY() const { return zoomY_; }
    // Zoom factors, kept within 1..50; the scroll bars go back to their start.
    void setZoom(int zoomX, int zoomY);

    // The scroll bars along the bottom and the right edge inside the frame.
    QScrollBar* horizontalBar() const { return hBar_; }
    QScrollBar* verticalBar() const { return vBar_; }

    // Recomputes the scales, sets the scroll bars' ranges and start
    // positions, then renders the chart again.
    void updateScrollRanges();
    // Draws the chart into the picture (what the next paint shows).
    void renderChart();
    // The chart as last rendered, the control's size (the scroll bars are
    // child widgets and not part of it).
    const QImage& picture() const { return picture_; }

    // Layout and scale of the current size, zoom and scroll positions.
    ChartLayout layout() const;
    ChartScale scale() const;
    // The cursor readout for control pixel `pos`.
    ChartReadout readoutAt(const QPoint& pos) const;

signals:
    // The mouse moved over the chart (after any drag): the readout there.
    void readoutChanged(const ChartReadout& readout);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void placeScrollBars();
    void drawValueAxis(const ChartLayout& lay, const ChartScale& sc);
    void drawCategoryAxis(const ChartLayout& lay, const ChartScale& sc);
    void drawSeries(const ChartSeries& series, const ChartScale& sc);

    ChartData data_;
    int zoomX_ = 1;
    int zoomY_ = 1;
    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    QPoint lastMouse_;
    bool rendering_ = false;

    QImage plot_;
    QImage title_;
    QImage leftAxis_;
    QImage bottomAxis_;
    QImage picture_;
};
