// SPDX-License-Identifier: MIT
#include "app/mainwindow.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"
#include "serial/widgetportpanel.h"

#include "protocol/exchange.h"
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Drives the main window through Qt Test: the tests build a MainWindow over a fresh AppState and
// check its geometry, actions, captions, keyboard focus and settings file. init() and cleanup()
// run around every test function and every data row, so nothing is carried from one to the next.
// Settings travel by file: a test writes the file before it builds a window, or closes a window
// and reads what that wrote. Where a command opens a modal dialog, a timer is armed before
// trigger(), because the answer has to come from inside the dialog's own event loop.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sizePanelFollowsResize();
    void rendersDesignSize();
    void serviceItemsAppearAfterAccess();
    void accessCodeUnlocksServiceItems_data();
    void accessCodeUnlocksServiceItems();
    void closingWithoutDownloadWritesSettings();
    void settingsFileAppliedAtStart();
    void tableTextColourCommand();
    void statusTextFits_data();
    void statusTextFits();
    void longPortNameKeepsBothEnds();
    void framePlacedAtSavedPosition_data();
    void framePlacedAtSavedPosition();
    void placementRoundTrip();
    void tabLeavesTheTable();
    void rendersMinimumSize();
    void serialLogThatIsAPipe();

private:
    void writeSettings(const QByteArray& text);
    std::unique_ptr<QTemporaryDir> dir_;
    // The windows change this object (setAccessGranted() shows up in it), so it has to outlive
    // them; the tests keep their windows as locals, gone before cleanup() runs.
    std::unique_ptr<AppState> state_;
};

void TestMainWindow::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<AppState>();
    // Needs dir_ to exist already: the settings file of each test lies in its own temporary
    // directory, which starts empty.
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestMainWindow::cleanup() {
    // The state goes first, while the directory its paths point into is still there; resetting
    // dir_ deletes the directory with its contents.
    state_.reset();
    dir_.reset();
}

void TestMainWindow::sizePanelFollowsResize() {
    MainWindow w(*state_, CommandLine{});
    w.show();
    w.resize(1005, 612);
    // Lets pending resize and layout events run; the caption and the panel geometry are read only
    // after that.
    QCoreApplication::processEvents();
    // The panel counts the whole window with its menu bar; the central widget alone would be lower
    // than 612 here.
    QCOMPARE(w.sizePanel->caption(), QStringLiteral("1005:612"));
    // The last panel reaches the right border.
    QCOMPARE(w.statusPanel->geometry().right(), w.width() - 1);
    w.resize(1200, 700);
    QCoreApplication::processEvents();
    QCOMPARE(w.sizePanel->caption(), QStringLiteral("1200:700"));
    QCOMPARE(w.statusPanel->geometry().right(), w.width() - 1);
}

void TestMainWindow::rendersDesignSize() {
    MainWindow w(*state_, CommandLine{});
    w.show();
    // The design height of 612 belongs to the central widget, so the menu bar's height is added on
    // top; the next check confirms that exactly 1005 x 612 is left over.
    w.resize(1005, 612 + w.menuBar()->sizeHint().height());
    QCoreApplication::processEvents();
    QCOMPARE(w.centralWidget()->size(), QSize(1005, 612));
    // The anchored controls keep their design places at the design size.
    QCOMPARE(w.recordTable->geometry(), QRect(16, 42, 969, 505)); // below the filter field
    QCOMPARE(w.filterField->geometry(), QRect(16, 14, 360, 24));
    // The bottom row starts at 587 and is 24 high, so it covers rows 587 to 610 of the 612. The
    // table above ends at 42 + 505 = 547.
    QCOMPARE(w.hintPanel->geometry(), QRect(278, 587, 342, 24));
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    // QPixmap::save() creates no directories; without this the picture could not be written on a
    // first run.
    QDir().mkpath(out);
    QVERIFY(w.grab().save(out + QStringLiteral("/main-window.png")));
}

