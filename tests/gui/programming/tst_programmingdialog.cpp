// SPDX-License-Identifier: MIT
// The programming window and its element dates window: the controls with
// their texts, defaults and hints, the "Монолит" box, the element-by-element
// mode, a run on the emulator through the window (what it writes, the stage
// and device labels, the progress bar, the buttons off while the analyzer
// works), and the main window's menu item with the two access codes. Saves
// pictures of both windows under the build folder.

#include "analyzerrig_helper.h"
#include "demowindow_helper.h"
#include "dialoganswers.h"
#include "focusafter_helper.h"
#include "tempstate_helper.h"

#include "app/mainwindow.h"
#include "kit/gradientbutton.h"
#include "kit/gradientprogressbar.h"
#include "programming/elementdateswindow.h"
#include "programming/programmingdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace ip = indicatorprogramming;

namespace {
// Expected label colours. QColor compares its components, so even a near shade of green or red
// fails a check.
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

// The palette answers for the widget's current state, so a disabled label would give its disabled
// colour here, not the one it shows when enabled.
QColor textColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// Saving a picture does not create folders, so the folder is made first. mkpath also succeeds when
// it already exists, which lets the tests run in any order and again and again.
QString outDir() {
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    return out;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the row table for the
// slot it is named after. Each test, and each row of it, builds its own rig or main window, so no
// indicator memory or window state passes from one to the next.
class TestProgrammingDialog : public QObject {
    Q_OBJECT
private slots:
    void controls();
    void monolithEnablesFirstThickness();
    void elementWindow();
    void elementMode_data();
    void elementMode();
    void runThroughTheWindow_data();
    void runThroughTheWindow();
    void mismatchTurnsRed();
    void focusReturnsToTheButton_data();
    void focusReturnsToTheButton();
    void menuItemAsksForTheCode_data();
    void menuItemAsksForTheCode();
    void otherCommandsOffWhileItWorks();
    void escapeDuringTheRun_data();
    void escapeDuringTheRun();
    void reopenedAtRest_data();
    void reopenedAtRest();
};

// Checks the window as constructed, and calls prepare() only before the picture, so the texts,
// presets and colours seen here are those the constructor leaves.
void TestProgrammingDialog::controls() {
    AnalyzerRig rig;
    // The window works on the rig's exchange and operator, so the rig is declared first and is
    // destroyed after it. The other tests keep the same order.
    ProgrammingDialog d(rig.ex, rig.op);
    QCOMPARE(d.windowTitle(), QStringLiteral("Программирование ДЗМ"));
    QVERIFY(d.isModal());
    QCOMPARE(d.monolithBox->text(), QStringLiteral("Монолит"));
    QVERIFY(d.monolithBox->isChecked());
    // Label, edit, caption and preset of each field. The indicator number is the one without a
    // preset, so a run needs it typed in first; reopenedAtRest shows an empty one being refused.
    const QList<std::tuple<QLabel*, QLineEdit*, QString, QString>> fields{
        {d.firstThicknessLabel, d.firstThicknessEdit, "Толщина первого ЭИ, мк", "200"},
        {d.thicknessLabel, d.thicknessEdit, "Толщина ЭИ, мк", "100"},
        {d.countLabel, d.countEdit, "Количество ЭИ, включая нулевой", "10"},
        {d.numberLabel, d.numberEdit, "Номер индикатора", ""},
    };
    for (const auto& [label, edit, caption, preset] : fields) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(edit->text(), preset);
    }
    // The labels at rest hold spaces, not empty text: two for the stage, three for the device.
    // reopenedAtRest expects the same strings after prepare().
    QCOMPARE(d.stageLabel->text(), QStringLiteral("  "));
    QCOMPARE(d.deviceLabel->text(), QStringLiteral("   "));
    QCOMPARE(textColour(d.stageLabel), Green);
    QCOMPARE(textColour(d.deviceLabel), Green);
    const QList<std::tuple<GradientButton*, QString, QString>> buttons{
        {d.programButton, "Программировать", ""},
        {d.enableButton, "Разрешить", "Установить режим программирования ДЗМ"},
        {d.disableButton, "Запретить", "Отменить режим программирования ДЗМ"},
        {d.checkButton, "Проверить", "Проверить, поключен ли ДЗМ"},
        {d.closeButton, "Закрыть", ""},
        {d.modeButton, "Поэлементное программирование", ""},
    };
    for (const auto& [button, text, hint] : buttons) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->toolTip(), hint);
        // The mode button is left out because its state depends on the argument of prepare(),
        // which has not been called yet; elementMode checks it.
        QVERIFY2(button == d.modeButton || button->isEnabled(), qPrintable(text));
    }
    QCOMPARE(d.helpButton->text(), QStringLiteral("Справка"));
    // Off until a help handler is given; no placeholder hint.
    QVERIFY(!d.helpButton->isEnabled());
    QVERIFY(d.helpButton->toolTip().isEmpty());
    QCOMPARE(d.progressBar->maximum(), quint32(ip::ProgressMaximum));
    d.prepare(false);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // isHidden() asks about the bar itself. A plain "not visible" would also hold if only the
    // window around it were not on screen.
    QVERIFY(d.progressBar->isHidden());
    QVERIFY(d.grab().save(outDir() + QStringLiteral("/programming-dialog.png")));
}

