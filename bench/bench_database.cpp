// SPDX-License-Identifier: MIT
// Load and save of a full 5000-record database in a temporary folder.
// Times the work the File menu operations do (whole-file read with the size
// check and copy into the slots; the filled-slot scan, image build and atomic
// write), without the questions. Prints the median of each in milliseconds.
//
//   bench_database [runs]   (default 51)

#include "benchstats.h"
#include "database/dbimage.h"
#include "database/indicatordb.h"
#include "recordbuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 51;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Corrodat.Fbd"));
    IndicatorDb db;
    fillSampleDatabase(db);

    std::vector<double> saves, loads;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        QString reason;
        const bool ok =
            db.hasFilledSlot() && dbfiles::writeDatabaseImage(file, db.toFileImage(), &reason);
        saves.push_back(t.nsecsElapsed() / 1e6);
        if (!ok) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(reason));
            return 1;
        }

        IndicatorDb loaded;
        t.start();
        const dbfiles::ImageReadResult r = dbfiles::readDatabaseImage(file);
        const bool read = r.status == dbfiles::ImageRead::Ok && loaded.fromFileImage(r.image);
        loads.push_back(t.nsecsElapsed() / 1e6);
        if (!read || loaded.toFileImage() != db.toFileImage()) {
            std::fprintf(stderr, "load failed or differs\n");
            return 1;
        }
    }
    std::printf("database of %d records (%lld bytes), %d runs\n", IndicatorDb::SlotCount,
                static_cast<long long>(IndicatorDb::FileSize), runs);
    std::printf("save: median %.3f ms (min %.3f, max %.3f)\n", median(saves),
                *std::min_element(saves.begin(), saves.end()),
                *std::max_element(saves.begin(), saves.end()));
    std::printf("load: median %.3f ms (min %.3f, max %.3f)\n", median(loads),
                *std::min_element(loads.begin(), loads.end()),
                *std::max_element(loads.begin(), loads.end()));
    return 0;
}
