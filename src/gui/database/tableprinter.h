// SPDX-License-Identifier: MIT
#pragma once
// TablePrinter: the main table on paper. It lays the filled rows of the core
// table out on pages (A4 landscape for a printer or a PDF writer) and paints
// them straight onto any painter: a heading with the program name and the
// table's title, the title row of the printed columns on every page, the
// rows in the colours the grid shows (the fixed column sky blue, each row in
// the colour of its class) and a footer with "Страница N из M" and the date.
// A row is never split between two pages. Nothing here touches a widget
// while painting, so thousands of rows print in one pass.
//
// Usage:
//     TablePrinter printer(state);
//     printer.takeColumnsFrom(*recordTable); // the columns as the grid shows them
//     printer.setTitle(QStringLiteral("База данных Corrodat"));
//     QPrinter device(QPrinter::HighResolution);
//     TablePrinter::preparePage(device);
//     printer.print(device);

#include <QDate>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

struct AppState;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QTableView;

class TablePrinter {
public:
    // One printed column: the core table's column, its title and its width
    // relative to the others (the grid's pixels; the page is shared out in
    // proportion).
    struct Column {
        int column = 0;
        QString title;
        int width = 0;
    };

    // Where everything goes on a page, in the device's pixels.
    struct PageLayout {
        QRectF page;    // the printable area
        QRectF heading; // program name and title
        QRectF header;  // the title row of the columns
        QRectF body;    // the rows
        QRectF footer;  // page number and date
        qreal rowHeight = 0;
        int rowsPerPage = 1;
        std::vector<qreal> edges; // left edge of each printed column, then the right edge
    };

    explicit TablePrinter(AppState& state);

    // All the columns of the core table with their bare titles and equal shares.
    void setDefaultColumns();
    // The columns the grid shows (not hidden, wider than nothing), in their
    // on-screen order, with the titles and widths of the grid.
    void takeColumnsFrom(const QTableView& view);
    void setColumns(std::vector<Column> columns) { columns_ = std::move(columns); }
    const std::vector<Column>& columns() const { return columns_; }

    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    // The date in the footer (today unless set).
    void setDate(const QDate& date) { date_ = date; }
    QDate date() const { return date_; }

    // Rows printed: the rows of the table that show a record.
    int rowCount() const;

    // A4 landscape with 10 mm margins.
    static void preparePage(QPagedPaintDevice& device);

    // The layout of a page of `device` (its size and resolution as they are
    // now: prepare the page first).
    PageLayout layoutFor(const QPaintDevice& device) const;
    // Pages needed for all rows; one for an empty table.
    int pageCount(const PageLayout& layout) const;
    // Cell of printed column `columnIndex` in row `rowOnPage` (0-based) of a page.
    QRectF cellRect(const PageLayout& layout, int rowOnPage, int columnIndex) const;
    // Title cell of printed column `columnIndex`.
    QRectF headerRect(const PageLayout& layout, int columnIndex) const;

    // Paints page `page` (0-based) of `pages`.
    void paintPage(QPainter& painter, const PageLayout& layout, int page, int pages) const;
    // Paints every page onto `device`; the number of pages printed, 0 when
    // the device could not be opened.
    int print(QPagedPaintDevice& device) const;

    // Font of the cells and the title row (a point size, so it comes out
    // the same size on any device).
    static QFont cellFont();
    // "Страница N из M" (1-based N).
    static QString pageText(int page, int pages);

private:
    AppState& state_;
    std::vector<Column> columns_;
    QString title_;
    QDate date_;
};
