// SPDX-License-Identifier: MIT
#include "analyzer/memorymapwindow.h"

#include "help/helplink.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/restingcontrols.h"
#include "programming/indicatorpagewindow.h"
#include "protocol/exchange.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int ClientWidth = 713;
constexpr int ClientHeight = 547;
constexpr quint32 BackgroundColour = 0xB1D3DA;

// Cell colours (0x00BBGGRR).
constexpr quint32 LoadingColour = 0xFFFF00;  // aqua: not loaded yet / load under way
constexpr quint32 FreeColour = 0x808080;     // grey: no indicator
constexpr quint32 IntactColour = 0xFF0000;   // blue: no element corroded
constexpr quint32 CorrodedColour = 0x0000FF; // red: element 1 corroded

constexpr int PageCount = memorymap::Columns * memorymap::Rows;

// The grid on the window (image place + grid place in the image).
constexpr int GridWindowLeft = MemoryMapWindow::ImageLeft + MemoryMapWindow::GridLeft; // 60
constexpr int GridWindowTop = MemoryMapWindow::ImageTop + MemoryMapWindow::GridTop;    // 70
constexpr int GridWindowRight = GridWindowLeft + memorymap::Columns * MemoryMapWindow::CellPitch;
constexpr int GridWindowBottom = GridWindowTop + memorymap::Rows * MemoryMapWindow::CellPitch;

QColor stateColour(memorymap::PageState state) {
    switch (state) {
    case memorymap::PageState::Free:
        return colourFromBgr(FreeColour);
    case memorymap::PageState::Intact:
        return colourFromBgr(IntactColour);
    case memorymap::PageState::Corroded:
        return colourFromBgr(CorrodedColour);
    }
    return colourFromBgr(FreeColour);
}

// A cell's fill in image pixels: 17 x 17 inside the grid lines.
QRect imageCellRect(int page) {
    const int row = page / memorymap::Columns;
    const int column = page % memorymap::Columns;
    return QRect(MemoryMapWindow::GridLeft + MemoryMapWindow::CellPitch * column + 2,
                 MemoryMapWindow::GridTop + MemoryMapWindow::CellPitch * row + 2,
                 MemoryMapWindow::CellFill, MemoryMapWindow::CellFill);
}
} // namespace

