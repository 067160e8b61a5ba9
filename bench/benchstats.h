// SPDX-License-Identifier: MIT
#pragma once
// The figures every benchmark prints.

#include <algorithm>
#include <vector>

// The middle value of the samples (the upper one of an even count).
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
