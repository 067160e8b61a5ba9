// SPDX-License-Identifier: MIT
// The read/delete window of one page on the emulator: "Считать" fills the
// panels (texts, visible element panels, their colours), "+1"/"-1" change
// only the field and the panels of another page are cleared, "Удалить" asks
// naming the page and its indicator and clears it in the analyzer, the search finds a page and
// shows it, the page field's buttons are off while the analyzer works; and, in the main window, the
// menu item opens the window with its field as it was left. Saves a picture of the window under the
// build folder.

#include "analyzerrig_helper.h"
#include "demowindow_helper.h"
#include "dialoganswers.h"
#include "focusafter_helper.h"

#include "app/mainwindow.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "programming/indicatorpagewindow.h"
#include "tempstate_helper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor Grey(128, 128, 128);

// Whether every panel is as a window that has read nothing shows it.
bool panelsCleared(const IndicatorPageWindow& w) {
    QList<const GradientButton*> panels{
        w.analyzerPanel,         w.numberPanel, w.releaseDatePanel,    w.elementCountPanel,
        w.elementThicknessPanel, w.designPanel, w.firstThicknessPanel, w.initDatePanel};
    for (const GradientButton* p : w.elementPanels)
        panels << p;
    for (const GradientButton* p : panels)
        if (p->text() != QStringLiteral(" ")) return false;
    for (const GradientButton* p : w.elementPanels)
        if (p->isHidden() || p->normalLook()->colour(1) != Grey) return false;
    return w.view().shownPage == -1;
}

// The texts of the element panels that are not hidden.
QStringList shownElements(const IndicatorPageWindow& w) {
    QStringList out;
    for (const GradientButton* p : w.elementPanels)
        if (!p->isHidden()) out << p->text();
    return out;
}

} // namespace

class TestIndicatorPageWindow : public QObject {
    Q_OBJECT
private slots:
    void startsEmpty();
    void readFillsThePanels();
    void readMonolith();
    void emptyPageKeepsThePanels();
    void stepsChangeOnlyTheField_data();
    void stepsChangeOnlyTheField();
    void panelsFollowTheField_data();
    void panelsFollowTheField();
    void deleteNamesTheFieldsIndicator_data();
    void deleteNamesTheFieldsIndicator();
    void deleteAsksAndClears_data();
    void deleteAsksAndClears();
    void searchFindsThePage();
    void focusReturnsToTheButton_data();
    void focusReturnsToTheButton();
    void mainWindowOpensIt();
};

void TestIndicatorPageWindow::startsEmpty() {
    AnalyzerRig rig;
    IndicatorPageWindow w(rig.ex, rig.op);
    QCOMPARE(w.heading->text(),
             QStringLiteral("Чтение/удаление индивидуальной записи об индикаторе в анализаторе"));
    QCOMPARE(w.pageField(), QStringLiteral("0"));
    QCOMPARE(w.pageEdit->palette().color(QPalette::Base), QColor(255, 255, 0));
    for (GradientButton* p : {w.analyzerPanel, w.numberPanel, w.initDatePanel, w.elementPanels[0]})
        QCOMPARE(p->text(), QStringLiteral(" "));
    QCOMPARE(w.analyzerBox->title(), QStringLiteral("Анализатор"));
    QCOMPARE(w.installationBox->title(), QStringLiteral("Индикатор. Установочные данные"));
    QCOMPARE(w.operationBox->title(), QStringLiteral("Индикатор. Эксплуатационные данные"));
    QCOMPARE(w.pageBox->title(), QStringLiteral("Номер записи"));
    QVERIFY(!w.helpButton->isEnabled());
    QVERIFY(w.readButton->isEnabled());
}

