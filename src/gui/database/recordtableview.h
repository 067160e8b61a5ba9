// SPDX-License-Identifier: MIT
#pragma once
// recordTable, the main table of the main window: a QTableView over a model
// of the core's MainTable. The view paints what the core computed (texts,
// row colour classes, layout) and passes the mouse and keyboard to it.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <array>
#include <functional>

#include "state/appstate.h"
class Operator;
class QLineEdit;
class QMenu;
class QTableView;

// The 5000 rows of the table's cells, MainTable::ColumnCount columns.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordTableModel(AppState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Repaints every cell after the core table was built again.
    void refresh();
    // Title texts (already centred with spaces).
    void setTitles(const std::array<QString, MainTable::ColumnCount>& titles);

private:
    AppState& state_;
    std::array<QString, MainTable::ColumnCount> titles_;
};

// Paints one cell: the fixed column sky blue, the selected row blue with
// white text, other rows in the colour of their class.
class RecordTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RecordTableDelegate(AppState& state, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    AppState& state_;
};

// The title row, sky blue like the fixed column.
class RecordTableHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RecordTableHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Sets up recordTable and carries its events to the core table.
class RecordTableView : public QObject, public TableObserver {
    Q_OBJECT
public:
    static constexpr int RowHeight = 26;

    RecordTableView(QTableView* view, AppState& state, Operator& op, QObject* parent = nullptr);
    ~RecordTableView() override;

    RecordTableModel* model() const { return model_; }
    QTableView* view() const { return view_; }

    // The core table was built again: repaint; the cursor follows the
    // current record to its row.
    void tableFilled() override;
    // A click on a column's title: the rows sorted by it (see
    // MainTable::toggleSort), the indicator on the title, the current
    // record kept current and visible.
    void sortByColumn(int column);
    // The text of the filter field: only the matching records are shown.
    void setFilter(const QString& text);
    // The field whose text filters the table; Escape in it clears it.
    void attachFilterField(QLineEdit* field);
    // Column widths and titles for the grid's current width.
    void layoutColumns();
    // Moves the cursor to the first data row (selecting it as the user would).
    void selectFirstRow() override;

    // Where the column hints go (hintPanel).
    std::function<void(const QString&)> showHint;
    // Where the number of shown records goes while a filter is on (empty
    // text without a filter).
    std::function<void(const QString&)> showFilterCount;
    // The record menu and the load menu for a right click.
    QMenu* recordMenu = nullptr;
    QMenu* loadMenu = nullptr;
    // Double click and Enter on a row (the graph window); nothing when unset.
    std::function<void()> openRecord;

    // The grid's font: Arial, 15 pixels.
    static QFont gridFont();
    // Colours of the cells as the grid paints them (the printed table
    // takes the same): the fixed column and the title row, a row of each
    // colour class, and the text (the settings' font colour).
    static QColor fixedBrush();
    static QColor rowBrush(const Settings& settings, RowColour colour);
    static QColor textColour(const Settings& settings);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectCell(int row);
    void mouseDown(int row, Qt::MouseButton button, const QPoint& globalPos);
    void mouseMove(int column);
    // Moves the cursor without telling the core (it already knows).
    void moveCursor(int row);
    // The rows changed order or number: repaint, tell the filter's count.
    void rowsRearranged();

    QTableView* view_;
    AppState& state_;
    Operator& op_;
    RecordTableModel* model_;
    RecordTableHeader* header_;
    QWidget* cells_ = nullptr;  // the view's viewport
    QWidget* titles_ = nullptr; // the title row's viewport
    QLineEdit* filterField_ = nullptr;
    bool moving_ = false;
};