// The box starts checked, so the first check covers the initial state. Both directions are then
// tried, because the edit, its label and the value in fields() must all follow the box.
void TestProgrammingDialog::monolithEnablesFirstThickness() {
    AnalyzerRig rig;
    ProgrammingDialog d(rig.ex, rig.op);
    QVERIFY(d.firstThicknessEdit->isEnabled());
    d.monolithBox->setChecked(false);
    QVERIFY(!d.firstThicknessEdit->isEnabled());
    QVERIFY(!d.firstThicknessLabel->isEnabled());
    QVERIFY(!d.fields().monolith);
    d.monolithBox->setChecked(true);
    QVERIFY(d.firstThicknessEdit->isEnabled());
    QVERIFY(d.firstThicknessLabel->isEnabled());
    QVERIFY(d.fields().monolith);
}

// Uses the window on its own, without a programming dialog or a rig: it only holds the texts that
// dates() collects.
void TestProgrammingDialog::elementWindow() {
    ElementDatesWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Элементы индикации"));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.rowLabels[0]->text(), QStringLiteral("Дата изготовления"));
    QCOMPARE(w.rowLabels[1]->text(), QStringLiteral("Дата инициализации"));
    // Row 0 is the release date and row 1 the initialisation date, so element n sits in row n + 1:
    // element 1 in row 2, element 9 in row 10.
    QCOMPARE(w.rowLabels[2]->text(), QStringLiteral("Элемент индикации 1"));
    QCOMPARE(w.rowLabels[10]->text(), QStringLiteral("Элемент индикации 9"));
    // Day, month, year: 1, 1, 6 on top, zeros below.
    QCOMPARE(w.fields[0][0]->text(), QStringLiteral("1"));
    QCOMPARE(w.fields[0][1]->text(), QStringLiteral("1"));
    QCOMPARE(w.fields[0][2]->text(), QStringLiteral("6"));
    for (int r = 1; r < ElementDatesWindow::RowCount; ++r)
        for (int c = 0; c < 3; ++c)
            QCOMPARE(w.fields[size_t(r)][size_t(c)]->text(), QStringLiteral("0"));
    w.fields[1][0]->setText(QStringLiteral("2"));  // initialisation day
    w.fields[3][2]->setText(QStringLiteral("14")); // element 2 year
    // dates() takes row 0 as release and row r as dates[r - 1]. The day typed into row 1 therefore
    // comes back in dates[0], and the year typed into row 3 in dates[2].
    const ip::ElementDates d = w.dates();
    QCOMPARE(d.release.year, QStringLiteral("6"));
    QCOMPARE(d.dates[0].day, QStringLiteral("2"));
    QCOMPARE(d.dates[2].year, QStringLiteral("14"));
    QCOMPARE(w.closeButton->text(), QStringLiteral("Close"));
    // A window that was never shown already counts as hidden, so it has to be on screen for the
    // check after the click to mean anything.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.grab().save(outDir() + QStringLiteral("/element-dates-window.png")));
    w.closeButton->click();
    QVERIFY(w.isHidden());
    // Closing only hides the window. The typed dates must survive it, since the run reads them
    // from this window whether or not it is open.
    QCOMPARE(w.dates().dates[2].year, QStringLiteral("14")); // kept
}

