// SPDX-License-Identifier: MIT
#include "analysis/graphwindow.h"

#include "analysis/chartprinter.h"
#include "analysis/chartscale.h"
#include "analysis/chartwidget.h"
#include "analysis/elementgriddelegate.h"
#include "files/atomicfile.h"
#include "files/pathcheck.h"
#include "help/helplink.h"
#include "kit/elidedlabel.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/keptplace.h"
#include "kit/printpage.h"
#include "kit/screenfit.h"
#include "operator.h"
#include "state/appstate.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Builds the window's widgets in code and fills them from the record table's current record.
// openRecord and showChartKind both close the window, settle the chart kind and end in
// showRecordGraph, which computes the figures into session_, derives page_ and the chart data from
// them and then shows the window. The widgets must exist before any fill or timer tick, as their
// pointers are used unchecked. The sliders hold the zoom that buttons and menu step, and pass it
// to the chart by signal. Two timers refresh the status panels and blink one grid cell while the
// window shows.
constexpr int ClientWidth = 1050;
constexpr int ClientHeight = 670;
constexpr int MinimumWidth = 660;
constexpr int MinimumHeight = 580;
constexpr int LeftColumnWidth = 230;
constexpr int GridRowHeight = 20;
constexpr int GridNumberWidth = 21;
constexpr int GridDateWidth = 89;
constexpr int GridCellPadding = 8;   // the text's inset each side and the grid line
constexpr int FigureStripWidth = 96; // a figure strip beside its caption, at least
constexpr int StripFrame = 10;       // a strip's frame and text inset
constexpr int ButtonTextRoom = 16;   // a button's frame and margins beside its text
// Indexed by panel number in buildStatusBar. The array takes its length from StatusPanelCount, so
// a panel added there without a width here would get a design width of 0.
constexpr std::array<int, GraphWindow::StatusPanelCount> StatusWidths{120, 120, 150, 130, 130,
                                                                      120, 120, 100, 120};

const QColor Maroon(0x80, 0x00, 0x00);
const QColor GridYellow(0xFF, 0xFF, 0x00);

// A figure strip: grey, white, grey from top to bottom, text on the left,
// maroon frame.
GradientLabel* figurePanel(QWidget* parent, const char* name) {
    auto* panel = new GradientLabel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setAlignment(PanelAlignment::Left);
    panel->setPen(QPen(Maroon, 1));
    panel->setFixedHeight(20);
    return panel;
}

// The small caption above a figure strip.
QLabel* caption(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
    return label;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& glyph,
                        const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(glyph);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // The size hint is read after the text is set, so a longer text such as "1:1" can widen its
    // button beyond the 26 pixels the others start from.
    b->setFixedSize(qMax(26, b->sizeHint().width()), 24);
    return b;
}

} // namespace

