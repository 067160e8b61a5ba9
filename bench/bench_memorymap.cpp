// SPDX-License-Identifier: MIT
// The memory map's load of an analyzer with all 500 pages used, through the
// analyzer simulator on a pseudo-terminal at the real line rate (57600 baud
// 8N1, 5760 bytes/s), on the real clock.
//
// The load asks five things: the version probe (60), the used-page count
// (64), the 500 occupancy flags (68), the count again (64), then, after the
// one-second pause the protocol prescribes, the 32000 bytes of used pages
// (67). Wall time is set against:
//   line       the line time of every byte exchanged (4 bytes of each request
//              and its reply), for scale;
//   limit      what the protocol allows: for every request the longer of the
//              driver's 50 ms pause after the write and the line time of the
//              request and its reply (the reply arrives during the pause),
//              plus the prescribed one-second pause: the target figure (ratio
//              under 1.1).
// The processor time of this program and of the simulator over the runs is
// given as a share of the wall time.
//
//   bench_memorymap [runs] [simulator]   (default 3 runs; the simulator is
//   looked for at ../tools/analyzer-sim/corrodat-analyzer-sim)

#include "analyzer/memorymap.h"
#include "analyzer/pages.h"
#include "benchpages.h"
#include "cputime.h"
#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "linetime.h"
#include "protocol/commands.h"
#include "quietoperator.h"
#include "simulatorrun.h"
#include "state/appstate.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr double CountPauseMs = 1000;
constexpr uint32_t FirstId = 300000;

// The load's requests in order, with their reply lengths.
std::vector<Request> loadRequests() {
    return {Request::version(), Request::usedPageCount(), Request::occupancyTable(),
            Request::usedPageCount(), Request::usedPages(DeviceMemory::PageCount)};
}

int run(const QString& simulator, int runs) {
    // A realistic analyzer with every page used.
    AnalyzerEmulator analyzer;
    analyzer.seed(11);
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        analyzer.storeIndicator(p, benchPage(FirstId + uint32_t(p), p));
    if (analyzer.usedPageCounter() != DeviceMemory::PageCount) {
        std::fprintf(stderr, "the analyzer has %d used pages\n", analyzer.usedPageCounter());
        return 1;
    }
    AppState state;
    QuietOperator op(msg::ResNo);
    SimulatorLink link(state.errors, op);
    if (!link.open(analyzer, simulator)) return 1;
    Exchange& ex = link.exchange();

    std::vector<Sample> samples;
    for (int i = 0; i < runs; ++i) {
        std::optional<QByteArray> pages;
        const Sample s = measure(
            [&] {
                pages = memorymap::loadPages(ex, op);
                return pages && state.errors.lastError == 0;
            },
            link.simulatorPid());
        if (s.wallMs < 0) {
            std::fprintf(stderr, "load failed (code %d)\n", state.errors.lastError);
            return 1;
        }
        samples.push_back(s);
        memorymap::MemoryMap map;
        map.setPages(*pages);
        const QList<uint32_t> ids = map.listIds();
        if (ids.size() != DeviceMemory::PageCount || ids.front() != FirstId ||
            ids.back() != FirstId + DeviceMemory::PageCount - 1) {
            std::fprintf(stderr, "the map lists %lld indicators, not the stored ones\n",
                         static_cast<long long>(ids.size()));
            return 1;
        }
    }
    std::printf("simulator on %s, 500 used pages, %d runs (median wall)\n", qPrintable(link.path()),
                runs);
    printAgainstLine("memory map load", samples, trafficOf(loadRequests()), CountPauseMs, "count",
                     1.1);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return run(simulatorProgram(argc, argv), runCount(argc, argv, 3));
}
