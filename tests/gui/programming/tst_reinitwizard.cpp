// SPDX-License-Identifier: MIT
// The re-initialisation wizard on the emulator: how it opens (step 1, its
// text, heading " - ", progress 0), the step buttons at either end, the reset
// of step 3 end to end with both transfer sets, a corroded indicator closing
// the wizard, step 4 with the indicator still connected, the buttons off
// while a step talks to the analyzer; and, in the main window, the menu item
// opening it modally with the other analyzer commands off while it works.
// Saves a picture of the wizard under the build folder.

#include "analyzerrig_helper.h"
#include "demowindow_helper.h"
#include "dialoganswers.h"

#include "app/mainwindow.h"
#include "kit/gradientbutton.h"
#include "kit/gradientprogressbar.h"
#include "kit/paintedbutton.h"
#include "programming/reinitwizard.h"
#include "tempstate_helper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

namespace {

// An initialised indicator, number 4242, none of its elements corroded.
QByteArray initialisedIndicator() {
    AnalyzerPage p = indicatorPage(4242, 10, 0);
    p.setFirstElementThickness(200);
    p.setThicknessStep(100);
    return p.toByteArray();
}

void goToStep(ReinitWizard& w, int step) {
    while (w.wizard().step() < step)
        w.goForward();
}

struct ButtonStates {
    bool back;
    bool forward;
    bool ok;
};

ButtonStates states(const ReinitWizard& w) {
    return {w.backButton->isEnabled(), w.forwardButton->isEnabled(), w.okButton->isEnabled()};
}

} // namespace

class TestReinitWizard : public QObject {
    Q_OBJECT
private slots:
    void opensAtStepOne();
    void stepButtonsAtEitherEnd_data();
    void stepButtonsAtEitherEnd();
    void resetsTheIndicator_data();
    void resetsTheIndicator();
    void corrodedIndicatorClosesTheWizard();
    void stepFourWithTheIndicatorConnected();
    void buttonsRestWhileAStepRuns();
    void mainWindowOpensIt();
    void escapeAfterTheWriteWarns();
};

void TestReinitWizard::opensAtStepOne() {
    AnalyzerRig rig;
    ReinitWizard w(rig.ex, rig.op);
    QCOMPARE(w.windowTitle(), QStringLiteral("Сброс инициализации ДЗМ"));
    QCOMPARE(w.stepMemo->toPlainText(), reinit::stepText(1));
    QVERIFY(w.stepMemo->isReadOnly());
    QCOMPARE(w.stepLabel->text(), QStringLiteral("Шаг 1"));
    QCOMPARE(w.headingPanel->text(), QStringLiteral(" - "));
    QCOMPARE(w.progressBar->position(), 0u);
    const QList<QPair<PaintedButton*, QString>> captions{{w.backButton, "< Назад"},
                                                         {w.forwardButton, "Вперед >"},
                                                         {w.okButton, "Ok"},
                                                         {w.helpButton, "Справка"},
                                                         {w.closeButton, "Закрыть"}};
    for (const auto& [button, caption] : captions)
        QCOMPARE(button->caption(), caption);
    // Off until a help handler is given; no placeholder hint.
    QVERIFY(!w.helpButton->isEnabled());
    QVERIFY(w.helpButton->toolTip().isEmpty());
    // All thirteen lines of step 1 show without scrolling.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.stepMemo->verticalScrollBar()->isVisible());
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(w.grab().save(out + QStringLiteral("/reinit-wizard-step1.png")));

    // Moved on and used, then opened again: step 1 as at first.
    goToStep(w, 4);
    w.setHeading(QStringLiteral("Отключен"));
    w.setProgress(30, 63);
    w.restart();
    QCOMPARE(w.wizard().step(), 1);
    QCOMPARE(w.stepMemo->toPlainText(), reinit::stepText(1));
    QCOMPARE(w.stepLabel->text(), QStringLiteral("Шаг 1"));
    QCOMPARE(w.headingPanel->text(), QStringLiteral(" - "));
    QCOMPARE(w.progressBar->position(), 0u);
    QVERIFY(!w.backButton->isEnabled());
    QVERIFY(rig.requests.isEmpty());
    // Escape closes it.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestReinitWizard::stepButtonsAtEitherEnd_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    QTest::newRow("1") << 1 << false << true;
    QTest::newRow("3") << 3 << true << true;
    QTest::newRow("5") << 5 << true << false;
}

