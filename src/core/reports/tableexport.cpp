// SPDX-License-Identifier: MIT
#include "reports/tableexport.h"

#include "database/indicatordb.h"
#include "files/atomicfile.h"
#include "operator.h"
#include "state/appstate.h"

#include <QBuffer>
#include <QFileInfo>

namespace reports {

// Turns table rows into the bytes of an export file and saves them. exportTableAs passes XML
// straight to exportTable; for the other formats it checks the database and the target, has
// buildTableDocument make the whole file in memory, and only then writes it. CSV is composed here
// from the same typed cells as the .xlsx workbook, one heading line and then one line per record.
// The figures are computed row by row during the build, so warnings reach the operator before
// anything is saved.
std::optional<ExportFormat> exportFormatFromName(const QString& name) {
    if (name == QLatin1String("xml")) return ExportFormat::Xml;
    if (name == QLatin1String("xlsx")) return ExportFormat::Xlsx;
    if (name == QLatin1String("csv")) return ExportFormat::Csv;
    return std::nullopt;
}

// Only the part after the last dot counts: "a.XLSX" gives Xlsx, while "a.csv.bak" or a name
// without a dot gives Xml.
ExportFormat exportFormatForFile(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xlsx")) return ExportFormat::Xlsx;
    if (suffix == QLatin1String("csv")) return ExportFormat::Csv;
    return ExportFormat::Xml;
}

// A QChar is one UTF-16 unit, and half of a surrogate pair has no UTF-8 form of its own.
// buildCsvTable takes its separator as given, so this test belongs before it.
bool usableCsvSeparator(QChar separator) {
    return separator != QLatin1Char('"') && separator != QLatin1Char('\n') &&
           separator != QLatin1Char('\r') && !separator.isNull() && !separator.isSurrogate();
}

// Every element column gets the generated name, also the first nine, which have a heading in the
// sheet: column 14 gives "ЭИ 1", column 28 gives "ЭИ 15".
QString csvHeading(int column) {
    if (column >= FirstElementColumn && column < CsvColumns)
        return QStringLiteral("ЭИ %1").arg(column - FirstElementColumn + 1);
    return headingText(column);
}

namespace {

// A field as RFC 4180 writes it: quoted, with its quotes doubled, when it
// holds the separator, a quote or a line break.
void appendField(QString& line, const QString& field, QChar separator) {
    // With ';' as separator, the field a;"b" becomes "a;""b""", while a plain field is appended
    // unchanged.
    bool quote = false;
    for (const QChar c : field)
        if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r')) {
            quote = true;
            break;
        }
    if (!quote) {
        line += field;
        return;
    }
    line += QLatin1Char('"');
    for (const QChar c : field) {
        if (c == QLatin1Char('"')) line += QLatin1Char('"');
        line += c;
    }
    line += QLatin1Char('"');
}

// A cell's field: numbers as the table shows them, without the padding of
// its columns; dates in ISO form.
QString csvField(const TableCell& cell) {
    switch (cell.kind) {
    case TableCell::Kind::Empty:
        return QString();
    // The text already includes the suffix, so a cell shown as "9(10)" is exported whole, not as
    // the bare number 9.
    case TableCell::Kind::Number:
        return cell.text.trimmed();
    case TableCell::Kind::Date:
        return cell.date.toString(Qt::ISODate);
    case TableCell::Kind::Text:
        break;
    }
    return cell.text;
}

} // namespace

QByteArray buildCsvTable(const IndicatorDb& db, const std::vector<int>& tableSlots,
                         const QDate& today, Operator& op, QChar separator, int* rowsWritten) {
    const QLatin1String lineEnd("\r\n");
    QString text;
    for (int c = 0; c < CsvColumns; ++c) {
        if (c > 0) text += separator;
        appendField(text, csvHeading(c), separator);
    }
    text += lineEnd;
    // The count ends before the first slot 0, so the loop looks up only rows that have a record.
    const int rows = exportedRowCount(tableSlots);
    for (int r = 0; r < rows; ++r) {
        const int slot = tableSlots[size_t(r)];
        const std::vector<TableCell> cells =
            rowTableCells(db.slot(slot), computeRowFigures(db, slot, today, op));
        for (int c = 0; c < CsvColumns; ++c) {
            if (c > 0) text += separator;
            // A row may have fewer cells than there are columns; its separators are still written,
            // so each record keeps 29 fields.
            if (size_t(c) < cells.size()) appendField(text, csvField(cells[size_t(c)]), separator);
        }
        text += lineEnd;
    }
    if (rowsWritten) *rowsWritten = rows;
    // The byte-order mark tells spreadsheet programs the file is UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool buildTableDocument(const IndicatorDb& db, const std::vector<int>& tableSlots,
                        const ExportOptions& options, const QDate& today, Operator& op,
                        QByteArray* document, QString* reason, int* rowsWritten) {
    switch (options.format) {
    case ExportFormat::Xml: {
        const xmlss::Workbook book = buildTableWorkbook(db, tableSlots, today, op, rowsWritten);
        // The buffer writes from the start of the array, so older, longer contents would otherwise
        // remain behind the new book.
        document->clear();
        QBuffer buffer(document);
        buffer.open(QIODevice::WriteOnly);
        if (book.write(buffer)) return true;
        if (reason) *reason = QStringLiteral("ошибка записи");
        return false;
    }
    case ExportFormat::Xlsx:
        return buildXlsxTable(db, tableSlots, today, op, document, reason, rowsWritten);
    case ExportFormat::Csv:
        *document = buildCsvTable(db, tableSlots, today, op, options.separator, rowsWritten);
        return true;
    }
    return false;
}

ExportResult exportTableAs(AppState& state, const std::vector<int>& tableSlots,
                           const QString& fileName, const ExportOptions& options, Operator& op,
                           const QDate& today) {
    if (options.format == ExportFormat::Xml)
        return exportTable(state, tableSlots, fileName, op, today);
    // Both checks come before the build, so a refused export runs no figures and shows none of
    // their warnings.
    if (!canExportTable(state.db, op)) return ExportResult::NotLoaded;
    if (refuseOwnFile(state, fileName, op)) return ExportResult::Failed;
    QByteArray document;
    QString reason;
    // The write is reached only after a successful build, and whichever step fails leaves its
    // cause in the same reason.
    if (!buildTableDocument(state.db, tableSlots, options, today, op, &document, &reason) ||
        !files::writeFileAtomically(fileName, document, &reason)) {
        reportSaveFailure(fileName, reason, op);
        return ExportResult::Failed;
    }
    reportSaved(fileName, op);
    return ExportResult::Saved;
}

ExportResult exportTableAs(AppState& state, const QString& fileName, const ExportOptions& options,
                           Operator& op, const QDate& today) {
    // tableOrder may end with a 0 for the first blank row; the row count stops there.
    return exportTableAs(state, tableOrder(state.table), fileName, options, op, today);
}

} // namespace reports
