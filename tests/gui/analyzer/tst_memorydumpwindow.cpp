// SPDX-License-Identifier: MIT
// The memory dump window: the text of an image in both modes, the status
// panels, the explanation of the byte under the text cursor, the hint over
// the byte columns; and the main window's "Дамп памяти анализатора" against
// the demo analyzer (on virtual time), on success and on a silent
// analyzer. Saves pictures of the window in both modes under the build
// folder.

#include "analyzer/memorydumpwindow.h"
#include "app/mainwindow.h"
#include "demowindow_helper.h"
#include "dialoganswers.h"
#include "emulator/analyzeremulator.h"
#include "kit/gradientlabel.h"
#include "session/analyzerconnection.h"
#include "tempstate_helper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTextBlock>
#include <QtTest>
#include <functional>
#include <optional>

namespace {

const QString Caption = QStringLiteral("Отображение памяти анализатора");
const QString ToDecimal = QStringLiteral("В десятичном виде");
const QString ToHexadecimal = QStringLiteral("В шестнадцатеричном виде");
const QString ShownHexadecimal = QStringLiteral("Отображено в шестнадцатеричном виде");
const QString ShownDecimal = QStringLiteral("Отображено в десятичном виде");

// Pages filled with a running pattern, page 5 begins 21 3 14, the counter
// of used pages is 3 and the time coefficient bytes 0xFF 0xFE (-2).
QByteArray sampleImage() {
    QByteArray image(32768, '\0');
    for (int a = 0; a < 32000; ++a)
        image[a] = char(a * 7 % 256);
    image[320] = char(21);
    image[321] = char(3);
    image[322] = char(14);
    image[32750] = char(0x00);
    image[32751] = char(0x03);
    image[32766] = char(0xFF);
    image[32767] = char(0xFE);
    return image;
}

// The view's lines as the document holds them (toPlainText() would turn the
// character of byte 0xA0, a no-break space, into a plain space).
QStringList viewLines(const QPlainTextEdit* view) {
    QStringList lines;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

// The block of the hexadecimal or decimal line of address `address`.
int lineOf(const QPlainTextEdit* view, int address, bool decimal = false) {
    const QString head = decimal
                             ? QStringLiteral("%1").arg(address, 5, 10, QLatin1Char('0'))
                             : QStringLiteral("%1").arg(address, 5, 16, QLatin1Char('0')).toUpper();
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
        if (b.text().startsWith(head)) return b.blockNumber();
    return -1;
}

// Puts the text cursor on `line` before character `column` (1-based), as
// a click there would.
void placeCursor(QPlainTextEdit* view, int line, int column) {
    QTextCursor c(view->document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column - 1);
    view->setTextCursor(c);
}

void placeCursorOnByte(QPlainTextEdit* view, int address) {
    const int line = lineOf(view, address - address % 16);
    const int byte = address % 16;
    placeCursor(view, line, 8 + 3 * byte + (byte >= 8 ? 1 : 0));
}

// Runs `check` on the dump window once it is open and modal, then closes it.
// Returns whether it opened.
bool whileDumpOpen(MainWindow& w, const std::function<void(MemoryDumpWindow&)>& check) {
    bool opened = false;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* dump = qobject_cast<MemoryDumpWindow*>(QApplication::activeModalWidget());
        if (!dump || !dump->isVisible()) return;
        probe.stop();
        opened = true;
        check(*dump);
        dump->closeAction->trigger();
    });
    probe.start();
    w.actions.memoryDump->trigger();
    return opened;
}

void saveImage(QWidget& widget, const QString& name) {
    QDir().mkpath(QStringLiteral(CORRODAT_TEST_OUT));
    QVERIFY(widget.grab().save(QStringLiteral(CORRODAT_TEST_OUT "/") + name));
}

} // namespace

class TestMemoryDumpWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsImageInHexadecimal();
    void modeToggleRebuildsText();
    void cursorOnByteExplainsIt_data();
    void cursorOnByteExplainsIt();
    void cursorOffByteKeepsAddress_data();
    void cursorOffByteKeepsAddress();
    void keysMoveTheExplainedByte();
    void meaningTakesTheRestOfTheBar_data();
    void meaningTakesTheRestOfTheBar();
    void decimalModeExplainsNothing();
    void hintOverByteColumnsOnly_data();
    void hintOverByteColumnsOnly();
    void menuShowsTheAnalyzersMemory();
    void silentAnalyzerOpensNothing();

private:
    TempState state_;
};

void TestMemoryDumpWindow::init() {
    QVERIFY(state_.make());
}

void TestMemoryDumpWindow::cleanup() {
    state_.drop();
}

void TestMemoryDumpWindow::showsImageInHexadecimal() {
    MemoryDumpWindow w;
    w.setImage(sampleImage());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), Caption);
    QCOMPARE(viewLines(w.textView),
             memorydump::lines(sampleImage(), memorydump::Mode::Hexadecimal));
    QCOMPARE(w.lineCountPanel->text(), QStringLiteral("2551"));
    QCOMPARE(w.modePanel->text(), ShownHexadecimal);
    QCOMPARE(w.modeAction->text(), ToDecimal);
    QCOMPARE(w.width(), 820);
    QVERIFY(w.textView->isReadOnly());
    QCOMPARE(w.textView->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(w.textView->font().fixedPitch());
    // 16 pixels high, or a little smaller where a whole hexadecimal line
    // would not fit the window otherwise.
    const QFontMetrics metrics(w.textView->font());
    QVERIFY(w.textView->font().pixelSize() <= 16);
    QVERIFY(w.textView->font().pixelSize() >= 12);
    QVERIFY(2 * w.textView->document()->documentMargin() +
                metrics.horizontalAdvance(viewLines(w.textView).first()) <=
            w.textView->viewport()->width());
    QCOMPARE(w.textView->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(w.textView->palette().color(QPalette::Text), QColor(Qt::yellow));
    // The status bar: 75, 300, 100 pixels, the first two centred, and the
    // explanation (at least 200) in the rest.
    QCOMPARE(w.lineCountPanel->width(), 75);
    QCOMPARE(w.modePanel->width(), 300);
    QCOMPARE(w.addressPanel->width(), 100);
    QVERIFY(w.meaningPanel->width() >= 200);
    QVERIFY(w.lineCountPanel->alignment() & Qt::AlignHCenter);
    QVERIFY(w.modePanel->alignment() & Qt::AlignHCenter);
    // The view fills the window between the menu and the status bar.
    QVERIFY(w.textView->width() >= w.width() - 4);
    QVERIFY(w.textView->geometry().bottom() < w.statusBar->geometry().top());
    QVERIFY(w.menuBar->geometry().bottom() < w.textView->geometry().top());
}

void TestMemoryDumpWindow::modeToggleRebuildsText() {
    MemoryDumpWindow w;
    w.setImage(sampleImage());
    w.show();
    placeCursorOnByte(w.textView, 32750);
    QVERIFY(!w.addressPanel->text().isEmpty());
    QVERIFY(!w.meaningPanel->text().isEmpty());

    w.modeAction->trigger();
    QCOMPARE(w.mode(), memorydump::Mode::Decimal);
    QCOMPARE(viewLines(w.textView), memorydump::lines(sampleImage(), memorydump::Mode::Decimal));
    QCOMPARE(w.modeAction->text(), ToHexadecimal);
    QCOMPARE(w.modePanel->text(), ShownDecimal);
    QCOMPARE(w.lineCountPanel->text(), QStringLiteral("2551"));
    QCOMPARE(w.width(), 900);
    QCOMPARE(w.addressPanel->text(), QString());
    QCOMPARE(w.meaningPanel->text(), QString());
    saveImage(w, QStringLiteral("memorydump-decimal.png"));

    w.modeAction->trigger();
    QCOMPARE(w.mode(), memorydump::Mode::Hexadecimal);
    QCOMPARE(viewLines(w.textView),
             memorydump::lines(sampleImage(), memorydump::Mode::Hexadecimal));
    QCOMPARE(w.modeAction->text(), ToDecimal);
    QCOMPARE(w.modePanel->text(), ShownHexadecimal);
    QCOMPARE(w.width(), 820);
}

void TestMemoryDumpWindow::cursorOnByteExplainsIt_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("addressText");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("counter, high byte") << 32750 << QStringLiteral("32750 [7FEE]")
                                        << QStringLiteral("Счетчик активных записей = 3");
    QTest::newRow("counter, low byte") << 32751 << QStringLiteral("32751 [7FEF]")
                                       << QStringLiteral("Счетчик активных записей = 3");
    QTest::newRow("signed coefficient")
        << 32767 << QStringLiteral("32767 [7FFF]")
        << QStringLiteral("Корректирующий временной коэффициент = -2");
    QTest::newRow("page 5, first byte (first half of a line)")
        << 320 << QStringLiteral("320 [0140]") << QStringLiteral("Год инициализации ДЗМ [5]");
    QTest::newRow("page 5, element 5 (second half of a line)")
        << 320 + 15 << QStringLiteral("335 [014F]") << QStringLiteral("Год активации ЭИ [5:5]");
    QTest::newRow("occupancy flags") << 32250 << QStringLiteral("32250 [7DFA]")
                                     << QStringLiteral("Массив признаков активности записи");
}

