// SPDX-License-Identifier: MIT
#include "database/tableprinter.h"

#include "database/recordtableview.h"
#include "kit/printpage.h"
#include "state/appstate.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTableView>

#include <cmath>

namespace {

// Gaps between the heading, the table and the footer.
constexpr qreal GapMm = 2.0;
// Text inset from the left edge of a cell.
constexpr qreal TextInsetMm = 0.8;
// Grid lines, as dark as the grid's own.
const QColor LineColour(160, 160, 160);
// The identification number's column of the core table, and the widest
// number it must print whole (eight digits).
constexpr int IdentificationColumn = 1;
const QString WidestIdentification = QStringLiteral("16777215");

} // namespace

// The state is kept by reference and read at painting time, so it must outlive the printer. The
// date is taken once here: a printer kept past midnight still prints the old day unless setDate()
// is called.
TablePrinter::TablePrinter(AppState& state) : state_(state), date_(QDate::currentDate()) {
    setDefaultColumns();
}

// The width of 1 is only a weight: layoutFor() turns equal weights into equal shares, then may
// widen the identification column.
void TablePrinter::setDefaultColumns() {
    columns_.clear();
    for (int c = 0; c < MainTable::ColumnCount; ++c)
        columns_.push_back({c, MainTable::columnTitle(c), 1});
}

void TablePrinter::takeColumnsFrom(const QTableView& view) {
    columns_.clear();
    const QHeaderView* header = view.horizontalHeader();
    const QAbstractItemModel* model = view.model();
    // A view without a model leaves the list empty, and paintPage() then draws only the heading, a
    // blank title band and the footer.
    const int count = model ? model->columnCount() : 0;
    // Walking the visual positions keeps the order of columns the user has dragged, while the
    // logical index stored with each is the core table's column number that cell() is later asked
    // for.
    for (int visual = 0; visual < count; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical)) continue;
        const int width = view.columnWidth(logical);
        if (width <= 0) continue;
        // The grid centres its titles with spaces; the page centres them itself.
        columns_.push_back(
            {logical, model->headerData(logical, Qt::Horizontal).toString().trimmed(), width});
    }
}

// Read again for every page, so the table must not change between pageCount() and the last page,
// or the total in the footer no longer matches the rows.
int TablePrinter::rowCount() const {
    return state_.table.filledRows();
}

void TablePrinter::preparePage(QPagedPaintDevice& device) {
    printpage::preparePage(device);
}

QFont TablePrinter::cellFont() {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8);
    return f;
}

QString TablePrinter::pageText(int page, int pages) {
    return QStringLiteral("Страница %1 из %2").arg(page).arg(pages);
}

// The heading and title row are placed from the top, the footer from the bottom, and the body gets
// what remains between them. The column edges are worked out last.
TablePrinter::PageLayout TablePrinter::layoutFor(const QPaintDevice& device) const {
    PageLayout l;
    const qreal mm = printpage::pixelsPerMm(device);
    l.page = QRectF(0, 0, device.width(), device.height());
    // Measured for the target device, because a point size covers far more pixels on a printer
    // than on the screen.
    const QFontMetricsF cells(cellFont(), &device);

    l.rowHeight = std::ceil(cells.height() * 1.4);
    l.heading =
        QRectF(l.page.left(), l.page.top(), l.page.width(), printpage::headingHeight(device));
    l.header = QRectF(l.page.left(), l.heading.bottom() + GapMm * mm, l.page.width(), l.rowHeight);
    const qreal footerHeight = printpage::footerHeight(device);
    l.footer = QRectF(l.page.left(), l.page.bottom() - footerHeight, l.page.width(), footerHeight);
    const qreal bodyTop = l.header.bottom();
    const qreal bodyHeight = qMax<qreal>(0, l.footer.top() - GapMm * mm - bodyTop);
    // Only whole rows count: a body 1000 pixels high with rows of 45 takes 22. The minimum of 1
    // keeps the division in pageCount() valid on a very short page.
    l.rowsPerPage = qMax(1, int(std::floor(bodyHeight / l.rowHeight)));
    l.body = QRectF(l.page.left(), bodyTop, l.page.width(), l.rowsPerPage * l.rowHeight);

    // The page width shared out in proportion to the grid's column widths.
    qint64 total = 0;
    for (const Column& c : columns_)
        total += qMax(0, c.width);
    std::vector<qreal> widths;
    widths.reserve(columns_.size());
    // Widths 100 and 300 on a page of 2000 pixels become 500 and 1500. When no column has a
    // positive width, all get equal shares, which also avoids dividing by zero.
    for (const Column& c : columns_)
        widths.push_back(total > 0 ? qreal(qMax(0, c.width)) / qreal(total) * l.page.width()
                                   : l.page.width() / qreal(columns_.size()));
    // The identification number prints whole however narrow the grid shows
    // its column: what it lacks is taken from the others in proportion.
    const qreal idWidth =
        std::ceil(cells.horizontalAdvance(WidestIdentification) + 2 * TextInsetMm * mm) + 1;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].column != IdentificationColumn || widths[i] >= idWidth) continue;
        const qreal others = l.page.width() - widths[i];
        // On a page of 1000, a column of 50 that needs 90 lacks 40, and a neighbour of 475 gives
        // up 40 * 475 / 950 = 20. Capping the need at the page width keeps the others from going
        // below zero.
        const qreal lack = qMin(idWidth, l.page.width()) - widths[i];
        for (size_t j = 0; j < widths.size(); ++j)
            if (j != i && others > 0) widths[j] -= lack * widths[j] / others;
        widths[i] += lack;
    }
    l.edges.reserve(columns_.size() + 1);
    qreal x = l.page.left();
    l.edges.push_back(x);
    for (qreal w : widths) {
        x += w;
        l.edges.push_back(x);
    }
    if (!columns_.empty()) l.edges.back() = l.page.right(); // no rounding gap at the right
    return l;
}

