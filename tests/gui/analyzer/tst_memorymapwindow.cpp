// SPDX-License-Identifier: MIT
// The memory map window: the load against the emulator (cell colours read
// from the image, the list of numbers, the cell-by-cell fill), a failed
// load, the grid's hit test and popup, opening a page in the read/delete
// window from the grid and from the list; and, in the main window on the
// demo port, the menu item, the commands being off while the map loads and
// the map surviving a close. Saves a picture of the window under the build
// folder.

#include "analyzerrig_helper.h"
#include "demowindow_helper.h"
#include "dialoganswers.h"

#include "analyzer/memorymapwindow.h"
#include "app/mainwindow.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"
#include "programming/indicatorpagewindow.h"
#include "tempstate_helper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QtTest>

#include <optional>

namespace {

const QColor Aqua(0, 255, 255);
const QColor Grey(128, 128, 128);
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor Background = colourFromBgr(0xB1D3DA);

// The colour at the centre of page s's cell, read from the map's image.
QColor cellColour(const MemoryMapWindow& w, int s) {
    const QRect cell = MemoryMapWindow::cellRect(s).translated(-MemoryMapWindow::ImageLeft,
                                                               -MemoryMapWindow::ImageTop);
    return w.mapImage().pixelColor(cell.center());
}

// A window point inside page s's cell.
QPoint cellPoint(int s) {
    return MemoryMapWindow::cellRect(s).center();
}

// The texts of the popup's items that show.
QStringList visibleTexts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        if (a->isVisible()) out << a->text();
    return out;
}

QStringList listTexts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Pages 0 (intact), 5 (corroded) and 499 (intact) hold indicators.
void storeThree(AnalyzerRig& rig) {
    rig.store(0, indicatorPage(100, 6, 0));
    rig.store(5, indicatorPage(205, 6, 2));
    rig.store(499, indicatorPage(999, 6, 0));
}

// The map window and its read/delete window on the emulator rig.
struct MapBench {
    AnalyzerRig rig;
    IndicatorPageWindow pages{rig.ex, rig.op};
    MemoryMapWindow map{rig.ex, rig.op, &pages};
    MapBench() {
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
    }
};

// Runs `open` and reports the modal window other than `base` that came up
// meanwhile (closed again at once), or null when none did.
QWidget* modalDuring(QWidget* base, const std::function<void()>& open,
                     const std::function<void(QWidget*)>& look) {
    QPointer<QWidget> seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == base || !modal->isVisible()) return;
        seen = modal;
        if (look) look(modal);
        modal->close();
    });
    poll.start();
    open();
    // A window that was to open would have opened within open() (exec).
    QTest::qWait(30);
    poll.stop();
    return seen;
}

} // namespace

class TestMemoryMapWindow : public QObject {
    Q_OBJECT
private slots:
    void looksBeforeTheFirstLoad();
    void loadColoursTheCells_data();
    void loadColoursTheCells();
    void failedLoadLeavesCellsAqua();
    void gridHitTest_data();
    void gridHitTest();
    void freePageOpensNothing();
    void legendShowsEveryCellColour();
    void focusBackAfterALoad();
    void occupiedPageOpensThePage();
    void listLineOpensThePage();
    void mainWindowKeepsTheMap();
    void closingDuringALoadStopsIt();
};

void TestMemoryMapWindow::looksBeforeTheFirstLoad() {
    MapBench b;
    QCOMPARE(b.map.windowTitle(), QStringLiteral("Карта памяти"));
    QCOMPARE(b.map.size(), QSize(713, 547));
    QCOMPARE(b.map.mapImage().size(), QSize(531, 421));
    QCOMPARE(cellColour(b.map, 0), Background);
    QCOMPARE(cellColour(b.map, 499), Background);
    // Grid lines in black: the top left corner of the grid and the line
    // under the last row; the right line stops one pixel short of the bottom.
    QCOMPARE(b.map.mapImage().pixelColor(30, 20), QColor(Qt::black));
    QCOMPARE(b.map.mapImage().pixelColor(300, 420), QColor(Qt::black));
    QCOMPARE(b.map.mapImage().pixelColor(530, 419), QColor(Qt::black));
    QCOMPARE(b.map.mapImage().pixelColor(530, 420), Background);
    QVERIFY(!b.map.helpButton->isEnabled());
    QVERIFY(b.map.loadButton->isEnabled());
    // The image is what the window shows, at (30, 50).
    const QImage shot = b.map.grab().toImage();
    QCOMPARE(shot.pixelColor(30 + 30, 50 + 20), QColor(Qt::black));
    QVERIFY(b.rig.requests.isEmpty()); // nothing read before "Загрузить"
}