MemoryMapWindow::MemoryMapWindow(Exchange& ex, Operator& op, IndicatorPageWindow* pageWindow,
                                 QWidget* parent)
    : QDialog(parent), ex_(ex), op_(op), pageWindow_(pageWindow) {
    setObjectName(QStringLiteral("MemoryMapWindow"));
    setWindowTitle(QStringLiteral("Карта памяти"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);

    background_ = colourFromBgr(BackgroundColour);
    QPalette p = palette();
    p.setColor(QPalette::Window, background_);
    setPalette(p);
    setAutoFillBackground(true);

    // The labels use a small plain font whatever the system's default is:
    // three digits must fit left of the grid, two inside a column.
    QFont labelFont = font();
    labelFont.setPixelSize(11);
    labelFont.setBold(false);
    setFont(labelFont);

    image_ = QImage(ImageWidth, ImageHeight, QImage::Format_RGB32);
    image_.fill(background_);
    // The cell fills never touch the lines or the labels, so the grid drawn
    // once stays as it is for the window's lifetime.
    drawGrid();

    titlePanel = new GradientLabel(this);
    titlePanel->setObjectName(QStringLiteral("titlePanel"));
    titlePanel->setCaption(QStringLiteral("Карта памяти анализатора"));
    QFont titleFont = font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    titlePanel->setFont(titleFont);
    titlePanel->setGeometry(ImageLeft, 12, 675, 28);

    numbersPanel = new GradientLabel(this);
    numbersPanel->setObjectName(QStringLiteral("numbersPanel"));
    numbersPanel->setCaption(QStringLiteral("Номера"));
    numbersPanel->setGeometry(580, ImageTop, 125, 24);

    numberList = new QListWidget(this);
    numberList->setObjectName(QStringLiteral("numberList"));
    numberList->setAccessibleName(QStringLiteral("Номера индикаторов"));
    numberList->setGeometry(580, ImageTop + 24, 125, ImageHeight - 24);
    numberList->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(numberList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openListLine(numberList->row(item)); });

    const struct {
        GradientButton** button;
        const char* name;
        QString text;
        int x;
    } buttons[] = {
        {&helpButton, "helpButton", QStringLiteral("Справка"), ImageLeft},
        {&loadButton, "loadButton", QStringLiteral("Загрузить"), 304},
        {&closeButton, "closeButton", QStringLiteral("Закрыть"), 580},
    };
    for (const auto& b : buttons) {
        auto* button = new GradientButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setText(b.text);
        button->setGeometry(b.x, 500, 125, 25);
        *b.button = button;
    }
    helpLink = new HelpLink(this, helpButton, HelpTopic);
    connect(loadButton, &GradientButton::clicked, this, &MemoryMapWindow::load);
    connect(closeButton, &GradientButton::clicked, this, &MemoryMapWindow::reject);

    pageMenu = new QMenu(this);
    pageMenu->setObjectName(QStringLiteral("pageMenu"));
    pageItem = pageMenu->addAction(QString());
    pageItem->setObjectName(QStringLiteral("pageItem"));
    pageItem->setEnabled(false);
    pageIdItem = pageMenu->addAction(QStringLiteral("?"));
    pageIdItem->setObjectName(QStringLiteral("pageIdItem"));
    expandItem = pageMenu->addAction(QStringLiteral("Развернуть"));
    expandItem->setObjectName(QStringLiteral("expandItem"));
    connect(expandItem, &QAction::triggered, this, [this] { openPage(selected_); });

    buildLegend();

    // "Загрузить" and the list rest while the analyzer works; the focus
    // goes back to the one that had it, not on to "Справка".
    resting_ = new RestingControls(this, {loadButton, numberList});
    connect(&ex_, &Exchange::busyChanged, this, &MemoryMapWindow::analyzerBusy);
    analyzerBusy(ex_.busy());
}

QList<MemoryMapWindow::LegendEntry> MemoryMapWindow::legendEntries() {
    return {
        {colourFromBgr(FreeColour), QStringLiteral("свободная страница")},
        {colourFromBgr(IntactColour), QStringLiteral("индикатор без коррозии")},
        {colourFromBgr(CorrodedColour), QStringLiteral("элемент 1 прокорродировал")},
        {colourFromBgr(LoadingColour), QStringLiteral("не загружено")},
    };
}

void MemoryMapWindow::buildLegend() {
    // In the room between the grid and the buttons, as wide as the grid.
    legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("legend"));
    legend->setGeometry(ImageLeft, ImageTop + ImageHeight + 4, 675, CellFill + 4);
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const LegendEntry& e : legendEntries()) {
        auto* swatch = new QLabel(legend);
        swatch->setObjectName(QStringLiteral("legendSwatch"));
        swatch->setFixedSize(CellFill, CellFill);
        swatch->setFrameShape(QFrame::Box);
        swatch->setAutoFillBackground(true);
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, e.colour);
        p.setColor(QPalette::WindowText, Qt::black);
        swatch->setPalette(p);
        swatch->setToolTip(e.text);
        auto* text = new QLabel(e.text, legend);
        text->setObjectName(QStringLiteral("legendText"));
        row->addWidget(swatch);
        row->addWidget(text);
        row->addSpacing(10);
        legendSwatches << swatch;
    }
    row->addStretch(1);
}

QRect MemoryMapWindow::cellRect(int page) {
    return imageCellRect(page).translated(ImageLeft, ImageTop);
}

int MemoryMapWindow::pageAt(const QPoint& pos) {
    const int x = pos.x();
    const int y = pos.y();
    if (x <= GridWindowLeft || x >= GridWindowRight || y <= GridWindowTop || y >= GridWindowBottom)
        return -1;
    const int column = (x - GridWindowLeft) / CellPitch;
    const int row = (y - GridWindowTop) / CellPitch;
    return row * memorymap::Columns + column;
}

