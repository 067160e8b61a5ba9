// SPDX-License-Identifier: MIT
#pragma once
// The main window: status panels, progress bar, the table frame, the three
// timers, its place on the screen, colours and exit. Its menus are built
// from the table in mainmenus.cpp, the Operator through which the core talks
// to the user is in mainwindowoperator.cpp, the windows it makes when first
// asked for are in windowsondemand.cpp.

#include "app/mainmenus.h"
#include "help/helpbook.h"
#include "operator.h"
#include "state/appstate.h"
#include "state/startup.h"

#include <QMainWindow>
#include <memory>

class AnalyzerConnection;
class FactorySetupWindow;
class GraphWindow;
class HelpWindow;
class MemoryChipDialog;
class Exchange;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QTableView;
class QTimer;
class GradientButton;
class MemoryDumpWindow;
class MessageDialog;
class GradientProgressBar;
class NoteEditorDialog;
class PortSearchDialog;
class PortListDialog;
class RecordHistory;
class RecordTableView;
class ServiceInfoDialog;
class GradientLabel;
class IndicatorPageWindow;
class ServicingDeviceDialog;
class ProgrammingDialog;
class MemoryMapWindow;
class ReinitWizard;
class WidgetPortPanel;

class MainWindow : public QMainWindow, public Operator {
    Q_OBJECT
public:
    MainWindow(AppState& state, const CommandLine& options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Operator (mainwindowoperator.cpp)
    int message(const QString& suffix, const QString& text, int kind, int buttons) override;
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& preset, bool masked) override;
    void status(const QString& text) override;
    void progress(int position, int maximum) override;
    void standardBox(const QString& text, int level) override;

    // Named parts of the window, for the other windows and for tests.
    MainWindowActions actions;
    GradientLabel* portPanel = nullptr;
    GradientLabel* sizePanel = nullptr;
    GradientLabel* hintPanel = nullptr;
    GradientLabel* statusPanel = nullptr;
    GradientProgressBar* progressBar = nullptr;
    GradientButton* exitButton = nullptr;
    // Beside the progress bar while an analyzer operation runs: "Отмена", as
    // Escape does; hidden otherwise.
    GradientButton* cancelButton = nullptr;
    QTableView* recordTable = nullptr;
    // Above the table: shows only the records whose identification number,
    // note or analyzer number holds its text (Ctrl+F); beside it, how many
    // records are shown while it holds one.
    QLineEdit* filterField = nullptr;
    QLabel* filterCount = nullptr;
    QMenu* recordMenu = nullptr;
    QMenu* loadMenu = nullptr;
    QTimer* portCheckTimer = nullptr;
    RecordTableView* recordView = nullptr;  // carries recordTable's events to the table
    NoteEditorDialog* noteEditor = nullptr; // the note editor
    RecordHistory* recordHistory = nullptr; // undo and redo of the record edits
    MessageDialog* messageDialog() const { return dialog_; }
    PortListDialog* portListDialog = nullptr;         // the list of serial ports
    PortSearchDialog* portSearchDialog = nullptr;     // the port search window
    ServiceInfoDialog* serviceInfoDialog = nullptr;   // the analyzer's service information
    FactorySetupWindow* factorySetupWindow = nullptr; // the factory set-up's progress
    MemoryChipDialog* memoryChipDialog = nullptr;     // its memory-chip question
    MemoryDumpWindow* memoryDumpWindow = nullptr;     // the memory dump, made on first use
    // The read/delete window of one page and the memory map, made on first
    // use and kept: the map shows its last load when opened again.
    IndicatorPageWindow* indicatorPageWindow();
    MemoryMapWindow* memoryMapWindow();
    // The servicing device's configuration window, made on first use and
    // kept: its configuration-mode record lasts the whole run.
    ServicingDeviceDialog* servicingDeviceDialog();
    // The indicator re-initialisation wizard, made on first use.
    ReinitWizard* reinitWizard();
    // The graph window, made on first use and kept (it keeps its chart kind
    // and zoom between records).
    GraphWindow* graphWindow();
    // The help viewer, made on first use over the help folder found at start.
    HelpWindow* helpWindow();
    // Opens the help viewer at a topic: every "Справка" of the program and
    // F1 of its windows come here.
    void showHelpTopic(int topic);
    // Where the help was looked for, and the folder used.
    const help::HelpLocation& helpLocation() const { return helpLocation_; }
    // Help topics of the main window's own items.
    static constexpr int MainHelpTopic = 0;     // "Справка" menu, F1, the load menu
    static constexpr int RecordHelpTopic = 12;  // the record menu
    static constexpr int ColoursHelpTopic = 13; // "Установка цветов"
    // Double click or Enter on the table, and the two chart items of the
    // record menu: the graph window for the current record.
    void openRecordGraph();