void TestMainWindow::serviceItemsAppearAfterAccess() {
    MainWindow w(*state_, CommandLine{});
    // The background colour command is left out of the list on purpose of the last check: it has
    // to stay hidden even when access is granted.
    const QList<QAction*> service{w.actions.writeSerialNumber,  w.actions.readReference,
                                  w.actions.readCorrectionTime, w.actions.setCorrectionTime,
                                  w.actions.setReference,       w.actions.programIndicator,
                                  w.actions.outputParameters};
    // The window is never shown here. That is enough, since QAction::isVisible() tells the
    // action's own property and not whether a menu is open.
    for (QAction* a : service)
        QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
    w.setAccessGranted(true);
    QVERIFY(state_->accessGranted);
    for (QAction* a : service)
        QVERIFY2(a->isVisible(), qPrintable(a->objectName()));
    QVERIFY(!w.actions.tableBackgroundColour->isVisible());
}

void TestMainWindow::accessCodeUnlocksServiceItems_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("granted");
    // An analyzer operation ran while the service commands were hidden.
    QTest::addColumn<bool>("afterOperation");
    // The rows cover three cases: the right code, a wrong one, and the right code after an
    // operation has switched the actions off and on again while the service items were hidden.
    QTest::newRow("right") << QStringLiteral("5286304") << true << false;
    QTest::newRow("wrong") << QStringLiteral("1111111") << false << false;
    QTest::newRow("right, after an operation") << QStringLiteral("5286304") << true << true;
}

void TestMainWindow::accessCodeUnlocksServiceItems() {
    QFETCH(QString, code);
    QFETCH(bool, granted);
    QFETCH(bool, afterOperation);
    MainWindow w(*state_, CommandLine{});
    if (afterOperation) {
        // The guard marks the exchange as busy for as long as it lives. It ends at the closing
        // brace, before the code is entered, so the actions have been through one full busy cycle
        // by then.
        Exchange::BusyGuard busy(w.exchange());
        QVERIFY(!w.actions.download->isEnabled());
    }
    // Stays false when the callback never runs or finds no input dialog, so the check after
    // trigger() also proves that the dialog was really answered.
    bool masked = false;
    // trigger() blocks in the dialog's event loop, and this zero timer fires inside that loop.
    // Armed after trigger(), it would never get the chance. The captured locals outlive the call.
    QTimer::singleShot(0, &w, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
        masked = box->textEchoMode() == QLineEdit::Password;
        box->setTextValue(code);
        box->accept();
    });
    w.actions.enterAccessCode->trigger();
    QVERIFY(masked);
    QCOMPARE(state_->accessGranted, granted);
    // With a wrong code the items stay hidden, and the loop below expects them disabled as well.
    QCOMPARE(w.actions.setReference->isVisible(), granted);
    QCOMPARE(w.actions.writeSerialNumber->isVisible(), granted);
    // Shown, they can be chosen.
    for (QAction* a :
         {w.actions.setReference, w.actions.writeSerialNumber, w.actions.outputParameters})
        QCOMPARE(a->isEnabled(), granted);
    // Checks that the end of the busy guard gave the command back; in the rows without an
    // operation it was never taken away.
    QVERIFY(w.actions.download->isEnabled());
}

void TestMainWindow::closingWithoutDownloadWritesSettings() {
    MainWindow w(*state_, CommandLine{});
    w.show();
    QCoreApplication::processEvents();
    // Starting and showing the window must not create the file, so what is read below can only
    // come from close().
    QVERIFY(!QFile::exists(state_->paths.settingsFileName));
    QVERIFY(w.close());
    QFile f(state_->paths.settingsFileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 19); // 18 lines and the empty rest after the last line end
    // FORMCOLOR is the first line of the file. Keys further down can therefore be searched for
    // with a line end on both sides, as the other tests do.
    QVERIFY(lines.first().startsWith("FORMCOLOR="));
}