// The rows stand for the two access codes; menuItemAsksForTheCode checks that the menu item leads
// to the same two states of the mode button.
void TestProgrammingDialog::elementMode_data() {
    QTest::addColumn<bool>("extended");
    QTest::newRow("programming code") << false;
    QTest::newRow("extended code") << true;
}

void TestProgrammingDialog::elementMode() {
    QFETCH(bool, extended);
    AnalyzerRig rig;
    ProgrammingDialog d(rig.ex, rig.op);
    d.prepare(extended);
    d.show();
    QCOMPARE(d.modeButton->isEnabled(), extended);
    QVERIFY(!d.elementMode());
    // Under the plain programming code the mode cannot be entered, so there is nothing further to
    // check in that row.
    if (!extended) return;
    // Calls clicked() directly, without a mouse event. The handler has finished when the call
    // returns, so the checks can follow at once.
    d.modeButton->clicked();
    QVERIFY(d.elementMode());
    QCOMPARE(d.modeButton->text(), QStringLiteral("Обычное программирование"));
    QVERIFY(d.elementWindow->isVisible());
    // The element window's own "Close" does not end the mode.
    d.elementWindow->closeButton->click();
    QVERIFY(d.elementWindow->isHidden());
    QVERIFY(d.elementMode());
    d.modeButton->clicked();
    QVERIFY(!d.elementMode());
    QCOMPARE(d.modeButton->text(), QStringLiteral("Поэлементное программирование"));
    // Closing the window ends the mode and hides the element window.
    d.modeButton->clicked();
    QVERIFY(d.elementWindow->isVisible());
    d.closeButton->clicked();
    QVERIFY(!d.elementMode());
    QVERIFY(d.elementWindow->isHidden());
    QVERIFY(d.isHidden());
    QCOMPARE(d.modeButton->text(), QStringLiteral("Поэлементное программирование"));
}

void TestProgrammingDialog::runThroughTheWindow_data() {
    QTest::addColumn<bool>("elementMode");
    QTest::newRow("normal") << false;
    QTest::newRow("element by element") << true;
}

