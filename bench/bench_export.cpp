// The spreadsheet export of a table of 4999 records whose figures raise no
// warning: both figure runs per record, the workbook and its atomic write.
// Prints the median of the whole command (without its dialog) and of its two
// halves, in milliseconds, and the size of the file.
//
//   bench_export [runs] [keep.xml]   (default 21 runs; keep.xml: copy of the last file)

#include "state/appstate.h"
#include "operator.h"
#include "reports/exceltable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts what would have been shown.
class CountingOperator : public Operator {
public:
    int messages = 0;
    QString last;
    int message(const QString&, const QString& text, int, int) override {
        ++messages;
        last = text;
        return msg::ResOk;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    void status(const QString&) override {}
    void progress(int, int) override {}
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Plate and monolithic indicators of 5 to 16 elements, initialised in 2012,
// with 0..N-1 elements corroded in date order, a wall thickness and a note.
void fill(IndicatorDb& db, int count) {
    for (int s = 1; s <= count; ++s) {
        IndicatorRecord& r = db.slot(s);
        const int n = 5 + s % 12;
        const bool mono = s % 3 == 0;
        r.setId(uint32_t(100000 + s));
        r.setMadeYear(11);
        r.setMadeMonth(6);
        r.setMadeDay(1);
        r.setElementCount(uint8_t(n));
        r.setElementThickness(mono ? 0 : 100);
        r.setFirstElementThickness(mono ? 200 : 0);
        r.setThicknessStep(mono ? 100 : 0);
        r.setMonolithic(mono ? 1 : 0);
        const RecordDate init{12, uint8_t(1 + s % 12), uint8_t(1 + s % 28)};
        r.setInitDate(init);
        r.setDates(0, init);
        const int corroded = s % n; // 0 .. N-1
        for (int k = 1; k <= corroded; ++k)
            r.setDates(k, {uint8_t(12 + k), init.month, init.day});
        r.setWallThickness(s % 4 == 0 ? 0.0 : 6.0 + (s % 50) / 10.0);
        r.setSourceSerialNo(s % 7 == 0 ? 0 : 1200 + s % 30);
        r.setNote(QStringLiteral("Трубопровод %1, участок <%2> & отвод").arg(s).arg(s % 17));
    }
    db.dbLoaded = true;
}

} // namespace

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
    fill(state.db, reports::LastTableRow);
    std::vector<int> order;
    for (int s = 1; s <= reports::LastTableRow; ++s)
        order.push_back(s);

    std::vector<double> whole, build, save;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        CountingOperator op;
        t.start();
        const reports::ExportResult result = reports::exportTable(state, order, file, op, today);
        whole.push_back(t.nsecsElapsed() / 1e6);
        if (result != reports::ExportResult::Saved || op.messages != 1) {
            std::fprintf(stderr, "export failed or warned (%d messages): %s\n", op.messages,
                         qPrintable(op.last));
            return 1;
        }

        CountingOperator quiet;
        t.start();
        int rows = 0;
        const xmlss::Workbook book =
            reports::buildTableWorkbook(state.db, order, today, quiet, &rows);
        build.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        QString error;
        if (!book.save(file, &error) || rows != reports::LastTableRow) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return 1;
        }
        save.push_back(t.nsecsElapsed() / 1e6);
    }
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(file, keep);
    }
    std::printf("export of %d records, %d runs: median %.1f ms (figures and workbook %.1f ms, "
                "XML write %.1f ms), file %lld bytes\n",
                reports::LastTableRow, runs, median(whole), median(build), median(save),
                QFileInfo(file).size());
    return 0;
}
