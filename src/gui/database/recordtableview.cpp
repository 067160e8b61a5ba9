// SPDX-License-Identifier: MIT
#include "database/recordtableview.h"

#include "kit/colorref.h"
#include "operator.h"
#include "state/appstate.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTableView>

namespace {

// Text origin inside a cell.
constexpr int TextLeft = 3;
constexpr int TextTop = 4;

// Only the left and top edges move in, so a cell at (100, 20) has its text start at (103, 24). The
// cells and the column titles both draw through this, which keeps them aligned.
void drawCellText(QPainter* painter, const QRect& rect, const QString& text) {
    painter->drawText(rect.adjusted(TextLeft, TextTop, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace

// -------------------------------------------------------------- colours

QColor RecordTableView::fixedBrush() {
    // The value is in blue, green, red order: F0 is the blue part, CA the green and A6 the red.
    // The title row is filled with this colour too.
    return colourFromBgr(0xF0CAA6); // sky blue
}

QColor RecordTableView::rowBrush(const Settings& s, RowColour c) {
    switch (c) {
    case RowColour::Back:
        return colourFromBgr(quint32(s.colourBack));
    case RowColour::Err:
        return colourFromBgr(quint32(s.colourErr));
    case RowColour::New:
        return colourFromBgr(quint32(s.colourNew));
    case RowColour::Norm:
        return colourFromBgr(quint32(s.colourNorm));
    case RowColour::All:
        return colourFromBgr(quint32(s.colourAll));
    }
    // Reached only by a value outside the five cases, which then looks like an ordinary background
    // row.
    return colourFromBgr(quint32(s.colourBack));
}

QColor RecordTableView::textColour(const Settings& s) {
    return colourFromBgr(quint32(s.fontColour));
}

// ---------------------------------------------------------------- model

RecordTableModel::RecordTableModel(AppState& state, QObject* parent)
    : QAbstractTableModel(parent), state_(state) {
    // The full titles serve until layoutColumns passes in the ones that suit the width.
    for (int c = 0; c < MainTable::ColumnCount; ++c)
        titles_[size_t(c)] = MainTable::columnTitle(c);
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table has no child rows, so a valid parent must give 0. At the top level the count is
    // a constant and does not depend on how many records are loaded.
    return parent.isValid() ? 0 : MainTable::RowCount;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : MainTable::ColumnCount;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return QVariant();
    // Model rows count from 0 and table rows from 1, while columns count from 0 in both: model row
    // 0 is table row 1.
    return state_.table.cell(index.row() + 1, index.column());
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    // The range check protects the index into titles_, which holds exactly ColumnCount entries.
    if (orientation == Qt::Horizontal && section >= 0 && section < MainTable::ColumnCount)
        return titles_[size_t(section)];
    if (orientation == Qt::Vertical) return section + 1;
    return QVariant();
}

void RecordTableModel::refresh() {
    // The row count never changes: a repaint keeps the cursor where it is.
    emit dataChanged(index(0, 0), index(MainTable::RowCount - 1, MainTable::ColumnCount - 1),
                     {Qt::DisplayRole});
}

void RecordTableModel::setTitles(const std::array<QString, MainTable::ColumnCount>& titles) {
    // Equal titles send no signal, so a new layout that changes none of them does not make the
    // header repaint.
    if (titles == titles_) return;
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, MainTable::ColumnCount - 1);
}

// ------------------------------------------------------------- delegate

RecordTableDelegate::RecordTableDelegate(AppState& state, QObject* parent)
    : QStyledItemDelegate(parent), state_(state) {}

// Draws the whole cell itself and never calls the base class, so the style adds no selection or
// focus look of its own. Colours and text come straight from state_.table, not through the model's
// roles.
void RecordTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const int row = index.row() + 1;
    const int column = index.column();
    QColor brush;
    QColor pen = option.palette.color(QPalette::Text);
    // This test comes before the selection test, so a selected row turns blue everywhere except in
    // its fixed column.
    if (MainTable::isFixedColumn(column)) {
        brush = RecordTableView::fixedBrush(); // the fixed column keeps its own look
    } else if (option.state & QStyle::State_Selected) {
        brush = colourFromBgr(bgr::Blue);
        pen = colourFromBgr(bgr::White);
    } else {
        brush = RecordTableView::rowBrush(state_.settings, state_.table.rowColour(state_.db, row));
    }
    painter->fillRect(option.rect, brush);
    painter->setPen(pen);
    drawCellText(painter, option.rect, state_.table.cell(row, column));
}

// --------------------------------------------------------------- header

RecordTableHeader::RecordTableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void RecordTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The pen, brush and antialiasing set below must not carry over to whatever is drawn next with
    // this painter; restore at the end undoes them.
    painter->save();
    painter->fillRect(rect, RecordTableView::fixedBrush());
    // Grid lines like those between the data cells.
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(palette().color(QPalette::Text));
    // A header can exist before it has a model, as it does for a moment in the RecordTableView
    // constructor.
    if (model())
        drawCellText(painter, rect, model()->headerData(logicalIndex, Qt::Horizontal).toString());
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        // A small triangle in the title's right margin: up for ascending.
        // The narrowest title leaves 8 pixels there.
        const int half = 3;
        // The arrow's centre lies 5 pixels inside the right edge. With the edge at 99, x is 94 and
        // the arrow spans 91 to 97.
        const int x = rect.right() - half - 2;
        const int y = rect.center().y();
        // y grows downwards. Ascending gives tip = -3, which puts the base at y + 3 and the point
        // at y - 3, so the arrow points up; descending mirrors it.
        const int tip = sortIndicatorOrder() == Qt::AscendingOrder ? -half : half;
        const QPolygon arrow(
            {QPoint(x - half, y - tip), QPoint(x + half, y - tip), QPoint(x, y + tip)});
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(palette().color(QPalette::Text));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(arrow);
    }
    painter->restore();
}