// Compares the emulated indicator's memory after a run with an image built separately from the
// same fields, and looks at what the window shows during and after the run.
void TestProgrammingDialog::runThroughTheWindow() {
    QFETCH(bool, elementMode);
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    ProgrammingDialog d(rig.ex, rig.op);
    const QDate today(2026, 3, 4);
    // A fixed date keeps the image reproducible. The same date goes to buildImage below; with the
    // real date the two images could differ.
    d.setToday(today);
    // The extended form is used in both rows, because the element row needs the mode button and
    // the end of the test expects it enabled again.
    d.prepare(true);
    d.show();
    d.numberEdit->setText(QStringLiteral("31337"));
    d.countEdit->setText(QStringLiteral("7"));
    if (elementMode) {
        d.modeButton->clicked();
        // Row 2 is element 1. Its year, 19, is the value looked for in byte 3 of the indicator
        // further down.
        d.elementWindow->fields[2][0]->setText(QStringLiteral("12")); // element 1 day
        d.elementWindow->fields[2][1]->setText(QStringLiteral("5"));
        d.elementWindow->fields[2][2]->setText(QStringLiteral("19"));
    }
    // While the analyzer works the buttons rest and the bar shows.
    bool offWhileBusy = false;
    bool barShown = false;
    QMetaObject::Connection watch = connect(&rig.ex, &Exchange::busyChanged, this, [&](bool busy) {
        // The signal also comes with false when the analyzer falls idle, and by then the buttons
        // may be on again, so only the start of work is looked at. Each start overwrites the flag,
        // so it ends up telling about the last one.
        if (!busy) return;
        offWhileBusy = !d.programButton->isEnabled() && !d.enableButton->isEnabled() &&
                       !d.checkButton->isEnabled() && !d.modeButton->isEnabled();
    });
    connect(&rig.ex, &Exchange::busyChanged, this,
            [&] { barShown = barShown || d.progressBar->isVisible(); });
    // The whole run, verification included, is over when this returns, so the result and labels
    // can be read without waiting.
    d.programButton->clicked();
    disconnect(watch);
    QVERIFY(offWhileBusy);
    QCOMPARE(d.lastResult(), ip::RunResult::Verified);

    ErrorState errors;
    // A separate operator and error state for the expected image: anything buildImage reports must
    // not land in rig.op, whose last message is checked at the end.
    ScriptedOperator quiet;
    const ip::ElementDates dates = d.elementWindow->dates();
    const std::optional<ip::Image> image =
        ip::buildImage(errors, quiet, d.fields(), elementMode ? &dates : nullptr, today);
    QVERIFY(image.has_value());
    // The expected image comes from the builder the program itself uses, so this proves the
    // transfer and the write, not the layout. QByteArray equality covers the length too.
    QCOMPARE(rig.emu.indicator().memory(),
             QByteArray(reinterpret_cast<const char*>(image->data()), ip::ImageSize));
    // A check of the layout that does not rely on buildImage: byte 3 holds element 1's year in
    // element mode and 0 in normal mode. The cast through uint8_t keeps bytes above 127 from
    // turning negative where char is signed.
    QCOMPARE(int(uint8_t(rig.emu.indicator().memory().at(3))), elementMode ? 19 : 0);
    QCOMPARE(d.stageLabel->text(), QStringLiteral("Завершено"));
    QCOMPARE(textColour(d.stageLabel), Green);
    QCOMPARE(d.deviceLabel->text(), QStringLiteral("AT2464"));
    QVERIFY(d.progressBar->isHidden());
    // The bar is hidden after a good run but keeps its end position; only prepare() or the next
    // run has to deal with it.
    QCOMPARE(d.progressBar->position(), quint32(ip::ProgressMaximum));
    QVERIFY(d.programButton->isEnabled());
    QCOMPARE(d.modeButton->isEnabled(), true);
    QCOMPARE(rig.op.texts().last(), QStringLiteral("Завершено успешно"));
}

