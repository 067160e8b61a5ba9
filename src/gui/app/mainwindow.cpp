// SPDX-License-Identifier: MIT
#include "app/mainwindow.h"

#include "analysis/graphwindow.h"
#include "analyzer/download.h"
#include "analyzer/factorysetupwindow.h"
#include "analyzer/memorychipdialog.h"
#include "analyzer/memorydumpwindow.h"
#include "analyzer/serviceinfo.h"
#include "analyzer/serviceinfodialog.h"
#include "analyzer/settingscommands.h"
#include "app/messagedialog.h"
#include "app/recordhistory.h"
#include "database/exportfiledialog.h"
#include "database/noteeditordialog.h"
#include "database/recordtableview.h"
#include "database/tableprinter.h"
#include "help/helpwindow.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"
#include "kit/keptplace.h"
#include "programming/programmingdialog.h"
#include "programming/reinitwizard.h"
#include "programming/servicingdevicedialog.h"
#include "reports/exceltable.h"
#include "serial/portlistdialog.h"
#include "serial/portsearchdialog.h"
#include "serial/widgetportpanel.h"
#include "session/analyzerconnection.h"
#include "session/dbfiles.h"
#include "session/recordops.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTimer>

namespace {
// Design sizes of the client area; the anchors keep the distances to the
// right and bottom edges.
constexpr int DesignWidth = 1005;
constexpr int DesignHeight = 612;
// The bottom row at the design width: port, size, hint and status panels;
// the status panel takes the rest, up to the right border.
constexpr int PortPanelWidth = 128;
constexpr int SizePanelWidth = 149;
constexpr int HintPanelWidth = 342;
constexpr int StatusPanelLeft = PortPanelWidth + SizePanelWidth + HintPanelWidth + 1;
// In a narrower window the status keeps its design width (an operation's
// result is read there): the size panel gives up its spare room first (its
// "1280:1024" still fits), then the hint panel down to its least width, and
// only then the status panel, down to the last one.
constexpr int MinimumSizePanelWidth = 72;
constexpr int MinimumHintPanelWidth = 200;
constexpr int MinimumStatusWidth = 140;
// The smallest client area that still shows every panel, the "Выход" button
// and a few rows of the table.
constexpr int MinimumClientWidth = StatusPanelLeft + MinimumStatusWidth;
// "Отмена" beside the progress bar while the analyzer works.
constexpr int CancelButtonWidth = 98;
constexpr int MinimumClientHeight = 320;
// The filter field's row inside the table's frame, above the table.
constexpr int FilterFieldWidth = 360;
constexpr int FilterRowHeight = 24;
constexpr int FilterRoom = FilterRowHeight + 4;

// The colour dialog's custom colours, as the dialog stores them (BBGGRR hex).
constexpr quint32 CustomColours[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                       0x800080, 0x808000, 0x808080, 0xC0C0C0, 0x0000FF,
                                       0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00,
                                       0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};
} // namespace

