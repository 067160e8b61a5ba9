// SPDX-License-Identifier: MIT
// The graph window over one record: the rendered charts (pixels that carry
// meaning, and a PNG of each kind under the build folder to look at), the
// left column and the blinking virtual element, zoom limits, the cursor
// readout, and the picture save (name, colours, cancel, unwritable places).

#include "analysis/chartwidget.h"
#include "analysis/graphwindow.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "state/appstate.h"

#include "modalscript.h"
#include "pathshape_helper.h"
#include "recordbuilder.h"
#include "scriptedoperator.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <functional>

Q_DECLARE_METATYPE(ChartKind)

namespace {

constexpr uint32_t IndicatorId = 1234;
constexpr double WallThickness = 5.0;

// A 16-element plate (t = 100 micrometres) initialised on 1 January 2012
// whose fifteen working elements corroded at uneven intervals up to
// 1 January 2027: fifteen years of pipe bars, steps of different rates.
IndicatorRecord fifteenYears() {
    const QList<RecordDate> dates{{13, 1, 1}, {13, 9, 1}, {15, 1, 1}, {15, 6, 1}, {16, 1, 1},
                                  {18, 1, 1}, {18, 3, 1}, {20, 1, 1}, {21, 1, 1}, {22, 7, 1},
                                  {23, 1, 1}, {24, 1, 1}, {25, 5, 1}, {26, 1, 1}, {27, 1, 1}};
    IndicatorRecord r = plate(IndicatorId, 16, 100, {12, 1, 1}, dates);
    r.setWallThickness(WallThickness);
    return r;
}

// Share of the pixels of row y, columns x0..x1, that have colour c.
double rowShare(const QImage& image, int y, int x0, int x1, QColor c) {
    int hits = 0;
    for (int x = x0; x <= x1; ++x)
        if (image.pixelColor(x, y) == c) ++hits;
    return double(hits) / double(x1 - x0 + 1);
}

} // namespace

class TestGraphWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rendersEachKind_data();
    void rendersEachKind();
    void noDataChart();
    void leftColumnAndBlink();
    void pipeOffWithoutWallThickness();
    void zoomStopsAtOneAndFifty();
    void readoutOnlyOverPoints();
    void dragScrollsAndMenuOpens();
    void pictureName_data();
    void pictureName();
    void savedPictureKeepsColours();
    void cancelledDialogWritesNothing();
    void unwritablePlaceGivesError_data();
    void unwritablePlaceGivesError();

private:
    GraphWindow* open(ChartKind kind, bool virtualOn = false);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<ScriptedOperator> op_;
    std::unique_ptr<GraphWindow> w_;
};

void TestGraphWindow::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
    state_->db.slot(7) = fifteenYears();
    state_->db.dbLoaded = true;
    state_->table.currentRecord = 7;
    op_ = std::make_unique<ScriptedOperator>();
    w_ = std::make_unique<GraphWindow>(*state_, *op_);
}

void TestGraphWindow::cleanup() {
    w_.reset();
    op_.reset();
    state_.reset();
    dir_.reset();
}

GraphWindow* TestGraphWindow::open(ChartKind kind, bool virtualOn) {
    state_->settings.flagVirtualSpeed = virtualOn;
    w_->showChartKind(kind);
    return w_.get();
}

void TestGraphWindow::rendersEachKind_data() {
    QTest::addColumn<ChartKind>("kind");
    QTest::addColumn<QColor>("first");  // the plot gradient's first line
    QTest::addColumn<QColor>("last");   // and its last line
    QTest::addColumn<QColor>("series"); // the lead series' colour
    QTest::newRow("speed") << ChartKind::Speed << QColor(255, 0, 0) << QColor(0, 128, 0)
                           << QColor(255, 255, 0);
    QTest::newRow("elements") << ChartKind::Elements << QColor(0, 128, 0) << QColor(255, 0, 0)
                              << QColor(255, 255, 0);
    QTest::newRow("pipe") << ChartKind::Pipe << QColor(0, 128, 0) << QColor(255, 0, 0)
                          << QColor(0, 0, 255);
}

