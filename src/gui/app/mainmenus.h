// SPDX-License-Identifier: MIT
#pragma once
// The main window's commands. One table (mainmenus.cpp) describes every item
// of the menu bar and of the table's two popups: its text with the mnemonic
// marked, its shortcut, its menu, when it is shown and on, whether it waits
// for the analyzer to be idle, its help topic and what it does. The menus,
// the service commands that the access code shows and the rule of what is
// off while the analyzer works are all built from that table. F10 and Alt
// alone open the first menu.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

class MainWindow;
class QAction;
class QMenu;

// Every item of the menus, the record menu (a row with an indicator) and the
// load menu (an empty row), for the window's own code and for tests.
struct MainWindowActions {
    QAction* saveDatabase = nullptr;
    QAction* openDatabase = nullptr;
    QAction* saveArchive = nullptr;
    QAction* restoreArchive = nullptr;
    QAction* clearDatabaseFile = nullptr;
    QAction* clearArchiveFile = nullptr;
    QAction* clearWindow = nullptr;
    // Undo and redo of the record edits; on while there is one to take back
    // (make again) and the analyzer is idle.
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* exportSpreadsheet = nullptr;
    QAction* printTable = nullptr;
    QAction* printPreview = nullptr;
    // Stops the running analyzer operation (Escape); on only while one runs.
    QAction* cancelOperation = nullptr;
    QAction* exit = nullptr;
    QAction* download = nullptr;
    QAction* loadAndDownload = nullptr;
    QAction* readServiceInformation = nullptr;
    QAction* memoryDump = nullptr;
    QAction* firmwareVersion = nullptr;
    QAction* setDateTime = nullptr;
    QAction* readSerialNumber = nullptr;
    QAction* readDeletePage = nullptr;
    QAction* memoryMap = nullptr;
    QAction* clearAnalyzerMemory = nullptr;
    QAction* outputParameters = nullptr;
    QAction* writeSerialNumber = nullptr;
    QAction* readReference = nullptr;
    QAction* readCorrectionTime = nullptr;
    QAction* setCorrectionTime = nullptr;
    QAction* setReference = nullptr;
    QAction* virtualModeSet = nullptr;
    QAction* virtualModeCancel = nullptr;
    QAction* virtualModeCheck = nullptr;
    QAction* clockModeSet = nullptr;
    QAction* clockModeCancel = nullptr;
    QAction* clockModeCheck = nullptr;
    QAction* enterAccessCode = nullptr;
    QAction* programIndicator = nullptr;
    QAction* resetIndicator = nullptr;
    QAction* servicingDeviceConfiguration = nullptr;
    QAction* virtualSpeed = nullptr;
    QAction* windowColour = nullptr;
    QAction* tableBackgroundColour = nullptr;
    QAction* tableTextColour = nullptr;
    QAction* newRowColour = nullptr;
    QAction* wornOutRowColour = nullptr;
    QAction* partlyWornRowColour = nullptr;
    QAction* faultyRowColour = nullptr;
    QAction* emptyRowColour = nullptr;
    QAction* coloursHelp = nullptr;
    QAction* portList = nullptr;
    QAction* oldProtocol = nullptr;
    QAction* help = nullptr;
    QAction* about = nullptr;
    QAction* paths = nullptr;
    QAction* findIndicator = nullptr;
    QAction* setWallThickness = nullptr;
    QAction* editNote = nullptr;
    QAction* realChart = nullptr;
    QAction* virtualChart = nullptr;
    QAction* deleteRecord = nullptr;
    QAction* writeRecordToAnalyzer = nullptr;
    QAction* readIndividualData = nullptr;
    QAction* recordHelp = nullptr;
    QAction* recordClearWindow = nullptr;
    QAction* recordExit = nullptr;
    QAction* loadDatabaseFromLoadMenu = nullptr;
    QAction* downloadFromLoadMenu = nullptr;
    QAction* loadAndDownloadFromLoadMenu = nullptr;
    QAction* loadMenuHelp = nullptr;
    QAction* loadMenuExit = nullptr;
};

// The menus the items go into: the bar's four with their submenus, and the
// table's two popups.
enum class MainMenu {
    File,
    Analyzer,
    VirtualRateSwitch, // Анализатор > Расчет виртуальной скорости коррозии в анализаторе
    ClockDisplaySwitch, // Анализатор > Индикация параметров часовой микросхемы
    Options,
    Colours, // Опции > Установка цветов
    Help,
    Record, // popup of a row with an indicator
    Load,   // popup of an empty row
};

// One menu: where it hangs and what it is called.
struct MainMenuRow {
    enum class Place { MenuBar, Submenu, Popup };
    MainMenu menu;
    Place place;
    MainMenu parent; // of a submenu
    const char* objectName;
    QString title; // '&' before its mnemonic; a popup has none
    // Off as a whole while the analyzer works.
    bool idleAnalyzerOnly = false;
};

// One item of a menu.
struct MainActionRow {
    enum class Shown { Always, AfterAccessCode, Never };
    enum class Enabled { Always, WhileAnalyzerBusy, Never };
    using Handler = std::function<void(MainWindow&, bool checked)>;

    QAction* MainWindowActions::*action;
    const char* objectName; // what tests and the help wiring find it by
    QString text;           // '&' before its mnemonic, a letter unique in its menu
    MainMenu menu;
    QKeySequence shortcut{};
    Shown shown = Shown::Always;
    Enabled enabled = Enabled::Always;
    // Off while the analyzer works: the other analyzer commands, and every
    // command that changes or writes the database (an operation in progress
    // holds slots of the database it found when it began).
    bool idleAnalyzerOnly = false;
    bool checkable = false;
    // The help items open this topic; -1: not a help item.
    int helpTopic = -1;
    Handler handler{};

    // The fields after `menu`, set by name in the table.
    MainActionRow& key(const QKeySequence& k) {
        shortcut = k;
        return *this;
    }
    MainActionRow& idle() {
        idleAnalyzerOnly = true;
        return *this;
    }
    MainActionRow& show(Shown s) {
        shown = s;
        return *this;
    }
    MainActionRow& on(Enabled e) {
        enabled = e;
        return *this;
    }
    MainActionRow& check() {
        checkable = true;
        return *this;
    }
    MainActionRow& opensHelp(int topic) {
        helpTopic = topic;
        return *this;
    }
    MainActionRow& does(Handler h) {
        handler = std::move(h);
        return *this;
    }
};

// The main window's menus, built from the two tables in their order: a menu
// is made when its first item comes, so the tables' order is the menus'.
class MainMenus {
public:
    explicit MainMenus(MainWindow& window);

    static const std::vector<MainMenuRow>& menuRows();
    static const std::vector<MainActionRow>& actionRows();

    QMenu* menu(MainMenu which) const { return menus_.value(which); }
    // Off while the analyzer works, as the table says, and back as each was
    // afterwards; "Отмена" is on only meanwhile.
    void setAnalyzerBusy(bool busy);
    // The service commands show (or hide).
    void setAccessGranted(bool granted);
    // F10: the first menu of the bar opens, as with Alt and its letter.
    void openMenuBar();

private:
    QMenu* makeMenu(MainMenu which);
    // Whether the action is on, also when it is hidden (the service
    // commands before the access code).
    static bool enabledWhenShown(QAction* action);

    MainWindow& window_;
    QMap<MainMenu, QMenu*> menus_;
    QList<QAction*> idleOnly_;
    QList<QAction*> afterAccessCode_;
    QList<QAction*> whileBusy_;
    QHash<QAction*, bool> enabledBeforeBusy_;
};
