// SPDX-License-Identifier: MIT
// One programming run of an indicator (the window's "Программировать" in
// normal mode) through the analyzer simulator on a pseudo-terminal at the
// real line rate (57600 baud 8N1, 5760 bytes/s), on the real clock: the
// connection test (40, 70), 64 bytes into the transfer buffer (22), the
// write (37), the read (41) and 64 bytes verified (23), with the four
// prescribed one-second pauses between the stages.
//
// Wall time (median of the runs) is set against:
//   line               the line time of every byte exchanged;
//   line + pauses      that plus the four 1000 ms stage pauses;
//   + write pauses     per request the longer of the driver's 50 ms pause
//                      after the write and the line time of the request
//                      and its reply, plus the stage pauses: the target
//                      figure (ratio under 1.1);
// and the CPU time of this program as a share of wall (target under 5 %).
//
//   bench_programming [runs] [simulator]   (default 3 runs; the simulator is
//   looked for at ../tools/analyzer-sim/corrodat-analyzer-sim)

#include "benchstats.h"
#include "cputime.h"
#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "linetime.h"
#include "operator.h"
#include "programming/indicatorprogramming.h"
#include "protocol/commands.h"
#include "simulatorrun.h"
#include "state/appstate.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <vector>

namespace ip = indicatorprogramming;

namespace {

constexpr int StagePauses = 4;

// Prints every message but the run's own success notice.
class BenchOperator : public Operator {
public:
    int message(const QString&, const QString& text, int, int) override {
        if (text != QStringLiteral("Завершено успешно"))
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return msg::ResOk;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    void status(const QString&) override {}
    void progress(int, int) override {}
};

// The run's requests in order.
std::vector<Request> runRequests() {
    std::vector<Request> r{Request::indicatorPresent(), Request::indicatorChip()};
    for (int i = 0; i < ip::ImageSize; ++i)
        r.push_back(Request::pageBufferByte(i, 0));
    r.push_back(Request::writeIndicator(ip::WriteSilenceMs));
    r.push_back(Request::readIndicator());
    for (int i = 0; i < ip::ImageSize; ++i)
        r.push_back(Request::indicatorReadByte(i));
    return r;
}

int run(const QString& simulator, int runs) {
    AnalyzerEmulator analyzer;
    AppState state;
    BenchOperator op;
    SimulatorLink link(state.errors, op);
    if (!link.open(analyzer, simulator, {QStringLiteral("--indicator")})) return 1;
    Exchange& ex = link.exchange();

    ip::ProgrammingFields fields;
    fields.number = QStringLiteral("123456");
    std::vector<Sample> samples;
    for (int i = 0; i < runs; ++i) {
        ip::RecordedView view;
        const Sample s = measure(
            [&] {
                return ip::program(ex, op, view, fields, nullptr, QDate::currentDate()) ==
                       ip::RunResult::Verified;
            },
            link.simulatorPid());
        if (s.wallMs < 0) {
            std::fprintf(stderr, "programming run failed (code %d, stage %s)\n",
                         state.errors.lastError, qPrintable(view.stage));
            return 1;
        }
        samples.push_back(s);
    }

    const SampleSummary sum = summarize(samples);
    const Traffic traffic = trafficOf(runRequests());
    const double m = sum.medianMs;
    const double line = lineMs(traffic.bytes());
    const double pauses = StagePauses * double(ip::StagePauseMs);
    const double withWrites = traffic.expectedMs + pauses;
    std::printf("simulator on %s, %d runs\n", qPrintable(link.path()), runs);
    std::printf("programming run: wall median %.1f ms (min %.1f, max %.1f)\n", m, sum.minMs,
                sum.maxMs);
    std::printf("  %d requests, %d bytes: line time %.1f ms\n", traffic.requests, traffic.bytes(),
                line);
    std::printf("  prescribed pauses %d x %d ms = %.0f ms\n", StagePauses, ip::StagePauseMs,
                pauses);
    std::printf("  driver pause after each write %.0f ms: line or pause per request %.1f ms\n",
                WritePauseMs, traffic.expectedMs);
    std::printf("  wall / (per request max(line, write pause) + pauses) = %.1f / %.1f = %.3f"
                "  (target < 1.1)\n",
                m, withWrites, m / withWrites);
    std::printf("  wall / (line + pauses), without the write pause     = %.1f / %.1f = %.3f\n", m,
                line + pauses, m / (line + pauses));
    std::printf("  CPU of wall: this program %.2f %% (target < 5 %%), simulator %.2f %%\n",
                sum.ownCpuPercent, sum.simulatorCpuPercent);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return run(simulatorProgram(argc, argv), runCount(argc, argv, 3));
}
