// SPDX-License-Identifier: MIT
#include "app/messagedialog.h"
#include "app/messagelayout.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "operator.h"

#include <QDir>
#include <QLabel>
#include <QtTest>

namespace {

// Presses `target` as soon as the dialog's modal loop runs. A dialog that
// nobody ends is rejected after a while, so a failing test cannot hang.
void pressWhenShown(MessageDialog& dlg, QWidget* target) {
    // Call this before showMessage(): the timer can only fire once the modal loop runs. The point
    // (60, 12) is the middle of a 120 x 24 button.
    QTimer::singleShot(0, target,
                       [target] { QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(60, 12)); });
    // Tied to the dialog, so the timer is dropped when a finished test destroys it. Until then it
    // keeps counting, over later messages of the same dialog too.
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.reject(); });
}

// Asks isHidden() and not isVisible(), because the children of a dialog that was only prepared are
// not visible yet, even when they were not hidden. Sets count from 1, kinds from 0.
QList<QLabel*> visibleIcons(const MessageDialog& dlg) {
    QList<QLabel*> shown;
    for (int set = 1; set <= 2; ++set)
        for (int kind = 0; kind < 4; ++kind)
            if (!dlg.icon(set, kind)->isHidden()) shown << dlg.icon(set, kind);
    return shown;
}

// Gives layout indexes in ascending order: 0 Ok, 1 Yes, 2 No, 3 Cancel, 4 Abort, 5 Retry, 6
// Ingnore. These are neither the bits of the button mask nor the results.
QList<int> visibleButtonIndexes(const MessageDialog& dlg) {
    QList<int> shown;
    for (int i = 0; i < 7; ++i)
        if (!dlg.button(i)->isHidden()) shown << i;
    return shown;
}

// Two $ signs make three lines. The full stops, and the question mark at the end, do not break it
// any further.
const QString ThreeLines = QStringLiteral(
    "Завершение работы программы. Файл базы данных не был загружен.$Программа содержит "
    "только данные из анализатора.$Данные в файле могут быть утеряны. Все равно продолжить "
    "сохранение?");

} // namespace

// Tests the dialog at three depths. The line splitting and the geometry are plain functions
// checked with numbers; prepare() fills a dialog that is never shown; showMessage() runs the modal
// loop, which blocks, so every click or key is queued by a timer beforehand. Most of these modal
// tests also queue a late timer that ends a dialog nobody answered.
class TestMessageDlg : public QObject {
    Q_OBJECT
private slots:
    void splitLines_data();
    void splitLines();
    void geometry_data();
    void geometry();
    void kinds_data();
    void kinds();
    void kindOutOfRangeKeepsCaption();
    void secondIconSet();
    void dialogLayout_data();
    void dialogLayout();
    void buttonResults_data();
    void buttonResults();
    void closedWithoutAButton_data();
    void closedWithoutAButton();
    void enterPressesFirstButton();
    void destroyingQuestionsStartOnNo_data();
    void destroyingQuestionsStartOnNo();
    void everyMessageStartsAtRest();
    void focusFrameShows();
    void messageOverOpenDialog();
    void freeFunctionUsesProgramDialog();
    void screenshots();
};

