// SPDX-License-Identifier: MIT
// The serial link's windows: the search window driven by a real search on
// the virtual clock, the port list with the state of each port, and the
// port panel adapter.
#include "serialrig_helper.h"

#include "serial/portlistdialog.h"
#include "serial/portsearchdialog.h"
#include "serial/widgetportpanel.h"

#include "kit/gradientlabel.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestSerialWindows : public QObject {
    Q_OBJECT
private slots:
    void findPortLooks();
    void findPortFollowsTheSearch();
    void portListShowsStates();
    void portListMarksOwnPort();
    void portListEmpty();
    void portPanelAdapter();
    void longPortNameInSearchWindow_data();
    void longPortNameInSearchWindow();
};

void TestSerialWindows::findPortLooks() {
    PortSearchDialog w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Поиск порта"));
    QCOMPARE(w.size(), QSize(401, 61));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    w.setSearchText(QStringLiteral("Поиск порта ..."), PanelColour::Red);
    QCOMPARE(w.text(), QStringLiteral("Поиск порта ..."));
    QCOMPARE(w.searchPanel->pen().color(), QColor(255, 0, 0));
    QCOMPARE(w.searchPanel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    w.showSearch();
    QVERIFY(w.isVisible());
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // Centred on the screen (a window frame may shift it by a few pixels).
    const QPoint offset = w.frameGeometry().center() - screen->availableGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 6,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    QDir().mkpath(QStringLiteral(CORRODAT_TEST_OUT));
    w.grab().save(QStringLiteral(CORRODAT_TEST_OUT "/findport.png"));
    w.hideSearch();
    QVERIFY(!w.isVisible());
}

void TestSerialWindows::findPortFollowsTheSearch() {
    SerialRig rig;
    PortSearchDialog w;
    QStringList seen;
    rig.ex.setSearchView(&w);
    // Watch the window from the device's side: while the analyzer is asked,
    // the window names the port being checked and is on the screen.
    rig.device.replies[Command::SerialNumber] = [&](const QByteArray&) {
        seen << (w.isVisible() ? QStringLiteral("visible ") : QStringLiteral("hidden ")) + w.text();
        return QByteArray::fromHex("00000200");
    };
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QCOMPARE(seen.first(), QStringLiteral("visible Проверка порта COM3"));
    QCOMPARE(w.text(), QStringLiteral("АДЗМ №512  на порте COM3 найден"));
    QCOMPARE(w.colour(), PanelColour::Green);
    QCOMPARE(w.searchPanel->pen().color(), QColor(0, 128, 0));
    QCOMPARE(w.searchPanel->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QVERIFY(!w.isVisible());
}

void TestSerialWindows::portListShowsStates() {
    SerialRig rig;
    rig.port(QStringLiteral("COM2"))->setOpenRefusal(OpenFailure::Busy);
    rig.port(QStringLiteral("COM3"))->setOpenRefusal(OpenFailure::Denied);
    PortListDialog w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Последовательные порты"));
    QCOMPARE(w.size(), QSize(296, 348));
    QCOMPARE(w.closeButton->text(), QStringLiteral("Закрыть"));
    w.fillFrom(rig.driver);
    const QStringList lines = w.portList->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 4), (QStringList{QStringLiteral("COM1 - свободен"),
                                           QStringLiteral("COM2 - занят другой программой"),
                                           QStringLiteral("COM3 - нет прав доступа"), QString()}));
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[4].contains(QStringLiteral("COM3")));
    // The list the search walks was refreshed.
    QCOMPARE(rig.driver.knownPorts.size(), 3);

    w.show();
    QVERIFY(w.isVisible());
    QDir().mkpath(QStringLiteral(CORRODAT_TEST_OUT));
    w.grab().save(QStringLiteral(CORRODAT_TEST_OUT "/portlist.png"));
    QTest::mouseClick(w.closeButton, Qt::LeftButton);
    QVERIFY(!w.isVisible());
}