// CustomizeWindowHint turns off the default title bar set, so the window has just the title, close
// and maximise controls named here and no minimise button.
GraphWindow::GraphWindow(AppState& state, Operator& op, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      state_(state), op_(op) {
    setObjectName(QStringLiteral("GraphWindow"));
    setWindowTitle(QStringLiteral("Графика"));
    setMinimumSize(MinimumWidth, MinimumHeight);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    root->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(buildLeftColumn());
    // The chart side alone has a stretch factor: the left column's width is fixed, so extra window
    // width goes to the chart.
    top->addWidget(buildChartArea(), 1);
    root->addLayout(top, 1);
    buildStatusBar();
    root->addWidget(statusBar);
    buildMenu();

    statusTimer = new QTimer(this);
    statusTimer->setObjectName(QStringLiteral("statusTimer"));
    // The timers are only set up here; showEvent starts them and hideEvent stops them.
    statusTimer->setInterval(100);
    connect(statusTimer, &QTimer::timeout, this, &GraphWindow::refreshStatus);
    blinkTimer = new QTimer(this);
    blinkTimer->setObjectName(QStringLiteral("blinkTimer"));
    // Each tick flips the blink, so a full cycle of lit and unlit takes two ticks, 1.5 seconds.
    blinkTimer->setInterval(750);
    connect(blinkTimer, &QTimer::timeout, this, &GraphWindow::toggleBlink);

    // Comes after the building steps because resizeEvent runs refreshStatus, which uses the chart
    // and the status panels without a null check.
    resize(ClientWidth, ClientHeight);
    keptPlace = new KeptPlace(this);
}

// Builds the column from top to bottom and fixes its width near the end, since that depends on the
// measured captions, the virtual rate's lines and the grid's columns.
QWidget* GraphWindow::buildLeftColumn() {
    // The column scrolls when the window is too low for a long element grid.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("figureScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // No stop of its own for the Tab key: the grid inside takes the focus,
    // and the column scrolls to show it.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the inner column follow the scroller's width and grow when showPage makes the grid
    // taller; without it the column would keep its own size.
    scroller->setWidgetResizable(true);
    auto* column = new QWidget(scroller);
    column->setObjectName(QStringLiteral("figureColumn"));
    scroller->setWidget(column);
    auto* lay = new QVBoxLayout(column);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);

    auto* heading = new QLabel(QStringLiteral("Индикатор"), column);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setStyleSheet(QStringLiteral("color: blue;"));
    heading->setAlignment(Qt::AlignHCenter);
    lay->addWidget(heading);

    designIdLabel = new QLabel(column);
    designIdLabel->setObjectName(QStringLiteral("designIdLabel"));
    designIdLabel->setFont(headingFont);
    designIdLabel->setStyleSheet(QStringLiteral("color: red;"));
    designIdLabel->setAlignment(Qt::AlignHCenter);
    lay->addWidget(designIdLabel);

    // Each entry holds the address of a member pointer, so the loop below can create the strip and
    // store it in the member. The order of entries is the order of rows on screen.
    const struct {
        GradientLabel** panel;
        const char* name;
        QString caption;
    } panels[] = {
        {&idPanel, "idPanel", QStringLiteral("Идентификационный номер")},
        {&initDatePanel, "initDatePanel", QStringLiteral("Дата инициализации")},
        {&countPanel, "countPanel", QStringLiteral("Количество эл. индикации")},
        {&thicknessPanel, "thicknessPanel", QStringLiteral("Толщина одного эл. инд., мм")},
        {&packagePanel, "packagePanel", QStringLiteral("Толщина пакета эл.инд., мм")},
        {&depthPanel, "depthPanel", QStringLiteral("Коррозионный износ, мм")},
        {&wearPanel, "wearPanel", QStringLiteral("Степень коррозионного износа")},
        {&ratePanel, "ratePanel", QStringLiteral("Скорость коррозии, мм/год")},
    };
    // Each caption beside its strip: the column then holds a grid of fifteen
    // elements without scrolling at the window's design height.
    auto* figures = new QGridLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setHorizontalSpacing(4);
    figures->setVerticalSpacing(2);
    int captionWidth = 0;
    int row = 0;
    for (const auto& p : panels) {
        QLabel* label = caption(column, p.caption);
        // Measured with the label's own font, which caption() has already set to 11 pixels, so the
        // column width worked out below fits the text as drawn.
        captionWidth = qMax(captionWidth, label->fontMetrics().horizontalAdvance(p.caption));
        figures->addWidget(label, row, 0);
        *p.panel = figurePanel(column, p.name);
        (*p.panel)->setElideMode(Qt::ElideRight);
        figures->addWidget(*p.panel, row, 1);
        ++row;
    }
    figures->setColumnStretch(1, 1);
    lay->addLayout(figures);

    lay->addSpacing(4);
    virtualOnPanel = new GradientLabel(column);
    virtualOnPanel->setObjectName(QStringLiteral("virtualOnPanel"));
    virtualOnPanel->setCaption(QStringLiteral("Расчет виртуальной скорости разрешен"));
    virtualOnPanel->setFont(headingFont);
    QPalette red = virtualOnPanel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    virtualOnPanel->setPalette(red);
    virtualOnPanel->setFixedHeight(22);
    virtualOnPanel->setElideMode(Qt::ElideRight);
    lay->addWidget(virtualOnPanel);
    virtualElementPanel = new GradientLabel(column);
    virtualElementPanel->setObjectName(QStringLiteral("virtualElementPanel"));
    virtualElementPanel->setFixedHeight(22);
    virtualElementPanel->setElideMode(Qt::ElideRight);
    lay->addWidget(virtualElementPanel);
    // Both lines start hidden; showPage shows or hides them together by the page's virtualShown.
    virtualOnPanel->hide();
    virtualElementPanel->hide();

    lay->addSpacing(4);
    lay->addWidget(caption(column, QStringLiteral("Элементы индикации")));
    elementGrid = new QTableWidget(column);
    elementGrid->setObjectName(QStringLiteral("elementGrid"));
    elementGrid->setColumnCount(2);
    elementGrid->horizontalHeader()->hide();
    elementGrid->verticalHeader()->hide();
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setPointSize(10);
    elementGrid->setFont(gridFont);
    // The date column as wide as its heading and a date need, at least
    // its design width.
    const QFontMetrics gridMetrics(gridFont);
    // If the heading measures 90 pixels and the date 70, the column gets 8 + 90 = 98. If the wider
    // of them measures 75, the sum is 83 and the design width of 89 stands.
    const int dateWidth =
        qMax(GridDateWidth,
             GridCellPadding + qMax(gridMetrics.horizontalAdvance(QStringLiteral("Дата фиксации")),
                                    gridMetrics.horizontalAdvance(QStringLiteral("30/12/2099"))));
    const int numberWidth = qMax(
        GridNumberWidth, GridCellPadding + gridMetrics.horizontalAdvance(QStringLiteral(" 99")));
    elementGrid->setColumnWidth(0, numberWidth);
    elementGrid->setColumnWidth(1, dateWidth);
    elementGrid->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    // setRowHeight in showPage is held to the header's minimum. A style minimum above 20 would
    // make the rows taller than the grid height reckoned from GridRowHeight, and the last ones
    // would be cut off.
    elementGrid->verticalHeader()->setMinimumSectionSize(GridRowHeight);
    elementGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid needs no scroll bars of its own because showPage sets its height to hold all the
    // rows; the scroller around the column does the scrolling.
    elementGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    elementGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    elementGrid->setSelectionMode(QAbstractItemView::NoSelection);
    elementGrid->setFocusPolicy(Qt::NoFocus);
    QPalette gp = elementGrid->palette();
    gp.setColor(QPalette::Base, GridYellow);
    elementGrid->setPalette(gp);
    elementGrid->setFixedWidth(numberWidth + dateWidth + 2);
    // Room for one row until showPage sizes the grid to the record's rows.
    elementGrid->setFixedHeight(GridRowHeight + 2);

    // The column as wide as its widest text needs (the virtual rate's lines
    // in bold), at least its design width.
    const int virtualWidth =
        qMax(QFontMetrics(headingFont).horizontalAdvance(virtualOnPanel->caption()),
             virtualElementPanel->fontMetrics().horizontalAdvance(
                 QStringLiteral("Виртуальная скорость для элемента: 99")));
    // The widest of four needs wins. With captions up to 180 pixels wide the figure rows need 180
    // + 4 + 96 = 280, which beats the design width of 230.
    const int width = std::max({LeftColumnWidth, captionWidth + 4 + FigureStripWidth,
                                virtualWidth + StripFrame, numberWidth + dateWidth + 2});
    // The vertical scroll bar's width is added whether or not the bar is showing, so the column
    // keeps its full width when the bar appears.
    scroller->setFixedWidth(width + scroller->verticalScrollBar()->sizeHint().width());
    // A view does not take ownership of its delegate, so the grid is made its parent and deletes
    // it.
    elementGrid->setItemDelegate(new ElementGridDelegate(elementGrid));
    lay->addWidget(elementGrid, 0, Qt::AlignLeft);
    lay->addStretch(1);
    return scroller;
}