void TestIndicatorPageWindow::readFillsThePanels() {
    AnalyzerRig rig;
    rig.emu.setSerialNumber(512);
    rig.store(5, indicatorPage(4242, 6, 2));
    IndicatorPageWindow w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setPageField(QStringLiteral("5"));
    w.readPage();
    QVERIFY(rig.op.messages.isEmpty());
    QCOMPARE(w.analyzerPanel->text(), QStringLiteral(" Анализатор № 512"));
    QCOMPARE(w.numberPanel->text(), QStringLiteral("Номер: 4242"));
    QCOMPARE(w.releaseDatePanel->text(), QStringLiteral("Дата выпуска: 15/06/2010"));
    QCOMPARE(w.elementCountPanel->text(), QStringLiteral("Количество эл. индикации: 5(6)"));
    QCOMPARE(w.elementThicknessPanel->text(),
             QStringLiteral("Толщина одного эл.индикации: 100 мк"));
    QCOMPARE(w.designPanel->text(), QStringLiteral("Пластинчатый"));
    QVERIFY(w.firstThicknessPanel->isHidden());
    QCOMPARE(w.initDatePanel->text(), QStringLiteral("Дата иниц.: 1/02/2011"));
    QCOMPARE(shownElements(w),
             (QStringList{"1  1/03/2012", "2  1/04/2012", "3 Целый", "4 Целый", "5 Целый"}));
    // Corroded elements red-white-red, intact ones green-white-green.
    const KitParameters* corroded = w.elementPanels[1]->normalLook();
    QCOMPARE(corroded->colour(1), Red);
    QCOMPARE(corroded->colour(2), QColor(255, 255, 255));
    QCOMPARE(corroded->colour(3), Red);
    QCOMPARE(w.elementPanels[2]->normalLook()->colour(1), Green);
    QCOMPARE(w.elementPanels[2]->normalLook()->colour(3), Green);
    // The picture shows the colours: just inside the frame, at the top
    // where the gradient starts, panel 1 is red and panel 3 green.
    const QImage shot = w.grab().toImage();
    const QColor top1 = shot.pixelColor(w.elementPanels[0]->mapTo(&w, QPoint(20, 1)));
    const QColor top3 = shot.pixelColor(w.elementPanels[2]->mapTo(&w, QPoint(20, 1)));
    QVERIFY2(top1.red() == 255 && top1.green() < 64 && top1.blue() < 64, qPrintable(top1.name()));
    QVERIFY2(top3.green() >= 128 && top3.red() < 64 && top3.blue() < 64, qPrintable(top3.name()));
    QCOMPARE(w.pageField(), QStringLiteral("5"));
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(shot.save(out + QStringLiteral("/indicator-page-window.png")));
}

void TestIndicatorPageWindow::readMonolith() {
    AnalyzerRig rig;
    AnalyzerPage p = indicatorPage(77, 11, 0);
    p.bytes()[AnalyzerPage::OffFirstElementThickness] = 0x01;
    p.bytes()[AnalyzerPage::OffFirstElementThickness + 1] = 0x2C; // 300
    rig.store(0, p);
    IndicatorPageWindow w(rig.ex, rig.op);
    w.readPage();
    QCOMPARE(w.designPanel->text(), QStringLiteral("Монолитный"));
    QVERIFY(!w.firstThicknessPanel->isHidden());
    QCOMPARE(w.firstThicknessPanel->text(),
             QStringLiteral("Толщина первого эл. индикации: 300 мк"));
    // Ten elements: the nine panels all show.
    QCOMPARE(shownElements(w).size(), 9);
    QCOMPARE(w.elementPanels[8]->text(), QStringLiteral("9 Целый"));
}

// An empty page says so; the panels of the page read before do not stay
// under its number.
void TestIndicatorPageWindow::emptyPageKeepsThePanels() {
    AnalyzerRig rig;
    rig.store(5, indicatorPage(4242, 6, 2));
    IndicatorPageWindow w(rig.ex, rig.op);
    w.setPageField(QStringLiteral("5"));
    w.readPage();
    QCOMPARE(w.shownPageLabel->text(), QStringLiteral("Показана запись страницы 5."));
    w.setPageField(QStringLiteral("6"));
    w.readPage();
    QCOMPARE(rig.op.texts(), QStringList{QStringLiteral("Пустая запись.")});
    QVERIFY(panelsCleared(w));
    QCOMPARE(w.shownPageLabel->text(), QStringLiteral("Страница 6: пустая запись."));
    QCOMPARE(w.pageField(), QStringLiteral("6"));
}

