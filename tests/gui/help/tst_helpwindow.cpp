// SPDX-License-Identifier: MIT
// The help viewer over a help folder of its own: a topic opens with its page
// and look, a refused or missing page leaves the window as it was and says
// why, the contents list opens its entries, a long title shows in the strip,
// "Закрыть" hides the window. A Markdown page shows rendered, its links open
// the topics of their pages. Hostile pages open or are refused at once, and
// nothing they name outside the help folder is opened: pictures elsewhere
// that would show if read, pipes that would block if opened. A picture goes
// to the build folder.

#include "help/helpwindow.h"
#include "kit/gradientbutton.h"
#include "scriptedoperator.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Several tests rest on this title being wider than the contents list: longTitleStrip checks that
// width first, and a shorter text would leave it no strip to look for.
const QString LongTitle =
    QStringLiteral("Окно графиков: глубина коррозии, относительный износ и скорость");

// One text as a Markdown page and as a plain page: a heading, a bold word
// and a link to another page of the folder.
const QByteArray MarkedPage = "# Разметка\n\nСмотрите **раздел** [Примечание](note.txt).\n";

// Creates missing parent folders first, then succeeds only if the write takes the whole of bytes.
// The result of mkpath is not needed, because the open fails when the folder is not there. Empty
// input succeeds too, since 0 bytes written equals a size of 0.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A help folder: four listed topics (one with a long title), one unlisted
// topic with its own look, a page leading out of the folder, a missing page.
struct HelpFolder {
    // Removes the folder with all its files when the HelpFolder is destroyed, so files that tests
    // add under it need no clean-up of their own.
    QTemporaryDir root;
    // Empty until make() has found the temporary folder valid.
    QString folder;

