// SPDX-License-Identifier: MIT
#pragma once
// Number rounding and formatting shared by every figure the program shows.
//
// Rounding to an integer takes halves to the even neighbour. Fixed-point
// texts always use a point as decimal separator, whatever the locale, and
// round the same way: the number is taken as the shortest decimal that reads
// back as the same double (0.125 is "0.125", 2.675 is "2.675", as the user
// would write them) and that decimal is rounded to d places, halves to the
// even neighbour. So 0.125 -> "0.12", 0.375 -> "0.38", 2.675 -> "2.68" on
// every platform (printf and QString::number disagree on such ties).

#include <QString>
#include <cstdint>

// Nearest integer value, halves to the even neighbour (0.5 -> 0, 1.5 -> 2,
// 2.5 -> 2, -2.5 -> -2). NaN and infinities are returned unchanged.
double roundHalfEven(double x);

// num / den rounded to the nearest integer, halves to the even neighbour,
// computed exactly in integers (12.5 -> 12, 7.5 -> 8). den must not be 0;
// 0 is returned for den == 0.
int64_t roundRatioHalfEven(int64_t num, int64_t den);

// x with d decimals (0..64), a point as separator, right-aligned with spaces
// to at least w characters (0..255); a longer text is never cut. A value that
// rounds to zero has no minus sign. NaN and infinities give "NaN", "Inf",
// "-Inf", padded the same way.
QString formatWidthDecimals(double x, int w, int d);
