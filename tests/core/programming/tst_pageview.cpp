// SPDX-License-Identifier: MIT
// The read/delete window's operations against the emulator on the virtual
// clock: the page-number field, the panels of a page, the search by
// identification number and the delete with both command sets.
#include "analyzerrig_helper.h"

#include "programming/pageview.h"

#include <QtTest>

using namespace pageview;

namespace {

// Compared with whole message texts, so wording, capitals and the full stop have to match the
// program exactly. checkPageNumber separates the two cases: text that is not a number gives the
// digit error, a number outside 0..499 gives the range error.
const QString DigitErrorText = QStringLiteral("Ошибка цифрового символа.");
const QString RangeErrorText = QStringLiteral("Несоответствие цифрового диапазона.");
// The "$" at the end belongs to the expected text. The sentence naming the page comes straight
// after it, so the tests compare with DeleteQuestion + "Страница 5." and the like.
const QString DeleteQuestion =
    QStringLiteral("Удаление записи об индикаторе в анализаторе! Вы уверены?$");

// A page with `count` in byte 51 and elements 1.. `corroded` dated.
AnalyzerPage pageWith(uint32_t id, int count, int corroded) {
    // `count` goes into the page through a uint8_t, so it has to lie in 0..255. Setting it here
    // once more, after the page is built, makes sure that unusual counts such as 0 and 17 stand in
    // the page exactly as a test row gives them.
    AnalyzerPage p = indicatorPage(id, count, corroded);
    p.setElementCount(uint8_t(count));
    return p;
}

// Keeps the panel order and leaves out hidden panels altogether. A text that was set on a hidden
// panel therefore does not show in the result, which is why elementPanels also looks at
// elements[0] directly.
QStringList visibleTexts(const PageView& v) {
    QStringList out;
    for (const ElementPanel& e : v.elements)
        if (e.visible) out << e.text;
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot of the same name
// ending in _data. The tests build their own rig and view, so nothing carries over from one row to
// the next, and the order of the slots does not matter.
class TestPageView : public QObject {
    Q_OBJECT
private slots:
    void checksPageNumber_data();
    void checksPageNumber();
    void stepsPageNumber_data();
    void stepsPageNumber();
    void fillsPanels();
    void elementPanels_data();
    void elementPanels();
    void monolith();
    void displaysPage();
    void displayFailures_data();
    void displayFailures();
    void searches_data();
    void searches();
    void searchFailure();
    void searchCommandNotRecognised();
    void deletes_data();
    void deletes();
    void deleteNotDone_data();
    void deleteNotDone();
    void deleteDeclined();
    void deleteReadsTheFieldsPage_data();
    void deleteReadsTheFieldsPage();
};

// The field is both input and output: `field` is what the user typed and `after` what the check
// leaves there. A refused number turns into "0", so a later operation starts from a valid page.
void TestPageView::checksPageNumber_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("page"); // -1: refused
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("error");
    QTest::newRow("abc") << "abc" << -1 << "0" << DigitErrorText;
    QTest::newRow("500") << "500" << -1 << "0" << RangeErrorText;
    // Here -1 in the `page` column means refused, not page -1. The sign is read as part of a
    // number, so the complaint is about the range and not about the digits.
    QTest::newRow("-1") << "-1" << -1 << "0" << RangeErrorText;
    // An empty field is no error: it counts as page 0, and the field is filled in with "0".
    QTest::newRow("empty") << "" << 0 << "0" << QString();
    QTest::newRow("499") << "499" << 499 << "499" << QString();
    QTest::newRow("0") << "0" << 0 << "0" << QString();
}

// value_or(-1) folds the empty optional into a value no valid page can have, so one int column
// covers both outcomes. Page 0 stays distinct from a refusal.
void TestPageView::checksPageNumber() {
    QFETCH(QString, field);
    QFETCH(int, page);
    QFETCH(QString, after);
    QFETCH(QString, error);
    AnalyzerRig rig;
    QCOMPARE(checkPageNumber(rig.ex, rig.op, field).value_or(-1), page);
    QCOMPARE(field, after);
    // Comparing the whole list also proves that a valid field shows no message and that a refused
    // one shows exactly one.
    QCOMPARE(rig.op.texts(), error.isEmpty() ? QStringList() : QStringList{error});
    // A refusal has already been shown to the user, so no error code may stay behind for the next
    // operation to report.
    QCOMPARE(rig.state.errors.lastError, 0);
}

// The two ends hold the field: 499 does not go up and 0 does not go down, and neither wraps round
// to the other end.
void TestPageView::stepsPageNumber_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");
    QTest::newRow("499 +1") << "499" << true << "499";
    QTest::newRow("5 +1") << "5" << true << "6";
    QTest::newRow("0 -1") << "0" << false << "0";
    QTest::newRow("5 -1") << "5" << false << "4";
    QTest::newRow("600 -1") << "600" << false << "599"; // "-1" has no upper check
    // Going up does check the upper limit, so 600 is refused and the field becomes "0", the same
    // value checkPageNumber leaves after a refusal. Going down from the same 600 gives 599.
    QTest::newRow("600 +1") << "600" << true << "0";
    QTest::newRow("x -1") << "x" << false << "0";
}

