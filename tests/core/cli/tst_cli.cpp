// SPDX-License-Identifier: MIT
// corrodat-cli as a user runs it: the built program started with QProcess,
// on a small database made here and against the simulator tool on a
// pseudo-terminal. Its output is compared with what the core computes for
// the same data in this process.

#include "analysis/figures.h"
#include "analysis/maintable.h"
#include "analyzer/download.h"
#include "analyzer/pages.h"
#include "clirun_helper.h"
#include "database/dbimage.h"
#include "emulator/analyzeremulator.h"
#include "link/clock.h"
#include "link/emulatedlink.h"
#include "link/serialdriver.h"
#include "protocol/exchange.h"
#include "reports/exceltable.h"
#include "reports/tableexport.h"
#include "scriptedoperator.h"
#include "seriallog_helper.h"
#include "simulator_helper.h"
#include "state/appstate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#ifdef Q_OS_UNIX
// ---- POSIX: a pseudo-terminal as the tool's standard error ----------------
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#endif

namespace {

// Passed to the in-process calculation and, as 2016-07-01, to the program's --today option. Rates
// and estimates depend on the current day, so both sides must be given the same one or the
// comparisons fail from one day to the next.
const QDate TodayDate(2016, 7, 1);
// Only the beginning of the program's error line: analyzerDoesNotAnswer appends the list of ports
// tried and what was found on each.
const QString NoAnalyzerLine =
    QStringLiteral("86  Ошибка открытия порта или устройство не готово.");

// Records in scattered slots, one of each row colour, a record without an
// initialisation date and one with an impossible element count.
IndicatorDb fixtureDb() {
    // The slots used are 1, 3, 7, 8, 10, 20 and 40, filled out of ID order. Table row and slot
    // number therefore differ, and code that mixes them up is caught. Slot 2 is left free because
    // outdatedFixture() puts its own record there.
    IndicatorDb db;
    // The count of 5 includes element 0, whose date is the initialisation date, so four working
    // elements of 0.2 mm remain. Two of them are dated: 0.4 mm of 0.8 mm, or 50 % wear. The
    // hand-written checks for record 700 rest on these numbers.
    IndicatorRecord a = plate(700, 5, 200, {12, 3, 5}, {{13, 3, 5}, {14, 3, 5}});
    a.setWallThickness(8.0);
    a.setSourceSerialNo(123);
    // Leading spaces, Cyrillic letters, a comma and quotes in one note: this exercises UTF-8
    // output, JSON escaping, CSV quoting and the rule that the note's own leading blanks survive.
    a.setNote(QStringLiteral("  труба №2, \"север\""));
    db.slot(3) = a;

    // All four working elements are dated, which gives the full-wear case. It is also the one
    // record with the monolithic flag set, and figures() relies on that when it expects the flag
    // for ID 12 alone.
    IndicatorRecord full =
        plate(12, 5, 0, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}, {16, 1, 1}});
    full.setMonolithic(1);
    full.setFirstElementThickness(300);
    full.setThicknessStep(150);
    full.setWallThickness(12.5);
    db.slot(10) = full;

    // Element 2 corroded while element 1 holds: the error colour, a gap warning.
    db.slot(1) = plate(345678, 6, 100, {12, 1, 1}, {{}, {14, 1, 1}});
    // Nothing corroded yet.
    db.slot(8) = plate(4711, 10, 100, {15, 6, 1}, {});
    // No initialisation date: the figures compute nothing.
    db.slot(7) = plate(55, 5, 100, {}, {});
    // Known by number only: no manufacture date.
    IndicatorRecord bare;
    // Nothing but the number is set, so the table's date, wall thickness and analyzer fields must
    // all come out as null in JSON. As the smallest ID it is also the first table row.
    bare.setId(9);
    db.slot(20) = bare;
    // An element count no indicator has.
    db.slot(40) = plate(81, 20, 100, {12, 1, 1}, {{13, 1, 1}});
    return db;
}

// The names are spelled out here a second time instead of being taken from the program, so a
// changed string in its output fails the table tests. There is no default label, which lets a
// compiler warn when a new RowColour value is not handled.
QString colourName(RowColour c) {
    switch (c) {
    case RowColour::Back:
        return QStringLiteral("back");
    case RowColour::Err:
        return QStringLiteral("err");
    case RowColour::New:
        return QStringLiteral("new");
    case RowColour::Norm:
        return QStringLiteral("norm");
    case RowColour::All:
        return QStringLiteral("all");
    }
    // Reached only by a value outside the listed ones; the empty name then fails the comparison
    // with the program's output.
    return QString();
}

// A page of the seeded analyzer whose indicator still has an intact working
// element: its page number and the number of its last dated element.
bool pageWithIntactElement(quint32 seed, int* page, int* lastDated) {
    // The emulator builds the same memory for the same seed as the simulator started with --seed,
    // so a page found here can be expected at the same number in the running simulator.
    AnalyzerEmulator emu;
    emu.seed(seed);
    for (int n = 0; n < DeviceMemory::PageCount; ++n) {
        const AnalyzerPage p = emu.page(n);
        const int count = p.elementCount();
        // Skips pages without an ID or an initialisation date and those with an element count
        // outside 3 to 16. Dates are read by element index up to count - 1, so the count has to be
        // checked before the loop below uses it.
        if (p.id() == 0 || count < 3 || count > 16 || p.dates(0).year == 0) continue;
        int last = 0;
        for (int k = 1; k < count; ++k)
            if (p.dates(k).year != 0) last = k;
        // Element last + 1 must exist and be undated. With 5 elements and dates on 1 and 2, last
        // is 2, which is below 4, so element 3 can be given a date. With all of 1 to 4 dated, last
        // is 4 and the page is passed over.
        if (last < count - 1) {
            *page = n;
            *lastDated = last;
            return true;
        }
    }
    // The outputs are written only on success; a caller must not use them after false.
    return false;
}

// The analyzer of seed 11 and a database that knows one corroded element
// more than the analyzer on `page`, and the note and wall thickness only a
// database has. `page` is -1 when the seed has no such page.
struct OutdatedFixture {
    // Shared by the fixture, the simulators started in initTestCase() and the expected download.
    // They must agree on it, or the page number found here points at a different indicator.
    static constexpr quint32 Seed = 11;
    int page = -1;
    int last = 0;
    IndicatorRecord known;
    RecordDate newer;
    IndicatorDb db;
};

// Builds the conflict from the analyzer's own page: the page becomes a record, one more corrosion
// date is added to the record only, and that record goes into the database. The analyzer still has
// the shorter history, which is what makes the download ask its question.
OutdatedFixture outdatedFixture() {
    OutdatedFixture f;
    if (!pageWithIntactElement(OutdatedFixture::Seed, &f.page, &f.last)) {
        f.page = -1;
        return f;
    }
    AnalyzerEmulator emu;
    emu.seed(OutdatedFixture::Seed);
    f.known = pageToRecord(emu.page(f.page));
    // The new date must be later than the last one on the page. A last year of 12 gives 13 + 1 =
    // 14, and a last year of 15 gives 16. The lower bound of 13 also covers pages where last is 0
    // and the year is the initialisation year.
    f.newer = RecordDate{uint8_t(qMax<int>(f.known.dates(f.last).year, 13) + 1), 2, 3};
    f.known.setDates(f.last + 1, f.newer);
    f.known.setNote(QStringLiteral("колодец 4"));
    f.known.setWallThickness(9.5);
    f.db = fixtureDb();
    // Slot 2 is unused by fixtureDb(), so no other record is lost. downloadOutdatedQuestion()
    // looks for the record in this same slot after the merge.
    f.db.slot(2) = f.known;
    return f;
}

