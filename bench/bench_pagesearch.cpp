// SPDX-License-Identifier: MIT
// The search of a page by its indicator's identification number when the
// indicator is on the last page (499), through the analyzer simulator on a
// pseudo-terminal at the real line rate (57600 baud 8N1, 5760 bytes/s), on
// the real clock, on two analyzers: 500 used pages, and 50 (pages 0..48 and
// 499). Each is searched two ways, the page found then displayed (34, 15):
//   page by page  the old protocol chosen: the one-second pause the protocol
//                 prescribes before the search, then 500 requests of
//                 command 29;
//   used pages    the new command set: the pause, the version probe (60),
//                 the count (64), the occupancy flags (68) and the used
//                 pages in one reply (67).
// Each is set against the protocol's limit: every request takes the longer
// of the driver's 50 ms pause after its write and the line time of the
// request and its reply, plus the one-second pause (target ratio under 1.1).
// The search with the used pages is also set against the search page by page
// on the same analyzer (target under 0.35 with 500 used pages, under 0.1
// with 50).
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

constexpr double LimitTarget = 1.1;

// The search's requests in order: page by page, or from the used pages.
std::vector<Request> searchRequests(bool usedPages, int used) {
    std::vector<Request> r;
    if (usedPages) {
        r = {Request::version(), Request::usedPageCount(), Request::occupancyTable(),
             Request::usedPages(used)};
    } else {
        for (int s = 0; s < DeviceMemory::PageCount; ++s)
            r.push_back(Request::pageId(s));
    }
    r.push_back(Request::readSerialNumber());
    r.push_back(Request::readPage(DeviceMemory::PageCount - 1));
    return r;
}

// An analyzer whose pages 0..used-2 and 499 hold indicators FirstId + page.
void fillUsed(AnalyzerEmulator& analyzer, int used) {
    analyzer.seed(13);
    analyzer.clearPages();
    for (int p = 0; p < used - 1; ++p)
        analyzer.storeIndicator(p, benchPage(FirstId + uint32_t(p), p, false));
    const int last = DeviceMemory::PageCount - 1;
    analyzer.storeIndicator(last, benchPage(LastId, last, false));
}

// The median wall time of the runs of one way of searching; negative when
// a search failed.
double searchOneWay(SimulatorLink& link, AppState& state, SearchOperator& op, bool usedPages,
                    int used, int runs) {
    Exchange& ex = link.exchange();
    ex.setOldProtocol(!usedPages);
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
            return -1;
        }
        samples.push_back(s);
    }
    const QString name = QStringLiteral("%1 used pages, %2")
                             .arg(used)
                             .arg(usedPages ? QStringLiteral("used pages (60, 64, 68, 67)")
                                            : QStringLiteral("page by page (500 x 29)"));
    printAgainstLine(qPrintable(name), samples, trafficOf(searchRequests(usedPages, used)),
                     StartPauseMs, "start", LimitTarget);
    return summarize(samples).medianMs;
}

// Both ways on an analyzer with `used` used pages; false when a search failed.
bool searchBothWays(const QString& simulator, int used, int runs, double target) {
    AnalyzerEmulator analyzer;
    fillUsed(analyzer, used);
    AppState state;
    SearchOperator op(LastId);
    SimulatorLink link(state.errors, op);
    if (!link.open(analyzer, simulator)) return false;
    std::printf("\nsimulator on %s, %d used pages, number %u on page 499, %d runs (median "
                "wall)\n",
                qPrintable(link.path()), analyzer.usedPageCounter(), LastId, runs);
    const double pageByPage = searchOneWay(link, state, op, false, used, runs);
    const double usedPages = searchOneWay(link, state, op, true, used, runs);
    if (pageByPage < 0 || usedPages < 0) return false;
    const double ratio = usedPages / pageByPage;
    std::printf("used pages / page by page: %.1f / %.1f ms = %.3f  (target < %.2f%s)\n", usedPages,
                pageByPage, ratio, target, ratio < target ? "" : ", MISSED");
    return true;
}

int run(const QString& simulator, int runs) {
    if (!searchBothWays(simulator, DeviceMemory::PageCount, runs, 0.35) ||
        !searchBothWays(simulator, 50, runs, 0.1))
        return 1;

    // One request at a time: where the time of a request goes.
    AnalyzerEmulator analyzer;
    fillUsed(analyzer, DeviceMemory::PageCount);
    AppState state;
    SearchOperator op(LastId);
    SimulatorLink link(state.errors, op);
    if (!link.open(analyzer, simulator)) return 1;
    Exchange& ex = link.exchange();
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
    std::printf("\none request of command 29 (500 timed): median %.2f ms  mean %.2f  min %.2f  "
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
