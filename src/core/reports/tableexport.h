// SPDX-License-Identifier: MIT
#pragma once
// The main table exported in one of three formats, chosen by the file's
// extension or named: the Excel 2003 XML workbook of "Создать таблицу
// Excel" (reports/exceltable.h, every cell text), an .xlsx workbook with
// typed cells (numbers, dates; libxlsxwriter) and CSV for scripts. All
// three have the same rows and columns, go through the checked atomic
// writer and refuse the program's own files as targets.
//
// The .xlsx workbook: one sheet "База данных Corrodat", the XML export's
// headings with their notes, its colours and borders; numbers and dates as
// such (dates shown dd.mm.yyyy), texts where the table shows a text; the
// upper estimate of a rate ("Меньше 0.015 (6093 дней)") stays a text and
// has its figures in the cell's note; the heading row frozen and filtered,
// A4 landscape, the columns as wide as their contents.
//
// CSV: UTF-8 with a byte-order mark, one heading line and one line per
// record with the columns 0..28 (the elements' columns named "ЭИ k" up to
// 15), CRLF line ends, fields quoted by RFC 4180 where they hold the
// separator, a quote or a line break; numbers as the table shows them with
// a point, dates as YYYY-MM-DD, texts as they are.

#include "reports/exceltable.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>
#include <vector>

namespace reports {

enum class ExportFormat { Xml, Xlsx, Csv };

// "xml", "xlsx", "csv"; nothing for any other name.
std::optional<ExportFormat> exportFormatFromName(const QString& name);
// By the file's extension (any case): .xlsx and .csv; anything else is the
// Excel 2003 XML workbook, as the export has always written.
ExportFormat exportFormatForFile(const QString& fileName);

constexpr QChar DefaultCsvSeparator = QLatin1Char(';');
// Whether `separator` can separate CSV fields: not a quote, a line break
// or a NUL.
bool usableCsvSeparator(QChar separator);

struct ExportOptions {
    ExportFormat format = ExportFormat::Xml;
    QChar separator = DefaultCsvSeparator; // CSV only
};

// The whole file of the table rows given by their slots (as for
// buildTableWorkbook) in `options.format`. False with *reason when it could
// not be made (the .xlsx writer's temporary files); the figure runs' warnings
// go through `op`. `rowsWritten` gets the number of data rows.
bool buildTableDocument(const IndicatorDb& db, const std::vector<int>& tableSlots,
                        const ExportOptions& options, const QDate& today, Operator& op,
                        QByteArray* document, QString* reason, int* rowsWritten = nullptr);

// The .xlsx workbook and the CSV text of those rows.
bool buildXlsxTable(const IndicatorDb& db, const std::vector<int>& tableSlots, const QDate& today,
                    Operator& op, QByteArray* document, QString* reason,
                    int* rowsWritten = nullptr);
QByteArray buildCsvTable(const IndicatorDb& db, const std::vector<int>& tableSlots,
                         const QDate& today, Operator& op, QChar separator = DefaultCsvSeparator,
                         int* rowsWritten = nullptr);

// The heading of CSV field `column` (0..28): the sheet's heading, "ЭИ k"
// for the elements' columns without one.
QString csvHeading(int column);
constexpr int CsvColumns = FirstElementColumn + 15;

// The export command in any format, after its dialog: as exportTable for
// the XML workbook (which it runs for ExportFormat::Xml), with the same
// checks, messages and results for the others.
ExportResult exportTableAs(AppState& state, const std::vector<int>& tableSlots,
                           const QString& fileName, const ExportOptions& options, Operator& op,
                           const QDate& today = QDate::currentDate());
ExportResult exportTableAs(AppState& state, const QString& fileName, const ExportOptions& options,
                           Operator& op, const QDate& today = QDate::currentDate());

} // namespace reports
