// SPDX-License-Identifier: MIT
#include "app/mainmenus.h"

#include "analysis/graphwindow.h"
#include "analyzer/download.h"
#include "analyzer/factorysetup.h"
#include "analyzer/factorysetupwindow.h"
#include "analyzer/memorydumpwindow.h"
#include "analyzer/memorymapwindow.h"
#include "analyzer/serviceinfo.h"
#include "analyzer/settingscommands.h"
#include "analyzer/writeback.h"
#include "app/aboutdialog.h"
#include "app/mainwindow.h"
#include "app/pathsdialog.h"
#include "app/recordhistory.h"
#include "app/windowsondemand.h"
#include "database/noteeditordialog.h"
#include "kit/keptplace.h"
#include "programming/indicatorpagewindow.h"
#include "programming/reinitwizard.h"
#include "programming/servicingdevicedialog.h"
#include "session/analyzerconnection.h"
#include "session/dbfiles.h"
#include "session/recordops.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>

namespace {
using Row = MainActionRow;
using Shown = MainActionRow::Shown;
using Enabled = MainActionRow::Enabled;
using Place = MainMenuRow::Place;

// The member of MainWindowActions and the object name are the same word.
#define MAIN_ACTION(member) &MainWindowActions::member, #member

// Alt pressed and let go with no other key opens the first menu, as F10
// does. Qt's menu bar takes Alt alone for its keyboard mode, but the Fusion
// style marks the current menu only while its popup is open, so the user
// would see nothing happen.
class AltAloneWatch : public QObject {
public:
    // The window is the QObject parent, so it deletes the watch together with itself and the
    // creator need not keep the pointer.
    AltAloneWatch(QWidget* window, std::function<void()> open)
        : QObject(window), window_(window), open_(std::move(open)) {
        // The filter sits on the application, not the window, because key events go to the focused
        // child widget and would not be seen by a filter on the window alone. The handlers below
        // therefore have to sort out foreign targets themselves.
        qApp->installEventFilter(this);
    }

protected:
    // Works as a small state machine on armed_: a lone Alt press sets it, and the release of Alt
    // opens the menu if it is still set. Alt down, Alt up opens; Alt down, F down, F up, Alt up
    // does not, since F has cleared the flag before Alt comes up.
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // A key event passes each widget up to the window; one of them
            // is enough.
            auto* key = static_cast<QKeyEvent*>(event);
            // Repeats of a held key leave the state as it is, so holding Alt for long and then
            // letting go still counts. Any other first press in the window falls through to the
            // assignment, which clears the flag unless the key is Alt.
            if (key->isAutoRepeat() || !inWindow(target)) break;
            // Alt again while a menu is open closes it: Qt's part.
            armed_ = key->key() == Qt::Key_Alt && !key->modifiers().testAnyFlags(~AltOnly) &&
                     !QApplication::activePopupWidget();
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The release also passes up through the parent widgets. The first pass clears armed_,
            // so the later ones stop here and the menu is opened once.
            if (key->isAutoRepeat() || !armed_ || !inWindow(target)) break;
            armed_ = false;
            // A release of any key disarms, but only that of Alt goes on to open. If a letter was
            // already down when Alt was pressed and is let go first, the Alt release that follows
            // does nothing.
            if (key->key() == Qt::Key_Alt)
                // After Qt's own handling of the same release.
                QTimer::singleShot(0, this, [this] {
                    // Asked again because a popup may have opened between the release and this
                    // call. The timer has the watch as its context, so the call is dropped if the
                    // watch is destroyed first.
                    if (!QApplication::activePopupWidget()) open_();
                });
            break;
        }
        case QEvent::ShortcutOverride:
            // A shortcut's key (Alt+P) comes only as this: its press never
            // reaches a widget.
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt) armed_ = false;
            break;
        // Qt's menu bar takes the focus at the press itself, so a focus
        // change does not count.
        case QEvent::MouseButtonPress:
        // Alt with a click, or Alt+Tab to another program, is not Alt alone. The Tab may never
        // arrive here, but the loss of activation does, so a later Alt release finds the flag
        // cleared.
        case QEvent::WindowDeactivate:
            armed_ = false;
            break;
        default:
            break;
        }
        // The filter only watches. Returning true would swallow the event, and the widgets and
        // Qt's menu bar would no longer get it.
        return false;
    }

