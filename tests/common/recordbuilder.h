#pragma once
// Indicator records for tests and benchmarks, built one way everywhere.

#include "database/indicatorrecord.h"

#include <QList>
#include <cstdint>

// A plate indicator made on 1 June 2011 with `n` elements of thickness `t`,
// initialised on `init`; dates[i] is the date element i + 1 corroded (an
// empty triple leaves it intact).
IndicatorRecord plate(uint32_t id, int n, uint16_t t, RecordDate init, const QList<RecordDate>& dates);

// An indicator made on 1 June 2011 with `n` elements, initialised on
// 1 January 2012; each listed element k corroded on 1 January of 2012 + k.
IndicatorRecord initialisedRecord(uint32_t id, int n, const QList<int>& corroded = {});