void TestGraphWindow::rendersEachKind() {
#ifdef Q_OS_WIN
    // Wine's offscreen platform has none of the fonts the sizes are made
    // for: its stand-in is wider, so the texts and the plot get less room.
    QSKIP("font metrics of Wine's offscreen platform");
#endif
    QFETCH(ChartKind, kind);
    QFETCH(QColor, first);
    QFETCH(QColor, last);
    QFETCH(QColor, series);
    GraphWindow* w = open(kind);
    QVERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(op_->messages.size(), 0);
    QCOMPARE(w->chartKind(), kind);

    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(out));
    QVERIFY(w->grab().save(out + QStringLiteral("/graph-%1.png").arg(chartKindName(kind))));

    ChartWidget* chart = w->chart;
    const QImage& image = chart->picture();
    QCOMPARE(image.size(), chart->size());
    const ChartLayout lay = chart->layout();
    const ChartScale sc = chart->scale();
    const QRect plot = lay.plot;
    QVERIFY(plot.width() > 300 && plot.height() > 200);

    // The gradient's first and last lines, crossed only by grid lines.
    QVERIFY2(rowShare(image, plot.top(), plot.left(), plot.right(), first) > 0.8,
             qPrintable(QStringLiteral("top %1").arg(
                 image.pixelColor(plot.center().x(), plot.top()).name())));
    QVERIFY2(rowShare(image, plot.bottom(), plot.left(), plot.right(), last) > 0.8,
             qPrintable(image.pixelColor(plot.center().x(), plot.bottom()).name()));
    // Value 0 sits five pixels above the bottom edge: the grey zero line.
    const int zeroRow = plot.top() + sc.yPixel(0.0);
    QCOMPARE(zeroRow, plot.bottom() - 4);
    QVERIFY(rowShare(image, zeroRow, plot.left(), plot.right(), QColor(128, 128, 128)) > 0.8);
    // The frame and the title strip's first line.
    QCOMPARE(image.pixelColor(1, image.height() / 2), QColor(128, 0, 128));
    QCOMPARE(image.pixelColor(lay.title.center().x(), lay.title.top()), QColor(0, 0, 255));

    // The lead series where it must be: one point's value, halfway to zero.
    const ChartSeries& s = chart->data().series[0];
    const int i = s.count / 2;
    const int x = plot.left() + (sc.xPixel(i) + sc.xPixel(i + 1)) / 2;
    const int top = plot.top() + sc.yPixel(s.y(i));
    if (kind == ChartKind::Pipe) {
        // Bars: solid blue from the zero line up to the value (grid lines
        // drawn over them are skipped).
        int blue = 0, rows = 0;
        for (int y = top + 2; y < zeroRow - 2; ++y, ++rows)
            if (image.pixelColor(x, y) == series) ++blue;
        QVERIFY(rows > 50);
        QVERIFY2(blue > rows * 8 / 10, qPrintable(QStringLiteral("%1/%2").arg(blue).arg(rows)));
        QVERIFY(image.pixelColor(x, top - 3) != series);
    } else {
        // The staircase line, three pixels wide, at the value of point i.
        bool found = false;
        for (int y = top - 1; y <= top + 1; ++y)
            found = found || image.pixelColor(x, y) == series;
        QVERIFY2(found, qPrintable(image.pixelColor(x, top).name()));
    }
}

void TestGraphWindow::noDataChart() {
    // Nothing corroded yet, the real calculation: an upper estimate of the
    // rate and the no-data chart in a window that showed nothing before.
    state_->db.slot(7) = plate(IndicatorId, 10, 100, {12, 1, 1}, {});
    GraphWindow* w = open(ChartKind::Elements);
    QVERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY2(w->ratePanel->caption().startsWith(QLatin1Char('<')),
             qPrintable(w->ratePanel->caption()));
    QCOMPARE(w->chart->data().title, QStringLiteral("Графические данные отсутствуют!  ДЗМ № 1234"));
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(out));
    QVERIFY(w->grab().save(out + QStringLiteral("/graph-nodata.png")));

    // The window's first look: blue to black behind one red line (two
    // pixels) at value 1, whose middle the grid's grey line at 1 crosses:
    // the grid is drawn over the series.
    const QImage& image = w->chart->picture();
    const QRect plot = w->chart->layout().plot;
    const ChartScale sc = w->chart->scale();
    QVERIFY(rowShare(image, plot.top(), plot.left(), plot.right(), QColor(0, 0, 255)) > 0.8);
    QVERIFY(rowShare(image, plot.bottom(), plot.left(), plot.right(), QColor(0, 0, 0)) > 0.8);
    const int lineRow = plot.top() + sc.yPixel(1.0);
    const QColor red(255, 0, 0);
    QVERIFY(rowShare(image, lineRow, plot.left(), plot.right(), QColor(128, 128, 128)) > 0.8);
    QVERIFY(std::max(rowShare(image, lineRow - 1, plot.left(), plot.right(), red),
                     rowShare(image, lineRow + 1, plot.left(), plot.right(), red)) > 0.8);
    QVERIFY(rowShare(image, lineRow - 5, plot.left(), plot.right(), red) < 0.1);
}