MainWindow::MainWindow(AppState& state, const CommandLine& options, QWidget* parent)
    : QMainWindow(parent), state_(state), options_(options) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Анализатор ДЗМ 12.10.30"));

    dialog_ = new MessageDialog(this);
    dialog_->selectIconSet(2);
    // The help beside the program, then the installed one, then the one in
    // the data folder; the viewer itself is made when first asked for.
    helpLocation_ = help::findHelpFolder(QCoreApplication::applicationDirPath(),
                                         state_.paths.programDir, state_.paths.helpBaseName);

    buildClientArea();
    recordHistory = new RecordHistory(state_, *this, this);
    menus_ = std::make_unique<MainMenus>(*this);
    recordMenu = menus_->menu(MainMenu::Record);
    // The button is the "Отмена" item's: there exactly while the item is on.
    connect(cancelButton, &GradientButton::clicked, actions.cancelOperation, &QAction::trigger);
    connect(actions.cancelOperation, &QAction::enabledChanged, this, [this](bool on) {
        cancelButton->setVisible(on);
        layoutClientArea();
    });
    cancelButton->setVisible(actions.cancelOperation->isEnabled());
    loadMenu = menus_->menu(MainMenu::Load);
    actions.redo->setShortcuts({actions.redo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    recordHistory->attachItems(actions.undo, actions.redo,
                               [this] { return analyzer_ && analyzer_->exchange().busy(); });
    buildTable();

    progressBar->setPosition(0);
    state_.db.clearAll();
    state_.errors.lastError = 0;

    // Colours take their first values, then the settings file is read over them.
    state_.settings = Settings{};
    QStringList settingsWarnings;
    loadSettings(state_.paths.settingsFileName, state_.settings, &settingsWarnings);
    applyColours();
    actions.virtualSpeed->setChecked(state_.settings.flagVirtualSpeed);
    actions.oldProtocol->setChecked(state_.settings.oldProtocol);
    placeWindow();

    hintPanel->setCaption(QStringLiteral(" "));
    statusPanel->setCaption(QStringLiteral(" "));
    portPanel->setCaption(QStringLiteral(" "));
    setupAnalyzer();
    for (const QString& w : settingsWarnings)
        status(w);

    // Once, as soon as the window runs: the program's own file must be writable.
    QTimer::singleShot(1000, this, &MainWindow::checkProgramFile);
    // The analyzer's port can vanish at any time (an adapter pulled out).
    portCheckTimer = new QTimer(this);
    portCheckTimer->setInterval(1000);
    connect(portCheckTimer, &QTimer::timeout, this, &MainWindow::checkPortPresent);
    portCheckTimer->start();
}

MainWindow::~MainWindow() {
    // The hooks point into this window.
    if (state_.tableObserver == recordView) state_.tableObserver = nullptr;
}

void MainWindow::buildTable() {
    recordView = new RecordTableView(recordTable, state_, *this, this);
    recordView->showHint = [this](const QString& hint) { hintPanel->setCaption(hint); };
    recordView->recordMenu = recordMenu;
    recordView->loadMenu = loadMenu;
    recordView->openRecord = [this] { openRecordGraph(); };
    recordView->showFilterCount = [this](const QString& text) { filterCount->setText(text); };
    recordView->attachFilterField(filterField);
    auto* findShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    findShortcut->setObjectName(QStringLiteral("filterShortcut"));
    connect(findShortcut, &QShortcut::activated, this, [this] {
        filterField->setFocus(Qt::ShortcutFocusReason);
        filterField->selectAll();
    });
    state_.tableObserver = recordView;

    noteEditor = new NoteEditorDialog(state_, *this, this);
    noteEditor->showHelp = [this](int topic) { showHelpTopic(topic); };
}

Exchange& MainWindow::exchange() {
    return analyzer_->exchange();
}

void MainWindow::setupAnalyzer() {
    portListDialog = new PortListDialog(this);
    portSearchDialog = new PortSearchDialog(this);
    serviceInfoDialog = new ServiceInfoDialog(this);
    serviceInfoDialog->keptPlace->setPlace(state_.settings.serviceInfoPlace);
    memoryChipDialog = new MemoryChipDialog(this);
    factorySetupWindow = new FactorySetupWindow(this, memoryChipDialog, this);
    AnalyzerConnection::Options options = AnalyzerConnection::optionsFor(
        options_.ports, options_.demo, options_.serialLog, state_.settings);
    // Reading the system's ports is a good part of the start-up: the window
    // is painted first and the list read right after (listPortsOnce()).
    options.listPortsNow = false;
    options.clock = options_.clock;
    analyzer_ = std::make_unique<AnalyzerConnection>(state_.errors, *this, options);
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) listPortsOnce(); // nothing to paint first
    });
    for (const QString& line : analyzer_->problems())
        status(line);
    analyzer_->setLaterProblemHandler([this](const QString& line) {
        status(line);
        // Shown as a message once the operation is over: a dialog in the
        // middle of an exchange would hold it up.
        laterProblem_ = line;
        if (!exchange().busy()) QTimer::singleShot(0, this, &MainWindow::showLaterProblem);
    });
    widgetPortPanel_ = std::make_unique<WidgetPortPanel>(portPanel);
    Exchange& ex = analyzer_->exchange();
    ex.setSearchView(portSearchDialog);
    ex.setPortPanel(widgetPortPanel_.get());
    connect(&ex, &Exchange::busyChanged, this, &MainWindow::analyzerBusy);
}

void MainWindow::showLaterProblem() {
    if (laterProblem_.isEmpty() || exchange().busy() || closeAfterExchange_) return;
    const QString text = laterProblem_;
    laterProblem_.clear();
    message(QString(), text, msg::Warning, msg::Ok);
}

void MainWindow::listPortsOnce() {
    if (portsListed_) return;
    portsListed_ = true;
    analyzer_->driver().refreshPortList();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !portsListed_)
        QTimer::singleShot(0, this, &MainWindow::listPortsOnce);
    return QMainWindow::event(event);
}

