// SPDX-License-Identifier: MIT
#pragma once
// The main table of the database: 5000 rows sorted by identification number
// (or by the column the user chose, and narrowed by the filter), the texts
// of its columns, the colour class of each row, the selected record and the
// column layout. The grid window only paints what this holds.
// Each column is described once, by its entry in the column table
// (MainTable::columns(), maintable.cpp): the grid, its hints, the printed
// table and corrodat-cli's table are made from it.

#include <QString>
#include <Qt>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class IndicatorDb;
class Operator;
class IndicatorRecord;

// Which of the five row colours of the settings a row takes.
enum class RowColour {
    Back, // colourBack: no indicator (no record, or no manufacture date)
    Err,  // colourErr: the record fails checkRecord
    New,  // colourNew: zero wear
    Norm, // colourNorm: partial wear
    All,  // colourAll: full wear
};

// The menu a right click on a row opens.
enum class TablePopup {
    Record, // the record menu: the row shows an initialised indicator
    Load,   // the load menu: load and read commands
};

// How a column of the grid gets its width (MainTable::layoutColumns).
enum class ColumnWidth {
    Fixed,     // `width` pixels
    Title,     // the title's text width plus `width` pixels
    Remainder, // what the other columns leave of the grid, less the scroll bar's room
};

// What a column's cells are painted with.
enum class ColumnColour {
    Fixed, // sky blue, like the title row: the column of row numbers
    Row,   // the colour of the row's class (RowColour)
};

// Where corrodat-cli's text table puts a column's texts.
enum class ColumnAlign { Left, Right };

// One column of the main table.
struct TableColumn {
    const char* title; // UTF-8, the bare title
    const char* hint;  // UTF-8, what "Колонка n - " says of it
    ColumnWidth widthRule;
    int width; // pixels, as widthRule says
    ColumnColour colour;
    ColumnAlign align;
    // Typed by the user: corrodat-cli prints it last and as typed.
    bool freeText;
    // corrodat-cli --json: the key of the cell's text; null for none.
    const char* jsonTextKey;
    // The cell of a record; null for the column of row numbers (the first).
    QString (*text)(const IndicatorRecord& r);
};

struct ColumnLayout;

class MainTable {
public:
    static constexpr int RowCount = 5000;
    // The entries of columns(); the compiler holds the two to each other.
    static constexpr int ColumnCount = 7;
    static const std::array<TableColumn, ColumnCount>& columns();
    // Date entries 1..15 are element dates; entry 16 holds the page's
    // identification bytes and is never a date.
    static constexpr int LastDateEntry = 15;

    // Rebuilds all 5000 rows from the database (the rows are a snapshot:
    // they change only here). The sort and the filter chosen are kept.
    void fillTable(const IndicatorDb& db);

    // The order of the rows: by a column's value (numbers as numbers, dates
    // as dates, notes without regard to case; cells without a value last in
    // either direction, equal values in the default order), or, with
    // column -1, the default order by identification number. The column of
    // row numbers has no order of its own: it gives the default order.
    void sortBy(int column, Qt::SortOrder order);
    // A click on a column's title: ascending, then descending, then the
    // default order again; another column starts ascending.
    void toggleSort(int column);
    int sortColumn() const { return sortColumn_; } // -1: the default order
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // Shows only the records whose identification number, note or analyzer
    // number contains the text, without regard to case (spaces around it
    // do not count); an empty text shows every record. The records
    // themselves are not touched.
    void setFilter(const QString& text);
    const QString& filter() const { return filter_; }
    bool filtered() const { return !filter_.isEmpty(); }
    // Records in the table, shown or not.
    int recordCount() const { return static_cast<int>(all_.size()); }
    // Row showing a slot; 0 when no row shows it.
    int rowOf(int slot) const;
    // After the filter changed: the current record stays when it is shown;
    // otherwise the first shown row becomes current (as a selection by
    // program), or none when no row is shown.
    void followFilter(const IndicatorDb& db, Operator& op);

