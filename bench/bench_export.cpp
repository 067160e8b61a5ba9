// SPDX-License-Identifier: MIT
// The spreadsheet export of a table of 4999 records whose figures raise no
// warning: both figure runs per record, the workbook and its atomic write.
// Prints the median of the whole command (without its dialog) and of its two
// halves, in milliseconds, the size of the file and its SHA-256 (the file
// must stay the same byte for byte), and the peak memory against the file's
// size: of the XML write (the workbook made already) and of the whole
// command, each the highest over the runs, by two methods (heappeak.h): the
// heap counted by the program's own allocator wrappers, and the growth of
// the resident set's high-water mark. Then the same command for the .xlsx
// workbook and for CSV, each against the XML export's median.
//
//   bench_export [runs] [keep.xml]   (default 21 runs; keep.xml: copy of the last file)

#include "benchstats.h"
#include "heappeak.h"
#include "operator.h"
#include "recordbuilder.h"
#include "reports/exceltable.h"
#include "reports/tableexport.h"
#include "scriptedoperator.h"
#include "state/appstate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QString keep = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString file = QDir(dir.path()).filePath(QStringLiteral("table.xml"));
    const QDate today(2030, 1, 15);

    AppState state;
    fillMixedDatabase(state.db, reports::LastTableRow);
    std::vector<int> order;
    for (int s = 1; s <= reports::LastTableRow; ++s)
        order.push_back(s);

    std::vector<double> whole, build, save;
    // Peaks above what was live when the step began.
    long long wholeHeap = 0, saveHeap = 0, wholeResident = 0, saveResident = 0;
    bool residentKnown = true;
    const auto startPeaks = [&]() -> std::pair<long long, long long> {
        residentKnown = heappeak::resetResidentPeak() && residentKnown;
        heappeak::resetPeak();
        return {heappeak::live(), heappeak::statusBytes("VmRSS")};
    };
    const auto endPeaks = [&](std::pair<long long, long long> start, long long& heap,
                              long long& resident) {
        heap = std::max(heap, heappeak::peak() - start.first);
        resident = std::max(resident, heappeak::statusBytes("VmHWM") - start.second);
    };
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        ScriptedOperator op;
        auto start = startPeaks();
        t.start();
        const reports::ExportResult result = reports::exportTable(state, order, file, op, today);
        whole.push_back(t.nsecsElapsed() / 1e6);
        endPeaks(start, wholeHeap, wholeResident);
        if (result != reports::ExportResult::Saved || op.messages.size() != 1) {
            std::fprintf(stderr, "export failed or warned (%d messages): %s\n",
                         int(op.messages.size()), qPrintable(op.texts().join(QLatin1Char('\n'))));
            return 1;
        }

        ScriptedOperator quiet;
        t.start();
        int rows = 0;
        const xmlss::Workbook book =
            reports::buildTableWorkbook(state.db, order, today, quiet, &rows);
        build.push_back(t.nsecsElapsed() / 1e6);
        QString error;
        start = startPeaks();
        t.start();
        const bool saved = book.save(file, &error);
        save.push_back(t.nsecsElapsed() / 1e6);
        endPeaks(start, saveHeap, saveResident);
        if (!saved || rows != reports::LastTableRow) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return 1;
        }
    }
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(file, keep);
    }
    std::printf("export of %d records, %d runs: median %.1f ms (figures and workbook %.1f ms, "
                "XML write %.1f ms), file %lld bytes\n",
                reports::LastTableRow, runs, median(whole), median(build), median(save),
                QFileInfo(file).size());

    QFile written(file);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    if (!written.open(QIODevice::ReadOnly) || !sha.addData(&written)) {
        std::fprintf(stderr, "cannot read the file back\n");
        return 1;
    }
    std::printf("file SHA-256 %s\n", sha.result().toHex().constData());

    const double size = double(QFileInfo(file).size());
    const auto line = [&](const char* what, long long heap, long long resident) {
        if (heappeak::counting())
            std::printf("peak heap of %s: %.2f MB, %.2f x the file", what, heap / 1e6, heap / size);
        else
            std::printf("peak heap of %s: not counted in this build", what);
        if (residentKnown && resident >= 0)
            std::printf("; peak resident growth %.2f MB, %.2f x the file", resident / 1e6,
                        resident / size);
        std::printf("\n");
    };
    line("the XML write", saveHeap, saveResident);
    line("the whole export", wholeHeap, wholeResident);

    const std::pair<reports::ExportFormat, const char*> others[] = {
        {reports::ExportFormat::Xlsx, "xlsx"}, {reports::ExportFormat::Csv, "csv"}};
    for (const auto& [format, name] : others) {
        const QString other = QDir(dir.path()).filePath(QStringLiteral("table.") + name);
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            ScriptedOperator op;
            t.start();
            const reports::ExportResult result =
                reports::exportTableAs(state, order, other, {format}, op, today);
            times.push_back(t.nsecsElapsed() / 1e6);
            if (result != reports::ExportResult::Saved || op.messages.size() != 1) {
                std::fprintf(stderr, "%s export failed: %s\n", name,
                             qPrintable(op.texts().join(QLatin1Char('\n'))));
                return 1;
            }
        }
        std::printf("%s export of %d records, %d runs: median %.1f ms (%.2f x the XML export), "
                    "file %lld bytes\n",
                    name, reports::LastTableRow, runs, median(times), median(times) / median(whole),
                    QFileInfo(other).size());
    }
    return 0;
}