void MainWindow::analyzerBusy(bool busy) {
    menus_->setAnalyzerBusy(busy);
    // After the busy rule put the items back: the history may have changed
    // meanwhile (a download clears it).
    recordHistory->refreshItems();
    if (busy) return;
    if (!laterProblem_.isEmpty()) QTimer::singleShot(0, this, &MainWindow::showLaterProblem);
    if (closeAfterExchange_) {
        closeAfterExchange_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void MainWindow::openProgramming() {
    using indicatorprogramming::Access;
    const Access access = indicatorprogramming::askAccess(*this, state_.settings);
    if (access == Access::Denied) return;
    programmingDialog()->prepare(access == Access::Extended);
    programmingDialog()->exec();
}

void MainWindow::openRecordGraph() {
    graphWindow()->openRecord();
}

void MainWindow::cancelAnalyzerOperation() {
    // The operation itself says "Операция прервана." once it has stopped.
    if (analyzer_) analyzer_->exchange().cancel();
}

void MainWindow::showPortList() {
    portListDialog->showPorts(analyzer_->driver());
}

void MainWindow::downloadFromAnalyzer() {
    repaint();
    menuDownload(state_, exchange(), *this);
}

void MainWindow::downloadFromLoadMenu() {
    menuDownload(state_, exchange(), *this);
}

void MainWindow::readServiceInformation() {
    // A failure has been said; the window shows only a whole list.
    if (const std::optional<serviceinfo::ServiceList> list =
            serviceinfo::readServiceInformation(exchange(), *this))
        serviceInfoDialog->showList(*list);
}

void MainWindow::buildClientArea() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);

    tableFrame = new QFrame(client_);
    tableFrame->setObjectName(QStringLiteral("tableFrame"));
    tableFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);

    recordTable = new QTableView(client_);
    recordTable->setObjectName(QStringLiteral("recordTable"));
    recordTable->setAccessibleName(QStringLiteral("Таблица записей"));
    recordTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    recordTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    recordTable->setSelectionMode(QAbstractItemView::SingleSelection);
    recordTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    recordTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    recordTable->setContextMenuPolicy(Qt::CustomContextMenu);

    filterField = new QLineEdit(client_);
    filterField->setObjectName(QStringLiteral("filterField"));
    filterField->setPlaceholderText(
        QStringLiteral("Фильтр: идент. номер, текст или № АДЗМ (Ctrl+F)"));
    filterField->setAccessibleName(QStringLiteral("Фильтр таблицы"));
    filterField->setToolTip(QStringLiteral("Показывать только записи, в идентификационном номере, "
                                           "тексте или номере анализатора которых есть этот "
                                           "текст. Esc очищает поле."));
    filterField->setClearButtonEnabled(true);
    filterCount = new QLabel(client_);
    filterCount->setObjectName(QStringLiteral("filterCount"));
    filterCount->setAccessibleName(QStringLiteral("Число показанных записей"));

    progressBar = new GradientProgressBar(client_);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setMinimum(0);
    progressBar->setMaximum(100);

    exitButton = new GradientButton(client_);
    exitButton->setObjectName(QStringLiteral("exitButton"));
    exitButton->setText(QStringLiteral("Выход"));
    connect(exitButton, &GradientButton::clicked, this, &QWidget::close);

    cancelButton = new GradientButton(client_);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setText(QStringLiteral("Отмена"));
    cancelButton->hide();

    QFont panelFont(QStringLiteral("Sans Serif"));
    panelFont.setPixelSize(11);
    panelFont.setBold(true);
    const char* const panelNames[] = {"portPanel", "sizePanel", "hintPanel", "statusPanel"};
    GradientLabel** panels[] = {&portPanel, &sizePanel, &hintPanel, &statusPanel};
    for (int i = 0; i < 4; ++i) {
        auto* p = new GradientLabel(client_);
        p->setObjectName(QLatin1String(panelNames[i]));
        p->setFont(panelFont);
        *panels[i] = p;
    }
    // A text too long for its panel is shortened where it hurts least, the
    // whole text in the tooltip: a port path in the middle (its start and its
    // own name stay), hints and status texts at the end.
    portPanel->setElideMode(Qt::ElideMiddle);
    hintPanel->setElideMode(Qt::ElideRight);
    statusPanel->setElideMode(Qt::ElideRight);
    client_->setMinimumSize(MinimumClientWidth, MinimumClientHeight);
    resize(DesignWidth, DesignHeight);
}