// Stepping works on the text of the field alone. The page on view stays as it was, so field and
// panels can name different pages afterwards; the delete tests rely on that.
void TestPageView::stepsPageNumber() {
    QFETCH(QString, field);
    QFETCH(bool, up);
    QFETCH(QString, after);
    AnalyzerRig rig;
    if (up)
        nextPage(rig.ex, rig.op, field);
    else
        previousPage(rig.ex, rig.op, field);
    QCOMPARE(field, after);
    QVERIFY(rig.requests.isEmpty()); // nothing is read
}

void TestPageView::fillsPanels() {
    AnalyzerPage p = pageWith(123456, 6, 1);
    // Dates are given as year since 2000, month, day: {5, 6, 10} is shown as 10/06/2005.
    p.setMadeDate({5, 6, 10});
    // Date 0 is the initialisation date, and the elements' own dates follow from index 1. {11, 2,
    // 1} is shown as 1/02/2011: the month is padded to two digits, the day is not.
    p.setDates(0, {11, 2, 1});
    p.setElementThickness(250);
    PageView v;
    // fill works from the page and the serial number alone, without a rig, so the texts can be
    // checked with no exchange taking place.
    fill(v, p, 512);
    QCOMPARE(v.analyzer, QStringLiteral(" Анализатор № 512"));
    QCOMPARE(v.number, QStringLiteral("Номер: 123456"));
    QCOMPARE(v.releaseDate, QStringLiteral("Дата выпуска: 10/06/2005"));
    // The number in brackets is the element count stored in the page, here 6.
    QCOMPARE(v.elementCount, QStringLiteral("Количество эл. индикации: 5(6)"));
    QCOMPARE(v.elementThickness, QStringLiteral("Толщина одного эл.индикации: 250 мк"));
    QCOMPARE(v.initDate, QStringLiteral("Дата иниц.: 1/02/2011"));
    // No thickness of a first element was put into this page, so it is shown as the plate design
    // and the line for that thickness stays hidden. The monolith test covers the opposite case.
    QCOMPARE(v.design, QStringLiteral("Пластинчатый"));
    QVERIFY(!v.firstThicknessVisible);
    // The date of element 1 comes from the page helper, which dated one element because `corroded`
    // is 1. A dated element is red and shows its date; element 2 has no date, so it is green and
    // reads as intact.
    QCOMPARE(v.elements[0].text, QStringLiteral("1  1/03/2012"));
    QCOMPARE(v.elements[0].colour, ElementColour::Red);
    QCOMPARE(v.elements[1].text, QStringLiteral("2 Целый"));
    QCOMPARE(v.elements[1].colour, ElementColour::Green);
}

