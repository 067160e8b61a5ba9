#pragma once
// The main window: menus, status panels, progress bar, the table frame, the
// three timers, and the Operator through which the core talks to the user.

#include "state/appstate.h"
#include "operator.h"
#include "state/startup.h"

#include <QHash>
#include <QMainWindow>
#include <memory>

class AnalyzerConnection;
class Exchange;
class QAction;
class QFrame;
class QMenu;
class QTableView;
class QTimer;
class TEQColorPanel;
class TEQMessageDlgF;
class TEQProgressBar;
class TFedit;
class TFindPort;
class TForm1;
class TMainGrid;
class TPanelPB;
class WidgetPortPanel;

class TMain : public QMainWindow, public Operator {
    Q_OBJECT
public:
    TMain(AppState& state, const CommandLine& options, QWidget* parent = nullptr);
    ~TMain() override;

    // Operator
    int message(const QString& suffix, const QString& text, int kind, int buttons) override;
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& preset, bool masked) override;
    void status(const QString& text) override;
    void progress(int position, int maximum) override;
    void standardBox(const QString& text, int level) override;

    // Named parts of the window, for the other windows and for tests.
    QAction* menuItem(int number) const { return items_.value(number); }
    TPanelPB* PanelPB1 = nullptr;
    TPanelPB* PanelPB2 = nullptr;
    TPanelPB* PanelPB3 = nullptr;
    TPanelPB* PanelPB4 = nullptr;
    TEQProgressBar* EQProgressBar1 = nullptr;
    TEQColorPanel* EQColorPanel1 = nullptr;
    QTableView* StringGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    TMainGrid* Grid = nullptr; // carries StringGrid1's events to the table
    TFedit* Fedit = nullptr;   // the note editor
    TEQMessageDlgF* messageDialog() const { return dialog_; }
    TForm1* Form1 = nullptr;       // the list of serial ports
    TFindPort* FindPort = nullptr; // the port search window

    // The link to the analyzer; every analyzer command goes through it.
    AnalyzerConnection& analyzer() { return *analyzer_; }
    Exchange& exchange();

    // Applies the colours of the settings to the window and the table.
    void applyColours();
    // The settings as they stand, window placement included.
    Settings currentSettings() const;
    // Runs the unsaved-data question; true when the program may end.
    bool ConfirmExitAndSave();
    // "Создать таблицу Excel": the save dialog, then the spreadsheet export.
    void MenuItem90Click();
    // Reading the analyzer into the database (the Анализатор menu and the
    // load menu), writing the current record back, clearing the analyzer.
    void MenuItem21Click();
    void MenuItem62Click();
    void MenuItem24Click();
    void MenuItem63Click();
    void MenuItem9Click();
    void MenuItem25Click();

signals:
    // The program is to end with this exit code (the entry connects it to the
    // application's exit; hidden windows must not keep the program alive).
    void programEnds(int code);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

private:
    void buildMenus();
    void buildClientArea();
    void buildTable();
    void layoutClientArea();
    void placeWindow();
    QAction* addItem(QMenu* menu, int number, const QString& caption,
                     const QKeySequence& shortcut = {}, bool enabled = false);
    void chooseColour(int32_t& colour, bool repaintTable);
    void saveSettingsNow();
    void showPaths();
    void showAbout();
    void setupAnalyzer();
    // Commands that talk to the analyzer are off while an exchange runs.
    void analyzerBusy(bool busy);
    void MenuItem23Click();

    AppState& state_;
    CommandLine options_;
    QHash<int, QAction*> items_;
    QWidget* client_ = nullptr;
    QFrame* Bevel1 = nullptr;
    TEQMessageDlgF* dialog_ = nullptr;
    bool exitConfirmed_ = false;
    QMenu* analyzerMenu_ = nullptr;
    QHash<QAction*, bool> enabledBeforeBusy_;
    bool closeAfterExchange_ = false;
    // From a close that cancelled the exchange until the close runs again:
    // the errors the cancelled operation reports are not the link's fault.
    bool windingDown_ = false;
    std::unique_ptr<AnalyzerConnection> analyzer_;
    std::unique_ptr<WidgetPortPanel> portPanel_;
};
