#include "app/mainwindow.h"

#include "analysis/graphwindow.h"
#include "analyzer/download.h"
#include "analyzer/factorysetup.h"
#include "analyzer/factorysetupwindow.h"
#include "analyzer/memorychipdialog.h"
#include "analyzer/memorydumpwindow.h"
#include "analyzer/memorymapwindow.h"
#include "analyzer/serviceinfo.h"
#include "analyzer/serviceinfodialog.h"
#include "analyzer/settingscommands.h"
#include "analyzer/writeback.h"
#include "app/aboutdialog.h"
#include "app/messagedialog.h"
#include "database/dbfiles.h"
#include "database/exportfiledialog.h"
#include "database/noteeditordialog.h"
#include "database/recordops.h"
#include "database/recordtableview.h"
#include "database/tableprinter.h"
#include "help/helplink.h"
#include "help/helpwindow.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"
#include "programming/indicatorpagewindow.h"
#include "programming/servicingdevicedialog.h"
#include "programming/reinitwizard.h"
#include "programming/programmingdialog.h"
#include "protocol/analyzerconnection.h"
#include "reports/exceltable.h"
#include "serial/portlistdialog.h"
#include "serial/portsearchdialog.h"
#include "serial/widgetportpanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Design sizes of the client area; the anchors keep the distances to the
// right and bottom edges.
constexpr int DesignWidth = 1005;
constexpr int DesignHeight = 612;
// The bottom row: port, size and hint panels keep their design widths; the
// status panel takes what is left, at least this much.
constexpr int StatusPanelLeft = 620;
constexpr int MinimumStatusWidth = 140;
// The smallest client area that still shows every panel, the "Выход" button
// and a few rows of the table.
constexpr int MinimumClientWidth = StatusPanelLeft + MinimumStatusWidth;
constexpr int MinimumClientHeight = 320;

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
    buildMenus();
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
    state_.tableObserver = recordView;

    noteEditor = new NoteEditorDialog(state_, *this, this);
    noteEditor->showHelp = [this](int topic) { showHelpTopic(topic); };
    const std::pair<QAction*, std::function<void()>> commands[] = {
        {actions.findIndicator, [this] { recordops::findIndicator(state_, *this); }},
        {actions.setWallThickness, [this] { recordops::setWallThickness(state_, *this); }},
        {actions.editNote, [this] { noteEditor->editNote(); }},
        {actions.deleteRecord, [this] { recordops::deleteRecord(state_, *this); }},
    };
    for (const auto& [action, command] : commands) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, command);
    }
}

Exchange& MainWindow::exchange() {
    return analyzer_->exchange();
}