// The answers of downloadOutdatedQuestion's rows (empty: the default).
QList<QPair<const char*, QString>> outdatedAnswers() {
    // The first member names both the test row and the background run, so initTestCase() and the
    // test itself must take their names from this one list. Renaming a row in only one place would
    // leave finish() without a matching run.
    return {{"default keeps", QString()},
            {"keep", QStringLiteral("keep")},
            {"write", QStringLiteral("write")}};
}

} // namespace

// Runs the command-line program as a separate process and checks exit code, standard output,
// standard error and the files it leaves. initTestCase() writes one fixture database, which the
// read-only commands share through withDb(); tests that change a database or talk to a simulator
// use a temporary directory of their own. Expected results come from calling the core on the same
// fixture or seed, backed by some values written by hand. The exit codes are 0 for success, 1 for
// a failed operation, 2 for bad usage and 130 for an interrupt.
class TestCli : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_; // holds the fixture database
    QString dbDir_;
    // downloadOutdatedQuestion's downloads, some seconds of the analyzer's
    // pauses each: they go on while the tests before it run.
    RunsAhead outdatedRuns_;

    // The data directory goes before the command, where the program takes its general options.
    // Tests using it must only read the database, since they all share the one directory.
    QStringList withDb(QStringList args) const {
        return QStringList{QStringLiteral("--data-dir"), dbDir_} + args;
    }