// ----------------------------------------------------------------- grid

RecordTableView::RecordTableView(QTableView* view, AppState& state, Operator& op, QObject* parent)
    : QObject(parent), view_(view), state_(state), op_(op) {
    // The view does not take ownership of a model or a delegate, so both get this object as their
    // parent. The header belongs to the view.
    model_ = new RecordTableModel(state_, this);
    header_ = new RecordTableHeader(view_);
    view_->setHorizontalHeader(header_);
    // setModel also gives the view a new selection model, so the connection to currentRowChanged
    // further down must come after this line.
    view_->setModel(model_);
    view_->setItemDelegate(new RecordTableDelegate(state_, this));

    // layoutColumns measures the titles with the view's font, so the font has to be set before it
    // runs at the end of the constructor.
    view_->setFont(gridFont());
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setShowGrid(true);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    // Columns that do not fit (a narrow window) scroll sideways.
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Arrows walk the cells; Tab leaves the table for the window's controls.
    view_->setTabKeyNavigation(false);

    QHeaderView* rows = view_->verticalHeader();
    rows->hide();
    // Lowered first, so that the style's own minimum height does not stand in the way of
    // RowHeight.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(RowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    header_->setFixedHeight(RowHeight);
    // The clicks on the titles come through the event filter (sortByColumn);
    // the header only shows the indicator.
    header_->setSectionsClickable(false);
    header_->setSortIndicatorShown(true);
    // Section -1 stands for no column, so no title shows an arrow until sortByColumn sets one.
    header_->setSortIndicator(-1, Qt::AscendingOrder);
    header_->setHighlightSections(false);
    header_->setMinimumSectionSize(0);
    header_->setSectionResizeMode(QHeaderView::Fixed);
    header_->setStretchLastSection(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Mouse events arrive at the two viewports, while key events arrive at the view itself, so the
    // event filter has to sit on all three.
    cells_ = view_->viewport();
    titles_ = header_->viewport();
    // Without tracking, move events come only while a button is held, and the column hints would
    // not follow a hovering mouse.
    cells_->setMouseTracking(true);
    titles_->setMouseTracking(true);
    cells_->installEventFilter(this);
    titles_->installEventFilter(this);
    view_->installEventFilter(this);

    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // moving_ tells a change made by moveCursor from one made by the user. Only the
                // latter is passed to the table; without the test, a cursor move asked for by the
                // table would be reported back to it as a new selection.
                if (!moving_ && current.isValid()) selectCell(current.row() + 1);
            });

    // The cursor starts on the first data row; nothing is selected for the
    // core until the user or a command moves it.
    moveCursor(1);

    // From here on the table can move the cursor by itself, for example while selectRow runs. The
    // callback holds this object's address, so the destructor has to remove it.
    state_.table.onSelectRow = [this](int row) { moveCursor(row); };
    layoutColumns();
}