private:
    // The modifiers allowed at the press: the event for Alt may already carry Alt's own bit. With
    // Shift held first, Shift|Alt masked by ~AltOnly leaves Shift, which is not zero, so the press
    // does not arm.
    static constexpr Qt::KeyboardModifiers AltOnly{Qt::AltModifier | Qt::KeypadModifier};

    // A key event may go to a QWindow before it reaches a widget; the cast gives null for it and
    // the answer is false. Widgets in dialogs and open menus have a top-level window of their own,
    // so they are excluded too.
    bool inWindow(QObject* target) const {
        auto* widget = qobject_cast<QWidget*>(target);
        return widget && widget->window() == window_;
    }

    // Not owned; it is also the parent, and is only compared with, never called.
    QWidget* window_;
    std::function<void()> open_;
    // True from a lone Alt press until a release, another key, a click or the loss of activation.
    // It is what links the separate events, so each way out has to clear it.
    bool armed_ = false;
};
} // namespace

// Holds one row for each MainMenu value, which makeMenu() finds by that value. A row's position
// here does not place the menu on screen: that follows from where the menu's first item stands in
// actionRows(). A new MainMenu value used by an item needs its row here.
const std::vector<MainMenuRow>& MainMenus::menuRows() {
    static const std::vector<MainMenuRow> rows{
        {MainMenu::File, Place::MenuBar, {}, "fileMenu", QStringLiteral("&Файл")},
        // Off as a whole while the analyzer works.
        {MainMenu::Analyzer,
         Place::MenuBar,
         {},
         "analyzerMenu",
         QStringLiteral("&Анализатор"),
         true},
        {MainMenu::VirtualRateSwitch, Place::Submenu, MainMenu::Analyzer, "virtualRateMenu",
         QStringLiteral("&Расчет виртуальной скорости коррозии в анализаторе")},
        {MainMenu::ClockDisplaySwitch, Place::Submenu, MainMenu::Analyzer, "clockDisplayMenu",
         QStringLiteral("&Индикация параметров часовой микросхемы")},
        {MainMenu::Options, Place::MenuBar, {}, "optionsMenu", QStringLiteral("&Опции")},
        {MainMenu::Colours, Place::Submenu, MainMenu::Options, "coloursMenu",
         QStringLiteral("&Установка цветов")},
        {MainMenu::Help, Place::MenuBar, {}, "helpMenu", QStringLiteral("&Справка")},
        {MainMenu::Record, Place::Popup, {}, "recordMenu", QString()},
        {MainMenu::Load, Place::Popup, {}, "loadMenu", QString()},
    };
    return rows;
}

