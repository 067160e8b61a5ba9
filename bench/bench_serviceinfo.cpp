// SPDX-License-Identifier: MIT
// The analyzer's service information (serviceinfo::readServiceInformation)
// read through the analyzer simulator on a pseudo-terminal at the real line
// rate (57600 baud 8N1, 5760 bytes/s), on the real clock, from two analyzers
// with 334 of their 500 pages used:
//
//  - one with the new command set: the service values, then the occupancy
//    of all pages in one 500-byte reply;
//  - one with the old command set (the simulator's --old-protocol): fewer
//    values, then the first byte of every page, 500 single-byte reads.
//
// The bytes on the line are counted from the traffic log of one read before
// the timed ones. For each analyzer: requests sent, bytes exchanged
// (requests + replies), their line time, the expected time (every request
// takes the longer of the driver's pause after a write and the line time of
// the request and its reply, which arrives during that pause), the median
// wall time, wall / line, wall / expected, and the program's CPU time as a
// share of wall (the simulator's own CPU is not counted).
//
// Then where the time of one 4-byte service request goes: the request with
// its usual 200 ms silence time-out and with a 2000 ms one (a reply that
// ends at its length makes them equal), and the driver's write alone (the
// drain and the pause after the write).
//
//   bench_serviceinfo [runs] [simulator]   (default 5 runs; the simulator
//   is looked for at ../tools/analyzer-sim/corrodat-analyzer-sim)

#include "analyzer/pages.h"
#include "analyzer/serviceinfo.h"
#include "benchpages.h"
#include "benchstats.h"
#include "cputime.h"
#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "linetime.h"
#include "quietoperator.h"
#include "simulatorrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Every page but each third one holds an indicator: 334 of 500.
constexpr bool pageUsed(int page) {
    return page % 3 != 2;
}

constexpr int usedPageCount() {
    int n = 0;
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        if (pageUsed(p)) ++n;
    return n;
}
constexpr int UsedPages = usedPageCount();

AnalyzerEmulator analyzerWithPages() {
    AnalyzerEmulator analyzer;
    analyzer.setSerialNumber(4242);
    for (int p = 0; p < DeviceMemory::PageCount; ++p) {
        // Its first byte: the first element date's year, 10.
        if (pageUsed(p)) analyzer.storeIndicator(p, benchPage(300000 + uint32_t(p), p, false));
    }
    return analyzer;
}

// The list is the one this analyzer must give: its count of used pages and
// as many pages marked used.
bool listIsRight(const serviceinfo::ServiceList& list, QString* why) {
    int used = 0;
    QString count;
    for (const serviceinfo::Line& line : list.rows()) {
        if (line.value == QStringLiteral(" Занята")) ++used;
        if (line.name == QStringLiteral(" Количество активных записей")) count = line.value;
    }
    if (used == UsedPages && count == QStringLiteral(" %1").arg(UsedPages)) return true;
    *why = QStringLiteral("%1 pages used, count \"%2\"").arg(used).arg(count);
    return false;
}

struct Result {
    const char* name = "";
    Traffic traffic;
    std::vector<Sample> samples;
};

// One simulator: the untimed counting read, then the timed ones.
bool benchOneAnalyzer(const QString& simulator, const QStringList& simOptions, int runs,
                      Result& result, const std::function<void(Exchange&)>& more = {}) {
    const AnalyzerEmulator analyzer = analyzerWithPages();
    ErrorState errors;
    QuietOperator op(msg::ResOk);
    SimulatorLink link(errors, op);
    if (!link.open(analyzer, simulator, simOptions)) return false;
    Exchange& ex = link.exchange();

    const auto readAndCheck = [&] {
        const std::optional<serviceinfo::ServiceList> list =
            serviceinfo::readServiceInformation(ex, op);
        QString why;
        if (!list || errors.lastError != 0) {
            std::fprintf(stderr, "%s: the read failed (code %d)\n", result.name, errors.lastError);
            return false;
        }
        if (!listIsRight(*list, &why)) {
            std::fprintf(stderr, "%s: wrong list: %s\n", result.name, qPrintable(why));
            return false;
        }
        return true;
    };

    const QString logPath = link.filePath(QStringLiteral("traffic.log"));
    QString why;
    if (!ex.setTrafficLog(logPath, &why)) {
        std::fprintf(stderr, "cannot write the traffic log: %s\n", qPrintable(why));
        return false;
    }
    const bool counted = readAndCheck();
    ex.setTrafficLog(QString());
    if (!counted) return false;
    result.traffic = trafficFromLog(logPath, SerialDriver::writePause(Exchange::BaudRate));

    for (int i = 0; i < runs; ++i) {
        const Sample s = measure(readAndCheck);
        if (s.wallMs < 0) return false;
        result.samples.push_back(s);
    }
    if (more) more(ex);
    return true;
}

