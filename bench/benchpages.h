// SPDX-License-Identifier: MIT
#pragma once
// The indicator pages the analyzer benchmarks store in an emulated analyzer.

#include "analyzer/pages.h"
#include "emulator/analyzeremulator.h"

#include <cstdint>
#include <vector>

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

// A full memory: the pages of seed `seed`, repeated over every page with
// numbers of their own (200000 + page).
inline void fillEveryPage(AnalyzerEmulator& emulator, uint32_t seed) {
    emulator.seed(seed);
    std::vector<AnalyzerPage> seeded;
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        if (!emulator.page(p).isFree()) seeded.push_back(emulator.page(p));
    for (int p = 0; p < DeviceMemory::PageCount && !seeded.empty(); ++p) {
        AnalyzerPage page = seeded[size_t(p) % seeded.size()];
        page.setId(uint32_t(200000 + p));
        emulator.storeIndicator(p, page);
    }
}