private slots:
    // The checks run from the cheapest to the slowest, and a failure here stops the whole test
    // class: without the program or the fixture database no later result would mean anything. The
    // background downloads come last because they need the outdated fixture.
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram()));
        QVERIFY(dir_.isValid());
        dbDir_ = dir_.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(dbDir_));
        QVERIFY(writeDb(dbDir_, fixtureDb()));
        const OutdatedFixture f = outdatedFixture();
        QVERIFY(f.page >= 0);
        // One simulator and one data directory for each answer, so a run that writes into its
        // analyzer cannot change what another run finds.
        for (const auto& [name, outdated] : outdatedAnswers()) {
            QString why;
            // A structured binding cannot be captured by a lambda in C++17, so the answer is
            // copied into an ordinary variable first.
            const QString answer = outdated;
            QVERIFY2(outdatedRuns_.start(
                         QString::fromLatin1(name),
                         {"--seed", QString::number(OutdatedFixture::Seed), "--no-pacing"},
                         [&f, answer](const SimulatorProcess& sim, const QString& data) {
                             // The fixture is captured by reference and ends with initTestCase(),
                             // so this function may only be called from within start(). The
                             // simulator's path is known only once it is up, which is why the
                             // arguments are built here and not passed in ready-made.
                             SimRun run;
                             if (!writeDb(data, f.db)) return run; // no arguments: the run fails
                             run.args =
                                 QStringList{"--data-dir", data, "--port", sim.path(), "download"};
                             // With an empty answer the option is left out altogether, so that row
                             // tests the program's own default and not an empty value.
                             if (!answer.isEmpty()) run.args << "--outdated" << answer;
                             return run;
                         },
                         &why),
                     qPrintable(why));
        }
    }

    // Each row breaks one rule of the command line. withDb() adds a valid data directory to all of
    // them, so a row fails for its own mistake; even the row called "nothing" has an option and
    // lacks just the command.
    void badUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"tabel"};
        QTest::newRow("unknown option") << QStringList{"table", "--csv"};
        QTest::newRow("command option before the command") << QStringList{"--json", "table"};
        QTest::newRow("option of another command") << QStringList{"table", "--virtual"};
        QTest::newRow("extra argument") << QStringList{"table", "more"};
        QTest::newRow("figures without ID") << QStringList{"figures", "--json"};
        QTest::newRow("ID not a number") << QStringList{"figures", "7x"};
        QTest::newRow("ID zero") << QStringList{"figures", "0"};
        // 4294967296 is 2^32, one more than an unsigned 32-bit ID can hold. A parser that cut the
        // value to 32 bits would read it as 0.
        QTest::newRow("ID too large") << QStringList{"figures", "4294967296"};
        QTest::newRow("bad date") << QStringList{"figures", "700", "--today", "2016-02-30"};
        QTest::newRow("date without value") << QStringList{"figures", "700", "--today"};
        QTest::newRow("export without file") << QStringList{"export"};
        QTest::newRow("export format unknown") << QStringList{"export", "t.xls", "--format", "xls"};
        QTest::newRow("export format without value") << QStringList{"export", "t.xml", "--format"};
        // A separator is a single character, apart from the word "tab", which exportFormats()
        // covers.
        QTest::newRow("separator of two characters")
            << QStringList{"export", "t.csv", "--separator", ";;"};
        // A quote already encloses fields in CSV, so as a separator it would make the file
        // ambiguous.
        QTest::newRow("separator a quote") << QStringList{"export", "t.csv", "--separator", "\""};
        QTest::newRow("separator for the XML workbook")
            << QStringList{"export", "t.xml", "--separator", ","};
        QTest::newRow("separator for --format xlsx")
            << QStringList{"export", "t.csv", "--format", "xlsx", "--separator", ","};
        QTest::newRow("--format of another command") << QStringList{"table", "--format", "csv"};
        QTest::newRow("image without --out") << QStringList{"image"};
        QTest::newRow("outdated answer") << QStringList{"download", "--outdated", "maybe"};
        // The option stands last with nothing after it. The earlier --data-dir from withDb() is
        // complete and must not hide the mistake.
        QTest::newRow("data dir without value") << QStringList{"table", "--data-dir"};
    }
    // Usage errors must leave standard output empty, so that a script reading it never takes a
    // message for data. The message starts with the program's name and ends by pointing to --help.
    void badUsage() {
        QFETCH(QStringList, args);
        const CliRun r = runCli(withDb(args));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(QStringLiteral("corrodat-cli: ")), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("--help\" for usage.")));
    }

    void help() {
        const CliRun r = runCli({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("usage: corrodat-cli"));
        QVERIFY(r.out.contains("download [--outdated keep|write]"));
        QVERIFY(r.err.isEmpty());
    }

    // Covers a database file that is absent and one of 10 bytes. A missing file is an error for
    // the commands that read it, while download has no such row because it can start from nothing,
    // as download() shows.
    void unusableDatabase_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("fileContents"); // empty: no file at all
        QTest::addColumn<QString>("error");
        const QString missing = QStringLiteral("Файл базы данных не найден!");
        QTest::newRow("table, missing")
            << QStringList{"table", "--json"} << QByteArray() << missing;
        QTest::newRow("figures, missing")
            << QStringList{"figures", "700"} << QByteArray() << missing;
        QTest::newRow("export, missing")
            << QStringList{"export", "x.xml"} << QByteArray() << missing;
        // The path stays open as %1: the temporary directory does not exist until the test
        // function runs, which then fills it in.
        const QString wrongSize = QStringLiteral("Файл %1 имеет неверный размер: 10 байт вместо "
                                                 "960000. Данные не загружены.");
        QTest::newRow("table, wrong size")
            << QStringList{"table"} << QByteArray(10, 'x') << wrongSize;
        // The download would save over it: it stops before asking the analyzer.
        QTest::newRow("download, wrong size")
            << QStringList{"--demo", "download"} << QByteArray(10, 'x') << wrongSize;
    }
    // Uses its own directory, not the shared one, so the exact list of files left behind can be
    // checked.
    void unusableDatabase() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, fileContents);
        QFETCH(QString, error);
        QTemporaryDir tmp;
        const QString db = tmp.filePath(QStringLiteral("Corrodat.Fbd"));
        if (!fileContents.isEmpty()) {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(fileContents);
        }
        // The export file is moved into the temporary directory. Left as "x.xml" it would be
        // created in the working directory, where the check for written files below would not see
        // it.
        if (args.first() == QLatin1String("export")) args[1] = tmp.filePath(args[1]);
        const CliRun r = runCli(QStringList{"--data-dir", tmp.path()} + args);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        // The message shows the path with the platform's own separators, so the expected text has
        // to be converted the same way.
        if (error.contains(QLatin1String("%1"))) error = error.arg(QDir::toNativeSeparators(db));
        // The whole of standard error is compared, so a second message or a usage hint would also
        // fail.
        QCOMPARE(r.err, error + QLatin1Char('\n'));
        // Nothing was written, neither the export nor a database.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files),
                 fileContents.isEmpty() ? QStringList() : QStringList{"Corrodat.Fbd"});
    }

    // Checks the output in two ways. The loop compares every row with a MainTable filled in this
    // process, which catches differences between program and core; the values written by hand
    // catch mistakes that both would share.
    void tableJsonIsTheMainTable() {
        const CliRun r = runCli(withDb({"table", "--json"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.err.isEmpty());
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &pe);
        QVERIFY2(pe.error == QJsonParseError::NoError, qPrintable(pe.errorString()));
        QVERIFY(doc.isArray());
        const QJsonArray rows = doc.array();

        const IndicatorDb db = fixtureDb();
        // Rows of MainTable count from 1 and the JSON array from 0, hence row - 1 below.
        // rowIndex() turns a row into the slot that holds its record.
        MainTable t;
        t.fillTable(db);
        QCOMPARE(rows.size(), t.filledRows());
        QCOMPARE(rows.size(), 7);
        for (int row = 1; row <= t.filledRows(); ++row) {
            const QJsonObject o = rows.at(row - 1).toObject();
            const IndicatorRecord& record = db.slot(t.rowIndex(row));
            // Fixes the number of keys, so a field added to or removed from the output fails here
            // until the test is updated with it.
            QCOMPARE(o.size(), 15);
            QCOMPARE(o.value("row").toInt(), row);
            QCOMPARE(o.value("slot").toInt(), t.rowIndex(row));
            // JSON numbers are read as double, which holds any 32-bit ID exactly; toInt() would
            // not cover the upper half of the unsigned range.
            QCOMPARE(qint64(o.value("id").toDouble()), qint64(record.id()));
            QCOMPARE(o.value("init_date_text").toString(), t.cell(row, 2));
            QCOMPARE(o.value("process_text").toString(), t.cell(row, 3));
            QCOMPARE(o.value("wall_text").toString(), t.cell(row, 4));
            QCOMPARE(o.value("analyzer_text").toString(), t.cell(row, 5));
            QCOMPARE(o.value("note_text").toString(), t.cell(row, 6));
            // The grid puts one blank before a note and the plain field must drop just that one.
            // Record 700's note begins with two blanks of its own: three in note_text, two in
            // note. Trimming the text would lose them.
            QCOMPARE(o.value("note").toString(), t.cell(row, 6).mid(1));
            QCOMPARE(o.value("colour").toString(), colourName(t.rowColour(db, row)));
            QCOMPARE(o.value("monolithic").toBool(), record.monolithic() != 0);
            QVERIFY(o.value("monolithic").isBool());
        }
        // Table order and the texts as the grid shows them, written out by hand.
        QCOMPARE(rows.at(0).toObject().value("id").toInt(), 9);
        QCOMPARE(rows.at(6).toObject().value("id").toInt(), 345678);
        const QJsonObject r700 = rows.at(4).toObject();
        QCOMPARE(r700.value("id").toInt(), 700);
        QCOMPARE(r700.value("slot").toInt(), 3);
        QCOMPARE(r700.value("init_date_text").toString(), QStringLiteral(" 5/03/2012"));
        QCOMPARE(r700.value("init_date").toString(), QStringLiteral("2012-03-05"));
        QCOMPARE(r700.value("process_text").toString(), QStringLiteral(" П 50 %"));
        // Two of the four working elements are dated, hence 50. The default of -1 separates a
        // missing or null value from a real zero.
        QCOMPARE(r700.value("process_percent").toDouble(-1), 50.0);
        QCOMPARE(r700.value("wall_text").toString(), QStringLiteral(" 8.00"));
        QCOMPARE(r700.value("wall_thickness_mm").toDouble(-1), 8.0);
        QCOMPARE(r700.value("analyzer_text").toString(), QStringLiteral("  123"));
        QCOMPARE(r700.value("analyzer").toDouble(-1), 123.0);
        QCOMPARE(r700.value("note_text").toString(), QStringLiteral("   труба №2, \"север\""));
        QCOMPARE(r700.value("note").toString(), QStringLiteral("  труба №2, \"север\""));
        QCOMPARE(r700.value("colour").toString(), QStringLiteral("norm"));
        // Known by its number only: no date, no wall, no analyzer.
        const QJsonObject bare = rows.at(0).toObject();
        QVERIFY(bare.value("init_date").isNull());
        QVERIFY(bare.value("wall_thickness_mm").isNull());
        QVERIFY(bare.value("analyzer").isNull());
        QSet<QString> colours;
        for (const auto& v : rows)
            colours << v.toObject().value("colour").toString();
        // Also guards the fixture: if a changed record made one colour disappear, the per-row
        // colour check would go on passing without testing it.
        QCOMPARE(colours, (QSet<QString>{"back", "err", "new", "norm", "all"}));
    }

    // Checks the layout for people, not the values alone: one title line, then one line for each
    // record in table order.
    void tablePlainIsAligned() {
        const CliRun r = runCli(withDb({"table"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        // Decoded before any column is measured. A Cyrillic letter takes two bytes in UTF-8, so
        // byte offsets would not match the positions seen on the screen.
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        const IndicatorDb db = fixtureDb();
        MainTable t;
        t.fillTable(db);
        QCOMPARE(lines.size(), t.filledRows() + 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("ПП  Идент. номер  Дата иниц.")));
        // Every column starts where its title starts.
        const int dateColumn = int(lines.first().indexOf(QStringLiteral("Дата иниц.")));
        for (int row = 1; row <= t.filledRows(); ++row) {
            const QString& line = lines.at(row);
            QVERIFY2(line.mid(dateColumn).startsWith(t.cell(row, 2).trimmed()), qPrintable(line));
            QVERIFY(line.contains(QStringLiteral("  ") + colourName(t.rowColour(db, row))));
        }
        // Record 700 is the fifth by ID, after 9, 12, 55 and 81. The note is the last column, so
        // the line must end with it and have no padding after it.
        QVERIFY(lines.at(5).endsWith(QStringLiteral("  труба №2, \"север\"")));
    }

    // The rows cover the different outcomes of the calculation: mean rate, estimate, a warning
    // alongside results, and no results at all. Record 55, which has no initialisation date, has a
    // test of its own because its figures cannot be checked against a date.
    void figures_data() {
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("virtualCalc");
        QTest::newRow("partial wear") << 700u << false;
        QTest::newRow("partial wear, virtual") << 700u << true;
        QTest::newRow("monolithic, full wear") << 12u << false;
        QTest::newRow("nothing corroded: estimate") << 4711u << false;
        QTest::newRow("nothing corroded, virtual") << 4711u << true;
        QTest::newRow("gap warning") << 345678u << false;
        QTest::newRow("bad element count") << 81u << false;
    }
    // Repeats the program's calculation in this process with the same date and virtual setting,
    // then compares first the ten display texts and then the numbers behind them.
    void figures() {
        QFETCH(uint, id);
        QFETCH(bool, virtualCalc);
        QStringList args{"figures", QString::number(id), "--json", "--today",
                         TodayDate.toString(Qt::ISODate)};
        if (virtualCalc) args << "--virtual";
        const CliRun r = runCli(withDb(args));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const QJsonDocument doc = QJsonDocument::fromJson(r.out);
        QVERIFY(doc.isObject());
        const QJsonObject o = doc.object();

        const IndicatorDb db = fixtureDb();
        MainTable t;
        t.fillTable(db);
        // Stands in for the user and collects the messages the calculation raises; they are
        // compared with the program's warnings at the end.
        ScriptedOperator op;
        FiguresSession session;
        // findRow() gives a table row, while the calculation wants a slot, so the result goes
        // through rowIndex(). For ID 700 that is row 5 and then slot 3.
        QCOMPARE(computeRecordFigures(session, db, t.rowIndex(t.findRow(id)),
                                      FiguresOptions{virtualCalc, TodayDate}, op),
                 id == 81 ? FiguresOutcome::BadElementCount : FiguresOutcome::Computed);
        const FigureTexts& f = session.figures.texts;
        const RecordFigures& n = session.figures;
        QCOMPARE(o.value("id_text").toString(), f.idText);
        QCOMPARE(o.value("design_text").toString(), f.designText);
        QCOMPARE(o.value("count_text").toString(), f.countText);
        QCOMPARE(o.value("thickness_text").toString(), f.thicknessText);
        QCOMPARE(o.value("package_text").toString(), f.packageText);
        QCOMPARE(o.value("init_date_text").toString(), f.initDateText);
        QCOMPARE(o.value("corroded_text").toString(), f.corrodedText);
        QCOMPARE(o.value("depth_text").toString(), f.depthText);
        QCOMPARE(o.value("wear_text").toString(), f.wearText);
        QCOMPARE(o.value("rate_text").toString(), f.rateText);
        // Pins the complete set of keys: the ten texts above and the twelve values and lists
        // around them.
        QCOMPARE(o.size(), 22);

        // The numbers the texts come from; none where nothing was computed.
        QCOMPARE(o.value("id").toDouble(-1), double(id));
        QCOMPARE(o.value("element_count").toDouble(-1), double(n.elementCount));
        QCOMPARE(o.value("monolithic").toBool(), id == 12);
        QVERIFY(o.value("monolithic").isBool());
        const RecordDate init = db.slot(t.rowIndex(t.findRow(id))).initDate();
        // A record keeps its year as an offset from 2000, so 12 becomes 2012.
        QCOMPARE(o.value("init_date").toString(),
                 QDate(2000 + init.year, init.month, init.day).toString(Qt::ISODate));
        // Twenty elements make the calculation stop, yet the program still exits with 0. The
        // numbers must then be null and not zero, because zero wear would read as a real result.
        if (id == 81) {
            for (const char* key : {"package_mm", "corroded_count", "depth_mm", "wear_percent",
                                    "rate_mm_per_year", "rate_estimate_mm_per_year"})
                QVERIFY2(o.value(QLatin1String(key)).isNull(), key);
            QCOMPARE(o.value("rate_kind").toString(), QStringLiteral("none"));
        } else {
            QCOMPARE(o.value("package_mm").toDouble(-1), n.packageMm);
            QCOMPARE(o.value("depth_mm").toDouble(-1), n.depthMm);
            QCOMPARE(o.value("corroded_count").toDouble(-1), double(n.datedCount));
            // Wear can be impossible to compute even when the other figures are there; the output
            // says so with null.
            if (n.wearComputable)
                QCOMPARE(o.value("wear_percent").toDouble(-1), double(n.wearPercent));
            else
                QVERIFY(o.value("wear_percent").isNull());
            // At most one of the two rate fields holds a number: the mean when the core found a
            // mean rate, the estimate when it could only estimate. In the remaining case both are
            // null and rate_kind says "unbounded".
            const bool mean = n.rateCase == RateCase::Mean;
            const bool estimate = n.rateCase == RateCase::Estimate;
            QCOMPARE(o.value("rate_kind").toString(), mean       ? QStringLiteral("mean")
                                                      : estimate ? QStringLiteral("estimate")
                                                                 : QStringLiteral("unbounded"));
            if (mean)
                QCOMPARE(o.value("rate_mm_per_year").toDouble(-1), n.meanRate);
            else
                QVERIFY(o.value("rate_mm_per_year").isNull());
            if (estimate)
                QCOMPARE(o.value("rate_estimate_mm_per_year").toDouble(-1), n.estimate);
            else
                QVERIFY(o.value("rate_estimate_mm_per_year").isNull());
        }
        // Partial wear of record 700 written out by hand: two of four
        // elements of 0.2 mm.
        if (id == 700 && !virtualCalc) {
            // Limited to the run without --virtual, whose numbers can be worked out by hand: 2 x
            // 0.2 = 0.4 mm corroded, 4 x 0.2 = 0.8 mm in all, and 0.4 / 0.8 = 50 %.
            QCOMPARE(o.value("depth_mm").toDouble(), 0.4);
            QCOMPARE(o.value("package_mm").toDouble(), 0.8);
            QCOMPARE(o.value("wear_percent").toDouble(), 50.0);
            QCOMPARE(o.value("init_date").toString(), QStringLiteral("2012-03-05"));
        }

        QStringList warnings;
        for (const auto& w : o.value("warnings").toArray())
            warnings << w.toString();
        // The order counts as well as the wording: the warnings must come out as the calculation
        // raised them.
        QCOMPARE(warnings, op.texts());
        // The same texts on standard error, one a line.
        QCOMPARE(r.errLines(), op.texts());
        if (id == 345678) QVERIFY(warnings.contains(QStringLiteral("Имеются пропуски!")));
        if (id == 81) QCOMPARE(warnings.size(), 1);
    }

    // Without --json the program prints one labelled line for each of the ten texts. Labels are
    // padded to a fixed width, so the values line up: "IdText" with 9 blanks and "InitDateText"
    // with 3 both take 15 characters.
    void figuresPlain() {
        const CliRun r = runCli(withDb({"figures", "700", "--today", "2016-07-01"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.at(0), QStringLiteral("IdText         700"));
        QCOMPARE(lines.at(5), QStringLiteral("InitDateText   5/03/2012"));
    }

    // A missing initialisation date is not an error: the exit code is 0 and there is no warning,
    // unlike the impossible element count. Whatever is stored in the record is still shown and
    // everything computed is null. No --today is needed, since nothing is calculated from it.
    void figuresWithoutInitDateShowTheNumber() {
        const CliRun r = runCli(withDb({"figures", "55", "--json"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("id_text").toString(), QStringLiteral("55"));
        QCOMPARE(o.value("id").toDouble(-1), 55.0);
        QCOMPARE(o.value("rate_text").toString(), QString());
        for (const char* key : {"init_date", "package_mm", "corroded_count", "depth_mm",
                                "wear_percent", "rate_mm_per_year"})
            QVERIFY2(o.value(QLatin1String(key)).isNull(), key);
        // The default of true makes a missing key fail, where a default of false would let it pass
        // unnoticed.
        QCOMPARE(o.value("monolithic").toBool(true), false);
        QCOMPARE(o.value("element_count").toDouble(-1), 5.0);
        QCOMPARE(o.value("warnings").toArray().size(), 0);
    }

    // 701 is a well-formed ID, so this is a failed operation with exit code 1 and a single
    // message, not a usage error with code 2 and a pointer to --help.
    void idNotFound() {
        const CliRun r = runCli(withDb({"figures", "701", "--json"}));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QStringLiteral("Индикатор №701 не найден.\n"));
    }

    // Exports the same fixture through the program and through the core's export function, and
    // requires the two files to be equal byte for byte. That works only because both are given the
    // same date.
    void exportIsTheMenuCommandsWorkbook() {
        QTemporaryDir out;
        const QString cliFile = out.filePath(QStringLiteral("cli.xml"));
        const CliRun r = runCli(withDb({"export", cliFile, "--today", "2016-07-01"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        // The success notice is for verbose runs; the warnings of the figure
        // runs (the gap, the element count) are printed.
        QVERIFY(!r.err.contains(QStringLiteral("Таблица сохранена")));
        QVERIFY(r.err.contains(QStringLiteral("Имеются пропуски!")));

        AppState state;
        state.db = fixtureDb();
        // Set by hand because the fixture is assigned directly and no database file is loaded
        // here. The table has to be filled after the database is in place.
        state.db.dbLoaded = true;
        state.table.fillTable(state.db);
        ScriptedOperator op;
        const QString coreFile = out.filePath(QStringLiteral("core.xml"));
        QCOMPARE(reports::exportTable(state, coreFile, op, TodayDate),
                 reports::ExportResult::Saved);
        const QByteArray cli = readFile(cliFile);
        // A lower limit on the size, so that two empty or cut-off files cannot pass the comparison
        // that follows.
        QVERIFY(cli.size() > 10000);
        QVERIFY(cli == readFile(coreFile));
        QVERIFY(cli.contains("345678"));
    }

    // The format follows the extension, --format overrides it; standard
    // output takes any. Each is the core's document of the same table.
    void exportFormats_data() {
        QTest::addColumn<QStringList>("args"); // after "export"; FILE is the file's name
        QTest::addColumn<QString>("format");   // the document written
        QTest::addColumn<QString>("separator");
        QTest::newRow("FILE.xlsx") << QStringList{"FILE.xlsx"} << "xlsx"
                                   << ";";
        QTest::newRow("FILE.csv") << QStringList{"FILE.csv"} << "csv"
                                  << ";";
        // The upper-case extension shows that letter case does not matter when the format is
        // chosen from the file name.
        QTest::newRow("FILE.CSV with --separator ,")
            << QStringList{"FILE.CSV", "--separator", ","} << "csv"
            << ",";
        // Two spellings at once: the value joined to the option with an equals sign, and the word
        // "tab" for a character that is awkward to type in a shell.
        QTest::newRow("--separator tab") << QStringList{"FILE.csv", "--separator=tab"} << "csv"
                                         << "\t";
        QTest::newRow("FILE.txt: the XML workbook, as ever") << QStringList{"FILE.txt"} << "xml"
                                                             << ";";
        QTest::newRow("--format csv over .xml")
            << QStringList{"FILE.xml", "--format", "csv"} << "csv"
            << ";";
        QTest::newRow("--format=xml over .xlsx")
            << QStringList{"FILE.xlsx", "--format=xml"} << "xml"
            << ";";
        QTest::newRow("standard output: XML") << QStringList{"-"} << "xml"
                                              << ";";
        QTest::newRow("standard output: CSV") << QStringList{"-", "--format", "csv"} << "csv"
                                              << ";";
        QTest::newRow("standard output: xlsx") << QStringList{"-", "--format", "xlsx"} << "xlsx"
                                               << ";";
    }
    void exportFormats() {
        QFETCH(QStringList, args);
        QFETCH(QString, format);
        QFETCH(QString, separator);
        QTemporaryDir out;
        QString file;
        // Replaces the FILE placeholder by a path in this run's temporary directory, keeping the
        // extension that decides the format. In rows that write to "-" nothing matches, and file
        // stays empty to mark standard output as the source.
        for (QString& a : args)
            if (a.startsWith(QLatin1String("FILE"))) file = a = out.filePath(a);
        const CliRun r =
            runCli(withDb(QStringList{"export"} + args + QStringList{"--today", "2016-07-01"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const QByteArray written = file.isEmpty() ? r.out : readFile(file);

        AppState state;
        state.db = fixtureDb();
        state.db.dbLoaded = true;
        state.table.fillTable(state.db);
        ScriptedOperator op;
        // The format name is looked up without a check, so the format column may only hold names
        // the core knows. The XML and XLSX rows carry ";" too, since the options structure takes a
        // separator for every format.
        reports::ExportOptions options{*reports::exportFormatFromName(format), separator.at(0)};
        QByteArray expected;
        QString reason;
        QVERIFY2(reports::buildTableDocument(state.db, reports::tableOrder(state.table), options,
                                             TodayDate, op, &expected, &reason),
                 qPrintable(reason));
        if (format == QLatin1String("xlsx")) {
            // The package holds the time it was made: compare its size and kind.
            QVERIFY(written.startsWith("PK\x03\x04"));
            // Compression of a different time stamp can change the length by a few bytes, hence a
            // tolerance in place of equality.
            QVERIFY(qAbs(written.size() - expected.size()) < 64);
        } else {
            QVERIFY(written == expected);
        }
        // Lines end in CR LF, and the process letter follows directly after the ID. With a comma
        // as separator the text looked for is "345678,П," at the start of a line, so a wrong
        // separator fails even if the core shares the mistake.
        if (format == QLatin1String("csv"))
            QVERIFY(written.contains(QStringLiteral("\r\n345678%1П%1").arg(separator).toUtf8()));
    }

    // An export aimed at the program's own database file would destroy the data. It must be
    // refused with exit code 1 and leave the file's bytes as they were, even when --format makes
    // the extension irrelevant.
    void exportXlsxRefusesOwnFile() {
        QTemporaryDir data;
        QVERIFY(writeDb(data.path(), fixtureDb()));
        const QByteArray before = readFile(data.filePath(QStringLiteral("Corrodat.Fbd")));
        const CliRun r =
            runCli({"--data-dir", data.path(), "export",
                    data.filePath(QStringLiteral("Corrodat.Fbd")), "--format", "xlsx"});
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("это файл данных программы")), qPrintable(r.err));
        QVERIFY(readFile(data.filePath(QStringLiteral("Corrodat.Fbd"))) == before);
    }

    // A wall thickness that is not a number of at least 0.1 mm (a damaged
    // file, a negative entry) is shown, computed and exported as none.
    void damagedWallCountsAsNone_data() {
        QTest::addColumn<double>("wall");
        // The three special values need separate rows because they behave differently in
        // comparisons: NaN is neither below nor above 0.1, and plus infinity passes a simple lower
        // limit.
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << inf;
        QTest::newRow("minus infinity") << -inf;
        QTest::newRow("negative") << -3.0;
        QTest::newRow("0.05") << 0.05;
    }
    // Writes two databases that differ only in record 700's wall thickness, one with the damaged
    // value and one with 0, and requires the same output from both. This way the test need not
    // know how a missing thickness is shown.
    void damagedWallCountsAsNone() {
        QFETCH(double, wall);
        QTemporaryDir tmp;
        const QString damaged = tmp.filePath(QStringLiteral("damaged"));
        const QString none = tmp.filePath(QStringLiteral("none"));
        IndicatorDb db = fixtureDb();
        // Makes sure the record normally has a thickness; otherwise the damaged value would not
        // replace anything and the comparison would prove less.
        QVERIFY(db.slot(3).hasWallThickness()); // indicator 700, 8 mm
        db.slot(3).setWallThickness(wall);
        QVERIFY(QDir().mkpath(damaged) && writeDb(damaged, db));
        db.slot(3).setWallThickness(0.0);
        QVERIFY(QDir().mkpath(none) && writeDb(none, db));

        // Standard error is compared too, so a damaged value must not raise a warning that a
        // missing one does not.
        for (const QStringList& args :
             {QStringList{"figures", "700", "--json", "--today", "2016-07-01"},
              QStringList{"table", "--json"}, QStringList{"table"}}) {
            const CliRun a = runCli(QStringList{"--data-dir", damaged} + args);
            const CliRun b = runCli(QStringList{"--data-dir", none} + args);
            QVERIFY2(a.finished && a.exitCode == 0, qPrintable(a.err));
            QVERIFY2(b.finished && b.exitCode == 0, qPrintable(b.err));
            QCOMPARE(QString::fromUtf8(a.out), QString::fromUtf8(b.out));
            QCOMPARE(a.err, b.err);
        }

        const QString damagedFile = tmp.filePath(QStringLiteral("damaged.xml"));
        const QString noneFile = tmp.filePath(QStringLiteral("none.xml"));
        // Both exports use the same fixed date. Without it, runs on either side of midnight could
        // differ for reasons unrelated to the wall thickness.
        const auto exported = [](const QString& dir, const QString& file) {
            const CliRun r = runCli({"--data-dir", dir, "export", file, "--today", "2016-07-01"});
            return r.finished && r.exitCode == 0;
        };
        QVERIFY(exported(damaged, damagedFile));
        QVERIFY(exported(none, noneFile));
        QVERIFY(readFile(damagedFile) == readFile(noneFile));
    }

    // A record stores the year in one byte counted from 2000, so 0 to 255 covers 2000 to 2255. The
    // rows take the last day outside and the first day inside at both ends.
    void todayOutsideTheRecordsDates_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("today");
        QTest::addColumn<int>("exitCode");
        const QStringList figures{"figures", "700", "--json"};
        const QStringList chart{"chart", "700", "--kind", "speed", "--json"};
        QTest::newRow("figures, 1999-12-31") << figures << "1999-12-31" << 2;
        QTest::newRow("figures, 2256-01-01") << figures << "2256-01-01" << 2;
        QTest::newRow("chart, 1999-12-31") << chart << "1999-12-31" << 2;
        QTest::newRow("chart, 2256-01-01") << chart << "2256-01-01" << 2;
        QTest::newRow("export, 1999-12-31") << QStringList{"export"} << "1999-12-31" << 2;
        QTest::newRow("export, 2256-01-01") << QStringList{"export"} << "2256-01-01" << 2;
        QTest::newRow("figures, 2000-01-01") << figures << "2000-01-01" << 0;
        QTest::newRow("figures, 2255-12-31") << figures << "2255-12-31" << 0;
        QTest::newRow("chart, 2255-12-31") << chart << "2255-12-31" << 0;
        QTest::newRow("export, 2000-01-01") << QStringList{"export"} << "2000-01-01" << 0;
        QTest::newRow("export, 2255-12-31") << QStringList{"export"} << "2255-12-31" << 0;
    }
    // A date out of range is a usage error and is refused before any work is done, so the export
    // file must not exist afterwards.
    void todayOutsideTheRecordsDates() {
        QFETCH(QStringList, args);
        QFETCH(QString, today);
        QFETCH(int, exitCode);
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("t.xml"));
        // The rows cannot name the file themselves, as its directory is created anew for each run.
        if (args == QStringList{"export"}) args << file;
        const CliRun r = runCli(withDb(args + QStringList{"--today", today}));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 2) {
            QVERIFY(r.out.isEmpty());
            // value(0) returns an empty string when there is no line, so an unexpectedly silent
            // program gives a failed comparison and not a crash of the test.
            QCOMPARE(r.errLines().value(0),
                     QStringLiteral("corrodat-cli: --today needs a date from 2000 to 2255, not "
                                    "\"%1\"")
                         .arg(today));
            QVERIFY(r.err.contains(QStringLiteral("--help\" for usage.")));
            QVERIFY(!QFileInfo::exists(file));
        } else {
            QVERIFY(args.first() == QLatin1String("export") ? QFileInfo::exists(file)
                                                            : !r.out.isEmpty());
        }
    }

    // The program does not create missing directories: the export fails with exit code 1 and the
    // message names the file as it was given.
    void exportToUnwritablePlace() {
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("no/such/dir/t.xml"));
        const CliRun r = runCli(withDb({"export", file}));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Не удалось сохранить таблицу в файле ") + file),
                 qPrintable(r.err));
    }

    // Ports named on the command line are searched even if the system does not list them, as is
    // the case for a pseudo-terminal. The demo entry comes last, and a port must appear only once.
    void portsListsNamedPortsAndDemo() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        const CliRun r = runCli(withDb({"--port", sim.path(), "--demo", "ports"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const QStringList ports = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        const QString simLine = sim.path() + QStringLiteral(" - свободен");
        QVERIFY2(ports.contains(simLine), qPrintable(QString::fromUtf8(r.out)));
        QCOMPARE(ports.last(), QStringLiteral("DEMO - свободен"));
        QCOMPARE(ports.count(simLine), 1);
    }

    // The port of the last run is tried first, listed by the system or not;
    // with ports named on the command line only they are searched.
    void portsStartWithTheLastPort() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir tmp;
        QFile ini(tmp.filePath(QStringLiteral("Corrodat.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QVERIFY(ini.write("PORTPATH=/dev/ttyLAST7\r\n") > 0);
        // Closed before the program starts, because QFile buffers its writes and the other process
        // would otherwise find an empty settings file.
        ini.close();
        CliSetup setup;
        // Replaces the system's list of ports with the simulator's path alone. The expected output
        // is then complete and does not depend on the hardware of the machine running the test.
        setup.environment = systemPortsEnvironment({sim.path()}); // what the system lists
        const CliRun r = runCli({"--data-dir", tmp.path(), "ports"}, setup);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("/dev/ttyLAST7 - отсутствует"),
                              sim.path() + QStringLiteral(" - свободен")}));
        // Naming the demo port restricts the search to it: neither the remembered port nor the
        // simulator may appear, although settings and environment are unchanged.
        const CliRun named = runCli({"--data-dir", tmp.path(), "--demo", "ports"}, setup);
        QVERIFY2(named.finished && named.exitCode == 0, qPrintable(named.err));
        QCOMPARE(named.out, QStringLiteral("DEMO - свободен\n").toUtf8());
    }

    // Compares the file with the memory of an emulator given the same seed, so a missing, shifted
    // or repeated block anywhere in the image is noticed.
    void imageReadsTheWholeMemory() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--seed", "7", "--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("memory.bin"));
        const QString log = tmp.filePath(QStringLiteral("serial.log"));
        const CliRun r = runCli({"--data-dir", tmp.path(), "--port", sim.path(), "--serial-log",
                                 log, "image", "--out", file});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err)); // not a terminal: no progress line

        AnalyzerEmulator emu;
        emu.seed(7);
        const QByteArray image = readFile(file);
        // The full memory is 32 KiB: 32 x 1024 = 32768 bytes. Checking the size first gives a
        // clearer failure than the comparison of contents.
        QCOMPARE(image.size(), 32768);
        QVERIFY(image == emu.memory());
        // Read with command 5 in one request.
        QVERIFY(readFile(log).contains("> 05 00 00 00"));
    }

    // The bar is drawn only when standard error is a terminal, so the program is given a
    // pseudo-terminal and the test reads from its other end. imageReadsTheWholeMemory() checks the
    // opposite case, where nothing is printed.
    void progressLineOnlyOnATerminal() {
#ifndef Q_OS_UNIX
        QSKIP("needs a pseudo-terminal");
#else
        SimulatorProcess sim;
        QString why;
        // Pacing stays on here, so the read takes long enough for the bar to be drawn at stages
        // before 100 %.
        QVERIFY2(sim.start({"--seed", "3"}, &why), qPrintable(why));
        int master = -1;
        int slave = -1;
        QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // QProcess takes a file name for standard error and not a descriptor, so the terminal's
        // name has to be looked up.
        char name[256] = {};
        QCOMPARE(::ttyname_r(slave, name, sizeof name), 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        QByteArray screen;
        // Takes whatever has arrived and returns. The master end is non-blocking, so read() gives
        // -1 once nothing is waiting; a blocking read would hang here while the tool is silent.
        const auto drain = [&] {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(master, buf, sizeof buf)) > 0)
                screen.append(buf, int(n));
        };
        QTemporaryDir tmp;
        QProcess p;
        p.setProgram(cliProgram());
        p.setArguments({"--data-dir", tmp.path(), "--port", sim.path(), "image", "--out",
                        tmp.filePath(QStringLiteral("m.bin"))});
        // The tool opens the terminal by name, while the test keeps its own descriptor of it open
        // until after the last drain. The terminal therefore does not hang up when the tool exits
        // and its final output can still be read.
        p.setStandardErrorFile(QString::fromLocal8Bit(name));
        p.start();
        QVERIFY(p.waitForStarted(10000));
        // Read while it runs: a full terminal would stop the tool.
        QElapsedTimer t;
        t.start();
        // Waits in steps of 50 ms so that reading and waiting alternate, with an overall limit of
        // two minutes.
        while (p.state() != QProcess::NotRunning && t.elapsed() < 120000) {
            p.waitForFinished(50);
            drain();
        }
        // Collects what was written between the last read in the loop and the end of the process,
        // which includes the wiping of the bar.
        drain();
        ::close(slave);
        ::close(master);
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 screen.right(400).constData());
        // Redrawn in place, up to full, then wiped: no line feed at all.
        QVERIFY2(screen.contains("\r[###"), screen.left(200).constData());
        QVERIFY(screen.contains("100%"));
        QVERIFY(!screen.contains('\n'));
        QVERIFY(screen.endsWith('\r'));
        // Looks past the last "100%", which is 4 characters long. Only blanks and carriage returns
        // may follow, which shows that the finished bar was overwritten.
        const int wipe = int(screen.lastIndexOf("100%"));
        QVERIFY(screen.mid(wipe + 4).trimmed().isEmpty());
#endif
    }

    void download_data() {
        QTest::addColumn<bool>("oldProtocol");
        QTest::newRow("used pages (commands 64, 67)") << false;
        QTest::newRow("whole image (command 5)") << true;
    }
    // Downloads into an empty data directory and expects the file the core produces from the same
    // seed. Both protocols must give a correct database; the serial log shows which one was really
    // used.
    void download() {
        QFETCH(bool, oldProtocol);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--seed", "5", "--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir tmp;
        const QString log = tmp.filePath(QStringLiteral("serial.log"));
        QStringList args{"--data-dir", tmp.path(), "--port", sim.path(), "--serial-log", log};
        if (oldProtocol) args << "--old-protocol";
        const CliRun r = runCli(args << "download");
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());

        const QByteArray saved = readFile(tmp.filePath(QStringLiteral("Corrodat.Fbd")));
        // Starts from an empty database, so there is no older record to conflict with and the
        // answer passed for the outdated question has no effect.
        const IndicatorDb expected = coreDownload(5, oldProtocol, IndicatorDb(), msg::ResNo);
        // Without this check, a seed that produced no indicators would let two empty databases
        // compare equal.
        QVERIFY(expected.hasFilledSlot());
        QVERIFY(saved == expected.toFileImage());
        const QByteArray traffic = readFile(log);
        QCOMPARE(traffic.contains("> 05 00 00 00"), oldProtocol);
        // The log is in hexadecimal: command 67 appears as 43, since 4 x 16 + 3 = 67. Together
        // with the line above, each protocol must send its own bulk command and not the other's.
        QCOMPARE(traffic.contains("> 43 00 00 00"), !oldProtocol);
    }

    void downloadStopsOnInterrupt_data() {
        QTest::addColumn<bool>("oldProtocol");
        QTest::newRow("used pages (command 67)") << false;
        QTest::newRow("whole image (command 5)") << true;
    }
    // Ctrl+C while the pages arrive at the line rate: the download stops
    // cleanly with exit code 130, the database file is not touched, and the
    // analyzer answers the next download as usual.
    void downloadStopsOnInterrupt() {
#ifndef Q_OS_UNIX
        QSKIP("needs POSIX signals");
#else
        QFETCH(bool, oldProtocol);
        SimulatorProcess sim;
        QString why;
        // Pacing has to stay on: an unpaced reply could be complete before the signal is sent, and
        // there would be nothing to interrupt.
        QVERIFY2(sim.start({"--seed", "5"}, &why), qPrintable(why));
        QTemporaryDir tmp;
        QVERIFY(writeDb(tmp.path(), fixtureDb()));
        const QString dbFile = tmp.filePath(QStringLiteral("Corrodat.Fbd"));
        const QByteArray before = readFile(dbFile);
        const QString log = tmp.filePath(QStringLiteral("serial.log"));
        QStringList args{"--data-dir", tmp.path(), "--port", sim.path(), "--serial-log", log};
        if (oldProtocol) args << "--old-protocol";
        args << "download";

        QProcess p;
        startCli(p, args);
        QVERIFY(p.waitForStarted(10000));
        // The bulk request is on its way: its reply takes seconds.
        const QByteArray bulk = oldProtocol ? "> 05 " : "> 43 ";
        // Watches the serial log to find the right moment in place of a fixed delay, since
        // start-up and the search for the analyzer vary in length. The loop also ends if the
        // program exits early or a minute passes.
        QElapsedTimer t;
        t.start();
        while (!readFile(log).contains(bulk) && p.state() == QProcess::Running &&
               t.elapsed() < 60000)
            p.waitForFinished(20);
        QVERIFY2(p.state() == QProcess::Running, readFile(log).right(300).constData());
        // The log shows the request as sent; the short wait lets part of the reply arrive, so the
        // signal falls in the middle of the transfer.
        QTest::qWait(300);
        QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
        const CliRun r = finishCli(p, 60000);

        QVERIFY2(r.finished, "ended by the signal instead of stopping");
        // 130 is the shell's convention for a program stopped by Ctrl+C: 128 plus 2, the number of
        // SIGINT. Here the program returns it itself after stopping in order.
        QCOMPARE(r.exitCode, 130);
        QCOMPARE(r.errLines().value(r.errLines().size() - 1), QStringLiteral("Операция прервана."));
        QVERIFY2(!r.err.contains(QStringLiteral("Ошибка")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(readFile(dbFile) == before);
        // The trailing asterisk also matches temporary or backup copies beside the database, so a
        // half-finished save would be found.
        QCOMPARE(QDir(tmp.path()).entryList({"*.Fbd*"}, QDir::Files), QStringList{"Corrodat.Fbd"});

        // Uses the same simulator without restarting it. An analyzer left in the middle of a reply
        // could spoil the first exchange of the next run.
        const CliRun next = runCli({"--data-dir", tmp.path(), "--port", sim.path(), "download"});
        QVERIFY2(next.finished && next.exitCode == 0, qPrintable(next.err));
        // The expected result starts from the original fixture, since the interrupted run must not
        // have merged anything.
        QVERIFY(readFile(dbFile) == coreDownload(5, false, fixtureDb(), msg::ResNo).toFileImage());
#endif
    }

    // The downloads of downloadOutdatedQuestion start with the test program
    // (outdatedRuns_); here they are checked.
    void downloadOutdatedQuestion_data() {
        QTest::addColumn<QString>("outdated"); // empty: the default
        for (const auto& [name, outdated] : outdatedAnswers())
            QTest::newRow(name) << outdated;
    }
    void downloadOutdatedQuestion() {
        // Rebuilds the fixture used for the background runs. This gives the same data because it
        // depends only on the fixed seed.
        QFETCH(QString, outdated);
        const OutdatedFixture f = outdatedFixture();
        QVERIFY(f.page >= 0);
        const int last = f.last;
        const IndicatorRecord& known = f.known;
        const RecordDate& newer = f.newer;
        const IndicatorDb& db = f.db;
        // The row's name is the key of the run started in initTestCase().
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const CliRun r = outdatedRuns_.finish(name);
        // The simulator outlives the download, and its memory is read again below to see what the
        // download changed in it.
        SimulatorProcess* simulator = outdatedRuns_.simulator(name);
        QVERIFY(simulator);
        const SimulatorProcess& sim = *simulator;
        const QDir tmp(outdatedRuns_.dataDir(name));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        // The question is printed once whatever the answer is, so a user who relied on the default
        // still learns that the analyzer holds older data.
        QCOMPARE(r.errLines(),
                 QStringList{QStringLiteral("В анализаторе по индикатору %1 содержатся устаревшие "
                                            "данные по сравнению с базой. Обновить данные в "
                                            "анализаторе?")
                                 .arg(known.id())});

        // The database is what the core's merge makes of it: the known
        // record kept whole, the fixture's records untouched, the rest added.
        const bool write = outdated == QLatin1String("write");
        // The answer decides only what happens to the analyzer. In both cases the database keeps
        // its own record, whose history is longer.
        const IndicatorDb expected =
            coreDownload(OutdatedFixture::Seed, false, db, write ? msg::ResYes : msg::ResNo);
        const QByteArray saved = readFile(tmp.filePath(QStringLiteral("Corrodat.Fbd")));
        QVERIFY(saved == expected.toFileImage());
        // Slots are checked one by one as well, so the claim that known records survive does not
        // rest on the core's merge alone.
        IndicatorDb back;
        QVERIFY(back.fromFileImage(saved));
        QVERIFY(back.slot(2) == known);
        QVERIFY(back.slot(3) == db.slot(3));

        // Only "write" puts the database's date into the analyzer.
        const QString imageFile = tmp.filePath(QStringLiteral("after.bin"));
        // Reads the memory back with a second run of the program, after the download has finished
        // and released the port.
        const CliRun img =
            runCli({"--data-dir", tmp.path(), "--port", sim.path(), "image", "--out", imageFile});
        QVERIFY2(img.finished && img.exitCode == 0, qPrintable(img.err));
        // Pages lie one after another in the image, so the page found by the fixture begins at its
        // number times the page size.
        const AnalyzerPage after =
            AnalyzerPage::fromBytes(readFile(imageFile), f.page * DeviceMemory::PageSize);
        QCOMPARE(after.id(), known.id());
        // Tests both directions in one line: the date must be there after "write" and must be
        // absent after "keep" and by default.
        QCOMPARE(after.dates(last + 1) == newer, write);
    }

    void downloadIntoAFullDatabase() {
        // 4999 slots taken by indicators the analyzer does not hold: its
        // first new indicator takes slot 5000, the next one finds no room.
        IndicatorDb db;
        // Slots count from 1, and the loop stops one short to leave the last slot free. The IDs
        // run from 20000001 to 20004999.
        for (int s = 1; s < IndicatorDb::SlotCount; ++s)
            db.slot(s) = plate(uint32_t(20000000 + s), 5, 100, {12, 1, 1}, {});
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--seed", "5", "--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir tmp;
        QVERIFY(writeDb(tmp.path(), db));
        const CliRun r = runCli({"--data-dir", tmp.path(), "--port", sim.path(), "download"});
        QVERIFY2(r.finished, qPrintable(r.err));
        // Not everything was taken: a failure, but what was merged is kept.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("База данных переполнена!\n"));
        const IndicatorDb expected = coreDownload(5, false, db, msg::ResNo);
        // Confirms that the last free slot was really used; otherwise the test could pass with a
        // merge that gave up before adding anything.
        QVERIFY(expected.slot(IndicatorDb::SlotCount).id() != 0);
        QVERIFY(readFile(tmp.filePath(QStringLiteral("Corrodat.Fbd"))) == expected.toFileImage());
    }

    void analyzerDoesNotAnswer_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("image") << QStringList{"image", "--out", "memory.bin"};
        QTest::newRow("download") << QStringList{"download"};
        QTest::newRow("download, old protocol") << QStringList{"--old-protocol", "download"};
    }
    // The simulator keeps the port open but never replies, so the port exists and the failure
    // comes from the analyzer's silence. The message has to tell this apart from a port that is
    // missing.
    void analyzerDoesNotAnswer() {
        QFETCH(QStringList, command);
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--no-reply"}, &why), qPrintable(why));
        QTemporaryDir tmp;
        QVERIFY(writeDb(tmp.path(), fixtureDb()));
        const QByteArray before = readFile(tmp.filePath(QStringLiteral("Corrodat.Fbd")));
        // Moves the image file into the temporary directory, where the check of the files left
        // behind would notice it. This relies on the file name being the last argument of that
        // row.
        if (command.contains("--out")) command.last() = tmp.filePath(command.last());
        const CliRun r =
            runCli(QStringList{"--data-dir", tmp.path(), "--port", sim.path()} + command);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        // The error line names the port that was tried and what it found there.
        QCOMPARE(r.errLines().value(r.errLines().size() - 1),
                 NoAnalyzerLine + QStringLiteral(" Проверенные порты: ") + sim.path() +
                     QStringLiteral(" - нет ответа."));
        // Nothing written, the database untouched.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"Corrodat.Fbd"});
        QVERIFY(readFile(tmp.filePath(QStringLiteral("Corrodat.Fbd"))) == before);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed; QProcess and the waiting
// functions work without a window system.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