void TestIndicatorPageWindow::stepsChangeOnlyTheField_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("error");
    QTest::newRow("0 +1") << "0" << true << "1" << QString();
    QTest::newRow("499 +1") << "499" << true << "499" << QString();
    QTest::newRow("7 -1") << "7" << false << "6" << QString();
    QTest::newRow("0 -1") << "0" << false << "0" << QString();
    QTest::newRow("empty +1") << "" << true << "1" << QString();
    QTest::newRow("abc +1") << "abc" << true << "0" << QStringLiteral("Ошибка цифрового символа.");
    QTest::newRow("500 +1") << "500" << true << "0"
                            << QStringLiteral("Несоответствие цифрового диапазона.");
}

void TestIndicatorPageWindow::stepsChangeOnlyTheField() {
    QFETCH(QString, before);
    QFETCH(bool, up);
    QFETCH(QString, after);
    QFETCH(QString, error);
    AnalyzerRig rig;
    rig.store(3, indicatorPage(33, 6, 0));
    IndicatorPageWindow w(rig.ex, rig.op);
    w.setPageField(QStringLiteral("3"));
    w.readPage();
    const int requests = rig.requests.size();
    w.setPageField(before);
    // Through the buttons, as the user presses them.
    GradientButton* button = up ? w.nextButton : w.previousButton;
    QSignalSpy clicked(button, &GradientButton::clicked);
    button->press();
    QVERIFY(clicked.wait(1000));
    QCOMPARE(w.pageField(), after);
    QCOMPARE(rig.requests.size(), requests); // nothing read
    // The field names another page than page 3 read before.
    QVERIFY(panelsCleared(w));
    QStringList errors;
    for (const ShownMessage& m : rig.op.messages)
        errors << m.text;
    QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
}

// Once the field names another page than the one read, by a step, a reset
// after an input error or typing, the panels are cleared and the line under
// them says the page is not read.
void TestIndicatorPageWindow::panelsFollowTheField_data() {
    QTest::addColumn<QString>("typed"); // then "+1", "-1" or nothing
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("line");
    QTest::newRow("+1") << "3"
                        << "nextButton"
                        << "Страница 4 не считана.";
    QTest::newRow("-1") << "3"
                        << "previousButton"
                        << "Страница 2 не считана.";
    QTest::newRow("input error") << "x"
                                 << "nextButton"
                                 << "Страница 0 не считана.";
    QTest::newRow("typed 12") << "12" << QString() << "Страница 12 не считана.";
    QTest::newRow("typed text") << "3a" << QString() << "Страница не считана.";
}

void TestIndicatorPageWindow::panelsFollowTheField() {
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, line);
    AnalyzerRig rig;
    rig.store(3, indicatorPage(33, 6, 1));
    IndicatorPageWindow w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setPageField(QStringLiteral("3"));
    w.readPage();
    QCOMPARE(w.numberPanel->text(), QStringLiteral("Номер: 33"));
    QCOMPARE(w.shownPageLabel->text(), QStringLiteral("Показана запись страницы 3."));
    w.pageEdit->selectAll();
    QTest::keyClicks(w.pageEdit, typed);
    if (!button.isEmpty()) w.findChild<GradientButton*>(button)->clicked();
    QVERIFY(panelsCleared(w));
    QCOMPARE(w.shownPageLabel->text(), line);
    if (QTest::currentDataTag() == QLatin1String("+1")) {
        const QString out = QStringLiteral(CORRODAT_TEST_OUT);
        QDir().mkpath(out);
        QVERIFY(w.grab().save(out + QStringLiteral("/indicator-page-window-stepped.png")));
    }
}

// The delete question names the indicator on the page of the field, read
// for it when the panels show another page; a page that cannot be read is
// not deleted.
void TestIndicatorPageWindow::deleteNamesTheFieldsIndicator_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("silent"); // the analyzer stops answering
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("pageReads");
    QTest::newRow("page shown") << "5" << false << "Страница 5, индикатор №4242." << 0;
    QTest::newRow("another page") << "6" << false << "Страница 6, индикатор №6666." << 1;
    QTest::newRow("an empty page") << "7" << false << "Страница 7, пустая запись." << 1;
    QTest::newRow("unreadable page") << "6" << true << QString() << 1;
}

