// SPDX-License-Identifier: MIT
#include "recordbuilder.h"

#include "database/indicatordb.h"

#include <QRandomGenerator>
#include <QString>

// Fills indicator records with fixed or reproducible values, singly or straight into the slots of
// a database. In every builder here date 0 holds the initialisation date and date k the corrosion
// of element k, so a list that starts at 0 is shifted by one. The two fill functions change slots
// in place and write no dates for intact elements, so they expect slots without older dates.
IndicatorRecord plate(uint32_t id, int n, uint16_t t, RecordDate init,
                      const QList<RecordDate>& dates) {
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
    // Years count from 2000: with k = 3 element 3 gets {15, 1, 1}, which is 1 January 2015.
    for (int k : corroded)
        r.setDates(k, {uint8_t(12 + k), 1, 1});
    return r;
}

void fillSampleDatabase(IndicatorDb& db, quint32 seed) {
    QRandomGenerator rng(seed);
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s) {
        IndicatorRecord& r = db.slot(s);
        // bounded(16777215) gives 0 to 16777214, so ids run from 1 to 0xFFFFFF and fit in three
        // bytes. Adding or reordering a draw changes the records that a seed yields.
        r.setId(1 + rng.bounded(16777215u));
        r.setMadeYear(11);
        r.setMadeMonth(6);
        r.setMadeDay(1);
        const int n = 2 + rng.bounded(15);
        r.setElementCount(uint8_t(n));
        r.setMonolithic(uint8_t(s % 2));
        r.setInitDate({12, 1, 1});
        r.setDates(0, {12, 1, 1});
        // At most n - 1, so 15 at the highest, and the loop never reaches date 16.
        const int corroded = rng.bounded(n);
        for (int k = 1; k <= corroded; ++k)
            r.setDates(k, {uint8_t(12 + k), 2, 1});
        // Date 16 carries the id, high byte first: 66051 (0x010203) becomes {1, 2, 3}.
        r.setDates(16, {uint8_t(r.id() >> 16), uint8_t(r.id() >> 8), uint8_t(r.id())});
        r.setWallThickness(4.0 + rng.bounded(1000) / 100.0);
        r.setSourceSerialNo(1000 + s % 7);
        r.setNote(QStringLiteral("Участок трубопровода %1, колодец %2").arg(s).arg(s % 97));
    }
}

void fillMixedDatabase(IndicatorDb& db, int count) {
    for (int s = 1; s <= count; ++s) {
        IndicatorRecord& r = db.slot(s);
        // Slot 15 as an example: n = 5 + 3 = 8, monolithic, initialised {12, 4, 16}, 15 % 8 = 7
        // elements corroded from {13, 4, 16} to {19, 4, 16}, wall 7.5, analyzer 1215.
        const int n = 5 + s % 12;
        const bool mono = s % 3 == 0;
        r.setId(uint32_t(100000 + s));
        r.setMadeYear(11);
        r.setMadeMonth(6);
        r.setMadeDay(1);
        r.setElementCount(uint8_t(n));
        r.setElementThickness(mono ? 0 : 100);
        r.setFirstElementThickness(mono ? 200 : 0);
        r.setThicknessStep(mono ? 100 : 0);
        r.setMonolithic(mono ? 1 : 0);
        // The day stays within 1 to 28, so it exists in every month and year used below.
        const RecordDate init{12, uint8_t(1 + s % 12), uint8_t(1 + s % 28)};
        r.setInitDate(init);
        r.setDates(0, init);
        const int corroded = s % n;
        for (int k = 1; k <= corroded; ++k)
            r.setDates(k, {uint8_t(12 + k), init.month, init.day});
        r.setWallThickness(s % 4 == 0 ? 0.0 : 6.0 + (s % 50) / 10.0);
        r.setSourceSerialNo(s % 7 == 0 ? 0 : 1200 + s % 30);
        r.setNote(QStringLiteral("Трубопровод %1, участок <%2> & отвод").arg(s).arg(s % 17));
    }
    db.dbLoaded = true;
}
