// SPDX-License-Identifier: MIT
// fillTable over a full database: 5000 filled records with dates, wall
// thickness, analyzer number and a note each. Prints the median of many runs.
// Target: under 10 ms, so the table can be rebuilt after every change.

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
    return table.filledRows() == IndicatorDb::SlotCount ? 0 : 1;
}