void TestMemoryMapWindow::loadColoursTheCells_data() {
    QTest::addColumn<bool>("oldAnalyzer");
    QTest::newRow("new command set") << false;
    QTest::newRow("whole image") << true;
}

void TestMemoryMapWindow::loadColoursTheCells() {
    QFETCH(bool, oldAnalyzer);
    MapBench b;
    storeThree(b.rig);
    b.rig.emu.setOldCommandSet(oldAnalyzer);

    // The cells fill in one by one: some paint shows page 0 coloured while
    // the last page is still aqua.
    bool sawPartlyFilled = false;
    struct PaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        sawPartlyFilled |= cellColour(b.map, 0) == Blue && cellColour(b.map, 499) == Aqua;
    };
    b.map.installEventFilter(&watch);
    b.map.load();
    b.map.removeEventFilter(&watch);

    QVERIFY(sawPartlyFilled);
    QCOMPARE(cellColour(b.map, 0), Blue);
    QCOMPARE(cellColour(b.map, 1), Grey);
    QCOMPARE(cellColour(b.map, 5), Red);
    QCOMPARE(cellColour(b.map, 250), Grey);
    QCOMPARE(cellColour(b.map, 499), Blue);
    QCOMPARE(listTexts(b.map.numberList), (QStringList{"100", "205", "999"}));
    QVERIFY(b.rig.op.messages.isEmpty());
    QCOMPARE(b.rig.sent(Command::UsedPages).isEmpty(), oldAnalyzer);
    // The picture as the window shows it.
    const QImage shot = b.map.grab().toImage();
    QCOMPARE(shot.pixelColor(cellPoint(5)), Red);
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(shot.save(out + QStringLiteral("/memory-map-window.png")));
}

void TestMemoryMapWindow::failedLoadLeavesCellsAqua() {
    MapBench b;
    storeThree(b.rig);
    b.map.load();
    QCOMPARE(b.map.numberList->count(), 3);

    // While the failure is told, the analyzer is busy and "Загрузить" off.
    bool loadOffWhileBusy = false;
    b.rig.op.onMessage = [&](const QString&) {
        loadOffWhileBusy = b.rig.ex.busy() && !b.map.loadButton->isEnabled();
    };
    b.rig.emu.faults().noReply = true;
    b.map.load();
    QCOMPARE(b.rig.op.messages.size(), 1);
    QVERIFY(loadOffWhileBusy);
    QVERIFY(b.map.loadButton->isEnabled());
    QCOMPARE(b.map.numberList->count(), 0);
    for (int s : {0, 1, 5, 250, 499})
        QCOMPARE(cellColour(b.map, s), Aqua);
    // The pages of the last load stay: the popup still names them.
    QTest::mouseClick(&b.map, Qt::LeftButton, {}, cellPoint(5));
    QTRY_VERIFY(b.map.pageMenu->isVisible());
    QCOMPARE(b.map.pageIdItem->text(), QStringLiteral("205"));
    b.map.pageMenu->close();
}

void TestMemoryMapWindow::gridHitTest_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("page"); // -1: no popup
    QTest::newRow("on the left line") << QPoint(60, 100) << int(Qt::LeftButton) << -1;
    QTest::newRow("first cell") << QPoint(61, 71) << int(Qt::LeftButton) << 0;
    QTest::newRow("right button") << QPoint(165, 75) << int(Qt::RightButton) << 5;
    QTest::newRow("last cell") << QPoint(559, 469) << int(Qt::LeftButton) << 499;
    QTest::newRow("right of the last column") << QPoint(560, 100) << int(Qt::LeftButton) << -1;
    QTest::newRow("far right") << QPoint(600, 100) << int(Qt::LeftButton) << -1;
    QTest::newRow("on the top line") << QPoint(100, 70) << int(Qt::LeftButton) << -1;
    QTest::newRow("below the grid") << QPoint(100, 470) << int(Qt::LeftButton) << -1;
}

