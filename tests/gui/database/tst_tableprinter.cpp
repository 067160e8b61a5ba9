// SPDX-License-Identifier: MIT
// The main table on paper: pages of a PDF for empty, exactly full, one row
// over and 5000 rows, every row whole on its page, the colours of the rows
// on a rendered page (saved as a PNG under the build folder), the columns
// the grid shows, a long text kept inside the page, and the main window's
// print commands.

#include "app/mainwindow.h"
#include "database/recordtableview.h"
#include "database/tableprinter.h"
#include "kit/colorref.h"

#include "pdfpages_helper.h"
#include "recordbuilder.h"
#include "scriptedoperator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>

#include <QtTest>

namespace {

// Table sizes given relative to the rows a page holds.
enum RowsCase { Empty, OnePageFull, OneRowOver, FiveThousand };

// A pixel of the cell's background: near its top right corner, clear of
// the grid lines and of the text (left-aligned and vertically centred).
QColor backgroundAt(const QImage& image, const QRectF& cell) {
    return image.pixelColor(int(cell.right() - 4), int(cell.top() + 2));
}

} // namespace

Q_DECLARE_METATYPE(RowsCase)

class TestTablePrinter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pdfPages_data();
    void pdfPages();
    void rowColoursOnPage();
    void columnsAsTheGridShows();
    void longTextStaysInItsCell();
    void identificationNumberPrintsWhole_data();
    void identificationNumberPrintsWhole();
    void mainWindowCommands();

private:
    // The five rows of known colour classes (by Id): 12 zero wear, 99 no
    // manufacture date, 700 partial, 5000 a hole, 345678 full.
    void fillSample();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};

void TestTablePrinter::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestTablePrinter::cleanup() {
    state_.reset();
    dir_.reset();
}

void TestTablePrinter::fillSample() {
    state_->db.slot(1) = initialisedRecord(700, 5, {1, 2});
    state_->db.slot(2) = initialisedRecord(12, 5, {});
    state_->db.slot(3) = initialisedRecord(345678, 5, {1, 2, 3, 4});
    state_->db.slot(4) = initialisedRecord(5000, 5, {2});
    state_->db.slot(5) = initialisedRecord(99, 5, {});
    state_->db.slot(5).setMadeYear(0);
    state_->db.slot(5).setInitDate({});
    state_->fillTable();
}

void TestTablePrinter::pdfPages_data() {
    QTest::addColumn<RowsCase>("rows");
    QTest::newRow("empty table") << Empty;
    QTest::newRow("one page exactly full") << OnePageFull;
    QTest::newRow("one row over a page") << OneRowOver;
    QTest::newRow("5000 rows") << FiveThousand;
}

void TestTablePrinter::pdfPages() {
    QFETCH(RowsCase, rows);
    const QString fileName = dir_->filePath(QStringLiteral("table.pdf"));
    QPdfWriter writer(fileName);
    writer.setResolution(300);
    TablePrinter::preparePage(writer);

    // A4 landscape less 10 mm margins: 277 x 190 mm (to half a millimetre:
    // the writer rounds the page to whole points).
    const qreal mm = 300 / 25.4;
    QVERIFY2(qAbs(writer.width() - 277 * mm) <= mm / 2,
             qPrintable(QString::number(writer.width())));
    QVERIFY2(qAbs(writer.height() - 190 * mm) <= mm / 2,
             qPrintable(QString::number(writer.height())));

    TablePrinter printer(*state_);
    const TablePrinter::PageLayout l = printer.layoutFor(writer);
    // Rows are as high as the text at least, the title row repeats at the
    // top of the body, the rows end above the footer, and the space left
    // there holds no further row (beyond the 2 mm gap).
    QVERIFY(l.rowHeight >= QFontMetricsF(TablePrinter::cellFont(), &writer).height());
    QCOMPARE(l.header.bottom(), l.body.top());
    QCOMPARE(l.body.height(), l.rowsPerPage * l.rowHeight);
    QVERIFY(l.heading.bottom() <= l.header.top());
    QVERIFY(l.body.bottom() <= l.footer.top());
    QVERIFY(l.footer.top() - l.body.bottom() < l.rowHeight + 2 * mm + 1);
    QVERIFY(l.footer.bottom() <= writer.height());
    QVERIFY2(l.rowsPerPage > 20 && l.rowsPerPage < 60, qPrintable(QString::number(l.rowsPerPage)));

    int count = 0;
    switch (rows) {
    case Empty:
        count = 0;
        break;
    case OnePageFull:
        count = l.rowsPerPage;
        break;
    case OneRowOver:
        count = l.rowsPerPage + 1;
        break;
    case FiveThousand:
        count = 5000;
        break;
    }
    if (count == 5000) {
        fillSampleDatabase(state_->db);
    } else {
        fillMixedDatabase(state_->db, count);
    }
    state_->fillTable();
    QCOMPARE(printer.rowCount(), count);

    const int expected = count == 0 ? 1 : (count + l.rowsPerPage - 1) / l.rowsPerPage;
    QCOMPARE(printer.pageCount(l), expected);
    // Every row of every page lies whole between the title row and the footer.
    for (int page = 0; page < expected; ++page) {
        const int onPage = qMin(l.rowsPerPage, count - page * l.rowsPerPage);
        for (int r = 0; r < onPage; ++r) {
            const QRectF cell = printer.cellRect(l, r, 0);
            QVERIFY(cell.top() >= l.header.bottom());
            QVERIFY(cell.bottom() <= l.footer.top());
        }
    }
    QCOMPARE(printer.print(writer), expected);

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    QCOMPARE(pdfPageCount(pdf), expected);
}