// Lays out four rows: the chart with the vertical slider beside it, the horizontal slider, the
// small tool buttons and the large buttons. The last two span both columns.
QWidget* GraphWindow::buildChartArea() {
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);

    chart = new ChartWidget(area);
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in chart coordinates and the menu wants screen ones. chartMenu is read
    // when the click comes, so it does not matter that buildMenu runs after this method.
    connect(chart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { chartMenu->popup(chart->mapToGlobal(pos)); });
    connect(chart, &ChartWidget::readoutChanged, this, &GraphWindow::showReadout);
    grid->addWidget(chart, 0, 0);

    auto zoomBar = [area](Qt::Orientation o, const char* name, const QString& hint) {
        auto* bar = new QSlider(o, area);
        bar->setObjectName(QLatin1String(name));
        bar->setRange(MinChartZoom, MaxChartZoom);
        bar->setValue(MinChartZoom);
        bar->setToolTip(hint);
        bar->setTickPosition(QSlider::TicksBothSides);
        bar->setTickInterval(5);
        return bar;
    };
    zoomYBar = zoomBar(Qt::Vertical, "zoomYBar", QStringLiteral("Изменить масштаб по вертикали"));
    zoomXBar =
        zoomBar(Qt::Horizontal, "zoomXBar", QStringLiteral("Изменить масштаб по горизонтали"));
    // Each slider changes its own axis and hands the other axis's present zoom back unchanged. The
    // connections are made after the starting values are set, so building the sliders does not
    // call setZoom.
    connect(zoomYBar, &QSlider::valueChanged, this,
            [this](int v) { chart->setZoom(chart->zoomX(), v); });
    connect(zoomXBar, &QSlider::valueChanged, this,
            [this](int v) { chart->setZoom(v, chart->zoomY()); });
    grid->addWidget(zoomYBar, 0, 1);
    grid->addWidget(zoomXBar, 1, 0);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    zoomYInButton = toolButton(area, "zoomYInButton", QStringLiteral("Y+"),
                               QStringLiteral("Увеличение масштаба по вертикали"));
    zoomYOutButton = toolButton(area, "zoomYOutButton", QStringLiteral("Y−"),
                                QStringLiteral("Уменьшение масштаба по вертикали"));
    zoomXInButton = toolButton(area, "zoomXInButton", QStringLiteral("X+"),
                               QStringLiteral("Увеличение масштаба по горизонтали"));
    zoomXOutButton = toolButton(area, "zoomXOutButton", QStringLiteral("X−"),
                                QStringLiteral("Уменьшение масштаба по горизонтали"));
    zoomResetButton = toolButton(area, "zoomResetButton", QStringLiteral("1:1"),
                                 QStringLiteral("Исходный масштаб"));
    closeToolButton =
        toolButton(area, "closeToolButton", QStringLiteral("✕"), QStringLiteral("Закрыть окно"));
    connect(zoomYInButton, &QToolButton::clicked, this, [this] { stepZoomY(1); });
    connect(zoomYOutButton, &QToolButton::clicked, this, [this] { stepZoomY(-1); });
    connect(zoomXInButton, &QToolButton::clicked, this, [this] { stepZoomX(1); });
    connect(zoomXOutButton, &QToolButton::clicked, this, [this] { stepZoomX(-1); });
    connect(zoomResetButton, &QToolButton::clicked, this, &GraphWindow::resetZoom);
    connect(closeToolButton, &QToolButton::clicked, this, &QWidget::close);
    for (QToolButton* b : {zoomYInButton, zoomYOutButton, zoomXInButton, zoomXOutButton,
                           zoomResetButton, closeToolButton})
        tools->addWidget(b);
    tools->addStretch(1);
    grid->addLayout(tools, 2, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // Each button its design width where the window has the room, in a
    // narrower one down to what its text needs.
    auto addButton = [&](const QString& name, const QString& text, int width) {
        auto* button = new GradientButton(area);
        button->setObjectName(name);
        button->setText(text);
        // Measured in the font of the button's normal look, the one its text uses. A text of 40
        // pixels needs 40 + 16 = 56; with a design width of 90 the button may then range from 56
        // to 90.
        const int needed =
            QFontMetrics(button->normalLook()->font()).horizontalAdvance(text) + ButtonTextRoom;
        button->setMinimumWidth(qMin(width, needed));
        button->setMaximumWidth(qMax(width, needed));
        button->setFixedHeight(27);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
        return button;
    };
    closeButton = addButton(QStringLiteral("closeButton"), QStringLiteral("Закрыть"), 90);
    // A button for each chart kind, in its place.
    for (int place = 0; place < ChartKindCount; ++place)
        for (const ChartKindEntry& k : chartKinds()) {
            if (k.buttonPlace != place) continue;
            GradientButton* button = addButton(QLatin1String(k.name) + QStringLiteral("Button"),
                                               QString::fromUtf8(k.caption), k.buttonWidth);
            // The kind is captured by value, so the handler does not depend on the loop's entry
            // after the loop has moved on.
            connect(button, &GradientButton::clicked, this,
                    [this, kind = k.kind] { showChartKind(kind); });
            // Stored by the kind's own value, not by its place, as kindButton() looks it up. The
            // kinds' values must therefore stay below ChartKindCount.
            kindButtons[size_t(k.kind)] = button;
        }
    helpButton = addButton(QStringLiteral("helpButton"), QStringLiteral("Справка"), 90);
    saveButton = addButton(QStringLiteral("saveButton"),
                           QStringLiteral("Сохранить изображение в файле"), 220);
    buttons->addStretch(0);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Spare height and width go to the chart's cell; the sliders and button rows keep their own
    // height.
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);

    connect(closeButton, &GradientButton::clicked, this, &QWidget::close);
    // Escape closes it, as it closes the program's other windows.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(saveButton, &GradientButton::clicked, this, &GraphWindow::savePicture);
    helpLink = new HelpLink(this, helpButton, HelpTopic);
    return area;
}