void TestMemoryMapWindow::gridHitTest() {
    QFETCH(QPoint, point);
    QFETCH(int, button);
    QFETCH(int, page);
    MapBench b;
    storeThree(b.rig);
    b.map.load();
    QTest::mouseClick(&b.map, Qt::MouseButton(button), {}, point);
    QCoreApplication::processEvents();
    QCOMPARE(b.map.pageMenu->isVisible(), page >= 0);
    if (page < 0) return;
    QCOMPARE(b.map.selectedPage(), page);
    const QString id = page == 0   ? QStringLiteral("100")
                       : page == 5 ? QStringLiteral("205")
                                   : QStringLiteral("999");
    QCOMPARE(b.map.pageIdItem->text(), id);
    // Headed by the page it is about, then the number and "Развернуть".
    QCOMPARE(visibleTexts(b.map.pageMenu), (QStringList{QStringLiteral("Страница %1").arg(page), id,
                                                        QStringLiteral("Развернуть")}));
    QVERIFY(!b.map.pageItem->isEnabled());
    // The popup opens just below the point clicked.
    QCOMPARE(b.map.pageMenu->pos(), b.map.mapToGlobal(point + QPoint(0, 10)));
    b.map.pageMenu->close();
}

void TestMemoryMapWindow::freePageOpensNothing() {
    MapBench b;
    storeThree(b.rig);
    b.map.load();
    const int readsBefore = b.rig.sent(Command::ReadPage).size();
    QTest::mouseClick(&b.map, Qt::LeftButton, {}, cellPoint(1));
    QTRY_VERIFY(b.map.pageMenu->isVisible());
    QCOMPARE(b.map.pageIdItem->text(), QStringLiteral("0"));
    // Only its number: no indicator to name, nothing to open.
    QCOMPARE(visibleTexts(b.map.pageMenu), QStringList{QStringLiteral("Страница 1: свободна")});
    QVERIFY(!b.map.expandItem->isVisible());
    // An occupied page clicked after it offers "Развернуть" again.
    b.map.pageMenu->close();
    QTest::mouseClick(&b.map, Qt::LeftButton, {}, cellPoint(0));
    QTRY_VERIFY(b.map.pageMenu->isVisible());
    QCOMPARE(visibleTexts(b.map.pageMenu),
             (QStringList{QStringLiteral("Страница 0"), QStringLiteral("100"),
                          QStringLiteral("Развернуть")}));
    b.map.pageMenu->close();
    QTest::mouseClick(&b.map, Qt::LeftButton, {}, cellPoint(1));
    QTRY_VERIFY(b.map.pageMenu->isVisible());
    QWidget* opened = modalDuring(
        &b.map, [&] { b.map.expandItem->trigger(); }, nullptr);
    QVERIFY(!opened);
    QCOMPARE(b.rig.sent(Command::ReadPage).size(), readsBefore);
    // The page number still goes to the read/delete window's field.
    QCOMPARE(b.pages.pageField(), QStringLiteral("1"));
}

