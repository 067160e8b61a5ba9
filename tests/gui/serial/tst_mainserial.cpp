// SPDX-License-Identifier: MIT
// The link to the analyzer in the main window: the demo port, the port
// panel, the presence check on portCheckTimer, commands off during an exchange, the
// old-protocol option, the last port in the settings and the message of a
// search that found no analyzer.
#include "app/mainwindow.h"
#include "app/messagedialog.h"
#include "kit/gradientlabel.h"
#include "serial/portlistdialog.h"
#include "serial/portsearchdialog.h"
#include "session/analyzerconnection.h"

#include "modalscript.h"
#ifdef Q_OS_UNIX
#include "pty_helper.h"
#endif

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSerialPort>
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
    void failedSearchNamesPorts();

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
    MainWindow w(*state_, cl);
    Exchange& ex = w.exchange();
    ex.setLastPort(QStringLiteral("DEMO"));
    QVERIFY(ex.send(Request::serialNumber()));
    QCOMPARE(w.portPanel->caption(), QStringLiteral("DEMO"));
    QVERIFY(!w.portSearchDialog->isVisible());

    // The timer's check keeps the port while it is there (panel text blue).
    QMetaObject::invokeMethod(&w, "checkPortPresent");
    QVERIFY(w.analyzer().driver().portOpen);
    QCOMPARE(w.portPanel->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void TestMainSerial::commandsOffDuringExchange() {
    MainWindow w(*state_, CommandLine{});
    QAction* download = w.actions.download->menu() ? nullptr : w.actions.download;
    QVERIFY(download);
    QMenu* analyzerMenu = qobject_cast<QMenu*>(download->parent());
    QVERIFY(analyzerMenu);
    QVERIFY(analyzerMenu->menuAction()->isEnabled());
    QVERIFY(w.actions.portList->isEnabled());
    // Write-back, the option of the command set, and every command that
    // loads, clears, saves, exports or edits the database the running
    // operation works on.
    const QList<QAction*> others{w.actions.writeRecordToAnalyzer,
                                 w.actions.oldProtocol,
                                 w.actions.saveDatabase,
                                 w.actions.openDatabase,
                                 w.actions.saveArchive,
                                 w.actions.restoreArchive,
                                 w.actions.clearDatabaseFile,
                                 w.actions.clearArchiveFile,
                                 w.actions.clearWindow,
                                 w.actions.recordClearWindow,
                                 w.actions.loadDatabaseFromLoadMenu,
                                 w.actions.exportSpreadsheet,
                                 w.actions.findIndicator,
                                 w.actions.setWallThickness,
                                 w.actions.editNote,
                                 w.actions.deleteRecord};
    QHash<QAction*, bool> before;
    for (QAction* a : others)
        before.insert(a, a->isEnabled());
    QVERIFY(before.value(w.actions.openDatabase) && before.value(w.actions.clearDatabaseFile) &&
            before.value(w.actions.exportSpreadsheet));
    {
        Exchange::BusyGuard busy(w.exchange());
        QVERIFY(!analyzerMenu->menuAction()->isEnabled());
        QVERIFY(!w.actions.portList->isEnabled());
        for (QAction* a : others)
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    }
    QVERIFY(analyzerMenu->menuAction()->isEnabled());
    QVERIFY(w.actions.portList->isEnabled());
    for (QAction* a : others) // back as they were
        QVERIFY2(a->isEnabled() == before.value(a), qPrintable(a->objectName()));
}

void TestMainSerial::oldProtocolOption() {
    MainWindow w(*state_, CommandLine{});
    QVERIFY(!w.exchange().oldProtocol());
    w.actions.oldProtocol->trigger();
    QVERIFY(w.exchange().oldProtocol());
    QVERIFY(!w.exchange().useNewProtocol()); // decided without asking the analyzer
    w.actions.oldProtocol->trigger();
    QVERIFY(!w.exchange().oldProtocol());
}

void TestMainSerial::lastPortGoesToSettings_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("comNumber");
    QTest::addColumn<QString>("portPath");
    QTest::newRow("COM7") << "COM7" << 7 << "";
#ifdef Q_OS_WIN
    // Windows keeps COM numbers only: a path is not stored.
    QTest::newRow("device path") << "/dev/ttyUSB1" << 4 << "";
#else
    QTest::newRow("device path") << "/dev/ttyUSB1" << 4 << "/dev/ttyUSB1";
#endif
}

void TestMainSerial::lastPortGoesToSettings() {
    QFETCH(QString, port);
    QFETCH(int, comNumber);
    QFETCH(QString, portPath);
    MainWindow w(*state_, CommandLine{});
    state_->settings.port = 4; // a COM number another reader of the file relies on
    w.exchange().setLastPort(port);
    const Settings s = w.currentSettings();
    QCOMPARE(s.port, comNumber);
    QCOMPARE(s.portPath, portPath);
}

void TestMainSerial::portListWindow() {
    CommandLine cl;
    cl.demo = true;
    MainWindow w(*state_, cl);
    QTimer::singleShot(0, this, [&] {
        QVERIFY(w.portListDialog->isVisible());
        QVERIFY(
            w.portListDialog->portList->toPlainText().contains(QStringLiteral("DEMO - свободен")));
        w.portListDialog->accept();
    });
    w.actions.portList->trigger();
    QVERIFY(!w.portListDialog->isVisible());
}

void TestMainSerial::lastPortFromSettingsFile() {
    Settings saved;
    saved.port = 3;
    saved.portPath = QStringLiteral("/dev/ttyACM0");
    saved.oldProtocol = true;
    QVERIFY(saveSettings(state_->paths.settingsFileName, saved));
    MainWindow w(*state_, CommandLine{});
#ifdef Q_OS_WIN
    QCOMPARE(w.exchange().lastPort(), QStringLiteral("COM3")); // PORTPATH is Linux's
#else
    QCOMPARE(w.exchange().lastPort(), QStringLiteral("/dev/ttyACM0"));
#endif
    QVERIFY(w.exchange().oldProtocol());
}

// The error message of a search that found no analyzer: the text of code 86
// first, then each port tried with why, a line each. The ports: a terminal
// nobody answers on, and one held by another serial port (the lock the
// program takes).
void TestMainSerial::failedSearchNamesPorts() {
#ifdef Q_OS_UNIX
    Pty silent, held;
    QVERIFY(silent.ok() && held.ok());
    QSerialPort holder(held.slavePath());
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    CommandLine cl;
    cl.ports = QStringList{silent.slavePath(), held.slavePath()};
    MainWindow w(*state_, cl);
    QString caption;
    QStringList lines;
    ModalScript script;
    script.steps = {{"MessageDialog", [&](QWidget* d) {
                         auto* dlg = static_cast<MessageDialog*>(d);
                         caption = dlg->windowTitle();
                         lines = dlg->lines();
                         dlg->reject();
                     }}};
    script.start();
    w.actions.download->trigger();
    script.stop();
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(", ")));
    QCOMPARE(script.done, 1);
    QCOMPARE(caption, QStringLiteral("Error [86]"));
    QCOMPARE(lines,
             (QStringList{QStringLiteral(" Ошибка открытия порта или устройство не готово."),
                          QStringLiteral("Проверенные порты:"),
                          silent.slavePath() + QStringLiteral(" - нет ответа;"),
                          held.slavePath() + QStringLiteral(" - порт занят другой программой.")}));
#else
    QSKIP("the test's ports are pseudo-terminals, which Windows does not have");
#endif
}

QTEST_MAIN(TestMainSerial)
#include "tst_mainserial.moc"