void TestGraphWindow::leftColumnAndBlink() {
    // Elements 1..3 corroded, the virtual calculation on: element 4 is the
    // virtual one, dated today.
    state_->db.slot(7) =
        plate(IndicatorId, 10, 100, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
    GraphWindow* w = open(ChartKind::Speed, true);
    QVERIFY(w->isVisible());
    QCOMPARE(w->figures().virtualElement, 4);
    QVERIFY(w->virtualOnPanel->isVisible());
    QVERIFY(w->virtualElementPanel->isVisible());
    QCOMPARE(w->virtualElementPanel->caption(),
             QStringLiteral("Виртуальная скорость для элемента: 4"));
    QCOMPARE(w->designIdLabel->text(), QStringLiteral("П - 1234"));
    QCOMPARE(w->idPanel->caption(), QStringLiteral("1234"));
    QCOMPARE(w->elementGrid->rowCount(), 10);
    QCOMPARE(w->elementGrid->height(), 20 * 10 + 2);
    QCOMPARE(w->elementGrid->item(4, 0)->text(), QStringLiteral(" 4"));
    QCOMPARE(w->elementGrid->item(4, 1)->text(), w->page().gridDates.at(4));
    QCOMPARE(w->elementGrid->item(5, 1)->text(), QStringLiteral("     ----"));
    QCOMPARE(w->blinkTimer->interval(), 750);

    auto cellColours = [w](int row) {
        const QTableWidgetItem* item = w->elementGrid->item(row, 1);
        return qMakePair(item->background().color(), item->foreground().color());
    };
    const auto plain = qMakePair(QColor(255, 255, 0), QColor(0, 0, 0));
    const auto lit = qMakePair(QColor(255, 0, 0), QColor(255, 255, 255));
    if (w->blinkCellLit()) w->toggleBlink();
    QCOMPARE(cellColours(4), plain);
    w->toggleBlink();
    QVERIFY(w->blinkCellLit());
    QCOMPARE(cellColours(4), lit);
    QCOMPARE(cellColours(3), plain);
    w->toggleBlink();
    QCOMPARE(cellColours(4), plain);

    // The same record with the real calculation: no virtual panels, no blink.
    w = open(ChartKind::Speed, false);
    QCOMPARE(w->figures().virtualElement, -1);
    QVERIFY(!w->virtualOnPanel->isVisible());
    QVERIFY(!w->virtualElementPanel->isVisible());
    w->toggleBlink();
    w->toggleBlink();
    QVERIFY(!w->blinkCellLit());
    QCOMPARE(cellColours(4), plain);
}

void TestGraphWindow::pipeOffWithoutWallThickness() {
    GraphWindow* w = open(ChartKind::Pipe);
    QVERIFY(w->kindButton(ChartKind::Pipe)->isEnabled());
    QCOMPARE(w->chart->data().series[0].kind, SeriesKind::Bars);

    // Opened from the table for a record without wall thickness: speed.
    state_->db.slot(7).setWallThickness(0.0);
    w->openRecord();
    QVERIFY(w->isVisible());
    QCOMPARE(w->chartKind(), ChartKind::Speed);
    QVERIFY(!w->kindButton(ChartKind::Pipe)->isEnabled());
    QCOMPARE(w->chart->data().series[0].kind, SeriesKind::Steps);
    QVERIFY(w->chart->data().title.startsWith(QStringLiteral("График скорости коррозии.")));

    // Asked for the pipe chart anyway: nothing is drawn, the window stays closed.
    w->showChartKind(ChartKind::Pipe);
    QVERIFY(!w->isVisible());
}

void TestGraphWindow::zoomStopsAtOneAndFifty() {
#ifdef Q_OS_WIN
    // Wine's offscreen platform has none of the fonts the sizes are made
    // for: its stand-in is wider, so the texts and the plot get less room.
    QSKIP("font metrics of Wine's offscreen platform");
#endif
    GraphWindow* w = open(ChartKind::Pipe);
    ChartWidget* chart = w->chart;
    QCOMPARE(chart->zoomY(), 1);
    w->zoomYOutButton->click();
    w->zoomXOutButton->click();
    QCOMPARE(chart->zoomY(), 1);
    QCOMPARE(chart->zoomX(), 1);
    for (int k = 0; k < 60; ++k) {
        w->zoomYInButton->click();
        w->zoomXInItem->trigger();
    }
    QCOMPARE(chart->zoomY(), 50);
    QCOMPARE(chart->zoomX(), 50);
    QCOMPARE(w->zoomYBar->value(), 50);
    QCOMPARE(w->zoomXBar->value(), 50);
    // A zoom change puts the scroll bars back to the start and widens them.
    const ChartScale sc = chart->scale();
    QCOMPARE(chart->horizontalBar()->value(), sc.plotWidth / 2);
    QCOMPARE(chart->horizontalBar()->maximum(), sc.plotWidth * 50);
    QCOMPARE(sc.xPixel(0), 0);
    // At the window's design size (the test's screen is narrower, and the
    // window opens fitted to it, its status panels shortened).
    w->resize(1050, 670);
    QCoreApplication::processEvents();
    w->refreshStatus();
    QCOMPARE(w->statusPanels[1]->text(), QStringLiteral("Scale Y50  :  X50"));
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(out));
    QVERIFY(w->grab().save(out + QStringLiteral("/graph-pipe-zoom50.png")));

    w->zoomYOutItem->trigger();
    QCOMPARE(chart->zoomY(), 49);
    w->zoomResetButton->click();
    QCOMPARE(chart->zoomY(), 1);
    QCOMPARE(chart->zoomX(), 1);
    QCOMPARE(w->zoomYBar->value(), 1);
    QCOMPARE(w->zoomXBar->value(), 1);
    w->zoomXBar->setValue(7);
    QCOMPARE(chart->zoomX(), 7);
    w->zoomResetItem->trigger();
    QCOMPARE(chart->zoomX(), 1);
}