// For the ordinary counts here the number of visible panels is the count less one, limited to
// nine: 3 gives two panels, 10 gives nine, and 16 gives nine although fifteen elements would fit
// the count.
void TestPageView::elementPanels_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<bool>("firstColoured");
    const QStringList nine = {"1  1/03/2012", "2 Целый", "3 Целый", "4 Целый", "5 Целый",
                              "6 Целый",      "7 Целый", "8 Целый", "9 Целый"};
    QTest::newRow("10") << 10 << nine << "1  1/03/2012" << true;
    QTest::newRow("16") << 16 << nine << "1  1/03/2012" << true;
    QTest::newRow("3") << 3 << QStringList{"1  1/03/2012", "2 Целый"} << "1  1/03/2012" << true;
    // No panel visible, element 1 still evaluated: its text changes, its
    // colour does not.
    QTest::newRow("0") << 0 << QStringList{} << "1  1/03/2012" << false;
    // Above 16 the page is taken as having two: nine panels show, only
    // element 1 is evaluated.
    QStringList seventeen(9, QStringLiteral(" "));
    seventeen[0] = QStringLiteral("1  1/03/2012");
    QTest::newRow("17") << 17 << seventeen << "1  1/03/2012" << true;
}

void TestPageView::elementPanels() {
    QFETCH(int, count);
    QFETCH(QStringList, visible);
    QFETCH(QString, firstText);
    QFETCH(bool, firstColoured);
    PageView v;
    // The view is new for every row, so a colour that is still Unset afterwards means that fill
    // did not assign one. A view used before would keep an older colour and hide this.
    fill(v, pageWith(7, count, 1), 1);
    QCOMPARE(visibleTexts(v), visible);
    // Read from the panel itself and not through visibleTexts, because with a count of 0 the panel
    // is hidden and yet its text has been set.
    QCOMPARE(v.elements[0].text, firstText);
    QCOMPARE(v.elements[0].colour, firstColoured ? ElementColour::Red : ElementColour::Unset);
}

// A first-element thickness other than zero is what makes the page a monolithic one: the design
// text changes and the extra thickness line becomes visible.
void TestPageView::monolith() {
    AnalyzerPage p = pageWith(9, 4, 0);
    // The value is stored high byte first: 0x01 * 256 + 0x2C = 256 + 44 = 300.
    p.bytes()[AnalyzerPage::OffFirstElementThickness] = 0x01;
    p.bytes()[AnalyzerPage::OffFirstElementThickness + 1] = 0x2C; // 300
    PageView v;
    fill(v, p, 1);
    QCOMPARE(v.design, QStringLiteral("Монолитный"));
    QVERIFY(v.firstThicknessVisible);
    QCOMPARE(v.firstThickness, QStringLiteral("Толщина первого эл. индикации: 300 мк"));
}

// The good case of display: the serial number comes from the analyzer and the rest from one page
// read. The view also records which page and indicator it holds, and deletePage depends on this to
// name the indicator in its question.
void TestPageView::displaysPage() {
    AnalyzerRig rig;
    rig.emu.setSerialNumber(512);
    rig.store(5, pageWith(4242, 6, 2));
    PageView v;
    // display takes the field by reference, as it may rewrite it, so the tests need a variable
    // here and cannot pass a literal.
    QString field = QStringLiteral("5");
    QCOMPARE(display(rig.ex, rig.op, field, v), DisplayResult::Shown);
    QCOMPARE(v.analyzer, QStringLiteral(" Анализатор № 512"));
    QCOMPARE(v.number, QStringLiteral("Номер: 4242"));
    QCOMPARE(v.shownPage, 5);
    QCOMPARE(v.shownId, 4242u);
    QCOMPARE(rig.sent(Command::ReadPage).size(), 1);
    QCOMPARE(rig.sent(Command::ReadPage)[0].param16(), 5);
    QVERIFY(rig.op.messages.isEmpty());
}

// `pageReads` counts the page reads of the failing call alone. An empty `message` means that the
// text is not compared, though exactly one message is still required.
void TestPageView::displayFailures_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("fault"); // 0 none, 1 serial unknown, 2 page read cut short
    QTest::addColumn<QString>("message");
    QTest::addColumn<DisplayResult>("result");
    QTest::addColumn<int>("pageReads");
    // Page 3 is never stored in this test, so it is read successfully and found empty. That is a
    // result of its own, Empty, and not a failure.
    QTest::newRow("empty page") << "3" << 0 << "Пустая запись." << DisplayResult::Empty << 1;
    // The serial number is asked for before the page, so when the analyzer does not know that
    // command the page is not read at all.
    QTest::newRow("34 not known") << "5" << 1 << "Команда не опознана." << DisplayResult::Failed
                                  << 0;
    QTest::newRow("abc") << "abc" << 0 << DigitErrorText << DisplayResult::Failed << 0;
    QTest::newRow("page read cut") << "5" << 2 << "" << DisplayResult::Failed << 1;
}