void TestMainWindow::settingsFileAppliedAtStart() {
    QFile f(state_->paths.settingsFileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The flags are accepted in either letter case. The colour is one number with red in the low
    // byte, so 255 (0x0000FF) is pure red, QColor(255, 0, 0).
    f.write("FlagVirtualSpeed=true\r\nFlagOldConnect=TRUE\r\nFORMCOLOR=255\r\n");
    // Closing flushes the buffered text to disk before the window below reads the file.
    f.close();
    MainWindow w(*state_, CommandLine{});
    QVERIFY(w.actions.virtualSpeed->isChecked());
    QVERIFY(w.actions.oldProtocol->isChecked());
    QCOMPARE(w.centralWidget()->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Toggling the option reports it in the status line.
    w.actions.virtualSpeed->trigger();
    // The option was on from the file, so one trigger turns it off, and the setting has to follow
    // the check mark.
    QVERIFY(!state_->settings.flagVirtualSpeed);
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Расчет виртуальной скорости запрещен"));
}

void TestMainWindow::tableTextColourCommand() {
    MainWindow w(*state_, CommandLine{});
    w.show();
    const QColor gridBefore = w.recordTable->palette().color(QPalette::Base);
    // Answer the colour dialog with red once it is up.
    QTimer answer;
    // A repeating timer: a tick that finds no colour dialog yet does nothing, and the next one
    // looks again 10 ms later.
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto* dlg = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the dialog is accepted, so no later tick can answer it a second time.
            answer.stop();
            dlg->setCurrentColor(Qt::red);
            dlg->accept();
        }
    });
    answer.start();
    w.actions.tableTextColour->trigger();
    // Red is stored as 255, with the red part in the low byte, as for FORMCOLOR.
    QCOMPARE(state_->settings.fontColour, 255);
    QCOMPARE(w.recordTable->palette().color(QPalette::Text), QColor(Qt::red));
    // The command may change only the text role; the cell background has to stay as it was.
    QCOMPARE(w.recordTable->palette().color(QPalette::Base), gridBefore);
    QVERIFY(w.close());
    QFile f(state_->paths.settingsFileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The line ends on both sides make this an exact line: neither a longer number such as 2550
    // nor a key that merely ends in FONTCOLOR would match.
    QVERIFY(f.readAll().contains("\r\nFONTCOLOR=255\r\n"));
}

