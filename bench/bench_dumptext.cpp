// SPDX-License-Identifier: MIT
// The text of the memory dump: the whole 32768-byte image of a seeded,
// realistic analyzer turned into the dump's 2551 lines, in hexadecimal and in
// decimal. Median and minimum over many runs, and the text's size.
//
//   bench_dumptext [runs] [seed]   (default 41 runs, seed 7)

#include "analyzer/memorydump.h"
#include "benchstats.h"
#include "emulator/analyzeremulator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void benchMode(const char* name, const QByteArray& image, memorydump::Mode mode, int runs) {
    std::vector<double> ms;
    qsizetype size = 0;
    QByteArray digest;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QString text = memorydump::text(image, mode);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (i == 0) {
            size = text.size();
            digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
        }
    }
    std::printf("dump text, %-12s median %7.3f ms  min %7.3f  max %7.3f  (%d runs; %lld chars, "
                "sha1 %s)\n",
                name, median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), runs, static_cast<long long>(size),
                digest.constData());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 7;
    AnalyzerEmulator analyzer;
    analyzer.seed(seed);
    const QByteArray image = analyzer.memory();
    std::printf("image of seed %u: %lld bytes, %d used pages\n", seed,
                static_cast<long long>(image.size()), analyzer.usedPageCounter());
    benchMode("hexadecimal", image, memorydump::Mode::Hexadecimal, runs);
    benchMode("decimal", image, memorydump::Mode::Decimal, runs);
    return 0;
}