void TestProgrammingDialog::focusReturnsToTheButton_data() {
    QTest::addColumn<QString>("button");
    // These are object names, which findChild looks up below. Renaming a button's object without
    // changing its row makes the lookup return null and fails the test.
    for (const char* name : {"programButton", "enableButton", "disableButton", "checkButton"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestProgrammingDialog::focusReturnsToTheButton() {
    // Return on a button runs its operation; the buttons rest meanwhile, and
    // the focus comes back to that button, not to "Справка".
    QFETCH(QString, button);
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    ProgrammingDialog d(rig.ex, rig.op);
    d.setToday(QDate(2026, 3, 4));
    d.prepare(true);
    // Needed for the programButton row, where an empty number would be refused before the run gets
    // going.
    d.numberEdit->setText(QStringLiteral("31337"));
    QVERIFY(showForKeyboard(d, d.helpLink));
    auto* pressed = d.findChild<GradientButton*>(button);
    QVERIFY(pressed);
    QVERIFY(pressAndWaitForTheAnalyzer(pressed, rig.ex));
    QVERIFY(pressed->isEnabled());
    // Qt moves the focus on when the focused widget is disabled, so a button that rests during its
    // own operation loses it. The window has to give it back.
    QCOMPARE(QApplication::focusWidget(), pressed);
}

// A verification that finds a wrong byte still ends at the last stage; the red label, the result
// and the message tell it from a good run.
void TestProgrammingDialog::mismatchTurnsRed() {
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    rig.emu.indicator().setFaultyByte(51);
    ProgrammingDialog d(rig.ex, rig.op);
    d.prepare(false);
    d.numberEdit->setText(QStringLiteral("5"));
    d.programButton->clicked();
    QCOMPARE(d.lastResult(), ip::RunResult::Mismatch);
    QCOMPARE(d.stageLabel->text(), QStringLiteral("Завершено"));
    QCOMPARE(textColour(d.stageLabel), Red);
    // The address is decimal, the same 51 given to setFaultyByte, while the two differing bytes
    // are shown in hex.
    QVERIFY(rig.op.texts().contains(QStringLiteral("Обнаружена ошибка $Адр. 51    0A<>0B")));
    // Shown only now, and without prepare(), which would set the label back to green and spoil the
    // picture.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.grab().save(outDir() + QStringLiteral("/programming-dialog-mismatch.png")));
}

void TestProgrammingDialog::menuItemAsksForTheCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("modeButton");
    // The wrong code is the first half of the extended one and the programming code is its second
    // half, so the rows also show that half of the extended code does not open the window.
    QTest::newRow("programming code") << "8420716" << true << false;
    QTest::newRow("extended code") << "52863048420716" << true << true;
    QTest::newRow("wrong code") << "5286304" << false << false;
}

void TestProgrammingDialog::menuItemAsksForTheCode() {
    QFETCH(QString, code);
    QFETCH(bool, opens);
    QFETCH(bool, modeButton);
    TempState state;
    QVERIFY(state.make());
    MainWindow w(*state, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    w.setAccessGranted(true);
    QAction* item = w.actions.programIndicator;
    QVERIFY(item->isVisible());
    QVERIFY(item->isEnabled());
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));

    bool masked = false;
    QString caption;
    QString prompt;
    QWidget* shown = nullptr;
    bool modeEnabled = false;
    QString device;
    // trigger() below blocks in the code prompt's own event loop, so the answers must be queued
    // before it. A zero timer fires once that loop runs, when the prompt is the active modal
    // window.
    QTimer::singleShot(0, &w, [&] {
        // In a lambda a failed QVERIFY leaves only the lambda. The variables then keep their
        // starting values, so the checks after trigger() fail as well.
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
        masked = box->textEchoMode() == QLineEdit::Password;
        caption = box->windowTitle();
        prompt = box->labelText();
        box->setTextValue(code);
        box->accept();
        // Queued after accept(), so it runs when the prompt is done: inside the programming
        // window's loop if the code was taken, otherwise from processEvents() below.
        QTimer::singleShot(0, &w, [&] {
            shown = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<ProgrammingDialog*>(shown)) {
                modeEnabled = d->modeButton->isEnabled();
                device = d->deviceLabel->text();
                // Ends the window's modal loop; without it trigger() would not return. The button
                // state and device text are copied before that, while the window is still open.
                d->reject();
            }
        });
    });
    item->trigger();
    // With a wrong code no second modal loop starts, so the inner timer may still be waiting. This
    // lets it run while the variables it captured are alive.
    QCoreApplication::processEvents();
    QVERIFY(masked);
    QCOMPARE(caption, QStringLiteral("Ввод пароля"));
    QCOMPARE(prompt, QStringLiteral("Пароль для входа в режим программирования:"));
    if (!opens) {
        // Null is fine here, as qobject_cast passes it through. Whether the main window has
        // already created its dialog is left open; if it has, it must be hidden.
        QVERIFY(!qobject_cast<ProgrammingDialog*>(shown));
        QVERIFY(w.findChildren<ProgrammingDialog*>().isEmpty() ||
                w.findChild<ProgrammingDialog*>()->isHidden());
        return;
    }
    QVERIFY(qobject_cast<ProgrammingDialog*>(shown));
    QCOMPARE(modeEnabled, modeButton);
    QCOMPARE(device, QStringLiteral("   "));
}

