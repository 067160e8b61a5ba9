// SPDX-License-Identifier: MIT
#include "clicommands.h"

#include "clioperator.h"
#include "clioutput.h"
#include "cliservicing.h"
#include "interruptwatch.h"
#include "secretinput.h"

#include "analysis/chartdata.h"
#include "analysis/figures.h"
#include "analyzer/download.h"
#include "analyzer/memorydump.h"
#include "analyzer/memorymap.h"
#include "analyzer/pagereads.h"
#include "analyzer/pages.h"
#include "analyzer/serviceinfo.h"
#include "analyzer/settingscommands.h"
#include "cliindicator.h"
#include "errors/errorcodes.h"
#include "files/atomicfile.h"
#include "files/pathcheck.h"
#include "link/portaccess.h"
#include "programming/pageview.h"
#include "reports/exceltable.h"
#include "reports/tableexport.h"
#include "session/analyzerconnection.h"
#include "session/dbfiles.h"
#include "state/accesscode.h"
#include "state/appstate.h"
#include "state/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cli {

namespace {

// Text from the database as a terminal line shows it: control characters
// (escape sequences, line breaks, NUL) are written as visible escapes and
// never reach the terminal raw or split a row.
QString visible(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            break;
        }
    }
    return out;
}

const char* colourName(RowColour c) {
    switch (c) {
    case RowColour::Back:
        return "back";
    case RowColour::Err:
        return "err";
    case RowColour::New:
        return "new";
    case RowColour::Norm:
        return "norm";
    case RowColour::All:
        return "all";
    }
    return "back";
}

QString shownName(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

} // namespace

