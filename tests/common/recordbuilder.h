// SPDX-License-Identifier: MIT
#pragma once
// Indicator records for tests and benchmarks, built one way everywhere.

#include "database/indicatorrecord.h"

class IndicatorDb;

#include <QList>
#include <cstdint>

// A plate indicator made on 1 June 2011 with `n` elements of thickness `t`,
// initialised on `init`; dates[i] is the date element i + 1 corroded (an
// empty triple leaves it intact).
IndicatorRecord plate(uint32_t id, int n, uint16_t t, RecordDate init,
                      const QList<RecordDate>& dates);

// An indicator made on 1 June 2011 with `n` elements, initialised on
// 1 January 2012; each listed element k corroded on 1 January of 2012 + k.
IndicatorRecord initialisedRecord(uint32_t id, int n, const QList<int>& corroded = {});

// All 5000 slots with random plate and monolithic indicators of 2 to 16
// elements (the same set for the same seed): initialised on 1 January 2012,
// some elements corroded, a wall thickness, an analyzer number and a note.
void fillSampleDatabase(IndicatorDb& db, quint32 seed = 2012);

// Slots 1..count with plate and monolithic indicators of 5 to 16 elements
// initialised in 2012, 0..n-1 elements corroded in date order, a wall
// thickness (none for every fourth), an analyzer number (none for every
// seventh) and a note with the characters XML must escape. Marks the
// database loaded.
void fillMixedDatabase(IndicatorDb& db, int count);