void TestPageView::displayFailures() {
    QFETCH(QString, field);
    QFETCH(int, fault);
    QFETCH(QString, message);
    QFETCH(DisplayResult, result);
    QFETCH(int, pageReads);
    AnalyzerRig rig;
    rig.store(5, pageWith(4242, 6, 2));
    rig.store(7, pageWith(777, 6, 0));
    PageView v;
    // Page 7 is shown first so that the view has contents to lose. On a new view, a failed display
    // that wiped the panels could not be told from one that left them alone.
    QString shown = QStringLiteral("7");
    QCOMPARE(display(rig.ex, rig.op, shown, v), DisplayResult::Shown);
    const PageView before = v;
    // The faults are set after the first display; set earlier, they would make that one fail too.
    if (fault == 1) rig.emu.setForgottenCommands({Command::SerialNumber});
    if (fault == 2) rig.emu.faults().cutAfter = 20;
    QCOMPARE(display(rig.ex, rig.op, field, v), result);
    // The 1 is the read of page 7 above, since the list of requests is not cleared in between. For
    // the cut reply this gives 1 + 1 = 2, which also shows that the read is not repeated.
    QCOMPARE(rig.sent(Command::ReadPage).size(), 1 + pageReads);
    QCOMPARE(rig.op.messages.size(), 1);
    if (!message.isEmpty()) QCOMPARE(rig.op.messages[0].text, message);
    // The panels keep the page shown before: no byte of this read shows.
    QCOMPARE(v.number, before.number);
    QCOMPARE(v.shownPage, 7);
    QCOMPARE(v.elements[0].text, before.elements[0].text);
    QCOMPARE(rig.state.errors.lastError, 0);
}

// The search asks for the number of one page after another from page 0 and stops at the match, so
// a hit on page n costs n + 1 requests: page 7 takes 8. An absent number costs all 500.
void TestPageView::searches_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("found"); // -1: not found
    QTest::addColumn<int>("requests");
    QTest::newRow("page 0") << "100" << 0 << 1;
    QTest::newRow("page 7") << "777" << 7 << 8;
    QTest::newRow("last page") << "999" << 499 << 500;
    QTest::newRow("absent") << "555" << -1 << 500;
}

void TestPageView::searches() {
    QFETCH(QString, number);
    QFETCH(int, found);
    QFETCH(int, requests);
    AnalyzerRig rig;
    rig.store(0, pageWith(100, 6, 0));
    rig.store(7, pageWith(777, 6, 0));
    rig.store(499, pageWith(999, 6, 0));
    rig.ex.setOldProtocol(true); // page by page
    // Answers the input box that searchById opens. Entries are taken in order, one per search.
    rig.op.inputs = {number};
    PageView v;
    QString field = QStringLiteral("3");
    QCOMPARE(searchById(rig.ex, rig.op, field, v).value_or(-1), found);
    QCOMPARE(rig.sent(Command::PageId).size(), requests);
    // The progress bar is put back to its start whether or not the number was found.
    QCOMPARE(rig.op.progressSteps.last(), qMakePair(0, 499));
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Поиск индикатора в анализаторе ...")));
    // The last status names the last page checked: the page of the hit, or 499 after a search
    // without result.
    QCOMPARE(rig.op.lastStatus(),
             QStringLiteral("Проверена запись: ") + QString::number(found < 0 ? 499 : found));
    // A hit moves the field to the page and shows it; a miss leaves the field as the user had it.
    // The number 555 in the message can be fixed text because a single row is absent.
    if (found >= 0) {
        QCOMPARE(field, QString::number(found));
        QCOMPARE(v.number, QStringLiteral("Номер: ") + number);
        QCOMPARE(rig.op.texts().size(), 1); // the input box only
    } else {
        QCOMPARE(field, QStringLiteral("3"));
        QCOMPARE(rig.op.messages.last().text,
                 QStringLiteral("ДЗМ с указанным номером 555 в анализаторе не найден."));
    }
}

