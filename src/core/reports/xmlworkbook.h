// SPDX-License-Identifier: MIT
#pragma once
// A small Excel 2003 XML ("XML Spreadsheet") workbook: sheets of text cells
// with cell styles, notes on cells, column widths and the page setup, and the
// writer that saves it. Spreadsheet programs that read the format (Excel,
// LibreOffice Calc) open the file as a workbook.
//
// Saving streams the document into a temporary file that is renamed over the
// target only when everything was written, so a failed save leaves no half
// file behind and an existing file as it was; the document is never held
// whole in memory.

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QIODevice;

namespace xmlss {

enum class HAlign { Default, Left, Center, Right };
enum class VAlign { Default, Top, Center, Bottom };
enum class LineStyle { None, Continuous, Dash, Dot, Double };
enum class BorderSide { Left = 0, Top = 1, Right = 2, Bottom = 3 };

struct Border {
    LineStyle style = LineStyle::None;
    int weight = 0; // 0 hairline .. 3 thick
};

struct FontStyle {
    QString name;                   // empty: the program's default font
    double size = 0;                // points; 0: default
    std::optional<uint32_t> colour; // Windows colour value 0x00BBGGRR
    bool bold = false;
};

struct CellStyle {
    FontStyle font;
    std::optional<uint32_t> fill; // Windows colour value 0x00BBGGRR, solid pattern
    HAlign horizontal = HAlign::Default;
    VAlign vertical = VAlign::Default;
    bool wrapText = false;
    std::array<Border, 4> borders{}; // by BorderSide

    Border& border(BorderSide side) { return borders[size_t(side)]; }
};

struct Cell {
    QString text;         // always written as text
    int style = -1;       // index into Workbook::styles; -1: none
    bool hasNote = false; // the sheet keeps a note for it (Sheet::noteAt)

    bool isBlank() const { return text.isEmpty() && !hasNote && style < 0; }
};

// A cell's note. Few cells have one (the headings), so the sheet keeps them
// apart from the cells, which stay small for a table of thousands of rows.
struct Note {
    QString text;
    bool visible = false; // shown all the time, not only on hover
};

enum class Orientation { Portrait, Landscape };

class Sheet {
public:
    Sheet(QString title, int rows, int columns);

    const QString& title() const { return title_; }
    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }

    // Cells are numbered from 0. A cell outside the sheet's size is not
    // stored (the file format forbids it): cell() returns null there.
    Cell* cell(int row, int column);
    const Cell* cellAt(int row, int column) const; // null when never touched
    bool setText(int row, int column, const QString& text);
    bool setStyle(int row, int column, int style);
    bool setComment(int row, int column, const QString& comment, bool visible);
    const Note* noteAt(int row, int column) const; // null: the cell has none

    // Width of a column in screen pixels (96 per inch); unset columns keep
    // the program's default width.
    void setColumnWidth(int column, int pixels);
    const std::map<int, int>& columnWidths() const { return widths_; }

    Orientation orientation = Orientation::Portrait;
    int paperSize = 0; // printer paper size code (8: A3); 0: not set

    // Rows that were touched, in order; a row holds cells 0..n-1.
    const std::vector<std::vector<Cell>>& rows() const { return cells_; }

private:
    QString title_;
    int rows_;
    int columns_;
    std::vector<std::vector<Cell>> cells_;
    std::map<std::pair<int, int>, Note> notes_; // by row and column
    std::map<int, int> widths_;
};

class Workbook {
public:
    std::vector<CellStyle> styles;
    std::vector<Sheet> sheets;

    // Writes the workbook to `fileName` in UTF-8. On failure returns false,
    // puts the reason into *error and leaves the target as it was.
    bool save(const QString& fileName, QString* error) const;
    // The XML document itself, written to `device` in chunks as it is
    // made; false (and nothing more written) once a write failed.
    bool write(QIODevice& device) const;
};

// The text as XML 1.0 can carry it: characters the format cannot hold
// (control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF, unpaired surrogates) are dropped.
QString xmlSafeText(const QString& text);

// Column width in the file's unit (points) for a width in pixels at 96 dpi.
double pixelsToPoints(int pixels);

// "#RRGGBB" for a Windows colour value 0x00BBGGRR.
QString htmlColour(uint32_t bgr);

} // namespace xmlss
