// SPDX-License-Identifier: MIT
// Cost of the emulator itself per request, so that in-process tests know what
// a long scan costs without a port: a 500-page scan of identification numbers
// (command 29), a whole image (command 5), the used pages (67) and a seed.
#include "emulator/analyzeremulator.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {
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
            n += e.feed(Request::pageId(p).toByteArray()).size();
        return n;
    });
    measure("command 5 (whole image)", 2000,
            [&] { return qint64(e.feed(Request::wholeImage().toByteArray()).size()); });
    measure("command 67 (used pages)", 2000,
            [&] { return qint64(e.feed(Request::usedPages(0).toByteArray()).size()); });
    measure("write a page (22 x 64, 24, 62, 65)", 2000, [&] {
        qint64 n = 0;
        for (int i = 0; i < 64; ++i)
            n += e.feed(Request::pageBufferByte(i, uint8_t(i)).toByteArray()).size();
        n += e.feed(Request::storePageBuffer(7).toByteArray()).size() +
             e.feed(Request::beforeMarkUsed().toByteArray()).size() +
             e.feed(Request::markPage(7, true).toByteArray()).size();
        return n;
    });
    std::printf("line rate of the simulator: %d bytes/s, a whole image takes %.2f s\n",
                AnalyzerEmulator::LineBytesPerSecond,
                double(DeviceMemory::ImageSize) / AnalyzerEmulator::LineBytesPerSecond);
    return 0;
}
