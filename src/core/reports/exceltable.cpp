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

// One fixed column of the sheet.
struct Column {
    int width;           // pixels
    const char* heading; // UTF-8
    const char* comment; // UTF-8, the note on the heading cell
    Style style;         // of the data cells
    QString (*text)(const IndicatorRecord& record, const RowFigures& figures);
};

using R = const IndicatorRecord&;
using F = const RowFigures&;

// The fixed columns, left to right; the element columns follow them. A new
// column is one entry here (and FirstElementColumn one more).
constexpr Column Columns[FirstElementColumn] = {
    {40, "Номер", "Идентификационный номер ДЗМ", StyleData, [](R, F f) { return f.real.idText; }},
    {30, "Тип", "Конструктивное исполнение ДЗМ", StyleData,
     [](R, F f) { return f.real.designText; }},
    {70, "Кол. ЭИ", "Общее и рабочее количество ЭИ ДЗМ", StyleData,
     [](R, F f) { return f.real.countText; }},
    {100, "Толщина ЭИ, мкм", "Толщина ЭИ ДЗМ и шаг изменения толшины для М", StyleData,
     [](R, F f) { return f.real.thicknessText; }},
    {100, "Толщина пакета, мм", "Общая или суммарная толщина всех ЭИ ДЗМ", StyleData,
     [](R, F f) { return f.real.packageText; }},
    {80, "Дата иниц.", "Дата инициализации ДЗМ", StyleData,
     [](R, F f) { return f.real.initDateText; }},
    {100, "Кол. скорр. ЭИ", "Количество скорродировавших ЭИ ДЗМ", StyleData,
     [](R, F f) { return f.real.corrodedText; }},
    {100, "Корр. износ, мм", "Суммарный коррозионный износ (глубина коррозии) ДЗМ", StyleData,
     [](R, F f) { return f.real.depthText; }},
    {120, "Степень корр. износа,%", "Относительный коррозионный износ", StyleData,
     [](R, F f) { return f.real.wearText; }},
    {150, "Скорость корр., мм/год", "Средняя скорость коррозии", StyleData,
     [](R, F f) {
         const QString& rate = f.real.rateText;
         return rate.startsWith(QLatin1Char('<')) ? Less + rate.mid(1) : rate;
     }},
    {150, "Скорость корр. вирт., мм/год",
     "Средняя скорость коррозии, рассчитанная с использованием виртуализации", StyleData,
     [](R, F f) { return f.virtualRate; }},
    {150, "Толщина трубы, мм", "Толщина стенки трубы", StyleData,
     [](R r, F) {
         return r.hasWallThickness() ? formatWidthDecimals(r.wallThickness(), 5, 2) : NoWall;
     }},
    {80, "Номер АДЗМ", "Серийный номер Анализатора ДЗМ, с которого считаны данные об ДЗМ",
     StyleData, [](R r, F) { return QString::number(r.sourceSerialNo()); }},
    {500, "Примечание", "Дополнительная текстовая информация об ДЗМ", StyleData,
     [](R r, F) { return r.note(); }},
};

constexpr bool filled(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// Every entry has its width, heading, note and text.
constexpr bool complete() {
    for (const Column& c : Columns)
        if (c.width <= 0 || !filled(c.heading) || !filled(c.comment) || !c.text) return false;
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
            FiguresOutcome::NoInitDate)
            out.virtualRate = session.figures.texts.rateText;
    }
    FiguresSession session;
    if (computeRecordFigures(session, db, slot, FiguresOptions{false, today}, op) ==
        FiguresOutcome::NoInitDate)
        out.real = noFigures(record);
    else
        out.real = session.figures.texts;
    return out;
}

std::vector<QString> rowCells(const IndicatorRecord& record, const RowFigures& figures) {
    const int elements = std::min(int(record.elementCount()) - 1, LastElement);
    std::vector<QString> cells(size_t(elementColumn(std::max(elements, 0) + 1)));
    for (int c = 0; c < FirstElementColumn; ++c)
        cells[size_t(c)] = Columns[c].text(record, figures);
    for (int k = 1; k <= elements; ++k) {
        const RecordDate d = record.dates(k);
        cells[size_t(elementColumn(k))] = d.isEmpty() ? IntactText : dateText(d);
    }
    return cells;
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

ExportResult exportTable(AppState& state, const std::vector<int>& tableSlots,
                         const QString& fileName, Operator& op, const QDate& today) {
    if (!canExportTable(state.db, op)) return ExportResult::NotLoaded;
    if (state.paths.isOwnFile(fileName)) {
        op.message(QString(),
                   QStringLiteral("Не удалось сохранить таблицу в файле %1.$Причина: это файл "
                                  "данных программы (база данных, архив или настройки).")
                       .arg(fileName),
                   msg::Error, msg::Ok);
        return ExportResult::Failed;
    }
    // The figure runs choose real or virtual by their own options; the
    // program's option (and its menu check mark) is never touched.
    const xmlss::Workbook book = buildTableWorkbook(state.db, tableSlots, today, op);
    QString reason;
    if (!book.save(fileName, &reason)) {
        op.message(QString(),
                   QStringLiteral("Не удалось сохранить таблицу в файле %1.$Причина: %2")
                       .arg(fileName, reason),
                   msg::Error, msg::Ok);
        return ExportResult::Failed;
    }
    op.message(QString(), QStringLiteral("Таблица сохранена в файле ") + fileName, msg::Information,
               msg::Ok);
    return ExportResult::Saved;
}

ExportResult exportTable(AppState& state, const QString& fileName, Operator& op,
                         const QDate& today) {
    return exportTable(state, tableOrder(state.table), fileName, op, today);
}

} // namespace reports
