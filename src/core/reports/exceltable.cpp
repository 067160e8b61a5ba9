// SPDX-License-Identifier: MIT
#include "reports/exceltable.h"

#include "analysis/dates.h"
#include "analysis/maintable.h"
#include "analysis/numfmt.h"
#include "database/indicatordb.h"
#include "operator.h"
#include "state/appstate.h"

#include <algorithm>

namespace reports {

namespace {

const QString SheetTitle = QStringLiteral("База данных Corrodat");
const QString Less = QStringLiteral("Меньше ");
const QString NoWall = QStringLiteral("Не определена");
const QString IntactText = QStringLiteral("---");

enum Style : int { StyleHeading = 0, StyleData = 1, StyleDataBold = 2, StyleTitle = 3 };

// A cell of the table's text, typed as what it shows.
TableCell textCell(const QString& text) {
    TableCell c;
    c.kind = text.isEmpty() ? TableCell::Kind::Empty : TableCell::Kind::Text;
    c.text = text;
    return c;
}

// A number cell showing `text`; an empty text stays an empty cell.
TableCell numberCell(const QString& text, double value, int decimals, QString suffix = {}) {
    TableCell c = textCell(text);
    if (c.kind == TableCell::Kind::Empty) return c;
    c.kind = TableCell::Kind::Number;
    c.number = value;
    c.decimals = decimals;
    c.suffix = std::move(suffix);
    return c;
}

// The value a fixed-point text of the figures shows: rounded by the
// table's own rule (halves to even), which a spreadsheet's format does not
// follow, so the cell holds the shown value rather than the exact one.
double shownValue(double value, int decimals) {
    return formatWidthDecimals(value, 0, decimals).toDouble();
}

// A record's date as a date cell; a damaged date (no such day) keeps its text.
TableCell dateCell(const QString& text, const RecordDate& d) {
    TableCell c = textCell(text);
    const QDate date(2000 + d.year, d.month, d.day);
    if (c.kind == TableCell::Kind::Empty || d.isEmpty() || !date.isValid()) return c;
    c.kind = TableCell::Kind::Date;
    c.date = date;
    return c;
}

// A rate: a number for a mean rate; ">44" and the upper estimate stay
// texts (neither is a rate to sum or average), the estimate explained in
// the cell's note.
TableCell rateCell(const QString& text, const FigureValues& v) {
    if (v.rateCase == RateCase::Mean) return numberCell(text, shownValue(v.meanRate, 3), 3);
    TableCell c = textCell(text);
    if (v.rateCase == RateCase::Estimate && c.kind != TableCell::Kind::Empty)
        c.note = QStringLiteral("Верхняя оценка скорости коррозии: %1 мм/год (за %2 %3 ни один "
                                "ЭИ не скорродировал)")
                     .arg(formatWidthDecimals(v.estimate, 0, 3))
                     .arg(v.estimateDays)
                     .arg(dayCountWord(v.estimateDays));
    return c;
}

// One fixed column of the sheet.
struct Column {
    int width;           // pixels
    const char* heading; // UTF-8
    const char* comment; // UTF-8, the note on the heading cell
    Style style;         // of the data cells
    TableCell (*cell)(const IndicatorRecord& record, const RowFigures& figures);
};

using R = const IndicatorRecord&;
using F = const RowFigures&;

// The fixed columns, left to right; the element columns follow them. A new
// column is one entry here (and FirstElementColumn one more). Column 0 is
// wide enough for an identification number of eight digits (16777215).
constexpr Column Columns[FirstElementColumn] = {
    {80, "Номер", "Идентификационный номер ДЗМ", StyleData,
     [](R r, F f) { return numberCell(f.real.idText, r.id(), 0); }},
    {30, "Тип", "Конструктивное исполнение ДЗМ", StyleData,
     [](R, F f) { return textCell(f.real.designText); }},
    {70, "Кол. ЭИ", "Общее и рабочее количество ЭИ ДЗМ", StyleData,
     [](R r, F f) {
         // The working count, shown with the total after it as the text does.
         const int total = r.elementCount();
         return numberCell(f.real.countText, std::max(total - 1, 0), 0,
                           QStringLiteral("(%1)").arg(total));
     }},
    {100, "Толщина ЭИ, мкм", "Толщина ЭИ ДЗМ и шаг изменения толшины для М", StyleData,
     [](R r, F f) {
         if (r.monolithic() == 0)
             return numberCell(f.real.thicknessText, r.elementThickness() / 1000.0, 3);
         return numberCell(f.real.thicknessText, r.firstElementThickness() / 1000.0, 3,
                           QLatin1Char('/') +
                               formatWidthDecimals(r.thicknessStep() / 1000.0, 5, 3));
     }},
    {100, "Толщина пакета, мм", "Общая или суммарная толщина всех ЭИ ДЗМ", StyleData,
     [](R, F f) {
         return numberCell(f.real.packageText, shownValue(f.realValues.packageMm, 2), 2);
     }},
    {80, "Дата иниц.", "Дата инициализации ДЗМ", StyleData,
     [](R r, F f) { return dateCell(f.real.initDateText, r.initDate()); }},
    {100, "Кол. скорр. ЭИ", "Количество скорродировавших ЭИ ДЗМ", StyleData,
     [](R, F f) { return numberCell(f.real.corrodedText, f.realValues.datedCount, 0); }},
    {100, "Корр. износ, мм", "Суммарный коррозионный износ (глубина коррозии) ДЗМ", StyleData,
     [](R, F f) { return numberCell(f.real.depthText, shownValue(f.realValues.depthMm, 2), 2); }},
    {120, "Степень корр. износа,%", "Относительный коррозионный износ", StyleData,
     [](R, F f) { return numberCell(f.real.wearText, f.realValues.wearPercent, 0); }},
    {150, "Скорость корр., мм/год", "Средняя скорость коррозии", StyleData,
     [](R, F f) {
         const QString& rate = f.real.rateText;
         return rateCell(rate.startsWith(QLatin1Char('<')) ? Less + rate.mid(1) : rate,
                         f.realValues);
     }},
    {150, "Скорость корр. вирт., мм/год",
     "Средняя скорость коррозии, рассчитанная с использованием виртуализации", StyleData,
     [](R, F f) { return rateCell(f.virtualRate, f.virtualValues); }},
    {150, "Толщина трубы, мм", "Толщина стенки трубы", StyleData,
     [](R r, F) {
         return r.hasWallThickness() ? numberCell(formatWidthDecimals(r.wallThickness(), 5, 2),
                                                  shownValue(r.wallThickness(), 2), 2)
                                     : textCell(NoWall);
     }},
    {80, "Номер АДЗМ", "Серийный номер Анализатора ДЗМ, с которого считаны данные об ДЗМ",
     StyleData,
     [](R r, F) { return numberCell(QString::number(r.sourceSerialNo()), r.sourceSerialNo(), 0); }},
    {500, "Примечание", "Дополнительная текстовая информация об ДЗМ", StyleData,
     [](R r, F) { return textCell(r.note()); }},
};

constexpr bool filled(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// Every entry has its width, heading, note and text.
constexpr bool complete() {
    for (const Column& c : Columns)
        if (c.width <= 0 || !filled(c.heading) || !filled(c.comment) || !c.cell) return false;
    return true;
}
static_assert(complete(), "an entry of the export's columns is incomplete");

// The element columns: "ЭИ k", the date its corrosion was found, or "---".
constexpr int ElementWidth = 100;
constexpr Style ElementStyle = StyleData;

// Element dates are entries 1..15 of the record; entry 16 holds the page's
// identification bytes. An element count above 16 (a damaged record) must
// neither read that entry nor write past the sheet's 30 columns.
constexpr int LastElement = 15;
static_assert(FirstElementColumn - 1 + LastElement < SheetColumns,
              "the element columns of a damaged record must stay inside the sheet");

// The column of element k (1..15), and back.
constexpr int elementColumn(int k) {
    return FirstElementColumn - 1 + k;
}
constexpr int elementOfColumn(int column) {
    return column - FirstElementColumn + 1;
}

FigureValues valuesOf(const RecordFigures& f) {
    FigureValues v;
    v.rateCase = f.rateCase;
    v.meanRate = f.meanRate;
    v.estimate = f.estimate;
    v.estimateDays = f.estimateDays;
    v.packageMm = f.packageMm;
    v.depthMm = f.depthMm;
    v.datedCount = f.datedCount;
    v.wearPercent = f.wearPercent;
    return v;
}

FigureTexts noFigures(const IndicatorRecord& record) {
    FigureTexts t;
    t.idText = QString::number(record.id());
    return t;
}

} // namespace

QString headingText(int column) {
    if (column >= 0 && column < FirstElementColumn)
        return QString::fromUtf8(Columns[column].heading);
    if (column >= FirstElementColumn && column < HeadingColumns)
        return QStringLiteral("ЭИ %1").arg(elementOfColumn(column));
    return QString();
}

QString headingComment(int column) {
    if (column >= 0 && column < FirstElementColumn)
        return QString::fromUtf8(Columns[column].comment);
    if (column >= FirstElementColumn && column < HeadingColumns)
        return QStringLiteral("Дата обнаружения состояния сквозной коррозии ЭИ %1")
            .arg(elementOfColumn(column));
    return QString();
}

int columnWidthPx(int column) {
    if (column >= 0 && column < FirstElementColumn) return Columns[column].width;
    if (column >= FirstElementColumn && column < HeadingColumns) return ElementWidth;
    return 0;
}

namespace {

// The style of a data cell: columns with a heading only.
int dataStyle(int column) {
    if (column >= 0 && column < FirstElementColumn) return Columns[column].style;
    if (column >= FirstElementColumn && column < HeadingColumns) return ElementStyle;
    return -1;
}

} // namespace

std::vector<xmlss::CellStyle> tableStyles() {
    using namespace xmlss;
    std::vector<CellStyle> styles(4);

    CellStyle& heading = styles[StyleHeading];
    heading.font.name = QStringLiteral("Tahoma");
    heading.font.size = 9;
    heading.font.colour = 0x800000; // navy
    heading.fill = 0xDFDFAC;
    heading.horizontal = HAlign::Center;
    heading.vertical = VAlign::Center;
    heading.wrapText = true;

    CellStyle& data = styles[StyleData];
    data.fill = 0xA8ECEC;
    data.horizontal = HAlign::Center;
    data.border(BorderSide::Left) = {LineStyle::Continuous, 1};
    for (BorderSide side : {BorderSide::Top, BorderSide::Right, BorderSide::Bottom})
        data.border(side) = data.border(BorderSide::Left);

    styles[StyleDataBold] = data;
    styles[StyleDataBold].font.bold = true;

    CellStyle& title = styles[StyleTitle];
    title.font.name = QStringLiteral("Tahoma");
    title.font.size = 16;
    return styles;
}

RowFigures computeRowFigures(const IndicatorDb& db, int slot, const QDate& today, Operator& op) {
    RowFigures out;
    if (!IndicatorDb::validSlot(slot)) return out;
    const IndicatorRecord& record = db.slot(slot);
    // A fresh session per run: a run that computes nothing leaves the previous
    // run's texts in its session, and they belong to another record.
    {
        FiguresSession session;
        if (computeRecordFigures(session, db, slot, FiguresOptions{true, today}, op) !=
            FiguresOutcome::NoInitDate) {
            out.virtualRate = session.figures.texts.rateText;
            out.virtualValues = valuesOf(session.figures);
        }
    }
    FiguresSession session;
    if (computeRecordFigures(session, db, slot, FiguresOptions{false, today}, op) ==
        FiguresOutcome::NoInitDate) {
        out.real = noFigures(record);
    } else {
        out.real = session.figures.texts;
        out.realValues = valuesOf(session.figures);
    }
    return out;
}

std::vector<TableCell> rowTableCells(const IndicatorRecord& record, const RowFigures& figures) {
    const int elements = std::min(int(record.elementCount()) - 1, LastElement);
    std::vector<TableCell> cells(size_t(elementColumn(std::max(elements, 0) + 1)));
    for (int c = 0; c < FirstElementColumn; ++c)
        cells[size_t(c)] = Columns[c].cell(record, figures);
    for (int k = 1; k <= elements; ++k) {
        const RecordDate d = record.dates(k);
        cells[size_t(elementColumn(k))] =
            d.isEmpty() ? textCell(IntactText) : dateCell(dateText(d), d);
    }
    return cells;
}

std::vector<QString> rowCells(const IndicatorRecord& record, const RowFigures& figures) {
    std::vector<TableCell> typed = rowTableCells(record, figures);
    std::vector<QString> cells(typed.size());
    for (size_t c = 0; c < typed.size(); ++c)
        cells[c] = std::move(typed[c].text);
    return cells;
}

int exportedRowCount(const std::vector<int>& tableSlots) {
    const int rows = std::min<int>(int(tableSlots.size()), LastTableRow);
    for (int r = 0; r < rows; ++r)
        if (!IndicatorDb::validSlot(tableSlots[size_t(r)])) return r;
    return rows;
}

xmlss::Workbook buildTableWorkbook(const IndicatorDb& db, const std::vector<int>& tableSlots,
                                   const QDate& today, Operator& op, int* rowsWritten) {
    xmlss::Workbook book;
    book.styles = tableStyles();
    book.sheets.emplace_back(SheetTitle, SheetRows, SheetColumns);
    xmlss::Sheet& sheet = book.sheets.back();

    for (int c = 0; c < HeadingStyleColumns; ++c)
        sheet.setStyle(0, c, StyleHeading);
    for (int c = 0; c < HeadingColumns; ++c) {
        sheet.setText(0, c, headingText(c));
        sheet.setComment(0, c, headingComment(c), false);
        // Set once for the sheet rather than with every row: an export
        // without rows gets them as well.
        sheet.setColumnWidth(c, columnWidthPx(c));
    }

    int row = 0;
    const int rows = std::min<int>(int(tableSlots.size()), LastTableRow);
    for (int r = 1; r <= rows; ++r) {
        const int slot = tableSlots[size_t(r - 1)];
        if (!IndicatorDb::validSlot(slot)) break; // an empty table row ends the table
        const RowFigures figures = computeRowFigures(db, slot, today, op);
        const std::vector<QString> cells = rowCells(db.slot(slot), figures);
        // The row's last cell first: the row is then made at its width in
        // one step instead of growing by doubling, which left a quarter of
        // the workbook's memory unused.
        sheet.cell(r, std::max(HeadingColumns, int(cells.size())) - 1);
        for (int c = 0; c < HeadingColumns; ++c)
            sheet.setStyle(r, c, dataStyle(c));
        for (int c = 0; c < int(cells.size()); ++c)
            if (!cells[size_t(c)].isEmpty()) sheet.setText(r, c, cells[size_t(c)]);
        row = r;
    }
    if (rowsWritten) *rowsWritten = row;

    sheet.orientation = xmlss::Orientation::Landscape;
    sheet.paperSize = 8;
    return book;
}

std::vector<int> tableOrder(const MainTable& table) {
    std::vector<int> order;
    // Only a row without a record has a blank identification number.
    for (int r = 1; r <= LastTableRow; ++r) {
        order.push_back(table.rowIndex(r));
        if (order.back() == 0) break;
    }
    return order;
}

bool canExportTable(const IndicatorDb& db, Operator& op) {
    if (db.dbLoaded) return true;
    op.message(QString(),
               QStringLiteral("База данных не загружена. Формирование таблицы невозможно."),
               msg::Warning, msg::Ok);
    return false;
}

bool refuseOwnFile(const AppState& state, const QString& fileName, Operator& op) {
    if (!state.paths.isOwnFile(fileName)) return false;
    op.message(QString(),
               QStringLiteral("Не удалось сохранить таблицу в файле %1.$Причина: это файл "
                              "данных программы (база данных, архив или настройки).")
                   .arg(fileName),
               msg::Error, msg::Ok);
    return true;
}

void reportSaveFailure(const QString& fileName, const QString& reason, Operator& op) {
    op.message(QString(),
               QStringLiteral("Не удалось сохранить таблицу в файле %1.$Причина: %2")
                   .arg(fileName, reason),
               msg::Error, msg::Ok);
}

void reportSaved(const QString& fileName, Operator& op) {
    op.message(QString(), QStringLiteral("Таблица сохранена в файле ") + fileName, msg::Information,
               msg::Ok);
}

ExportResult exportTable(AppState& state, const std::vector<int>& tableSlots,
                         const QString& fileName, Operator& op, const QDate& today) {
    if (!canExportTable(state.db, op)) return ExportResult::NotLoaded;
    if (refuseOwnFile(state, fileName, op)) return ExportResult::Failed;
    // The figure runs choose real or virtual by their own options; the
    // program's option (and its menu check mark) is never touched.
    const xmlss::Workbook book = buildTableWorkbook(state.db, tableSlots, today, op);
    QString reason;
    if (!book.save(fileName, &reason)) {
        reportSaveFailure(fileName, reason, op);
        return ExportResult::Failed;
    }
    reportSaved(fileName, op);
    return ExportResult::Saved;
}

ExportResult exportTable(AppState& state, const QString& fileName, Operator& op,
                         const QDate& today) {
    return exportTable(state, tableOrder(state.table), fileName, op, today);
}

} // namespace reports
