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
#include "benchpages.h"
#include "benchstats.h"
#include "cputime.h"
#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "linetime.h"
#include "operator.h"
#include "programming/pageview.h"
#include "protocol/commands.h"
#include "simulatorrun.h"
#include "state/appstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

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
    AnalyzerEmulator analyzer;
    analyzer.seed(13);
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        analyzer.storeIndicator(p, benchPage(FirstId + uint32_t(p), p, false));
    AppState state;
    SearchOperator op(LastId);
    SimulatorLink link(state.errors, op);
    if (!link.open(analyzer, simulator)) return 1;
    Exchange& ex = link.exchange();

    std::vector<Sample> samples;
    for (int i = 0; i < runs; ++i) {
        QString field = QStringLiteral("0");
        pageview::PageView view;
        std::optional<int> found;
        const Sample s = measure(
            [&] {
                found = pageview::searchById(ex, op, field, view);
                return found == DeviceMemory::PageCount - 1 && view.shownId == LastId &&
                       state.errors.lastError == 0;
            },
            link.simulatorPid());
        if (s.wallMs < 0) {
            std::fprintf(stderr, "search failed (code %d, page %d)\n", state.errors.lastError,
                         found.value_or(-1));
            return 1;
        }
        samples.push_back(s);
    }
    std::printf("simulator on %s, number %u on page 499, %d runs (median wall)\n",
                qPrintable(link.path()), LastId, runs);
    printAgainstLine("search by number", samples, trafficOf(searchRequests()), StartPauseMs,
                     "start", 1.3);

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
    const double requestLine = lineMs(4 + Request::pageId(0).replyLength);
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
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return run(simulatorProgram(argc, argv), runCount(argc, argv, 3));
}
