// SPDX-License-Identifier: MIT
#pragma once
// Paints the cells of the graph window's element-date grid: the cell's
// background filled, its text in the cell's text colour three pixels from
// the left and two from the top, cut at the cell's edge rather than
// shortened (the grid's columns are narrow by design).

#include <QStyledItemDelegate>

class ElementGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
