#pragma once
// The indicator pages the analyzer benchmarks store in an emulated analyzer.

#include "analyzer/pages.h"

#include <cstdint>

// Page `n` of a run, holding indicator `id`: 4 to 15 elements 100 thick, a
// first element date and, with `laterDates`, up to three later ones.
inline AnalyzerPage benchPage(uint32_t id, int n, bool laterDates = true) {
    AnalyzerPage p;
    p.setId(id);
    p.setElementCount(uint8_t(4 + n % 12));
    p.setElementThickness(100);
    p.setMadeDate({9, uint8_t(1 + n % 12), 10});
    p.setDates(0, {10, 3, uint8_t(1 + n % 28)});
    if (laterDates)
        for (int k = 1; k <= n % 4; ++k)
            p.setDates(k, {11, uint8_t(k), 5});
    return p;
}
