// The memory map's load of an analyzer with all 500 pages used, through the
// analyzer simulator on a pseudo-terminal at the real line rate (57600 baud
// 8N1, 5760 bytes/s), on the real clock.
//
// The load asks five things: the version probe (60), the used-page count
// (64), the 500 occupancy flags (68), the count again (64), then, after the
// one-second pause the protocol prescribes, the 32000 bytes of used pages
// (67). Wall time is set against:
//   line       the line time of every byte exchanged (4 bytes of each request
//              and its reply);
//   line+1000  that plus the prescribed one-second pause: the target figure
//              (ratio under 1.1);
//   expected   for every request the longer of the driver's 50 ms pause after
//              the write and the line time of the request and its reply (the
//              reply arrives during the pause), plus the one-second pause.
// The processor time of this program and of the simulator over the runs is
// given as a share of the wall time.
//
//   bench_memorymap [runs] [simulator]   (default 3 runs; the simulator is
//   looked for at ../tools/analyzer-sim/corrodat-analyzer-sim)

#include "analyzer/memorymap.h"
#include "analyzer/pages.h"
#include "emulator/analyzeremulator.h"
#include "operator.h"
#include "protocol/analyzerconnection.h"
#include "protocol/commands.h"
#include "protocol/errorcodes.h"
#include "benchstats.h"
#include "cputime.h"
#include "quietoperator.h"
#include "simulatorrun.h"
#include "state/appstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double BytesPerMs = 5.76;
constexpr double WritePauseMs = 50;
constexpr double CountPauseMs = 1000;
constexpr uint32_t FirstId = 300000;

AnalyzerPage pageFor(uint32_t id, int n) {
    AnalyzerPage p;
    p.setId(id);
    p.setElementCount(uint8_t(4 + n % 12));
    p.setElementThickness(100);
    p.setMadeDate({9, uint8_t(1 + n % 12), 10});
    p.setDates(0, {10, 3, uint8_t(1 + n % 28)});
    for (int k = 1; k <= n % 4; ++k)
        p.setDates(k, {11, uint8_t(k), 5});
    return p;
}

// The load's requests in order, with their reply lengths.
std::vector<Request> loadRequests() {
    return {Request::version(), Request::usedPageCount(), Request::occupancyTable(),
            Request::usedPageCount(), Request::usedPages(DeviceMemory::PageCount)};
}

int run(const QString& simulator, int runs) {
    if (!QFileInfo::exists(simulator)) {
        std::fprintf(stderr, "simulator not found: %s\n", qPrintable(simulator));
        return 1;
    }
    // A realistic analyzer with every page used.
    AnalyzerEmulator analyzer;
    analyzer.seed(11);
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        analyzer.storeIndicator(p, pageFor(FirstId + uint32_t(p), p));
    if (analyzer.usedPageCounter() != DeviceMemory::PageCount) {
        std::fprintf(stderr, "the analyzer has %d used pages\n", analyzer.usedPageCounter());
        return 1;
    }
    QTemporaryDir dir;
    QProcess sim;
    const QString path = startSimulatorOn(analyzer, simulator, dir, sim);
    if (path.isEmpty()) return 1;

    AppState state;
    QuietOperator op(msg::ResNo);
    AnalyzerConnection::Options options;
    options.ports << path;
    AnalyzerConnection link(state.errors, op, options);
    Exchange& ex = link.exchange();
    ex.setLastPort(path);
    if (!ex.send(Request::serialNumber())) { // opens the port
        std::fprintf(stderr, "no analyzer on %s (code %d)\n", qPrintable(path),
                     state.errors.lastError);
        return 1;
    }

    double bytes = 0;
    double expected = CountPauseMs;
    for (const Request& r : loadRequests()) {
        const double b = 4 + r.replyLength;
        bytes += b;
        expected += std::max(WritePauseMs, b / BytesPerMs);
    }
    const double line = bytes / BytesPerMs;

    std::vector<double> wall;
    double ownCpu = 0;
    double simCpu = 0;
    for (int i = 0; i < runs; ++i) {
        const double own0 = ownCpuMs();
        const double sim0 = processCpuMs(sim.processId());
        QElapsedTimer t;
        t.start();
        const std::optional<QByteArray> pages = memorymap::loadPages(ex, op);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        ownCpu += ownCpuMs() - own0;
        simCpu += processCpuMs(sim.processId()) - sim0;
        if (!pages || state.errors.lastError != 0) {
            std::fprintf(stderr, "load failed (code %d)\n", state.errors.lastError);
            return 1;
        }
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
    double total = 0;
    for (double w : wall)
        total += w;
    const double m = median(wall);
    std::printf("simulator on %s, 500 used pages, %d runs (median wall)\n", qPrintable(path), runs);
    std::printf("memory map load: wall %8.1f ms  (min %.1f, max %.1f)\n", m,
                *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()));
    std::printf("  line time of %.0f bytes          %8.1f ms  ratio %.3f\n", bytes, line, m / line);
    std::printf("  line + 1000 ms count pause       %8.1f ms  ratio %.3f  (target figure, < 1.1)\n",
                line + CountPauseMs, m / (line + CountPauseMs));
    std::printf("  with the 50 ms write pauses too  %8.1f ms  ratio %.3f\n", expected,
                m / expected);
    std::printf("  CPU of wall: this program %.1f %%, simulator %.1f %%\n", 100 * ownCpu / total,
                simCpu < 0 ? -1.0 : 100 * simCpu / total);

    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    return run(simulatorProgram(argc, argv), runs);
}