void GraphWindow::buildStatusBar() {
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    // Each panel its design width, or its text's where that is wider, while
    // the window has the room; in a narrower window they give up to a
    // quarter of it, a text longer than its panel then shortened with the
    // whole in its tooltip.
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto* panel = new ElidedLabel(statusBar);
        panel->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        const int design = StatusWidths[size_t(i)];
        // Integer division: a design width of 150 gives 150 - 37 = 113 as the least width.
        panel->setMinimumWidth(design - design / 4);
        panel->setPreferredWidth(design);
        panel->setFrameShape(QFrame::StyledPanel);
        statusBar->addWidget(panel);
        statusPanels[size_t(i)] = panel;
    }
    // The cursor readout: red, bold, centred.
    ElidedLabel* readout = statusPanels[0];
    QFont bold = readout->font();
    bold.setBold(true);
    readout->setFont(bold);
    QPalette p = readout->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    readout->setPalette(p);
    readout->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void GraphWindow::buildMenu() {
    chartMenu = new QMenu(this);
    chartMenu->setObjectName(QStringLiteral("chartMenu"));
    // The action is taken by reference to its pointer, so the member is set as the item is
    // created. The window is the connection's context, which ends the connection when the window
    // is destroyed.
    auto item = [this](QAction*& action, const char* name, const QString& text, auto slot) {
        action = chartMenu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
    };
    item(zoomYInItem, "zoomYInItem", QStringLiteral("Инкремент масштаба по оси Y"),
         [this] { stepZoomY(1); });
    item(zoomYOutItem, "zoomYOutItem", QStringLiteral("Декремент масштаба по оси Y"),
         [this] { stepZoomY(-1); });
    item(zoomXInItem, "zoomXInItem", QStringLiteral("Инкремент масштаба по оси Х"),
         [this] { stepZoomX(1); });
    item(zoomXOutItem, "zoomXOutItem", QStringLiteral("Декремент масштаба по оси Х"),
         [this] { stepZoomX(-1); });
    item(zoomResetItem, "zoomResetItem", QStringLiteral("Установка масштабов в 1 "),
         [this] { resetZoom(); });
    chartMenu->addSeparator();
    item(printItem, "printItem", QStringLiteral("Печать..."), [this] { printChart(); });
    printItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    printItem->setShortcutContext(Qt::WindowShortcut);
    addAction(printItem); // the shortcut works without the menu open
    chartMenu->addSeparator();
    item(closeItem, "closeItem", QStringLiteral("Закрыть"), [this] { close(); });
}

void GraphWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Shows the new size at once rather than at the next timer tick, up to 100 ms later.
    refreshStatus();
}

void GraphWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    statusTimer->start();
    blinkTimer->start();
}

// blink_ is left as it is, so the cell resumes in the phase it had when the window was hidden.
void GraphWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    statusTimer->stop();
    blinkTimer->stop();
}

// Closes first, so a record that cannot be shown leaves the window closed instead of showing the
// previous one. The kind chosen here is stored in kind_ and so also serves as the starting point
// for the next record.
void GraphWindow::openRecord() {
    close();
    const int slot = state_.table.currentRecord;
    // Guards the record lookup on the next line. An invalid slot still goes on to showRecordGraph,
    // which ends with false for it.
    if (IndicatorDb::validSlot(slot))
        kind_ = openingChartKind(kind_, state_.db.slot(slot).wallThickness());
    showRecordGraph(true);
}

// Closing makes the window count as not visible, so showRecordGraph places it again from its kept
// place. kind_ changes even when the new chart then turns out to have nothing to show.
void GraphWindow::showChartKind(ChartKind kind) {
    close();
    kind_ = kind;
    showRecordGraph(true);
}

bool GraphWindow::showRecordGraph(bool showing) {
    const int slot = state_.table.currentRecord;
    virtualOn_ = state_.settings.flagVirtualSpeed;
    // Read once, so that the figures and the chart are reckoned to the same day even if midnight
    // passes in between.
    const QDate today = QDate::currentDate();
    const FiguresOutcome outcome =
        computeRecordFigures(session_, state_.db, slot, FiguresOptions{virtualOn_, today}, op_);
    // Must stand before the record is fetched below, since the slot may be invalid. Neither the
    // widgets nor page_ have been touched yet.
    if (outcome == FiguresOutcome::NoInitDate || outcome == FiguresOutcome::InvalidSlot)
        return false;

    const IndicatorRecord& record = state_.db.slot(slot);
    const double wall = record.wallThickness();
    recordId_ = record.id();
    // page_ has to be replaced before showPage runs, because showPage and the paintGrid it calls
    // read everything from it.
    page_ = graphPage(session_.figures, wall);
    showPage();

    // Writes directly into the chart's own data; the call to updateScrollRanges further down then
    // fits the scroll ranges to it.
    const ChartFill fill = fillChart(chart->data(), session_, wall, kind_, today);
    // The left column already holds this record by now; what is skipped is the warning, the scroll
    // ranges, the status refresh and the showing.
    if (!fill.shown) return false;
    if (!fill.warning.isEmpty()) op_.message(QString(), fill.warning, msg::Warning, msg::Ok);
    chart->updateScrollRanges();
    refreshStatus();

    if (showing) {
        // A window already on screen stays where it is, since restore() is tried only for a hidden
        // one. Only when there is no kept place to restore does the centring below apply.
        if (!isVisible() && !keptPlace->restore()) {
            // Its design size where the screen has the room (it is wider than
            // a main window of its usual size), centred on the main window,
            // wholly on that window's screen; where the user last left it
            // once there is such a place.
            const QPoint centre = parentWidget()
                                      ? parentWidget()->window()->frameGeometry().center()
                                      : frameGeometry().center();
            screenfit::openCentred(this, size(), centre);
        }
        show();
        raise();
        activateWindow();
        refreshStatus(); // the chart's size as laid out
    }
    return true;
}

