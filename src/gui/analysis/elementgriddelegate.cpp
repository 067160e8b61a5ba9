// SPDX-License-Identifier: MIT
#include "analysis/elementgriddelegate.h"

#include <QPainter>

// Draws a grid cell straight from the model's background, foreground and display roles without
// calling the base class, so no selection or focus mark appears. The clip cuts long text at the
// cell's edge, and save and restore keep clip, pen and font from reaching the next cell.
void ElementGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QRect cell = option.rect;
    painter->save();
    painter->setClipRect(cell);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>()) painter->fillRect(cell, background.value<QBrush>());
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->setPen(foreground.canConvert<QBrush>() ? foreground.value<QBrush>().color()
                                                    : option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    const QFontMetrics fm(option.font);
    painter->drawText(cell.left() + 3, cell.top() + 2 + fm.ascent(),
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}