    // Builds the whole folder and returns false at the first file that cannot be written, since &&
    // stops there. Two pages are left out on purpose: none.txt, which stands for a missing page,
    // and hostile.md, which hostilePage writes anew for each of its rows.
    bool make() {
        if (!root.isValid()) return false;
        folder = root.filePath(QStringLiteral("help"));
        // The entries marked {1} are the ones the contents list shows, in this order: rows 0 to 4
        // are topics 0, 3, 4, 9 and 10. Tests use these row numbers directly, so adding or moving
        // a {1} entry shifts what they click on. Entries marked {0} open only by number or by a
        // link.
        const QByteArray index =
            "[0] <Главное окно> (main.txt) {1}\n"
            "[3] <" +
            LongTitle.toUtf8() +
            "> (graph.txt) {1}\n"
            "[4] <Примечание> (note.txt) {1}\n"
            "[7] <Карта памяти> (map.txt) {0} !1130? #Courier New$ &255* %14^ @0| ~true`\n"
            "[9] <Чужой файл> (../outside.txt) {1}\n"
            "[10] <Нет страницы> (none.txt) {1}\n"
            "[11] <Разметка> (mark.md) {0}\n"
            "[12] <Разметка текстом> (mark.txt) {0}\n"
            "[20] <Чужая страница> (hostile.md) {0}\n"
            "[21] <Шрифт вне пределов> (map.txt) {0} %-99999999999999^ @1| ~true`\n";
        // outside.txt goes beside the help folder, not into it. The file does exist, so topic 9 is
        // refused for where its page lies and not because the page is missing.
        return writeFile(QDir(folder).filePath(QStringLiteral("Corrodat.lhp")), index) &&
               writeFile(QDir(folder).filePath(QStringLiteral("main.txt")),
                         "Главное окно программы.\nМеню, таблица, строка состояния.\n") &&
               writeFile(QDir(folder).filePath(QStringLiteral("graph.txt")),
                         "Три графика выбранного индикатора.\n") &&
               writeFile(QDir(folder).filePath(QStringLiteral("note.txt")),
                         "Примечание к записи.\n") &&
               writeFile(QDir(folder).filePath(QStringLiteral("map.txt")),
                         "Карта 500 страниц памяти.\n") &&
               writeFile(QDir(folder).filePath(QStringLiteral("mark.md")), MarkedPage) &&
               writeFile(QDir(folder).filePath(QStringLiteral("mark.txt")), MarkedPage) &&
               writeFile(root.filePath(QStringLiteral("outside.txt")), "Чужой текст.\n");
    }
    // Looks the folder up again at each call instead of keeping a result, so missingIndex can
    // delete the index and then ask for a location that reflects it.
    help::HelpLocation location() const {
        return help::findHelpFolder(root.path(), QString(), QStringLiteral("Corrodat"));
    }
    // Reads the expected text straight from disk and gives an empty string if the file does not
    // open. It returns the raw bytes as text, so it suits plain pages only; a Markdown page shows
    // without its marks and is compared with a literal instead.
    QString page(const char* name) const {
        QFile f(QDir(folder).filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Hands the move to the widget directly, so the real cursor stays where it is and the handlers
// have already run when this returns. The position is in the widget's own coordinates; for the
// list and the page, callers pass the viewport, which is the widget that receives their mouse
// events.
void moveOver(QWidget* w, const QPoint& pos) {
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each data row, so tests
// are free to delete files, add files or move the window. A slot whose name ends in _data supplies
// the rows for the slot of the same name without that ending.
class TestHelpWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showTopic_data();
    void showTopic();
    void failedTopicKeepsPage();
    void defaultLookReturns();
    void contentsOpenEntries();
    void longTitleStrip();
    void missingIndex();
    void closeHides_data();
    void closeHides();
    void markedPage_data();
    void markedPage();
    void linkOpensTopic();
    void contentsFollowTheTopic_data();
    void contentsFollowTheTopic();
    void keysOpenTopics();
    void opensOverTheAskingWindow();
    void reopensWhereTheUserPutIt();
    void picture();
    void outOfRangeFontSize();
    void hostilePage_data();
    void hostilePage();

private:
    // Members are destroyed in reverse order of declaration, so the window goes before the
    // operator it was given, and the folder goes last. cleanup() keeps the same order.
    std::unique_ptr<HelpFolder> help_;
    std::unique_ptr<ScriptedOperator> op_;
    std::unique_ptr<HelpWindow> window_;
};

// A failed check here makes Qt Test skip the test function itself. The last check makes sure
// loading raised no message, so tests that look at messages start from an empty list.
void TestHelpWindow::init() {
    help_ = std::make_unique<HelpFolder>();
    QVERIFY(help_->make());
    op_ = std::make_unique<ScriptedOperator>();
    window_ = std::make_unique<HelpWindow>(QStringLiteral("Corrodat"), *op_);
    QVERIFY(window_->loadHelp(help_->location()));
    QVERIFY(op_->messages.isEmpty());
}

// The window was built with *op_ and shows pages from the folder, so it is taken down before both.
void TestHelpWindow::cleanup() {
    window_.reset();
    op_.reset();
    help_.reset();
}

// The three refusals differ in cause: topic 9 has a page name with a folder separator, topic 10
// names a file that was not written, and topic 200 has no entry at all. An empty page column is
// what tells showTopic to expect a refusal.
void TestHelpWindow::showTopic_data() {
    QTest::addColumn<int>("topic");
    QTest::addColumn<QByteArray>("page");   // the page shown; empty: none
    QTest::addColumn<QString>("lastPanel"); // words of the last status panel
    QTest::addColumn<QString>("status");    // words of the status line; empty: none

    QTest::newRow("listed topic") << 0 << QByteArray("main.txt") << QStringLiteral("FALSE")
                                  << QString();
    QTest::newRow("unlisted topic with its own look")
        << 7 << QByteArray("map.txt") << QStringLiteral("TRUE") << QString();
    QTest::newRow("page outside the folder")
        << 9 << QByteArray() << QStringLiteral("\"../outside.txt\"")
        << QStringLiteral("разделитель папок");
    QTest::newRow("missing page") << 10 << QByteArray() << QStringLiteral("не найдена")
                                  << QStringLiteral("\"none.txt\" не найдена");
    QTest::newRow("topic not in the index")
        << 200 << QByteArray() << QStringLiteral("нет страницы") << QStringLiteral("раздел 200");
}

// The window has not been shown yet, so a refused topic must leave it hidden, with topic -1 and no
// text.
void TestHelpWindow::showTopic() {
    QFETCH(int, topic);
    QFETCH(QByteArray, page);
    QFETCH(QString, lastPanel);
    QFETCH(QString, status);

    HelpWindow& w = *window_;
    QCOMPARE(w.windowTitle(), QStringLiteral("Справка Corrodat"));
    const bool opens = !page.isEmpty();
    QCOMPARE(w.showTopic(topic), opens);
    QCOMPARE(w.isVisible(), opens);
    QCOMPARE(w.currentTopic(), opens ? topic : -1);
    QCOMPARE(w.pageText(), opens ? help_->page(page.constData()) : QString());
    // Panel 4 has two uses: after a page opens it holds the topic's TRUE or FALSE word, after a
    // refusal it holds the same text as the status line.
    QVERIFY2(w.panelText(4).contains(lastPanel), qPrintable(w.panelText(4)));
    if (status.isEmpty()) {
        QVERIFY(op_->statuses.isEmpty());
    } else {
        // A refusal is told once, on the status line; the check at the end of the test makes sure
        // no message box came with it.
        QCOMPARE(op_->statuses.size(), 1);
        QVERIFY2(op_->lastStatus().contains(status), qPrintable(op_->lastStatus()));
        QCOMPARE(op_->lastStatus(), w.panelText(4));
    }
    // This word begins outside.txt, so finding it would mean the page outside the folder had been
    // read and shown.
    QVERIFY(!w.pageText().contains(QStringLiteral("Чужой")));
    QVERIFY(op_->messages.isEmpty());
}

// An open page stays when a later topic cannot open.
void TestHelpWindow::failedTopicKeepsPage() {
    HelpWindow& w = *window_;
    QVERIFY(w.showTopic(4));
    QVERIFY(!w.showTopic(9));
    QVERIFY(w.isVisible());
    QCOMPARE(w.currentTopic(), 4);
    QCOMPARE(w.pageText(), help_->page("note.txt"));
}

// A topic with its own look sets the font, colour and width; the next
// topic without it goes back to the default page font.
void TestHelpWindow::defaultLookReturns() {
    HelpWindow& w = *window_;
    // Taken before any topic opens, because the expected width below depends on it.
    const int startWidth = w.width();
    QVERIFY(w.showTopic(7));
    const QFont own = w.pageView()->font();
    QCOMPARE(own.family(), QStringLiteral("Courier New"));
    QCOMPARE(own.pointSize(), 14);
    QVERIFY(!own.bold());
    QCOMPARE(w.panelText(1), QStringLiteral("255"));
    QCOMPARE(w.panelText(2), QStringLiteral("Courier New"));
    QCOMPARE(w.panelText(3), QStringLiteral("14"));
    // The colour number keeps red in its lowest byte: 255 is red 255, green 0, blue 0. The default
    // 32768 is 128 * 256, which gives green 128.
    QCOMPARE(w.pageView()->palette().color(QPalette::Text), QColor(255, 0, 0));
    const int screenWidth = w.screen()->geometry().width();
    // The topic's look may widen the window but not narrow it, and the wanted 900 is cut to 10
    // less than the screen. On a screen 1920 wide, a start of 700 becomes 900 and a start of 1000
    // stays; on a screen 800 wide the wanted width is 790.
    QCOMPARE(w.width(), qMax(startWidth, qMin(900, screenWidth - 10)));

    QVERIFY(w.showTopic(0));
    const QFont plain = w.pageView()->font();
    QCOMPARE(plain.family(), QStringLiteral("Arial"));
    // The default font is sized in pixels and the topic's own in points. Qt returns -1 for the
    // unit a font was not set in, so each font has to be asked in its own unit.
    QCOMPARE(plain.pixelSize(), 16);
    QVERIFY(plain.bold());
    QCOMPARE(w.panelText(1), QStringLiteral("32768")); // green
    QCOMPARE(w.pageView()->palette().color(QPalette::Text), QColor(0, 128, 0));
    QCOMPARE(w.panelText(4), QStringLiteral("FALSE"));
}

void TestHelpWindow::contentsOpenEntries() {
    HelpWindow& w = *window_;
    QListWidget* list = w.contentsList();
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    // Topics 7, 11, 12, 20 and 21 must be absent here, as their index entries carry {0}.
    QCOMPARE(shown,
             (QStringList{QStringLiteral("Главное окно"), LongTitle, QStringLiteral("Примечание"),
                          QStringLiteral("Чужой файл"), QStringLiteral("Нет страницы")}));
    QVERIFY(w.showTopic(0));
    // The entry rectangles and clicks below need a window that is laid out and on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // visualItemRect answers in viewport coordinates, which is why the click goes to the viewport
    // and not to the list itself. Row 2 is topic 4.
    const QRect note = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, note.center());
    QCOMPARE(w.currentTopic(), 4);
    QCOMPARE(w.pageText(), help_->page("note.txt"));

    // The entry that leads outside does not open; the page stays.
    const QRect outside = list->visualItemRect(list->item(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, outside.center());
    QCOMPARE(w.currentTopic(), 4);
    QCOMPARE(w.pageText(), help_->page("note.txt"));
    QVERIFY(op_->lastStatus().contains(QStringLiteral("../outside.txt")));
}

void TestHelpWindow::longTitleStrip() {
    HelpWindow& w = *window_;
    QVERIFY(w.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QListWidget* list = w.contentsList();
    // A precondition of the rest of the test: the title must not fit. If a wider list or a smaller
    // font let it fit, the failure would show here and not as a strip that did not appear.
    QVERIFY(list->fontMetrics().horizontalAdvance(LongTitle) > list->viewport()->width());

    const QRect longEntry = list->visualItemRect(list->item(1));
    moveOver(list->viewport(), longEntry.center());
    QVERIFY(w.titleStrip()->isVisible());
    QCOMPARE(w.titleStrip()->text(), QStringLiteral("  ") + LongTitle + QStringLiteral("  "));
    // The mouse does not move the selection: it stays on the topic shown.
    QCOMPARE(list->currentRow(), 0);
    // The strip lies 30 pixels below the top of its entry and starts at the list's left edge. An
    // entry whose top is at 200 on the screen puts the strip at 230.
    const QPoint entryTop = list->viewport()->mapToGlobal(longEntry.topLeft());
    QCOMPARE(w.titleStrip()->geometry().top(), entryTop.y() + 30);
    QCOMPARE(w.titleStrip()->geometry().left(), list->mapToGlobal(QPoint(0, 0)).x());
    QVERIFY(w.titleStrip()->width() > list->width());

    // A press on the strip opens the entry under it.
    QTest::mouseClick(w.titleStrip(), Qt::LeftButton);
    // The strip was raised by row 1, which is topic 3. Opening it also hides the strip and moves
    // the selection.
    QCOMPARE(w.currentTopic(), 3);
    QCOMPARE(w.pageText(), help_->page("graph.txt"));
    QVERIFY(!w.titleStrip()->isVisible());
    QCOMPARE(list->currentRow(), 1);

    // A short title shows no strip; the page text and empty list space hide it.
    moveOver(list->viewport(), longEntry.center());
    // The strip is brought back before each of the three ways of hiding it; otherwise a strip that
    // was already hidden would pass the next check without proving anything.
    QVERIFY(w.titleStrip()->isVisible());
    moveOver(list->viewport(), list->visualItemRect(list->item(0)).center());
    QVERIFY(!w.titleStrip()->isVisible());
    QCOMPARE(list->currentRow(), 1);
    moveOver(list->viewport(), longEntry.center());
    QVERIFY(w.titleStrip()->isVisible());
    moveOver(w.pageView()->viewport(), QPoint(10, 10));
    QVERIFY(!w.titleStrip()->isVisible());
    moveOver(list->viewport(), longEntry.center());
    QVERIFY(w.titleStrip()->isVisible());
    // Five pixels below the last entry is empty list space, provided the entries do not fill the
    // whole viewport.
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    moveOver(list->viewport(), QPoint(5, last.bottom() + 5));
    QVERIFY(!w.titleStrip()->isVisible());
}

// Uses a window and an operator of its own, since window_ had already loaded the index in init().
// After the failed load the window must still answer calls: the list is empty, and showTopic
// returns false without showing anything.
void TestHelpWindow::missingIndex() {
    QVERIFY(QFile::remove(QDir(help_->folder).filePath(QStringLiteral("Corrodat.lhp"))));
    ScriptedOperator op;
    HelpWindow w(QStringLiteral("Corrodat"), op);
    QVERIFY(!w.loadHelp(help_->location()));
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages.at(0).text, QStringLiteral("Файл справки не найден!"));
    // QCOMPARE needs both sides to have one type, hence the casts to int.
    QCOMPARE(op.messages.at(0).kind, int(msg::Warning));
    QCOMPARE(op.messages.at(0).buttons, int(msg::Ok));
    QCOMPARE(w.contentsList()->count(), 0);
    QVERIFY(!w.showTopic(0));
    QVERIFY(!w.isVisible());
    QVERIFY(w.pageText().isEmpty());
}

void TestHelpWindow::closeHides_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Закрыть") << QStringLiteral("button");
    QTest::newRow("Escape in the page") << QStringLiteral("page");
    QTest::newRow("Escape in the contents") << QStringLiteral("contents");
}

// The button is clicked; the two other ways send Escape to the child widget that has the focus, so
// the key must work from inside the page and from inside the contents list.
void TestHelpWindow::closeHides() {
    QFETCH(QString, way);
    HelpWindow& w = *window_;
    QVERIFY(w.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.closeButton()->text(), QStringLiteral("Закрыть"));
    if (way == QLatin1String("button")) {
        QTest::mouseClick(w.closeButton(), Qt::LeftButton);
    } else {
        w.activateWindow();
        // The two pointer types have no common type for the conditional operator, so both are cast
        // to QWidget*.
        QWidget* target = way == QLatin1String("page")
                              ? static_cast<QWidget*>(w.findChild<QTextBrowser*>())
                              : static_cast<QWidget*>(w.findChild<QListWidget*>());
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
    }
    // Keeps processing events until the window is hidden or the default timeout passes, so a hide
    // that does not happen within the click or key press is accepted too.
    QTRY_VERIFY(!w.isVisible());
    // Shown again, it keeps its page.
    QVERIFY(w.showTopic(3));
    QVERIFY(w.isVisible());
    QCOMPARE(w.pageText(), help_->page("graph.txt"));
}

// Both topics hold the same bytes under different file endings, so the ending alone decides
// between them. The plain row expects every mark and the final newline to be shown as they are.
void TestHelpWindow::markedPage_data() {
    QTest::addColumn<int>("topic");
    QTest::addColumn<QString>("shown");    // the page as plain text
    QTest::addColumn<int>("headingLevel"); // of the first line; 0: none
    QTest::addColumn<bool>("boldWord");    // "раздел" drawn bolder than the text

    QTest::newRow("markdown page")
        << 11 << QStringLiteral("Разметка\nСмотрите раздел Примечание.") << 1 << true;
    QTest::newRow("plain page") << 12 << QString::fromUtf8(MarkedPage) << 0 << false;
}

void TestHelpWindow::markedPage() {
    QFETCH(int, topic);
    QFETCH(QString, shown);
    QFETCH(int, headingLevel);
    QFETCH(bool, boldWord);

    HelpWindow& w = *window_;
    // The weights compared are the characters' own, not the page font's.
    QVERIFY(w.showTopic(topic));
    QCOMPARE(w.currentTopic(), topic);
    QCOMPARE(w.pageText(), shown);
    QTextDocument* doc = w.pageView()->document();
    // A block that is not a heading has level 0, so the plain row also proves that "# " was not
    // taken as a mark.
    QCOMPARE(doc->firstBlock().blockFormat().headingLevel(), headingLevel);
    // find returns a cursor with the match selected and its position at the end, and charFormat
    // describes the character before that position. The weights compared are therefore those of
    // the last letter of each word.
    const QTextCursor word = doc->find(QStringLiteral("раздел"));
    QVERIFY(!word.isNull());
    QTextCursor plain = doc->find(QStringLiteral("Смотрите"));
    QVERIFY(!plain.isNull());
    const bool bolder = word.charFormat().fontWeight() > plain.charFormat().fontWeight();
    QCOMPARE(bolder, boldWord);
}

// A click on a link of a Markdown page opens the topic of the linked page.
void TestHelpWindow::linkOpensTopic() {
    HelpWindow& w = *window_;
    QVERIFY(w.showTopic(11));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Topic 11 shows the link by its text, while its target is kept in the character format
    // checked below.
    QTextCursor link = w.pageView()->document()->find(QStringLiteral("Примечание"));
    QVERIFY(!link.isNull());
    QVERIFY(link.charFormat().isAnchor());
    QCOMPARE(link.charFormat().anchorHref(), QStringLiteral("note.txt"));
    // The middle of the link's second character.
    link.setPosition(link.selectionStart() + 1);
    // cursorRect answers in viewport coordinates, the same that anchorAt and the click use. With
    // the edges of the character at x 100 and 110, the click lands at 105.
    const QRect left = w.pageView()->cursorRect(link);
    // The first setPosition dropped the selection, so position() is now one past the link's start,
    // and this moves the cursor past the second character.
    link.setPosition(link.position() + 1);
    const QRect right = w.pageView()->cursorRect(link);
    const QPoint at((left.x() + right.x()) / 2, left.center().y());
    // Makes sure the point is on the link before clicking, so that a failure after the click is
    // not just a miss.
    QCOMPARE(w.pageView()->anchorAt(at), QStringLiteral("note.txt"));
    QTest::mouseClick(w.pageView()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(w.currentTopic(), 4);
    QCOMPARE(w.pageText(), help_->page("note.txt"));
}

// Rows follow the {1} entries of the index, so topic 4 is row 2. Topic 7 is unlisted and must
// clear the selection. Topic 9 is refused, so the selection stays on row 1, the topic 3 that the
// test opened first.
void TestHelpWindow::contentsFollowTheTopic_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("topic");
    QTest::addColumn<int>("row"); // -1: no entry selected
    QTest::newRow("a window's Справка") << QStringLiteral("show") << 4 << 2;
    QTest::newRow("an unlisted topic") << QStringLiteral("show") << 7 << -1;
    QTest::newRow("a link on the page") << QStringLiteral("link") << 4 << 2;
    QTest::newRow("a refused topic keeps the shown one") << QStringLiteral("show") << 9 << 1;
}

void TestHelpWindow::contentsFollowTheTopic() {
    // The selected entry is the topic shown, however it was opened, and the
    // mouse passing over the list does not move it.
    QFETCH(QString, way);
    QFETCH(int, topic);
    QFETCH(int, row);
    HelpWindow& w = *window_;
    QListWidget* list = w.contentsList();
    // Gives every data row the same start, topic 3 at row 1, so a selection that fails to move can
    // be told from one that is right.
    QVERIFY(w.showTopic(3));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    moveOver(list->viewport(), list->visualItemRect(list->item(4)).center());
    QCOMPARE(list->currentRow(), 1);
    if (way == QLatin1String("link")) {
        QVERIFY(w.showTopic(11));
        // Emits the signal the page view sends for a clicked link, so no point on the page has to
        // be worked out. Topic 11 is unlisted, so the selection has to come back from none to row
        // 2.
        w.pageView()->anchorClicked(QUrl(QStringLiteral("note.txt")));
    } else {
        // The result is not checked, because the row with topic 9 expects a refusal.
        w.showTopic(topic);
    }
    // Row 1 marks the refused case, where the topic shown stays 3 instead of becoming the 9 that
    // was asked for.
    QCOMPARE(w.currentTopic(), row == 1 ? 3 : topic);
    QCOMPARE(list->currentRow(), row);
    QCOMPARE(list->selectedItems().size(), row < 0 ? 0 : 1);
    moveOver(list->viewport(), list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->currentRow(), row);
}

void TestHelpWindow::keysOpenTopics() {
    // In the contents list the arrows open each topic they reach; Return
    // opens the selected entry.
    HelpWindow& w = *window_;
    QListWidget* list = w.contentsList();
    QVERIFY(w.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Key events need the focus in the list, and a widget gets the focus only in an active window.
    w.activateWindow();
    list->setFocus();
    // showTopic(0) left row 0 selected, so Down reaches row 1 (topic 3), Down again row 2 (topic
    // 4), and Up goes back to topic 3.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(w.currentTopic(), 3);
    QCOMPARE(w.pageText(), help_->page("graph.txt"));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(w.currentTopic(), 4);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(w.currentTopic(), 3);
    QCOMPARE(list->currentRow(), 1);
    // An entry selected without being opened (none of the above does that)
    // opens with Return.
    {
        // With the list's signals held back, row 0 becomes current without the window hearing of
        // it. The blocker ends with this block, before Return is sent; otherwise the key would go
        // unheard as well.
        const QSignalBlocker quiet(list);
        list->setCurrentRow(0);
    }
    // Confirms that selecting the row opened nothing, so topic 0 below can only come from Return.
    QCOMPARE(w.currentTopic(), 3);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w.currentTopic(), 0);
    QCOMPARE(w.pageText(), help_->page("main.txt"));
    QVERIFY(w.isVisible()); // Return does not reach a default button
}

void TestHelpWindow::opensOverTheAskingWindow() {
    // Opened from a window, the viewer is centred over it, wholly on its
    // screen; from another window, over that one.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget asking;
    asking.setWindowTitle(QStringLiteral("Окно"));
    asking.resize(300, 200);
    // Puts the window 40 right and 30 below the middle of the screen, so a viewer centred on the
    // screen instead of on this window would be found out.
    asking.move(area.center() - QPoint(150, 100) + QPoint(40, 30));
    asking.show();
    QVERIFY(QTest::qWaitForWindowExposed(&asking));
    // The viewer is not told which window asks for it, so this one must be the active window
    // before showTopic is called.
    asking.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&asking));
    HelpWindow& w = *window_;
    QVERIFY(w.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint centre = asking.frameGeometry().center();
    QRect expected = w.frameGeometry();
    expected.moveCenter(centre);
    // Pulls the expected place back when centring would pass the right edge. On an area 1280 wide,
    // a viewer 1220 wide may start at 60 at most, so a centred left edge of 69 becomes 60. The + 1
    // is needed because QRect::right() is the last pixel inside.
    expected.moveLeft(qMin(expected.left(), area.right() + 1 - expected.width()));
    // Two pixels of difference are allowed for the rounding of centres and frames.
    QVERIFY2((w.frameGeometry().center() - expected.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2 %3x%4 over %5,%6")
                            .arg(w.frameGeometry().x())
                            .arg(w.frameGeometry().y())
                            .arg(w.frameGeometry().width())
                            .arg(w.frameGeometry().height())
                            .arg(centre.x())
                            .arg(centre.y())));
    QVERIFY(area.contains(w.frameGeometry()));

    // Near the screen's corner: still wholly on the screen.
    w.hide();
    asking.move(area.right() - asking.frameGeometry().width(),
                area.bottom() - asking.frameGeometry().height());
    asking.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&asking));
    QVERIFY(w.showTopic(4));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY2(area.contains(w.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2").arg(w.x()).arg(w.y())));
    // Touching the right or bottom edge shows that the viewer was moved only as far as needed, and
    // not to some other place that happens to fit.
    QVERIFY(w.frameGeometry().right() == area.right() ||
            w.frameGeometry().bottom() == area.bottom());
}

void TestHelpWindow::reopensWhereTheUserPutIt() {
    // Moved by the user, the viewer opens there next time, while that place
    // is on the screen; put off the screen, it opens over its window again.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget asking;
    asking.resize(300, 200);
    asking.move(area.topLeft() + QPoint(250, 200));
    asking.show();
    QVERIFY(QTest::qWaitForWindowExposed(&asking));
    asking.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&asking));
    HelpWindow& w = *window_;
    QVERIFY(w.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Kept for the last step, which expects the viewer back at this very point; the asking window
    // must not move in the meantime.
    const QPoint centred = w.pos();
    // Away from the centred place in both directions, so a viewer that was simply centred again
    // would fail the comparison.
    const QPoint put = centred + QPoint(10, 40);
    w.move(put);
    // Lets the pending move events reach the window before it is closed.
    QCoreApplication::processEvents();
    QTest::mouseClick(w.closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!w.isVisible());
    // Closing the viewer need not give the focus back to this window, so it is made active again
    // before each new opening.
    asking.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&asking));
    QVERIFY(w.showTopic(3));
    QCOMPARE(w.pos(), put);
    // Shown again while open: it stays where it is.
    QVERIFY(w.showTopic(4));
    QCOMPARE(w.pos(), put);

    // Put partly below the screen's bottom: it opens there, moved up just
    // enough to lie wholly on the screen.
    const QPoint low(put.x(), area.bottom() - 100);
    w.move(low);
    QCoreApplication::processEvents();
    w.hide();
    asking.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&asking));
    QVERIFY(w.showTopic(4));
    QCOMPARE(w.pos().x(), put.x());
    QVERIFY2(area.contains(w.frameGeometry()), qPrintable(QString::number(w.y())));
    // Upper limit on the correction: the frame may end at most 4 pixels above the bottom edge.
    // With a bottom edge at 999, it must end at 995 or lower.
    QVERIFY(w.frameGeometry().bottom() >= area.bottom() - 4);

    // Both corners lie 200 pixels past the screen, so no part of the window is visible and the
    // place is given up for the centred one.
    w.move(area.right() + 200, area.bottom() + 200);
    QCoreApplication::processEvents();
    w.hide();
    asking.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&asking));
    QVERIFY(w.showTopic(0));
    QCOMPARE(w.pos(), centred);
}