void GraphWindow::showPage() {
    const GraphPage& p = page_;
    // Disables the buttons of kinds that need a wall thickness when the page says the pipe chart
    // is not available, and enables them again for a record that has one.
    for (const ChartKindEntry& k : chartKinds())
        kindButton(k.kind)->setEnabled(!k.needsWallThickness || p.pipeAvailable);
    virtualOnPanel->setVisible(p.virtualShown);
    virtualElementPanel->setVisible(p.virtualShown);
    virtualElementPanel->setCaption(p.virtualText);

    designIdLabel->setText(p.designIdText);
    idPanel->setCaption(p.idText);
    initDatePanel->setCaption(p.initDateText);
    countPanel->setCaption(p.countText);
    thicknessPanel->setCaption(p.thicknessText);
    packagePanel->setCaption(p.packageText);
    depthPanel->setCaption(p.depthText);
    wearPanel->setCaption(p.wearText);
    ratePanel->setCaption(p.rateText);

    // Row 0 is the heading and counts as a row. gridDates must have at least as many entries as
    // gridNumbers, since both are read with at(r) up to this count.
    const int rows = int(p.gridNumbers.size());
    elementGrid->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        elementGrid->setRowHeight(r, GridRowHeight);
        for (int c = 0; c < 2; ++c) {
            const QString& text = c == 0 ? p.gridNumbers.at(r) : p.gridDates.at(r);
            QTableWidgetItem* item = elementGrid->item(r, c);
            // Rows kept from the previous record still have their items, which are reused; rows
            // just added have none. The table owns the items and deletes those of rows it drops.
            if (!item) {
                item = new QTableWidgetItem;
                elementGrid->setItem(r, c, item);
            }
            item->setText(text);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // A record with fifteen elements has 16 rows with the heading, which gives 20 * 16 + 2 = 322
    // pixels.
    elementGrid->setFixedHeight(GridRowHeight * rows + 2);
    // Comes last because new items have no colours yet and the blinking row may have moved with
    // the new record.
    paintGrid();
}

bool GraphWindow::blinkCellLit() const {
    // Row 0 is the heading, so a blinkRow below 1 lights nothing. The option is the copy taken at
    // the last fill, so changing the setting has no effect here until the next one.
    return virtualOn_ && page_.blinkRow >= 1 && blink_;
}

void GraphWindow::toggleBlink() {
    blink_ = !blink_;
    paintGrid();
}

void GraphWindow::paintGrid() {
    const QColor fixed = palette().color(QPalette::Button);
    for (int r = 0; r < elementGrid->rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem* item = elementGrid->item(r, c);
            if (!item) continue;
            const bool heading = r == 0 || c == 0;
            // Only the date cell of the blinking row can light up. With blinkRow 3, the cell in
            // column 1 of that row turns white on red and back to black on yellow, while its
            // number in column 0 keeps the button colour.
            const bool lit = !heading && r == page_.blinkRow && blinkCellLit();
            item->setBackground(heading ? fixed : lit ? QColor(Qt::red) : GridYellow);
            item->setForeground(lit ? QColor(Qt::white) : QColor(Qt::black));
        }
    }
}

