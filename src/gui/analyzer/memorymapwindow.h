// SPDX-License-Identifier: MIT
#pragma once
// MemoryMapWindow ("Карта памяти"): the analyzer's 500 pages as a 25 x 20
// grid of coloured cells (free, indicator intact, indicator with a corroded
// element) and the list of the stored indicators' numbers. A click on a
// cell or a list line opens that page in the read/delete window. The grid
// is an off-screen image whose cells keep their colours between paints; the
// window keeps the pages of its last load, so a reopened map shows them.

#include "analyzer/memorymap.h"

#include <QDialog>
#include <QImage>

class HelpLink;
class Exchange;
class GradientButton;
class GradientLabel;
class IndicatorPageWindow;
class Operator;
class QAction;
class QLabel;
class RestingControls;
class QListWidget;
class QMenu;

class MemoryMapWindow : public QDialog {
    Q_OBJECT
public:
    // Form geometry: the image's top-left corner on the window, its size,
    // and the grid inside the image.
    static constexpr int ImageLeft = 30;
    static constexpr int ImageTop = 50;
    static constexpr int ImageWidth = 531;
    static constexpr int ImageHeight = 421;
    static constexpr int GridLeft = 30;
    static constexpr int GridTop = 20;
    static constexpr int CellPitch = 20;
    static constexpr int CellFill = 17;

    // `pageWindow` is the read/delete window the pages open in.
    MemoryMapWindow(Exchange& ex, Operator& op, IndicatorPageWindow* pageWindow,
                    QWidget* parent = nullptr);

    // "Загрузить": reads the pages and colours the cells one by one.
    void load();
    // Opens page `page` in the read/delete window (nothing but a repaint
    // for a free page).
    void openPage(int page);
    // The page of window point `pos` (window client pixels); -1 outside
    // the grid.
    static int pageAt(const QPoint& pos);
    // Window rectangle of page `page`'s cell fill.
    static QRect cellRect(int page);

    const memorymap::MemoryMap& map() const { return map_; }
    // The grid as painted, in image pixels.
    const QImage& mapImage() const { return image_; }
    int selectedPage() const { return selected_; }

    GradientLabel* titlePanel = nullptr;
    GradientLabel* numbersPanel = nullptr;
    QListWidget* numberList = nullptr;
    GradientButton* helpButton = nullptr;
    // The button and F1 open help topic 8 once the main window gives
    // the help handler.
    HelpLink* helpLink = nullptr;
    static constexpr int HelpTopic = 8;
    GradientButton* loadButton = nullptr;
    GradientButton* closeButton = nullptr;
    QMenu* pageMenu = nullptr;
    QAction* pageItem = nullptr;   // the number of the clicked page (a heading)
    QAction* pageIdItem = nullptr; // the identification number of the clicked page
    QAction* expandItem = nullptr; // "Развернуть", only for a page that holds a record

    // The legend under the grid: a swatch in each cell colour beside its
    // meaning.
    struct LegendEntry {
        QColor colour;
        QString text;
    };
    static QList<LegendEntry> legendEntries();
    QWidget* legend = nullptr;
    QList<QLabel*> legendSwatches; // in the order of legendEntries()

    // Closing while the analyzer works stops the operation instead; the
    // window stays until it is over.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void drawGrid();
    void fillCell(int page, const QColor& colour);
    void showPageMenu(const QPoint& pos);
    void openListLine(int row);
    void analyzerBusy(bool busy);
    void buildLegend();

    Exchange& ex_;
    Operator& op_;
    IndicatorPageWindow* pageWindow_;
    memorymap::MemoryMap map_;
    QImage image_;
    QColor background_;
    int selected_ = 0;
    RestingControls* resting_ = nullptr;
};