void TestMessageDlg::splitLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("three lines at $")
        << ThreeLines
        << QStringList{
               QStringLiteral("Завершение работы программы. Файл базы данных не был загружен."),
               QStringLiteral("Программа содержит только данные из анализатора."),
               QStringLiteral(
                   "Данные в файле могут быть утеряны. Все равно продолжить сохранение?")};
    // A ! stays on its line and the blank after it opens the next one. The last character never
    // breaks, so "?!" remains whole, and the ? before it does not count because ! was chosen as
    // the marker.
    QTest::newRow("! breaks, ?! stays at the end")
        << QStringLiteral("Память анализатора будет очищена! Вы абсолютно уверены ?!")
        << QStringList{QStringLiteral("Память анализатора будет очищена!"),
                       QStringLiteral(" Вы абсолютно уверены ?!")};
    // Breaking after the last character would only add an empty line, so the text stays in one
    // piece.
    QTest::newRow("only marker is the last character")
        << QStringLiteral("База данных изменена. Сохранить её в измененном виде ?")
        << QStringList{QStringLiteral("База данных изменена. Сохранить её в измененном виде ?")};
    QTest::newRow("no marker") << QStringLiteral("Нет связи с анализатором.")
                               << QStringList{QStringLiteral("Нет связи с анализатором.")};
    // An empty text still gives one line, an empty one, so the line count is never zero.
    QTest::newRow("empty") << QString() << QStringList{QString()};
    // Only one kind of marker is used per text, $ before ! before ?. Here the ! stays as ordinary
    // text, and the $ itself is dropped.
    QTest::newRow("$ before ! wins")
        << QStringLiteral("Внимание! Ошибка$Повторить?")
        << QStringList{QStringLiteral("Внимание! Ошибка"), QStringLiteral("Повторить?")};
    // Only the $ is removed; the blank before it remains at the end of the first line.
    QTest::newRow("$ inside a sentence")
        << QStringLiteral("Ошибка записи. Данные в базе и анализаторе $остаются прежними.")
        << QStringList{QStringLiteral("Ошибка записи. Данные в базе и анализаторе "),
                       QStringLiteral("остаются прежними.")};
    QTest::newRow("? breaks when nothing else")
        << QStringLiteral("Да?Нет?") << QStringList{QStringLiteral("Да?"), QStringLiteral("Нет?")};
    // A final $ disappears and opens no empty second line.
    QTest::newRow("trailing $ is not shown")
        << QStringLiteral("System [5]$") << QStringList{QStringLiteral("System [5]")};
}

void TestMessageDlg::splitLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(msgdlg::splitMessageLines(text), lines);
}

void TestMessageDlg::geometry_data() {
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QList<int>>("buttonX"); // layout order Ok Yes No Cancel Abort Retry Ingnore
    QTest::addColumn<int>("buttonTop");
    QTest::addColumn<QPoint>("pos");
    // -1 stands for a button that is not shown.
    const QList<int> none{-1, -1, -1, -1, -1, -1, -1};
    // The text needs 56 + 50 + 20 = 126, one button needs 120 + 2 * 20 = 160, and the larger wins.
    // The height 16 + 54 = 70 is raised to the minimum of 94. On 800 x 600 the place is (800 -
    // 160) / 2 = 320 and (600 - 94) / 2 - 20 = 233.
    QTest::newRow("short text, Ok: 160 wide, 94 high")
        << 50 << 16 << 1 << 1 << QSize(160, 94) << QList<int>{20, -1, -1, -1, -1, -1, -1} << 60
        << QPoint(320, 233);
    // Mask 14 is 2 + 4 + 8. Three buttons of 120 with gaps of 8 and 20 at each side need 416, more
    // than the 376 of the text. The height is 3 * 16 + 54 = 102, and the buttons start 34 above
    // the bottom, at 68.
    QTest::newRow("three lines, Yes No Cancel")
        << 300 << 16 << 3 << 14 << QSize(416, 102) << QList<int>{-1, 20, 148, 276, -1, -1, -1} << 68
        << QPoint(192, 229);
    // Mask 13 is 1 + 4 + 8. Yes is missing, and the others close up, so No takes the second place
    // at 148.
    QTest::newRow("set 13: Ok No Cancel")
        << 300 << 16 << 3 << 13 << QSize(416, 102) << QList<int>{20, -1, 148, 276, -1, -1, -1} << 68
        << QPoint(192, 229);
    // Now the text decides: 56 + 500 + 20 = 576. The single button is centred at (576 - 120) / 2 =
    // 228.
    QTest::newRow("wide text sets the width")
        << 500 << 16 << 1 << 1 << QSize(576, 94) << QList<int>{228, -1, -1, -1, -1, -1, -1} << 60
        << QPoint(112, 233);
    // Without buttons the window is narrower at the right: a text 200 wide gives 260, while the
    // last row gets 276 for the same width with one button. The minimum height still holds.
    QTest::newRow("no buttons") << 200 << 16 << 1 << 0 << QSize(260, 94) << none << 60
                                << QPoint(270, 233);
    // Seven buttons need 7 * 128 - 8 + 40 = 928. The window is not shrunk to the screen but stays
    // centred, which gives the negative left of (800 - 928) / 2 = -64.
    QTest::newRow("all seven, Retry before Ingnore, wider than the screen")
        << 100 << 16 << 2 << 127 << QSize(928, 94) << QList<int>{20, 148, 276, 404, 532, 660, 788}
        << 60 << QPoint(-64, 233);
    // Ten lines of 20 give 200 + 54 = 254, well above the minimum, and the buttons follow down to
    // 254 - 34 = 220.
    QTest::newRow("ten lines") << 200 << 20 << 10 << 1 << QSize(276, 254)
                               << QList<int>{78, -1, -1, -1, -1, -1, -1} << 220 << QPoint(262, 153);
}