void TestMemoryDumpWindow::cursorOnByteExplainsIt() {
    QFETCH(int, address);
    QFETCH(QString, addressText);
    QFETCH(QString, meaning);
    MemoryDumpWindow w;
    w.setImage(sampleImage());
    placeCursorOnByte(w.textView, address);
    QCOMPARE(w.addressPanel->text(), addressText);
    QCOMPARE(w.meaningPanel->text(), meaning);
}

void TestMemoryDumpWindow::meaningTakesTheRestOfTheBar_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("as it opens") << 820;
    QTest::newRow("narrower") << 700;
    QTest::newRow("wider") << 1100;
}

void TestMemoryDumpWindow::meaningTakesTheRestOfTheBar() {
    // The explanation reaches the bar's right end whatever the window's
    // width; it is whole where it fits, else shortened, and its tooltip
    // always holds it whole.
    QFETCH(int, width);
    const QString meaning = QStringLiteral("Корректирующий временной коэффициент = -2");
    MemoryDumpWindow w;
    w.setImage(sampleImage());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(width, w.height());
    QTRY_COMPARE(w.width(), width);
    placeCursorOnByte(w.textView, 32767);
    QCoreApplication::processEvents();
    QLabel* panel = w.meaningPanel;
    const int barEnd = w.statusBar->contentsRect().right();
    QVERIFY2(panel->geometry().right() >= barEnd - 8,
             qPrintable(QStringLiteral("%1 of %2").arg(panel->geometry().right()).arg(barEnd)));
    QVERIFY(panel->width() >= 200);
    QCOMPARE(panel->toolTip(), meaning);
    const int room = panel->contentsRect().width();
    if (panel->fontMetrics().horizontalAdvance(meaning) <= room - 4) {
        QCOMPARE(panel->text(), meaning);
    } else {
        QVERIFY2(panel->text().endsWith(QChar(0x2026)), qPrintable(panel->text()));
        QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= room);
    }
    if (width == 820) QCOMPARE(panel->text(), meaning); // whole at the size it opens with
}

void TestMemoryDumpWindow::cursorOffByteKeepsAddress_data() {
    QTest::addColumn<int>("lineAddress"); // -1: the separator after the first page
    QTest::addColumn<int>("column");
    QTest::newRow("separator line") << -1 << 1;
    QTest::newRow("address column") << 32736 << 3;
    QTest::newRow("between the halves") << 32736 << 32;
    QTest::newRow("character column") << 32736 << 62;
    QTest::newRow("unnamed service byte") << 32000 << 8;
}