void TestGraphWindow::readoutOnlyOverPoints() {
#ifdef Q_OS_WIN
    // Wine's offscreen platform has none of the fonts the sizes are made
    // for: its stand-in is wider, so the texts and the plot get less room.
    QSKIP("font metrics of Wine's offscreen platform");
#endif
    GraphWindow* w = open(ChartKind::Speed);
    ChartWidget* chart = w->chart;
    const QRect plot = chart->layout().plot;
    const ChartScale sc = chart->scale();
    auto move = [chart](const QPoint& pos) {
        QMouseEvent e(QEvent::MouseMove, QPointF(pos), chart->mapToGlobal(QPointF(pos)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &e);
    };
    // Over point 2 (the category label 3 of the speed chart).
    move(QPoint(plot.left() + sc.xPixel(2), plot.center().y()));
    QCOMPARE(w->statusPanels[8]->text(), QStringLiteral("2"));
    QVERIFY2(w->readoutText().startsWith(QStringLiteral("[3]:[")), qPrintable(w->readoutText()));
    QCOMPARE(w->statusPanels[0]->text(), w->readoutText());
    // Left of point 0 no value is read.
    move(QPoint(plot.left() - 30, plot.center().y()));
    QCOMPARE(w->statusPanels[8]->text(), QString());
    QVERIFY2(w->readoutText().startsWith(QStringLiteral("[]:[")), qPrintable(w->readoutText()));
    // Right of the last point neither.
    chart->horizontalBar()->setValue(chart->horizontalBar()->maximum());
    move(QPoint(plot.right(), plot.center().y()));
    QVERIFY(w->chart->scale().pixelToX(plot.width() - 1) > chart->data().series[0].count + 0.5);
    QCOMPARE(w->statusPanels[8]->text(), QString());
    QVERIFY(w->readoutText().startsWith(QStringLiteral("[]:[")));
}

void TestGraphWindow::dragScrollsAndMenuOpens() {
    GraphWindow* w = open(ChartKind::Pipe);
    ChartWidget* chart = w->chart;
    w->zoomXBar->setValue(5); // room to scroll sideways
    QScrollBar* h = chart->horizontalBar();
    QScrollBar* v = chart->verticalBar();
    const int h0 = h->value(), v0 = v->value();
    const int zeroBefore = chart->scale().yPixel(0.0);
    QCOMPARE(chart->scale().xPixel(0), 0);
    const QImage before = chart->picture();

    const QPoint from = chart->layout().plot.center();
    QTest::mousePress(chart, Qt::LeftButton, {}, from);
    QCOMPARE(chart->cursor().shape(), Qt::SizeAllCursor);
    auto drag = [chart](const QPoint& pos) {
        QMouseEvent e(QEvent::MouseMove, QPointF(pos), chart->mapToGlobal(QPointF(pos)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &e);
    };
    drag(from + QPoint(-25, 0));
    drag(from + QPoint(-40, 20)); // left by 40, down by 20 in all
    QTest::mouseRelease(chart, Qt::LeftButton, {}, from + QPoint(-40, 20));
    QCOMPARE(chart->cursor().shape(), Qt::ArrowCursor);
    // The content followed the mouse: index 0 went 40 pixels left, value 0
    // 20 pixels down, and the picture was drawn again.
    QCOMPARE(h->value(), h0 + 40);
    QCOMPARE(v->value(), v0 - 20);
    QCOMPARE(chart->scale().xPixel(0), -40);
    QCOMPARE(chart->scale().yPixel(0.0), zeroBefore + 20);
    QVERIFY(chart->picture() != before);

    // The right button opens the chart's menu.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, from, chart->mapToGlobal(from));
    QApplication::sendEvent(chart, &menu);
    QTRY_VERIFY(w->chartMenu->isVisible());
    QCOMPARE(w->zoomResetItem->text(), QStringLiteral("Установка масштабов в 1 "));
    QCOMPARE(w->zoomXInItem->text(), QStringLiteral("Инкремент масштаба по оси Х"));
    w->chartMenu->close();
    w->closeItem->trigger();
    QVERIFY(!w->isVisible());
}

void TestGraphWindow::pictureName_data() {
    QTest::addColumn<ChartKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("speed") << ChartKind::Speed << QStringLiteral("1234_Speed.jpg");
    QTest::newRow("elements") << ChartKind::Elements << QStringLiteral("1234_Cells.jpg");
    QTest::newRow("pipe") << ChartKind::Pipe << QStringLiteral("1234_Tube.jpg");
}

void TestGraphWindow::pictureName() {
    QFETCH(ChartKind, kind);
    QFETCH(QString, name);
    GraphWindow* w = open(kind);
    QCOMPARE(w->proposedPictureName(), name);

    // The dialog proposes it.
    QString proposed;
    ModalScript script;
    script.steps = {{"QFileDialog", [&](QWidget* wd) {
                         auto* fd = static_cast<QFileDialog*>(wd);
                         proposed = QFileInfo(fd->selectedFiles().value(0)).fileName();
                         fd->reject();
                     }}};
    script.start();
    emit w->saveButton->clicked();
    script.stop();
    QCOMPARE(script.done, 1);
    QCOMPARE(script.unexpected, QStringList{});
    QCOMPARE(proposed, name);
}

void TestGraphWindow::savedPictureKeepsColours() {
    GraphWindow* w = open(ChartKind::Pipe);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QString file = dir_->filePath(QStringLiteral("1234_Tube.jpg"));
    QString filter, suffix;
    ModalScript script;
    script.steps = {{"QFileDialog", [&](QWidget* wd) {
                         auto* fd = static_cast<QFileDialog*>(wd);
                         filter = fd->nameFilters().value(0);
                         suffix = fd->defaultSuffix();
                         fd->selectFile(file);
                         static_cast<QDialog*>(fd)->accept();
                     }}};
    script.start();
    w->savePicture();
    script.stop();
    QCOMPARE(script.done, 1);
    QCOMPARE(script.unexpected, QStringList{});
    QCOMPARE(op_->messages.size(), 0);
    QCOMPARE(suffix, QStringLiteral("jpg"));
    QVERIFY(filter.contains(QStringLiteral("*.jpg")));

    const QImage shown = w->chartPicture();
    QImage saved;
    QVERIFY(saved.load(file, "JPG"));
    QCOMPARE(saved.size(), shown.size());
    saved = saved.convertToFormat(QImage::Format_RGB32);
    // Over the whole picture the colours agree within JPEG tolerance; a
    // negative (or red and blue swapped) would be far off.
    double diff = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = shown.pixelColor(x, y), b = saved.pixelColor(x, y);
            diff += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue());
        }
    diff /= 3.0 * shown.width() * shown.height();
    QVERIFY2(diff < 6.0, qPrintable(QString::number(diff)));
    // Inside a bar, away from its edges and the grid lines: blue stays blue.
    const QColor blue(0, 0, 255);
    auto solidBlue = [&shown, blue](int cx, int cy) {
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x)
                if (shown.pixelColor(x, y) != blue) return false;
        return true;
    };
    const QRect plot = w->chart->layout().plot;
    QPoint inBar;
    for (int y = plot.center().y(); y < plot.bottom() - 5 && inBar.isNull(); y += 3)
        for (int x = plot.left() + 5; x < plot.right() - 5 && inBar.isNull(); x += 3)
            if (solidBlue(x, y)) inBar = QPoint(x, y);
    QVERIFY(!inBar.isNull());
    const QColor c = saved.pixelColor(inBar);
    QVERIFY2(c.blue() > 200 && c.red() < 50 && c.green() < 50, qPrintable(c.name()));
}