void TestMessageDlg::geometry() {
    QFETCH(int, widest);
    QFETCH(int, lineHeight);
    QFETCH(int, lineCount);
    QFETCH(int, buttons);
    QFETCH(QSize, window);
    QFETCH(QList<int>, buttonX);
    QFETCH(int, buttonTop);
    QFETCH(QPoint, pos);
    // The screen size is a parameter, so the expected positions do not depend on the screen the
    // test runs on.
    const msgdlg::Geometry g =
        msgdlg::computeGeometry(widest, lineHeight, lineCount, buttons, QSize(800, 600));
    QCOMPARE(g.window, window);
    QCOMPARE(QList<int>(g.buttonX.begin(), g.buttonX.end()), buttonX);
    QCOMPARE(g.buttonTop, buttonTop);
    QCOMPARE(g.windowPos, pos);
    // The text starts at 56, just where an icon 48 wide placed at 8 ends.
    QCOMPARE(g.textBox, QRect(56, 8, widest, lineHeight * lineCount));
}

void TestMessageDlg::kinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<QPoint>("iconPos");
    // The u suffix is needed: QTest compares the type of each value with its column, and these
    // columns are quint32.
    QTest::newRow("Information") << 0 << QString() << "Information" << 0xFBFAC6u << QPoint(0, 0);
    // A suffix given with any kind but Error is ignored; only an error shows it, in square
    // brackets.
    QTest::newRow("suffix only for errors")
        << 0 << QStringLiteral("21") << "Information" << 0xFBFAC6u << QPoint(0, 0);
    QTest::newRow("Confirmation") << 1 << QString() << "Confirmation" << 0xC6FBD3u << QPoint(8, 8);
    QTest::newRow("Warning") << 2 << QString() << "Warning" << 0xC6FBFBu << QPoint(0, 0);
    QTest::newRow("Error") << 3 << QString() << "Error" << 0xC7CBFAu << QPoint(8, 8);
    QTest::newRow("Error [21]") << 3 << QStringLiteral("21") << "Error [21]" << 0xC7CBFAu
                                << QPoint(8, 8);
}

void TestMessageDlg::kinds() {
    QFETCH(int, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, caption);
    QFETCH(quint32, colour);
    QFETCH(QPoint, iconPos);
    MessageDialog dlg;
    // prepare() alone sets caption, colour, icon and buttons, so no modal loop is needed here.
    dlg.prepare(suffix, QStringLiteral("Текст"), kind, msg::Ok);
    QCOMPARE(dlg.windowTitle(), caption);
    QCOMPARE(bgrFromColour(dlg.palette().color(QPalette::Window)), colour);
    const QList<QLabel*> icons = visibleIcons(dlg);
    // Exactly one of the eight icons may be left unhidden, and with no other choice made it comes
    // from set 1.
    QCOMPARE(icons.size(), 1);
    QCOMPARE(icons.first(), dlg.icon(1, kind));
    QCOMPARE(icons.first()->geometry(), QRect(iconPos, QSize(48, 48)));
    QVERIFY(!icons.first()->pixmap().isNull());
    // The rendered window really is in the kind's colour.
    QCOMPARE(dlg.grab().toImage().pixelColor(dlg.width() - 2, 2), colourFromBgr(colour));
}