void TestIndicatorPageWindow::deleteNamesTheFieldsIndicator() {
    QFETCH(QString, field);
    QFETCH(bool, silent);
    QFETCH(QString, which);
    QFETCH(int, pageReads);
    AnalyzerRig rig;
    rig.store(5, indicatorPage(4242, 6, 2));
    rig.store(6, indicatorPage(6666, 6, 0));
    IndicatorPageWindow w(rig.ex, rig.op);
    w.setPageField(QStringLiteral("5"));
    w.readPage();
    w.setPageField(field);
    rig.requests.clear();
    if (silent) rig.silentFrom = 1;
    rig.op.answers = {msg::ResYes};
    w.deletePage();
    QCOMPARE(rig.sent(Command::ReadPage).size(), pageReads);
    if (silent) {
        QCOMPARE(rig.op.messages.size(), 1); // the failure, no question
        QVERIFY(!rig.op.messages[0].text.startsWith(QStringLiteral("Удаление")));
        QVERIFY(rig.sent(Command::ClearPage).isEmpty());
        QCOMPARE(rig.emu.page(6).id(), 6666u);
        return;
    }
    QCOMPARE(rig.op.messages[0].text,
             QStringLiteral("Удаление записи об индикаторе в анализаторе! Вы уверены?$") + which);
    QCOMPARE(rig.sent(Command::ClearPage).size(), 1);
    QCOMPARE(rig.sent(Command::ClearPage)[0].param16(), field.toInt());
    QVERIFY(rig.emu.page(field.toInt()).isFree());
}

void TestIndicatorPageWindow::deleteAsksAndClears_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stuck"); // the analyzer cannot clear the page
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QString>("error");
    QTest::newRow("yes") << int(msg::ResYes) << false << true << QString();
    QTest::newRow("no") << int(msg::ResNo) << false << false << QString();
    QTest::newRow("yes, page not cleared")
        << int(msg::ResYes) << true << false << QStringLiteral("Страница 5 не очищена. Ошибка!");
}

void TestIndicatorPageWindow::deleteAsksAndClears() {
    QFETCH(int, answer);
    QFETCH(bool, stuck);
    QFETCH(bool, cleared);
    QFETCH(QString, error);
    AnalyzerRig rig;
    if (stuck) rig.emu.faults().stuckPage = 5;
    rig.store(5, indicatorPage(4242, 6, 2));
    IndicatorPageWindow w(rig.ex, rig.op);
    w.setPageField(QStringLiteral("5"));
    w.readPage();
    // While the question is open the analyzer is busy and the field's
    // buttons are off.
    bool offWhileAsking = false;
    rig.op.onMessage = [&](const QString&) {
        offWhileAsking = rig.ex.busy();
        for (QWidget* c : QList<QWidget*>{w.readButton, w.searchButton, w.deleteButton,
                                          w.nextButton, w.previousButton, w.pageEdit})
            offWhileAsking &= !c->isEnabled();
    };
    rig.op.answers = {answer};
    w.deletePage();
    QCOMPARE(rig.op.messages.size(), error.isEmpty() ? 1 : 2);
    QCOMPARE(rig.op.messages[0].text,
             QStringLiteral("Удаление записи об индикаторе в анализаторе! Вы уверены?$"
                            "Страница 5, индикатор №4242."));
    if (!error.isEmpty()) {
        QCOMPARE(rig.op.messages[1].text, error);
        QCOMPARE(rig.op.messages[1].kind, int(msg::Error));
    }
    QVERIFY(offWhileAsking);
    QVERIFY(w.deleteButton->isEnabled());
    QCOMPARE(rig.emu.page(5).isFree(), cleared);
    QCOMPARE(rig.sent(Command::ClearPage).size(), answer == msg::ResYes ? 1 : 0);
    // Only a cleared page is marked free.
    QCOMPARE(rig.sent(Command::MarkPage).size(), cleared ? 1 : 0);
    QCOMPARE(rig.emu.pageFlag(5), !cleared);
    // The panels keep what they showed.
    QCOMPARE(w.numberPanel->text(), QStringLiteral("Номер: 4242"));
    QCOMPARE(w.pageField(), QStringLiteral("5"));
}