void TestHelpWindow::picture() {
    HelpWindow& w = *window_;
    QVERIFY(w.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Panel 0 shows the window's size as width:height, for example 900:600, and must follow the
    // size the window has now.
    QCOMPARE(w.panelText(0),
             QString::number(w.width()) + QLatin1Char(':') + QString::number(w.height()));
    const QImage img = w.grab().toImage();
    // grab() counts device pixels and size() does not, so the two agree at a device pixel ratio of
    // 1.
    QCOMPARE(img.size(), w.size());
    // The macro has to be a string literal given by the build, since QStringLiteral takes nothing
    // else.
    const QString dir = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(img.save(dir + QStringLiteral("/help-window.png")));
}

// A font size beyond any font is a bad field of the index: the topic opens
// in the default size, and Qt is never asked for a size it refuses.
void TestHelpWindow::outOfRangeFontSize() {
    HelpWindow& w = *window_;
    // Set before the topic opens: from here on, a warning that mentions QFont fails the test, even
    // if the font ends up right.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QFont")));
    QVERIFY(w.showTopic(21));
    const QFont f = w.pageView()->font();
    // The same default size that topic 0 has in defaultLookReturns; the bad field gives neither a
    // clamped size nor a refused topic.
    QCOMPARE(f.pixelSize(), 16);
    QCOMPARE(w.panelText(3), QStringLiteral("16"));
    QVERIFY(f.bold());
}

namespace {

// pictureColourPixels looks for exactly this colour, so nothing else on a test page may be drawn
// in it.
const QColor PictureColour(0x21, 0x97, 0xD3);

// One byte per pixel with a single-entry colour table keeps the 5000 by 5000 picture at about 25
// MB in memory instead of 100. A single colour also packs into a small file, so wide.png tests the
// limit on sides and not the one on file size. PNG is lossless, so the colour survives exactly.
[[maybe_unused]] QByteArray picturePng(int width, int height) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable({PictureColour.rgb()});
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

#ifdef Q_OS_UNIX
// Pipes no page may open. Each is offered to a writer that does not block:
// that succeeds only while someone has the pipe open for reading, which is
// then recorded, and the reader is fed a picture so that it does not hang.
class PipeWatch {
public:
    // The pipe names are stored before the thread starts and only read afterwards, so they need no
    // lock. The thread holds its own copy of feed.
    PipeWatch(const QStringList& pipes, const QByteArray& feed) {
        for (const QString& p : pipes)
            pipes_.push_back(QFile::encodeName(p).toStdString());
        thread_ = std::thread([this, feed] {
            while (!stop_) {
                for (const std::string& p : pipes_) {
                    // Opening a pipe for writing without blocking fails while nobody has it open
                    // for reading, so success is the proof that a reader is there.
                    const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd < 0) continue;
                    opened_ = true;
                    // A part of the picture is enough here; the data and the close that follows
                    // let a waiting reader come to an end, so the test fails with a message and
                    // does not hang.
                    const ssize_t written = ::write(fd, feed.constData(), size_t(feed.size()));
                    Q_UNUSED(written);
                    ::close(fd);
                }
                // Keeps the loop from using a whole processor, while a reader waiting in open is
                // still found within about one round.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // The flag must be set before join, or the loop would not end. The join itself is required,
    // since destroying a running std::thread terminates the program.
    ~PipeWatch() {
        stop_ = true;
        thread_.join();
    }
    bool opened() const { return opened_; }

private:
    std::vector<std::string> pipes_;
    // Both flags are atomic because the test's thread and the watching thread share them without a
    // lock.
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    // Declared last, so the flags and names the thread uses are built before it.
    std::thread thread_;
};
#endif

// Gives unit times over; "> " repeated 17 times is 34 bytes. The space is reserved once, so the
// pages of several hundred KB do not grow step by step.
QByteArray repeated(const QByteArray& unit, int times) {
    QByteArray bytes;
    bytes.reserve(unit.size() * times);
    for (int i = 0; i < times; ++i)
        bytes += unit;
    return bytes;
}

// Counts exact matches only, so blended or smoothed pixels are left out.
[[maybe_unused]] int pictureColourPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == PictureColour) ++n;
    return n;
}

} // namespace

// @ROOT@ stands for the folder that holds the help folder; the working
// folder is @ROOT@/work.
void TestHelpWindow::hostilePage_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("refusal"); // words of the status line; empty: the page opens
    QTest::addColumn<bool>("pictureShown");

    // The row that gives the others their meaning: the same picture from inside the folder must
    // show, which proves that the pixel count would notice one from outside.
    QTest::newRow("picture in the help folder")
        << QByteArray("# П\n\n![z](inside.png)\n") << QString() << true;
    QTest::newRow("picture outside, by ..")
        << QByteArray("# П\n\n![z](../outside.png)\n") << QString() << false;
    QTest::newRow("picture outside, full path")
        << QByteArray("# П\n\n![z](@ROOT@/outside.png)\n") << QString() << false;
    // The root begins with a slash, so the address comes out with three slashes after "file:".
    QTest::newRow("picture outside, file URL")
        << QByteArray("# П\n\n![z](file://@ROOT@/outside.png)\n") << QString() << false;
    QTest::newRow("picture outside, escaped ..")
        << QByteArray("# П\n\n![z](%2E%2E%2Foutside.png)\n") << QString() << false;
    // The name itself is plain and lies in the folder; only the target of the link is outside, so
    // a check of the name alone would let it through.
    QTest::newRow("link in the folder to a picture outside")
        << QByteArray("# П\n\n![z](link.png)\n") << QString() << false;
    // A relative name opened as it stands would be looked up in the working folder, where this
    // file does exist.
    QTest::newRow("name found only in the working folder")
        << QByteArray("# П\n\n![z](work.png)\n") << QString() << false;
    QTest::newRow("pipe in the help folder")
        << QByteArray("# П\n\n![z](pipe.png)\n") << QString() << false;
    QTest::newRow("pipe outside") << QByteArray("# П\n\n![z](@ROOT@/pipe.png)\n") << QString()
                                  << false;
    QTest::newRow("pipe in the working folder")
        << QByteArray("# П\n\n![z](workpipe.png)\n") << QString() << false;
    QTest::newRow("/dev/zero") << QByteArray("# П\n\n![z](/dev/zero)\n") << QString() << false;
    QTest::newRow("/dev/urandom") << QByteArray("# П\n\n![z](/dev/urandom)\n") << QString()
                                  << false;
    QTest::newRow("/etc/passwd") << QByteArray("# П\n\n![z](/etc/passwd)\n") << QString() << false;
    QTest::newRow("text named as a picture")
        << QByteArray("# П\n\n![z](text.png)\n") << QString() << false;
    // big.png is a complete picture followed by 4 MB of zeros. Its size is what must stop it, as
    // its beginning reads like any other picture.
    QTest::newRow("picture file over 4 MB")
        << QByteArray("# П\n\n![z](big.png)\n") << QString() << false;
    QTest::newRow("picture of 5000 pixels a side")
        << QByteArray("# П\n\n![z](wide.png)\n") << QString() << false;

    // The text is 87 bytes, so 3100 of them make 269700, over the limit of 262144. It also has
    // 6200 lines, so the expected words require the size to be checked before the lines.
    QTest::newRow("Markdown over 256 KB")
        << repeated("Строка текста справки, набранная без разметки.\n\n", 3100)
        << QStringLiteral("страница разметки больше 256 КБ") << false;
    // 2 * 150 * 1024 is 307200 bytes on a single line. It is also far over the limit on runs, but
    // the size has to be named first.
    QTest::newRow("300 KB of *a") << repeated("*a", 150 * 1024)
                                  << QStringLiteral("страница разметки больше 256 КБ") << false;
    // One line over the limit; the last row below has exactly 2000 lines and opens.
    QTest::newRow("2001 lines") << repeated("a\n", 2001) << QStringLiteral("больше 2000 строк")
                                << false;
    QTest::newRow("a list of 1001 items")
        << repeated("1. a\n", 1001) << QStringLiteral("больше 1000 пунктов списков") << false;
    // The items must be counted behind quote marks as well, not only at the start of a line.
    QTest::newRow("quoted lists of 1001 items")
        << repeated("> - a\n", 1001) << QStringLiteral("больше 1000 пунктов списков") << false;
    QTest::newRow("quotes 17 deep")
        << repeated("> ", 17) + "a\n"
        << QStringLiteral("больше 16 вложенных цитат и списков") << false;
    QTest::newRow("a paragraph of 2000 runs of emphasis")
        << repeated("*a", 2000) << QStringLiteral("в абзаце страницы больше 1000") << false;
    QTest::newRow("a paragraph of 2000 code spans")
        << repeated("`a", 2000) << QStringLiteral("в абзаце страницы больше 1000") << false;
    QTest::newRow("10000 links") << repeated("[a](b) ", 10000)
                                 << QStringLiteral("в абзаце страницы больше 1000") << false;
    // Each paragraph has 600 runs and passes the limit of 1000 by itself; 20 * 600 = 12000 exceeds
    // the limit for the whole page.
    QTest::newRow("paragraphs of 12000 runs")
        << repeated(repeated("*a", 600) + "\n\n", 20)
        << QStringLiteral("в странице больше 10000 абзацев") << false;
    // Each line has 33 bars, and with the heading and the rule there are 402 lines: 13266 bars,
    // well over 4000, in a page of only 402 lines.
    QTest::newRow("a table of 12800 empty cells")
        << "|" + repeated(" a |", 32) + "\n|" + repeated("---|", 32) + "\n" +
               repeated("|" + repeated("   |", 32) + "\n", 400)
        << QStringLiteral("больше 4000 знаков \"|\"") << false;
    QTest::newRow("101 pictures") << repeated("![z](inside.png)\n\n", 101)
                                  << QStringLiteral("больше 100 рисунков") << false;
    // Exactly at the limit: 1000 items open, where 1001 above are refused.
    QTest::newRow("a list of 1000 items opens") << repeated("- a\n", 1000) << QString() << false;
    // Each paragraph is 5 * 42 + 2 = 212 bytes, so the page has 212000 bytes, under the size
    // limit, and 2000 lines, exactly at the line limit.
    QTest::newRow("200 KB of plain paragraphs opens")
        << repeated(repeated("Строка текста справки. ", 5) + "\n\n", 1000) << QString() << false;
}

void TestHelpWindow::hostilePage() {
#ifndef Q_OS_UNIX
    QSKIP("named pipes and symbolic links around the page are POSIX");
#else
    QFETCH(QByteArray, page);
    QFETCH(QString, refusal);
    QFETCH(bool, pictureShown);

    const QString root = help_->root.path();
    const QString folder = help_->folder;
    const QString work = root + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(work));
    const QByteArray picture = picturePng(40, 40);
    QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("inside.png")), picture));
    QVERIFY(writeFile(root + QStringLiteral("/outside.png"), picture));
    QVERIFY(writeFile(work + QStringLiteral("/work.png"), picture));
    // QFile::link takes the target first and then the name of the link; on Unix it makes a
    // symbolic link.
    QVERIFY(QFile::link(root + QStringLiteral("/outside.png"),
                        QDir(folder).filePath(QStringLiteral("link.png"))));
    QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("text.png")), "это не рисунок\n"));
    QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("big.png")),
                      picture + QByteArray(4 * 1024 * 1024, '\0')));
    QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("wide.png")), picturePng(5000, 5000)));
    const QStringList pipes{QDir(folder).filePath(QStringLiteral("pipe.png")),
                            root + QStringLiteral("/pipe.png"),
                            work + QStringLiteral("/workpipe.png")};
    // mkfifo creates the pipe without opening it, so nothing blocks here.
    for (const QString& p : pipes)
        QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
    // page is this row's own copy, so the table keeps its placeholder. The root is known only now,
    // since each row gets a new temporary folder.
    page.replace("@ROOT@", QFile::encodeName(root));
    QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("hostile.md")), page));

    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    // A failed check returns from the function early, and the guard restores the working folder
    // then too. Without it, later tests would run in a folder that cleanup() has removed.
    auto back = qScopeGuard([&] { QDir::setCurrent(workingFolder); });

    HelpWindow& w = *window_;
    // Topic 0 is opened first, so that a refused page has something to leave in place, and so that
    // the window is laid out before the picture is taken.
    QVERIFY(w.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool opened = false;
    QImage shown;
    QElapsedTimer watchdog;
    {
        // The watch covers the drawing as well as the opening, because a picture may be read only
        // when the page is painted.
        PipeWatch watch(pipes, picture);
        watchdog.start();
        opened = w.showTopic(20);
        // A fixed format without transparency, so the colours can be compared pixel by pixel.
        shown = w.pageView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!watch.opened(), "a pipe was opened");
    }
    // A generous watchdog, not a measure of speed.
    QVERIFY2(watchdog.elapsed() < 20000, qPrintable(QString::number(watchdog.elapsed())));

    QCOMPARE(opened, refusal.isEmpty());
    if (opened) {
        QCOMPARE(w.currentTopic(), 20);
    } else {
        QCOMPARE(w.currentTopic(), 0); // the page shown before stays
        QCOMPARE(w.pageText(), help_->page("main.txt"));
        QVERIFY2(op_->lastStatus().contains(refusal), qPrintable(op_->lastStatus()));
        QVERIFY(op_->lastStatus().startsWith(QStringLiteral("Справка, раздел 20: страница ")));
        QCOMPARE(w.panelText(4), op_->lastStatus());
    }
    // The picture has 40 * 40 = 1600 pixels. A page that must show it needs at least that many in
    // its colour, and one that must not has to stay below.
    QCOMPARE(pictureColourPixels(shown) >= 40 * 40, pictureShown);

    // Every picture the page names is the picture itself or the missing
    // picture, never the bytes of some other file.
    QTextDocument* doc = w.pageView()->document();
    // Runs only for pages that opened; after a refusal the document still holds topic 0, which has
    // no pictures to check.
    for (QTextBlock b = doc->begin(); opened && b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QUrl url(f.toImageFormat().name());
            // Asks the document as its own drawing does, so this sees what would be painted,
            // including pictures below the visible part of the page.
            const QVariant r = doc->resource(QTextDocument::ImageResource, url);
            // A QImage is required because raw bytes here would mean that some file's contents had
            // reached the document.
            QCOMPARE(r.userType(), int(QMetaType::QImage));
            const QImage image = r.value<QImage>();
            if (pictureShown)
                QCOMPARE(image.size(), QSize(40, 40));
            else
                QCOMPARE(image, HelpPageView::missingPicture());
        }
    }
#endif
}

// Supplies a main() that creates a QApplication, which the widgets need. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