void TestMessageDlg::kindOutOfRangeKeepsCaption() {
    MessageDialog dlg;
    // Gives the dialog a known caption and colour first, because an unknown kind leaves those two
    // as they were.
    dlg.prepare(QString(), QStringLiteral("Внимание"), msg::Warning, msg::Ok);
    // 4 and -1 lie just outside the valid range of 0 to 3, one on each side.
    for (int kind : {4, -1}) {
        dlg.prepare(QStringLiteral("7"), QStringLiteral("Текст"), kind, msg::Ok);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(bgrFromColour(dlg.palette().color(QPalette::Window)), 0xC6FBFBu);
        QCOMPARE(visibleIcons(dlg).size(), 0);
        // Only the look of the kind is skipped; the buttons are still set from the mask.
        QCOMPARE(visibleButtonIndexes(dlg), QList<int>{0});
    }
}

void TestMessageDlg::secondIconSet() {
    MessageDialog dlg;
    // Chosen before prepare(), which then shows the icon of this set and keeps the one from set 1
    // hidden.
    dlg.selectIconSet(2);
    QCOMPARE(dlg.iconSet(), 2);
    dlg.prepare(QString(), QStringLiteral("Ошибка"), msg::Error, msg::Ok);
    QCOMPARE(visibleIcons(dlg), QList<QLabel*>{dlg.icon(2, msg::Error)});
    QCOMPARE(dlg.icon(2, msg::Error)->pos(), QPoint(8, 8));
}

void TestMessageDlg::dialogLayout_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QStringList>("shown"); // captions, left to right
    QTest::newRow("short Information, Ok")
        << QStringLiteral("Готово.") << 1 << 1 << QStringList{"Ok"};
    QTest::newRow("three lines, Yes No Cancel")
        << ThreeLines << 14 << 3 << QStringList{"Yes", "No", "Cancel"};
    QTest::newRow("set 13") << QStringLiteral("Сохранить?") << 13 << 1
                            << QStringList{"Ok", "No", "Cancel"};
    // The mask is 112. Retry stands left of Ingnore although its bit, 64, is the higher one, so
    // the order on screen does not follow the bits.
    QTest::newRow("Abort, Retry, Ingnore") << QStringLiteral("Сбой.") << (16 | 32 | 64) << 1
                                           << QStringList{"Abort", "Retry", "Ingnore"};
    QTest::newRow("no buttons") << QStringLiteral("Ждите") << 0 << 1 << QStringList{};
}