void TestMemoryMapWindow::legendShowsEveryCellColour() {
    MapBench b;
    storeThree(b.rig);
    // The colours the cells take: those of a load, and aqua of a failed one.
    QSet<QRgb> used;
    b.map.load();
    for (int s = 0; s < 500; ++s)
        used << cellColour(b.map, s).rgb();
    b.rig.emu.faults().noReply = true;
    b.map.load();
    for (int s = 0; s < 500; ++s)
        used << cellColour(b.map, s).rgb();
    QCOMPARE(used.size(), 4);

    // Each has a swatch in the legend, painted in it, beside its meaning,
    // all of it in the window under the grid and above the buttons.
    const QImage shot = b.map.grab().toImage();
    QVERIFY(b.map.legend->isVisible());
    QVERIFY(b.map.legend->geometry().top() >=
            MemoryMapWindow::ImageTop + MemoryMapWindow::ImageHeight);
    QVERIFY(b.map.legend->geometry().bottom() < b.map.loadButton->geometry().top());
    const QList<MemoryMapWindow::LegendEntry> entries = MemoryMapWindow::legendEntries();
    QCOMPARE(b.map.legendSwatches.size(), entries.size());
    QSet<QRgb> shown;
    for (int i = 0; i < entries.size(); ++i) {
        const QLabel* swatch = b.map.legendSwatches.at(i);
        const QPoint centre = swatch->mapTo(&b.map, swatch->rect().center());
        shown << shot.pixelColor(centre).rgb();
        QVERIFY(!entries.at(i).text.isEmpty());
        QVERIFY(b.map.legend->geometry().contains(swatch->mapTo(&b.map, swatch->rect().topLeft())));
    }
    QCOMPARE(shown, used);
    QStringList texts;
    for (const QLabel* l : b.map.legend->findChildren<QLabel*>(QStringLiteral("legendText"))) {
        // Each meaning readable whole.
#ifndef Q_OS_WIN
        // (Wine's offscreen platform has none of the fonts the window is
        // made for; its stand-in is wider.)
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
#endif
        texts << l->text();
    }
    QCOMPARE(
        texts,
        (QStringList{QStringLiteral("свободная страница"), QStringLiteral("индикатор без коррозии"),
                     QStringLiteral("элемент 1 прокорродировал"), QStringLiteral("не загружено")}));
    b.rig.emu.faults().noReply = false;
    b.map.load();
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(b.map.grab().save(out + QStringLiteral("/memory-map-legend.png")));
}

void TestMemoryMapWindow::focusBackAfterALoad() {
    MapBench b;
    storeThree(b.rig);
    b.map.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&b.map));
    b.map.loadButton->setFocus();
    QCOMPARE(QApplication::focusWidget(), b.map.loadButton);
    // The button that started the load has the focus again when it is
    // over, so that the next Return loads again, not opens help.
    b.map.load();
    QVERIFY(b.map.loadButton->isEnabled());
    QCOMPARE(QApplication::focusWidget(), b.map.loadButton);
}

void TestMemoryMapWindow::occupiedPageOpensThePage() {
    MapBench b;
    storeThree(b.rig);
    b.map.load();
    QTest::mouseClick(&b.map, Qt::LeftButton, {}, cellPoint(5));
    QTRY_VERIFY(b.map.pageMenu->isVisible());
    QCOMPARE(b.map.pageIdItem->text(), QStringLiteral("205"));
    QString field, number;
    QWidget* opened = modalDuring(
        &b.map, [&] { b.map.expandItem->trigger(); },
        [&](QWidget*) {
            field = b.pages.pageField();
            number = b.pages.numberPanel->text();
        });
    QCOMPARE(opened, &b.pages);
    QCOMPARE(field, QStringLiteral("5"));
    QCOMPARE(number, QStringLiteral("Номер: 205"));
    // Read afresh from the analyzer.
    QCOMPARE(b.rig.sent(Command::ReadPage).size(), 1);
    QCOMPARE(b.rig.sent(Command::ReadPage).at(0).param16(), 5);
}

void TestMemoryMapWindow::listLineOpensThePage() {
    MapBench b;
    storeThree(b.rig);
    b.map.load();
    QListWidget* list = b.map.numberList;
    QString number;
    QWidget* opened = modalDuring(
        &b.map,
        [&] {
            const QRect line = list->visualItemRect(list->item(2));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line.center());
        },
        [&](QWidget*) { number = b.pages.numberPanel->text(); });
    QCOMPARE(opened, &b.pages);
    QCOMPARE(b.map.selectedPage(), 499);
    QCOMPARE(b.pages.pageField(), QStringLiteral("499"));
    QCOMPARE(number, QStringLiteral("Номер: 999"));
}