void TestMemoryDumpWindow::cursorOffByteKeepsAddress() {
    QFETCH(int, lineAddress);
    QFETCH(int, column);
    MemoryDumpWindow w;
    w.setImage(sampleImage());
    placeCursorOnByte(w.textView, 32750);
    QCOMPARE(w.addressPanel->text(), QStringLiteral("32750 [7FEE]"));
    QVERIFY(!w.meaningPanel->text().isEmpty());

    const int line = lineAddress < 0 ? lineOf(w.textView, 48) + 1 : lineOf(w.textView, lineAddress);
    if (lineAddress < 0) QVERIFY(w.textView->document()->findBlockByNumber(line).text().isEmpty());
    placeCursor(w.textView, line, column);
    QCOMPARE(w.textView->textCursor().blockNumber(), line);
    QCOMPARE(w.addressPanel->text(), QStringLiteral("32750 [7FEE]"));
    QCOMPARE(w.meaningPanel->text(), QString());
}

void TestMemoryDumpWindow::keysMoveTheExplainedByte() {
    // The view is read-only, yet the arrow keys move the caret and the
    // explanation follows it.
    MemoryDumpWindow w;
    w.setImage(sampleImage());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.textView->setFocus();
    placeCursor(w.textView, lineOf(w.textView, 320), 7);
    QCOMPARE(w.meaningPanel->text(), QString());
    QTest::keyClick(w.textView, Qt::Key_Right);
    QCOMPARE(w.addressPanel->text(), QStringLiteral("320 [0140]"));
    QCOMPARE(w.meaningPanel->text(), QStringLiteral("Год инициализации ДЗМ [5]"));
    QTest::keyClick(w.textView, Qt::Key_Down);
    QCOMPARE(w.addressPanel->text(), QStringLiteral("336 [0150]"));
}

void TestMemoryDumpWindow::decimalModeExplainsNothing() {
    MemoryDumpWindow w;
    w.setImage(sampleImage());
    w.setMode(memorydump::Mode::Decimal);
    for (int address : {320, 32736, 32752}) {
        const int line = lineOf(w.textView, address, true);
        QVERIFY(line >= 0);
        for (int column : {1, 8, 9, 12, 40})
            placeCursor(w.textView, line, column);
    }
    QCOMPARE(w.addressPanel->text(), QString());
    QCOMPARE(w.meaningPanel->text(), QString());
}

void TestMemoryDumpWindow::hintOverByteColumnsOnly_data() {
    // Offsets from the byte columns' span (left, right) or a fixed x.
    QTest::addColumn<int>("edge"); // 0 fixed, 1 left edge, 2 right edge
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("hint");
    QTest::newRow("address column") << 0 << 20 << false;
    QTest::newRow("left edge") << 1 << 0 << false;
    QTest::newRow("inside left") << 1 << 1 << true;
    QTest::newRow("inside right") << 2 << -1 << true;
    QTest::newRow("right edge") << 2 << 0 << false;
    QTest::newRow("character column") << 2 << 60 << false;
}