void GraphWindow::stepZoomY(int delta) {
    // Only the slider is moved; its valueChanged signal carries the zoom to the chart. At the end
    // of the range the value does not change, so no signal follows and the chart is left alone.
    zoomYBar->setValue(steppedZoom(zoomYBar->value(), delta));
}

void GraphWindow::stepZoomX(int delta) {
    zoomXBar->setValue(steppedZoom(zoomXBar->value(), delta));
}

void GraphWindow::resetZoom() {
    // Unblocked, each setValue would call the chart by itself: from X 5 and Y 8 it would pass
    // through X 5 and Y 1 on the way. With the signals held back, the single setZoom below must
    // tell the chart.
    const QSignalBlocker by(zoomYBar), bx(zoomXBar);
    zoomYBar->setValue(MinChartZoom);
    zoomXBar->setValue(MinChartZoom);
    chart->setZoom(MinChartZoom, MinChartZoom);
}

void GraphWindow::refreshStatus() {
    const QStringList texts =
        chartStatusTexts(chart->scale(), chart->zoomX(), chart->zoomY(), chart->size());
    // Text i goes to panel i + 1, because panel 0 holds the cursor readout. Seven texts fill
    // panels 1 to 7, and the second bound keeps a longer list inside the array.
    for (int i = 0; i < texts.size() && i + 1 < StatusPanelCount; ++i)
        statusPanels[size_t(i + 1)]->setFullText(texts.at(i));
}