// Rows of one menu appear in it in the order given here, and the first row of a menu also fixes
// where that menu goes. The table is shared and static, so a handler must not capture a window: it
// gets the window as its argument at each trigger.
const std::vector<MainActionRow>& MainMenus::actionRows() {
    using M = MainMenu;
    using W = MainWindow;
    using settingscommands::FirmwareSwitch;
    // Shared by the three exit items. QWidget::close() sends a close event, so the window can
    // still refuse, which quitting the application directly would not ensure in the same way.
    const auto close = [](W& w, bool) { w.close(); };
    // Takes a pointer to a Settings member rather than a reference to a value, since no window
    // exists for the table yet. The member is looked up in the settings of the window that
    // triggers the item.
    const auto colour = [](int32_t Settings::*field, bool repaintTable) {
        return [field, repaintTable](W& w, bool) {
            w.chooseColour(w.state_.settings.*field, repaintTable);
        };
    };
    // The builders return handlers that outlive the builder's call, so the arguments are captured
    // by value; a reference capture would dangle by the time the item is chosen.
    const auto setSwitch = [](FirmwareSwitch which, bool on) {
        return [which, on](W& w, bool) {
            settingscommands::setFirmwareSwitch(w.exchange(), w, which, on);
        };
    };
    // Shares the switch value with setSwitch, so the set, cancel and check items of one submenu
    // must all name the same FirmwareSwitch.
    const auto checkSwitch = [](FirmwareSwitch which) {
        return
            [which](W& w, bool) { settingscommands::checkFirmwareSwitch(w.exchange(), w, which); };
    };
    // The two chart items set the virtual option (and its check mark) first.
    const auto chart = [](bool virtualOn) {
        return [virtualOn](W& w, bool) {
            // The flag is written here by hand because the setChecked() below does not run the
            // virtualSpeed item's handler: handlers hang on triggered, which Qt emits for a user's
            // choice and not for a change of the mark by code. Both must be set before the graph
            // opens, and both stay so afterwards.
            w.state_.settings.flagVirtualSpeed = virtualOn;
            w.actions.virtualSpeed->setChecked(virtualOn);
            w.openRecordGraph();
        };
    };
    // Built on the first call and kept for the life of the program, so references to it stay
    // valid. The helper lambdas above are used only while it is being built.
    static const std::vector<MainActionRow> rows{
        // Файл
        Row{MAIN_ACTION(saveDatabase), QStringLiteral("&Сохранить базу данных в файле"), M::File}
            .idle()
            .does([](W& w, bool) { dbfiles::menuSaveDatabase(w.state_, w); }),
        Row{MAIN_ACTION(openDatabase), QStringLiteral("&Открыть файл базы данных"), M::File}
            .key(Qt::CTRL | Qt::Key_O)
            .idle()
            .does([](W& w, bool) { dbfiles::menuLoadDatabase(w.state_, w); }),
        Row{MAIN_ACTION(saveArchive), QStringLiteral("Создать/обновить &архив"), M::File}
            .idle()
            .does([](W& w, bool) { dbfiles::menuSaveArchive(w.state_, w); }),
        Row{MAIN_ACTION(restoreArchive), QStringLiteral("Восстановить &базу данных из архива"),
            M::File}
            .idle()
            .does([](W& w, bool) { dbfiles::menuRestoreArchive(w.state_, w); }),
        Row{MAIN_ACTION(clearDatabaseFile), QStringLiteral("О&чистить базу данных"), M::File}
            .idle()
            .does([](W& w, bool) { dbfiles::menuClearDatabaseFile(w.state_, w); }),
        Row{MAIN_ACTION(clearArchiveFile), QStringLiteral("Очистить арх&ив базы данных"), M::File}
            .idle()
            .does([](W& w, bool) { dbfiles::menuClearArchiveFile(w.state_, w); }),
        Row{MAIN_ACTION(clearWindow), QStringLiteral("Очистить о&кно"), M::File}.idle().does(
            [](W& w, bool) { dbfiles::menuClearWindow(w.state_, w); }),
        // Their texts add the edit's name (RecordHistory); Ctrl+Y also redoes.
        Row{MAIN_ACTION(undo), QStringLiteral("Отме&нить"), M::File}
            .key(Qt::CTRL | Qt::Key_Z)
            .idle()
            .does([](W& w, bool) { w.recordHistory->stack()->undo(); }),
        Row{MAIN_ACTION(redo), QStringLiteral("Повто&рить"), M::File}
            .key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)
            .idle()
            .does([](W& w, bool) { w.recordHistory->stack()->redo(); }),
        Row{MAIN_ACTION(exportSpreadsheet), QStringLiteral("Создать &таблицу Excel"), M::File}
            .key(Qt::CTRL | Qt::Key_X)
            .idle()
            .does([](W& w, bool) { w.exportSpreadsheet(); }),
        // Ctrl+P is the access code's; printing takes Ctrl+Shift+P.
        Row{MAIN_ACTION(printTable), QStringLiteral("&Печать..."), M::File}
            .key(Qt::CTRL | Qt::SHIFT | Qt::Key_P)
            .does([](W& w, bool) { w.printTable(); }),
        Row{MAIN_ACTION(printPreview), QStringLiteral("Предварительный прос&мотр..."), M::File}
            .does([](W& w, bool) { w.previewTable(); }),
        // In this menu rather than the analyzer's, which is off while the
        // analyzer works.
        Row{MAIN_ACTION(cancelOperation), QStringLiteral("Отм&ена"), M::File}
            .key(Qt::Key_Escape)
            .on(Enabled::WhileAnalyzerBusy)
            .does([](W& w, bool) { w.cancelAnalyzerOperation(); }),
        Row{MAIN_ACTION(exit), QStringLiteral("&Выход"), M::File}.does(close),

        // Анализатор
        Row{MAIN_ACTION(download), QStringLiteral("Считать &данные из анализатора"), M::Analyzer}
            .key(Qt::CTRL | Qt::Key_L)
            .idle()
            .does([](W& w, bool) { w.downloadFromAnalyzer(); }),
        Row{MAIN_ACTION(loadAndDownload),
            QStringLiteral("Загрузить &базу данных и считать данные из анализатора"), M::Analyzer}
            .idle()
            .does([](W& w, bool) { menuLoadAndDownload(w.state_, w.exchange(), w); }),
        Row{MAIN_ACTION(readServiceInformation), QStringLiteral("Считать слу&жебную информацию"),
            M::Analyzer}
            .idle()
            .does([](W& w, bool) { w.readServiceInformation(); }),
        Row{MAIN_ACTION(memoryDump), QStringLiteral("Да&мп памяти анализатора"), M::Analyzer}
            .key(Qt::CTRL | Qt::Key_D)
            .idle()
            .does([](W& w, bool) {
                madeOnDemand(w.memoryDumpWindow, [&w] {
                    auto* dump = new MemoryDumpWindow(&w);
                    // The place comes from the settings and is handed over while the window is
                    // being made, so it is set before showDump() is called on it.
                    dump->keptPlace->setPlace(w.state_.settings.memoryDumpPlace);
                    return dump;
                })->showDump(w.exchange(), w);
            }),
        Row{MAIN_ACTION(firmwareVersion), QStringLiteral("&Номер версии ПО"), M::Analyzer}
            .idle()
            .does([](W& w, bool) { serviceinfo::readFirmwareVersion(w.exchange(), w); }),
        Row{MAIN_ACTION(setDateTime), QStringLiteral("&Установка времени и даты"), M::Analyzer}
            .idle()
            .does([](W& w, bool) { settingscommands::setClockDateTime(w.exchange(), w); }),
        Row{MAIN_ACTION(readSerialNumber), QStringLiteral("&Считать номер анализатора"),
            M::Analyzer}
            .key(Qt::CTRL | Qt::Key_N)
            .idle()
            .does([](W& w, bool) { settingscommands::readSerialNumber(w.exchange(), w); }),
        Row{MAIN_ACTION(readDeletePage), QStringLiteral("&Чтение/удаление данных индикатора"),
            M::Analyzer}
            .idle()
            .does([](W& w, bool) { w.indicatorPageWindow()->exec(); }),
        Row{MAIN_ACTION(memoryMap), QStringLiteral("&Карта памяти анализатора"), M::Analyzer}
            .key(Qt::CTRL | Qt::Key_M)
            .idle()
            .does([](W& w, bool) { w.memoryMapWindow()->exec(); }),
        Row{MAIN_ACTION(clearAnalyzerMemory),
            QStringLiteral("Уда&лить данные из памяти анализатора"), M::Analyzer}
            .idle()
            .does([](W& w, bool) { menuClearDeviceMemory(w.exchange(), w); }),
        Row{MAIN_ACTION(outputParameters),
            QStringLiteral("Установить вы&ходные параметры анализатора"), M::Analyzer}
            .key(Qt::ALT | Qt::Key_P)
            .show(Shown::AfterAccessCode)
            .idle()
            .does([](W& w, bool) {
                // The next number proposed is kept in the settings, as for
                // the single serial-number command.
                factorysetup::run(w.exchange(), w, *w.factorySetupWindow,
                                  w.state_.settings.nextSerialNumber);
            }),
        Row{MAIN_ACTION(writeSerialNumber), QStringLiteral("&Записать номер анализатора"),
            M::Analyzer}
            .show(Shown::AfterAccessCode)
            .idle()
            .does([](W& w, bool) {
                settingscommands::writeSerialNumber(w.exchange(), w,
                                                    w.state_.settings.nextSerialNumber);
            }),
        Row{MAIN_ACTION(readReference), QStringLiteral("Считать &опорное"), M::Analyzer}
            .show(Shown::AfterAccessCode)
            .idle()
            .does([](W& w, bool) { settingscommands::readReferenceVoltage(w.exchange(), w); }),
        Row{MAIN_ACTION(readCorrectionTime), QStringLiteral("Считать врем&я коррекции"),
            M::Analyzer}
            .show(Shown::AfterAccessCode)
            .idle()
            .does([](W& w, bool) { settingscommands::readClockCorrection(w.exchange(), w); }),
        Row{MAIN_ACTION(setCorrectionTime), QStringLiteral("Уст&ановить время коррекции"),
            M::Analyzer}
            .show(Shown::AfterAccessCode)
            .idle()
            .does([](W& w, bool) { settingscommands::setClockCorrection(w.exchange(), w); }),
        Row{MAIN_ACTION(setReference), QStringLiteral("Ус&тановить опорное"), M::Analyzer}
            .show(Shown::AfterAccessCode)
            .idle()
            .does([](W& w, bool) { settingscommands::setReferenceVoltage(w.exchange(), w); }),
        Row{MAIN_ACTION(virtualModeSet), QStringLiteral("&Установить"), M::VirtualRateSwitch}
            .idle()
            .does(setSwitch(FirmwareSwitch::VirtualRate, true)),
        Row{MAIN_ACTION(virtualModeCancel), QStringLiteral("&Отменить"), M::VirtualRateSwitch}
            .idle()
            .does(setSwitch(FirmwareSwitch::VirtualRate, false)),
        Row{MAIN_ACTION(virtualModeCheck), QStringLiteral("&Проверить"), M::VirtualRateSwitch}
            .idle()
            .does(checkSwitch(FirmwareSwitch::VirtualRate)),
        Row{MAIN_ACTION(clockModeSet), QStringLiteral("&Установить"), M::ClockDisplaySwitch}
            .idle()
            .does(setSwitch(FirmwareSwitch::ClockDisplay, true)),
        Row{MAIN_ACTION(clockModeCancel), QStringLiteral("&Отменить"), M::ClockDisplaySwitch}
            .idle()
            .does(setSwitch(FirmwareSwitch::ClockDisplay, false)),
        Row{MAIN_ACTION(clockModeCheck), QStringLiteral("&Проверить"), M::ClockDisplaySwitch}
            .idle()
            .does(checkSwitch(FirmwareSwitch::ClockDisplay)),
        // Asks only for the code: on while the analyzer works.
        Row{MAIN_ACTION(enterAccessCode), QStringLiteral("&Ввести пароль доступа"), M::Analyzer}
            .key(Qt::CTRL | Qt::Key_P)
            .does([](W& w, bool) { w.enterAccessCode(); }),
        Row{MAIN_ACTION(programIndicator), QStringLiteral("&Программирование ДЗМ"), M::Analyzer}
            .key(Qt::CTRL | Qt::Key_I)
            .show(Shown::AfterAccessCode)
            .idle()
            .does([](W& w, bool) { w.openProgramming(); }),
        Row{MAIN_ACTION(resetIndicator), QStringLiteral("Сброс ини&циализации ДЗМ"), M::Analyzer}
            .idle()
            .does([](W& w, bool) { w.reinitWizard()->openWizard(); }),
        Row{MAIN_ACTION(servicingDeviceConfiguration),
            QStringLiteral("Р&ежим конфигурирования ОРЛИМ"), M::Analyzer}
            .idle()
            .does([](W& w, bool) { w.servicingDeviceDialog()->exec(); }),

        // Опции
        Row{MAIN_ACTION(virtualSpeed), QStringLiteral("&Расчет виртуальной скорости коррозии"),
            M::Options}
            .check()
            .does([](W& w, bool on) {
                // Qt has already flipped the check mark when triggered arrives, so `on` is the new
                // state and is stored as it comes.
                w.state_.settings.flagVirtualSpeed = on;
                w.status(on ? QStringLiteral("Расчет виртуальной скорости разрешен")
                            : QStringLiteral("Расчет виртуальной скорости запрещен"));
                w.update();
            }),
        Row{MAIN_ACTION(windowColour), QStringLiteral("&Окна программы"), M::Colours}.does(
            colour(&Settings::formColour, false)),
        Row{MAIN_ACTION(tableBackgroundColour), QStringLiteral("&Фона таблицы"), M::Colours}
            .show(Shown::Never)
            .does(colour(&Settings::gridColour, false)),
        Row{MAIN_ACTION(tableTextColour), QStringLiteral("&Текста таблицы"), M::Colours}.does(
            colour(&Settings::fontColour, false)),
        Row{MAIN_ACTION(newRowColour), QStringLiteral("Фон строки индикатора с &нулевым износом"),
            M::Colours}
            .does(colour(&Settings::colourNew, true)),
        Row{MAIN_ACTION(wornOutRowColour),
            QStringLiteral("Фон строки индикатора с &полным износом"), M::Colours}
            .does(colour(&Settings::colourAll, true)),
        Row{MAIN_ACTION(partlyWornRowColour),
            QStringLiteral("Фон строки индикатора с &частичным износом"), M::Colours}
            .does(colour(&Settings::colourNorm, true)),
        Row{MAIN_ACTION(faultyRowColour), QStringLiteral("Фон строки индикатора с о&шибками"),
            M::Colours}
            .does(colour(&Settings::colourErr, true)),
        Row{MAIN_ACTION(emptyRowColour), QStringLiteral("Фон не&заполненной строки"), M::Colours}
            .does(colour(&Settings::colourBack, true)),
        Row{MAIN_ACTION(coloursHelp), QStringLiteral("&Справка"), M::Colours}.opensHelp(
            W::ColoursHelpTopic),
        Row{MAIN_ACTION(portList), QStringLiteral("&Список СОМ портов"), M::Options}.idle().does(
            [](W& w, bool) { w.showPortList(); }),
        Row{MAIN_ACTION(oldProtocol), QStringLiteral("Старый &протокол обмена"), M::Options}
            .check()
            .idle()
            .does([](W& w, bool on) {
                // The setting is stored even when there is no connection object. An existing one
                // is told as well, since its exchange would otherwise keep the protocol it had.
                // The item is off while the analyzer works, so it does not switch the protocol in
                // the middle of an operation.
                w.state_.settings.oldProtocol = on;
                if (w.analyzer_) w.analyzer_->exchange().setOldProtocol(on);
            }),

        // Справка
        Row{MAIN_ACTION(help), QStringLiteral("&Справка"), M::Help}
            .key(Qt::Key_F1)
            .opensHelp(W::MainHelpTopic),
        Row{MAIN_ACTION(about), QStringLiteral("&О программе"), M::Help}.does([](W& w, bool) {
            // A local object is enough because exec() returns only when the dialog is closed; it
            // is destroyed at the end of the handler and made anew next time.
            AboutDialog box(&w);
            box.exec();
        }),
        Row{MAIN_ACTION(paths), QStringLiteral("&Переменные окружения"), M::Help}.does(
            [](W& w, bool) {
                // The rows are worked out at each opening, so the dialog shows the paths as they
                // are at that moment.
                PathsDialog box(PathsDialog::rowsFor(w.state_.paths, w.helpLocation_), &w);
                box.exec();
            }),

        // The record menu: a row with an indicator.
        Row{MAIN_ACTION(findIndicator), QStringLiteral("&Найти индикатор"), M::Record}.idle().does(
            [](W& w, bool) { recordops::findIndicator(w.state_, w); }),
        Row{MAIN_ACTION(setWallThickness), QStringLiteral("&Задать толщину стенки трубы"),
            M::Record}
            .idle()
            .does([](W& w, bool) { recordops::setWallThickness(w.state_, w); }),
        Row{MAIN_ACTION(editNote), QStringLiteral("Редактировать &текстовую информацию"), M::Record}
            .idle()
            .does([](W& w, bool) { w.noteEditor->editNote(); }),
        Row{MAIN_ACTION(realChart), QStringLiteral("Показать график с &реальным расчетом"),
            M::Record}
            .does(chart(false)),
        Row{MAIN_ACTION(virtualChart), QStringLiteral("Показать &график с виртуальным расчетом"),
            M::Record}
            .does(chart(true)),
        Row{MAIN_ACTION(deleteRecord), QStringLiteral("&Удалить запись"), M::Record}.idle().does(
            [](W& w, bool) { recordops::deleteRecord(w.state_, w); }),
        Row{MAIN_ACTION(writeRecordToAnalyzer), QStringLiteral("Переписать &данные в анализатор"),
            M::Record}
            .idle()
            .does([](W& w, bool) { menuWriteRecord(w.state_, w.exchange(), w); }),
        // Shown, but the analyzer offers no such command.
        Row{MAIN_ACTION(readIndividualData), QStringLiteral("Считать &индивидуальные данные"),
            M::Record}
            .on(Enabled::Never)
            .idle(),
        Row{MAIN_ACTION(recordHelp), QStringLiteral("&Справка"), M::Record}.opensHelp(
            W::RecordHelpTopic),
        Row{MAIN_ACTION(recordClearWindow), QStringLiteral("&Очистить окно"), M::Record}
            .idle()
            .does([](W& w, bool) { dbfiles::menuClearWindow(w.state_, w); }),
        Row{MAIN_ACTION(recordExit), QStringLiteral("&Выйти из программы"), M::Record}.does(close),

        // The load menu: an empty row.
        Row{MAIN_ACTION(loadDatabaseFromLoadMenu), QStringLiteral("&Загрузить базу данных"),
            M::Load}
            .idle()
            .does([](W& w, bool) { dbfiles::menuLoadDatabase(w.state_, w); }),
        Row{MAIN_ACTION(downloadFromLoadMenu), QStringLiteral("&Считать данные из анализатора"),
            M::Load}
            .idle()
            .does([](W& w, bool) { w.downloadFromLoadMenu(); }),
        Row{MAIN_ACTION(loadAndDownloadFromLoadMenu),
            QStringLiteral("Загрузить &базу данных и считать данные из анализатора"), M::Load}
            .idle()
            .does([](W& w, bool) { menuLoadAndDownload(w.state_, w.exchange(), w); }),
        Row{MAIN_ACTION(loadMenuHelp), QStringLiteral("&Открыть справку"), M::Load}.opensHelp(
            W::MainHelpTopic),
        Row{MAIN_ACTION(loadMenuExit), QStringLiteral("&Выйти из программы"), M::Load}.does(close),
    };
    return rows;
}
#undef MAIN_ACTION