void MainWindow::setupAnalyzer() {
    portListDialog = new PortListDialog(this);
    portSearchDialog = new PortSearchDialog(this);
    serviceInfoDialog = new ServiceInfoDialog(this);
    memoryChipDialog = new MemoryChipDialog(this);
    factorySetupWindow = new FactorySetupWindow(this, memoryChipDialog);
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
    portPanel_ = std::make_unique<WidgetPortPanel>(portPanel);
    Exchange& ex = analyzer_->exchange();
    ex.setSearchView(portSearchDialog);
    ex.setPortPanel(portPanel_.get());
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
    // Off while the analyzer works: every other analyzer command, and every
    // command that changes or writes the database. The event loop runs during
    // the exchange, and a download or write-back in progress holds slots of
    // the database it found when it began.
    const MainWindowActions& a = actions;
    const QList<QAction*> commands{
        analyzerMenu_->menuAction(), a.portList,
        // the analyzer
        a.writeRecordToAnalyzer, a.download, a.loadAndDownload, a.clearAnalyzerMemory,
        a.readIndividualData, a.downloadFromLoadMenu, a.loadAndDownloadFromLoadMenu, a.oldProtocol,
        // the analyzer's memory, settings and service commands
        a.readServiceInformation, a.memoryDump, a.memoryMap, a.readDeletePage, a.firmwareVersion,
        a.outputParameters, a.setDateTime, a.readSerialNumber, a.writeSerialNumber,
        a.readReference, a.readCorrectionTime, a.setCorrectionTime, a.setReference,
        a.virtualModeSet, a.virtualModeCancel, a.virtualModeCheck, a.clockModeSet,
        a.clockModeCancel, a.clockModeCheck,
        // the servicing device behind the analyzer
        a.servicingDeviceConfiguration,
        // indicator servicing
        a.resetIndicator,
        a.programIndicator,
        // files and memory
        a.saveDatabase, a.openDatabase, a.saveArchive, a.restoreArchive, a.clearDatabaseFile,
        a.clearArchiveFile, a.clearWindow, a.recordClearWindow, a.loadDatabaseFromLoadMenu,
        a.exportSpreadsheet,
        // the record's own commands
        a.findIndicator, a.setWallThickness, a.editNote, a.deleteRecord};
    actions.cancelOperation->setEnabled(busy);
    if (busy) {
        enabledBeforeBusy_.clear();
        for (QAction* c : commands) {
            enabledBeforeBusy_.insert(c, enabledWhenShown(c));
            c->setEnabled(false);
        }
        return;
    }
    for (auto it = enabledBeforeBusy_.cbegin(); it != enabledBeforeBusy_.cend(); ++it)
        it.key()->setEnabled(it.value());
    enabledBeforeBusy_.clear();
    if (!laterProblem_.isEmpty()) QTimer::singleShot(0, this, &MainWindow::showLaterProblem);
    if (closeAfterExchange_) {
        closeAfterExchange_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

bool MainWindow::enabledWhenShown(QAction* action) {
    // A hidden action reads as disabled whatever it was set to; its own
    // setting shows only while it is visible.
    if (action->isVisible()) return action->isEnabled();
    const QSignalBlocker quiet(action);
    action->setVisible(true);
    const bool enabled = action->isEnabled();
    action->setVisible(false);
    return enabled;
}

IndicatorPageWindow* MainWindow::indicatorPageWindow() {
    if (!indicatorPageWindow_) {
        indicatorPageWindow_ = new IndicatorPageWindow(exchange(), *this, this);
        indicatorPageWindow_->helpLink->setHandler([this](int t) { showHelpTopic(t); });
    }
    return indicatorPageWindow_;
}

ServicingDeviceDialog* MainWindow::servicingDeviceDialog() {
    if (!servicingDeviceDialog_) {
        servicingDeviceDialog_ = new ServicingDeviceDialog(exchange(), *this, this);
        servicingDeviceDialog_->helpLink->setHandler([this](int t) { showHelpTopic(t); });
    }
    return servicingDeviceDialog_;
}

ProgrammingDialog* MainWindow::programmingDialog() {
    if (!programmingDialog_) {
        programmingDialog_ = new ProgrammingDialog(exchange(), *this, this);
        programmingDialog_->helpLink->setHandler([this](int t) { showHelpTopic(t); });
    }
    return programmingDialog_;
}

void MainWindow::openProgramming() {
    using indicatorprogramming::Access;
    const Access access = indicatorprogramming::askAccess(*this, state_.settings);
    if (access == Access::Denied) return;
    programmingDialog()->prepare(access == Access::Extended);
    programmingDialog()->exec();
}

MemoryMapWindow* MainWindow::memoryMapWindow() {
    if (!memoryMapWindow_) {
        memoryMapWindow_ = new MemoryMapWindow(exchange(), *this, indicatorPageWindow(), this);
        memoryMapWindow_->helpLink->setHandler([this](int t) { showHelpTopic(t); });
    }
    return memoryMapWindow_;
}

ReinitWizard* MainWindow::reinitWizard() {
    if (!reinitWizard_) {
        reinitWizard_ = new ReinitWizard(exchange(), *this, this);
        reinitWizard_->helpLink->setHandler([this](int t) { showHelpTopic(t); });
    }
    return reinitWizard_;
}

GraphWindow* MainWindow::graphWindow() {
    if (!graphWindow_) {
        graphWindow_ = new GraphWindow(state_, *this, this);
        graphWindow_->helpLink->setHandler([this](int t) { showHelpTopic(t); });
    }
    return graphWindow_;
}

HelpWindow* MainWindow::helpWindow() {
    if (!helpWindow_) {
        helpWindow_ = new HelpWindow(state_.paths.helpBaseName, *this, this);
        helpWindow_->loadHelp(helpLocation_);
    }
    return helpWindow_;
}

void MainWindow::showHelpTopic(int topic) {
    HelpWindow* help = helpWindow();
    // Asked for from a modal window, the viewer is modal over it, or it
    // could not be scrolled or closed until that window closes; asked for
    // from this window, it stays beside the others.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted =
        modal && modal != help ? Qt::ApplicationModal : Qt::NonModal;
    if (help->windowModality() != wanted) {
        help->hide();
        help->setWindowModality(wanted);
    }
    help->showTopic(topic);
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

void MainWindow::loadAndDownload() {
    menuLoadAndDownload(state_, exchange(), *this);
}

void MainWindow::loadAndDownloadFromLoadMenu() {
    menuLoadAndDownload(state_, exchange(), *this);
}

void MainWindow::writeRecordToAnalyzer() {
    menuWriteRecord(state_, exchange(), *this);
}

void MainWindow::clearAnalyzerMemory() {
    menuClearDeviceMemory(exchange(), *this);
}

void MainWindow::readServiceInformation() {
    // A failure has been said; the window shows only a whole list.
    if (const std::optional<serviceinfo::ServiceList> list =
            serviceinfo::readServiceInformation(exchange(), *this))
        serviceInfoDialog->showList(*list);
}

void MainWindow::readFirmwareVersion() {
    serviceinfo::readFirmwareVersion(exchange(), *this);
}

void MainWindow::setOutputParameters() {
    // The next number proposed is kept in the settings, as for the single
    // serial-number command.
    factorysetup::run(exchange(), *this, *factorySetupWindow, state_.settings.nextSerialNumber);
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
    recordTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    recordTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    recordTable->setSelectionMode(QAbstractItemView::SingleSelection);
    recordTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    recordTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    recordTable->setContextMenuPolicy(Qt::CustomContextMenu);

    progressBar = new GradientProgressBar(client_);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setMinimum(0);
    progressBar->setMaximum(100);

    exitButton = new GradientButton(client_);
    exitButton->setObjectName(QStringLiteral("exitButton"));
    exitButton->setText(QStringLiteral("Выход"));
    connect(exitButton, &GradientButton::clicked, this, &QWidget::close);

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
    recordTable->setGeometry(16, 16, 969 + dw, 531 + dh);
    progressBar->setGeometry(8, 559 + dh, 880 + dw, 24);
    exitButton->setGeometry(896 + dw, 559 + dh, 98, 24);
    portPanel->setGeometry(1, 587 + dh, 128, 24);
    sizePanel->setGeometry(129, 587 + dh, 149, 24);
    hintPanel->setGeometry(278, 587 + dh, 342, 24);
    // The last panel takes the rest of the row, up to the right border.
    statusPanel->setGeometry(StatusPanelLeft, 587 + dh, qMax(0, w - StatusPanelLeft), 24);
}

QAction* MainWindow::addItem(QMenu* menu, QAction*& action, const char* name,
                             const QString& caption, const QKeySequence& shortcut, bool enabled) {
    action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    action->setEnabled(enabled);
    return action;
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    buildFileMenu(bar);
    buildAnalyzerMenu(bar);
    buildOptionsMenu(bar);
    buildHelpMenu(bar);
    buildRecordMenu();
    buildLoadMenu();
}

void MainWindow::buildFileMenu(QMenuBar* bar) {
    auto close = [this] { this->close(); };
    // Файл
    QMenu* file = bar->addMenu(QStringLiteral("Файл"));
    connect(addItem(file, actions.saveDatabase, "saveDatabase",
                    QStringLiteral("Сохранить базу данных в файле"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::menuSaveDatabase(state_, *this); });
    connect(addItem(file, actions.openDatabase, "openDatabase",
                    QStringLiteral("Открыть файл базы данных"), QKeySequence(Qt::CTRL | Qt::Key_O),
                    true),
            &QAction::triggered, this, [this] { dbfiles::menuLoadDatabase(state_, *this); });
    connect(addItem(file, actions.saveArchive, "saveArchive",
                    QStringLiteral("Создать/обновить архив"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::menuSaveArchive(state_, *this); });
    connect(addItem(file, actions.restoreArchive, "restoreArchive",
                    QStringLiteral("Восстановить базу данных из архива"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::menuRestoreArchive(state_, *this); });
    connect(addItem(file, actions.clearDatabaseFile, "clearDatabaseFile",
                    QStringLiteral("Очистить базу данных"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::menuClearDatabaseFile(state_, *this); });
    connect(addItem(file, actions.clearArchiveFile, "clearArchiveFile",
                    QStringLiteral("Очистить архив базы данных"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::menuClearArchiveFile(state_, *this); });
    connect(addItem(file, actions.clearWindow, "clearWindow", QStringLiteral("Очистить окно"), {},
                    true),
            &QAction::triggered, this, [this] { dbfiles::clearMemory(state_); });
    connect(addItem(file, actions.exportSpreadsheet, "exportSpreadsheet",
                    QStringLiteral("Создать таблицу Excel"), QKeySequence(Qt::CTRL | Qt::Key_X),
                    true),
            &QAction::triggered, this, &MainWindow::exportSpreadsheet);
    // Ctrl+P is the access code's; printing takes Ctrl+Shift+P.
    connect(addItem(file, actions.printTable, "printTable", QStringLiteral("Печать..."),
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), true),
            &QAction::triggered, this, &MainWindow::printTable);
    connect(addItem(file, actions.printPreview, "printPreview",
                    QStringLiteral("Предварительный просмотр..."), {}, true),
            &QAction::triggered, this, &MainWindow::previewTable);
    // In this menu rather than the analyzer's, which is off while the analyzer works.
    connect(addItem(file, actions.cancelOperation, "cancelOperation", QStringLiteral("Отмена"),
                    QKeySequence(Qt::Key_Escape)),
            &QAction::triggered, this, &MainWindow::cancelAnalyzerOperation);
    connect(addItem(file, actions.exit, "exit", QStringLiteral("Выход"), {}, true),
            &QAction::triggered, this, close);
}

void MainWindow::buildAnalyzerMenu(QMenuBar* bar) {
    // Анализатор
    QMenu* dev = bar->addMenu(QStringLiteral("Анализатор"));
    analyzerMenu_ = dev;
    connect(addItem(dev, actions.download, "download",
                    QStringLiteral("Считать данные из анализатора"),
                    QKeySequence(Qt::CTRL | Qt::Key_L), true),
            &QAction::triggered, this, &MainWindow::downloadFromAnalyzer);
    connect(addItem(dev, actions.loadAndDownload, "loadAndDownload",
                    QStringLiteral("Загрузить базу данных и считать данные из анализатора"), {},
                    true),
            &QAction::triggered, this, &MainWindow::loadAndDownload);
    connect(addItem(dev, actions.readServiceInformation, "readServiceInformation",
                    QStringLiteral("Считать служебную информацию"), {}, true),
            &QAction::triggered, this, &MainWindow::readServiceInformation);
    connect(addItem(dev, actions.memoryDump, "memoryDump",
                    QStringLiteral("Дамп памяти анализатора"), QKeySequence(Qt::CTRL | Qt::Key_D),
                    true),
            &QAction::triggered, this, [this] {
                if (!memoryDumpWindow) memoryDumpWindow = new MemoryDumpWindow(this);
                memoryDumpWindow->showDump(exchange(), *this);
            });
    connect(addItem(dev, actions.firmwareVersion, "firmwareVersion",
                    QStringLiteral("Номер версии ПО"), {}, true),
            &QAction::triggered, this, &MainWindow::readFirmwareVersion);
    connect(addItem(dev, actions.setDateTime, "setDateTime",
                    QStringLiteral("Установка времени и даты"), {}, true),
            &QAction::triggered, this,
            [this] { settingscommands::setClockDateTime(exchange(), *this); });
    connect(addItem(dev, actions.readSerialNumber, "readSerialNumber",
                    QStringLiteral("Считать номер анализатора"), QKeySequence(Qt::CTRL | Qt::Key_N),
                    true),
            &QAction::triggered, this,
            [this] { settingscommands::readSerialNumber(exchange(), *this); });
    connect(addItem(dev, actions.readDeletePage, "readDeletePage",
                    QStringLiteral("Чтение/удаление данных индикатора"), {}, true),
            &QAction::triggered, this, [this] { indicatorPageWindow()->exec(); });
    connect(addItem(dev, actions.memoryMap, "memoryMap", QStringLiteral("Карта памяти анализатора"),
                    QKeySequence(Qt::CTRL | Qt::Key_M), true),
            &QAction::triggered, this, [this] { memoryMapWindow()->exec(); });
    connect(addItem(dev, actions.clearAnalyzerMemory, "clearAnalyzerMemory",
                    QStringLiteral("Удалить данные из памяти анализатора"), {}, true),
            &QAction::triggered, this, &MainWindow::clearAnalyzerMemory);
    connect(addItem(dev, actions.outputParameters, "outputParameters",
                    QStringLiteral("Установить выходные параметры анализатора"),
                    QKeySequence(Qt::ALT | Qt::Key_P), true),
            &QAction::triggered, this, &MainWindow::setOutputParameters);
    connect(addItem(dev, actions.writeSerialNumber, "writeSerialNumber",
                    QStringLiteral("Записать номер анализатора"), {}, true),
            &QAction::triggered, this, [this] {
                settingscommands::writeSerialNumber(exchange(), *this,
                                                    state_.settings.nextSerialNumber);
            });
    connect(addItem(dev, actions.readReference, "readReference", QStringLiteral("Считать опорное"),
                    {}, true),
            &QAction::triggered, this,
            [this] { settingscommands::readReferenceVoltage(exchange(), *this); });
    connect(addItem(dev, actions.readCorrectionTime, "readCorrectionTime",
                    QStringLiteral("Считать время коррекции"), {}, true),
            &QAction::triggered, this,
            [this] { settingscommands::readClockCorrection(exchange(), *this); });
    connect(addItem(dev, actions.setCorrectionTime, "setCorrectionTime",
                    QStringLiteral("Установить время коррекции"), {}, true),
            &QAction::triggered, this,
            [this] { settingscommands::setClockCorrection(exchange(), *this); });
    connect(addItem(dev, actions.setReference, "setReference", QStringLiteral("Установить опорное"),
                    {}, true),
            &QAction::triggered, this,
            [this] { settingscommands::setReferenceVoltage(exchange(), *this); });
    using settingscommands::FirmwareSwitch;
    const auto switchItems = [this](QMenu* menu, FirmwareSwitch which, QAction*& set,
                                    const char* setName, QAction*& cancel, const char* cancelName,
                                    QAction*& check, const char* checkName) {
        connect(addItem(menu, set, setName, QStringLiteral("Установить"), {}, true),
                &QAction::triggered, this, [this, which] {
                    settingscommands::setFirmwareSwitch(exchange(), *this, which, true);
                });
        connect(addItem(menu, cancel, cancelName, QStringLiteral("Отменить"), {}, true),
                &QAction::triggered, this, [this, which] {
                    settingscommands::setFirmwareSwitch(exchange(), *this, which, false);
                });
        connect(addItem(menu, check, checkName, QStringLiteral("Проверить"), {}, true),
                &QAction::triggered, this,
                [this, which] { settingscommands::checkFirmwareSwitch(exchange(), *this, which); });
    };
    switchItems(dev->addMenu(QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе")),
                FirmwareSwitch::VirtualRate, actions.virtualModeSet, "virtualModeSet",
                actions.virtualModeCancel, "virtualModeCancel", actions.virtualModeCheck,
                "virtualModeCheck");
    switchItems(dev->addMenu(QStringLiteral("Индикация параметров часовой микросхемы")),
                FirmwareSwitch::ClockDisplay, actions.clockModeSet, "clockModeSet",
                actions.clockModeCancel, "clockModeCancel", actions.clockModeCheck,
                "clockModeCheck");
    connect(addItem(dev, actions.enterAccessCode, "enterAccessCode",
                    QStringLiteral("Ввести пароль доступа"), QKeySequence(Qt::CTRL | Qt::Key_P),
                    true),
            &QAction::triggered, this, &MainWindow::enterAccessCode);
    connect(addItem(dev, actions.programIndicator, "programIndicator",
                    QStringLiteral("Программирование ДЗМ"), QKeySequence(Qt::CTRL | Qt::Key_I),
                    true),
            &QAction::triggered, this, &MainWindow::openProgramming);
    connect(addItem(dev, actions.resetIndicator, "resetIndicator",
                    QStringLiteral("Сброс инициализации ДЗМ"), {}, true),
            &QAction::triggered, this, [this] { reinitWizard()->openWizard(); });
    connect(addItem(dev, actions.servicingDeviceConfiguration, "servicingDeviceConfiguration",
                    QStringLiteral("Режим конфигурирования ОРЛИМ"), {}, true),
            &QAction::triggered, this, [this] { servicingDeviceDialog()->exec(); });
    // Service commands appear once the access code was accepted.
    for (QAction* a : actions.serviceCommands())
        a->setVisible(false);
}

void MainWindow::buildOptionsMenu(QMenuBar* bar) {
    // Опции
    QMenu* opts = bar->addMenu(QStringLiteral("Опции"));
    QAction* virtualSpeed =
        addItem(opts, actions.virtualSpeed, "virtualSpeed",
                QStringLiteral("Расчет виртуальной скорости коррозии"), {}, true);
    virtualSpeed->setCheckable(true);
    connect(virtualSpeed, &QAction::triggered, this, [this](bool on) {
        state_.settings.flagVirtualSpeed = on;
        status(on ? QStringLiteral("Расчет виртуальной скорости разрешен")
                  : QStringLiteral("Расчет виртуальной скорости запрещен"));
        update();
    });
    QMenu* colours = opts->addMenu(QStringLiteral("Установка цветов"));
    auto colourItem = [&](QAction*& action, const char* name, const QString& caption,
                          int32_t Settings::*field, bool repaintTable) {
        connect(
            addItem(colours, action, name, caption, {}, true), &QAction::triggered, this,
            [this, field, repaintTable] { chooseColour(state_.settings.*field, repaintTable); });
    };
    colourItem(actions.windowColour, "windowColour", QStringLiteral("Окна программы"),
               &Settings::formColor, false);
    colourItem(actions.tableBackgroundColour, "tableBackgroundColour",
               QStringLiteral("Фона таблицы"), &Settings::gridColor, false);
    actions.tableBackgroundColour->setVisible(false);
    colourItem(actions.tableTextColour, "tableTextColour", QStringLiteral("Текста таблицы"),
               &Settings::fontColor, false);
    colourItem(actions.newRowColour, "newRowColour",
               QStringLiteral("Фон строки индикатора с нулевым износом"), &Settings::colorNew,
               true);
    colourItem(actions.wornOutRowColour, "wornOutRowColour",
               QStringLiteral("Фон строки индикатора с полным износом"), &Settings::colorAll, true);
    colourItem(actions.partlyWornRowColour, "partlyWornRowColour",
               QStringLiteral("Фон строки индикатора с частичным износом"), &Settings::colorNorm,
               true);
    colourItem(actions.faultyRowColour, "faultyRowColour",
               QStringLiteral("Фон строки индикатора с ошибками"), &Settings::colorErr, true);
    colourItem(actions.emptyRowColour, "emptyRowColour", QStringLiteral("Фон незаполненной строки"),
               &Settings::colorBack, true);
    connect(addItem(colours, actions.coloursHelp, "coloursHelp", QStringLiteral("Справка"), {},
                    true),
            &QAction::triggered, this, [this] { showHelpTopic(ColoursHelpTopic); });
    connect(
        addItem(opts, actions.portList, "portList", QStringLiteral("Список СОМ портов"), {}, true),
        &QAction::triggered, this, &MainWindow::showPortList);
    QAction* oldProtocol = addItem(opts, actions.oldProtocol, "oldProtocol",
                                   QStringLiteral("Старый протокол обмена"), {}, true);
    oldProtocol->setCheckable(true);
    connect(oldProtocol, &QAction::triggered, this, [this](bool on) {
        state_.settings.oldProtocol = on;
        if (analyzer_) analyzer_->exchange().setOldProtocol(on);
    });
}

void MainWindow::buildHelpMenu(QMenuBar* bar) {
    // Справка
    QMenu* help = bar->addMenu(QStringLiteral("Справка"));
    connect(addItem(help, actions.help, "help", QStringLiteral("Справка"),
                    QKeySequence(Qt::Key_F1), true),
            &QAction::triggered, this, [this] { showHelpTopic(MainHelpTopic); });
    connect(addItem(help, actions.about, "about", QStringLiteral("О программе"), {}, true),
            &QAction::triggered, this, &MainWindow::showAbout);
    connect(addItem(help, actions.paths, "paths", QStringLiteral("Переменные окружения"), {}, true),
            &QAction::triggered, this, &MainWindow::showPaths);
}

void MainWindow::buildRecordMenu() {
    auto close = [this] { this->close(); };
    recordMenu = new QMenu(this);
    recordMenu->setObjectName(QStringLiteral("recordMenu"));
    addItem(recordMenu, actions.findIndicator, "findIndicator", QStringLiteral("Найти индикатор"));
    addItem(recordMenu, actions.setWallThickness, "setWallThickness",
            QStringLiteral("Задать толщину стенки трубы"));
    addItem(recordMenu, actions.editNote, "editNote",
            QStringLiteral("Редактировать текстовую информацию"));
    // The two chart items set the virtual option (and its check mark) first.
    auto chartItem = [this](QAction*& action, const char* name, const QString& caption,
                            bool virtualOn) {
        connect(addItem(recordMenu, action, name, caption, {}, true), &QAction::triggered, this,
                [this, virtualOn] {
                    state_.settings.flagVirtualSpeed = virtualOn;
                    actions.virtualSpeed->setChecked(virtualOn);
                    openRecordGraph();
                });
    };
    chartItem(actions.realChart, "realChart", QStringLiteral("Показать график с реальным расчетом"),
              false);
    chartItem(actions.virtualChart, "virtualChart",
              QStringLiteral("Показать график с виртуальным расчетом"), true);
    addItem(recordMenu, actions.deleteRecord, "deleteRecord", QStringLiteral("Удалить запись"));
    connect(addItem(recordMenu, actions.writeRecordToAnalyzer, "writeRecordToAnalyzer",
                    QStringLiteral("Переписать данные в анализатор"), {}, true),
            &QAction::triggered, this, &MainWindow::writeRecordToAnalyzer);
    addItem(recordMenu, actions.readIndividualData, "readIndividualData",
            QStringLiteral("Считать индивидуальные данные"));
    connect(addItem(recordMenu, actions.recordHelp, "recordHelp", QStringLiteral("Справка"), {},
                    true),
            &QAction::triggered, this, [this] { showHelpTopic(RecordHelpTopic); });
    connect(addItem(recordMenu, actions.recordClearWindow, "recordClearWindow",
                    QStringLiteral("Очистить окно"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::clearMemory(state_); });
    connect(addItem(recordMenu, actions.recordExit, "recordExit",
                    QStringLiteral("Выйти из программы"), {}, true),
            &QAction::triggered, this, close);
}

void MainWindow::buildLoadMenu() {
    auto close = [this] { this->close(); };
    loadMenu = new QMenu(this);
    loadMenu->setObjectName(QStringLiteral("loadMenu"));
    connect(addItem(loadMenu, actions.loadDatabaseFromLoadMenu, "loadDatabaseFromLoadMenu",
                    QStringLiteral("Загрузить базу данных"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::menuLoadDatabase(state_, *this); });
    connect(addItem(loadMenu, actions.downloadFromLoadMenu, "downloadFromLoadMenu",
                    QStringLiteral("Считать данные из анализатора"), {}, true),
            &QAction::triggered, this, &MainWindow::downloadFromLoadMenu);
    connect(addItem(loadMenu, actions.loadAndDownloadFromLoadMenu, "loadAndDownloadFromLoadMenu",
                    QStringLiteral("Загрузить базу данных и считать данные из анализатора"), {},
                    true),
            &QAction::triggered, this, &MainWindow::loadAndDownloadFromLoadMenu);
    connect(addItem(loadMenu, actions.loadMenuHelp, "loadMenuHelp",
                    QStringLiteral("Открыть справку"), {}, true),
            &QAction::triggered, this, [this] { showHelpTopic(MainHelpTopic); });
    connect(addItem(loadMenu, actions.loadMenuExit, "loadMenuExit",
                    QStringLiteral("Выйти из программы"), {}, true),
            &QAction::triggered, this, close);
}

void MainWindow::applyColours() {
    QPalette p = client_->palette();
    p.setColor(QPalette::Window, colorFromBgr(static_cast<quint32>(state_.settings.formColor)));
    client_->setPalette(p);
    QPalette g = recordTable->palette();
    g.setColor(QPalette::Base, colorFromBgr(static_cast<quint32>(state_.settings.gridColor)));
    g.setColor(QPalette::Text, colorFromBgr(static_cast<quint32>(state_.settings.fontColor)));
    recordTable->setPalette(g);
    recordTable->viewport()->update();
}

void MainWindow::chooseColour(int32_t& colour, bool repaintTable) {
    for (int i = 0; i < 20; ++i) {
        const QColor c = colorFromBgr(CustomColours[i]);
        // The dialog holds 16 custom colours; the last four go to the end of
        // the basic colours so that all twenty are offered.
        if (i < QColorDialog::customCount())
            QColorDialog::setCustomColor(i, c);
        else
            QColorDialog::setStandardColor(48 - 20 + i, c);
    }
    const QColor chosen = QColorDialog::getColor(colorFromBgr(static_cast<quint32>(colour)), this);
    if (!chosen.isValid()) return;
    colour = static_cast<int32_t>(bgrFromColor(chosen));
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
    for (QAction* a : actions.serviceCommands())
        a->setVisible(granted);
}

void MainWindow::checkPortPresent() {
    listPortsOnce(); // a window that was never painted
    if (!analyzer_->exchange().searching()) analyzer_->exchange().checkPortPresent();
}

void MainWindow::exportSpreadsheet() {
    if (!reports::canExportTable(state_.db, *this)) return;
    const QString fileName = chooseExcelFile(this);
    if (!fileName.isEmpty()) reports::exportTable(state_, fileName, *this);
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

int MainWindow::message(const QString& suffix, const QString& text, int kind, int buttons) {
    // The operation that the closing window cancelled fails with "no link";
    // telling the user so before the exit question would be false.
    if (windingDown_ && kind == msg::Error) return msg::ResOk;
    return dialog_->showMessage(suffix, text, kind, buttons);
}

std::optional<QString> MainWindow::input(const QString& caption, const QString& prompt,
                                         const QString& preset, bool masked) {
    bool ok = false;
    const QString v = QInputDialog::getText(
        this, caption, prompt, masked ? QLineEdit::Password : QLineEdit::Normal, preset, &ok);
    if (!ok) return std::nullopt;
    return v;
}

void MainWindow::status(const QString& text) {
    statusPanel->setCaption(text);
}

void MainWindow::progress(int position, int maximum) {
    if (maximum > 0 && static_cast<int>(progressBar->maximum()) != maximum)
        progressBar->setMaximum(static_cast<quint32>(maximum));
    progressBar->setPosition(static_cast<quint32>(qMax(0, position)));
}

void MainWindow::standardBox(const QString& text, int level) {
    if (level == 0)
        QMessageBox::critical(this, QString(), text);
    else
        QMessageBox::warning(this, QString(), text);
}

void MainWindow::showAbout() {
    AboutDialog box(this);
    box.exec();
}

QList<QPair<QString, QString>> MainWindow::pathRows() const {
    const Paths& p = state_.paths;
    auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    // The help is the index file actually used (or, when there is none, the
    // place looked at first).
    return {
        {QStringLiteral("Программа"), native(QCoreApplication::applicationFilePath())},
        {QStringLiteral("Справка"), native(helpLocation_.indexFile)},
        {QStringLiteral("Файл настроек"), native(p.settingsFileName)},
        {QStringLiteral("База данных"), native(p.dbFileName)},
        {QStringLiteral("Архив"), native(p.archiveFileName)},
    };
}

void MainWindow::showPaths() {
    QDialog box(this);
    box.setObjectName(QStringLiteral("PathsDialog"));
    box.setWindowTitle(QStringLiteral("Переменные окружения"));
    auto* form = new QFormLayout(&box);
    for (const auto& [label, path] : pathRows()) {
        auto* e = new QLineEdit(path);
        e->setObjectName(label);
        e->setReadOnly(true);
        e->setMinimumWidth(420);
        form->addRow(label, e);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    form->addRow(buttons);
    box.exec();
}
