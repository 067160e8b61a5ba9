/*
 * Builds and runs the main window of a Qt program that shows a database of corrosion indicators in
 * a table and exchanges its data with an analyzer over a serial port. The constructor makes the
 * widgets, the numbered menu actions, the table, the analyzer link and the timers in that order,
 * and later steps use what earlier ones made. Many menu actions hand the shared AppState, the
 * Exchange and the window itself, as the Operator, to functions that report back through
 * message(), input(), status() and progress(). While an exchange runs, analyzerBusy() locks the
 * commands that would interfere. Closing during an exchange takes two passes: cancel first, ask
 * the exit question later.
 */
#include "app/mainu.h"

#include "analyzer/download.h"
#include "analyzer/writeback.h"
#include "app/EQMessageDlgU.h"
#include "database/dbfiles.h"
#include "database/exceldialogu.h"
#include "database/feditu.h"
#include "database/maingridu.h"
#include "database/recordops.h"
#include "kit/EQColorPanel.h"
#include "kit/EQProgressBar.h"
#include "kit/PanelPB.h"
#include "kit/colorref.h"
#include "protocol/analyzerconnection.h"
#include "reports/exceltable.h"
#include "serial/comlistu.h"
#include "serial/findportu.h"
#include "serial/portpanelu.h"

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
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Design sizes of the client area; the anchors keep the distances to the
// right and bottom edges.
constexpr int DesignWidth = 1005;
constexpr int DesignHeight = 612;

// The colour dialog's custom colours, as the dialog stores them (BBGGRR hex).
constexpr quint32 CustomColours[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                       0x800080, 0x808000, 0x808080, 0xC0C0C0, 0x0000FF,
                                       0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00,
                                       0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};
} // namespace

// The order of the steps matters. buildTable() looks up menu items and popup menus, so
// buildMenus() must come before it, and both need the widgets of buildClientArea(). The state is
// held by reference and must outlive the window, while the command line options are copied.
TMain::TMain(AppState& state, const CommandLine& options, QWidget* parent)
    : QMainWindow(parent), state_(state), options_(options) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Анализатор ДЗМ 12.10.30"));

    // Made before anything else because message() uses dialog_ without a null check, and the
    // window is handed out as the Operator from buildTable() on.
    dialog_ = new TEQMessageDlgF(this);
    dialog_->selectIconSet(2);

    buildClientArea();
    buildMenus();
    buildTable();

    EQProgressBar1->setPosition(0);
    state_.db.clearAll();
    state_.errors.LastError = 0;

    // Colours take their first values, then the settings file is read over them.
    state_.settings = Settings{};
    // Warnings are collected here and shown only after the status panels were blanked and the
    // analyzer was set up; shown at once, they would be wiped by the blank captions.
    QStringList settingsWarnings;
    LoadSettings(state_.paths.SettingsFileName, state_.settings, &settingsWarnings);
    applyColours();
    // setChecked() does not emit triggered(), so the menu handlers don't run here. That is why
    // setupAnalyzer() passes the stored protocol choice to the exchange itself.
    menuItem(60)->setChecked(state_.settings.FlagVirtualSpeed);
    menuItem(88)->setChecked(state_.settings.OldProtocol);
    placeWindow();

    PanelPB3->setCaption(QStringLiteral(" "));
    PanelPB4->setCaption(QStringLiteral(" "));
    PanelPB1->setCaption(QStringLiteral(" "));
    // Needs the loaded settings for the last port and the protocol, and PanelPB1 for the port
    // display. It must also precede the timers, since Timer3Timer() uses analyzer_ without a null
    // check.
    setupAnalyzer();
    for (const QString& w : settingsWarnings)
        status(w);

    Timer1 = new QTimer(this);
    Timer2 = new QTimer(this);
    Timer3 = new QTimer(this);
    // Each timer first fires a second after its start, once the event loop is running.
    for (QTimer* t : {Timer1, Timer2, Timer3})
        t->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMain::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TMain::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TMain::Timer3Timer);
    Timer1->start();
    Timer2->start();
    Timer3->start();
}

// Puts empty functions in place of the hooks rather than null ones, so a later call through the
// state remains valid and does nothing.
TMain::~TMain() {
    // The hooks point into this window.
    state_.FillTable = [] {};
    state_.SelectFirstRow = [] {};
}