// One pass over actionRows() makes the actions, fills the members of window_.actions and sorts the
// actions into the lists that setAnalyzerBusy() and setAccessGranted() work through. Until it has
// run, those members are null.
MainMenus::MainMenus(MainWindow& window) : window_(window) {
    // A menu is made with its first item, so that a submenu stands where
    // its items come in the parent's order.
    for (const MainActionRow& row : actionRows()) {
        QAction* action = makeMenu(row.menu)->addAction(row.text);
        // The row holds a pointer to member, so this line fills the right field of the window's
        // actions without a case for each item.
        window_.actions.*row.action = action;
        action->setObjectName(QLatin1String(row.objectName));
        if (!row.shortcut.isEmpty()) action->setShortcut(row.shortcut);
        action->setCheckable(row.checkable);
        // An item that is on only while the analyzer works starts off, as nothing runs yet, and so
        // does one that is never on. The latter goes into no list that could turn it on.
        action->setEnabled(row.enabled == Enabled::Always);
        if (row.enabled == Enabled::WhileAnalyzerBusy) whileBusy_ << action;
        // An action can be in more than one list: outputParameters waits for an idle analyzer and
        // for the access code. That is why enabledWhenShown() has to cope with hidden actions.
        if (row.idleAnalyzerOnly) idleOnly_ << action;
        if (row.shown == Shown::AfterAccessCode) afterAccessCode_ << action;
        // Items waiting for the access code start hidden and are shown later by
        // setAccessGranted(). Those marked Never are in no such list and stay hidden. Hiding also
        // disables an action, so its shortcut does not work either.
        action->setVisible(row.shown == Shown::Always);
        MainWindow* w = &window_;
        // The topic is tested first, so a row with both a topic and a handler would only open
        // help. Topic 0 counts as a topic; only negative values mean none. A row with neither,
        // such as readIndividualData, gets no connection.
        if (row.helpTopic >= 0) {
            const int topic = row.helpTopic;
            QObject::connect(action, &QAction::triggered, w,
                             [w, topic] { w->showHelpTopic(topic); });
        } else if (row.handler) {
            // Connected to triggered rather than toggled, so that code can set a check mark
            // without running the command. Items that cannot be checked pass false, which their
            // handlers ignore.
            const MainActionRow::Handler handler = row.handler;
            QObject::connect(action, &QAction::triggered, w,
                             [w, handler](bool checked) { handler(*w, checked); });
        }
    }
    // Has to come after the loop above, since menu() finds only menus already made and gives null
    // for the others. Disabling the menu's own action closes off the whole menu, submenus
    // included, without touching the state of each item.
    for (const MainMenuRow& m : menuRows())
        if (m.idleAnalyzerOnly) idleOnly_ << menu(m.menu)->menuAction();
    // F10 opens the menu bar as other desktop programs do; Qt leaves the key
    // to the window.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window_);
    // The window owns the shortcut and no member points to it; the object name is the way to find
    // it again.
    f10->setObjectName(QStringLiteral("menuBarShortcut"));
    // The lambda holds `this`, while the connection lasts as long as the shortcut and the window.
    // The MainMenus object therefore has to stay alive for as long as the window can receive keys;
    // the same goes for the Alt watch below.
    QObject::connect(f10, &QShortcut::activated, &window_, [this] { openMenuBar(); });
    new AltAloneWatch(&window_, [this] { openMenuBar(); });
}

