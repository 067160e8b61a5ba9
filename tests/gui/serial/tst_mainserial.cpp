// The link to the analyzer in the main window: the demo port, the port
// panel, the presence check on Timer3, commands off during an exchange, the
// old-protocol option and the last port in the settings.
#include "app/mainu.h"
#include "kit/PanelPB.h"
#include "protocol/analyzerconnection.h"
#include "serial/comlistu.h"
#include "serial/findportu.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

class TestMainSerial : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void demoPortAnswersAndPanelShowsIt();
    void commandsOffDuringExchange();
    void oldProtocolOption();
    void lastPortGoesToSettings_data();
    void lastPortGoesToSettings();
    void portListWindow();
    void lastPortFromSettingsFile();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};

void TestMainSerial::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestMainSerial::cleanup() {
    state_.reset();
    dir_.reset();
}

void TestMainSerial::demoPortAnswersAndPanelShowsIt() {
    CommandLine cl;
    cl.demo = true;
    TMain w(*state_, cl);
    Exchange& ex = w.exchange();
    ex.setLastPort(QStringLiteral("DEMO"));
    QVERIFY(ex.send(Request::serialNumber()));
    QCOMPARE(w.PanelPB1->caption(), QStringLiteral("DEMO"));
    QVERIFY(!w.FindPort->isVisible());

    // The timer's check keeps the port while it is there (panel text blue).
    QMetaObject::invokeMethod(&w, "Timer3Timer");
    QVERIFY(w.analyzer().driver().PortOpen);
    QCOMPARE(w.PanelPB1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void TestMainSerial::commandsOffDuringExchange() {
    TMain w(*state_, CommandLine{});
    QAction* download = w.menuItem(21)->menu() ? nullptr : w.menuItem(21);
    QVERIFY(download);
    QMenu* analyzerMenu = qobject_cast<QMenu*>(download->parent());
    QVERIFY(analyzerMenu);
    QVERIFY(analyzerMenu->menuAction()->isEnabled());
    QVERIFY(w.menuItem(23)->isEnabled());
    // Write-back, the option of the command set, and every command that
    // loads, clears, saves, exports or edits the database the running
    // operation works on.
    const QList<int> others{9, 88, 2, 3, 40, 41, 43, 44, 17, 83, 61, 90, 4, 5, 6, 8};
    QHash<int, bool> before;
    for (int n : others)
        before.insert(n, w.menuItem(n)->isEnabled());
    QVERIFY(before.value(3) && before.value(43) && before.value(90));
    {
        Exchange::BusyGuard busy(w.exchange());
        QVERIFY(!analyzerMenu->menuAction()->isEnabled());
        QVERIFY(!w.menuItem(23)->isEnabled());
        for (int n : others)
            QVERIFY2(!w.menuItem(n)->isEnabled(), qPrintable(QString::number(n)));
    }
    QVERIFY(analyzerMenu->menuAction()->isEnabled());
    QVERIFY(w.menuItem(23)->isEnabled());
    for (int n : others) // back as they were
        QVERIFY2(w.menuItem(n)->isEnabled() == before.value(n), qPrintable(QString::number(n)));
}

void TestMainSerial::oldProtocolOption() {
    TMain w(*state_, CommandLine{});
    QVERIFY(!w.exchange().oldProtocol());
    w.menuItem(88)->trigger();
    QVERIFY(w.exchange().oldProtocol());
    QVERIFY(!w.exchange().UseNewProtocol()); // decided without asking the analyzer
    w.menuItem(88)->trigger();
    QVERIFY(!w.exchange().oldProtocol());
}

void TestMainSerial::lastPortGoesToSettings_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("PORT");
    QTest::addColumn<QString>("PortPath");
    QTest::newRow("COM7") << "COM7" << 7 << "";
    QTest::newRow("device path") << "/dev/ttyUSB1" << 4 << "/dev/ttyUSB1";
}

void TestMainSerial::lastPortGoesToSettings() {
    QFETCH(QString, port);
    QFETCH(int, PORT);
    QFETCH(QString, PortPath);
    TMain w(*state_, CommandLine{});
    state_->settings.PORT = 4; // a COM number another reader of the file relies on
    w.exchange().setLastPort(port);
    const Settings s = w.currentSettings();
    QCOMPARE(s.PORT, PORT);
    QCOMPARE(s.PortPath, PortPath);
}

void TestMainSerial::portListWindow() {
    CommandLine cl;
    cl.demo = true;
    TMain w(*state_, cl);
    QTimer::singleShot(0, this, [&] {
        QVERIFY(w.Form1->isVisible());
        QVERIFY(w.Form1->Memo1->toPlainText().contains(QStringLiteral("DEMO - свободен")));
        w.Form1->accept();
    });
    w.menuItem(23)->trigger();
    QVERIFY(!w.Form1->isVisible());
}

void TestMainSerial::lastPortFromSettingsFile() {
    Settings saved;
    saved.PORT = 3;
    saved.PortPath = QStringLiteral("/dev/ttyACM0");
    saved.OldProtocol = true;
    QVERIFY(SaveSettings(state_->paths.SettingsFileName, saved));
    TMain w(*state_, CommandLine{});
    QCOMPARE(w.exchange().lastPort(), QStringLiteral("/dev/ttyACM0"));
    QVERIFY(w.exchange().oldProtocol());
}

QTEST_MAIN(TestMainSerial)
#include "tst_mainserial.moc"
