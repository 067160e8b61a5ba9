#include "app/mainwindow.h"
#include "kit/gradientlabel.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sizePanelFollowsResize();
    void rendersDesignSize();
    void serviceItemsAppearAfterAccess();
    void closingWithoutDownloadWritesSettings();
    void settingsFileAppliedAtStart();
    void tableTextColourCommand();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};

void TestMainWindow::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestMainWindow::cleanup() {
    state_.reset();
    dir_.reset();
}

void TestMainWindow::sizePanelFollowsResize() {
    MainWindow w(*state_, CommandLine{});
    w.show();
    w.resize(1005, 612);
    QCoreApplication::processEvents();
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
    w.resize(1005, 612 + w.menuBar()->sizeHint().height());
    QCoreApplication::processEvents();
    QCOMPARE(w.centralWidget()->size(), QSize(1005, 612));
    // The anchored controls keep their design places at the design size.
    QCOMPARE(w.recordTable->geometry(), QRect(16, 16, 969, 531));
    QCOMPARE(w.hintPanel->geometry(), QRect(278, 587, 342, 24));
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(w.grab().save(out + QStringLiteral("/main-window.png")));
}

void TestMainWindow::serviceItemsAppearAfterAccess() {
    MainWindow w(*state_, CommandLine{});
    const QList<QAction*> service{w.actions.writeSerialNumber,  w.actions.readReference,
                                  w.actions.readCorrectionTime, w.actions.setCorrectionTime,
                                  w.actions.setReference,       w.actions.programIndicator,
                                  w.actions.outputParameters};
    for (QAction* a : service)
        QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
    w.setAccessGranted(true);
    QVERIFY(state_->accessGranted);
    for (QAction* a : service)
        QVERIFY2(a->isVisible(), qPrintable(a->objectName()));
    QVERIFY(!w.actions.tableBackgroundColour->isVisible());
}

void TestMainWindow::closingWithoutDownloadWritesSettings() {
    MainWindow w(*state_, CommandLine{});
    w.show();
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(state_->paths.settingsFileName));
    QVERIFY(w.close());
    QFile f(state_->paths.settingsFileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 19); // 18 lines and the empty rest after the last line end
    QVERIFY(lines.first().startsWith("FORMCOLOR="));
}

void TestMainWindow::settingsFileAppliedAtStart() {
    QFile f(state_->paths.settingsFileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("FlagVirtualSpeed=true\r\nFlagOldConnect=TRUE\r\nFORMCOLOR=255\r\n");
    f.close();
    MainWindow w(*state_, CommandLine{});
    QVERIFY(w.actions.virtualSpeed->isChecked());
    QVERIFY(w.actions.oldProtocol->isChecked());
    QCOMPARE(w.centralWidget()->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Toggling the option reports it in the status line.
    w.actions.virtualSpeed->trigger();
    QVERIFY(!state_->settings.flagVirtualSpeed);
    QCOMPARE(w.statusPanel->caption(), QStringLiteral("Расчет виртуальной скорости запрещен"));
}

void TestMainWindow::tableTextColourCommand() {
    MainWindow w(*state_, CommandLine{});
    w.show();
    const QColor gridBefore = w.recordTable->palette().color(QPalette::Base);
    // Answer the colour dialog with red once it is up.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto* dlg = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            dlg->setCurrentColor(Qt::red);
            dlg->accept();
        }
    });
    answer.start();
    w.actions.tableTextColour->trigger();
    QCOMPARE(state_->settings.fontColor, 255);
    QCOMPARE(w.recordTable->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(w.recordTable->palette().color(QPalette::Base), gridBefore);
    QVERIFY(w.close());
    QFile f(state_->paths.settingsFileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("\r\nFONTCOLOR=255\r\n"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