void TestGraphWindow::cancelledDialogWritesNothing() {
    GraphWindow* w = open(ChartKind::Speed);
    const QStringList before =
        QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ModalScript script;
    script.steps = {{"QFileDialog", [](QWidget* wd) { static_cast<QDialog*>(wd)->reject(); }}};
    script.start();
    w->savePicture();
    script.stop();
    QCOMPARE(script.done, 1);
    QCOMPARE(script.unexpected, QStringList{});
    QCOMPARE(op_->messages.size(), 0);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestGraphWindow::unwritablePlaceGivesError_data() {
    QTest::addColumn<QString>("relative"); // the chosen file, in the test folder
    QTest::addColumn<QString>("reasonPart");
    // The save dialog itself takes a missing folder or a folder's name
    // differently (it opens the folder); a file's name as folder it passes on.
    QTest::addColumn<bool>("throughDialog");
    // A regular file where the folder should be: not even root writes there.
    QTest::newRow("folder is a file")
        << QStringLiteral("plain.txt/1234_Tube.jpg") << QString() << true;
    QTest::newRow("folder missing")
        << QStringLiteral("missing/1234_Tube.jpg") << QString() << false;
    QTest::newRow("name is a folder")
        << QStringLiteral("sub") << refusalFor(PathShape::Directory) << false;
}

void TestGraphWindow::unwritablePlaceGivesError() {
    QFETCH(QString, relative);
    QFETCH(QString, reasonPart);
    QFETCH(bool, throughDialog);
    GraphWindow* w = open(ChartKind::Pipe);
    {
        QFile f(dir_->filePath(QStringLiteral("plain.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
    const QString before = describePath(dir_->path());
    const QString subBefore = describePath(dir_->filePath(QStringLiteral("sub")));
    const QString plainBefore = describePath(dir_->filePath(QStringLiteral("plain.txt")));
    const QString file = dir_->filePath(relative);

    QString error;
    QVERIFY(!GraphWindow::writePicture(w->chartPicture(), file, &error));
    const QString prefix =
        QStringLiteral("Не удалось сохранить изображение в файле ") + file + QStringLiteral(": ");
    QVERIFY2(error.startsWith(prefix), qPrintable(error));
    QVERIFY2(error.size() > prefix.size(), qPrintable(error)); // a reason follows
    if (!reasonPart.isEmpty()) QVERIFY2(error.contains(reasonPart), qPrintable(error));

    auto nothingLeftBehind = [&] {
        QCOMPARE(describePath(dir_->path()), before);
        QCOMPARE(describePath(dir_->filePath(QStringLiteral("sub"))), subBefore);
        QCOMPARE(describePath(dir_->filePath(QStringLiteral("plain.txt"))), plainBefore);
    };
    nothingLeftBehind();
    if (!throughDialog) return;

    // Chosen in the save dialog: the same error as a message.
    ModalScript script;
    script.steps = {{"QFileDialog", [&](QWidget* wd) {
                         auto* fd = static_cast<QFileDialog*>(wd);
                         fd->selectFile(file);
                         static_cast<QDialog*>(fd)->accept();
                     }}};
    script.start();
    w->savePicture();
    script.stop();
    QCOMPARE(script.unexpected, QStringList{});
    QCOMPARE(op_->messages.size(), 1);
    QCOMPARE(op_->messages[0].kind, int(msg::Error));
    QCOMPARE(op_->messages[0].text, error);
    nothingLeftBehind();
}

QTEST_MAIN(TestGraphWindow)
#include "tst_graphwindow.moc"