// Ties the table to its popup menus, routes its hints to the third panel, and publishes the two
// hooks through which code that knows only the AppState can refresh the table or select the first
// row.
void TMain::buildTable() {
    Grid = new TMainGrid(StringGrid1, state_, *this, this);
    Grid->showHint = [this](const QString& hint) { PanelPB3->setCaption(hint); };
    Grid->PopupMenu1 = PopupMenu1;
    Grid->PopupMenu2 = PopupMenu2;
    state_.FillTable = [this] { Grid->FillTable(); };
    state_.SelectFirstRow = [this] { Grid->SelectFirstRow(); };

    Fedit = new TFedit(state_, *this, this);
    // These items were added disabled and unconnected by buildMenus(), because Fedit did not exist
    // yet. They get their command and are enabled here.
    const std::pair<int, std::function<void()>> commands[] = {
        {4, [this] { recordops::FindIndicator(state_, *this); }},
        {5, [this] { recordops::SetWallThickness(state_, *this); }},
        {6, [this] { Fedit->MenuItem6Click(); }},
        {8, [this] { recordops::DeleteRecord(state_, *this); }},
    };
    // connect() keeps its own copy of each command, so the local array may go out of scope when
    // the method returns.
    for (const auto& [number, command] : commands) {
        menuItem(number)->setEnabled(true);
        connect(menuItem(number), &QAction::triggered, this, command);
    }
}

// Valid only after setupAnalyzer() has run, as analyzer_ is null until then.
Exchange& TMain::exchange() {
    return analyzer_->exchange();
}

// Creates the port windows and the link, then plugs the views and the stored settings into the
// exchange. busyChanged is connected last, so analyzerBusy() hears only what happens after this
// setup.
void TMain::setupAnalyzer() {
    Form1 = new TForm1(this);
    FindPort = new TFindPort(this);
    AnalyzerConnection::Options o;
    o.ports = options_.ports;
    o.demo = options_.demo;
    o.serialLog = options_.serialLog;
    analyzer_ = std::make_unique<AnalyzerConnection>(state_.errors, *this, o);
    // A log that can't be opened is reported in the status panel and does not stop the setup.
    if (!analyzer_->logError().isEmpty())
        status(QStringLiteral("Журнал обмена не открыт: ") + analyzer_->logError());
    for (const QString& w : analyzer_->warnings())
        status(w);
    portPanel_ = std::make_unique<WidgetPortPanel>(PanelPB1);
    Exchange& ex = analyzer_->exchange();
    ex.setSearchView(FindPort);
    ex.setPortPanel(portPanel_.get());
    ex.setLastPort(LastPortFromSettings(state_.settings));
    ex.setOldProtocol(state_.settings.OldProtocol);
    connect(&ex, &Exchange::busyChanged, this, &TMain::analyzerBusy);
}

