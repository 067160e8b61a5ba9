// The search of a page by its indicator's identification number when the
// indicator is on the last page: the one-second pause the protocol
// prescribes before the search, 500 requests of command 29, then the page
// found displayed (34, 15). Through the analyzer simulator on a
// pseudo-terminal at the real line rate (57600 baud 8N1, 5760 bytes/s), on
// the real clock.
//
// Wall time is set against:
//   line       the line time of every byte exchanged (4 bytes of each request
//              and its reply);
//   line+1000  that plus the one-second start pause: the target figure
//              (ratio under 1.3);
//   expected   for every request the longer of the driver's 50 ms pause after
//              the write and the line time of the request and its reply, plus
//              the one-second pause.
// Then the same 500 requests of command 29 sent one by one, each timed: what
// one request costs beside the pause after the write.
//
//   bench_pagesearch [runs] [simulator]   (default 3 runs; the simulator is
//   looked for at ../tools/analyzer-sim/corrodat-analyzer-sim)

#include "analyzer/pages.h"
#include "emulator/analyzeremulator.h"
#include "operator.h"
#include "programming/pageview.h"
#include "protocol/analyzerconnection.h"
#include "protocol/commands.h"
#include "protocol/errorcodes.h"
#include "benchstats.h"
#include "cputime.h"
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
constexpr double StartPauseMs = 1000;
constexpr uint32_t FirstId = 400000;
constexpr uint32_t LastId = FirstId + DeviceMemory::PageCount - 1;

// Answers the number box with one number; prints every message.
class SearchOperator : public Operator {
public:
    explicit SearchOperator(uint32_t id) : answer_(QString::number(id)) {}
    int message(const QString&, const QString& text, int, int) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return msg::ResOk;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        return answer_;
    }
    void status(const QString&) override {}
    void progress(int, int) override {}

private:
    QString answer_;
};

AnalyzerPage pageFor(uint32_t id, int n) {
    AnalyzerPage p;
    p.setId(id);
    p.setElementCount(uint8_t(4 + n % 12));
    p.setElementThickness(100);
    p.setMadeDate({9, uint8_t(1 + n % 12), 10});
    p.setDates(0, {10, 3, uint8_t(1 + n % 28)});
    return p;
}

// The search's requests in order.
std::vector<Request> searchRequests() {
    std::vector<Request> r;
    for (int s = 0; s < DeviceMemory::PageCount; ++s)
        r.push_back(Request::pageId(s));
    r.push_back(Request::readSerialNumber());
    r.push_back(Request::readPage(DeviceMemory::PageCount - 1));
    return r;
}

int run(const QString& simulator, int runs) {
    if (!QFileInfo::exists(simulator)) {
        std::fprintf(stderr, "simulator not found: %s\n", qPrintable(simulator));
        return 1;
    }
    AnalyzerEmulator analyzer;
    analyzer.seed(13);
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        analyzer.storeIndicator(p, pageFor(FirstId + uint32_t(p), p));
    QTemporaryDir dir;
    QProcess sim;
    const QString path = startSimulatorOn(analyzer, simulator, dir, sim);
    if (path.isEmpty()) return 1;

    AppState state;
    SearchOperator op(LastId);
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
    double expected = StartPauseMs;
    for (const Request& r : searchRequests()) {
        const double b = 4 + r.replyLength;
        bytes += b;
        expected += std::max(WritePauseMs, b / BytesPerMs);
    }
    const double line = bytes / BytesPerMs;

    std::vector<double> wall;
    double ownCpu = 0;
    double simCpu = 0;
    for (int i = 0; i < runs; ++i) {
        QString field = QStringLiteral("0");
        pageview::PageView view;
        const double own0 = ownCpuMs();
        const double sim0 = processCpuMs(sim.processId());
        QElapsedTimer t;
        t.start();
        const std::optional<int> found = pageview::searchById(ex, op, field, view);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        ownCpu += ownCpuMs() - own0;
        simCpu += processCpuMs(sim.processId()) - sim0;
        if (found != DeviceMemory::PageCount - 1 || view.shownId != LastId ||
            state.errors.lastError != 0) {
            std::fprintf(stderr, "search failed (code %d, page %d)\n", state.errors.lastError,
                         found.value_or(-1));
            return 1;
        }
    }
    double total = 0;
    for (double w : wall)
        total += w;
    const double m = median(wall);
    std::printf("simulator on %s, number %u on page 499, %d runs (median wall)\n",
                qPrintable(path), LastId, runs);
    std::printf("search by number: wall %8.1f ms  (min %.1f, max %.1f)\n", m,
                *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()));
    std::printf("  line time of %.0f bytes           %8.1f ms  ratio %.3f\n", bytes, line, m / line);
    std::printf("  line + 1000 ms start pause        %8.1f ms  ratio %.3f  (target figure, < 1.3)\n",
                line + StartPauseMs, m / (line + StartPauseMs));
    std::printf("  with the 50 ms write pauses too   %8.1f ms  ratio %.3f\n", expected,
                m / expected);
    std::printf("  CPU of wall: this program %.1f %%, simulator %.1f %%\n", 100 * ownCpu / total,
                simCpu < 0 ? -1.0 : 100 * simCpu / total);

    // One request at a time: where the time of a request goes.
    std::vector<double> each;
    for (int s = 0; s < DeviceMemory::PageCount; ++s) {
        QElapsedTimer t;
        t.start();
        const bool ok = ex.send(Request::pageId(s));
        each.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!ok || ex.replyValue24() != FirstId + uint32_t(s)) {
            std::fprintf(stderr, "request for page %d failed (code %d)\n", s,
                         state.errors.lastError);
            return 1;
        }
    }
    const double one = median(each);
    const double requestLine = (4 + Request::pageId(0).replyLength) / BytesPerMs;
    double sum = 0;
    int slow = 0;
    for (double e : each) {
        sum += e;
        if (e > WritePauseMs + 10) ++slow;
    }
    std::printf("one request of command 29 (500 timed): median %.2f ms  mean %.2f  min %.2f  "
                "max %.2f; %d over %.0f ms\n",
                one, sum / double(each.size()), *std::min_element(each.begin(), each.end()),
                *std::max_element(each.begin(), each.end()), slow, WritePauseMs + 10);
    std::printf("  of which the pause after the write %.0f ms, line time %.2f ms, the rest "
                "%.2f ms\n",
                WritePauseMs, requestLine, one - WritePauseMs);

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