RecordTableView::~RecordTableView() {
    // The table belongs to state_ and not to this object; a callback left behind would run on a
    // destroyed view.
    state_.table.onSelectRow = nullptr;
}

QFont RecordTableView::gridFont() {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    // A size in pixels keeps the text in proportion to RowHeight, which is set in pixels too.
    f.setPixelSize(15);
    return f;
}

// Repaints first and then puts the cursor back on the current record. A row of 0 means the record
// has no row to show, and the cursor stays. moveCursor is used and not selectRow, so the refill
// does not count as a new selection.
void RecordTableView::tableFilled() {
    rowsRearranged();
    // The current record may have moved (a sort, records added before it).
    if (const int row = state_.table.rowOf(state_.table.currentRecord)) moveCursor(row);
}

void RecordTableView::rowsRearranged() {
    model_->refresh();
    // The filter was changed by a command (find shows a hidden record).
    if (filterField_ && filterField_->text().trimmed() != state_.table.filter()) {
        // Writing to the field would send textChanged and run setFilter again from inside this
        // update, so its signals are held back. The comparison above ignores outer blanks: "ab "
        // matches the filter "ab", and a blank just typed is not taken away.
        const QSignalBlocker quiet(filterField_);
        filterField_->setText(state_.table.filter());
    }
    if (!showFilterCount) return;
    const MainTable& t = state_.table;
    showFilterCount(
        t.filtered() ? QStringLiteral("Показано %1 из %2").arg(t.filledRows()).arg(t.recordCount())
                     : QString());
}

// The table decides the new column and direction, and the indicator is then set from what it
// reports, so the two cannot differ. The repaint comes before the selection because the current
// record is looked up in the new order.
void RecordTableView::sortByColumn(int column) {
    MainTable& t = state_.table;
    t.toggleSort(column);
    header_->setSortIndicator(t.sortColumn(), t.sortOrder());
    rowsRearranged();
    // The current record stays current at its new row; the status line
    // names that row.
    if (const int row = t.rowOf(t.currentRecord)) t.selectRow(state_.db, row, op_);
}

void RecordTableView::attachFilterField(QLineEdit* field) {
    // Kept for two uses: rowsRearranged writes a filter changed elsewhere back into it, and
    // eventFilter clears it on Escape.
    filterField_ = field;
    connect(field, &QLineEdit::textChanged, this, &RecordTableView::setFilter);
    field->installEventFilter(this);
}

void RecordTableView::setFilter(const QString& text) {
    MainTable& t = state_.table;
    // A copy of the old filter is needed because the table may not keep the text exactly as typed.
    // If the filter is the same afterwards, there is no repaint and the selection is not touched.
    const QString before = t.filter();
    t.setFilter(text);
    if (t.filter() == before) return;
    rowsRearranged();
    t.followFilter(state_.db, op_);
}

// Works from the view's present width, so it has to run again whenever that width changes.
void RecordTableView::layoutColumns() {
    const QFontMetrics fm(view_->font());
    std::array<int, MainTable::ColumnCount> widths{};
    // Measures the full titles, not those now in the model, so shortened titles from an earlier
    // layout do not influence this one.
    for (int c = 0; c < MainTable::ColumnCount; ++c)
        widths[size_t(c)] = fm.horizontalAdvance(MainTable::columnTitle(c));
    const ColumnLayout l =
        MainTable::layoutColumns(view_->width(), widths, fm.horizontalAdvance(QLatin1Char(' ')));
    // No column narrower than its title: the rest of a narrow grid is
    // reached with the horizontal scroll bar.
    for (int c = 0; c < MainTable::ColumnCount; ++c)
        view_->setColumnWidth(c, qMax(l.widths[size_t(c)], widths[size_t(c)] + 2 * TextLeft));
    // The layout returns the titles along with the widths, and the header must show the set that
    // was made for these widths.
    model_->setTitles(l.titles);
}

void RecordTableView::selectFirstRow() {
    // Goes through the table with the operator, unlike moveCursor, which only moves the view's
    // cursor.
    state_.table.selectRow(state_.db, 1, op_);
}

