// SPDX-License-Identifier: MIT
#pragma once
// GraphWindow ("Графика"): one indicator record's figures in a column of
// panels, the dates of its working elements in a small grid, and one of the
// charts (analysis/chartdata.h's kinds: rate per element, intact elements
// over time, remaining pipe wall over time) with its zoom controls, status
// bar and picture save. The
// window only shows what the core computed (analysis/figures.h,
// analysis/graphpage.h, analysis/chartdata.h); closing only hides it.
//
// Usage:
//     graph->openRecord(); // the table's current record, as the table opens it

#include "analysis/chartdata.h"
#include "analysis/figures.h"
#include "analysis/graphpage.h"
#include "kit/elidedlabel.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>

struct AppState;
struct ChartReadout;
class HelpLink;
class KeptPlace;
class ChartWidget;
class GradientButton;
class GradientLabel;
class Operator;
class QAction;
class QLabel;
class QMenu;
class QPagedPaintDevice;
class QSlider;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolButton;

class GraphWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int StatusPanelCount = 9;

    GraphWindow(AppState& state, Operator& op, QWidget* parent = nullptr);

    // Opens the window from the record table: closes it, falls back from the
    // pipe chart to the speed chart for a record without wall thickness, and
    // shows the current record.
    void openRecord();
    // Computes the current record's figures and fills the window; with
    // `showing` the window is then shown. False when there was nothing to
    // show (no initialisation date, no record, a pipe chart without wall
    // thickness): the window is left as it was and stays closed.
    bool showRecordGraph(bool showing);
    // The chart buttons: closes the window, switches to `kind` and shows the
    // current record again.
    void showChartKind(ChartKind kind);
    ChartKind chartKind() const { return kind_; }

    // Zoom steps of the buttons and the popup menu (kept within 1..50), and
    // both zooms back to 1.
    void stepZoomY(int delta);
    void stepZoomX(int delta);
    void resetZoom();

    // "Сохранить изображение в файле": the save dialog with the proposed
    // name, then the picture written to the chosen file; a cancelled dialog
    // writes nothing, a failed write is reported by message.
    void savePicture();
    // The chart as the user sees it, and the name proposed for it.
    QImage chartPicture() const;
    QString proposedPictureName() const;
    // Writes `picture` as a JPEG of quality 100 to `fileName`, replacing the
    // file whole or not at all; false with *error (the file and the reason).
    static bool writePicture(const QImage& picture, const QString& fileName, QString* error);

    // "Печать...": the print dialog (A4 landscape offered), then the chart
    // as the user sees it (without the scroll bars) on one page; a
    // cancelled dialog prints nothing.
    void printChart();
    // The chart on one page of `device` (set up by the caller), titled with
    // printTitle(); false when nothing could be printed.
    bool printChartTo(QPagedPaintDevice& device) const;
    // The indicator's identification as the window shows it ("П - " or
    // "М - " and the Id).
    QString printTitle() const;

    // The figures and left-column texts of the last fill.
    const RecordFigures& figures() const { return session_.figures; }
    const GraphPage& page() const { return page_; }
    // The virtual element's date cell is drawn white on red now.
    bool blinkCellLit() const;
    // Toggles the blink (what the 750 ms timer does).
    void toggleBlink();
    // Status bar panels 1..7 from the chart as it stands (what the 100 ms
    // timer does).
    void refreshStatus();
    QString readoutText() const { return readout_; }

    // Named parts, for tests.
    ChartWidget* chart = nullptr;
    QLabel* designIdLabel = nullptr;
    GradientLabel* idPanel = nullptr;
    GradientLabel* initDatePanel = nullptr;
    GradientLabel* countPanel = nullptr;
    GradientLabel* thicknessPanel = nullptr;
    GradientLabel* packagePanel = nullptr;
    GradientLabel* depthPanel = nullptr;
    GradientLabel* wearPanel = nullptr;
    GradientLabel* ratePanel = nullptr;
    GradientLabel* virtualOnPanel = nullptr; // "Расчет виртуальной скорости разрешен"
    GradientLabel* virtualElementPanel = nullptr; // "Виртуальная скорость для элемента: " V
    QTableWidget* elementGrid = nullptr;
    QSlider* zoomYBar = nullptr;
    QSlider* zoomXBar = nullptr;
    QToolButton* zoomYInButton = nullptr;
    QToolButton* zoomYOutButton = nullptr;
    QToolButton* zoomXInButton = nullptr;
    QToolButton* zoomXOutButton = nullptr;
    QToolButton* zoomResetButton = nullptr;
    QToolButton* closeToolButton = nullptr;
    GradientButton* closeButton = nullptr;
    // The chart kinds' buttons, by kind ("speedButton", ...).
    std::array<GradientButton*, ChartKindCount> kindButtons{};
    GradientButton* kindButton(ChartKind kind) const { return kindButtons[size_t(kind)]; }
    GradientButton* helpButton = nullptr;
    // The button and F1 open help topic 3 once the main window gives
    // the help handler.
    HelpLink* helpLink = nullptr;
    // Where the user last left the window; it opens there once it has one.
    KeptPlace* keptPlace = nullptr;
    static constexpr int HelpTopic = 3;
    GradientButton* saveButton = nullptr;
    QStatusBar* statusBar = nullptr;
    std::array<ElidedLabel*, StatusPanelCount> statusPanels{};
    QMenu* chartMenu = nullptr;
    QAction* zoomYInItem = nullptr;
    QAction* zoomYOutItem = nullptr;
    QAction* zoomXInItem = nullptr;
    QAction* zoomXOutItem = nullptr;
    QAction* zoomResetItem = nullptr;
    QAction* printItem = nullptr; // also Ctrl+P in the window
    QAction* closeItem = nullptr;
    QTimer* statusTimer = nullptr;
    QTimer* blinkTimer = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The status and blink timers run only while the window shows.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildLeftColumn();
    QWidget* buildChartArea();
    void buildStatusBar();
    void buildMenu();
    void showPage();
    void paintGrid();
    void showReadout(const ChartReadout& readout);

    AppState& state_;
    Operator& op_;
    FiguresSession session_;
    GraphPage page_;
    ChartKind kind_ = ChartKind::Speed;
    uint32_t recordId_ = 0;
    bool virtualOn_ = false; // the option as it was when the figures were computed
    bool blink_ = false;
    QString readout_;
};