void TestSerialWindows::portListMarksOwnPort() {
    SerialRig rig;
    QVERIFY(rig.connect());
    PortListDialog w;
    w.fillFrom(rig.driver);
    QVERIFY(w.portList->toPlainText().contains(QStringLiteral("COM3 - открыт программой")));
    QVERIFY(rig.driver.portOpen); // looking does not disturb the open port
}

void TestSerialWindows::portListEmpty() {
    SerialRig rig(QStringList{}, QString());
    PortListDialog w;
    w.fillFrom(rig.driver);
    QCOMPARE(w.portList->toPlainText(), QString());
}

void TestSerialWindows::portPanelAdapter() {
    QLabel label;
    WidgetPortPanel panel(&label);
    panel.setPortCaption(QStringLiteral("/dev/ttyUSB0"));
    panel.setPortColour(PanelColour::Teal);
    QCOMPARE(label.text(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 128, 128));

    // A widget with a Caption property takes the caption there.
    QWidget w;
    w.setProperty("caption", QString());
    WidgetPortPanel other(&w);
    other.setPortCaption(QStringLiteral("COM3"));
    QCOMPARE(w.property("caption").toString(), QStringLiteral("COM3"));
}

void TestSerialWindows::longPortNameInSearchWindow_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("whole"); // fits the screen's width
    QTest::newRow("short") << QStringLiteral("COM3") << true;
#ifdef Q_OS_UNIX
    // A Linux path that fits with the Linux fonts (Wine's are wider).
    QTest::newRow("link to a pseudo-terminal")
        << QStringLiteral("/tmp/corrodat-simulator-4711/analyzer-port") << true;
#endif
    QTest::newRow("wider than the screen")
        << QStringLiteral("/dev/pts/") + QString(120, QLatin1Char('x')) + QStringLiteral("/port-7")
        << false;
}

void TestSerialWindows::longPortNameInSearchWindow() {
    QFETCH(QString, port);
    QFETCH(bool, whole);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    PortSearchDialog w;
    const QString text = QStringLiteral("АДЗМ №512  на порте ") + port + QStringLiteral(" найден");
    w.setSearchText(text, PanelColour::Green);
    w.showSearch();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.text(), text);
    QVERIFY(w.width() >= 401);
    QVERIFY(w.width() <= area.width());
    QCOMPARE(w.height(), 61);
    QCOMPARE(w.minimumSize(), w.maximumSize());
    // The panel fills the window, the text fits the panel.
    QCOMPARE(w.searchPanel->width(), w.width() - 8);
    const QString shown = w.searchPanel->shownText();
    QVERIFY(w.searchPanel->fontMetrics().horizontalAdvance(shown) <= w.searchPanel->textWidth());
    QCOMPARE(shown == text, whole);
    if (!whole) {
        // The found number and the end of the path stay; the middle goes.
        QVERIFY2(shown.startsWith(QStringLiteral("АДЗМ №512  на порте /dev/")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("/port-7 найден")), qPrintable(shown));
        QVERIFY(shown.contains(QChar(0x2026)));
        QCOMPARE(w.searchPanel->toolTip(), text);
    }
    QDir().mkpath(QStringLiteral(CORRODAT_TEST_OUT));
    w.grab().save(QStringLiteral(CORRODAT_TEST_OUT "/findport-%1.png")
                      .arg(QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-')));
    // Still centred on the screen.
    const QPoint offset = w.frameGeometry().center() - area.center();
    QVERIFY2(offset.manhattanLength() <= 6,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    // A short text again: the window's own width.
    w.setSearchText(QStringLiteral("Поиск порта ..."), PanelColour::Red);
    QCOMPARE(w.size(), QSize(401, 61));
    w.hideSearch();
}

QTEST_MAIN(TestSerialWindows)
#include "tst_serialwindows.moc"