int TablePrinter::pageCount(const PageLayout& layout) const {
    const int rows = rowCount();
    if (rows <= 0) return 1;
    // Division rounded up: 45 rows at 22 a page give (45 + 21) / 22 = 3 pages.
    return (rows + layout.rowsPerPage - 1) / layout.rowsPerPage;
}

// Neighbouring cells share an edge value, so their fills leave no gap. A column index outside the
// printed columns makes at() throw.
QRectF TablePrinter::cellRect(const PageLayout& layout, int rowOnPage, int columnIndex) const {
    const qreal left = layout.edges.at(size_t(columnIndex));
    const qreal right = layout.edges.at(size_t(columnIndex) + 1);
    return QRectF(left, layout.body.top() + rowOnPage * layout.rowHeight, right - left,
                  layout.rowHeight);
}

QRectF TablePrinter::headerRect(const PageLayout& layout, int columnIndex) const {
    const qreal left = layout.edges.at(size_t(columnIndex));
    const qreal right = layout.edges.at(size_t(columnIndex) + 1);
    return QRectF(left, layout.header.top(), right - left, layout.header.height());
}

// The layout must come from layoutFor() for the device this painter is active on, since all its
// numbers are that device's pixels.
void TablePrinter::paintPage(QPainter& painter, const PageLayout& l, int page, int pages) const {
    painter.save();
    const qreal mm = printpage::pixelsPerMm(*painter.device());
    const qreal inset = TextInsetMm * mm;
    const QColor text = RecordTableView::textColour(state_.settings);
    const int columns = int(columns_.size());

    printpage::paintHeading(painter, l.heading, title_);

    // The title row.
    painter.setFont(cellFont());
    const qreal tableRight = columns > 0 ? l.edges.back() : l.page.right();
    painter.fillRect(
        QRectF(l.header.left(), l.header.top(), tableRight - l.header.left(), l.header.height()),
        RecordTableView::fixedBrush());
    // This pen serves the titles and every cell text below, as fillRect() does not touch it.
    painter.setPen(text);
    // Texts wider than their cell end in an ellipsis, as nothing may run
    // into the next cell.
    const QFontMetricsF metrics(cellFont(), painter.device());
    auto fitted = [&metrics](const QString& s, qreal width) {
        return metrics.horizontalAdvance(s) <= width ? s
                                                     : metrics.elidedText(s, Qt::ElideRight, width);
    };
    for (int c = 0; c < columns; ++c) {
        const QRectF cell = headerRect(l, c).adjusted(inset, 0, -inset, 0);
        painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                         fitted(columns_[size_t(c)].title, cell.width()));
    }

    // The rows of this page.
    const int first = page * l.rowsPerPage + 1;
    // Table rows count from 1: with 45 rows at 22 a page, page index 2 runs from 45 to 45. An
    // empty table gives last 0, below first, and the loop is skipped.
    const int last = qMin(rowCount(), first + l.rowsPerPage - 1);
    const QColor fixed = RecordTableView::fixedBrush();
    // Centres the font's height in the row. Drawing at a point takes y as the baseline, hence the
    // added ascent.
    const qreal baseline = (l.rowHeight - metrics.height()) / 2 + metrics.ascent();
    for (int row = first; row <= last; ++row) {
        const int onPage = row - first;
        const QColor brush =
            RecordTableView::rowBrush(state_.settings, state_.table.rowColour(state_.db, row));
        for (int c = 0; c < columns; ++c) {
            const QRectF cell = cellRect(l, onPage, c);
            painter.fillRect(cell,
                             MainTable::isFixedColumn(columns_[size_t(c)].column) ? fixed : brush);
            // Straight at the baseline: no text layout per cell.
            painter.drawText(QPointF(cell.left() + inset, cell.top() + baseline),
                             fitted(state_.table.cell(row, columns_[size_t(c)].column),
                                    cell.width() - 2 * inset));
        }
    }

    // Grid lines over the title row and the rows.
    const int rows = qMax(0, last - first + 1);
    const qreal top = l.header.top();
    const qreal bottom = l.body.top() + rows * l.rowHeight;
    QPen line(LineColour);
    // 0.15 mm, but never thinner than one pixel on a coarse device.
    line.setWidthF(qMax<qreal>(1.0, 0.15 * mm));
    painter.setPen(line);
    if (columns > 0) {
        for (int r = 0; r <= rows + 1; ++r) {
            const qreal y = r == 0 ? top : l.body.top() + (r - 1) * l.rowHeight;
            painter.drawLine(QPointF(l.edges.front(), y), QPointF(tableRight, y));
        }
        for (qreal x : l.edges)
            painter.drawLine(QPointF(x, top), QPointF(x, bottom));
    }

    printpage::paintFooter(painter, l.footer, pageText(page + 1, pages), date_);
    painter.restore();
}

int TablePrinter::print(QPagedPaintDevice& device) const {
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    const PageLayout layout = layoutFor(device);
    const int pages = pageCount(layout);
    int printed = 0;
    for (int page = 0; page < pages; ++page) {
        // begin() already opened the first page, so a new one is asked for only before the later
        // pages. If that fails, the pages finished so far are still counted.
        if (page > 0 && !device.newPage()) break;
        paintPage(painter, layout, page, pages);
        ++printed;
    }
    painter.end();
    return printed;
}