void TestMessageDlg::dialogLayout() {
    QFETCH(QString, text);
    QFETCH(int, buttons);
    QFETCH(int, lineCount);
    QFETCH(QStringList, shown);
    MessageDialog dlg;
    dlg.prepare(QString(), text, msg::Warning, buttons);
    QCOMPARE(dlg.lines().size(), lineCount);

    // The expected sizes are worked out from the dialog's real font, so the test holds for
    // whatever font the platform provides.
    const QFontMetrics fm(dlg.font());
    QVERIFY(dlg.font().bold());
    int widest = 0;
    for (const QString& line : dlg.lines())
        widest = qMax(widest, int(fm.horizontalAdvance(line)));
    QCOMPARE(dlg.widest(), widest);

    const QSize size = dlg.size();
    QCOMPARE(size, dlg.layout().window);
    QVERIFY(size.height() >= 94);
    // With a font height of 16, three lines give 102, and a single line gives 70, raised to 94.
    QCOMPARE(size.height(), qMax(94, fm.height() * lineCount + 54));
    if (!shown.isEmpty()) {
        QVERIFY(size.width() >= 56 + widest + 20);
        // Each button takes 128 with its gap, less the gap after the last, plus 20 at each side: 3
        // * 128 - 8 + 40 = 416.
        QVERIFY(size.width() >= int(shown.size()) * 128 - 8 + 40);
    }
    QCOMPARE(dlg.textBox()->geometry(), QRect(56, 8, widest, fm.height() * lineCount));

    QList<GradientButton*> visible;
    for (int i : visibleButtonIndexes(dlg))
        visible << dlg.button(i);
    // Sorted by their real position, so the captions are compared as a user sees them and not in
    // the order of the indexes. In a dialog without buttons both lists are empty.
    std::sort(visible.begin(), visible.end(),
              [](GradientButton* a, GradientButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (GradientButton* b : visible)
        captions << b->text();
    QCOMPARE(captions, shown);

    int previousRight = -1;
    for (GradientButton* b : visible) {
        const QRect r = b->geometry();
        QCOMPARE(r.size(), QSize(120, 24));
        QCOMPARE(r.top(), size.height() - 34);
        if (previousRight >= 0) QCOMPARE(r.left(), previousRight + 8);
        // left() + 120 is the first pixel after the button, while QRect::right() would be one
        // less. A button at 20 gives 140, and the next has to start at 148.
        previousRight = r.left() + 120;
    }
    if (!visible.isEmpty()) {
        // Centred: equal room left of the first and right of the last button.
        const int left = visible.first()->x();
        // One pixel of difference is allowed, because an odd remainder cannot be halved evenly.
        QVERIFY(qAbs(left - (size.width() - previousRight)) <= 1);
    }
    // The whole screen counts here, not the area free of task bars; the window stands 20 above the
    // exact middle.
    const QRect screen = dlg.screen()->geometry();
    QCOMPARE(dlg.pos(), QPoint((screen.width() - size.width()) / 2,
                               (screen.height() - size.height()) / 2 - 20));
}

void TestMessageDlg::buttonResults_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("caption"); // of the button pressed
    QTest::addColumn<int>("result");
    // The result is the place of the button's bit in the mask, counted from 1: bit 8 gives 4, bit
    // 64 gives 7. It is not the layout index, as Retry shows with index 5 and result 7.
    QTest::newRow("Ok") << 1 << "Ok" << 1;
    QTest::newRow("Yes") << 2 << "Yes" << 2;
    QTest::newRow("No") << 4 << "No" << 3;
    QTest::newRow("Cancel") << 8 << "Cancel" << 4;
    QTest::newRow("Abort") << 16 << "Abort" << 5;
    QTest::newRow("Ingnore") << 32 << "Ingnore" << 6;
    QTest::newRow("Retry") << 64 << "Retry" << 7;
    QTest::newRow("No of Yes No Cancel") << 14 << "No" << 3;
    QTest::newRow("Cancel of Ok No Cancel") << 13 << "Cancel" << 4;
}

void TestMessageDlg::buttonResults() {
    QFETCH(int, buttons);
    QFETCH(QString, caption);
    QFETCH(int, result);
    MessageDialog dlg;
    // Prepared once ahead so that the button can be found by its caption; showMessage() below sets
    // the same message again and then waits.
    dlg.prepare(QString(), QStringLiteral("Вопрос"), msg::Confirmation, buttons);
    GradientButton* target = nullptr;
    for (int i : visibleButtonIndexes(dlg))
        if (dlg.button(i)->text() == caption) target = dlg.button(i);
    QVERIFY(target);
    QCOMPARE(target->size(), QSize(120, 24));
    QCOMPARE(int(target->delayPress()), 50);

    // Has to come before showMessage(), which returns only when the dialog has been answered.
    pressWhenShown(dlg, target);
    QCOMPARE(dlg.showMessage(QString(), QStringLiteral("Вопрос"), msg::Confirmation, buttons),
             result);
    QCOMPARE(dlg.dialogResult(), result);
    QVERIFY(!dlg.isVisible());
}

// Closing without a button (the close box, Escape) answers Cancel where
// Cancel is offered, so that a question whose "No" loses data (the exit
// question) cannot be answered "No" by a stray key; elsewhere 0.
void TestMessageDlg::closedWithoutAButton_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("escape"); // else the close box
    QTest::addColumn<int>("result");
    QTest::newRow("Yes No Cancel, close box") << int(msg::YesNoCancel) << false << 4;
    QTest::newRow("Yes No Cancel, Escape") << int(msg::YesNoCancel) << true << 4;
    QTest::newRow("Ok No Cancel, Escape") << int(msg::OkNoCancel) << true << 4;
    // Cancel is not among the buttons, so closing the dialog answers 0, a value no button gives.
    QTest::newRow("Yes No, close box") << int(msg::Yes | msg::No) << false << 0;
    QTest::newRow("Ok, Escape") << int(msg::Ok) << true << 0;
    QTest::newRow("no button, close box") << 0 << false << 0;
}