// The program-wide state of one run, with the table attached as the main
// window attaches its grid.
class Session {
public:
    Session(const CliOptions& options, CliOperator& op) : o(options), op(op) {
        // The same data directory the program itself would take; only the
        // commands that write into it make it when it is missing.
        state.paths = Paths::forProgram(o.dataDir, cli::writesDataFolder(o));
        state.db.clearAll();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QDate today() const { return o.today.isValid() ? o.today : QDate::currentDate(); }

    // False (with the folder named) when the data folder cannot serve the
    // command: it is a file, a broken link, cannot be entered, or is missing
    // where the command needs it. Checked before the analyzer is asked.
    bool dataFolderUsable() {
        const QString dir = state.paths.programDir;
        const QString problem = Paths::folderProblem(dir);
        if (problem.isEmpty()) return true;
        // Without --data-dir, the per-user folder of a first run is simply
        // not there yet: commands that need no database go on with defaults.
        if (!QFileInfo(dir).exists() && !QFileInfo(dir).isSymLink() && o.dataDir.isEmpty() &&
            !cli::needsDatabase(o))
            return true;
        op.error(problem);
        return false;
    }

    // Corrodat.ini into state.settings; what was wrong with it is printed.
    // settingsSavable tells whether the file may be written back: it was
    // read, or there is none yet. One that is there but was not read is
    // never replaced by defaults.
    void loadSettings() {
        QStringList warnings;
        const bool read = ::loadSettings(state.paths.settingsFileName, state.settings, &warnings);
        settingsSavable =
            read || files::checkPath(state.paths.settingsFileName).kind == files::PathKind::Missing;
        for (const QString& w : warnings)
            op.error(w);
    }

    // Writes state.settings to Corrodat.ini atomically, as the program does
    // when it ends; false when it could not (said).
    bool saveSettingsFile() {
        const QString file = state.paths.settingsFileName;
        QString why;
        if (!settingsSavable) {
            why = QStringLiteral("файл есть, но не прочитан; оставлен без изменений");
        } else if (saveSettings(file, state.settings, &why)) {
            return true;
        }
        op.error(CliOperator::lineText(
            QStringLiteral("Не удалось записать файл настроек %1:$%2").arg(shownName(file), why)));
        return false;
    }

    // Corrodat.Fbd into memory; false when it is missing or refused (the
    // reason has been printed).
    bool loadDatabase() { return dbfiles::loadDatabase(state, op); }

    // Ports named on the command line (--port, --demo): only they are
    // searched, in the order given, and the port found there is not kept.
    bool portsNamed() const { return !o.ports.isEmpty() || o.demo; }

    // The link to the analyzer as the main window puts it together: the
    // ports of the command line, the demo analyzer, the traffic log, the
    // last port and the protocol choice of the settings file. There is no
    // search window to wait for.
    AnalyzerConnection& connect() {
        loadSettings();
        AnalyzerConnection::Options co =
            AnalyzerConnection::optionsFor(o.ports, o.demo, o.serialLog, state.settings);
        co.oldProtocol = co.oldProtocol || o.oldProtocol;
        co.namedPortsOnly = portsNamed();
        co.searchWindow = false;
        // Each port is opened once: the test's open and close before it
        // would only add their lock file's write and sync.
        co.testPortsFirst = false;
        connection = std::make_unique<AnalyzerConnection>(state.errors, op, co);
        for (const QString& line : connection->problems())
            op.error(line);
        connection->setLaterProblemHandler([this](const QString& line) { op.error(line); });
        return *connection;
    }

    // The port where a search over the system's ports found the analyzer,
    // kept in Corrodat.ini as the program keeps it when it ends, so that the
    // next run tries it first. Only when it is not the one kept already; a
    // settings file that is there but was not read (said when it was
    // loaded) is left as it is. False when the file could not be written
    // (said).
    bool keepFoundPort() {
        if (!connection || portsNamed() || !settingsSavable) return true;
        const QString found = connection->exchange().lastPort();
        if (found.isEmpty() || found == lastPortFromSettings(state.settings)) return true;
        storeLastPort(state.settings, found);
        // A first run's per-user folder is made as the program makes it.
        if (!QFileInfo::exists(state.paths.programDir)) QDir().mkpath(state.paths.programDir);
        return saveSettingsFile();
    }

    // Ctrl+C came during an analyzer command.
    bool interrupted() const { return interrupt && interrupt->interrupted(); }
    // The command stopped by Ctrl+C: said once, nothing written. The rest of
    // a reply it cut short is let run out first (a few seconds at most; a
    // second Ctrl+C ends the program at once), so that the next command
    // finds the analyzer quiet.
    int interruptedExit() {
        state.errors.lastError = 0;
        op.error(operationCancelledText());
        if (connection) connection->exchange().drainCutReply();
        state.errors.lastError = 0;
        return InterruptWatch::ExitCode;
    }

    // A failed analyzer operation: the code and its text, exit code 1. The
    // status line says "Ошибка  [code]" unless the operation has said so
    // already (the download does).
    int analyzerFailure() {
        const int code = state.errors.lastError;
        if (code != 0) {
            const QString status =
                QStringLiteral("Ошибка  [") + QString::number(code) + QStringLiteral("]");
            if (op.lastStatus != status) op.status(status);
            state.errors.showLastError(op);
        }
        return 1;
    }

    const CliOptions& o;
    CliOperator& op;
    AppState state;
    bool settingsSavable = false;
    std::unique_ptr<AnalyzerConnection> connection;
    const InterruptWatch* interrupt = nullptr;
};

namespace {

// ---- table ----------------------------------------------------------------

// One JSON object a row that shows a record, in table order: the record's
// values, each beside the cell text the table shows.
void printJsonTable(MainTable& t, const IndicatorDb& db) {
    QJsonArray rows;
    for (int row = 1; row <= t.filledRows(); ++row) {
        const int slot = t.rowIndex(row);
        const IndicatorRecord& record = db.slot(slot);
        QJsonObject r;
        r.insert(QStringLiteral("row"), row);
        r.insert(QStringLiteral("slot"), slot);
        r.insert(QStringLiteral("id"), double(record.id()));
        r.insert(QStringLiteral("init_date"), isoDate(record.initDate()));
        r.insert(QStringLiteral("monolithic"), record.monolithic() != 0);
        const std::optional<int> percent = MainTable::processPercent(record);
        r.insert(QStringLiteral("process_percent"),
                 percent ? QJsonValue(*percent) : QJsonValue(QJsonValue::Null));
        r.insert(QStringLiteral("wall_thickness_mm"),
                 numberOrNull(record.hasWallThickness()
                                  ? std::optional<double>(record.wallThickness())
                                  : std::nullopt));
        const int32_t analyzer = record.sourceSerialNo();
        r.insert(QStringLiteral("analyzer"),
                 analyzer != 0 ? QJsonValue(double(analyzer)) : QJsonValue(QJsonValue::Null));
        r.insert(QStringLiteral("note"), record.note());
        r.insert(QStringLiteral("colour"), QString::fromLatin1(colourName(t.rowColour(db, row))));
        // Each cell's text as the table shows it, under its column's key.
        for (int c = 0; c < MainTable::ColumnCount; ++c)
            if (const char* key = MainTable::columns()[size_t(c)].jsonTextKey)
                r.insert(QLatin1String(key), t.cell(row, c));
        rows.append(r);
    }
    writeJson(rows);
}

// The columns aligned, the colour by name, the note last as typed.
void printTextTable(MainTable& t, const IndicatorDb& db) {
    // The columns of the table, then the colour (-1); free text last.
    constexpr int Columns = MainTable::ColumnCount + 1;
    std::array<int, Columns> source{};
    std::array<bool, Columns> right{};
    int next = 0;
    for (const bool freeText : {false, true}) {
        for (int c = 0; c < MainTable::ColumnCount; ++c) {
            const TableColumn& column = MainTable::columns()[size_t(c)];
            if (column.freeText != freeText) continue;
            right[size_t(next)] = column.align == ColumnAlign::Right;
            source[size_t(next++)] = c;
        }
        if (!freeText) source[size_t(next++)] = -1;
    }
    std::vector<std::array<QString, Columns>> lines;
    std::array<QString, Columns> head;
    for (int c = 0; c < Columns; ++c)
        head[size_t(c)] = source[size_t(c)] < 0 ? QStringLiteral("Цвет")
                                                : MainTable::columnTitle(source[size_t(c)]);
    lines.push_back(head);
    for (int row = 1; row <= t.filledRows(); ++row) {
        std::array<QString, Columns> l;
        for (int c = 0; c < Columns; ++c) {
            const int col = source[size_t(c)];
            if (col < 0)
                l[size_t(c)] = QString::fromLatin1(colourName(t.rowColour(db, row)));
            else if (MainTable::columns()[size_t(col)].freeText)
                l[size_t(c)] = visible(t.cell(row, col).mid(1)); // as typed
            else
                l[size_t(c)] = visible(t.cell(row, col).trimmed());
        }
        lines.push_back(l);
    }
    std::array<int, Columns> width{};
    for (const auto& l : lines)
        for (int c = 0; c < Columns; ++c)
            width[size_t(c)] = qMax(width[size_t(c)], int(l[size_t(c)].size()));
    QString out;
    for (const auto& l : lines) {
        QString line;
        for (int c = 0; c < Columns; ++c) {
            if (c > 0) line += QStringLiteral("  ");
            const QString& v = l[size_t(c)];
            if (c == Columns - 1)
                line += v;
            else if (right[size_t(c)])
                line += v.rightJustified(width[size_t(c)]);
            else
                line += v.leftJustified(width[size_t(c)]);
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    writeOut(out);
}

int runTable(Session& s) {
    if (!s.loadDatabase()) return 1;
    if (s.o.json)
        printJsonTable(s.state.table, s.state.db);
    else
        printTextTable(s.state.table, s.state.db);
    return 0;
}

// ---- figures --------------------------------------------------------------

// The slot of the record with the Id of the command line, as the table finds
// it; 0 (said) when the database could not be read or has no such record.
int recordSlot(Session& s) {
    if (!s.loadDatabase()) return 0;
    const int row = s.state.table.findRow(s.o.id);
    if (row == 0) {
        s.op.error(QStringLiteral("Индикатор №") + QString::number(s.o.id) +
                   QStringLiteral(" не найден."));
        return 0;
    }
    return s.state.table.rowIndex(row);
}

// The figures as numbers beside their texts; null where a figure does not
// exist (nothing computed, no package, no rate). What belongs to the record
// itself (design, element count, initialisation date) is always given.
QJsonObject figuresJson(const IndicatorRecord& record, const RecordFigures& f,
                        FiguresOutcome outcome, const FigureTexts& t, const QStringList& warnings) {
    const bool computed = outcome == FiguresOutcome::Computed;
    const QJsonValue null(QJsonValue::Null);
    QJsonObject o;
    o.insert(QStringLiteral("id"), double(record.id()));
    o.insert(QStringLiteral("id_text"), t.idText);
    o.insert(QStringLiteral("monolithic"), record.monolithic() != 0);
    o.insert(QStringLiteral("design_text"), t.designText);
    o.insert(QStringLiteral("element_count"), int(record.elementCount()));
    o.insert(QStringLiteral("count_text"), t.countText);
    o.insert(QStringLiteral("thickness_text"), t.thicknessText);
    o.insert(QStringLiteral("package_mm"), computed ? QJsonValue(f.packageMm) : null);
    o.insert(QStringLiteral("package_text"), t.packageText);
    o.insert(QStringLiteral("init_date"), isoDate(record.initDate()));
    o.insert(QStringLiteral("init_date_text"), t.initDateText);
    o.insert(QStringLiteral("corroded_count"), computed ? QJsonValue(f.datedCount) : null);
    o.insert(QStringLiteral("corroded_text"), t.corrodedText);
    o.insert(QStringLiteral("depth_mm"), computed ? QJsonValue(f.depthMm) : null);
    o.insert(QStringLiteral("depth_text"), t.depthText);
    o.insert(QStringLiteral("wear_percent"),
             computed && f.wearComputable ? QJsonValue(f.wearPercent) : null);
    o.insert(QStringLiteral("wear_text"), t.wearText);
    // The mean rate where there is one; while nothing has corroded only its
    // upper estimate, and none for corrosion on the initialisation day.
    const char* rateKind = "none";
    QJsonValue rate = null;
    QJsonValue estimate = null;
    if (computed) {
        switch (f.rateCase) {
        case RateCase::Mean:
            rateKind = "mean";
            rate = f.meanRate;
            break;
        case RateCase::Estimate:
            rateKind = "estimate";
            estimate = f.estimate;
            break;
        case RateCase::Unbounded:
            rateKind = "unbounded";
            break;
        case RateCase::None:
            break;
        }
    }
    o.insert(QStringLiteral("rate_kind"), QLatin1String(rateKind));
    o.insert(QStringLiteral("rate_mm_per_year"), rate);
    o.insert(QStringLiteral("rate_estimate_mm_per_year"), estimate);
    o.insert(QStringLiteral("rate_text"), t.rateText);
    o.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(warnings));
    return o;
}

int runFigures(Session& s) {
    const int slot = recordSlot(s);
    if (slot == 0) return 1;

    s.op.shown.clear();
    FiguresSession session;
    const FiguresOptions fo{s.o.virtualCalc, s.today()};
    const FiguresOutcome outcome = computeRecordFigures(session, s.state.db, slot, fo, s.op);
    FigureTexts t = session.figures.texts;
    if (outcome == FiguresOutcome::NoInitDate || outcome == FiguresOutcome::InvalidSlot) {
        // Nothing was computed: the record is known by its number alone,
        // as the spreadsheet shows it.
        t = FigureTexts{};
        t.idText = QString::number(s.state.db.slot(slot).id());
    }
    const QStringList warnings = s.op.shown;

    const std::pair<const char*, QString> fields[] = {
        {"IdText", t.idText},
        {"DesignText", t.designText},
        {"CountText", t.countText},
        {"ThicknessText", t.thicknessText},
        {"PackageText", t.packageText},
        {"InitDateText", t.initDateText},
        {"CorrodedText", t.corrodedText},
        {"DepthText", t.depthText},
        {"WearText", t.wearText},
        {"RateText", t.rateText},
    };
    if (s.o.json) {
        writeJson(figuresJson(s.state.db.slot(slot), session.figures, outcome, t, warnings));
        return 0;
    }
    QString out;
    for (const auto& [name, value] : fields)
        out += QString::fromLatin1(name).leftJustified(15) + value + QLatin1Char('\n');
    writeOut(out);
    return 0;
}

// ---- chart ----------------------------------------------------------------

// The graph window's chart of the record, filled once into a fresh chart as
// in a window opened for the first time, printed as JSON.
int runChart(Session& s) {
    const int slot = recordSlot(s);
    if (slot == 0) return 1;
    const double wall = s.state.db.slot(slot).wallThickness();
    const QString who = QStringLiteral("Индикатор №") + QString::number(s.o.id);
    const ChartKind kind = *s.o.chartKind;
    // The window has no pipe chart for a record without wall thickness.
    if (openingChartKind(kind, wall) != kind) {
        s.op.error(who + QStringLiteral(": толщина стенки защищаемой трубы не задана, график "
                                        "изменения состояния трубы не строится."));
        return 1;
    }
    FiguresSession session;
    computeRecordFigures(session, s.state.db, slot, FiguresOptions{s.o.virtualCalc, s.today()},
                         s.op);
    ChartData chart;
    const ChartFill fill = fillChart(chart, session, wall, kind, s.today());
    if (!fill.shown) {
        // Nothing computed (no initialisation date): the window stays closed.
        s.op.error(who + QStringLiteral(": дата инициализации индикатора не задана, график не "
                                        "строится."));
        return 1;
    }
    if (!fill.warning.isEmpty()) s.op.message(QString(), fill.warning, msg::Warning, msg::Ok);
    writeJson(chartJson(chart));
    return 0;
}

// ---- export ---------------------------------------------------------------

// "-" as a file name: standard output, for a pipe.
bool isStandardOutput(const QString& fileName) {
    return fileName == QLatin1String("-");
}

// The format the export writes: --format, or else by the file's extension
// (anything but .xlsx and .csv, and standard output, the XML workbook).
reports::ExportOptions exportOptions(const CliOptions& o) {
    reports::ExportOptions options;
    if (const auto named = reports::exportFormatFromName(o.exportFormat))
        options.format = *named;
    else if (!isStandardOutput(o.file))
        options.format = reports::exportFormatForFile(o.file);
    if (!o.separator.isEmpty()) options.separator = o.separator.at(0);
    return options;
}

// The table on standard output: the same document the export saves; a
// failed write is found when standard output is flushed.
int exportToStandardOutput(Session& s, const reports::ExportOptions& options) {
    if (!reports::canExportTable(s.state.db, s.op)) return 1;
    QByteArray document;
    QString reason;
    if (!reports::buildTableDocument(s.state.db, reports::tableOrder(s.state.table), options,
                                     s.today(), s.op, &document, &reason)) {
        s.op.error(CliOperator::lineText(QStringLiteral("Не удалось сохранить таблицу.$Причина: ") +
                                         reason));
        return 1;
    }
    writeOut(document);
    return 0;
}

int runExport(Session& s) {
    const reports::ExportOptions options = exportOptions(s.o);
    if (!s.loadDatabase()) return 1;
    if (isStandardOutput(s.o.file)) return exportToStandardOutput(s, options);
    return reports::exportTableAs(s.state, s.o.file, options, s.op, s.today()) ==
                   reports::ExportResult::Saved
               ? 0
               : 1;
}

// ---- ports ----------------------------------------------------------------

// Each port with its access now, as the port list window shows it
// ("/dev/ttyUSB0 - нет прав доступа"): opened and closed again at once,
// nothing is sent.
int runPorts(Session& s) {
    AnalyzerConnection& c = s.connect();
    SerialDriver& driver = c.driver();
    // In the order of the search: the last port first, then the others.
    const QString last = c.exchange().lastPort();
    QStringList ports;
    if (!last.isEmpty()) ports << last;
    for (const QString& p : driver.knownPorts)
        if (p != last) ports << p;
    QString out;
    for (const QString& p : ports)
        out += portListLine(p, describePortAccess(driver.probePort(p), p, portGroup(p))) +
               QLatin1Char('\n');
    writeOut(out);
    return 0;
}

// ---- image ----------------------------------------------------------------

int runImage(Session& s) {
    const bool toStandardOutput = isStandardOutput(s.o.file);
    if (toStandardOutput) {
        // Checked when standard output is flushed.
    } else if (s.state.paths.isOwnFile(s.o.file)) {
        s.op.error(QStringLiteral("Не удалось записать файл ") + shownName(s.o.file) +
                   QStringLiteral(". Причина: это файл данных программы (база данных, архив или "
                                  "настройки)."));
        return 1;
    }
    // Known before the analyzer's whole memory is read for nothing.
    const files::PathCheck out = toStandardOutput ? files::PathCheck{} : files::checkPath(s.o.file);
    if (!toStandardOutput && !out.writable()) {
        s.op.error(QStringLiteral("Не удалось записать файл ") + shownName(s.o.file) +
                   QStringLiteral(". Причина: ") + out.problem);
        return 1;
    }
    Exchange& ex = s.connect().exchange();
    if (s.interrupted()) return s.interruptedExit();
    s.op.status(QStringLiteral("Загрузка содержимого памяти"));
    const bool read = readWholeImage(ex);
    if (s.interrupted()) return s.interruptedExit();
    if (!read) return s.analyzerFailure();
    ex.setProgress(0, ex.progressMaximum());

    const QByteArray image(reinterpret_cast<const char*>(ex.reply()), DeviceMemory::ImageSize);
    QString reason;
    if (toStandardOutput) {
        writeOut(image);
    } else if (!files::writeFileAtomically(s.o.file, image, &reason)) {
        s.op.error(QStringLiteral("Не удалось записать файл ") + shownName(s.o.file) +
                   QStringLiteral(". Причина: ") + reason);
        return 1;
    }
    s.op.status(QStringLiteral("Завершено"));
    return 0;
}

// ---- download -------------------------------------------------------------

int runDownload(Session& s) {
    const QString dbFile = s.state.paths.dbFileName;
    // Held from the load to the save: a second download into this folder
    // meanwhile would merge into what it loaded and its save would drop the
    // records saved here, or the other way round.
    QString busy;
    if (!s.state.dataLock.acquire(dbFile, DataFolderLock::DefaultWaitMs, &busy)) {
        s.op.error(busy);
        return 1;
    }
    const files::PathKind dbKind = files::checkPath(dbFile).kind;
    const bool existed = dbKind == files::PathKind::Regular;
    // A file that is there but cannot be read would be overwritten by the
    // save below, and what is no regular file could not be saved at all:
    // stop before the analyzer is even asked.
    if (dbKind != files::PathKind::Missing && !s.loadDatabase()) return 1;

    Exchange& ex = s.connect().exchange();
    s.op.setAnswerYes(s.o.outdated == Outdated::Write);
    if (s.interrupted()) return s.interruptedExit();
    const DownloadReport report = downloadAndMerge(s.state, ex, s.op);
    // Stopped before the save: the file stays as it was.
    if (report.cancelled || s.interrupted()) return s.interruptedExit();
    if (s.state.errors.lastError != 0) return s.analyzerFailure();

    QString reason;
    switch (dbfiles::writeDatabaseFile(s.state, dbFile, &reason)) {
    case dbfiles::SaveOutcome::Written:
        s.op.status(QStringLiteral("База данных сохранена."));
        break;
    case dbfiles::SaveOutcome::Empty:
        // Nothing in the analyzer and no file before: nothing to keep.
        s.op.status(QStringLiteral("База данных пуста. Вывод в файл невозможен!"));
        break;
    default: {
        QString text =
            QStringLiteral("Не удалось записать файл ") + shownName(dbFile) +
            QStringLiteral(". Причина: ") +
            (reason.isEmpty() ? QStringLiteral("неизвестная ошибка ввода-вывода") : reason);
        if (existed) text += QStringLiteral(" Прежнее содержимое файла сохранено без изменений.");
        s.op.error(text);
        return 1;
    }
    }
    s.op.status(QStringLiteral("Страниц прочитано: %1, заменено: %2, добавлено: %3, "
                               "оставлено без изменений: %4")
                    .arg(report.pagesRead)
                    .arg(report.merge.replaced)
                    .arg(report.merge.added)
                    .arg(report.merge.outdated));
    // The database filled up: what was merged is saved, the rest of the
    // analyzer's pages were not taken ("База данных переполнена!" was shown).
    return report.merge.databaseFull ? 1 : 0;
}

// ---- service commands -----------------------------------------------------
// Each runs one command of the Анализатор menu as the window runs it; the
// status line's text is what they print.

// The exchange of a service command, with the operator's record of problems
// and status cleared: what follows is the operation's own.
Exchange& serviceExchange(Session& s) {
    Exchange& ex = s.connect().exchange();
    s.op.problems = 0;
    s.op.lastStatus.clear();
    return ex;
}

// The end of a service operation: the status text it left, when there is
// one (also what was read before a failure), and exit code 1 when
// it did not complete or showed a warning or an error.
int serviceOutcome(Session& s, bool completed) {
    if (s.interrupted()) return s.interruptedExit();
    if (!s.op.lastStatus.trimmed().isEmpty()) writeOut(s.op.lastStatus + QLatin1Char('\n'));
    return completed && s.op.problems == 0 ? 0 : 1;
}

int runVersion(Session& s) {
    Exchange& ex = serviceExchange(s);
    return serviceOutcome(s, serviceinfo::readFirmwareVersion(ex, s.op).has_value());
}

int runSerial(Session& s) {
    Exchange& ex = serviceExchange(s);
    settingscommands::readSerialNumber(ex, s.op);
    return serviceOutcome(s, true);
}

// The cell's text without the leading space every cell of the list has.
QString cellText(const QString& cell) {
    return cell.startsWith(QLatin1Char(' ')) ? cell.mid(1) : cell;
}

int runInfo(Session& s) {
    Exchange& ex = serviceExchange(s);
    const std::optional<serviceinfo::ServiceList> list =
        serviceinfo::readServiceInformation(ex, s.op);
    if (s.interrupted()) return s.interruptedExit();
    if (!list || s.op.problems != 0) return 1;

    const int rows = list->filledRows();
    if (s.o.json) {
        QJsonArray out;
        for (int i = 0; i < rows; ++i) {
            const serviceinfo::Line& l = list->row(i);
            QJsonObject r;
            r.insert(QStringLiteral("name"), cellText(l.name));
            r.insert(QStringLiteral("value"), cellText(l.value));
            r.insert(QStringLiteral("name_colour"), serviceinfo::colourName(l.nameColour));
            r.insert(QStringLiteral("value_colour"), serviceinfo::colourName(l.valueColour));
            out.append(r);
        }
        writeJson(out);
        return 0;
    }
    int width = 0;
    for (int i = 0; i < rows; ++i)
        width = qMax(width, int(cellText(list->row(i).name).size()));
    QString out;
    for (int i = 0; i < rows; ++i) {
        QString line = cellText(list->row(i).name).leftJustified(width) + QStringLiteral("  ") +
                       cellText(list->row(i).value);
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    writeOut(out);
    return 0;
}

settingscommands::FirmwareSwitch firmwareSwitch(ServiceValue v) {
    return v == ServiceValue::VirtualRate ? settingscommands::FirmwareSwitch::VirtualRate
                                          : settingscommands::FirmwareSwitch::ClockDisplay;
}

int runSet(Session& s) {
    using namespace settingscommands;
    Exchange& ex = serviceExchange(s);
    // The value of the command line is the answer of the command's input box.
    s.op.setInputAnswers({s.o.typed});
    bool done = false;
    switch (s.o.target) {
    case ServiceValue::Serial: {
        int32_t next = s.state.settings.nextSerialNumber;
        done = writeSerialNumber(ex, s.op, next);
        const int rc = serviceOutcome(s, done);
        if (!done) return rc;
        // The number proposed next time, kept as the program keeps it.
        s.state.settings.nextSerialNumber = next;
        return s.saveSettingsFile() ? rc : 1;
    }
    case ServiceValue::Reference:
        done = setReferenceVoltage(ex, s.op);
        break;
    case ServiceValue::Frequency:
        done = setClockCorrection(ex, s.op);
        break;
    case ServiceValue::Clock:
        if (s.o.clockTime.isValid()) {
            const QDateTime given = s.o.clockTime;
            done = setClockDateTime(ex, s.op, [given] { return given; });
        } else {
            done = setClockDateTime(ex, s.op);
        }
        break;
    case ServiceValue::VirtualRate:
    case ServiceValue::ClockDisplay:
        done = setFirmwareSwitch(ex, s.op, firmwareSwitch(s.o.target), s.o.switchOn);
        break;
    case ServiceValue::None:
        break;
    }
    return serviceOutcome(s, done);
}

int runCheck(Session& s) {
    Exchange& ex = serviceExchange(s);
    settingscommands::checkFirmwareSwitch(ex, s.op, firmwareSwitch(s.o.target));
    return serviceOutcome(s, true);
}

// ---- access code ----------------------------------------------------------

int runAccessCode(Session& s) {
    s.loadSettings();
    if (!s.settingsSavable) {
        s.op.error(QStringLiteral("Пароль не изменён: файл настроек ") +
                   shownName(s.state.paths.settingsFileName) +
                   QStringLiteral(" есть, но не прочитан."));
        return 1;
    }
    QString code;
    QString again;
    using Read = SecretInput::Result;
    Read first = Read::EndOfInput;
    Read second = Read::EndOfInput;
    {
        SecretInput in;
        first = in.readLine(QStringLiteral("Новый пароль: "), &code);
        if (first == Read::Line) second = in.readLine(QStringLiteral("Повторите пароль: "), &again);
    }
    if (first == Read::NotUtf8 || second == Read::NotUtf8) {
        code.fill(QLatin1Char('\0'));
        s.op.error(QStringLiteral("Пароль не изменён: введённый текст не в кодировке UTF-8 "
                                  "(переключите терминал на UTF-8)."));
        return 1;
    }
    const bool firstRead = first == Read::Line;
    const bool secondRead = second == Read::Line;
    if (!firstRead || code.isEmpty()) {
        s.op.error(QStringLiteral("Пароль не изменён: пустой пароль недопустим."));
        return 1;
    }
    if (!secondRead || code != again) {
        s.op.error(QStringLiteral("Пароль не изменён: введённые пароли не совпадают."));
        return 1;
    }
    accesscode::change(s.state.settings, s.o.accessCode, code);
    code.fill(QLatin1Char('\0'));
    again.fill(QLatin1Char('\0'));
    if (!s.saveSettingsFile()) return 1;
    s.op.status(QStringLiteral("Пароль изменён."));
    return 0;
}

// ---- analyzer memory: dump, explain, map, page, find, delete --------------
// Each runs the operation of the memory dump, the memory map or the
// read/delete window and prints what the window shows.

// The image file of --image: a regular file of exactly 32768 bytes; a
// longer one is not read in full. Nullopt (said why) otherwise.
std::optional<QByteArray> readImageFile(Session& s) {
    const QString& name = s.o.imageFile;
    const auto refuse = [&](const QString& why) {
        s.op.error(QStringLiteral("Не удалось прочитать файл ") + shownName(name) +
                   QStringLiteral(". Причина: ") + why);
        return std::optional<QByteArray>();
    };
    const files::PathCheck path = files::checkPath(name);
    if (path.kind == files::PathKind::Missing) return refuse(QStringLiteral("файл не найден"));
    if (!path.readable()) return refuse(path.problem);
    QFile f(path.target);
    if (!f.open(QIODevice::ReadOnly)) return refuse(f.errorString());
    const QByteArray data = f.read(DeviceMemory::ImageSize + 1);
    if (f.error() != QFileDevice::NoError) return refuse(f.errorString());
    if (data.size() != DeviceMemory::ImageSize) {
        const qint64 size = data.size() > DeviceMemory::ImageSize
                                ? qMax<qint64>(f.size(), data.size())
                                : qint64(data.size());
        return refuse(QStringLiteral("это не образ памяти анализатора: в файле %1 байт, а в "
                                     "образе ровно %2")
                          .arg(size)
                          .arg(DeviceMemory::ImageSize));
    }
    return data;
}

// The image of `dump` and `explain`: the file of --image, or the analyzer's
// memory read as the memory dump reads it. Nullopt with the exit code in
// *rc.
std::optional<QByteArray> memoryImage(Session& s, int* rc) {
    *rc = 1;
    if (!s.o.imageFile.isEmpty()) return readImageFile(s);
    Exchange& ex = s.connect().exchange();
    std::optional<QByteArray> image;
    if (!s.interrupted()) image = memorydump::readMemoryImage(ex, s.op);
    if (s.interrupted()) {
        *rc = s.interruptedExit();
        return std::nullopt;
    }
    return image;
}

int runDump(Session& s) {
    int rc = 1;
    const std::optional<QByteArray> image = memoryImage(s, &rc);
    if (!image) return rc;
    const memorydump::Mode mode =
        s.o.decimal ? memorydump::Mode::Decimal : memorydump::Mode::Hexadecimal;
    writeOut(memorydump::text(*image, mode) + QLatin1Char('\n'));
    return 0;
}

int runExplain(Session& s) {
    int rc = 1;
    const std::optional<QByteArray> image = memoryImage(s, &rc);
    if (!image) return rc;
    QString out;
    for (const int address : s.o.addresses) {
        const memorydump::Explanation e = memorydump::explainAddress(*image, address);
        out += QString::number(address) + QLatin1Char('\t') + e.address + QLatin1Char('\t') +
               e.meaning + QLatin1Char('\n');
    }
    writeOut(out);
    return 0;
}

const char* stateName(memorymap::PageState state) {
    switch (state) {
    case memorymap::PageState::Free:
        return "free";
    case memorymap::PageState::Intact:
        return "intact";
    case memorymap::PageState::Corroded:
        return "corroded";
    }
    return "free";
}

// One character a page on the text map.
QChar stateMark(memorymap::PageState state) {
    switch (state) {
    case memorymap::PageState::Free:
        return QLatin1Char('.');
    case memorymap::PageState::Intact:
        return QLatin1Char('o');
    case memorymap::PageState::Corroded:
        return QLatin1Char('X');
    }
    return QLatin1Char('.');
}

int runMap(Session& s) {
    Exchange& ex = s.connect().exchange();
    std::optional<QByteArray> pages;
    if (!s.interrupted()) pages = memorymap::loadPages(ex, s.op);
    if (s.interrupted()) return s.interruptedExit();
    if (!pages) return 1;
    memorymap::MemoryMap map;
    map.setPages(*pages);
    const int pageCount = memorymap::Columns * memorymap::Rows;

    if (s.o.json) {
        QJsonArray cells;
        for (int p = 0; p < pageCount; ++p) {
            QJsonObject c;
            c.insert(QStringLiteral("page"), p);
            c.insert(QStringLiteral("id"), double(map.id(p)));
            c.insert(QStringLiteral("state"), QLatin1String(stateName(map.state(p))));
            cells.append(c);
        }
        QJsonArray list;
        for (const uint32_t id : map.listIds())
            list.append(double(id));
        QJsonObject obj;
        obj.insert(QStringLiteral("pages"), cells);
        obj.insert(QStringLiteral("list"), list);
        writeJson(obj);
        return 0;
    }
    // Row by row as the window draws it, each led by its first page; then,
    // after a blank line, the window's list of numbers.
    const int labelWidth = int(QString::number(pageCount - memorymap::Columns).size());
    QString out;
    for (int row = 0; row < memorymap::Rows; ++row) {
        const int first = row * memorymap::Columns;
        out += QString::number(first).rightJustified(labelWidth) + QLatin1Char(' ');
        for (int column = 0; column < memorymap::Columns; ++column)
            out += stateMark(map.state(first + column));
        out += QLatin1Char('\n');
    }
    out += QLatin1Char('\n');
    for (const uint32_t id : map.listIds())
        out += QString::number(id) + QLatin1Char('\n');
    writeOut(out);
    return 0;
}

// The window's own check of its page field, before anything is sent; the
// error it shows is the refusal.
bool pageFieldUsable(Session& s, Exchange& ex) {
    QString field = s.o.typed;
    return pageview::checkPageNumber(ex, s.op, field).has_value();
}

void printPageView(const pageview::PageView& v, int page, bool json) {
    if (json) {
        QJsonObject obj = pageViewJson(v, AnalyzerPanel::Shown);
        obj.insert(QStringLiteral("page"), page);
        obj.insert(QStringLiteral("empty"), false);
        writeJson(obj);
        return;
    }
    writeOut(pageViewText(v, AnalyzerPanel::Shown));
}

int runPage(Session& s) {
    Exchange& ex = s.connect().exchange();
    if (!pageFieldUsable(s, ex)) return 2;
    // An empty page is an answer, not a failure: its notice is printed.
    s.op.setShowNotices(true);
    QString field = s.o.typed;
    pageview::PageView view;
    pageview::DisplayResult shown = pageview::DisplayResult::Failed;
    if (!s.interrupted()) shown = pageview::display(ex, s.op, field, view);
    if (s.interrupted()) return s.interruptedExit();
    if (shown == pageview::DisplayResult::Empty) {
        // Still one document for a script: the page and that it is empty.
        if (s.o.json)
            writeJson(QJsonObject{{QStringLiteral("page"), field.trimmed().toInt()},
                                  {QStringLiteral("empty"), true}});
        return 0;
    }
    if (shown != pageview::DisplayResult::Shown) return 1;
    printPageView(view, view.shownPage, s.o.json);
    return 0;
}

int runFind(Session& s) {
    Exchange& ex = s.connect().exchange();
    // The ID of the command line is the answer of the search's input box;
    // "not found" is the search's notice.
    s.op.setInputAnswers({s.o.typed});
    s.op.setShowNotices(true);
    QString field = QStringLiteral("0");
    pageview::PageView view;
    std::optional<int> page;
    if (!s.interrupted()) page = pageview::searchById(ex, s.op, field, view);
    if (s.interrupted()) return s.interruptedExit();
    if (!page) return 1;
    writeOut(QString::number(*page) + QLatin1Char('\n'));
    return 0;
}

int runDelete(Session& s) {
    Exchange& ex = s.connect().exchange();
    if (!pageFieldUsable(s, ex)) return 2;
    // --yes answers the window's question; no page has been shown, so the
    // question names the page alone.
    s.op.setAnswerYes(true);
    s.op.errors = 0;
    QString field = s.o.typed;
    bool cleared = false;
    if (!s.interrupted()) cleared = pageview::deletePage(ex, s.op, field, pageview::PageView{});
    if (s.interrupted()) return s.interruptedExit();
    // Cleared, but not marked free: the error was shown and is a failure.
    return cleared && s.op.errors == 0 ? 0 : 1;
}

// ---- servicing device -----------------------------------------------------

int runServicing(Session& s) {
    // Fields the window would refuse are refused before anything is sent.
    if (!servicingFieldsUsable(s.o, s.op)) return 2;
    Exchange& ex = s.connect().exchange();
    const int rc = runServicingAction(s.o, s.op, ex, [&s] { return s.interrupted(); });
    return s.interrupted() ? s.interruptedExit() : rc;
}

// ---- indicator on the analyzer's cable --------------------------------------

int runIndicator(Session& s) {
    Exchange& ex = s.connect().exchange();
    const int rc = runIndicatorAction(ex, s.op, s.o, [&s] { return s.interrupted(); });
    if (s.interrupted()) return s.interruptedExit();
    return rc;
}

} // namespace

// ---- the commands ---------------------------------------------------------

const QList<CommandEntry>& commandTable() {
    using T = Talks;
    using D = DataUse;
    // indicator: --json goes with read, the fields with program.
    const auto reading = [](const CliOptions& o) {
        return o.indicatorAction == IndicatorAction::Read;
    };
    const auto programming = [](const CliOptions& o) {
        return o.indicatorAction == IndicatorAction::Program;
    };
    // Each entry: name, usage lines, options, arguments, ArgumentRule, the
    // check of the whole line, whether it talks to the analyzer, what it
    // does with the data folder, the function that runs it.
    static const QList<CommandEntry> table = {
        {"table",
         "  table [--json]            the main table built from Corrodat.Fbd\n",
         {{&opt::json}},
         {},
         PlainArguments,
         nullptr,
         T::Never,
         D::Database,
         runTable},
        {"figures",
         "  figures ID [--virtual] [--today YYYY-MM-DD] [--json]\n"
         "                            the figure texts of the record with that\n"
         "                            identification number\n",
         {{&opt::virtualCalc}, {&opt::today}, {&opt::json}},
         {{argument::recordId, "figures needs an ID"}},
         PlainArguments,
         nullptr,
         T::Never,
         D::Database,
         runFigures},
        {"chart",
         "  chart ID --kind {kinds} [--virtual] [--today YYYY-MM-DD] --json\n"
         "                            the chart of that record as the graph window first\n"
         "                            draws it: titles, axes and six series (JSON only)\n",
         {{&opt::kind}, {&opt::virtualCalc}, {&opt::today}, {&opt::json}},
         {{argument::recordId, "chart needs an ID"}},
         PlainArguments,
         [](const CliOptions& o) {
             if (!o.chartKind)
                 return QStringLiteral("chart needs --kind %1").arg(chartKindChoices());
             if (!o.json) return QStringLiteral("chart is printed as JSON only: give --json");
             return QString();
         },
         T::Never,
         D::Database,
         runChart},
        {"export",
         "  export FILE.xml|FILE.xlsx|FILE.csv [--format xml|xlsx|csv] [--separator C]\n"
         "         [--today YYYY-MM-DD]\n"
         "                            the spreadsheet of Corrodat.Fbd: the Excel 2003 XML\n"
         "                            workbook the menu command writes, an .xlsx workbook\n"
         "                            with numbers and dates, or CSV (UTF-8, \";\" or\n"
         "                            --separator); the format follows the extension,\n"
         "                            --format overrides it; --today (2000..2255) stands\n"
         "                            for the computer's date here and in figures and chart\n",
         {{&opt::exportFormat}, {&opt::separator}, {&opt::today}},
         {{argument::file}},
         PlainArguments,
         [](const CliOptions& o) {
             // Left out or empty: no file named.
             if (o.file.isEmpty()) return QStringLiteral("export needs a file name");
             if (!o.separator.isEmpty() && o.exportFormat != QLatin1String("csv") &&
                 (!o.exportFormat.isEmpty() ||
                  reports::exportFormatForFile(o.file) != reports::ExportFormat::Csv))
                 return QStringLiteral("--separator goes with CSV only (FILE.csv or --format csv)");
             return QString();
         },
         T::Never,
         D::Database,
         runExport},
        {"ports",
         "  ports                     the serial ports a command would search, in the\n"
         "                            order searched, one per line with its access\n",
         {},
         {},
         PlainArguments,
         nullptr,
         T::Never,
         D::Reads,
         runPorts},
        {"download",
         "  download [--outdated keep|write]\n"
         "                            load Corrodat.Fbd when it exists, find the analyzer,\n"
         "                            download, merge, save Corrodat.Fbd atomically\n",
         {{&opt::outdated}},
         {},
         PlainArguments,
         nullptr,
         T::Always,
         D::DatabaseAndWrites,
         runDownload},
        {"image",
         "  image --out FILE          the analyzer's whole 32768-byte memory image, read\n"
         "                            with command 5 as the memory dump reads it\n",
         {{&opt::out}},
         {},
         PlainArguments,
         [](const CliOptions& o) {
             return o.file.isEmpty() ? QStringLiteral("image needs --out FILE") : QString();
         },
         T::Always,
         D::Reads,
         runImage},
        {"version",
         "  version                   the analyzer's firmware version\n",
         {},
         {},
         PlainArguments,
         nullptr,
         T::Always,
         D::Reads,
         runVersion},
        {"serial",
         "  serial                    the analyzer's serial number and manufacture date\n",
         {},
         {},
         PlainArguments,
         nullptr,
         T::Always,
         D::Reads,
         runSerial},
        {"info",
         "  info [--json]             the analyzer's service information list, row by row\n",
         {{&opt::json}},
         {},
         PlainArguments,
         nullptr,
         T::Always,
         D::Reads,
         runInfo},
        {"set",
         "  set serial N | reference MV | frequency HZ | clock [YYYY-MM-DDTHH:MM:SS]\n"
         "      | virtual on|off | clock-display on|off\n"
         "                            set a service value in the analyzer as the menu\n"
         "                            command does; clock without a time: the computer's;\n"
         "                            serial (0..16777215) also moves the proposed next\n"
         "                            number in Corrodat.ini\n",
         {},
         {{argument::setTarget, "set needs what to set and its value"},
          // clock without a time sets the computer's
          {argument::setValue, "set needs a value",
           [](const CliOptions& o) { return o.target != ServiceValue::Clock; }}},
         DashNumbersAreArguments,
         nullptr,
         T::Always,
         D::WritesForSerial,
         runSet},
        {"check",
         "  check virtual | clock-display\n"
         "                            the state of a firmware switch\n",
         {},
         {{argument::checkTarget, "check needs virtual or clock-display"}},
         PlainArguments,
         nullptr,
         T::Always,
         D::Reads,
         runCheck},
        {"access-code",
         "  access-code service|programming|extended\n"
         "                            a new access code for the service commands, for\n"
         "                            indicator programming or for element-by-element\n"
         "                            programming, read twice from standard input (two\n"
         "                            lines); only its salted hash is kept in Corrodat.ini\n",
         {},
         {{argument::accessCode, "access-code needs service, programming or extended"}},
         PlainArguments,
         nullptr,
         T::Never,
         D::Writes,
         runAccessCode},
        {"dump",
         "  dump [--decimal] [--image FILE]\n"
         "                            the memory dump's text as the window shows it, one\n"
         "                            line a line; --image: of a 32768-byte image file,\n"
         "                            without the analyzer\n",
         {{&opt::decimal}, {&opt::image}},
         {},
         PlainArguments,
         nullptr,
         T::WithoutImageFile,
         D::Reads,
         runDump},
        {"explain",
         "  explain ADDRESS... [--image FILE]\n"
         "                            per decimal address (0..32767) a line: the address,\n"
         "                            a tab, the dump's address panel, a tab, its meaning\n",
         {{&opt::image}},
         {{argument::address, "explain needs an ADDRESS"}},
         DashNumbersAreArguments | LastArgumentRepeats,
         nullptr,
         T::WithoutImageFile,
         D::Reads,
         runExplain},
        {"map",
         "  map [--json]              the memory map: 25 x 20 pages, '.' free, 'o' an\n"
         "                            intact indicator, 'X' element 1 corroded, each row\n"
         "                            led by its first page; then the list of numbers\n",
         {{&opt::json}},
         {},
         PlainArguments,
         nullptr,
         T::Always,
         D::Reads,
         runMap},
        {"page",
         "  page N [--json]           page N (0..499) as the read/delete window shows it;\n"
         "                            element panels: text, a tab, red, green or none\n",
         {{&opt::json}},
         {{argument::pageNumber, "page needs a page number N"}},
         DashNumbersAreArguments,
         nullptr,
         T::Always,
         D::Reads,
         runPage},
        {"find",
         "  find ID                   the page holding indicator ID, searched as the\n"
         "                            window's search does (the used pages at once with\n"
         "                            the new command set, else page by page)\n",
         {},
         {{argument::searchedId, "find needs an ID"}},
         DashNumbersAreArguments,
         nullptr,
         T::Always,
         D::Reads,
         runFind},
        {"delete",
         "  delete N --yes            clear page N (0..499) as the window's delete does\n",
         {{&opt::yes}},
         {{argument::pageNumber, "delete needs a page number N"}},
         DashNumbersAreArguments,
         [](const CliOptions& o) {
             if (o.yes) return QString();
             return QStringLiteral("delete clears page %1 in the analyzer for good: give --yes "
                                   "to confirm (nothing was sent)")
                 .arg(o.typed);
         },
         T::Always,
         D::Reads,
         runDelete},
        {"servicing",
         "  servicing on|off|check|read [--json]|write --address A --speed S --format "
         "ASCII|RTU\n"
         "                            the servicing device's configuration window: on and\n"
         "                            off switch the analyzer's configuration mode; check\n"
         "                            (the adapter), read (the device's data) and write\n"
         "                            (address 0..255, speed 1200..57600 of the window's\n"
         "                            list) switch it on first and off last\n",
         {{&opt::json}, {&opt::address}, {&opt::speed}, {&opt::format}},
         {{argument::servicingAction, "servicing needs on, off, check, read or write"}},
         PlainArguments,
         [](const CliOptions& o) {
             const bool write = o.servicing == ServicingAction::Write;
             const bool anyField = !o.address.isNull() || !o.speed.isNull() || !o.format.isNull();
             if (o.json && o.servicing != ServicingAction::Read)
                 return QStringLiteral("--json goes with servicing read only");
             if (anyField && !write)
                 return QStringLiteral(
                     "--address, --speed and --format go with servicing write only");
             if (write && (o.address.isNull() || o.speed.isNull() || o.format.isNull()))
                 return QStringLiteral(
                     "servicing write needs --address A --speed S --format ASCII|RTU");
             return QString();
         },
         T::Always,
         D::Reads,
         runServicing},
        {"indicator",
         "  indicator check           whether an indicator is on the analyzer's cable, and\n"
         "                            its device text\n"
         "  indicator read [--json]   the connected indicator's 64 bytes, shown as the\n"
         "                            read/delete window shows a page; --json adds \"bytes\"\n"
         "  indicator program --id N --count C --thickness T [--monolith FIRST]\n"
         "                            program the indicator as the programming window does\n"
         "                            in normal mode (a plate stack without --monolith) and\n"
         "                            verify it; exit 0 only when every byte verified\n"
         "  indicator reinit          return the indicator on the analyzer's cable to the\n"
         "                            new state as the wizard does: programming mode on,\n"
         "                            its number, refuse it when an element has corroded,\n"
         "                            clear the initialisation date, write, verify,\n"
         "                            programming mode off\n",
         {{&opt::json, reading},
          {&opt::id, programming},
          {&opt::count, programming},
          {&opt::thickness, programming},
          {&opt::monolith, programming}},
         {{argument::indicatorAction}},
         PlainArguments,
         [](const CliOptions& o) {
             // The action left out; its list is the one the action is read from.
             if (o.indicatorAction == IndicatorAction::None)
                 return QStringLiteral("indicator needs %1").arg(indicatorActionNames());
             if (o.indicatorAction == IndicatorAction::Program &&
                 (o.program.id.isEmpty() || o.program.count.isEmpty() ||
                  o.program.thickness.isEmpty()))
                 return QStringLiteral("indicator program needs --id N --count C --thickness T");
             return QString();
         },
         T::Always,
         D::Reads,
         runIndicator},
    };
    return table;
}

int runCommand(const CliOptions& options, CliOperator& op) {
    Session s(options, op);
    if (!s.dataFolderUsable()) return 1;
    // The commands that talk to the analyzer stop cleanly on Ctrl+C.
    std::unique_ptr<InterruptWatch> interrupt;
    if (talksToAnalyzer(options)) {
        interrupt = std::make_unique<InterruptWatch>([&s] {
            if (s.connection) s.connection->exchange().cancel();
        });
        s.interrupt = interrupt.get();
    }
    int rc = options.command ? options.command->run(s) : 1;
    if (!s.keepFoundPort()) rc = 1;
    endJson(rc == 0);
    op.endProgress();
    // Output that did not arrive is a failure, whatever the command did.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int err = errno;
        op.error(QStringLiteral("Не удалось записать в стандартный вывод: ") +
                 QString::fromLocal8Bit(std::strerror(err)));
        rc = 1;
    }
    return rc;
}

} // namespace cli