void MemoryMapWindow::drawGrid() {
    QPainter painter(&image_);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(background_);
    painter.setFont(font());
    const int textHeight = painter.fontMetrics().height();
    const int gridRight = GridLeft + memorymap::Columns * CellPitch;
    const int gridBottom = GridTop + memorymap::Rows * CellPitch;
    // Lines end one pixel short of their end point, as a pen moved to a
    // point draws up to it but not onto it.
    for (int k = 0; k <= memorymap::Rows; ++k) {
        const int y = GridTop + CellPitch * k;
        painter.drawLine(GridLeft, y, gridRight - 1, y);
        // The first page of each row; the text's top-left corner at the point.
        const QString label = QString::number(k * memorymap::Columns);
        painter.drawText(
            QRect(1, y + 4, painter.fontMetrics().horizontalAdvance(label), textHeight),
            Qt::AlignLeft | Qt::AlignTop, label);
    }
    for (int k = 0; k <= memorymap::Columns; ++k) {
        const int x = GridLeft + CellPitch * k;
        painter.drawLine(x, GridTop, x, gridBottom - 1);
        const QString label = QString::number(k);
        painter.drawText(
            QRect(x + 4, 0, painter.fontMetrics().horizontalAdvance(label), textHeight),
            Qt::AlignLeft | Qt::AlignTop, label);
    }
}

void MemoryMapWindow::fillCell(int page, const QColor& colour) {
    QPainter painter(&image_);
    painter.fillRect(imageCellRect(page), colour);
}

void MemoryMapWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(ImageLeft, ImageTop, image_);
}

void MemoryMapWindow::load() {
    if (ex_.busy()) return;
    map_.clearList();
    numberList->clear();
    const QColor loading = colourFromBgr(LoadingColour);
    for (int s = 0; s < PageCount; ++s)
        fillCell(s, loading);
    update();
    const std::optional<QByteArray> pages = memorymap::loadPages(ex_, op_);
    if (!pages) {
        // The cells stay aqua, the list empty; the pages of the last load stay.
        update();
        return;
    }
    map_.setPages(*pages);
    // Cell by cell, row by row, each shown at once: the map fills in before
    // the user's eyes.
    for (int s = 0; s < PageCount; ++s) {
        if (map_.state(s) != memorymap::PageState::Free)
            numberList->addItem(QString::number(map_.id(s)));
        fillCell(s, stateColour(map_.state(s)));
        if (isVisible()) repaint(cellRect(s));
    }
    update();
}

void MemoryMapWindow::mousePressEvent(QMouseEvent* event) {
    // Any button; the map is left alone while the analyzer is busy.
    const QPoint pos = event->position().toPoint();
    const int page = pageAt(pos);
    if (page >= 0 && !ex_.busy()) {
        selected_ = page;
        // Only what applies to the page: a free page has no indicator to
        // name or to open.
        const bool free = map_.id(page) == 0;
        pageItem->setText(free ? QStringLiteral("Страница %1: свободна").arg(page)
                               : QStringLiteral("Страница %1").arg(page));
        pageIdItem->setText(QString::number(map_.id(page)));
        pageIdItem->setVisible(!free);
        expandItem->setVisible(!free);
        pageMenu->popup(mapToGlobal(QPoint(pos.x(), pos.y() + 10)));
    }
    update();
    event->accept();
}

void MemoryMapWindow::openListLine(int row) {
    if (row < 0 || row >= map_.listPages().size()) return;
    selected_ = map_.listPages().at(row);
    openPage(selected_);
}

void MemoryMapWindow::openPage(int page) {
    if (ex_.busy()) return;
    selected_ = page;
    if (!pageWindow_) return;
    pageWindow_->setPageField(QString::number(page));
    if (map_.id(page) == 0) {
        update();
        return;
    }
    // The page is read afresh from the analyzer before the window shows.
    pageWindow_->hide();
    pageWindow_->readPage();
    pageWindow_->exec();
    update();
}

void MemoryMapWindow::analyzerBusy(bool busy) {
    resting_->setResting(busy);
}

void MemoryMapWindow::reject() {
    // Closing while the map loads stops the load; the window stays.
    if (ex_.busy()) {
        if (isVisible()) ex_.cancel();
        return;
    }
    QDialog::reject();
}