void TestMessageDlg::closedWithoutAButton() {
    QFETCH(int, buttons);
    QFETCH(bool, escape);
    QFETCH(int, result);
    MessageDialog dlg;
    // An answered message before: its answer must not carry over.
    pressWhenShown(dlg, dlg.button(1));
    // Yes was pressed, which leaves 2 as the last result; a leftover of it would show up in the
    // second message below.
    QCOMPARE(dlg.showMessage(QString(), QStringLiteral("Выйти?"), msg::Warning, msg::YesNoCancel),
             2);
    QTimer::singleShot(0, &dlg, [&dlg, escape] {
        if (escape) {
            // Key events need an active window. Without a focused widget, as in a dialog with no
            // buttons, the key goes to the dialog itself.
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : static_cast<QWidget*>(&dlg),
                            Qt::Key_Escape);
        } else {
            dlg.close();
        }
    });
    // Ends the dialog with done(), since reject() is the way that Escape and the close box
    // themselves take in a QDialog.
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.done(QDialog::Accepted); });
    QCOMPARE(dlg.showMessage(QString(),
                             QStringLiteral("База данных изменена. Сохранить её в "
                                            "измененном виде ?"),
                             msg::Warning, buttons),
             result);
    QCOMPARE(dlg.dialogResult(), result);
}

void TestMessageDlg::enterPressesFirstButton() {
    MessageDialog dlg;
    QTimer::singleShot(0, &dlg, [&dlg] {
        // Yes is the first button shown and has the focus.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused, static_cast<QWidget*>(dlg.button(1)));
        // Return goes to the focused button, here Yes, which makes the result 2.
        QTest::keyClick(focused, Qt::Key_Return);
    });
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.reject(); });
    QCOMPARE(
        dlg.showMessage(QString(), QStringLiteral("Сохранить?"), msg::Warning, msg::YesNoCancel),
        2);
}

// Questions that delete, clear or overwrite start with the focus on "No"
// (else "Cancel"): Return alone answers the harmless way.
void TestMessageDlg::destroyingQuestionsStartOnNo_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("focused"); // layout index
    QTest::addColumn<int>("result");
    // focused and result count differently: No has layout index 2 but answers 3.
    QTest::newRow("delete a record") << int(msg::YesNoCancel | msg::FocusOnNo) << 2 << 3;
    QTest::newRow("clear the analyzer") << int(msg::OkNoCancel | msg::FocusOnNo) << 2 << 3;
    // No is not offered, so the focus falls back to Cancel, index 3, which answers 4.
    QTest::newRow("Ok Cancel") << int(msg::Ok | msg::Cancel | msg::FocusOnNo) << 3 << 4;
    // Without the flag the focus starts on the first button shown, and Return answers Yes.
    QTest::newRow("ordinary question") << int(msg::YesNoCancel) << 1 << 2;
}

