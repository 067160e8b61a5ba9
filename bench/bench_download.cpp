// SPDX-License-Identifier: MIT
// The download of an analyzer with all 500 pages used, and the merge alone.
//
// 1. The whole download (serial number, version probe, count of used pages,
//    the 32000 bytes of used pages, the merge into an empty database and the
//    table rebuild) through the analyzer simulator on a pseudo-terminal at
//    the real line rate (57600 baud 8N1, 5760 bytes/s), on the real clock.
//    Wall time against the expected time: for every request the longer of
//    the driver's 50 ms pause after the write and the line time of the
//    request and its reply (the reply arrives during the pause), plus the two
//    prescribed one-second waits (after the count, and before the analysis).
// 2. The merge alone: 500 pages into a full database of 5000 slots (every
//    page replaces the slot holding its indicator), and 500 new pages into a
//    database of 4500 used slots (each takes the next free slot). Median and
//    spread over many runs.
//
//   bench_download [runs] [simulator]   (default 3 download runs; the
//   simulator is looked for at ../tools/analyzer-sim/corrodat-analyzer-sim)

#include "analyzer/download.h"
#include "analyzer/pages.h"
#include "benchpages.h"
#include "benchstats.h"
#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "linetime.h"
#include "quietoperator.h"
#include "simulatorrun.h"
#include "state/appstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// 500 records of 500 pages with the numbers base + 0 .. base + 499.
std::vector<IndicatorRecord> downloadBuf(uint32_t base) {
    QByteArray pages;
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        pages += benchPage(base + uint32_t(p), p).toByteArray();
    std::vector<IndicatorRecord> buf;
    fillDownloadBuffer(buf, reinterpret_cast<const uint8_t*>(pages.constData()), 512);
    return buf;
}

void benchMerge(const char* name, const IndicatorDb& start, uint32_t base, int runs) {
    const std::vector<IndicatorRecord> pages = downloadBuf(base);
    std::vector<double> ms;
    MergeResult last;
    for (int i = 0; i < runs; ++i) {
        IndicatorDb db = start;
        std::vector<IndicatorRecord> buf = pages;
        QElapsedTimer t;
        t.start();
        last = mergeDownload(db, buf, {});
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %6.3f ms  min %6.3f  max %6.3f  (%d runs; %d replaced, %d added)\n",
                name, median(ms), ms.front(), ms.back(), runs, last.replaced, last.added);
}

// The merge alone: into a full database and into one with room.
void benchMergeAlone() {
    IndicatorDb full;
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        full.slot(s) = pageToRecord(benchPage(100000 + uint32_t(s), 4 * s)); // no element dates
    IndicatorDb most;
    for (int s = 1; s <= 4500; ++s)
        most.slot(s) = full.slot(s);
    // Pages 100001 + 4500 - 500 .. : the last 500 filled slots of the full database.
    benchMerge("merge: 500 pages into 5000 used slots", full, 100000 + 4501, 201);
    benchMerge("merge: 500 new pages into 4500 used slots", most, 900000, 201);
}

// The whole download from the simulator on a pseudo-terminal; the exit code.
int benchDownloadThroughSimulator(const QString& simulator, int runs) {
    AnalyzerEmulator analyzer;
    analyzer.setSerialNumber(4242);
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        analyzer.storeIndicator(p, benchPage(200000 + uint32_t(p), p));
    AppState state;
    QuietOperator op(msg::ResNo);
    SimulatorLink link(state.errors, op);
    if (!link.open(analyzer, simulator)) return 1;
    Exchange& ex = link.exchange();

    const double expected = commandMs(4) /*34*/ + commandMs(4) /*60*/ + commandMs(4) /*64*/ +
                            1000.0 + commandMs(500 * 64) /*67*/ + 1000.0;
    std::vector<double> wall;
    for (int i = 0; i < runs; ++i) {
        state.db.clearAll();
        QElapsedTimer t;
        t.start();
        const DownloadReport r = downloadAndMerge(state, ex, op);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!r.completed || r.merge.added != 500 || state.errors.lastError != 0) {
            std::fprintf(stderr, "download failed (code %d, %d added)\n", state.errors.lastError,
                         r.merge.added);
            return 1;
        }
    }
    const double m = median(wall);
    std::printf("simulator on %s, 500 used pages, %d runs (median)\n", qPrintable(link.path()),
                runs);
    std::printf("download of 500 pages: wall %8.1f ms  expected %8.1f ms  ratio %.3f "
                "(min %.1f, max %.1f)\n",
                m, expected, m / expected, *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = runCount(argc, argv, 3);
    benchMergeAlone();
    return benchDownloadThroughSimulator(simulatorProgram(argc, argv), runs);
}