// Makes a menu on the first request and returns the same one afterwards. For example,
// virtualModeSet is the first item of VirtualRateSwitch and comes after setReference, so its
// submenu is added to the Analyzer menu just below that item.
QMenu* MainMenus::makeMenu(MainMenu which) {
    // QMap::value() gives null for a key that is not there, which here means the menu has not been
    // made yet.
    if (QMenu* made = menus_.value(which)) return made;
    const auto& rows = menuRows();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [which](const MainMenuRow& r) { return r.menu == which; });
    // A menu without a row is a mistake in the tables. The check exists only in debug builds;
    // elsewhere the next lines would read past the end of the table.
    Q_ASSERT(row != rows.end());
    QMenu* menu = nullptr;
    switch (row->place) {
    case Place::MenuBar:
        menu = window_.menuBar()->addMenu(row->title);
        break;
    case Place::Submenu:
        // The parent is made first if need be. The recursion ends because the parents named in the
        // table are themselves menus of the bar; a submenu naming itself as parent would never
        // end.
        menu = makeMenu(row->parent)->addMenu(row->title);
        break;
    case Place::Popup:
        // A popup hangs on no bar or menu, so the window is made its parent to own it. It is
        // reached through menu() when it is to be shown.
        menu = new QMenu(&window_);
        break;
    }
    menu->setObjectName(QLatin1String(row->objectName));
    // Entered only once the menu is complete; from here on makeMenu() and menu() both find it.
    menus_.insert(which, menu);
    return menu;
}