void TestMessageDlg::destroyingQuestionsStartOnNo() {
    QFETCH(int, buttons);
    QFETCH(int, focused);
    QFETCH(int, result);
    MessageDialog dlg;
    // Remembered inside the modal loop and compared after it, since the focus is gone once the
    // dialog has closed. It stays null if the window never became active, and the comparison then
    // fails.
    QWidget* hadFocus = nullptr;
    QTimer::singleShot(0, &dlg, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        hadFocus = QApplication::focusWidget();
        if (hadFocus) QTest::keyClick(hadFocus, Qt::Key_Return);
    });
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.done(QDialog::Accepted); });
    QCOMPARE(dlg.showMessage(QString(),
                             QStringLiteral("Вы уверены, что хотите удалить запись ID=7 ?"),
                             msg::Confirmation, buttons),
             result);
    QCOMPARE(hadFocus, static_cast<QWidget*>(dlg.button(focused)));
    // The flag is no button: the layout is that of the buttons alone.
    dlg.prepare(QString(), QStringLiteral("?"), msg::Confirmation, buttons);
    // Builds the mask back from the buttons on show. For Yes, No and Cancel that is 2 + 4 + 8 =
    // 14, which has to equal the mask given once the focus flag is taken out.
    QList<int> shown;
    for (int i : visibleButtonIndexes(dlg))
        shown << msgdlg::Buttons[size_t(i)].bit;
    int bits = 0;
    for (int b : shown)
        bits |= b;
    QCOMPARE(bits, buttons & ~msg::FocusOnNo);
}

// A reused dialog shows every message's buttons at rest, whatever look the
// last message left on them.
void TestMessageDlg::everyMessageStartsAtRest() {
    MessageDialog dlg;
    GradientButton* cancel = dlg.button(3);
    dlg.prepare(QString(), QStringLiteral("Выйти?"), msg::Warning, msg::YesNoCancel);
    // The enter event is sent straight to the button, so the hover look appears without a real
    // mouse pointer, and no leave event follows to undo it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(cancel, &enter);
    QCOMPARE(cancel->state(), KitButton::MouseOver);
    dlg.prepare(QString(), QStringLiteral("Вы уверены?"), msg::Confirmation, msg::YesNoCancel);
    // prepare() itself has to put the button back to rest; nothing else has happened to it since.
    QCOMPARE(cancel->state(), KitButton::Normal);
}

// The button with the keyboard focus is drawn differently from the others.
void TestMessageDlg::focusFrameShows() {
    MessageDialog dlg;
    dlg.prepare(QString(), QStringLiteral("Удалить?"), msg::Confirmation,
                msg::YesNoCancel | msg::FocusOnNo);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    GradientButton* no = dlg.button(2);
    GradientButton* cancel = dlg.button(3);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(no));
    // Each button is grabbed with and without the focus and compared with its own picture. No and
    // Cancel would differ by their captions alone, so comparing one with the other would prove
    // nothing.
    const QImage focusedNo = no->grab().toImage();
    const QImage restingCancel = cancel->grab().toImage();
    cancel->setFocus();
    QVERIFY(cancel->hasFocus());
    const QImage restingNo = no->grab().toImage();
    const QImage focusedCancel = cancel->grab().toImage();
    QVERIFY(focusedNo != restingNo);
    QVERIFY(focusedCancel != restingCancel);
    dlg.hide();
}