void RecordTableView::moveCursor(int row) {
    // Table rows run from 1 to RowCount. Anything else, such as 0 for no row, leaves the cursor
    // alone.
    if (row < 1 || row > MainTable::RowCount) return;
    // setCurrentIndex sends currentRowChanged before it returns, so the flag has to cover the
    // whole call.
    moving_ = true;
    // Table row 1 is model row 0. The cursor keeps its column; with no current cell the column is
    // -1, which qMax turns into 0.
    const QModelIndex index = model_->index(row - 1, qMax(0, view_->currentIndex().column()));
    view_->setCurrentIndex(index);
    view_->scrollTo(index);
    moving_ = false;
}

void RecordTableView::selectCell(int row) {
    // Reached when the user moves to another row with the keys or the mouse, by way of
    // currentRowChanged.
    state_.table.selectCell(state_.db, row, op_);
}

void RecordTableView::mouseDown(int row, Qt::MouseButton button, const QPoint& globalPos) {
    if (row >= 1) {
        view_->setFocus(Qt::MouseFocusReason);
        const QModelIndex index = model_->index(row - 1, qMax(0, view_->currentIndex().column()));
        if (index.row() != view_->currentIndex().row())
            view_->setCurrentIndex(index); // SelectCell through currentRowChanged
    }
    // Runs for a click on the row that is already current as well, where no currentRowChanged
    // comes to tell the table about it.
    state_.table.mouseDown(state_.db, row, op_);
    if (button != Qt::RightButton) return;
    // The menu is picked after the row has been selected, so its commands meet the clicked record
    // as the current one. Either menu may be unset, and then nothing pops up.
    QMenu* menu =
        state_.table.popupFor(state_.db, row) == TablePopup::Record ? recordMenu : loadMenu;
    if (menu) menu->popup(globalPos);
}

void RecordTableView::mouseMove(int column) {
    if (showHint) showHint(MainTable::columnHint(column));
}

bool RecordTableView::eventFilter(QObject* watched, QEvent* event) {
    // Only pointers are compared here: events also come while the view is
    // being destroyed.
    const bool onCells = watched == cells_;
    const bool onTitles = watched == titles_;
    if (onCells || onTitles) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(event);
            const int x = e->position().toPoint().x();
            // Both calls give -1 where there is no column, and that value is passed on to
            // columnHint. Returning false lets the widget handle the move as well.
            mouseMove(onCells ? view_->columnAt(x) : header_->logicalIndexAt(x));
            return false;
        }
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            // Other buttons are swallowed here, so they neither select nor sort.
            if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return true;
            if (onTitles) {
                // A title is no record: a click sorts by its column, and
                // neither the current record nor the status line change.
                if (e->button() == Qt::LeftButton) {
                    const int column = header_->logicalIndexAt(e->position().toPoint().x());
                    if (column >= 0) sortByColumn(column);
                } else if (loadMenu) {
                    loadMenu->popup(e->globalPosition().toPoint());
                }
                return true;
            }
            int row = 0;
            {
                const int r = view_->rowAt(e->position().toPoint().y());
                // rowAt gives -1 here; without this return, row would become 0, which is no table
                // row.
                if (r < 0) return true; // below the last row: no cell
                row = r + 1;
            }
            mouseDown(row, e->button(), e->globalPosition().toPoint());
            // The view does not see the press, so its own selection by mouse does not run beside
            // mouseDown.
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // The first press of the pair has already passed through mouseDown, so the record is
            // selected before it is opened.
            if (onCells && openRecord) openRecord();
            // Two quick clicks on a title are two clicks: the other direction.
            if (onTitles && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // Qt sends the second press of a quick pair as a double click instead of a press,
                // so the sort has to be toggled here too.
                const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
                if (header_->logicalIndexAt(x) >= 0) sortByColumn(header_->logicalIndexAt(x));
            }
            return true;
        case QEvent::MouseButtonRelease:
            // The matching press was swallowed, so the release is kept from the widget as well.
            return true;
        default:
            return false;
        }
    }
    // Escape reaches the field only while no analyzer operation takes it
    // (the cancel command's shortcut comes first).
    if (watched == filterField_ && filterField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !filterField_->text().isEmpty()) {
        // clear sends textChanged, which runs setFilter and brings the hidden rows back. With an
        // empty field Escape is not taken here and goes on to its usual handling.
        filterField_->clear();
        return true;
    }
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. The press is consumed
        // even when openRecord is unset.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (openRecord) openRecord();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
