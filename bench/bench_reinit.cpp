// SPDX-License-Identifier: MIT
// A re-initialisation of an indicator as corrodat-cli runs it (the wizard's
// steps 1, 2, 3 and 5: programming mode on, the number, the reset, mode off)
// through the analyzer simulator on a pseudo-terminal at the real line rate
// (57600 baud 8N1, 5760 bytes/s), on the real clock, with either transfer
// command set.
//
// Wall time is set against:
//   line         the line time of every byte exchanged (4 bytes of each
//                request and its reply);
//   + prescribed that plus the wizard's own pauses, counted exactly: 50 ms
//                after each of the 64 bytes read, 30 ms after each of the 48
//                bytes cleared, 50 ms after each of the 64 bytes put, a second
//                after the write, and (older transfer) 50 ms after each of the
//                64 bytes compared;
//   limit        what the protocol allows: every request takes the longer of
//                the serial driver's pause after its write
//                (SerialDriver::writePause at 57600 baud, 50 ms), during which
//                the reply arrives, and the line time of the request and its
//                reply; the wizard's pauses come on top: the target figure
//                (ratio under 1.1).
// Then the processor time of this program and of the simulator as a share
// of the wall time (target under 5 %).
//
//   bench_reinit [runs] [simulator]   (default 3 runs per transfer set; the
//   simulator is looked for at ../tools/analyzer-sim/corrodat-analyzer-sim)

#include "analyzer/pages.h"
#include "benchstats.h"
#include "cputime.h"
#include "emulator/analyzeremulator.h"
#include "linetime.h"
#include "link/serialdriver.h"
#include "programming/reinit.h"
#include "protocol/exchange.h"
#include "quietoperator.h"
#include "simulatorrun.h"
#include "state/appstate.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using reinit::StepResult;

class NoView : public reinit::WizardView {
public:
    void setHeading(const QString&) override {}
    void setProgress(int, int) override {}
};

// The wizard's own pauses in one reset.
double prescribedPausesMs(bool olderTransfer) {
    using namespace reinit;
    double ms = ImageSize * ReadPauseMs + (LastDateByte + 1) * ClearPauseMs +
                ImageSize * TransferPauseMs + WriteSettleMs;
    if (olderTransfer) ms += ImageSize * VerifyPauseMs;
    return ms;
}

// Steps 1, 2, 3 and 5; true when each ran through.
bool reinitialise(Exchange& ex, Operator& op) {
    NoView view;
    return reinit::enterProgramming(ex, op, view) == StepResult::Done &&
           reinit::readIdentification(ex, op, view) == StepResult::Done &&
           reinit::resetIndicator(ex, op, view) == StepResult::Done &&
           reinit::leaveProgramming(ex, op, view) == StepResult::Done;
}

int runSet(const QString& simulator, int runs, bool olderTransfer, const QString& indicatorFile) {
    AnalyzerEmulator analyzer;
    analyzer.seed(7);
    AppState state;
    QuietOperator op(msg::ResOk);
    SimulatorLink link(state.errors, op);
    QStringList options{QStringLiteral("--indicator-image"), indicatorFile};
    if (olderTransfer) options << QStringLiteral("--old-transfer");
    if (!link.open(analyzer, simulator, options)) return 1;
    Exchange& ex = link.exchange();

    std::vector<Sample> samples;
    Traffic traffic;
    const int writePause = SerialDriver::writePause(Exchange::BaudRate);
    for (int i = 0; i < runs; ++i) {
        const QString log = link.filePath(QStringLiteral("run%1.log").arg(i));
        ex.setTrafficLog(log);
        const Sample s = measure([&] { return reinitialise(ex, op); }, link.simulatorPid());
        ex.setTrafficLog(QString());
        if (s.wallMs < 0) {
            std::fprintf(stderr, "re-initialisation failed (code %d)\n", state.errors.lastError);
            return 1;
        }
        samples.push_back(s);
        traffic = trafficFromLog(log, writePause); // the same in every run
    }

    const SampleSummary sum = summarize(samples);
    const double m = sum.medianMs;
    const double line = lineMs(traffic.bytes());
    const double prescribed = prescribedPausesMs(olderTransfer);
    const double limit = protocolLimitMs(traffic, prescribed);
    std::printf("%s transfer: %d runs, %d requests, %d bytes on the line\n",
                olderTransfer ? "older" : "newer", runs, traffic.requests, traffic.bytes());
    std::printf("  wall (median)                    %9.1f ms  (min %.1f, max %.1f)\n", m, sum.minMs,
                sum.maxMs);
    std::printf("  line                             %9.1f ms  ratio %.3f\n", line, m / line);
    std::printf("  line + prescribed pauses         %9.1f ms  ratio %.3f\n", line + prescribed,
                m / (line + prescribed));
    std::printf("  limit: per request max(%d ms write pause, line time) %.1f ms\n"
                "         + prescribed pauses %9.1f ms  ratio %.3f  (target < 1.1%s)\n",
                writePause, traffic.expectedMs, limit, m / limit,
                m / limit < 1.1 ? "" : ", MISSED");
    std::printf("  CPU of wall: this program %.2f %%, simulator %.2f %%  (target < 5 %%)\n",
                sum.ownCpuPercent, sum.simulatorCpuPercent);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString simulator = simulatorProgram(argc, argv);
    const int runs = runCount(argc, argv, 3);
    // An initialised indicator, none of its elements corroded.
    QTemporaryDir dir;
    AnalyzerPage p;
    p.setId(4242);
    p.setElementCount(10);
    p.setElementThickness(100);
    p.setMadeDate({15, 1, 1});
    p.setDates(0, {16, 3, 17});
    const QString indicatorFile = dir.filePath(QStringLiteral("indicator.bin"));
    QFile f(indicatorFile);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly) ||
        f.write(p.toByteArray()) != AnalyzerPage::Size) {
        std::fprintf(stderr, "cannot write the indicator image\n");
        return 1;
    }
    f.close();
    std::printf("simulator %s, line rate 57600 8N1\n", qPrintable(simulator));
    for (bool older : {false, true})
        if (runSet(simulator, runs, older, indicatorFile) != 0) return 1;
    return 0;
}
