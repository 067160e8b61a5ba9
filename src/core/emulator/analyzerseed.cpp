// SPDX-License-Identifier: MIT
// Seeding: a deterministic, realistic analyzer memory for a seed.
#include "emulator/analyzeremulator.h"

#include <QDate>
#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace DeviceMemory;

RecordDate toDate3(const QDate& d) {
    return {static_cast<uint8_t>(d.year() - 2000), static_cast<uint8_t>(d.month()),
            static_cast<uint8_t>(d.day())};
}

// Deterministic on every platform: mt19937's sequence is fixed by the
// standard, the distributions of the library are not, so ranges are mapped here.
class Dice {
public:
    explicit Dice(quint32 seed) : gen_(seed) {}
    // Uniform in lo..hi (inclusive).
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
        const uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % span);
        uint32_t v;
        do {
            v = static_cast<uint32_t>(gen_());
        } while (v >= limit);
        return lo + static_cast<int>(v % span);
    }
    bool chance(int percent) { return range(1, 100) <= percent; }

private:
    std::mt19937 gen_;
};

// Which pages hold an indicator: scattered, so that the used pages are
// not simply the first ones.
std::vector<int> scatteredPages(Dice& dice) {
    const int count = dice.range(24, 60);
    std::vector<int> pages(PageCount);
    for (int p = 0; p < PageCount; ++p)
        pages[static_cast<size_t>(p)] = p;
    for (int i = 0; i < count; ++i)
        std::swap(pages[static_cast<size_t>(i)],
                  pages[static_cast<size_t>(dice.range(i, PageCount - 1))]);
    pages.resize(static_cast<size_t>(count));
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The indicator of the `index`-th used page, numbered `id`, read by `today`.
AnalyzerPage randomIndicator(Dice& dice, size_t index, uint32_t id, const QDate& today) {
    AnalyzerPage pg;
    pg.setId(id);

    // Design: the first two are one of each, the rest mixed.
    const bool monolith = index == 1 || (index > 1 && dice.chance(35));
    const int n = monolith ? dice.range(4, 11) : dice.range(4, 16); // elements, 1..n-1 indicate
    pg.setElementCount(static_cast<uint8_t>(n));
    if (monolith) {
        static const int firsts[] = {100, 200, 300, 500};
        static const int steps[] = {50, 100, 150};
        const int step = steps[dice.range(0, 2)];
        pg.setFirstElementThickness(static_cast<uint16_t>(firsts[dice.range(0, 3)]));
        pg.setThicknessStep(static_cast<uint16_t>(step));
        pg.setElementThickness(static_cast<uint16_t>(step));
    } else {
        static const int plates[] = {50, 100, 150, 200, 250};
        pg.setElementThickness(static_cast<uint16_t>(plates[dice.range(0, 4)]));
    }

    // Indicators made from 2008 on: the table treats earlier dates as faults.
    const QDate indicatorMade = QDate(2008, 1, 15).addDays(dice.range(0, 1200));
    const QDate init = indicatorMade.addDays(dice.range(7, 240));
    pg.setMadeDate(toDate3(indicatorMade));
    pg.setDates(0, toDate3(init));

    // How far it has corroded: the first three cover the intact, the
    // partly and the fully corroded case whatever the seed.
    const int working = n - 1;
    int corroded;
    const int kind = index < 3 ? static_cast<int>(index) : dice.range(0, 9);
    if (kind == 0 || kind >= 7)
        corroded = 0;
    else if (kind == 2 || kind == 6)
        corroded = working;
    else
        corroded = dice.range(1, std::max(1, working - 1));
    if (corroded > 0) {
        // Strictly later dates, all on or before today.
        const int span = static_cast<int>(init.daysTo(today));
        const int maxStep = std::max(1, span / corroded);
        QDate d = init;
        for (int k = 1; k <= corroded; ++k) {
            d = d.addDays(dice.range(1, maxStep));
            pg.setDates(k, toDate3(d));
        }
    }
    return pg;
}

} // namespace

void AnalyzerEmulator::seed(quint32 seed) {
    Dice dice(seed);
    mem_.fill(0);
    pageBuffer_ = AnalyzerPage();

    // The analyzer was last used on this day; every date lies on or before it.
    const QDate today = AnalyzerClock::startDay();

    setSerialNumber(static_cast<uint32_t>(dice.range(100, 9999)));
    const QDate made = QDate(2011, 1, 10).addDays(dice.range(0, 400));
    setManufactureDate(made);
    setClockSetDate(made.addDays(dice.range(0, static_cast<int>(made.daysTo(today)))));
    mem_[WriteDelayFlag] = 1;
    mem_[VirtualRateFlag] = dice.chance(50) ? 1 : 0;
    put16(ReferenceVoltage, static_cast<uint16_t>(dice.range(4950, 5050)));
    const int freq = 3276800 + dice.range(-600, 600); // 32762..32774 Hz
    setClockFrequency(static_cast<uint32_t>(freq));
    // The coefficient that goes with that frequency, in ms per day.
    const double c = (freq / 100.0 - 32768.0) / 32768.0 * 86400.0 * 1000.0;
    put16(ClockCorrection, static_cast<uint16_t>(static_cast<int16_t>(qRound(c))));

    const std::vector<int> pages = scatteredPages(dice);
    QSet<uint32_t> ids;
    for (size_t i = 0; i < pages.size(); ++i) {
        uint32_t id;
        do {
            id = static_cast<uint32_t>(dice.range(1000, 999999));
        } while (ids.contains(id));
        ids.insert(id);
        storeIndicator(pages[i], randomIndicator(dice, i, id, today));
    }
}