// Remembers how each action stood before the exchange and puts exactly that back afterwards, so an
// item that was disabled beforehand does not become enabled by accident. The calls are expected to
// alternate: a second true without a false between them would record the already locked states as
// the ones to restore.
void TMain::analyzerBusy(bool busy) {
    // Off while the analyzer works: every other analyzer command, and every
    // command that changes or writes the database. The event loop runs during
    // the exchange, and a download or write-back in progress holds slots of
    // the database it found when it began.
    QList<QAction*> actions{analyzerMenu_->menuAction(), menuItem(23)};
    // The Operator's dialogs and the popup menus can still be reached during an exchange, so a new
    // command that touches the database or the analyzer belongs in this list unless it sits in a
    // menu that is locked as a whole.
    const int others[] = {
        9, 21, 24, 25, 56, 62, 63, 88,         // the analyzer
        2, 3,  40, 41, 43, 44, 17, 83, 61, 90, // files and memory
        4, 5,  6,  8,                          // the record's own commands
    };
    for (int n : others)
        actions << menuItem(n);
    if (busy) {
        enabledBeforeBusy_.clear();
        for (QAction* a : actions) {
            enabledBeforeBusy_.insert(a, a->isEnabled());
            a->setEnabled(false);
        }
        return;
    }
    for (auto it = enabledBeforeBusy_.cbegin(); it != enabledBeforeBusy_.cend(); ++it)
        it.key()->setEnabled(it.value());
    enabledBeforeBusy_.clear();
    // Set by closeEvent() when the user closed the window during the exchange. The zero timer
    // leaves the close to the event loop, so it runs after this signal handler has returned and
    // not from inside the exchange's signal.
    if (closeAfterExchange_) {
        closeAfterExchange_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TMain::MenuItem23Click() {
    Form1->showPorts(analyzer_->driver());
}

// repaint() draws the window at once instead of at the next pass of the event loop, so it is up to
// date before the download begins.
void TMain::MenuItem21Click() {
    repaint();
    MenuDownload(state_, exchange(), *this);
}

void TMain::MenuItem62Click() {
    MenuDownload(state_, exchange(), *this);
}

void TMain::MenuItem24Click() {
    MenuLoadAndDownload(state_, exchange(), *this);
}

void TMain::MenuItem63Click() {
    MenuLoadAndDownload(state_, exchange(), *this);
}

void TMain::MenuItem9Click() {
    MenuWriteRecord(state_, exchange(), *this);
}

void TMain::MenuItem25Click() {
    MenuClearDeviceMemory(exchange(), *this);
}

// Creates the widgets without positions; layoutClientArea() places them on each resize. The panels
// must exist before the first resize event, because resizeEvent() writes to PanelPB2.
void TMain::buildClientArea() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    // Without this the plain widget would not paint the window colour that applyColours() puts
    // into its palette.
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);

    Bevel1 = new QFrame(client_);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    StringGrid1 = new QTableView(client_);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shown even when all rows fit, so the width left for the columns does not change with the
    // number of rows.
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view shows no menu of its own and only emits a signal; the popup menus are given to Grid
    // in buildTable().
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    EQProgressBar1 = new TEQProgressBar(client_);
    EQProgressBar1->setObjectName(QStringLiteral("EQProgressBar1"));
    EQProgressBar1->setMinimum(0);
    EQProgressBar1->setMaximum(100);

    EQColorPanel1 = new TEQColorPanel(client_);
    EQColorPanel1->setObjectName(QStringLiteral("EQColorPanel1"));
    EQColorPanel1->setText(QStringLiteral("Выход"));
    // Goes through close(), and so through the same checks in closeEvent() as the exit menu items.
    connect(EQColorPanel1, &TEQColorPanel::clicked, this, &QWidget::close);

    QFont panelFont(QStringLiteral("Sans Serif"));
    panelFont.setPixelSize(11);
    panelFont.setBold(true);
    // Holds the addresses of the member pointers so that one loop can fill them; index 0 sets
    // PanelPB1 and names it "PanelPB1", and so on up to 3.
    TPanelPB** panels[] = {&PanelPB1, &PanelPB2, &PanelPB3, &PanelPB4};
    for (int i = 0; i < 4; ++i) {
        auto* p = new TPanelPB(client_);
        p->setObjectName(QStringLiteral("PanelPB%1").arg(i + 1));
        p->setFont(panelFont);
        *panels[i] = p;
    }
    resize(DesignWidth, DesignHeight);
}

// Shifts or stretches each part by the difference from the design size. With a client area of 1105
// by 612, dw is 100 and dh is 0: the table grows from 969 to 1069 pixels, the exit panel moves
// from x 896 to 996 and keeps its width of 98. For a smaller window the differences are negative
// and the parts shrink or move back.
void TMain::layoutClientArea() {
    const int w = client_->width();
    const int h = client_->height();
    const int dw = w - DesignWidth;
    const int dh = h - DesignHeight;
    Bevel1->setGeometry(8, 8, 986 + dw, 547 + dh);
    StringGrid1->setGeometry(16, 16, 969 + dw, 531 + dh);
    EQProgressBar1->setGeometry(8, 559 + dh, 880 + dw, 24);
    EQColorPanel1->setGeometry(896 + dw, 559 + dh, 98, 24);
    PanelPB1->setGeometry(1, 587 + dh, 128, 24);
    PanelPB2->setGeometry(129, 587 + dh, 149, 24);
    // The first four x positions add up: 1 + 128 = 129, 129 + 149 = 278 and 278 + 342 = 620, where
    // the last panel starts. Its width is 385 in a window 1005 wide, and is held at 0 when the
    // window is narrower than 620.
    PanelPB3->setGeometry(278, 587 + dh, 342, 24);
    // The last panel reaches the right border.
    PanelPB4->setGeometry(620, 587 + dh, qMax(0, width() - 620), 24);
}

