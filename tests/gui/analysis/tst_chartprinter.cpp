// SPDX-License-Identifier: MIT
// The graph window's chart on paper: one PDF page per chart kind, the chart
// scaled to the page in its own proportions between the heading and the
// footer (pixels of the printed page against the window's picture), the
// "Печать..." item, and nothing printed without a picture.

#include "analysis/chartprinter.h"
#include "analysis/chartwidget.h"
#include "analysis/graphwindow.h"
#include "kit/printpage.h"
#include "state/appstate.h"

#include "pdfpages_helper.h"
#include "recordbuilder.h"
#include "scriptedoperator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(ChartKind)

namespace {

// Largest difference of the three channels.
int distance(const QColor& a, const QColor& b) {
    return qMax(qAbs(a.red() - b.red()),
                qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}

} // namespace

class TestChartPrinter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void onePdfPage_data();
    void onePdfPage();
    void pageShowsTheChart();
    void printItem();
    void nothingWithoutPicture();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<ScriptedOperator> op_;
    std::unique_ptr<GraphWindow> w_;
};

void TestChartPrinter::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
    IndicatorRecord r = initialisedRecord(4321, 10, {1, 2, 3, 4, 5});
    r.setWallThickness(5.0);
    state_->db.slot(3) = r;
    state_->db.dbLoaded = true;
    state_->table.currentRecord = 3;
    op_ = std::make_unique<ScriptedOperator>();
    w_ = std::make_unique<GraphWindow>(*state_, *op_);
}

void TestChartPrinter::cleanup() {
    w_.reset();
    op_.reset();
    state_.reset();
    dir_.reset();
}

void TestChartPrinter::onePdfPage_data() {
    QTest::addColumn<ChartKind>("kind");
    QTest::newRow("speed") << ChartKind::Speed;
    QTest::newRow("elements") << ChartKind::Elements;
    QTest::newRow("pipe") << ChartKind::Pipe;
}

void TestChartPrinter::onePdfPage() {
    QFETCH(ChartKind, kind);
    w_->showChartKind(kind);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    QCOMPARE(w_->chartKind(), kind);
    QCOMPARE(w_->printTitle(), QStringLiteral("П - 4321"));

    const QString fileName = dir_->filePath(QStringLiteral("chart.pdf"));
    {
        QPdfWriter writer(fileName);
        printpage::preparePage(writer);
        QVERIFY(writer.width() > writer.height()); // landscape
        QVERIFY(w_->printChartTo(writer));
    }
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    QCOMPARE(pdfPageCount(pdf), 1);
    QVERIFY(op_->messages.isEmpty());
}

void TestChartPrinter::pageShowsTheChart() {
    w_->showChartKind(ChartKind::Speed);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    const QImage chart = w_->chart->picture();
    QVERIFY(!chart.isNull());

    QImage page(1169, 827, QImage::Format_RGB32); // A4 landscape at 100 dpi
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    page.fill(Qt::white);
    const chartprinter::PageLayout l = chartprinter::layoutFor(page, chart.size());
    {
        QPainter painter(&page);
        chartprinter::paintPage(painter, l, chart, w_->printTitle(), QDate(2026, 12, 16));
    }
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(out));
    QVERIFY(page.save(out + QStringLiteral("/chart-print.png")));

    // Between the heading and the footer, as large as the page allows in
    // the chart's proportions, centred.
    QVERIFY(l.picture.top() >= l.heading.bottom());
    QVERIFY(l.picture.bottom() <= l.footer.top());
    QVERIFY(l.picture.left() >= 0 && l.picture.right() <= page.width());
    QVERIFY(qAbs(l.picture.width() / l.picture.height() -
                 qreal(chart.width()) / qreal(chart.height())) < 0.01);
    const bool fillsWidth = qAbs(l.picture.width() - l.page.width()) < 1;
    const bool fillsHeight = l.picture.height() > l.footer.top() - l.heading.bottom() - 70;
    QVERIFY(fillsWidth || fillsHeight);
    QVERIFY(qAbs(l.picture.center().x() - l.page.center().x()) < 1);

    // The printed page carries the chart: points of the plot, away from
    // its lines, have the picture's colours.
    const ChartLayout lay = w_->chart->layout();
    const qreal scale = l.picture.width() / chart.width();
    int compared = 0;
    for (int i = 1; i < 8; ++i) {
        const QPoint src(lay.plot.left() + lay.plot.width() * i / 8,
                         lay.plot.top() + lay.plot.height() * i / 8);
        // Only where the picture is even around the point (no line close by).
        const QColor c = chart.pixelColor(src);
        bool even = true;
        for (int dy = -4; dy <= 4 && even; ++dy)
            for (int dx = -4; dx <= 4 && even; ++dx)
                even = distance(chart.pixelColor(src + QPoint(dx, dy)), c) < 12;
        if (!even) continue;
        const QPointF dst = l.picture.topLeft() + QPointF(src) * scale;
        QVERIFY2(
            distance(page.pixelColor(dst.toPoint()), c) < 24,
            qPrintable(page.pixelColor(dst.toPoint()).name() + QStringLiteral(" vs ") + c.name()));
        ++compared;
    }
    QVERIFY2(compared >= 3, qPrintable(QString::number(compared)));
    // Between the picture and the footer the page stays white.
    QCOMPARE(page.pixelColor(page.width() / 2, int((l.picture.bottom() + l.footer.top()) / 2)),
             QColor(Qt::white));
}

void TestChartPrinter::printItem() {
    QAction* item = w_->printItem;
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Печать..."));
    QVERIFY(w_->chartMenu->actions().contains(item));
    QVERIFY(w_->actions().contains(item)); // the shortcut works with the menu closed
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
}

void TestChartPrinter::nothingWithoutPicture() {
    const QString fileName = dir_->filePath(QStringLiteral("none.pdf"));
    QPdfWriter writer(fileName);
    printpage::preparePage(writer);
    QVERIFY(!chartprinter::print(writer, QImage(), QStringLiteral("П - 1")));
}

QTEST_MAIN(TestChartPrinter)
#include "tst_chartprinter.moc"