    // Text of a cell: data rows 1..5000, columns 0..ColumnCount-1; empty elsewhere.
    // Until the first fillTable every cell is empty, row numbers included.
    QString cell(int row, int column) const;
    // Slot shown in a row; 0 for a row without a record and for the title row 0.
    int rowIndex(int row) const;
    // Number of rows that show a record (they are rows 1..filledRows()).
    int filledRows() const { return static_cast<int>(shown_.size()); }
    // First row whose identification number equals `id`; 0 when none.
    int findRow(uint64_t id) const;

    // Validity of a record; leaves wearPercent (unchanged when the date
    // order check fails early).
    bool checkRecord(const IndicatorDb& db, int slot);
    static bool checkRecord(const IndicatorRecord& r, uint8_t& wearPercent);
    uint8_t wearPercent = 0;

    // Colour class of a row, from the record as it stands now.
    RowColour rowColour(const IndicatorDb& db, int row);
    // Menu for a right click on a row (row 0 is the title row).
    TablePopup popupFor(const IndicatorDb& db, int row) const;

    // Record of the last selected or clicked row; 0 = none. It keeps its
    // value when the table is refilled.
    int currentRecord = 0;
    // A row was selected (keyboard or mouse): currentRecord and the status line.
    void selectCell(const IndicatorDb& db, int row, Operator& op);
    // A mouse button went down on a row (0 = title row): currentRecord and
    // the status line. The caller selects the row before.
    void mouseDown(const IndicatorDb& db, int row, Operator& op);
    // Selects a row by program (find, first row after a load): as SelectCell,
    // then the view moves its cursor through onSelectRow.
    void selectRow(const IndicatorDb& db, int row, Operator& op);
    std::function<void(int row)> onSelectRow;

    // Status texts of a selection and of a click.
    QString selectText(const IndicatorDb& db, int row) const;
    QString clickText(const IndicatorDb& db, int row) const;

    // "Колонка n - hint" for the column under the mouse (-1: outside).
    static QString columnHint(int column);
    // Bare column titles.
    static QString columnTitle(int column);
    // The column is painted sky blue like the title row (ColumnColour::Fixed).
    static bool isFixedColumn(int column);
    // Column widths and centred titles for a grid width, given the text
    // widths of the bare titles and of one space in the grid's font.
    static ColumnLayout
    layoutColumns(int gridWidth, const std::array<int, ColumnCount>& titleWidths, int spaceWidth);

    // The texts of one filled row (columns 1..ColumnCount-1), as fillTable
    // makes them.
    static std::array<QString, ColumnCount - 1> rowTexts(const IndicatorRecord& r);
    // The percentage the process column shows: the share of working elements with a
    // date, halves to even; nullopt where the cell shows none (fewer than
    // two elements).
    static std::optional<int> processPercent(const IndicatorRecord& r);
    // Sort key whose numeric order is the text order of the row keys
    // (Id right-aligned to 6, "-", slot).
    static uint64_t sortKey(uint32_t id, int slot);

private:
    struct Row {
        uint16_t slot = 0;
        uint32_t id = 0;
        std::array<QString, ColumnCount - 1> text; // columns 1..ColumnCount-1
        // The values the columns sort by; see fillTable.
        std::array<double, ColumnCount> value{};
        std::array<bool, ColumnCount> hasValue{};
        QString noteKey; // the note, case folded; made when the notes are sorted
        int32_t serial = 0;
    };
    // Puts the rows in the chosen order and keeps those the filter lets through.
    void arrange();
    bool matches(const Row& row) const;

    std::vector<Row> all_;   // every record, in the default order
    std::vector<int> shown_; // rows 1..n: indices into all_
    bool numbered_ = false;  // fillTable has run
    bool noteKeysMade_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString filter_;
};

// Column widths and the (space-centred) title texts for a grid width.
struct ColumnLayout {
    std::array<int, MainTable::ColumnCount> widths{};
    std::array<QString, MainTable::ColumnCount> titles;
};
