// fillTable over a full database: 5000 filled records with dates, wall
// thickness, analyzer number and a note each. Prints the median of many runs.
// Target: under 10 ms, so the table can be rebuilt after every change.

#include "database/indicatordb.h"
#include "database/maintable.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void fillDatabase(IndicatorDb& db) {
    QRandomGenerator rng(2012);
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s) {
        IndicatorRecord& r = db.slot(s);
        r.setId(1 + rng.bounded(16777215u));
        r.setMadeYear(11);
        r.setMadeMonth(6);
        r.setMadeDay(1);
        const int n = 2 + rng.bounded(15);
        r.setElementCount(uint8_t(n));
        r.setMonolithic(uint8_t(s % 2));
        r.setInitDate({12, 1, 1});
        r.setDates(0, {12, 1, 1});
        const int corroded = rng.bounded(n);
        for (int k = 1; k <= corroded; ++k)
            r.setDates(k, {uint8_t(12 + k), 2, 1});
        r.setDates(16, {uint8_t(r.id() >> 16), uint8_t(r.id() >> 8), uint8_t(r.id())});
        r.setWallThickness(4.0 + rng.bounded(1000) / 100.0);
        r.setSourceSerialNo(1000 + s % 7);
        r.setNote(QStringLiteral("Участок трубопровода %1, колодец %2").arg(s).arg(s % 97));
    }
}

} // namespace

int main() {
    IndicatorDb db;
    fillDatabase(db);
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