void TestMessageDlg::messageOverOpenDialog() {
    // A second message while the first is open gets its own window; the
    // first one keeps its text and still answers.
    MessageDialog dlg;
    // No result is negative, so -1 shows that the inner message was never answered.
    int inner = -1;
    QStringList outerLinesDuring;
    // Two timers are nested. The outer one fires in the first message's loop and opens the second
    // message, which blocks there. The inner one, armed just before, then fires in the second loop
    // and presses its Ok.
    QTimer::singleShot(0, &dlg, [&] {
        QTimer::singleShot(0, &dlg, [&] {
            // The second window is not handed out by the dialog, so it is looked for among the
            // top-level widgets: a visible MessageDialog other than dlg.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* other = qobject_cast<MessageDialog*>(w);
                if (other && other != &dlg && other->isVisible())
                    QTest::mouseClick(other->button(0), Qt::LeftButton, {}, QPoint(60, 12));
            }
        });
        inner = dlg.showMessage(QString(), QStringLiteral("Порт закрыт."), msg::Error, msg::Ok);
        // Read after the second message has closed while the first is still open, so it shows
        // whether the first text survived.
        outerLinesDuring = dlg.lines();
        // Index 2 is No; this ends the outer message with the result 3.
        QTest::mouseClick(dlg.button(2), Qt::LeftButton, {}, QPoint(60, 12));
    });
    QTimer::singleShot(10000, &dlg, [&dlg] { dlg.reject(); });
    QCOMPARE(dlg.showMessage(QString(), QStringLiteral("Продолжить?"), msg::Confirmation,
                             msg::YesNoCancel),
             3);
    QCOMPARE(inner, 1);
    QCOMPARE(outerLinesDuring, QStringList{QStringLiteral("Продолжить?")});
}

void TestMessageDlg::freeFunctionUsesProgramDialog() {
    MessageDialog dlg;
    // The first dialog built becomes the program's dialog, so no other MessageDialog may be alive
    // when this test starts.
    QCOMPARE(MessageDialog::programDialog(), &dlg);
    {
        // A later dialog does not take over that role. The call further down shows that its
        // destruction does not disturb it either.
        MessageDialog another;
        QCOMPARE(MessageDialog::programDialog(), &dlg);
    }
    pressWhenShown(dlg, dlg.button(0));
    QCOMPARE(showMessage(QString(), QStringLiteral("Готово."), msg::Information, msg::Ok), 1);
    // The result is also found in dlg, which proves that the free function used this dialog and
    // not one of its own.
    QCOMPARE(dlg.dialogResult(), 1);
}

void TestMessageDlg::screenshots() {
    const QString dir = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(dir));
    // One picture: name is the file name without its extension, and the other fields go to
    // prepare() as they are.
    struct Shot {
        const char* name;
        QString text;
        int kind;
        int buttons;
        QString suffix;
    };
    const QList<Shot> shots{
        {"messagedlg_warning_ync", ThreeLines, msg::Warning, msg::YesNoCancel, {}},
        {"messagedlg_error_ok", QStringLiteral("Нет ответа от анализатора."), msg::Error, msg::Ok,
         QStringLiteral("21")},
        {"messagedlg_confirm",
         QStringLiteral("Память анализатора будет очищена! Вы абсолютно уверены ?!"),
         msg::Confirmation,
         msg::OkNoCancel | msg::FocusOnNo,
         {}},
        {"messagedlg_info_ok", QStringLiteral("Готово."), msg::Information, msg::Ok, {}},
    };
    for (const Shot& s : shots) {
        // A window of its own for each picture: shown again after a hide, a
        // window is not activated by the offscreen platform, and the focus
        // frame would be missing from the picture.
        MessageDialog dlg;
        dlg.selectIconSet(2);
        dlg.prepare(s.suffix, s.text, s.kind, s.buttons);
        // show() does not block as showMessage() would, so the window can be grabbed directly and
        // hidden again.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        const QImage img = dlg.grab().toImage();
        // grab() counts device pixels and size() does not, so the two agree only at a device pixel
        // ratio of 1.
        QCOMPARE(img.size(), dlg.size());
        QVERIFY(img.save(dir + QLatin1Char('/') + QLatin1String(s.name) + QStringLiteral(".png")));
        dlg.hide();
    }
}

QTEST_MAIN(TestMessageDlg)
#include "tst_messagedialog.moc"