void TestReinitWizard::stepButtonsAtEitherEnd() {
    QFETCH(int, step);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    AnalyzerRig rig;
    ReinitWizard w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Through the button, as the user presses it; the states follow at once.
    for (int s = 1; s < step; ++s) {
        QSignalSpy clicked(w.forwardButton, &PaintedButton::clicked);
        QTest::mouseClick(w.forwardButton, Qt::LeftButton);
        QVERIFY(clicked.wait(1000));
    }
    QCOMPARE(w.wizard().step(), step);
    QCOMPARE(w.backButton->isEnabled(), back);
    QCOMPARE(w.forwardButton->isEnabled(), forward);
    QCOMPARE(w.stepLabel->text(), QStringLiteral("Шаг ") + QString::number(step));
    QCOMPARE(w.stepMemo->toPlainText(), reinit::stepText(step));
    // A disabled button does nothing, and neither does its action.
    PaintedButton* off = !back ? w.backButton : !forward ? w.forwardButton : nullptr;
    if (off) {
        QSignalSpy clicked(off, &PaintedButton::clicked);
        QTest::mouseClick(off, Qt::LeftButton);
        QVERIFY(!clicked.wait(200));
        if (off == w.backButton)
            w.goBack();
        else
            w.goForward();
        QCOMPARE(w.wizard().step(), step);
        QCOMPARE(w.stepMemo->toPlainText(), reinit::stepText(step));
    }
    QVERIFY(rig.requests.isEmpty());
}

void TestReinitWizard::resetsTheIndicator_data() {
    QTest::addColumn<bool>("olderTransfer");
    QTest::newRow("older transfer") << true;
    QTest::newRow("newer transfer") << false;
}

void TestReinitWizard::resetsTheIndicator() {
    QFETCH(bool, olderTransfer);
    AnalyzerRig rig;
    const QByteArray before = initialisedIndicator();
    rig.emu.indicator().setConnected(true);
    QVERIFY(rig.emu.indicator().setMemory(before));
    rig.emu.setOldTransferSet(olderTransfer);
    ReinitWizard w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    goToStep(w, 2);
    w.runStep();
    QCOMPARE(w.headingPanel->text(), QStringLiteral("ИН ДЗМ = 4242"));
    goToStep(w, 3);
    // The progress bar moves while the bytes go over: its position as each
    // request reaches the analyzer.
    int highest = 0;
    rig.drop = [&](const AnalyzerEmulator::Request&) {
        highest = qMax(highest, int(w.progressBar->position()));
        return false;
    };
    w.runStep();
    QVERIFY2(rig.op.messages.isEmpty(), qPrintable(rig.op.texts().join('|')));
    QCOMPARE(w.headingPanel->text(), QStringLiteral("Завершено"));
    QCOMPARE(w.progressBar->position(), 0u);
    QCOMPARE(highest, 63);
    QVERIFY(w.isVisible());
    QByteArray expected = before;
    expected[0] = expected[1] = expected[2] = 0;
    QCOMPARE(rig.emu.indicator().memory(), expected);

    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(w.grab().save(out + (olderTransfer ? QStringLiteral("/reinit-wizard-older.png")
                                               : QStringLiteral("/reinit-wizard.png"))));
}

void TestReinitWizard::corrodedIndicatorClosesTheWizard() {
    AnalyzerRig rig;
    AnalyzerPage p = indicatorPage(4242, 10, 1); // element 1 corroded
    rig.emu.indicator().setConnected(true);
    QVERIFY(rig.emu.indicator().setMemory(p.toByteArray()));
    ReinitWizard w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    goToStep(w, 3);
    w.runStep();
    QCOMPARE(rig.op.texts().size(), 1);
    QVERIFY(rig.op.texts()[0].startsWith(
        QStringLiteral("ДЗМ имеет скорродировавшие элементы индикации.")));
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(rig.emu.indicator().memory(), p.toByteArray());
    QVERIFY(rig.sent(Command::TransferByte).isEmpty());
}

void TestReinitWizard::stepFourWithTheIndicatorConnected() {
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    ReinitWizard w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    goToStep(w, 4);
    w.runStep();
    QCOMPARE(w.headingPanel->text(), QStringLiteral("Подключен"));
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Индикатор подключен.")});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Error));
    QVERIFY(w.isVisible()); // only a corroded indicator closes it
    rig.op.messages.clear();
    rig.emu.indicator().setConnected(false);
    w.runStep();
    QCOMPARE(w.headingPanel->text(), QStringLiteral("Отключен"));
    QVERIFY(rig.op.messages.isEmpty());
}