void TestPageView::searchFailure() {
    AnalyzerRig rig;
    rig.store(9, pageWith(909, 6, 0));
    rig.ex.setOldProtocol(true); // page by page
    // Two entries for the two searches below: the first is a valid number whose search breaks off,
    // the second is not a number.
    rig.op.inputs = {QStringLiteral("909"), QStringLiteral("9x")};
    // Leaves the request for page 4 without an answer. The pages 0, 1, 2, 3 and 4 are asked for,
    // which makes the five requests expected below: the search ends there, without a retry and
    // without going on to page 9, where the indicator is.
    rig.drop = [](const AnalyzerEmulator::Request& r) {
        return r[0] == commandCode(Command::PageId) && r[2] == 4;
    };
    PageView v;
    QString field = QStringLiteral("3");
    // The result is an optional, so this tests for "no page" and would not mistake a hit on page 0
    // for a failure.
    QVERIFY(!searchById(rig.ex, rig.op, field, v));
    QCOMPARE(rig.sent(Command::PageId).size(), 5);
    QCOMPARE(rig.op.messages.last().kind, int(msg::Error));
    QCOMPARE(rig.state.errors.lastError, 0);
    // A number that is not one: error 20, the field back to 0, nothing asked.
    rig.requests.clear();
    QVERIFY(!searchById(rig.ex, rig.op, field, v));
    QCOMPARE(field, QStringLiteral("0"));
    QCOMPARE(rig.op.messages.last().text, DigitErrorText);
    QVERIFY(rig.sent(Command::PageId).isEmpty());
}

// An analyzer that does not know command 29 answers no page: the search
// stops at the first and says why, instead of reading 500 pages and calling
// the indicator absent.
void TestPageView::searchCommandNotRecognised() {
    AnalyzerRig rig;
    rig.emu.setForgottenCommands({Command::PageId});
    rig.store(7, pageWith(777, 6, 0));
    rig.ex.setOldProtocol(true); // page by page
    rig.op.inputs = {QStringLiteral("777")};
    PageView v;
    QString field = QStringLiteral("3");
    QVERIFY(!searchById(rig.ex, rig.op, field, v));
    QCOMPARE(rig.sent(Command::PageId).size(), 1);
    QVERIFY(rig.sent(Command::ReadPage).isEmpty());
    QCOMPARE(rig.op.messages.size(), 2); // the input box, then the reason
    QCOMPARE(rig.op.messages.last().text, QStringLiteral("Команда анализатором не опознана!"));
    QCOMPARE(rig.op.messages.last().kind, int(msg::Error));
    QCOMPARE(field, QStringLiteral("3"));
    // -1 marks a view that has not shown any page, so the failed search did not fill the panels.
    QCOMPARE(v.shownPage, -1);
    QCOMPARE(rig.op.progressSteps.last(), qMakePair(0, 499));
    QCOMPARE(rig.state.errors.lastError, 0);
}

// `commands` is the complete traffic of a delete in order. Both sets clear the page first and then
// ask for the version; with the new set the page is marked free afterwards, while the old set ends
// at the version.
void TestPageView::deletes_data() {
    QTest::addColumn<bool>("oldSet");
    QTest::addColumn<bool>("stepped"); // "+1" after reading page 5
    QTest::addColumn<QList<Command>>("commands");
    QTest::addColumn<QString>("which");
    const QList<Command> newSet = {Command::ClearPage, Command::Version, Command::BeforeMarkFree,
                                   Command::MarkPage};
    QTest::newRow("new set, page shown")
        << false << false << newSet << "Страница 5, индикатор №4242.";
    QTest::newRow("old set, page shown")
        << true << false << QList<Command>{Command::ClearPage, Command::Version}
        << "Страница 5, индикатор №4242.";
    // After the step the field says 6 while the panels still hold page 5. The question then names
    // the page alone, since the number on view belongs to another indicator.
    QTest::newRow("new set, after +1") << false << true << newSet << "Страница 6.";
}