void printTable(const std::vector<Result>& results, int runs) {
    std::printf("\nservice information through the simulator at 5760 bytes/s, %d used pages, "
                "%d runs each (median; min..max)\n",
                UsedPages, runs);
    std::printf("%-14s %8s %6s %8s %9s %21s %9s %8s %9s %7s %7s\n", "analyzer", "requests", "bytes",
                "line ms", "expect ms", "wall ms (min..max)", "wall/line", "wall/exp", "over/req",
                "cpu ms", "cpu %");
    for (const Result& r : results) {
        const std::vector<Sample> v = sortedByWall(r.samples);
        const Sample m = v[v.size() / 2];
        const double line = lineMs(r.traffic.bytes());
        const QString range = QStringLiteral("%1 (%2..%3)")
                                  .arg(m.wallMs, 0, 'f', 0)
                                  .arg(v.front().wallMs, 0, 'f', 0)
                                  .arg(v.back().wallMs, 0, 'f', 0);
        std::printf("%-14s %8d %6d %8.1f %9.1f %21s %9.2f %8.3f %9.2f %7.1f %6.2f%%\n", r.name,
                    r.traffic.requests, r.traffic.bytes(), line, r.traffic.expectedMs,
                    qPrintable(range), m.wallMs / line, m.wallMs / r.traffic.expectedMs,
                    (m.wallMs - line) / r.traffic.requests, m.cpuMs, 100.0 * m.cpuMs / m.wallMs);
    }
    std::printf("bytes: requests + replies; line ms: bytes / 5.76; expect ms: per request the "
                "longer of\nthe %d ms pause after the write and the line time of request and "
                "reply; over/req: (wall - line) / requests, ms\n",
                SerialDriver::writePause(Exchange::BaudRate));
}

// Where the time of one 4-byte service request goes.
void benchOneRequest(Exchange& ex, int count) {
    const auto perRequest = [&](int silenceMs) {
        Request r = Request::readByte(DeviceMemory::pageAddress(1));
        r.silenceTimeoutMs = silenceMs;
        std::vector<double> ms;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer t;
            t.start();
            if (!ex.send(r)) return -1.0;
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        return median(ms);
    };
    const double usual = perRequest(200);
    const double longSilence = perRequest(2000);

    // The driver's write alone; the reply is read away outside the timing.
    SerialDriver& driver = ex.driver();
    const std::array<uint8_t, 4> bytes = Request::readByte(DeviceMemory::pageAddress(1)).bytes();
    std::vector<double> writes;
    uint8_t reply[4];
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        if (driver.writePort(bytes.data(), int(bytes.size())) != SerialDriver::WriteResult::Written)
            break;
        writes.push_back(double(t.nsecsElapsed()) / 1e6);
        if (driver.readPort(reply, 4) != SerialDriver::ReadResult::Read) break;
    }
    std::printf("\none 4-byte service request (read of a byte, 8 bytes on the line = %.2f ms), "
                "median of %d:\n",
                lineMs(8), count);
    std::printf("  whole request, silence time-out  200 ms: %7.2f ms\n", usual);
    std::printf("  whole request, silence time-out 2000 ms: %7.2f ms\n", longSilence);
    if (writes.size() == size_t(count))
        std::printf("  driver's write alone (drain + %d ms pause): %7.2f ms\n",
                    SerialDriver::writePause(Exchange::BaudRate), median(writes));
    else
        std::printf("  driver's write alone: failed (code %d)\n", driver.errors().lastError);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = runCount(argc, argv, 5);
    const QString simulator = simulatorProgram(argc, argv);

    std::vector<Result> results(2);
    results[0].name = "new commands";
    results[1].name = "old commands";
    if (!benchOneAnalyzer(simulator, {}, runs, results[0],
                          [](Exchange& ex) { benchOneRequest(ex, 40); }))
        return 1;
    if (!benchOneAnalyzer(simulator, {QStringLiteral("--old-protocol")}, runs, results[1]))
        return 1;
    printTable(results, runs);
    return 0;
}
