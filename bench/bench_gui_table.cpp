// SPDX-License-Identifier: MIT
// One full paint of the visible main table (the grid at its design size,
// 969 x 531, over 5000 filled records), as scrolling repaints it. Prints the
// median of many paints. Target: under 16 ms, one frame at 60 Hz.
// Run with QT_QPA_PLATFORM=offscreen.

#include "database/recordtableview.h"
#include "operator.h"
#include "quietoperator.h"
#include "recordbuilder.h"
#include "state/appstate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppState state;
    fillSampleDatabase(state.db);
    QuietOperator op(msg::ResOk);

    QTableView view;
    view.resize(969, 531);
    RecordTableView grid(&view, state, op);
    state.tableObserver = &grid;
    state.fillTable();
    grid.layoutColumns();
    view.show();
    QCoreApplication::processEvents();

    QWidget* viewport = view.viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = view.verticalScrollBar();
    auto paintOnce = [&] {
        QPainter p(&image);
        viewport->render(&p);
    };
    paintOnce(); // warm-up (font caches)

    constexpr int Runs = 101;
    std::vector<double> ms;
    ms.reserve(Runs);
    for (int i = 0; i < Runs; ++i) {
        // A different page each time, as while scrolling.
        bar->setValue((i * 97) % (bar->maximum() + 1));
        QElapsedTimer t;
        t.start();
        paintOnce();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("Paint of the visible table (%dx%d, %d rows visible): median %.3f ms "
                "(min %.3f, max %.3f, %d runs; target < 16 ms)\n",
                viewport->width(), viewport->height(),
                viewport->height() / RecordTableView::RowHeight, ms[ms.size() / 2], ms.front(),
                ms.back(), Runs);
    return 0;
}
