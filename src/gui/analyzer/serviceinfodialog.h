// SPDX-License-Identifier: MIT
#pragma once
// ServiceInfoDialog: the analyzer's service information ("Служебная
// информация анализатора"), the two-column list of serviceinfo in a grid
// with every cell's text in its own colour, over a fixed pale background.

#include "analyzer/serviceinfo.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>

class KeptPlace;
class QAction;
class QMenuBar;
class QTableView;

// The list's 600 rows by two columns (name, value); the text colour of a
// cell is its row's name or value colour.
class ServiceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Takes every row of `list`; rows it leaves empty show as empty.
    void setList(const serviceinfo::ServiceList& list);
    const serviceinfo::ServiceList& list() const { return list_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    serviceinfo::ServiceList list_;
};

// Paints a cell: its rectangle in the background colour, then the text in
// the cell's colour 3 pixels from the left and 2 from the top.
class ServiceCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ServiceCellDelegate(const QColor& background, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), background_(background) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QColor background_;
};

class ServiceInfoDialog : public QDialog {
    Q_OBJECT
public:
    // The grid's background, 0x00BBGGRR.
    static constexpr quint32 BackgroundBgr = 0xDDF9F5;
    static constexpr int ClientWidth = 635;
    static constexpr int ClientHeight = 408;
    static constexpr int NameColumnWidth = 416;
    static constexpr int ValueColumnWidth = 193;
    // The smallest client area the user may make it.
    static constexpr int MinimumWidth = 240;
    static constexpr int MinimumHeight = 120;

    explicit ServiceInfoDialog(QWidget* parent = nullptr);

    // Puts `list` into the grid (every row replaced), without showing it.
    void setList(const serviceinfo::ServiceList& list);
    // setList, then shows the window modally until it is closed.
    void showList(const serviceinfo::ServiceList& list);
    // Centres the window on its parent (on the screen without one); done
    // each time it shows until the window has a kept place.
    void centreOnParent();

    QMenuBar* menu = nullptr;
    QAction* closeAction = nullptr; // "Закрыть"
    QTableView* grid = nullptr;
    ServiceListModel* model = nullptr;
    // Where the user last left the window; it opens there (else centred).
    KeptPlace* keptPlace = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The columns as wide as their texts need (at least their design
    // widths), and the window as wide as they are.
    void fitColumns();
};
