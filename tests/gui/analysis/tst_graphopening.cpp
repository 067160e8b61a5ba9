// SPDX-License-Identifier: MIT
// Opening the graph window from the main window: double click and Enter on a
// table row, and the record menu's two chart items (real and virtual
// calculation, with the option's check mark); the pipe chart falls back to
// the speed chart for a record without wall thickness.

#include "analysis/chartwidget.h"
#include "analysis/graphwindow.h"
#include "app/mainwindow.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"

#include "recordbuilder.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Ten elements, 1..3 corroded on 1 January 2013..2015.
IndicatorRecord tenElements(uint32_t id, double wall) {
    IndicatorRecord r = plate(id, 10, 100, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
    r.setWallThickness(wall);
    return r;
}

} // namespace

class TestGraphOpening : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void doubleClickOpensRow();
    void enterOpensRow();
    void menuItemsSetTheVirtualOption();
    void pipeFallsBackToSpeed();
    void emptyRowOpensNothing();
    void opensOnTheScreen();

private:
    QPoint rowPoint(uint32_t id) const;
    void doubleClick(const QPoint& pos);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<MainWindow> w_;
};

void TestGraphOpening::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
    w_ = std::make_unique<MainWindow>(*state_, CommandLine{});
    w_->show();
    w_->resize(1005, 612 + w_->menuBar()->sizeHint().height());
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    state_->db.slot(3) = tenElements(555, 6.0);
    state_->db.slot(4) = tenElements(777, 0.0);
    state_->db.dbLoaded = true;
    state_->fillTable();
}

void TestGraphOpening::cleanup() {
    w_.reset();
    state_.reset();
    dir_.reset();
}

QPoint TestGraphOpening::rowPoint(uint32_t id) const {
    const QTableView* v = w_->recordTable;
    const int row = state_->table.findRow(id);
    return QPoint(v->columnViewportPosition(1) + v->columnWidth(1) / 2,
                  v->rowViewportPosition(row - 1) + v->rowHeight(row - 1) / 2);
}

// As the system delivers a double click: press and release, then the
// double-click press and its release.
void TestGraphOpening::doubleClick(const QPoint& pos) {
    QWidget* cells = w_->recordTable->viewport();
    QTest::mouseClick(cells, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(cells, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(cells, Qt::LeftButton, {}, pos);
}

void TestGraphOpening::doubleClickOpensRow() {
    doubleClick(rowPoint(777));
    QCOMPARE(state_->table.currentRecord, 4);
    GraphWindow* g = w_->graphWindow();
    QVERIFY(g->isVisible());
    QCOMPARE(g->figures().texts.idText, QStringLiteral("777"));
    QVERIFY(g->chart->data().title.contains(QStringLiteral("ДЗМ № 777")));

    // Another row: the window shows that record.
    doubleClick(rowPoint(555));
    QCOMPARE(state_->table.currentRecord, 3);
    QVERIFY(g->isVisible());
    QCOMPARE(g->figures().texts.idText, QStringLiteral("555"));
}

void TestGraphOpening::enterOpensRow() {
    QTableView* v = w_->recordTable;
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rowPoint(555));
    QCOMPARE(state_->table.currentRecord, 3);
    QVERIFY(!w_->graphWindow()->isVisible());
    QTest::keyClick(v, Qt::Key_Return);
    GraphWindow* g = w_->graphWindow();
    QVERIFY(g->isVisible());
    QCOMPARE(g->figures().texts.idText, QStringLiteral("555"));
    g->close();
    QTest::keyClick(v, Qt::Key_Enter);
    QVERIFY(g->isVisible());
    // Escape closes it again.
    QApplication::setActiveWindow(g);
    QVERIFY(QTest::qWaitForWindowActive(g));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g, Qt::Key_Escape);
    QVERIFY(!g->isVisible());
}

void TestGraphOpening::menuItemsSetTheVirtualOption() {
    state_->table.currentRecord = 3;
    QVERIFY(w_->actions.realChart->isEnabled());
    QVERIFY(w_->actions.virtualChart->isEnabled());
    QCOMPARE(w_->actions.virtualChart->text(),
             QStringLiteral("Показать &график с виртуальным расчетом"));
    w_->actions.virtualChart->trigger();
    GraphWindow* g = w_->graphWindow();
    QVERIFY(g->isVisible());
    QVERIFY(state_->settings.flagVirtualSpeed);
    QVERIFY(w_->actions.virtualSpeed->isChecked());
    QCOMPARE(g->figures().virtualElement, 4);
    QVERIFY(g->virtualElementPanel->isVisible());

    w_->actions.realChart->trigger();
    QVERIFY(g->isVisible());
    QVERIFY(!state_->settings.flagVirtualSpeed);
    QVERIFY(!w_->actions.virtualSpeed->isChecked());
    QCOMPARE(g->figures().virtualElement, -1);
    QVERIFY(!g->virtualElementPanel->isVisible());
}

void TestGraphOpening::pipeFallsBackToSpeed() {
    state_->table.currentRecord = 3;
    w_->actions.realChart->trigger();
    GraphWindow* g = w_->graphWindow();
    emit g->kindButton(ChartKind::Pipe)->clicked();
    QVERIFY(g->isVisible());
    QCOMPARE(g->chartKind(), ChartKind::Pipe);
    QCOMPARE(g->proposedPictureName(), QStringLiteral("555_Tube.jpg"));

    // The record without wall thickness, opened from the table.
    doubleClick(rowPoint(777));
    QVERIFY(g->isVisible());
    QCOMPARE(g->chartKind(), ChartKind::Speed);
    QVERIFY(!g->kindButton(ChartKind::Pipe)->isEnabled());
    QCOMPARE(g->proposedPictureName(), QStringLiteral("777_Speed.jpg"));
}

void TestGraphOpening::emptyRowOpensNothing() {
    QTableView* v = w_->recordTable;
    const QPoint empty(v->columnViewportPosition(1) + 5, v->rowViewportPosition(5) + 5);
    doubleClick(empty);
    QCOMPARE(state_->table.currentRecord, 0);
    QVERIFY(!w_->graphWindow()->isVisible());
}

void TestGraphOpening::opensOnTheScreen() {
    // A main window of its first size near the screen's left edge: the wider
    // graph window, centred on it, would start left of the screen.
    w_->resize(800, 640);
    w_->move(0, 0);
    QCoreApplication::processEvents();
    doubleClick(rowPoint(777));
    GraphWindow* g = w_->graphWindow();
    QVERIFY(g->isVisible());
    const QRect area = w_->screen()->availableGeometry();
    QVERIFY2(g->x() >= area.left() && g->y() >= area.top(),
             qPrintable(QStringLiteral("%1,%2").arg(g->x()).arg(g->y())));
}

QTEST_MAIN(TestGraphOpening)
#include "tst_graphopening.moc"
