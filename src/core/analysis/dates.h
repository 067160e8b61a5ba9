// SPDX-License-Identifier: MIT
#pragma once
// Day counts and date texts of the indicator records.

#include "database/indicatorrecord.h"

#include <QString>
#include <cstdint>

// Days from 1 January 2000 to the date. A year below 2000 is an offset from
// 2000 (12 means 2012). Every year whose offset from 2000 is divisible by 4
// is a leap year (the analyzer's calendar; 2100 included). Month 0 counts
// the whole year; months above 12 count as 12 (a damaged record never reads
// past the month table). Day 0 gives one day before the 1st.
int32_t dayNumber(int year, int month, int day);
int32_t dayNumber(const RecordDate& d);

// "d/mm/yyyy": the day without a leading zero, the month with two digits,
// the year as 2000 + the year byte. (12, 3, 5) gives "5/03/2012".
QString dateText(const RecordDate& d);

// The Russian word after a number of days: "день", "дня" or "дней"
// ("дней" for 5..20, otherwise by the last digit).
QString dayCountWord(int n);