void MainWindow::layoutClientArea() {
    const int w = client_->width();
    const int h = client_->height();
    const int dw = w - DesignWidth;
    const int dh = h - DesignHeight;
    tableFrame->setGeometry(8, 8, 986 + dw, 547 + dh);
    filterField->setGeometry(16, 14, qMin(FilterFieldWidth, 969 + dw), FilterRowHeight);
    const int countLeft = filterField->geometry().right() + 9;
    filterCount->setGeometry(countLeft, 14, qMax(0, 985 + dw - countLeft), FilterRowHeight);
    recordTable->setGeometry(16, 14 + FilterRoom, 969 + dw, 533 + dh - FilterRoom);
    const int cancelRoom = !cancelButton->isHidden() ? CancelButtonWidth + 8 : 0;
    progressBar->setGeometry(8, 559 + dh, 880 + dw - cancelRoom, 24);
    cancelButton->setGeometry(896 + dw - cancelRoom, 559 + dh, CancelButtonWidth, 24);
    exitButton->setGeometry(896 + dw, 559 + dh, 98, 24);

    // What a window narrower than the design takes from the panels, in the
    // order said above.
    int lack = qMax(0, -dw);
    const auto give = [&lack](int width, int least) {
        const int given = qMin(lack, qMax(0, width - least));
        lack -= given;
        return width - given;
    };
    const int sizeWidth = give(SizePanelWidth, MinimumSizePanelWidth);
    const int hintWidth = give(HintPanelWidth, MinimumHintPanelWidth);
    const int y = 587 + dh;
    portPanel->setGeometry(1, y, PortPanelWidth, 24);
    sizePanel->setGeometry(portPanel->geometry().right() + 1, y, sizeWidth, 24);
    hintPanel->setGeometry(sizePanel->geometry().right() + 1, y, hintWidth, 24);
    // The last panel takes the rest of the row, up to the right border.
    const int statusLeft = hintPanel->geometry().right() + 1;
    statusPanel->setGeometry(statusLeft, y, qMax(0, w - statusLeft), 24);
}

void MainWindow::applyColours() {
    QPalette p = client_->palette();
    p.setColor(QPalette::Window, colourFromBgr(static_cast<quint32>(state_.settings.formColour)));
    client_->setPalette(p);
    QPalette g = recordTable->palette();
    g.setColor(QPalette::Base, colourFromBgr(static_cast<quint32>(state_.settings.gridColour)));
    g.setColor(QPalette::Text, colourFromBgr(static_cast<quint32>(state_.settings.fontColour)));
    recordTable->setPalette(g);
    recordTable->viewport()->update();
}

void MainWindow::chooseColour(int32_t& colour, bool repaintTable) {
    for (int i = 0; i < 20; ++i) {
        const QColor c = colourFromBgr(CustomColours[i]);
        // The dialog holds 16 custom colours; the last four go to the end of
        // the basic colours so that all twenty are offered.
        if (i < QColorDialog::customCount())
            QColorDialog::setCustomColor(i, c);
        else
            QColorDialog::setStandardColor(48 - 20 + i, c);
    }
    const QColor chosen = QColorDialog::getColor(colourFromBgr(static_cast<quint32>(colour)), this);
    if (!chosen.isValid()) return;
    colour = static_cast<int32_t>(bgrFromColour(chosen));
    applyColours();
    if (repaintTable) recordTable->viewport()->update();
}

void MainWindow::placeWindow() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize avail = screen ? screen->availableGeometry().size() : QSize(1920, 1080);
    const WindowPlacement wp = computePlacement(state_.settings, avail);
    if (wp.applyGeometry) {
        // The saved size is the client area's, the saved place the frame's:
        // move() places the frame with its caption, setGeometry() would put
        // the client area there and the caption above it.
        resize(wp.geometry.size());
        QList<QRect> screenAreas;
        for (const QScreen* s : QGuiApplication::screens())
            screenAreas << s->availableGeometry();
        const QScreen* primary = QGuiApplication::primaryScreen();
        move(reachableWindowPosition(QRect(wp.geometry.topLeft(), frameGeometry().size()),
                                     screenAreas,
                                     primary ? primary->availableGeometry() : QRect()));
    }
    if (wp.state == WindowPlacement::Maximized)
        setWindowState(Qt::WindowMaximized);
    else if (wp.state == WindowPlacement::Minimized)
        setWindowState(Qt::WindowMinimized);
}