void TestTablePrinter::rowColoursOnPage() {
    Settings& s = state_->settings;
    s.colourNew = 0x0000FF;  // red (the settings hold 0x00BBGGRR)
    s.colourBack = 0xFFFFFF; // white
    s.colourNorm = 0x00FF00; // green
    s.colourErr = 0xFF00FF;  // magenta
    s.colourAll = 0xFF0000;  // blue
    fillSample();

    TablePrinter printer(*state_);
    printer.setTitle(QStringLiteral("База данных Corrodat"));
    QImage page(1169, 827, QImage::Format_RGB32); // A4 landscape at 100 dpi
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    page.fill(Qt::white);
    const TablePrinter::PageLayout l = printer.layoutFor(page);
    {
        QPainter painter(&page);
        printer.paintPage(painter, l, 0, printer.pageCount(l));
    }
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(out));
    QVERIFY(page.save(out + QStringLiteral("/table-print-page1.png")));

    // Columns 1..6 take the row's colour; column 0 and the title row stay
    // sky blue; no row is selected on paper.
    const QColor skyBlue = RecordTableView::fixedBrush();
    const QColor expected[] = {QColor(255, 0, 0), QColor(255, 255, 255), QColor(0, 255, 0),
                               QColor(255, 0, 255), QColor(0, 0, 255)};
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(backgroundAt(page, printer.cellRect(l, row, 0)), skyBlue);
        for (int column = 1; column < 7; ++column)
            QCOMPARE(backgroundAt(page, printer.cellRect(l, row, column)), expected[row]);
    }
    for (int column = 0; column < 7; ++column)
        QCOMPARE(backgroundAt(page, printer.headerRect(l, column)), skyBlue);
    // Below the last row the page is blank.
    QCOMPARE(backgroundAt(page, printer.cellRect(l, 5, 3)), QColor(Qt::white));
}

void TestTablePrinter::columnsAsTheGridShows() {
    fillSample();
    ScriptedOperator op;
    QTableView view;
    view.resize(969, 531);
    RecordTableView grid(&view, *state_, op);
    grid.layoutColumns();
    view.setColumnHidden(4, true);

    TablePrinter printer(*state_);
    printer.takeColumnsFrom(view);
    const std::vector<TablePrinter::Column>& columns = printer.columns();
    QCOMPARE(int(columns.size()), 6);
    for (const TablePrinter::Column& c : columns) {
        QVERIFY(c.column != 4);
        QCOMPARE(c.title, MainTable::columnTitle(c.column).trimmed());
        QCOMPARE(c.width, view.columnWidth(c.column));
    }
    // The page width is shared in the grid's proportions.
    QImage page(1169, 827, QImage::Format_RGB32);
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    const TablePrinter::PageLayout l = printer.layoutFor(page);
    QCOMPARE(int(l.edges.size()), 7);
    QCOMPARE(l.edges.back(), l.page.right());
    const qreal total = [&] {
        qreal sum = 0;
        for (const TablePrinter::Column& c : columns)
            sum += c.width;
        return sum;
    }();
    for (size_t i = 0; i < columns.size(); ++i)
        QVERIFY(qAbs((l.edges[i + 1] - l.edges[i]) - columns[i].width / total * l.page.width()) <
                1.0);
}