// Calls must alternate. A second true in a row would record the already disabled actions as off,
// and the following false would then leave them off. A false with nothing recorded only turns off
// the items meant for a busy analyzer.
void MainMenus::setAnalyzerBusy(bool busy) {
    for (QAction* a : whileBusy_)
        a->setEnabled(busy);
    if (busy) {
        enabledBeforeBusy_.clear();
        for (QAction* c : idleOnly_) {
            // Must be read before the line below turns the action off. The state is kept for each
            // action because not all were on: an undo with nothing to take back is recorded as off
            // and stays off afterwards.
            enabledBeforeBusy_.insert(c, enabledWhenShown(c));
            c->setEnabled(false);
        }
        return;
    }
    // The hash has no fixed order, which does not matter as each action is set on its own. A
    // change made to one of these actions during the operation is overwritten by the recorded
    // value. A hidden action accepts the value but becomes usable only when shown.
    for (auto it = enabledBeforeBusy_.cbegin(); it != enabledBeforeBusy_.cend(); ++it)
        it.key()->setEnabled(it.value());
    // Emptied so that another false cannot bring back states from an operation long over.
    enabledBeforeBusy_.clear();
}

// Used when a busy period begins. Without it the service commands, hidden at that moment, would be
// recorded as off and would stay off even after the access code was entered.
bool MainMenus::enabledWhenShown(QAction* action) {
    // A hidden action reads as disabled whatever it was set to; its own
    // setting shows only while it is visible.
    if (action->isVisible()) return action->isEnabled();
    // The action is made visible for a moment only to read it, and its changed signals must not go
    // out for that. The blocker lives until the function returns, so it covers the hiding again as
    // well.
    const QSignalBlocker quiet(action);
    action->setVisible(true);
    const bool enabled = action->isEnabled();
    // Only hidden actions get this far, so false is the state they came with.
    action->setVisible(false);
    return enabled;
}

void MainMenus::setAccessGranted(bool granted) {
    // Only visibility changes; the enabled setting is kept apart. A command revealed while the
    // analyzer works therefore stays off until setAnalyzerBusy(false) gives back its recorded
    // state.
    for (QAction* a : afterAccessCode_)
        a->setVisible(granted);
}

// Takes the first entry of the bar that is both visible and enabled, so a menu switched off during
// an operation is passed over. If there is none, nothing happens.
void MainMenus::openMenuBar() {
    QMenuBar* bar = window_.menuBar();
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->isEnabled()) {
            // Making the entry active through the menu bar also opens its popup, which the user
            // needs in order to see that the key did something.
            bar->setActiveAction(a);
            return;
        }
}