// On the demo analyzer (a blank indicator on its cable): "Проверить" in
// the window opened from the main window; meanwhile the main window's
// analyzer commands are off, afterwards on again.
void TestProgrammingDialog::otherCommandsOffWhileItWorks() {
    TempState state;
    QVERIFY(state.make());
    MainWindow w(*state, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    w.setAccessGranted(true);
    DialogAnswers answers;
    answers.buttons = {0};
    answers.start();
    bool offWhileBusy = false;
    QString device;
    // Same pattern as in the menu test: queued now, run inside exec() below, and ended by reject()
    // so that exec() returns.
    QTimer::singleShot(0, this, [&] {
        ProgrammingDialog* d = w.programmingDialog();
        QMetaObject::Connection watch =
            connect(&w.exchange(), &Exchange::busyChanged, this, [&](bool busy) {
                if (busy)
                    offWhileBusy = !w.actions.download->isEnabled() &&
                                   !w.actions.readDeletePage->isEnabled() &&
                                   !w.actions.programIndicator->isEnabled() &&
                                   !d->checkButton->isEnabled();
            });
        d->checkConnection();
        disconnect(watch);
        device = d->deviceLabel->text();
        d->reject();
    });
    // Opened directly, past the code prompt, which menuItemAsksForTheCode covers.
    w.programmingDialog()->prepare(false);
    w.programmingDialog()->exec();
    answers.stop();
    QVERIFY(offWhileBusy);
    QVERIFY(device.startsWith(QStringLiteral("AT")));
    // The whole list is compared, so a second message box of any kind fails the test.
    QCOMPARE(answers.texts, QStringList{QStringLiteral("Индикатор подключен.")});
    QVERIFY(w.actions.download->isEnabled());
    QVERIFY(w.actions.programIndicator->isEnabled());
}

void TestProgrammingDialog::escapeDuringTheRun_data() {
    QTest::addColumn<bool>("elementMode");
    QTest::addColumn<Command>("command"); // Escape while its nth request is answered
    QTest::addColumn<int>("nth");
    QTest::addColumn<bool>("warned");
    // The rows lie on both sides of the write. At the 20th buffer byte the indicator is still
    // untouched, so no warning is due; at the write request, or at the third byte read back after
    // it, the memory may already have changed.
    QTest::newRow("transfer") << false << Command::PageBufferByte << 20 << false;
    QTest::newRow("write") << false << Command::WriteIndicator << 1 << true;
    QTest::newRow("element by element, verification")
        << true << Command::IndicatorReadByte << 3 << true;
}

// Escape stops the run, not the window; once the write into the indicator
// went out the window warns that the indicator may be written in part.
void TestProgrammingDialog::escapeDuringTheRun() {
    QFETCH(bool, elementMode);
    QFETCH(Command, command);
    QFETCH(int, nth);
    QFETCH(bool, warned);
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(true);
    ProgrammingDialog d(rig.ex, rig.op);
    d.prepare(true);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.numberEdit->setText(QStringLiteral("5"));
    if (elementMode) d.modeButton->clicked();
    bool pressed = false;
    // Set up before the click, because the click returns only after the run. The key press thus
    // arrives in the middle of it, from inside the rig's handling of the request.
    rig.atRequest(command, nth, 0, [&] {
        QTest::keyClick(&d, Qt::Key_Escape);
        pressed = true;
    });
    d.programButton->clicked();
    // Shows that the chosen request was really reached. If the run never sent it, Escape would not
    // have been pressed and the checks below would say nothing about stopping.
    QVERIFY(pressed);
    // A run stopped by the user has no result of its own; it counts as Failed.
    QCOMPARE(d.lastResult(), ip::RunResult::Failed);
    QVERIFY(d.isVisible());
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Операция прервана.")));
    // The stop itself goes to the status line only, so the row without a warning expects no
    // message box at all.
    QCOMPARE(rig.op.texts(),
             warned ? QStringList{QStringLiteral(
                          "Индикатор мог быть записан частично: проверьте его и запишите снова.")}
                    : QStringList{});
    if (warned) QCOMPARE(rig.op.messages[0].kind, int(msg::Warning));
    QVERIFY(d.programButton->isEnabled());
    // With no run going, the same reject() that Escape leads to closes the window.
    d.reject();
    QVERIFY(!d.isVisible());
}

void TestProgrammingDialog::reopenedAtRest_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("stageLeft"); // what the run left on the label
    QTest::addColumn<bool>("barLeft");      // and whether its bar stayed up
    // The run ends before its first stage, so the stage label keeps its two spaces, yet the bar is
    // already up. Only the mismatch row gets to the end, where the bar is hidden.
    QTest::newRow("no indicator") << "no indicator" << QStringLiteral("  ") << true;
    QTest::newRow("number refused")
        << "number refused" << QStringLiteral("Формирование массива") << true;
    QTest::newRow("stopped in the transfer")
        << "stopped" << QStringLiteral("Передача массива") << true;
    QTest::newRow("mismatch") << "mismatch" << QStringLiteral("Завершено") << false;
}