void TestMemoryMapWindow::mainWindowKeepsTheMap() {
    TempState state;
    QVERIFY(state.make());
    MainWindow w(*state, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    QVERIFY(w.actions.memoryMap->isEnabled());
    QVERIFY(w.actions.readDeletePage->isEnabled());
    QCOMPARE(w.actions.memoryMap->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    DialogAnswers answers; // an unexpected message cannot hang the test
    answers.start();

    // While the map loads: the main window's analyzer commands and the
    // map's own "Загрузить" are off.
    bool sawBusy = false, sawEnabledWhileBusy = false;
    const auto look = [&] {
        if (!w.exchange().busy()) return;
        sawBusy = true;
        for (QAction* a : {w.actions.memoryMap, w.actions.readDeletePage, w.actions.download,
                           w.actions.clearAnalyzerMemory})
            sawEnabledWhileBusy |= a->isEnabled();
        sawEnabledWhileBusy |= w.memoryMapWindow()->loadButton->isEnabled();
    };
    // In a dialog's own loop, and at every wait of the exchange.
    QTimer probe;
    probe.setInterval(10);
    connect(&probe, &QTimer::timeout, this, look);
    std::optional<WaitProbe> atWaits;

    QStringList firstList;
    QImage firstImage;
    QWidget* shown = nullptr;
    QTimer::singleShot(0, this, [&] {
        MemoryMapWindow* map = w.memoryMapWindow();
        shown = QApplication::activeModalWidget();
        probe.start();
        atWaits.emplace(look);
        map->load();
        atWaits.reset();
        probe.stop();
        firstList = listTexts(map->numberList);
        firstImage = map->mapImage();
        const QString out = QStringLiteral(CORRODAT_TEST_OUT);
        QDir().mkpath(out);
        map->grab().save(out + QStringLiteral("/memory-map-demo.png"));
        map->closeButton->clicked();
    });
    w.actions.memoryMap->trigger();
    QCOMPARE(shown, w.memoryMapWindow());
    QVERIFY(sawBusy);
    QVERIFY(!sawEnabledWhileBusy);
    QVERIFY(w.actions.memoryMap->isEnabled());
    QVERIFY(w.actions.download->isEnabled());

    // The demo analyzer's indicators, in page order.
    AnalyzerEmulator* emu = w.analyzer().demoAnalyzer();
    QStringList expected;
    for (int s = 0; s < DeviceMemory::PageCount; ++s)
        if (!emu->page(s).isFree()) expected << QString::number(emu->page(s).id());
    QVERIFY(!expected.isEmpty());
    QCOMPARE(firstList, expected);

    // Opened again: the same map, as it was left.
    QStringList secondList;
    QImage secondImage;
    QTimer::singleShot(0, this, [&] {
        MemoryMapWindow* map = w.memoryMapWindow();
        secondList = listTexts(map->numberList);
        secondImage = map->mapImage();
        map->reject();
    });
    w.actions.memoryMap->trigger();
    answers.stop();
    QCOMPARE(secondList, firstList);
    QCOMPARE(secondImage, firstImage);
    QVERIFY(answers.texts.isEmpty());
}

void TestMemoryMapWindow::closingDuringALoadStopsIt() {
    TempState state;
    QVERIFY(state.make());
    MainWindow w(*state, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    DialogAnswers answers;
    answers.start();

    // The close comes once the pages are on their way in.
    bool closedWhileBusy = false, stayedOpen = false;
    const auto closeWhileLoading = [&] {
        if (closedWhileBusy || !w.exchange().busy() || w.progressBar->position() == 0) return;
        closedWhileBusy = true;
        w.memoryMapWindow()->close();
        stayedOpen = w.memoryMapWindow()->isVisible();
    };
    // At a wait of the exchange, as a timer would.
    const WaitProbe closer(closeWhileLoading);
    bool busyAfter = true;
    int listed = -1;
    QColor cell;
    QTimer::singleShot(0, this, [&] {
        MemoryMapWindow* map = w.memoryMapWindow();
        map->load();
        busyAfter = w.exchange().busy();
        listed = map->numberList->count();
        cell = cellColour(*map, 0);
        map->reject();
    });
    w.actions.memoryMap->trigger();
    answers.stop();
    QVERIFY(closedWhileBusy);
    QVERIFY(stayedOpen);
    QVERIFY(!busyAfter);
    QCOMPARE(listed, 0);
    QCOMPARE(cell, Aqua);
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Операция прервана."));
    QVERIFY(answers.texts.isEmpty());
}

QTEST_MAIN(TestMemoryMapWindow)
#include "tst_memorymapwindow.moc"
