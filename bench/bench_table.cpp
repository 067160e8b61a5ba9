// SPDX-License-Identifier: MIT
// fillTable over a full database: 5000 filled records with dates, wall
// thickness, analyzer number and a note each. Prints the median of many runs.
// Target: under 10 ms, so the table can be rebuilt after every change.
// Then a click on a column title over the same 5000 rows (sortBy), for the
// note column (text) and the wall thickness column (numbers), and a filter
// typed into the field; the same target.

#include "analysis/maintable.h"
#include "database/indicatordb.h"
#include "recordbuilder.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

int main() {
    IndicatorDb db;
    fillSampleDatabase(db);
    MainTable table;
    table.fillTable(db); // warm-up

    constexpr int Runs = 101;
    std::vector<double> ms;
    ms.reserve(Runs);
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        table.fillTable(db);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("fillTable, 5000 filled records: median %.3f ms (min %.3f, max %.3f, %d runs; "
                "target < 10 ms)\n",
                ms[ms.size() / 2], ms.front(), ms.back(), Runs);

    // Each run sorts from the other direction, so no run finds its rows in order.
    const auto timeRuns = [&table](const char* what, const auto& step) {
        std::vector<double> t;
        t.reserve(Runs);
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            step(i);
            t.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(t.begin(), t.end());
        std::printf("%s: median %.3f ms (min %.3f, max %.3f, %d runs; target < 10 ms)\n", what,
                    t[t.size() / 2], t.front(), t.back(), Runs);
    };
    const auto order = [](int i) { return i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder; };
    timeRuns("sortBy note, 5000 rows", [&](int i) { table.sortBy(6, order(i)); });
    timeRuns("sortBy wall thickness, 5000 rows", [&](int i) { table.sortBy(4, order(i)); });
    // Ascending, the thicknesses do not fall, and the rows without one come last.
    table.sortBy(4, Qt::AscendingOrder);
    bool sorted = true;
    for (int row = 2; row <= table.filledRows(); ++row) {
        const IndicatorRecord& a = db.slot(table.rowIndex(row - 1));
        const IndicatorRecord& b = db.slot(table.rowIndex(row));
        if (b.hasWallThickness())
            sorted = sorted && a.hasWallThickness() && a.wallThickness() <= b.wallThickness();
    }
    timeRuns("setFilter, 5000 rows", [&](int i) {
        table.setFilter(i % 2 ? QStringLiteral("12") : QStringLiteral("колодец"));
    });
    table.setFilter(QString());
    return table.filledRows() == IndicatorDb::SlotCount && sorted ? 0 : 1;
}