void TestTablePrinter::longTextStaysInItsCell() {
    state_->settings.colourNew = 0x0000FF; // red
    IndicatorRecord r = initialisedRecord(12, 5, {});
    r.setNote(QString(40, QChar(0x0416))); // "ЖЖЖ...": far wider than a narrow cell
    state_->db.slot(1) = r;
    state_->fillTable();

    // The note in a narrow last column. The page is laid out for a sheet
    // 1000 pixels wide and painted on a wider image: whatever ran past the
    // sheet's right edge would show there.
    TablePrinter printer(*state_);
    printer.setColumns({{0, QStringLiteral("ПП"), 6}, {6, QStringLiteral("Примечание"), 1}});
    QImage sheet(1000, 827, QImage::Format_RGB32);
    sheet.setDotsPerMeterX(3937);
    sheet.setDotsPerMeterY(3937);
    const TablePrinter::PageLayout l = printer.layoutFor(sheet);
    QImage page(1169, 827, QImage::Format_RGB32);
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        printer.paintPage(painter, l, 0, 1);
    }
    const QRectF note = printer.cellRect(l, 0, 1);
    QVERIFY(qAbs(note.right() - 1000) < 1);
    // The note is printed (dark pixels on red in its cell)...
    int inNote = 0;
    for (int y = int(note.top()) + 2; y < int(note.bottom()) - 1; ++y)
        for (int x = int(note.left()) + 2; x < int(note.right()) - 1; ++x)
            if (page.pixelColor(x, y) != QColor(255, 0, 0)) ++inNote;
    QVERIFY(inNote > 20);
    // ...and ends inside its cell.
    for (int y = int(note.top()); y <= int(note.bottom()); ++y)
        for (int x = int(note.right()) + 2; x < page.width(); ++x)
            QCOMPARE(page.pixelColor(x, y), QColor(Qt::white));
}

void TestTablePrinter::identificationNumberPrintsWhole_data() {
    QTest::addColumn<int>("idShare"); // the grid's width of the column, beside 100 and 800
    QTest::newRow("the grid's column too narrow") << 2;
    QTest::newRow("the grid's column of no width") << 0;
    QTest::newRow("wide enough: the grid's share") << 300;
}

void TestTablePrinter::identificationNumberPrintsWhole() {
    state_->db.slot(1) = initialisedRecord(16777215, 5, {});
    state_->fillTable();
    TablePrinter printer(*state_);
    QFETCH(int, idShare);
    printer.setColumns({{0, QStringLiteral("ПП"), 100},
                        {1, QStringLiteral("Идент. номер"), idShare},
                        {6, QStringLiteral("Примечание"), 800}});
    QImage page(1169, 827, QImage::Format_RGB32);
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    const TablePrinter::PageLayout l = printer.layoutFor(page);
    const QFontMetricsF metrics(TablePrinter::cellFont(), &page);
    const qreal number = metrics.horizontalAdvance(QStringLiteral("16777215"));
    const qreal id = l.edges[2] - l.edges[1];
    QVERIFY2(id >= number + 2 * 0.8 * page.logicalDpiX() / 25.4, qPrintable(QString::number(id)));
    if (idShare >= 300) QVERIFY(qAbs(id - 300.0 / 1200 * l.page.width()) < 1);
    // The others keep their proportions and the table the page's width.
    QCOMPARE(l.edges.back(), l.page.right());
    QVERIFY(qAbs((l.edges[3] - l.edges[2]) / (l.edges[1] - l.edges[0]) - 8.0) < 0.01);
}

void TestTablePrinter::mainWindowCommands() {
    MainWindow w(*state_, CommandLine{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction* print = w.actions.printTable;
    QAction* preview = w.actions.printPreview;
    QVERIFY(print && preview);
    QCOMPARE(print->text(), QStringLiteral("&Печать..."));
    QCOMPARE(preview->text(), QStringLiteral("Предварительный прос&мотр..."));
    QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    QVERIFY(print->isEnabled() && preview->isEnabled());
    // Both are in the Файл menu.
    QMenu* file = w.menuBar()->actions().first()->menu();
    QVERIFY(file);
    QCOMPARE(w.menuBar()->actions().first()->text(), QStringLiteral("&Файл"));
    QVERIFY(file->actions().contains(print));
    QVERIFY(file->actions().contains(preview));
    // No shortcut is taken twice in the window.
    QHash<QKeySequence, QString> seen;
    for (QAction* a : w.findChildren<QAction*>()) {
        if (a->shortcut().isEmpty()) continue;
        QVERIFY2(!seen.contains(a->shortcut()),
                 qPrintable(a->text() + QStringLiteral(" / ") + seen.value(a->shortcut())));
        seen.insert(a->shortcut(), a->text());
    }

    // The window prints its own table: 5000 rows into a PDF.
    fillSampleDatabase(state_->db);
    state_->fillTable();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString fileName = dir_->filePath(QStringLiteral("window.pdf"));
    printer.setOutputFileName(fileName);
    TablePrinter::preparePage(printer);
    TablePrinter expected(*state_);
    expected.takeColumnsFrom(*w.recordTable);
    const int pages = expected.pageCount(expected.layoutFor(printer));
    QVERIFY(pages > 1);
    QCOMPARE(w.printTableTo(printer), pages);
    QFile pdf(fileName);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdfPageCount(pdf.readAll()), pages);
}

QTEST_MAIN(TestTablePrinter)
#include "tst_tableprinter.moc"
