// SPDX-License-Identifier: MIT
// The serial path at the real line rate: the analyzer simulator serves the
// emulator on a pseudo-terminal at 57600 baud 8N1 (5760 bytes/s); the
// program's QSerialPort link, driver and exchange read from it on the real
// clock. Two reads: the whole image (command 5, 32768 bytes) and the used
// pages of a full memory (commands 64 and 67, 500 pages).
//
// For each read: wall time, the expected time (line time of the bytes and
// the pauses the protocol prescribes; a write pause overlaps a reply longer
// than itself), their ratio, and the program's CPU time as a share of wall.
//
//   bench_serial [runs] [simulator]   (default 3 runs; the simulator is
//   looked for at ../tools/analyzer-sim/corrodat-analyzer-sim)

#include "analyzer/pagereads.h"
#include "analyzer/pages.h"
#include "benchpages.h"
#include "cputime.h"
#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "linetime.h"
#include "quietoperator.h"
#include "simulatorrun.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void report(const char* name, const std::vector<Sample>& samples, double expectedMs) {
    const Sample m = sortedByWall(samples)[samples.size() / 2];
    std::printf(
        "%-34s wall %8.1f ms  expected %8.1f ms  ratio %.3f  cpu %6.1f ms (%.2f %% of wall)\n",
        name, m.wallMs, expectedMs, m.wallMs / expectedMs, m.cpuMs, 100.0 * m.cpuMs / m.wallMs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = runCount(argc, argv, 3);
    const QString simulator = simulatorProgram(argc, argv);

    // A full memory: every page used.
    AnalyzerEmulator full;
    fillEveryPage(full, 3);
    ErrorState errors;
    QuietOperator op(msg::ResOk);
    SimulatorLink link(errors, op);
    if (!link.open(full, simulator)) return 1;
    Exchange& ex = link.exchange();
    ex.send(Request::usedPageCount());
    const int used = ex.reply()[2] * 256 + ex.reply()[3];

    std::vector<Sample> image, pages;
    for (int i = 0; i < runs; ++i) {
        image.push_back(measure([&] { return readWholeImage(ex); }));
        pages.push_back(measure([&] { return readUsedPages(ex, op); }));
        if (image.back().wallMs < 0 || pages.back().wallMs < 0) {
            std::fprintf(stderr, "read failed (code %d)\n", errors.lastError);
            return 1;
        }
    }
    std::printf("simulator on %s, %d used pages, %d runs (median)\n", qPrintable(link.path()), used,
                runs);
    report("whole image (5, 32768 bytes)", image, commandMs(DeviceMemory::ImageSize));
    report("used pages (64, pause, 67)", pages, commandMs(4) + 1000.0 + commandMs(used * 64));
    return 0;
}