// Closed after a run that did not succeed and opened again, the window is
// at rest: no stage of the old run, no bar, the label green again.
void TestProgrammingDialog::reopenedAtRest() {
    QFETCH(QString, failure);
    QFETCH(QString, stageLeft);
    QFETCH(bool, barLeft);
    AnalyzerRig rig;
    rig.emu.indicator().setConnected(failure != QLatin1String("no indicator"));
    if (failure == QLatin1String("mismatch")) rig.emu.indicator().setFaultyByte(51);
    ProgrammingDialog d(rig.ex, rig.op);
    d.prepare(false);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Leaving the field empty is what gets the number refused; the other rows must get past that
    // point to reach their own failure.
    if (failure != QLatin1String("number refused")) d.numberEdit->setText(QStringLiteral("5"));
    if (failure == QLatin1String("stopped"))
        rig.atRequest(Command::PageBufferByte, 20, 0, [&] { QTest::keyClick(&d, Qt::Key_Escape); });
    d.programButton->clicked();
    QVERIFY(d.lastResult() != ip::RunResult::Verified);
    // Confirms that the failed run really left its traces, so that the checks after reopening show
    // prepare() clearing them and not a window that was clean all along.
    QCOMPARE(d.stageLabel->text(), stageLeft);
    QCOMPARE(d.progressBar->isVisible(), barLeft);
    d.reject();
    QVERIFY(!d.isVisible());

    // As the menu item opens it.
    d.prepare(false);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.stageLabel->text(), QStringLiteral("  "));
    QCOMPARE(textColour(d.stageLabel), Green);
    QVERIFY(d.progressBar->isHidden());
    QCOMPARE(d.deviceLabel->text(), QStringLiteral("   "));
    // The fields keep what was typed.
    QCOMPARE(d.numberEdit->text().isEmpty(), failure == QLatin1String("number refused"));
    if (failure == QLatin1String("number refused"))
        QVERIFY(d.grab().save(outDir() + QStringLiteral("/programming-dialog-reopened.png")));
    // And a run from there goes through the stages from the start.
    rig.emu.indicator().setConnected(true);
    // A byte number of -1 turns the fault off. With that and the cable connected, every row can
    // now finish with a verified run, whatever made it fail before.
    rig.emu.indicator().setFaultyByte(-1);
    d.numberEdit->setText(QStringLiteral("6"));
    d.programButton->clicked();
    QCOMPARE(d.lastResult(), ip::RunResult::Verified);
    QCOMPARE(textColour(d.stageLabel), Green);
    d.reject();
}

// Provides main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestProgrammingDialog)
#include "tst_programmingdialog.moc"
