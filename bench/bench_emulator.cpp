// Cost of the emulator itself per request, so that in-process tests know what
// a long scan costs without a port: a 500-page scan of identification numbers
// (command 29), a whole image (command 5), the used pages (67) and a seed.
#include "emulator/analyzeremulator.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {
QByteArray rq(int c, int p1 = 0, int p2 = 0, int p3 = 0) {
    QByteArray r(4, '\0');
    r[0] = char(c);
    r[1] = char(p1);
    r[2] = char(p2);
    r[3] = char(p3);
    return r;
}

template <typename F> void measure(const char* what, int rounds, F&& f) {
    QElapsedTimer t;
    t.start();
    qint64 bytes = 0;
    for (int i = 0; i < rounds; ++i)
        bytes += f();
    const double us = double(t.nsecsElapsed()) / 1000.0 / rounds;
    std::printf("%-34s %10.1f us/round  (%lld reply bytes/round)\n", what, us, bytes / rounds);
}
} // namespace

int main() {
    AnalyzerEmulator e;
    e.seed(1);
    measure("seed", 200, [&] {
        e.seed(1);
        return qint64(0);
    });
    measure("scan 500 pages with command 29", 200, [&] {
        qint64 n = 0;
        for (int p = 0; p < 500; ++p)
            n += e.feed(rq(29, p >> 8, p & 0xFF)).size();
        return n;
    });
    measure("command 5 (whole image)", 2000, [&] { return qint64(e.feed(rq(5)).size()); });
    measure("command 67 (used pages)", 2000, [&] { return qint64(e.feed(rq(67)).size()); });
    measure("write a page (22 x 64, 24, 62, 65)", 2000, [&] {
        qint64 n = 0;
        for (int i = 0; i < 64; ++i)
            n += e.feed(rq(22, 0, i, i)).size();
        n += e.feed(rq(24, 0, 7)).size() + e.feed(rq(62)).size() + e.feed(rq(65, 0, 7, 1)).size();
        return n;
    });
    std::printf("line rate of the simulator: %d bytes/s, a whole image takes %.2f s\n",
                AnalyzerEmulator::LineBytesPerSecond,
                double(DeviceMemory::ImageSize) / AnalyzerEmulator::LineBytesPerSecond);
    return 0;
}
