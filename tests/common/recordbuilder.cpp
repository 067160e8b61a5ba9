#include "recordbuilder.h"

IndicatorRecord plate(uint32_t id, int n, uint16_t t, RecordDate init, const QList<RecordDate>& dates) {
    IndicatorRecord r;
    r.setId(id);
    r.setMadeYear(11);
    r.setMadeMonth(6);
    r.setMadeDay(1);
    r.setElementCount(uint8_t(n));
    r.setElementThickness(t);
    r.setInitDate(init);
    r.setDates(0, init);
    for (int i = 0; i < dates.size(); ++i)
        r.setDates(i + 1, dates[i]);
    return r;
}

IndicatorRecord initialisedRecord(uint32_t id, int n, const QList<int>& corroded) {
    IndicatorRecord r = plate(id, n, 0, {12, 1, 1}, {});
    for (int k : corroded)
        r.setDates(k, {uint8_t(12 + k), 1, 1});
    return r;
}