    // The link to the analyzer; every analyzer command goes through it.
    AnalyzerConnection& analyzer() { return *analyzer_; }
    Exchange& exchange();

    // Applies the colours of the settings to the window and the table.
    void applyColours();
    // The settings as they stand, window placement included.
    Settings currentSettings() const;
    // The access code was accepted (or access ends): the service commands
    // show (or hide).
    void setAccessGranted(bool granted);
    // Runs the unsaved-data question; true when the program may end.
    bool confirmExitAndSave();
    // "Создать таблицу Excel": the save dialog, then the spreadsheet export.
    void exportSpreadsheet();
    // "Печать...": the print dialog (A4 landscape offered), then the table
    // as the grid shows it; "Предварительный просмотр...": the same pages
    // in the preview window, printed from there.
    void printTable();
    void previewTable();
    // The table's pages on `printer` as it is set up; the pages printed.
    int printTableTo(QPrinter& printer);
    // "Считать данные из анализатора" of the Анализатор menu and of the
    // load menu: reading the analyzer into the database.
    void downloadFromAnalyzer();
    void downloadFromLoadMenu();
    // "Считать служебную информацию": the list in its window once it is read.
    void readServiceInformation();
    // "Ввести пароль доступа": the right code shows the service commands.
    void enterAccessCode();
    // "Программирование ДЗМ": the programming code opens the programming
    // window (the extended code with element-by-element mode).
    void openProgramming();
    ProgrammingDialog* programmingDialog();
    // "Отмена": stops the running analyzer operation cleanly.
    void cancelAnalyzerOperation();

signals:
    // The program is to end with this exit code (the entry connects it to the
    // application's exit; hidden windows must not keep the program alive).
    void programEnds(int code);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void checkProgramFile();
    void checkPortPresent();

private:
    // The table's handlers call the window's own parts.
    friend class MainMenus;

    void buildClientArea();
    void buildTable();
    void layoutClientArea();
    void placeWindow();
    void chooseColour(int32_t& colour, bool repaintTable);
    void saveSettingsNow();
    void setupAnalyzer();
    // The system's ports, read once after the window's first picture.
    void listPortsOnce();
    // Commands that talk to the analyzer or change the database are off
    // while an exchange runs (the table says which).
    void analyzerBusy(bool busy);
    // A problem of the analyzer's set-up that came up during the run (the
    // traffic log could not be written), told in a message when no
    // operation runs.
    void showLaterProblem();
    void showPortList();
    // A close while the analyzer works: asks whether to stop it first.
    void askToInterruptAndExit();

    AppState& state_;
    CommandLine options_;
    QWidget* client_ = nullptr;
    QFrame* tableFrame = nullptr;
    MessageDialog* dialog_ = nullptr;
    bool exitConfirmed_ = false;
    std::unique_ptr<MainMenus> menus_;
    // The user chose to stop the operation and exit: the window closes as
    // soon as the operation is over.
    bool closeAfterExchange_ = false;
    bool portsListed_ = false;
    QString laterProblem_; // waits for showLaterProblem()
    bool askingToInterrupt_ = false;
    // From a close that cancelled the exchange until the close runs again:
    // the errors the cancelled operation might still report are not the
    // link's fault.
    bool windingDown_ = false;
    std::unique_ptr<AnalyzerConnection> analyzer_;
    std::unique_ptr<WidgetPortPanel> widgetPortPanel_;
    IndicatorPageWindow* indicatorPageWindow_ = nullptr;
    MemoryMapWindow* memoryMapWindow_ = nullptr;
    ServicingDeviceDialog* servicingDeviceDialog_ = nullptr;
    GraphWindow* graphWindow_ = nullptr;
    ReinitWizard* reinitWizard_ = nullptr;
    ProgrammingDialog* programmingDialog_ = nullptr;
    HelpWindow* helpWindow_ = nullptr;
    help::HelpLocation helpLocation_;
};
