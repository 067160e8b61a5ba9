// SPDX-License-Identifier: MIT
// Start-up of the real program on the offscreen platform: the time from
// starting the process to its main window's first picture, and the
// processor time it used by then and one second later. Median of 10 runs.
//
//   bench_startup [path/to/corrodat] [runs]

#include "benchstats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString program =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(CORRODAT_APP);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    std::vector<double> shownWall, shownCpu, settledCpu;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir data; // a first start: no settings, no database
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CORRODAT_STARTUP_PROBE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(program, {QStringLiteral("--data-dir"), data.path()});
        double wall = -1, cpuShown = -1, cpuSettled = -1;
        while (p.waitForReadyRead(10000) || p.canReadLine()) {
            while (p.canReadLine()) {
                const QList<QByteArray> f = p.readLine().trimmed().split(' ');
                if (f.size() != 2) continue;
                if (f[0] == "shown") {
                    wall = double(t.nsecsElapsed()) / 1e6;
                    cpuShown = f[1].toDouble();
                } else if (f[0] == "settled") {
                    cpuSettled = f[1].toDouble();
                }
            }
            if (cpuSettled >= 0) break;
        }
        p.waitForFinished(5000);
        if (wall < 0 || cpuSettled < 0) {
            std::fprintf(stderr, "run %d: the program did not report its window (%s)\n", i,
                         p.readAllStandardError().constData());
            return 1;
        }
        shownWall.push_back(wall);
        shownCpu.push_back(cpuShown);
        settledCpu.push_back(cpuSettled);
    }
    std::printf("start to first picture: median %.1f ms (min %.1f, max %.1f), %d runs\n",
                median(shownWall), *std::min_element(shownWall.begin(), shownWall.end()),
                *std::max_element(shownWall.begin(), shownWall.end()), runs);
    std::printf("processor time at first picture: median %.1f ms; one second later: %.1f ms\n",
                median(shownCpu), median(settledCpu));
    return 0;
}
