// SPDX-License-Identifier: MIT
#include "analysis/numfmt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

// Rounds and prints numbers with ties going to the even neighbour, by three separate routes:
// doubles by their floor and fraction, ratios by integer division, texts by the digits of the
// shortest decimal. The routes share no state and do not call one another; only the text route
// uses the padding helper. Working from the floor also covers negatives: -2.5 has floor -3 and
// fraction 0.5, and as -3 is odd the result is -2.
double roundHalfEven(double x) {
    if (!std::isfinite(x)) return x;
    const double f = std::floor(x);
    const double diff = x - f; // exact for every double
    if (diff < 0.5) return f;
    if (diff > 0.5) return f + 1.0;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

int64_t roundRatioHalfEven(int64_t num, int64_t den) {
    if (den == 0) return 0;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Floor division, then the remainder decides: 0 <= rem < den.
    int64_t q = num / den;
    int64_t rem = num % den;
    // C++ division truncates toward zero, so a negative num leaves a negative remainder. For -5 /
    // 2, q = -2 and rem = -1 become -3 and 1; the tie then finds -3 odd and gives -2.
    if (rem < 0) {
        q -= 1;
        rem += den;
    }
    const int64_t twice = 2 * rem;
    if (twice > den || (twice == den && (q % 2 != 0))) q += 1;
    return q;
}

namespace {

QString padLeft(const QString& s, int w) {
    return s.size() >= w ? s : QString(w - s.size(), QLatin1Char(' ')) + s;
}

} // namespace

QString formatWidthDecimals(double x, int w, int d) {
    w = std::clamp(w, 0, 255);
    d = std::clamp(d, 0, 64);
    if (std::isnan(x)) return padLeft(QStringLiteral("NaN"), w);
    if (std::isinf(x)) return padLeft(x < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf"), w);

    // Shortest round-trip decimal in plain fixed notation; the longest
    // (denormals, 1e308) stay well under 400 characters.
    std::array<char, 400> buf{};
    // The sign is left out here and put back at the end, so a negative number rounds as the mirror
    // image of its positive.
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x), std::chars_format::fixed);
    if (res.ec != std::errc()) return padLeft(QStringLiteral("NaN"), w);
    const std::string text(buf.data(), res.ptr);
    const auto point = text.find('.');
    std::string intPart = point == std::string::npos ? text : text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);

    // Kept digits: the integer part and d decimals.
    std::string digits = intPart + frac.substr(0, std::min<size_t>(frac.size(), size_t(d)));
    // Filling up with zeros keeps exactly d decimals in digits, which the split at intLen relies
    // on.
    if (frac.size() < size_t(d)) digits.append(size_t(d) - frac.size(), '0');
    bool up = false;
    if (frac.size() > size_t(d)) {
        const char first = frac[size_t(d)];
        const bool restNonZero = frac.find_first_not_of('0', size_t(d) + 1) != std::string::npos;
        // With d = 0 this is the last digit of the integer part: 2.5 stays "2", 3.5 becomes "4".
        const bool lastOdd = ((digits.back() - '0') % 2) != 0;
        up = first > '5' || (first == '5' && (restNonZero || lastOdd));
    }
    if (up) {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[size_t(i)] == '9') {
            digits[size_t(i)] = '0';
            --i;
        }
        // Every digit was a 9, so the number grows by one place: 9.996 with d = 2 goes from "999"
        // to "000" to "1000", printed as "10.00".
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[size_t(i)];
    }

    const size_t intLen = digits.size() - size_t(d);
    std::string out = digits.substr(0, intLen);
    if (d > 0) out += '.' + digits.substr(intLen);
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (x < 0 && !zero) out.insert(out.begin(), '-');
    return padLeft(QString::fromLatin1(out.data(), int(out.size())), w);
}