void TestPageView::deletes() {
    QFETCH(bool, oldSet);
    QFETCH(bool, stepped);
    QFETCH(QList<Command>, commands);
    QFETCH(QString, which);
    AnalyzerRig rig;
    rig.emu.setOldCommandSet(oldSet);
    rig.store(5, pageWith(4242, 6, 2));
    rig.store(6, pageWith(6666, 6, 0));
    PageView v;
    QString field = QStringLiteral("5");
    QCOMPARE(display(rig.ex, rig.op, field, v), DisplayResult::Shown);
    if (stepped) nextPage(rig.ex, rig.op, field);
    // Drops the traffic of the display, so that commands() below lists what the delete itself
    // sent.
    rig.requests.clear();
    rig.op.answers = {msg::ResYes};
    QVERIFY(deletePage(rig.ex, rig.op, field, v));
    QCOMPARE(rig.op.messages.last().text, DeleteQuestion + which);
    QCOMPARE(rig.op.messages.last().kind, int(msg::Warning));
    // The focus is on "No", so confirming the box without reading it does not delete anything.
    QVERIFY(rig.op.messages.last().buttons & msg::FocusOnNo);
    QCOMPARE(rig.commands(), commands);
    // The page in the field decides what is deleted, not the page on view. Both 5 and 6 are
    // stored, so clearing the wrong one would show up in the second check.
    const int page = stepped ? 6 : 5;
    QCOMPARE(rig.sent(Command::ClearPage)[0].param16(), page);
    QVERIFY(rig.emu.page(page).isFree());
    QVERIFY(!rig.emu.page(stepped ? 5 : 6).isFree());
    if (!oldSet) {
        QCOMPARE(rig.sent(Command::MarkPage)[0].param16(), page);
        // Byte 3 of the mark request carries the flag: 0 means free, and the emulator's flag for
        // the page is then down as well.
        QCOMPARE(rig.sent(Command::MarkPage)[0].bytes[3], uint8_t(0));
        QVERIFY(!rig.emu.pageFlag(page));
    }
    // The panels still show what was read.
    QCOMPARE(v.number, QStringLiteral("Номер: 4242"));
}

// A page the analyzer did not clear keeps its indicator, so it is not marked
// free (which would hide it from every download) and the delete fails with
// the clearing's own message, with either command set.
void TestPageView::deleteNotDone_data() {
    QTest::addColumn<bool>("oldSet");
    QTest::addColumn<bool>("stuck"); // else: command 14 not recognised
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("error");
    const QString notRecognised = QStringLiteral("Команда анализатором не опознана!");
    const QString notCleared = QStringLiteral("Страница 43 не очищена. Ошибка!");
    QTest::newRow("new set, not cleared") << false << true << 43 << notCleared;
    QTest::newRow("old set, not cleared") << true << true << 43 << notCleared;
    // Page 0 has a message text of its own, which does not contain the page number.
    QTest::newRow("new set, page 0 not cleared")
        << false << true << 0 << QStringLiteral("Нулевая страница не очищена. Ошибка!");
    QTest::newRow("new set, 14 not recognised") << false << false << 43 << notRecognised;
    QTest::newRow("old set, 14 not recognised") << true << false << 43 << notRecognised;
}

void TestPageView::deleteNotDone() {
    QFETCH(bool, oldSet);
    QFETCH(bool, stuck);
    QFETCH(int, page);
    QFETCH(QString, error);
    AnalyzerRig rig;
    rig.emu.setOldCommandSet(oldSet);
    // Two different ways for the clearing to fail: either the page keeps its contents although the
    // command is known, or the command itself is not recognised. The messages differ, but the
    // outcome for the memory is the same.
    if (stuck)
        rig.emu.faults().stuckPage = page;
    else
        rig.emu.setForgottenCommands({Command::ClearPage});
    rig.store(page, pageWith(4242, 6, 2));
    // A copy of the whole memory, so the comparison below also catches a change to some other
    // page.
    const QByteArray before = rig.emu.memory();
    PageView v;
    QString field = QString::number(page);
    QCOMPARE(display(rig.ex, rig.op, field, v), DisplayResult::Shown);
    rig.requests.clear();
    rig.op.answers = {msg::ResYes};
    QVERIFY(!deletePage(rig.ex, rig.op, field, v));
    // Nothing follows the failed clearing, not even the question for the version, so there is no
    // path on which the page could still be marked.
    QCOMPARE(rig.commands(), QList<Command>{Command::ClearPage});
    QCOMPARE(rig.op.messages.last().text, error);
    QCOMPARE(rig.op.messages.last().kind, int(msg::Error));
    QCOMPARE(rig.state.errors.lastError, 0);
    // The indicator is where it was, and still flagged used.
    QCOMPARE(rig.emu.memory(), before);
    QCOMPARE(rig.emu.page(page).id(), 4242u);
    QVERIFY(rig.emu.pageFlag(page));
    QCOMPARE(v.number, QStringLiteral("Номер: 4242"));
}