// Registers the action under its number, which is how menuItem() and the lock in analyzerBusy()
// find it. Numbers must be unique, since a second insert with the same number would replace the
// first action in items_. An item is disabled unless the caller asks otherwise, so entries without
// a command stay grey.
QAction* TMain::addItem(QMenu* menu, int number, const QString& caption,
                        const QKeySequence& shortcut, bool enabled) {
    auto* a = menu->addAction(caption);
    a->setObjectName(QStringLiteral("MenuItem%1").arg(number));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setEnabled(enabled);
    items_.insert(number, a);
    return a;
}

// Runs before the table and the analyzer exist, so the handlers reach both through members when
// they are triggered and not through values taken now. Commands offered in two menus have two
// numbers, such as 3 and 61 for loading the database, because each number stands for one action.
void TMain::buildMenus() {
    QMenuBar* bar = menuBar();
    // The local name hides QWidget::close, hence the explicit this-> in the body.
    auto close = [this] { this->close(); };

    // Файл
    QMenu* file = bar->addMenu(QStringLiteral("Файл"));
    connect(addItem(file, 2, QStringLiteral("Сохранить базу данных в файле"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::MenuSaveDatabase(state_, *this); });
    connect(addItem(file, 3, QStringLiteral("Открыть файл базы данных"),
                    QKeySequence(Qt::CTRL | Qt::Key_O), true),
            &QAction::triggered, this, [this] { dbfiles::MenuLoadDatabase(state_, *this); });
    connect(addItem(file, 40, QStringLiteral("Создать/обновить архив"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::MenuSaveArchive(state_, *this); });
    connect(addItem(file, 41, QStringLiteral("Восстановить базу данных из архива"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::MenuRestoreArchive(state_, *this); });
    connect(addItem(file, 43, QStringLiteral("Очистить базу данных"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::MenuClearDatabaseFile(state_, *this); });
    connect(addItem(file, 44, QStringLiteral("Очистить архив базы данных"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::MenuClearArchiveFile(state_, *this); });
    connect(addItem(file, 17, QStringLiteral("Очистить окно"), {}, true), &QAction::triggered, this,
            [this] { dbfiles::ClearMemory(state_); });
    connect(addItem(file, 90, QStringLiteral("Создать таблицу Excel"),
                    QKeySequence(Qt::CTRL | Qt::Key_X), true),
            &QAction::triggered, this, &TMain::MenuItem90Click);
    connect(addItem(file, 11, QStringLiteral("Выход"), {}, true), &QAction::triggered, this, close);

    // Анализатор
    QMenu* dev = bar->addMenu(QStringLiteral("Анализатор"));
    // Kept so that analyzerBusy() can lock the whole menu with a single action.
    analyzerMenu_ = dev;
    connect(addItem(dev, 21, QStringLiteral("Считать данные из анализатора"),
                    QKeySequence(Qt::CTRL | Qt::Key_L), true),
            &QAction::triggered, this, &TMain::MenuItem21Click);
    connect(addItem(dev, 24,
                    QStringLiteral("Загрузить базу данных и считать данные из анализатора"), {},
                    true),
            &QAction::triggered, this, &TMain::MenuItem24Click);
    addItem(dev, 84, QStringLiteral("Считать служебную информацию"));
    addItem(dev, 89, QStringLiteral("Дамп памяти анализатора"), QKeySequence(Qt::CTRL | Qt::Key_D));
    addItem(dev, 82, QStringLiteral("Номер версии ПО"));
    addItem(dev, 26, QStringLiteral("Установка времени и даты"));
    addItem(dev, 18, QStringLiteral("Считать номер анализатора"),
            QKeySequence(Qt::CTRL | Qt::Key_N));
    addItem(dev, 33, QStringLiteral("Чтение/удаление данных индикатора"));
    addItem(dev, 32, QStringLiteral("Карта памяти анализатора"),
            QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(addItem(dev, 25, QStringLiteral("Удалить данные из памяти анализатора"), {}, true),
            &QAction::triggered, this, &TMain::MenuItem25Click);
    addItem(dev, 80, QStringLiteral("Установить выходные параметры анализатора"),
            QKeySequence(Qt::ALT | Qt::Key_P));
    addItem(dev, 30, QStringLiteral("Записать номер анализатора"));
    addItem(dev, 19, QStringLiteral("Считать опорное"));
    addItem(dev, 20, QStringLiteral("Считать время коррекции"));
    addItem(dev, 27, QStringLiteral("Установить время коррекции"));
    addItem(dev, 28, QStringLiteral("Установить опорное"));
    QMenu* virt =
        dev->addMenu(QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе"));
    addItem(virt, 72, QStringLiteral("Установить"));
    addItem(virt, 73, QStringLiteral("Отменить"));
    addItem(virt, 74, QStringLiteral("Проверить"));
    QMenu* clock = dev->addMenu(QStringLiteral("Индикация параметров часовой микросхемы"));
    addItem(clock, 77, QStringLiteral("Установить"));
    addItem(clock, 78, QStringLiteral("Отменить"));
    addItem(clock, 79, QStringLiteral("Проверить"));
    addItem(dev, 29, QStringLiteral("Ввести пароль доступа"), QKeySequence(Qt::CTRL | Qt::Key_P));
    addItem(dev, 31, QStringLiteral("Программирование ДЗМ"), QKeySequence(Qt::CTRL | Qt::Key_I));
    addItem(dev, 81, QStringLiteral("Сброс инициализации ДЗМ"));
    addItem(dev, 86, QStringLiteral("Режим конфигурирования ОРЛИМ"));
    // Service commands appear once the access code was accepted.
    for (int n : {80, 30, 19, 20, 27, 28, 31})
        menuItem(n)->setVisible(false);

    // Опции
    QMenu* opts = bar->addMenu(QStringLiteral("Опции"));
    QAction* virtualSpeed =
        addItem(opts, 60, QStringLiteral("Расчет виртуальной скорости коррозии"), {}, true);
    virtualSpeed->setCheckable(true);
    // triggered() passes the new check state, so the setting follows the tick directly. The change
    // reaches the settings file only when the settings are saved on exit.
    connect(virtualSpeed, &QAction::triggered, this, [this](bool on) {
        state_.settings.FlagVirtualSpeed = on;
        status(on ? QStringLiteral("Расчет виртуальной скорости разрешен")
                  : QStringLiteral("Расчет виртуальной скорости запрещен"));
        update();
    });
    QMenu* colours = opts->addMenu(QStringLiteral("Установка цветов"));
    // Takes a pointer to a member of Settings, so one helper serves all the colours. The inner
    // lambda captures the field by value because it outlives this method; chooseColour() then gets
    // a reference to the live setting and changes it in place.
    auto colourItem = [&](int number, const QString& caption, int32_t Settings::*field,
                          bool repaintTable) {
        connect(
            addItem(colours, number, caption, {}, true), &QAction::triggered, this,
            [this, field, repaintTable] { chooseColour(state_.settings.*field, repaintTable); });
    };
    colourItem(47, QStringLiteral("Окна программы"), &Settings::FORMCOLOR, false);
    colourItem(48, QStringLiteral("Фона таблицы"), &Settings::GRIDCOLOR, false);
    // The item is hidden, but the table background read from the settings file is still applied by
    // applyColours().
    menuItem(48)->setVisible(false);
    colourItem(49, QStringLiteral("Текста таблицы"), &Settings::FONTCOLOR, false);
    colourItem(53, QStringLiteral("Фон строки индикатора с нулевым износом"), &Settings::COLORNEW,
               true);
    colourItem(58, QStringLiteral("Фон строки индикатора с полным износом"), &Settings::COLORALL,
               true);
    colourItem(57, QStringLiteral("Фон строки индикатора с частичным износом"),
               &Settings::COLORNORM, true);
    colourItem(59, QStringLiteral("Фон строки индикатора с ошибками"), &Settings::COLORERR, true);
    colourItem(52, QStringLiteral("Фон незаполненной строки"), &Settings::COLORBACK, true);
    addItem(colours, 50, QStringLiteral("Справка"));
    connect(addItem(opts, 23, QStringLiteral("Список СОМ портов"), {}, true), &QAction::triggered,
            this, &TMain::MenuItem23Click);
    QAction* oldProtocol = addItem(opts, 88, QStringLiteral("Старый протокол обмена"), {}, true);
    oldProtocol->setCheckable(true);
    connect(oldProtocol, &QAction::triggered, this, [this](bool on) {
        state_.settings.OldProtocol = on;
        // analyzer_ is null until setupAnalyzer() runs; a choice stored before then is passed on
        // there.
        if (analyzer_) analyzer_->exchange().setOldProtocol(on);
    });

    // Справка
    QMenu* help = bar->addMenu(QStringLiteral("Справка"));
    addItem(help, 39, QStringLiteral("Справка"), QKeySequence(Qt::Key_F1));
    connect(addItem(help, 22, QStringLiteral("О программе"), {}, true), &QAction::triggered, this,
            &TMain::showAbout);
    connect(addItem(help, 55, QStringLiteral("Переменные окружения"), {}, true),
            &QAction::triggered, this, &TMain::showPaths);

    // The record menu (a row with an indicator) and the load menu (an empty row).
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    addItem(PopupMenu1, 4, QStringLiteral("Найти индикатор"));
    addItem(PopupMenu1, 5, QStringLiteral("Задать толщину стенки трубы"));
    addItem(PopupMenu1, 6, QStringLiteral("Редактировать текстовую информацию"));
    addItem(PopupMenu1, 7, QStringLiteral("Показать график с реальным расчетом"));
    addItem(PopupMenu1, 75, QStringLiteral("Показать график с виртуальным расчетом"));
    addItem(PopupMenu1, 8, QStringLiteral("Удалить запись"));
    connect(addItem(PopupMenu1, 9, QStringLiteral("Переписать данные в анализатор"), {}, true),
            &QAction::triggered, this, &TMain::MenuItem9Click);
    addItem(PopupMenu1, 56, QStringLiteral("Считать индивидуальные данные"));
    addItem(PopupMenu1, 45, QStringLiteral("Справка"));
    connect(addItem(PopupMenu1, 83, QStringLiteral("Очистить окно"), {}, true), &QAction::triggered,
            this, [this] { dbfiles::ClearMemory(state_); });
    connect(addItem(PopupMenu1, 69, QStringLiteral("Выйти из программы"), {}, true),
            &QAction::triggered, this, close);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    connect(addItem(PopupMenu2, 61, QStringLiteral("Загрузить базу данных"), {}, true),
            &QAction::triggered, this, [this] { dbfiles::MenuLoadDatabase(state_, *this); });
    connect(addItem(PopupMenu2, 62, QStringLiteral("Считать данные из анализатора"), {}, true),
            &QAction::triggered, this, &TMain::MenuItem62Click);
    connect(addItem(PopupMenu2, 63,
                    QStringLiteral("Загрузить базу данных и считать данные из анализатора"), {},
                    true),
            &QAction::triggered, this, &TMain::MenuItem63Click);
    addItem(PopupMenu2, 67, QStringLiteral("Открыть справку"));
    connect(addItem(PopupMenu2, 65, QStringLiteral("Выйти из программы"), {}, true),
            &QAction::triggered, this, close);
}

// Settings hold colours with blue in the high byte, so they are converted before going into a
// palette. The window colour is set on the client area, the other two on the table. The final
// update() makes the rows redraw as well.
void TMain::applyColours() {
    QPalette p = client_->palette();
    p.setColor(QPalette::Window, colorFromBgr(static_cast<quint32>(state_.settings.FORMCOLOR)));
    client_->setPalette(p);
    QPalette g = StringGrid1->palette();
    g.setColor(QPalette::Base, colorFromBgr(static_cast<quint32>(state_.settings.GRIDCOLOR)));
    g.setColor(QPalette::Text, colorFromBgr(static_cast<quint32>(state_.settings.FONTCOLOR)));
    StringGrid1->setPalette(g);
    StringGrid1->viewport()->update();
}

void TMain::chooseColour(int32_t& colour, bool repaintTable) {
    // Entries 0 to 15 fill the custom slots. Entry 16 goes to basic slot 48 - 20 + 16 = 44 and
    // entry 19 to slot 47, the last of the 48. The slots are shared by the whole program and are
    // refilled at each call, which replaces custom colours defined in an earlier dialog.
    for (int i = 0; i < 20; ++i) {
        const QColor c = colorFromBgr(CustomColours[i]);
        // The dialog holds 16 custom colours; the last four go to the end of
        // the basic colours so that all twenty are offered.
        if (i < QColorDialog::customCount())
            QColorDialog::setCustomColor(i, c);
        else
            QColorDialog::setStandardColor(48 - 20 + i, c);
    }
    // Cancelling the dialog yields an invalid colour, and the setting then stays as it was.
    const QColor chosen = QColorDialog::getColor(colorFromBgr(static_cast<quint32>(colour)), this);
    if (!chosen.isValid()) return;
    // The reference points into state_.settings, so the new value must be stored before
    // applyColours() reads it back.
    colour = static_cast<int32_t>(bgrFromColor(chosen));
    applyColours();
    if (repaintTable) StringGrid1->viewport()->update();
}

// Falls back to a size of 1920 by 1080 when no screen is known, so that a placement can still be
// computed.
void TMain::placeWindow() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize avail = screen ? screen->availableGeometry().size() : QSize(1920, 1080);
    const WindowPlacement wp = ComputePlacement(state_.settings, avail);
    // The geometry comes before the window state, so a window that starts maximized has a normal
    // size to return to.
    if (wp.applyGeometry) setGeometry(wp.geometry);
    if (wp.state == WindowPlacement::Maximized)
        setWindowState(Qt::WindowMaximized);
    else if (wp.state == WindowPlacement::Minimized)
        setWindowState(Qt::WindowMinimized);
}

// Works on a copy and leaves state_.settings unchanged. The window state is reduced to two answers
// for WindowStateCode(): maximized, and normal, meaning neither maximized, minimized nor full
// screen.
Settings TMain::currentSettings() const {
    Settings s = state_.settings;
    const Qt::WindowStates ws = windowState();
    s.WINDOWSTATE =
        WindowStateCode(ws & Qt::WindowMaximized,
                        !(ws & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)));
    // For a maximized or minimized window the normal geometry is stored, otherwise the next start
    // would take the full screen size as the ordinary size.
    const QRect g = (ws == Qt::WindowNoState) ? geometry() : normalGeometry();
    s.WINDOWTOP = g.top();
    s.WINDOWLEFT = g.left();
    s.WINDOWHEIGHT = g.height();
    s.WINDOWWIDTH = g.width();
    if (analyzer_) StoreLastPort(s, analyzer_->exchange().lastPort());
    return s;
}

// A failed write is only reported; nothing is returned to the caller, so it does not hold up the
// exit.
void TMain::saveSettingsNow() {
    QString why;
    if (!SaveSettings(state_.paths.SettingsFileName, currentSettings(), &why))
        message(QString(),
                QStringLiteral("Не удалось записать файл настроек %1:$%2")
                    .arg(QDir::toNativeSeparators(state_.paths.SettingsFileName), why),
                msg::Error, msg::Ok);
}

// Saving is passed as a callback, which leaves it to ConfirmExit() whether and when the settings
// are written. Every result but ResCancel lets the program end.
bool TMain::ConfirmExitAndSave() {
    const int r = dbfiles::ConfirmExit(state_, *this, [this] { saveSettingsNow(); });
    return r != msg::ResCancel;
}

void TMain::closeEvent(QCloseEvent* event) {
    // First pass of a close during an exchange. Both flags are set before cancel(), so they
    // already hold if the exchange reports an error or ends within that call. The event is
    // refused, and analyzerBusy(false) later calls close() again.
    if (analyzer_ && analyzer_->exchange().busy()) {
        // End the running exchange first; the window closes once it is over.
        closeAfterExchange_ = true;
        windingDown_ = true;
        analyzer_->exchange().cancel();
        event->ignore();
        return;
    }
    // Cleared before the exit question, so errors that arise while saving are shown again.
    windingDown_ = false;
    // Once the exit is confirmed, a further close event skips the question.
    if (exitConfirmed_ || ConfirmExitAndSave()) {
        exitConfirmed_ = true;
        event->accept();
        emit programEnds(0);
    } else {
        event->ignore();
        if (analyzer_) analyzer_->exchange().resume(); // staying: the analyzer may be used again
    }
}

// The table gets its new size before its columns are laid out. Grid is null until buildTable(), so
// an earlier resize must skip it. The second panel shows the window size, for example "1005:612".
void TMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutClientArea();
    if (Grid) Grid->LayoutColumns();
    PanelPB2->setCaption(QStringLiteral("%1:%2").arg(width()).arg(height()));
}

// Runs once: the timer is stopped before the message, so it can't fire again while the message
// waits for an answer, and it is not restarted. If the program file exists without write
// permission for its owner, the program ends through programEnds, without passing through
// closeEvent().
void TMain::Timer1Timer() {
    Timer1->stop();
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

// Polls once a second for the access grant and then shows the seven items that buildMenus() hid,
// so the two lists must agree. Nothing here hides them again. Only visibility changes; whether an
// item is enabled is left as it was.
void TMain::Timer2Timer() {
    Timer2->stop();
    if (state_.AccessGranted)
        for (int n : {30, 19, 20, 27, 28, 31, 80})
            menuItem(n)->setVisible(true);
    Timer2->start();
}

// The port check is left out while a port search is running.
void TMain::Timer3Timer() {
    if (!analyzer_->exchange().searching()) analyzer_->exchange().CheckPortPresent();
}

// Asks whether the table can be exported before the user has to pick a file. An empty name means
// no file was chosen, and nothing is written.
void TMain::MenuItem90Click() {
    if (!reports::CanExportTable(state_.db, *this)) return;
    const QString fileName = ChooseExcelFile(this);
    if (!fileName.isEmpty()) reports::ExportTable(state_, fileName, *this);
}

// Only messages of the error kind are held back, and the caller gets ResOk as if the user had
// confirmed. Questions still appear, since their answer matters.
int TMain::message(const QString& suffix, const QString& text, int kind, int buttons) {
    // The operation that the closing window cancelled fails with "no link";
    // telling the user so before the exit question would be false.
    if (windingDown_ && kind == msg::Error) return msg::ResOk;
    return dialog_->EQMessageDlg(suffix, text, kind, buttons);
}

// Tells a cancelled dialog from an empty entry: cancelling gives nullopt, while confirming an
// empty field gives an empty string.
std::optional<QString> TMain::input(const QString& caption, const QString& prompt,
                                    const QString& preset, bool masked) {
    bool ok = false;
    const QString v = QInputDialog::getText(
        this, caption, prompt, masked ? QLineEdit::Password : QLineEdit::Normal, preset, &ok);
    if (!ok) return std::nullopt;
    return v;
}

void TMain::status(const QString& text) {
    PanelPB4->setCaption(text);
}

// A maximum of 0 or less keeps the current range, so progress(5, 0) only moves the bar. The range
// is set before the position. A negative position becomes 0 before the cast, as -1 would otherwise
// turn into 4294967295.
void TMain::progress(int position, int maximum) {
    if (maximum > 0 && static_cast<int>(EQProgressBar1->maximum()) != maximum)
        EQProgressBar1->setMaximum(static_cast<quint32>(maximum));
    EQProgressBar1->setPosition(static_cast<quint32>(qMax(0, position)));
}

// Level 0 shows an error box; any other level shows a warning.
void TMain::standardBox(const QString& text, int level) {
    if (level == 0)
        QMessageBox::critical(this, QString(), text);
    else
        QMessageBox::warning(this, QString(), text);
}

void TMain::showAbout() {
    // The dialog lives on the stack and exec() blocks until it is closed. The widgets added to its
    // layout become its children and are deleted with it.
    QDialog box(this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setWindowTitle(QStringLiteral("О программе"));
    auto* lay = new QVBoxLayout(&box);
    auto* text = new QLabel(QStringLiteral(
        "<b>Анализатор ДЗМ</b><br>Программа обслуживания анализатора коррозии "
        "и базы данных индикаторов коррозионных процессов.<br><br>Версия V 12.10.30<br>"
        "Дата выпуска 30.10.2012"));
    text->setWordWrap(true);
    lay->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    lay->addWidget(buttons);
    box.exec();
}

void TMain::showPaths() {
    QDialog box(this);
    box.setObjectName(QStringLiteral("EnvF"));
    box.setWindowTitle(QStringLiteral("Переменные окружения"));
    auto* form = new QFormLayout(&box);
    const Paths& p = state_.paths;
    // Read-only line edits let the user scroll through and copy a path that is longer than the
    // field.
    auto row = [&](const QString& label, const QString& path) {
        auto* e = new QLineEdit(QDir::toNativeSeparators(path));
        e->setReadOnly(true);
        e->setMinimumWidth(420);
        form->addRow(label, e);
    };
    row(QStringLiteral("Программа"), QCoreApplication::applicationFilePath());
    row(QStringLiteral("Справка"), p.HelpFileName);
    row(QStringLiteral("Файл настроек"), p.SettingsFileName);
    row(QStringLiteral("База данных"), p.DbFileName);
    row(QStringLiteral("Архив"), p.ArchiveFileName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    form->addRow(buttons);
    box.exec();
}