void TestMemoryDumpWindow::hintOverByteColumnsOnly() {
    QFETCH(int, edge);
    QFETCH(int, x);
    QFETCH(bool, hint);
    MemoryDumpWindow w;
    w.setImage(sampleImage());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The span runs from the first byte's first digit to the last byte's
    // last digit as the view lays them out.
    const QPair<int, int> span = w.hintSpan();
    QTextCursor c(w.textView->document()->firstBlock());
    c.setPosition(7);
    QVERIFY(qAbs(w.textView->cursorRect(c).x() - span.first) <= 2);
    c.setPosition(56);
    QVERIFY(qAbs(w.textView->cursorRect(c).x() - span.second) <= 2);
    if (edge == 1) x += span.first;
    if (edge == 2) x += span.second;
    QWidget* viewport = w.textView->viewport();
    // From the other side of the border first, so the hint has to change.
    const auto move = [&](int at) {
        const QPointF local(at, 30);
        QMouseEvent event(QEvent::MouseMove, local, viewport->mapToGlobal(local), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    move(hint ? 20 : (span.first + span.second) / 2);
    QCOMPARE(viewport->toolTip().isEmpty(), hint);
    move(x);
    QCOMPARE(viewport->toolTip(), hint ? MemoryDumpWindow::hint() : QString());
}

void TestMemoryDumpWindow::menuShowsTheAnalyzersMemory() {
    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    AnalyzerEmulator& demo = *w.analyzer().demoAnalyzer();
    demo.setSerialNumber(654321);
    QVERIFY(w.actions.memoryDump->isEnabled());
    QCOMPARE(w.actions.memoryDump->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));

    // While the image comes in, the analyzer commands are off.
    bool sawBusy = false, sawEnabledWhileBusy = false;
    const auto look = [&] {
        if (!w.exchange().busy()) return;
        sawBusy = true;
        for (QAction* a : {w.actions.memoryDump, w.actions.download, w.actions.setDateTime})
            sawEnabledWhileBusy |= a->isEnabled();
    };
    // In the dump window's own loop, and at every wait of the exchange.
    QTimer probe;
    probe.setInterval(25);
    connect(&probe, &QTimer::timeout, this, look);
    std::optional<WaitProbe> atWaits(std::in_place, look);
    probe.start();
    MemoryDumpWindow* first = nullptr;
    int leftHeight = 0;
    const bool opened = whileDumpOpen(w, [&](MemoryDumpWindow& dump) {
        first = &dump;
        QCOMPARE(dump.image(), demo.memory());
        QCOMPARE(viewLines(dump.textView),
                 memorydump::lines(demo.memory(), memorydump::Mode::Hexadecimal));
        QCOMPARE(w.statusPanel->caption(), QStringLiteral("Завершено"));
        QCOMPARE(dump.lineCountPanel->text(), QStringLiteral("2551"));
        // The serial number explained from the image read.
        placeCursorOnByte(dump.textView, 32757);
        QCOMPARE(dump.meaningPanel->text(), QStringLiteral("Серийный номер анализатора = 654321"));
        saveImage(dump, QStringLiteral("memorydump-hexadecimal.png"));
        // Left in decimal mode.
        dump.modeAction->trigger();
        QCOMPARE(dump.mode(), memorydump::Mode::Decimal);
        leftHeight = dump.height();
    });
    probe.stop();
    atWaits.reset();
    QVERIFY(opened);
    QVERIFY(sawBusy);
    QVERIFY(!sawEnabledWhileBusy);
    QVERIFY(w.actions.memoryDump->isEnabled());

    // The next dump opens in hexadecimal, in the same window.
    demo.setSerialNumber(111);
    const bool reopened = whileDumpOpen(w, [&](MemoryDumpWindow& dump) {
        QCOMPARE(&dump, first);
        QCOMPARE(dump.mode(), memorydump::Mode::Hexadecimal);
        QCOMPARE(dump.modeAction->text(), ToDecimal);
        QCOMPARE(dump.modePanel->text(), ShownHexadecimal);
        // Where it was left, as much of it as the test's 800-pixel screen
        // holds (the design width of either mode is more).
        QCOMPARE(dump.height(), leftHeight);
        QVERIFY(dump.screen()->availableGeometry().contains(QRect(dump.pos(), dump.size())));
        QCOMPARE(dump.image(), demo.memory());
    });
    QVERIFY(reopened);
    QCOMPARE(w.findChildren<MemoryDumpWindow*>().size(), 1);
}

void TestMemoryDumpWindow::silentAnalyzerOpensNothing() {
    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    w.analyzer().demoAnalyzer()->faults().noReply = true;
    DialogAnswers answers;
    answers.buttons = {0};
    answers.start();
    const bool opened = whileDumpOpen(w, [](MemoryDumpWindow&) {});
    answers.stop();
    QVERIFY(!opened);
    QCOMPARE(answers.texts.size(), 1); // the error, shown once
    QVERIFY2(w.statusPanel->caption().startsWith(QStringLiteral("Ошибка  [")),
             qPrintable(w.statusPanel->caption()));
    QVERIFY(w.memoryDumpWindow);
    QVERIFY(!w.memoryDumpWindow->isVisible());
    QVERIFY(w.memoryDumpWindow->textView->toPlainText().isEmpty());
    QVERIFY(w.actions.memoryDump->isEnabled());
}

QTEST_MAIN(TestMemoryDumpWindow)
#include "tst_memorydumpwindow.moc"
