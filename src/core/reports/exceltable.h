// SPDX-License-Identifier: MIT
#pragma once
// The main table as a spreadsheet: the workbook of "Создать таблицу Excel"
// and the command itself without its file dialog, so that the main window,
// the tests and command-line tools run the same code.
//
// The workbook has one sheet "База данных Corrodat" of 5000 x 30 cells: the
// heading row with a note on each heading cell, then one row per indicator
// in table order (at most 4999) with its corrosion figures, real and virtual
// rate, pipe wall, source analyzer, note and the dates of its corroded
// elements. Every cell is text. The same cells as typed values (numbers,
// dates, texts) are the .xlsx and CSV exports' (reports/tableexport.h).

#include "analysis/figures.h"
#include "reports/xmlworkbook.h"

#include <QDate>
#include <QString>
#include <vector>

struct AppState;
class IndicatorDb;
class MainTable;
class Operator;

namespace reports {

constexpr int SheetRows = 5000;
constexpr int SheetColumns = 30;
constexpr int LastTableRow = 4999; // the heading takes the sheet's first row
// The fixed columns: the entries of the column table (exceltable.cpp), which
// the compiler holds to this count. Element k goes to column
// FirstElementColumn - 1 + k.
constexpr int FirstElementColumn = 14;
constexpr int HeadedElements = 9; // elements 1..9 have a heading column
constexpr int HeadingColumns = FirstElementColumn + HeadedElements; // with a heading and a note
constexpr int HeadingStyleColumns = HeadingColumns + 3; // the heading row's style reaches further

// Heading text and note of columns 0..HeadingColumns-1.
QString headingText(int column);
QString headingComment(int column);
// Width of columns 0..HeadingColumns-1 in pixels.
int columnWidthPx(int column);

// The figures of one run behind its texts, for the typed cells.
struct FigureValues {
    RateCase rateCase = RateCase::None;
    double meanRate = 0;  // mm/year (RateCase::Mean)
    double estimate = 0;  // mm/year (RateCase::Estimate)
    int estimateDays = 0; // (RateCase::Estimate)
    double packageMm = 0;
    double depthMm = 0;
    int datedCount = 0;
    int wearPercent = 0;
};

// The export's texts of one record: most columns from the figures with the
// virtual calculation off, the virtual rate from the run with it on.
struct RowFigures {
    FigureTexts real;           // figure texts of the run without virtual element
    QString virtualRate;        // rateText of the run with the virtual element
    FigureValues realValues;    // behind `real` (defaults when it computed nothing)
    FigureValues virtualValues; // behind `virtualRate`
};

// One cell of a data row as a typed value, for the workbooks that keep
// numbers and dates and for CSV. `text` is always the Excel 2003 XML
// export's text of the cell; a number is the value the text shows (rounded
// as the table rounds it), so that a spreadsheet's sums agree with the
// table, and `suffix` is shown after it ("(10)" of "9(10)", "/0.100" of a
// monolithic indicator's thicknesses).
struct TableCell {
    enum class Kind { Empty, Text, Number, Date };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;
    int decimals = 0;
    QString suffix;
    QDate date;
    QString note; // explains a text that stands for a number (the rate's upper estimate)
};

// Both figure runs for one slot (virtual on, then off), warnings through
// `op`. A run that computes nothing (no initialisation date) gives no figure
// texts; the row then carries the identification number only.
RowFigures computeRowFigures(const IndicatorDb& db, int slot, const QDate& today, Operator& op);

// The cells of a data row, the fixed columns and then the elements: texts only.
std::vector<QString> rowCells(const IndicatorRecord& record, const RowFigures& figures);
// The same cells typed; their `text` is rowCells' text.
std::vector<TableCell> rowTableCells(const IndicatorRecord& record, const RowFigures& figures);

// The number of data rows the export writes for `tableSlots`: up to the
// first row without a record, at most LastTableRow.
int exportedRowCount(const std::vector<int>& tableSlots);

// The workbook for the table rows 1, 2, ... given by their slots in table
// order (0: the row shows no record). Rows are taken up to the first row
// without a record or up to row 4999. `rowsWritten` gets the number of data
// rows. The figure runs show their warnings through `op`.
xmlss::Workbook buildTableWorkbook(const IndicatorDb& db, const std::vector<int>& tableSlots,
                                   const QDate& today, Operator& op, int* rowsWritten = nullptr);

// The slots of the table rows 1..4999 in display order, up to and including
// the first row whose identification text is blank (given as 0).
std::vector<int> tableOrder(const MainTable& table);

// The four cell styles (heading, data, data bold, title).
std::vector<xmlss::CellStyle> tableStyles();

enum class ExportResult {
    Saved,     // the file is complete; the success message was shown
    NotLoaded, // the database was not loaded from its file; warning shown, nothing written
    Failed,    // the file could not be written; error shown, the target as it was
};

// The check before the save dialog: false (and the warning shown) when the
// database was not loaded from its file.
bool canExportTable(const IndicatorDb& db, Operator& op);

// The messages of every export format: the refusal of the program's own
// files as a target (true when `fileName` is one, the error shown), the
// failed save naming the reason, and the success notice.
bool refuseOwnFile(const AppState& state, const QString& fileName, Operator& op);
void reportSaveFailure(const QString& fileName, const QString& reason, Operator& op);
void reportSaved(const QString& fileName, Operator& op);

// The command after its dialog: builds the workbook for the table and saves
// it to `fileName`, then shows "Таблица сохранена в файле " + fileName, or an
// error naming the file and the reason. The virtual-calculation option and
// the table's current record are left as they were.
ExportResult exportTable(AppState& state, const std::vector<int>& tableSlots,
                         const QString& fileName, Operator& op,
                         const QDate& today = QDate::currentDate());
// The same for the rows of the main table (state.table) as they are shown.
ExportResult exportTable(AppState& state, const QString& fileName, Operator& op,
                         const QDate& today = QDate::currentDate());

} // namespace reports
