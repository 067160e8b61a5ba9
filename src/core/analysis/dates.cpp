// SPDX-License-Identifier: MIT
#include "analysis/dates.h"

#include <algorithm>
#include <array>
#include <climits>

// Whole years, then whole months, then days are added up. For 5 March 2012, n is 12: 4380 + 3 leap
// days, 31 + 29 for January and February, and 4 give 4447.
int32_t dayNumber(int year, int month, int day) {
    // 64-bit sums keep extreme years from overflowing before the final clamp.
    const int64_t y = year < 2000 ? int64_t(year) + 2000 : int64_t(year);
    const int64_t n = y - 2000;
    static constexpr std::array<int, 12> monthDays = {31, 28, 31, 30, 31, 30,
                                                      31, 31, 30, 31, 30, 31};
    int64_t days = 0;
    // Years before 2000, possible only from negative arguments, add nothing here.
    if (n > 0) days = n * 365 + (n + 3) / 4; // one extra day for each i in 0..n-1 divisible by 4
    const int months = (month <= 0 || month > 12) ? 12 : month - 1;
    const bool leap = n % 4 == 0;
    for (int m = 0; m < months; ++m)
        days += monthDays[size_t(m)] + ((m == 1 && leap) ? 1 : 0);
    days += int64_t(day) - 1;
    // Only absurd arguments leave the 32-bit range; keep them in it.
    return int32_t(std::clamp<int64_t>(days, INT32_MIN, INT32_MAX));
}

int32_t dayNumber(const RecordDate& d) {
    return dayNumber(d.year, d.month, d.day);
}

QString dateText(const RecordDate& d) {
    return QStringLiteral("%1/%2/%3")
        .arg(int(d.day))
        .arg(int(d.month), 2, 10, QLatin1Char('0'))
        .arg(2000 + int(d.year));
}

QString dayCountWord(int n) {
    if (n >= 5 && n <= 20) return QStringLiteral("дней");
    // Widened before negating, since the negative of INT_MIN does not fit an int. The sign is
    // ignored: -21 and 21 both end in 1.
    const int last = int((n < 0 ? -int64_t(n) : int64_t(n)) % 10);
    if (last == 1) return QStringLiteral("день");
    if (last >= 2 && last <= 4) return QStringLiteral("дня");
    return QStringLiteral("дней");
}