void GraphWindow::showReadout(const ChartReadout& readout) {
    readout_ = readout.text;
    statusPanels[0]->setFullText(readout.text);
    // The last panel, written by its fixed number, so StatusPanelCount must stay at 9 or more.
    statusPanels[8]->setFullText(readout.indexText);
}

QImage GraphWindow::chartPicture() const {
    // grab() renders the widget together with its child widgets, unlike chart->picture(), which
    // printing uses. The conversion gives an image without transparency.
    return chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString GraphWindow::proposedPictureName() const {
    // Named after the record of the last fill, not the table's current one, which may have changed
    // since.
    return chartPictureName(recordId_, kind_);
}

void GraphWindow::savePicture() {
    // Taken before the dialog opens over the window.
    const QImage picture = chartPicture();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PictureFileDialog"));
    dialog.setWindowTitle(QStringLiteral("Сохранить изображение в файле"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("JPEG (*.jpg)"));
    // A name typed without an extension gets this one: "chart" becomes "chart.jpg".
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.selectFile(proposedPictureName());
    if (dialog.exec() != QDialog::Accepted) return;
    // value(0) gives an empty string for an empty list, where indexing would fail; the next line
    // then ends the save quietly.
    const QString fileName = dialog.selectedFiles().value(0);
    if (fileName.isEmpty()) return;
    QString error;
    if (!writePicture(picture, fileName, &error))
        op_.message(QString(), error, msg::Error, msg::Ok);
}

// Encodes the whole JPEG in memory before the disk is touched, so a failed encoding leaves an
// existing file as it was. error may be null, in which case only the result tells of the failure.
bool GraphWindow::writePicture(const QImage& picture, const QString& fileName, QString* error) {
    // Returns false so that each failing step can report and leave in one statement. The message
    // names the file as the caller gave it, even where the checked target is spelled differently.
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Не удалось сохранить изображение в файле ") + fileName +
                     QStringLiteral(": ") + reason;
        return false;
    };
    const files::PathCheck check = files::checkPath(fileName);
    if (!check.writable()) return fail(check.problem);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(100);
    // JPEG has no transparency, so the picture is brought to plain 24-bit colour first.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888)))
        return fail(writer.errorString());
    QString reason;
    // Writes to the target that checkPath returned, the path that was checked, rather than to
    // fileName.
    if (!files::writeFileAtomically(check.target, bytes, &reason)) return fail(reason);
    return true;
}

QString GraphWindow::printTitle() const {
    return page_.designIdText;
}

bool GraphWindow::printChartTo(QPagedPaintDevice& device) const {
    return chartprinter::print(device, chart->picture(), printTitle());
}

void GraphWindow::printChart() {
    // The chart without its scroll bars, taken before the dialog opens.
    const QImage picture = chart->picture();
    QPrinter printer(QPrinter::HighResolution);
    // Prepares the page before the dialog is created on the same printer, so the dialog starts
    // from that setup and the user can still change it.
    printpage::preparePage(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    if (dialog.exec() != QDialog::Accepted) return;
    // Prints the picture taken above instead of going through printChartTo, which would take a new
    // one after the dialog.
    if (!chartprinter::print(printer, picture, printTitle()))
        op_.message(QString(), QStringLiteral("Не удалось напечатать график"), msg::Error, msg::Ok);
}