// Replaces the whole settings file. Call it before building the MainWindow that should see the
// values. The file is flushed and closed when f goes out of scope.
void TestMainWindow::writeSettings(const QByteArray& text) {
    QFile f(state_->paths.settingsFileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

namespace {
// Every panel of the bottom row, the progress bar and "Выход" lie whole
// inside the window and can be seen.
void checkControlsInside(MainWindow& w) {
    const QList<QWidget*> controls{w.portPanel,   w.sizePanel,   w.hintPanel,
                                   w.statusPanel, w.progressBar, w.exitButton};
    for (QWidget* c : controls) {
        // geometry() would be relative to each control's parent; mapTo() turns the corner into
        // window coordinates, so that all controls are compared with the same rectangle, menu bar
        // included.
        const QRect inWindow(c->mapTo(&w, QPoint(0, 0)), c->size());
        // True only in a shown window, so callers have to show it first.
        QVERIFY2(c->isVisible(), qPrintable(c->objectName()));
        QVERIFY2(c->width() > 0, qPrintable(c->objectName()));
        QVERIFY2(w.rect().contains(inWindow), qPrintable(c->objectName()));
    }
    QCOMPARE(w.exitButton->text(), QStringLiteral("Выход"));
}
} // namespace

void TestMainWindow::statusTextFits_data() {
    QTest::addColumn<bool>("minimum"); // the window's minimum size, else the default one
    QTest::addColumn<QString>("text");
    const QStringList texts{QStringLiteral("Загрузка данных завершена"),
                            QStringLiteral("Расчет виртуальной скорости разрешен"),
                            QStringLiteral("Расчет виртуальной скорости запрещен"),
                            QStringLiteral("104711  Узел 7, колодец 12, отвод на котельную")};
    // Each text is tried at both sizes, which makes eight rows. The size is part of the row name,
    // because the same text appears twice.
    for (const QString& t : texts) {
        QTest::addRow("default: %s", qPrintable(t)) << false << t;
        QTest::addRow("minimum: %s", qPrintable(t)) << true << t;
    }
}

void TestMainWindow::statusTextFits() {
    QFETCH(bool, minimum);
    QFETCH(QString, text);
    MainWindow w(*state_, CommandLine{});
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The default size of the settings (800 x 640), or the smallest allowed.
    const QSize size =
        minimum ? w.minimumSize() : QSize(Settings{}.windowWidth, Settings{}.windowHeight);
    // A window without a minimum size reports 0 x 0, and the minimum rows would then prove
    // nothing.
    QVERIFY(size.width() > 0);
    w.resize(size);
    QCoreApplication::processEvents();
    // The window took the size unchanged; for the default rows this also shows that the default is
    // not below the minimum.
    QCOMPARE(w.size(), size);
    w.status(text);
    // caption() keeps the full text even when the panel can draw only part of it; shownText() is
    // the part that is drawn.
    QCOMPARE(w.statusPanel->caption(), text);
    checkControlsInside(w);
    // The panel takes the rest of the row.
    QCOMPARE(w.statusPanel->geometry().left(), w.hintPanel->geometry().right() + 1);
    QCOMPARE(w.statusPanel->geometry().right(), w.centralWidget()->width() - 1);

    const GradientLabel* panel = w.statusPanel;
    const QString shown = panel->shownText();
    // Measured with the panel's own font, the drawn text has to fit into the room the panel leaves
    // for text.
    QVERIFY2(panel->fontMetrics().horizontalAdvance(shown) <= panel->textWidth(),
             qPrintable(shown));
    if (shown == text) {
        QVERIFY(panel->toolTip().isEmpty());
    } else {
        // Cut at the end only, the whole text in the tooltip.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // Without its last character, the ellipsis, the rest has to be a true beginning of the
        // text. The length check rules out a lone ellipsis, whose empty rest would count as a
        // beginning of anything.
        QVERIFY2(shown.size() > 1 && text.startsWith(shown.chopped(1)), qPrintable(shown));
        QCOMPARE(panel->toolTip(), text);
    }
}

void TestMainWindow::longPortNameKeepsBothEnds() {
    MainWindow w(*state_, CommandLine{});
    w.showNormal();
    w.resize(Settings{}.windowWidth, Settings{}.windowHeight);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString name = QStringLiteral("/dev/pts/corrodat-simulator-0123456789/analyzer-port-7");
    // As the exchange names the port it found.
    WidgetPortPanel adapter(w.portPanel);
    adapter.setPortCaption(name);
    QCOMPARE(w.portPanel->caption(), name);
    const QString shown = w.portPanel->shownText();
    QVERIFY2(w.portPanel->fontMetrics().horizontalAdvance(shown) <= w.portPanel->textWidth(),
             qPrintable(shown));
    // Where the ellipsis stands: -1 when the name was not cut, 0 when nothing is left before it.
    // The next check rejects both.
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    QVERIFY2(cut > 0, qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("/dev/")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("-7")), qPrintable(shown));
    // The pieces on both sides of the ellipsis have to be real ends of the name. If "/dev/…-7" is
    // shown, cut is 5, left(5) is "/dev/" and mid(6) is "-7".
    QVERIFY(name.startsWith(shown.left(cut)));
    QVERIFY(name.endsWith(shown.mid(cut + 1)));
    QCOMPARE(w.portPanel->toolTip(), name);
    // A short name is shown whole, without a tooltip.
    adapter.setPortCaption(QStringLiteral("/dev/pts/3"));
    QCOMPARE(w.portPanel->shownText(), QStringLiteral("/dev/pts/3"));
    QVERIFY(w.portPanel->toolTip().isEmpty());
}

void TestMainWindow::framePlacedAtSavedPosition_data() {
    QTest::addColumn<QPoint>("saved"); // left, top
    QTest::addColumn<bool>("onScreen");
    // The rows presume a primary screen that starts at 0,0 and is less than 2500 wide; on another
    // layout the expected flags would not hold.
    QTest::newRow("on the screen") << QPoint(40, 30) << true;
    QTest::newRow("at the screen's corner") << QPoint(0, 0) << true;
    QTest::newRow("caption above the screen") << QPoint(5, -15) << false;
    QTest::newRow("a monitor no longer there") << QPoint(2500, 200) << false;
    QTest::newRow("far off") << QPoint(-5000, 4000) << false;
}

void TestMainWindow::framePlacedAtSavedPosition() {
    QFETCH(QPoint, saved);
    QFETCH(bool, onScreen);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A window that fits the test screen, so that it is not maximised.
    const QSize size(area.width() - 40, area.height() - 100);
    // Written before the window is built. On an 800 x 800 screen, the first row gives left 40, top
    // 30, width 760 and height 700.
    writeSettings(QStringLiteral("WINDOWSTATE=0\r\nWINDOWLEFT=%1\r\nWINDOWTOP=%2\r\n"
                                 "WINDOWWIDTH=%3\r\nWINDOWHEIGHT=%4\r\n")
                      .arg(saved.x())
                      .arg(saved.y())
                      .arg(size.width())
                      .arg(size.height())
                      .toLatin1());
    MainWindow w(*state_, CommandLine{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowState(), Qt::WindowNoState);
    QCOMPARE(w.size(), size);
    // The frame (its caption) stands where the settings say, not the client area.
    QCOMPARE(w.pos(), w.frameGeometry().topLeft());
    if (onScreen) {
        // A position whose caption is on the screen is used to the pixel, without any correction.
        QCOMPARE(w.frameGeometry().topLeft(), saved);
    } else {
        // Moved onto the screen, the caption's whole width on it (the
        // decorations, unknown before the window is shown, may stick out).
        QVERIFY2(area.contains(QRect(w.pos(), QSize(w.width(), 1))),
                 qPrintable(QStringLiteral("%1,%2").arg(w.x()).arg(w.y())));
    }
}

void TestMainWindow::placementRoundTrip() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(area.width() - 40, area.height() - 100);
    // The window is 40 narrower and 100 lower than the screen. Placed at 25 and 45, it leaves 15
    // pixels free on the right and 55 below, so nothing has to be moved back.
    const QPoint place(area.left() + 25, area.top() + 45);
    {
        MainWindow w(*state_, CommandLine{});
        w.showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(size);
        w.move(place);
        QCoreApplication::processEvents();
        QCOMPARE(w.frameGeometry().topLeft(), place);
        // Closing is what writes the placement; the window is also destroyed at the brace below,
        // before the second one is built.
        QVERIFY(w.close());
    }
    QFile f(state_->paths.settingsFileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Both windows share state_, so these checks of the file are what prove that the placement was
    // really written and not just remembered.
    QVERIFY(text.contains("\r\nWINDOWSTATE=0\r\n"));
    QVERIFY(text.contains(QStringLiteral("\r\nWINDOWLEFT=%1\r\n").arg(place.x()).toLatin1()));
    QVERIFY(text.contains(QStringLiteral("\r\nWINDOWTOP=%1\r\n").arg(place.y()).toLatin1()));
    QVERIFY(text.contains(QStringLiteral("\r\nWINDOWWIDTH=%1\r\n").arg(size.width()).toLatin1()));

    MainWindow again(*state_, CommandLine{});
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.frameGeometry().topLeft(), place);
    // The height is checked here only; the lines above look at left, top and width in the file.
    QCOMPARE(again.size(), size);
}

void TestMainWindow::tabLeavesTheTable() {
    MainWindow w(*state_, CommandLine{});
    w.showNormal();
    w.resize(Settings{}.windowWidth, Settings{}.windowHeight);
    // Keyboard focus exists only in an active window, so activation is asked for and waited for
    // before any key is sent.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTableView* table = w.recordTable;
    table->setFocus(Qt::OtherFocusReason);
    // Focus may arrive with later events, so the check is repeated for a while instead of made
    // once.
    QTRY_VERIFY(table->hasFocus());

    // Arrows move the current cell.
    table->setCurrentIndex(table->model()->index(0, 1));
    // From row 0, column 1, Down leads to 1,1 and Right to 1,2.
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 1);
    QTest::keyClick(table, Qt::Key_Right);
    QCOMPARE(table->currentIndex().column(), 2);
    QVERIFY(table->hasFocus());

    // Tab leaves the table and leaves its cell where it was.
    const QModelIndex before = table->currentIndex();
    // An item view with Tab navigation would move to the next cell and keep the focus; here both
    // the focus and the cell are checked against that.
    QTest::keyClick(table, Qt::Key_Tab);
    QVERIFY(!table->hasFocus());
    QCOMPARE(table->currentIndex(), before);
    // Further Tabs come to "Выход".
    for (int i = 0; i < 10 && QApplication::focusWidget() != w.exitButton; ++i) {
        // Ten steps are the limit: if the button is not in the Tab order, the loop ends and the
        // comparison below fails instead of running on. A null focus widget could not receive the
        // key.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.exitButton));
    // And from there back into the table.
    for (int i = 0; i < 10 && !table->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(table->hasFocus());
}

void TestMainWindow::rendersMinimumSize() {
    MainWindow w(*state_, CommandLine{});
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Set before both pictures are taken, so each of them shows a long text in the status panel.
    w.status(QStringLiteral("Расчет виртуальной скорости разрешен"));
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    w.resize(Settings{}.windowWidth, Settings{}.windowHeight);
    QCoreApplication::processEvents();
    checkControlsInside(w);
    QVERIFY(w.grab().save(out + QStringLiteral("/main-window-default.png")));
    // Smaller than the minimum is not possible.
    w.resize(100, 100);
    QCoreApplication::processEvents();
    // Qt holds the window at its minimum size, so asking for 100 x 100 yields the smallest layout
    // possible.
    QCOMPARE(w.size(), w.minimumSize());
    checkControlsInside(w);
    QVERIFY(w.grab().save(out + QStringLiteral("/main-window-minimum.png")));
}

void TestMainWindow::serialLogThatIsAPipe() {
#ifndef Q_OS_UNIX
    QSKIP("named pipes as a POSIX system makes them");
#else
    // "corrodat --serial-log FIFO": the window comes up without a log and
    // says why; opening the pipe would wait for a reader for good.
    const QString fifo = dir_->filePath(QStringLiteral("traffic.log"));
    // mkfifo() and open() take bytes in the file system's encoding. The watchdog refers to this
    // array too, so it has to live until the thread is joined.
    const QByteArray native = QFile::encodeName(fifo);
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    // The watchdog: a window that has not come up in 10 s is waiting in the
    // open, and a reader lets it go on (and the test fail) instead of
    // hanging the suite.
    std::atomic<bool> up{false};
    std::atomic<bool> hung{false};
    // A plain int is enough: the thread writes it before it ends, and it is read only after
    // join(). The two flags above are atomic because both threads use them at the same time.
    int reader = -1;
    std::thread watchdog([&] {
        // 100 waits of 100 ms make the 10 s, and the loop ends early once the window is up.
        for (int i = 0; i < 100 && !up; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (up) return;
        hung = true;
        // O_NONBLOCK lets the reading end open at once even with no writer there; its presence in
        // turn releases a writer that waits in its own open.
        reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK);
    });
    {
        CommandLine options;
        options.serialLog = fifo;
        MainWindow w(*state_, options);
        up = true;
        // Joined before the first check: a failing check returns from the function, and destroying
        // a thread that is still joinable would end the whole program.
        watchdog.join();
        QVERIFY2(!hung, "the window waited in the open of the pipe");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // caption() gives the whole message, however much of it fits into the panel.
        QCOMPARE(w.statusPanel->caption(),
                 QStringLiteral("Журнал обмена %1 не открыт: это именованный канал (FIFO), а не "
                                "обычный файл. Обмен идёт без журнала.")
                     .arg(QDir::toNativeSeparators(fifo)));
    }
    if (reader >= 0) ::close(reader);
    // The path must still be the pipe: starting the window may neither delete it nor put an
    // ordinary log file in its place.
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
#endif
}

// QTEST_MAIN supplies main(). The .moc file is included after it because the class with Q_OBJECT
// is declared in a .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
