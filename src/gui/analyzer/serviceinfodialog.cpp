// SPDX-License-Identifier: MIT
#include "analyzer/serviceinfodialog.h"

#include "kit/colorref.h"
#include "kit/keptplace.h"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace {
// The delegate draws with these offsets and fitColumns measures with them, so a change here keeps
// the drawn text and its room in step.
constexpr int TextLeft = 3;
constexpr int TextTop = 2;
constexpr int TextRight = 4; // room after a cell's text
} // namespace

// The list is replaced only between the two reset calls: an attached view then drops what it knew
// of the old rows and reads them all again.
void ServiceListModel::setList(const serviceinfo::ServiceList& list) {
    beginResetModel();
    list_ = list;
    endResetModel();
}

// A cell has no children, so a valid parent gets 0; only the invisible root has the rows.
int ServiceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : serviceinfo::ServiceList::RowCount;
}

int ServiceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

// Answers text and colour only. Other roles get an empty variant, which leaves the font and
// alignment to the view and the delegate.
QVariant ServiceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= serviceinfo::ServiceList::RowCount) return {};
    const serviceinfo::Line& line = list_.row(index.row());
    const bool name = index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        return name ? line.name : line.value;
    case Qt::ForegroundRole:
        return colourFromBgr(serviceinfo::colourRef(name ? line.nameColour : line.valueColour));
    default:
        return {};
    }
}

// Does not call the base class, so no selection or focus mark is drawn. The view uses one painter
// for its cells, hence the save and restore around the clip, font and pen.
void ServiceCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    painter->fillRect(option.rect, background_);
    painter->setFont(option.font);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    const QRect text = option.rect.adjusted(TextLeft, TextTop, 0, 0);
    // Text longer than its cell is cut at the cell's edge instead of running into the next column.
    painter->setClipRect(option.rect);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

ServiceInfoDialog::ServiceInfoDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ServiceInfoDialog"));
    setWindowTitle(QStringLiteral("Служебная информация анализатора"));
    // CustomizeWindowHint turns off the default title bar hints, so only the ones listed here
    // apply.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("serviceInfoMenu"));
    closeAction = menu->addAction(QStringLiteral("Закрыть"));
    closeAction->setObjectName(QStringLiteral("closeServiceInfo"));
    connect(closeAction, &QAction::triggered, this, &QDialog::close);

    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels, like the column widths, so the text keeps its proportion to them whatever
    // the screen's point scaling.
    font.setPixelSize(13);
    const QColor background = colourFromBgr(BackgroundBgr);

    model = new ServiceListModel(this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("serviceGrid"));
    grid->setAccessibleName(QStringLiteral("Служебная информация"));
    grid->setModel(model);
    // The view does not take ownership of a delegate; the grid as parent deletes it.
    grid->setItemDelegate(new ServiceCellDelegate(background, grid));
    grid->setFont(font);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With a font 15 pixels high a row is 15 + 4 + 1 = 20; the last pixel is for the grid line.
    grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 2 * TextTop + 1);
    // Widths can be set only after setModel, since the header has no sections before it.
    grid->setColumnWidth(0, NameColumnWidth);
    grid->setColumnWidth(1, ValueColumnWidth);
    // Always shown, so the width left for the columns does not vary: 635 - 416 - 193 leaves 26
    // pixels for the bar and the frame.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    QPalette p = grid->palette();
    // The delegate fills only cells; the viewport around them takes its colour from Base.
    p.setColor(QPalette::Base, background);
    grid->setPalette(p);

    // The menu bar above, the grid filling the client area below it; the
    // user may make the window larger or smaller than its design size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menu);
    layout->addWidget(grid, 1);
    setMinimumSize(MinimumWidth, MinimumHeight);
    // The menu bar lies inside the client area, so its height is added to the grid's.
    resize(ClientWidth, menu->sizeHint().height() + ClientHeight);
    keptPlace = new KeptPlace(this);
}

void ServiceInfoDialog::setList(const serviceinfo::ServiceList& list) {
    model->setList(list);
    fitColumns();
    // A new list starts at its first row, wherever the previous one was scrolled to.
    grid->scrollToTop();
}

void ServiceInfoDialog::fitColumns() {
    // Each column at least its design width, wider where a text needs it,
    // and the window with them (within the screen).
    const QFontMetrics fm(grid->font());
    // Starts from the design widths each time, so a wide earlier list does not keep the columns
    // wide. A name 450 pixels long needs 3 + 450 + 4 = 457, which makes the extra 41 and the
    // window 676 wide.
    std::array<int, 2> widths{NameColumnWidth, ValueColumnWidth};
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < 2; ++c) {
            const QString text = model->index(r, c).data().toString();
            widths[size_t(c)] =
                qMax(widths[size_t(c)], TextLeft + fm.horizontalAdvance(text) + TextRight);
        }
    grid->setColumnWidth(0, widths[0]);
    grid->setColumnWidth(1, widths[1]);
    const int extra = widths[0] + widths[1] - NameColumnWidth - ValueColumnWidth;
    resize(ClientWidth + extra, menu->sizeHint().height() + ClientHeight);
}

// The parent may be a child widget, so its top-level window is used. Without an area the window
// stays where it is.
void ServiceInfoDialog::centreOnParent() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner)
        area = owner->frameGeometry();
    else if (const QScreen* s = screen())
        area = s->availableGeometry();
    if (area.isNull()) return;
    const QSize frame = frameGeometry().size();
    // move() places the frame's corner, so half the frame is taken off: centre (500, 400) and a
    // 640 x 440 frame give (180, 180).
    move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

void ServiceInfoDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Where the user last left it, else (the frame's size is known now)
    // centred on its owner.
    if (!keptPlace->restore()) centreOnParent();
}

// The list goes in before exec() shows the window, so showEvent places it at its fitted width.
void ServiceInfoDialog::showList(const serviceinfo::ServiceList& list) {
    setList(list);
    exec();
}
