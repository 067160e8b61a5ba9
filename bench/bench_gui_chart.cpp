// SPDX-License-Identifier: MIT
// The graph window's chart: one full paint (the four strips drawn again and
// copied to the screen, as every drag step does) of a speed chart and of a
// pipe chart over fifteen years (about 5500 bars), at zoom 1 and at zoom 50,
// each at a new scroll position; and opening the window for a record
// (figures computed, window and chart filled, first paint). Prints medians.
// Targets: a paint under 8 ms, an opening under 30 ms.
// Run with QT_QPA_PLATFORM=offscreen.

#include "analysis/chartwidget.h"
#include "analysis/graphwindow.h"
#include "quietoperator.h"
#include "recordbuilder.h"
#include "state/appstate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 101;

// A 16-element plate initialised on 1 January 2012 whose element k corroded
// on 1 January 2012 + k: fifteen years, one bar per day.
IndicatorRecord fifteenYears() {
    QList<RecordDate> dates;
    for (int k = 1; k <= 15; ++k)
        dates << RecordDate{uint8_t(12 + k), 1, 1};
    IndicatorRecord r = plate(4711, 16, 100, {12, 1, 1}, dates);
    r.setWallThickness(5.0);
    return r;
}

void report(const char* what, std::vector<double> ms, double target) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-48s median %7.3f ms (min %.3f, max %.3f, %zu runs; target < %.0f ms)\n", what,
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), target);
}

// Paints of the chart, each after moving the horizontal bar as a drag does.
std::vector<double> paints(ChartWidget* chart) {
    QScrollBar* bar = chart->horizontalBar();
    const int span = bar->maximum() - bar->minimum() + 1;
    chart->repaint(); // warm-up (font caches)
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->minimum() + (i * 7919) % span); // draws the strips again
        chart->repaint();                                  // copies them to the screen
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform's notes (it cannot raise a window) would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg || !text.contains(QLatin1String("does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    AppState state;
    state.db.slot(1) = fifteenYears();
    state.db.dbLoaded = true;
    state.table.currentRecord = 1;
    QuietOperator op(msg::ResOk);

    GraphWindow window(state, op);
    window.showChartKind(ChartKind::Speed);
    QCoreApplication::processEvents();
    ChartWidget* chart = window.chart;
    std::printf("Chart %dx%d, plot %dx%d\n", chart->width(), chart->height(),
                chart->layout().plot.width(), chart->layout().plot.height());

    for (ChartKind kind : {ChartKind::Speed, ChartKind::Pipe}) {
        window.showChartKind(kind);
        QCoreApplication::processEvents();
        const char* name = kind == ChartKind::Speed ? "speed" : "pipe";
        const int points = chart->data().series[0].count;
        for (int zoom : {1, 50}) {
            window.resetZoom();
            window.zoomXBar->setValue(zoom);
            window.zoomYBar->setValue(zoom);
            char what[96];
            std::snprintf(what, sizeof what, "Paint, %s chart (%d points), zoom %d:", name, points,
                          zoom);
            report(what, paints(chart), 8);
        }
    }
    window.resetZoom();

    for (ChartKind kind : {ChartKind::Speed, ChartKind::Pipe}) {
        window.showChartKind(kind);
        QCoreApplication::processEvents();
        std::vector<double> ms;
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer t;
            t.start();
            window.openRecord();
            window.repaint();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents();
        }
        report(kind == ChartKind::Speed ? "Opening the window, speed chart:"
                                        : "Opening the window, pipe chart (5480 bars):",
               ms, 30);
    }
    return 0;
}