Settings MainWindow::currentSettings() const {
    Settings s = state_.settings;
    const Qt::WindowStates ws = windowState();
    s.windowState =
        windowStateCode(ws & Qt::WindowMaximized,
                        !(ws & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)));
    // Stored as placeWindow() reads them back: the frame's place, the client
    // area's size.
    const bool normal = ws == Qt::WindowNoState;
    const QRect g = normal ? geometry() : normalGeometry();
    const QPoint decoration = geometry().topLeft() - frameGeometry().topLeft();
    const QPoint framePlace = normal ? pos() : g.topLeft() - decoration;
    s.windowTop = framePlace.y();
    s.windowLeft = framePlace.x();
    s.windowHeight = g.height();
    s.windowWidth = g.width();
    if (analyzer_) storeLastPort(s, analyzer_->exchange().lastPort());
    // The windows the user may resize, where they were left (a window not
    // opened in this run keeps the place of the last one).
    if (memoryDumpWindow && memoryDumpWindow->keptPlace->hasPlace())
        s.memoryDumpPlace = memoryDumpWindow->keptPlace->place();
    if (helpWindow_ && !helpWindow_->keptPlace().isEmpty()) s.helpPlace = helpWindow_->keptPlace();
    if (graphWindow_ && graphWindow_->keptPlace->hasPlace())
        s.graphPlace = graphWindow_->keptPlace->place();
    if (serviceInfoDialog && serviceInfoDialog->keptPlace->hasPlace())
        s.serviceInfoPlace = serviceInfoDialog->keptPlace->place();
    return s;
}

void MainWindow::saveSettingsNow() {
    QString why;
    if (!saveSettings(state_.paths.settingsFileName, currentSettings(), &why))
        message(QString(),
                QStringLiteral("Не удалось записать файл настроек %1:$%2")
                    .arg(QDir::toNativeSeparators(state_.paths.settingsFileName), why),
                msg::Error, msg::Ok);
}

bool MainWindow::confirmExitAndSave() {
    const int r = dbfiles::confirmExit(state_, *this, [this] { saveSettingsNow(); });
    return r != msg::ResCancel;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (analyzer_ && analyzer_->exchange().busy()) {
        // The operation runs on under the question; the window closes only
        // once it is over.
        event->ignore();
        if (!closeAfterExchange_ && !askingToInterrupt_) askToInterruptAndExit();
        return;
    }
    windingDown_ = false;
    if (exitConfirmed_ || confirmExitAndSave()) {
        exitConfirmed_ = true;
        event->accept();
        emit programEnds(0);
    } else {
        event->ignore();
    }
}

void MainWindow::askToInterruptAndExit() {
    askingToInterrupt_ = true;
    const int answer =
        message(QString(), QStringLiteral("Идёт обмен с анализатором. Прервать и выйти?"),
                msg::Confirmation, msg::Yes | msg::No | msg::FocusOnNo);
    askingToInterrupt_ = false;
    if (answer != msg::ResYes) return; // the operation goes on untouched
    windingDown_ = true;
    // It may have ended while the question was open.
    if (analyzer_->exchange().cancel())
        closeAfterExchange_ = true;
    else
        QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutClientArea();
    if (recordView) recordView->layoutColumns();
    sizePanel->setCaption(QStringLiteral("%1:%2").arg(width()).arg(height()));
}

void MainWindow::checkProgramFile() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    if (program.exists() && !(program.permissions() & QFileDevice::WriteOwner)) {
        message(QString(),
                QStringLiteral("Файлы имеют атрибуты \"Только для чтения\".$ Работа программы "
                               "завершается."),
                msg::Error, msg::Ok);
        exitConfirmed_ = true; // ends without the exit question and without saving settings
        emit programEnds(0);
    }
}

void MainWindow::enterAccessCode() {
    bool granted = state_.accessGranted;
    if (settingscommands::enterAccessCode(*this, state_.settings, granted)) setAccessGranted(true);
}

void MainWindow::setAccessGranted(bool granted) {
    state_.accessGranted = granted;
    menus_->setAccessGranted(granted);
}

void MainWindow::checkPortPresent() {
    listPortsOnce(); // a window that was never painted
    if (!analyzer_->exchange().searching()) analyzer_->exchange().checkPortPresent();
}

void MainWindow::exportSpreadsheet() {
    if (!reports::canExportTable(state_.db, *this)) return;
    const ExportChoice choice = chooseExcelFile(this);
    if (!choice.fileName.isEmpty())
        reports::exportTableAs(state_, choice.fileName, {choice.format}, *this);
}

int MainWindow::printTableTo(QPrinter& printer) {
    TablePrinter table(state_);
    table.takeColumnsFrom(*recordTable);
    table.setTitle(QStringLiteral("База данных Corrodat"));
    return table.print(printer);
}

void MainWindow::printTable() {
    QPrinter printer(QPrinter::HighResolution);
    TablePrinter::preparePage(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    if (dialog.exec() != QDialog::Accepted) return;
    if (printTableTo(printer) == 0)
        message(QString(), QStringLiteral("Не удалось напечатать таблицу"), msg::Error, msg::Ok);
}

void MainWindow::previewTable() {
    QPrinter printer(QPrinter::HighResolution);
    TablePrinter::preparePage(printer);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { printTableTo(*p); });
    dialog.exec();
}