void TestIndicatorPageWindow::searchFindsThePage() {
    AnalyzerRig rig;
    rig.store(0, indicatorPage(100, 6, 0));
    rig.store(7, indicatorPage(777, 4, 1));
    IndicatorPageWindow w(rig.ex, rig.op);
    rig.op.inputs = {QStringLiteral("777")};
    w.searchById();
    QCOMPARE(w.pageField(), QStringLiteral("7"));
    QCOMPARE(w.numberPanel->text(), QStringLiteral("Номер: 777"));
    QCOMPARE(shownElements(w), (QStringList{"1  1/03/2012", "2 Целый", "3 Целый"}));
    // The numbers came with the used pages, read at once; pages 0 to 7 shown.
    QCOMPARE(rig.sent(Command::UsedPages).size(), 1);
    QVERIFY(rig.sent(Command::PageId).isEmpty());
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Проверена запись: 7")));
    QCOMPARE(rig.op.progressSteps.last().first, 0);
}

void TestIndicatorPageWindow::focusReturnsToTheButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer"); // to the question or input box, if one comes
    QTest::newRow("read") << QStringLiteral("readButton") << 0;
    QTest::newRow("search") << QStringLiteral("searchButton") << 4242;
    QTest::newRow("delete") << QStringLiteral("deleteButton") << int(msg::ResYes);
}

void TestIndicatorPageWindow::focusReturnsToTheButton() {
    // Return on a button runs its operation; the field and its buttons rest
    // meanwhile, and the focus comes back to that button, not to "Справка".
    QFETCH(QString, button);
    QFETCH(int, answer);
    AnalyzerRig rig;
    rig.store(5, indicatorPage(4242, 6, 2));
    rig.op.answers.push_back(answer);
    rig.op.inputs.push_back(QString::number(answer));
    IndicatorPageWindow w(rig.ex, rig.op);
    w.setPageField(QStringLiteral("5"));
    QVERIFY(showForKeyboard(w, w.helpLink));
    auto* pressed = w.findChild<GradientButton*>(button);
    QVERIFY(pressed);
    QVERIFY(pressAndWaitForTheAnalyzer(pressed, rig.ex));
    QVERIFY(pressed->isEnabled());
    QCOMPARE(QApplication::focusWidget(), pressed);
}

void TestIndicatorPageWindow::mainWindowOpensIt() {
    TempState state;
    QVERIFY(state.make());
    MainWindow w(*state, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    AnalyzerEmulator* emu = w.analyzer().demoAnalyzer();
    int page = 0;
    while (emu->page(page).isFree())
        ++page;
    DialogAnswers answers;
    answers.start();

    // First opening: read a page through the real window, then close.
    QString number;
    QWidget* shown = nullptr;
    bool offWhileBusy = false;
    QTimer::singleShot(0, this, [&] {
        IndicatorPageWindow* pw = w.indicatorPageWindow();
        shown = QApplication::activeModalWidget();
        QMetaObject::Connection watch =
            connect(&w.exchange(), &Exchange::busyChanged, this, [&](bool busy) {
                if (busy)
                    QTimer::singleShot(0, this, [&] {
                        offWhileBusy = w.exchange().busy() && !pw->readButton->isEnabled() &&
                                       !w.actions.readDeletePage->isEnabled() &&
                                       !w.actions.download->isEnabled();
                    });
            });
        pw->setPageField(QString::number(page));
        pw->readPage();
        disconnect(watch);
        number = pw->numberPanel->text();
        pw->closeButton->clicked();
    });
    w.actions.readDeletePage->trigger();
    QCOMPARE(shown, w.indicatorPageWindow());
    QCOMPARE(number, QStringLiteral("Номер: ") + QString::number(emu->page(page).id()));
    QVERIFY(offWhileBusy);
    QVERIFY(w.actions.readDeletePage->isEnabled());

    // Opened again: the field as it was left.
    QString field;
    QTimer::singleShot(0, this, [&] {
        field = w.indicatorPageWindow()->pageField();
        w.indicatorPageWindow()->reject();
    });
    w.actions.readDeletePage->trigger();
    answers.stop();
    QCOMPARE(field, QString::number(page));
    QVERIFY(answers.texts.isEmpty());
}

QTEST_MAIN(TestIndicatorPageWindow)
#include "tst_indicatorpagewindow.moc"