// Nothing is displayed beforehand and deletePage is called without its last argument. In that form
// it does not read the page to find a number, so the question names page 5 alone and no request is
// sent.
void TestPageView::deleteDeclined() {
    AnalyzerRig rig;
    rig.store(5, pageWith(4242, 6, 2));
    PageView v;
    QString field = QStringLiteral("5");
    rig.op.answers = {msg::ResNo};
    QVERIFY(!deletePage(rig.ex, rig.op, field, v));
    QCOMPARE(rig.op.messages.last().text, DeleteQuestion + QStringLiteral("Страница 5."));
    QVERIFY(rig.requests.isEmpty());
    QVERIFY(!rig.emu.page(5).isFree());
    // A page number that is not one is refused before the question.
    field = QStringLiteral("500");
    QVERIFY(!deletePage(rig.ex, rig.op, field, v));
    QCOMPARE(rig.op.messages.last().text, RangeErrorText);
    QCOMPARE(field, QStringLiteral("0"));
}

// The window's delete names the indicator on the page of the field, read
// for the question when another page (or none) is shown; the page shown is
// not read again.
void TestPageView::deleteReadsTheFieldsPage_data() {
    // `pageReads` counts the reads made for the question alone. It is 0 just when the field names
    // the page already on view, whose number the view still holds.
    QTest::addColumn<bool>("shown"); // page 5 read before
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("pageReads");
    QTest::addColumn<QString>("which");
    QTest::newRow("page shown") << true << "5" << 0 << "Страница 5, индикатор №4242.";
    QTest::newRow("after +1") << true << "6" << 1 << "Страница 6, индикатор №6666.";
    QTest::newRow("nothing shown") << false << "5" << 1 << "Страница 5, индикатор №4242.";
    // Page 7 is not stored, so the read finds it empty. The question is put all the same, with
    // "пустая запись" in place of a number.
    QTest::newRow("empty page") << true << "7" << 1 << "Страница 7, пустая запись.";
}

void TestPageView::deleteReadsTheFieldsPage() {
    QFETCH(bool, shown);
    QFETCH(QString, field);
    QFETCH(int, pageReads);
    QFETCH(QString, which);
    AnalyzerRig rig;
    rig.store(5, pageWith(4242, 6, 2));
    rig.store(6, pageWith(6666, 6, 0));
    PageView v;
    if (shown) {
        // A separate variable, because display needs the number of page 5 while `field` already
        // holds the page that is to be deleted.
        QString five = QStringLiteral("5");
        QCOMPARE(display(rig.ex, rig.op, five, v), DisplayResult::Shown);
    }
    rig.requests.clear();
    // The answer is "No" in every row: the question is what is tested here, and the pages have to
    // stay in place.
    rig.op.answers = {msg::ResNo};
    QVERIFY(!deletePage(rig.ex, rig.op, field, v, NameIndicator::ReadFirst));
    QCOMPARE(rig.op.messages.last().text, DeleteQuestion + which);
    QCOMPARE(rig.sent(Command::ReadPage).size(), pageReads);
    if (pageReads) QCOMPARE(rig.sent(Command::ReadPage)[0].param16(), field.toInt());
    QVERIFY(rig.sent(Command::ClearPage).isEmpty());
    QVERIFY(!rig.emu.page(5).isFree());
}

// Makes a main() with a QCoreApplication, so the test needs no display. The .moc file has to be
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPageView)
#include "tst_pageview.moc"
