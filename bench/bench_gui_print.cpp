// SPDX-License-Identifier: MIT
// The main table printed to a PDF file: 5000 filled records, A4 landscape at
// 1200 dpi as a printer is set up, every page painted and written. Prints the
// median of three runs and the pages printed.
// Run with QT_QPA_PLATFORM=offscreen.

#include "benchstats.h"
#include "database/tableprinter.h"
#include "recordbuilder.h"
#include "state/appstate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppState state;
    fillSampleDatabase(state.db);
    state.fillTable();

    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString fileName = dir.filePath(QStringLiteral("table.pdf"));
    TablePrinter printer(state);
    printer.setTitle(QStringLiteral("База данных Corrodat"));

    constexpr int Runs = 3;
    std::vector<double> ms;
    int pages = 0;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        {
            QPdfWriter writer(fileName);
            writer.setResolution(1200);
            TablePrinter::preparePage(writer);
            pages = printer.print(writer);
        } // the file is complete when the writer goes
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("Print of %d rows to PDF: %d pages, %lld bytes; median %.1f ms of %d runs "
                "(min %.1f, max %.1f)\n",
                printer.rowCount(), pages, QFileInfo(fileName).size(), median(ms), Runs,
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
    return 0;
}