void TestReinitWizard::buttonsRestWhileAStepRuns() {
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    ReinitWizard w(rig.ex, rig.op);
    w.show();
    goToStep(w, 2);
    // Seen when the indicator is found missing, halfway through the step.
    rig.emu.indicator().setConnected(false);
    ButtonStates during{true, true, true};
    rig.op.onMessage = [&](const QString&) { during = states(w); };
    w.runStep();
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Индикатор не подключен.")});
    QVERIFY(!during.back && !during.forward && !during.ok);
    const ButtonStates after = states(w);
    QVERIFY(after.back && after.forward && after.ok);
    // Escape (reject) while a step runs stops the step, not the wizard.
    bool stayed = false;
    rig.op.onMessage = [&](const QString&) {
        w.reject();
        stayed = w.isVisible();
    };
    w.runStep();
    QVERIFY(stayed);
    QVERIFY(w.isVisible());
    w.reject();
    QVERIFY(!w.isVisible());
}

void TestReinitWizard::mainWindowOpensIt() {
    TempState state;
    QVERIFY(state.make());
    MainWindow w(*state, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    // There without the access code, and enabled.
    QVERIFY(w.actions.resetIndicator->isVisible());
    QVERIFY(w.actions.resetIndicator->isEnabled());
    DialogAnswers answers;
    answers.start();

    QWidget* shown = nullptr;
    QString heading;
    bool offWhileBusy = false;
    bool centred = false;
    QTimer::singleShot(0, this, [&] {
        ReinitWizard* rw = w.reinitWizard();
        shown = QApplication::activeModalWidget();
        const QRect screen = rw->screen()->availableGeometry();
        centred = (rw->frameGeometry().center() - screen.center()).manhattanLength() <= 40;
        QMetaObject::Connection watch =
            connect(&w.exchange(), &Exchange::busyChanged, this, [&](bool busy) {
                if (busy)
                    QTimer::singleShot(0, this, [&] {
                        offWhileBusy =
                            w.exchange().busy() && !w.actions.resetIndicator->isEnabled() &&
                            !w.actions.download->isEnabled() &&
                            !w.actions.readDeletePage->isEnabled() && !rw->okButton->isEnabled();
                    });
            });
        rw->goForward();
        rw->runStep(); // the demo analyzer's blank indicator
        disconnect(watch);
        heading = rw->headingPanel->text();
        rw->closeButton->clicked();
    });
    w.actions.resetIndicator->trigger();
    QCOMPARE(shown, w.reinitWizard());
    QVERIFY(w.reinitWizard()->isModal());
    QVERIFY(centred);
    QCOMPARE(heading, QStringLiteral("ИН ДЗМ = 0"));
    QVERIFY(offWhileBusy);
    QVERIFY(w.actions.resetIndicator->isEnabled());
    QVERIFY(w.actions.download->isEnabled());

    // Opened again: step 1, heading " - ".
    int step = 0;
    QString again;
    QTimer::singleShot(0, this, [&] {
        step = w.reinitWizard()->wizard().step();
        again = w.reinitWizard()->headingPanel->text();
        w.reinitWizard()->reject();
    });
    w.actions.resetIndicator->trigger();
    answers.stop();
    QCOMPARE(step, 1);
    QCOMPARE(again, QStringLiteral(" - "));
    QVERIFY2(answers.texts.isEmpty(), qPrintable(answers.texts.join('|')));
}

// Escape in step 3 once the write into the indicator went out: the step
// stops, the wizard stays on it and warns that the indicator may be
// written in part.
void TestReinitWizard::escapeAfterTheWriteWarns() {
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    QVERIFY(rig.emu.indicator().setMemory(initialisedIndicator()));
    ReinitWizard w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    goToStep(w, 3);
    bool pressed = false;
    rig.atRequest(Command::TransferToIndicator, 1, 0, [&] {
        QTest::keyClick(&w, Qt::Key_Escape);
        pressed = true;
    });
    w.runStep();
    QVERIFY(pressed);
    QVERIFY(w.isVisible());
    QCOMPARE(w.wizard().step(), 3);
    QVERIFY(w.headingPanel->text() != QStringLiteral("Завершено"));
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Операция прервана.")));
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Индикатор мог быть записан частично: "
                                                        "проверьте его и запишите снова.")});
    QCOMPARE(rig.op.messages[0].kind, int(msg::Warning));
    QVERIFY(rig.sent(Command::IndicatorByte).isEmpty());
}

QTEST_MAIN(TestReinitWizard)
#include "tst_reinitwizard.moc"
