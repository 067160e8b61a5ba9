// The help viewer over a help folder of its own: a topic opens with its page
// and look, a refused or missing page leaves the window as it was and says
// why, the contents list opens its entries, a long title shows in the strip,
// "Закрыть" hides the window. A Markdown page shows rendered, its links open
// the topics of their pages. A picture goes to the build folder.

#include "help/helpwindow.h"
#include "kit/gradientbutton.h"
#include "scriptedoperator.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

const QString kLongTitle =
    QStringLiteral("Окно графиков: глубина коррозии, относительный износ и скорость");

// One text as a Markdown page and as a plain page: a heading, a bold word
// and a link to another page of the folder.
const QByteArray kMarkedPage = "# Разметка\n\nСмотрите **раздел** [Примечание](note.txt).\n";

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A help folder: four listed topics (one with a long title), one unlisted
// topic with its own look, a page leading out of the folder, a missing page.
struct HelpFolder {
    QTemporaryDir root;
    QString folder;

    bool make() {
        if (!root.isValid()) return false;
        folder = root.filePath(QStringLiteral("help"));
        const QByteArray index =
            "[0] <Главное окно> (main.txt) {1}\n"
            "[3] <" +
            kLongTitle.toUtf8() +
            "> (graph.txt) {1}\n"
            "[4] <Примечание> (note.txt) {1}\n"
            "[7] <Карта памяти> (map.txt) {0} !1130? #Courier New$ &255* %14^ @0| ~true`\n"
            "[9] <Чужой файл> (../outside.txt) {1}\n"
            "[10] <Нет страницы> (none.txt) {1}\n"
            "[11] <Разметка> (mark.md) {0}\n"
            "[12] <Разметка текстом> (mark.txt) {0}\n";
        return writeFile(QDir(folder).filePath(QStringLiteral("Corrodat.lhp")), index) &&
               writeFile(QDir(folder).filePath(QStringLiteral("main.txt")),
                         "Главное окно программы.\nМеню, таблица, строка состояния.\n") &&
               writeFile(QDir(folder).filePath(QStringLiteral("graph.txt")),
                         "Три графика выбранного индикатора.\n") &&
               writeFile(QDir(folder).filePath(QStringLiteral("note.txt")),
                         "Примечание к записи.\n") &&
               writeFile(QDir(folder).filePath(QStringLiteral("map.txt")),
                         "Карта 500 страниц памяти.\n") &&
               writeFile(QDir(folder).filePath(QStringLiteral("mark.md")), kMarkedPage) &&
               writeFile(QDir(folder).filePath(QStringLiteral("mark.txt")), kMarkedPage) &&
               writeFile(root.filePath(QStringLiteral("outside.txt")), "Чужой текст.\n");
    }
    help::HelpLocation location() const {
        return help::findHelpFolder(root.path(), QString(), QStringLiteral("Corrodat"));
    }
    QString page(const char* name) const {
        QFile f(QDir(folder).filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

void moveOver(QWidget* w, const QPoint& pos) {
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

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
    void picture();

private:
    std::unique_ptr<HelpFolder> help_;
    std::unique_ptr<ScriptedOperator> op_;
    std::unique_ptr<HelpWindow> window_;
};

void TestHelpWindow::init() {
    help_ = std::make_unique<HelpFolder>();
    QVERIFY(help_->make());
    op_ = std::make_unique<ScriptedOperator>();
    window_ = std::make_unique<HelpWindow>(QStringLiteral("Corrodat"), *op_);
    QVERIFY(window_->loadHelp(help_->location()));
    QVERIFY(op_->messages.isEmpty());
}

void TestHelpWindow::cleanup() {
    window_.reset();
    op_.reset();
    help_.reset();
}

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
    QVERIFY2(w.panelText(4).contains(lastPanel), qPrintable(w.panelText(4)));
    if (status.isEmpty()) {
        QVERIFY(op_->statuses.isEmpty());
    } else {
        QCOMPARE(op_->statuses.size(), 1);
        QVERIFY2(op_->lastStatus().contains(status), qPrintable(op_->lastStatus()));
        QCOMPARE(op_->lastStatus(), w.panelText(4));
    }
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
    const int startWidth = w.width();
    QVERIFY(w.showTopic(7));
    const QFont own = w.pageView()->font();
    QCOMPARE(own.family(), QStringLiteral("Courier New"));
    QCOMPARE(own.pointSize(), 14);
    QVERIFY(!own.bold());
    QCOMPARE(w.panelText(1), QStringLiteral("255"));
    QCOMPARE(w.panelText(2), QStringLiteral("Courier New"));
    QCOMPARE(w.panelText(3), QStringLiteral("14"));
    QCOMPARE(w.pageView()->palette().color(QPalette::Text), QColor(255, 0, 0));
    const int screenWidth = w.screen()->geometry().width();
    QCOMPARE(w.width(), qMax(startWidth, qMin(900, screenWidth - 10)));

    QVERIFY(w.showTopic(0));
    const QFont plain = w.pageView()->font();
    QCOMPARE(plain.family(), QStringLiteral("Arial"));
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
    QCOMPARE(shown,
             (QStringList{QStringLiteral("Главное окно"), kLongTitle, QStringLiteral("Примечание"),
                          QStringLiteral("Чужой файл"), QStringLiteral("Нет страницы")}));
    QVERIFY(w.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&w));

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
    QVERIFY(list->fontMetrics().horizontalAdvance(kLongTitle) > list->viewport()->width());

    const QRect longEntry = list->visualItemRect(list->item(1));
    moveOver(list->viewport(), longEntry.center());
    QVERIFY(w.titleStrip()->isVisible());
    QCOMPARE(w.titleStrip()->text(), QStringLiteral("  ") + kLongTitle + QStringLiteral("  "));
    QCOMPARE(list->currentRow(), 1);
    const QPoint entryTop = list->viewport()->mapToGlobal(longEntry.topLeft());
    QCOMPARE(w.titleStrip()->geometry().top(), entryTop.y() + 30);
    QCOMPARE(w.titleStrip()->geometry().left(), list->mapToGlobal(QPoint(0, 0)).x());
    QVERIFY(w.titleStrip()->width() > list->width());

    // A press on the strip opens the entry under it.
    QTest::mouseClick(w.titleStrip(), Qt::LeftButton);
    QCOMPARE(w.currentTopic(), 3);
    QCOMPARE(w.pageText(), help_->page("graph.txt"));
    QVERIFY(!w.titleStrip()->isVisible());

    // A short title shows no strip; the page text and empty list space hide it.
    moveOver(list->viewport(), longEntry.center());
    QVERIFY(w.titleStrip()->isVisible());
    moveOver(list->viewport(), list->visualItemRect(list->item(0)).center());
    QVERIFY(!w.titleStrip()->isVisible());
    QCOMPARE(list->currentRow(), 0);
    moveOver(list->viewport(), longEntry.center());
    QVERIFY(w.titleStrip()->isVisible());
    moveOver(w.pageView()->viewport(), QPoint(10, 10));
    QVERIFY(!w.titleStrip()->isVisible());
    moveOver(list->viewport(), longEntry.center());
    QVERIFY(w.titleStrip()->isVisible());
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    moveOver(list->viewport(), QPoint(5, last.bottom() + 5));
    QVERIFY(!w.titleStrip()->isVisible());
}

void TestHelpWindow::missingIndex() {
    QVERIFY(QFile::remove(QDir(help_->folder).filePath(QStringLiteral("Corrodat.lhp"))));
    ScriptedOperator op;
    HelpWindow w(QStringLiteral("Corrodat"), op);
    QVERIFY(!w.loadHelp(help_->location()));
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages.at(0).text, QStringLiteral("Файл справки не найден!"));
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
        QWidget* target = way == QLatin1String("page")
                              ? static_cast<QWidget*>(w.findChild<QTextBrowser*>())
                              : static_cast<QWidget*>(w.findChild<QListWidget*>());
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
    }
    QTRY_VERIFY(!w.isVisible());
    // Shown again, it keeps its page.
    QVERIFY(w.showTopic(3));
    QVERIFY(w.isVisible());
    QCOMPARE(w.pageText(), help_->page("graph.txt"));
}

void TestHelpWindow::markedPage_data() {
    QTest::addColumn<int>("topic");
    QTest::addColumn<QString>("shown");    // the page as plain text
    QTest::addColumn<int>("headingLevel"); // of the first line; 0: none
    QTest::addColumn<bool>("boldWord");    // "раздел" drawn bolder than the text

    QTest::newRow("markdown page")
        << 11 << QStringLiteral("Разметка\nСмотрите раздел Примечание.") << 1 << true;
    QTest::newRow("plain page") << 12 << QString::fromUtf8(kMarkedPage) << 0 << false;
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
    QCOMPARE(doc->firstBlock().blockFormat().headingLevel(), headingLevel);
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
    QTextCursor link = w.pageView()->document()->find(QStringLiteral("Примечание"));
    QVERIFY(!link.isNull());
    QVERIFY(link.charFormat().isAnchor());
    QCOMPARE(link.charFormat().anchorHref(), QStringLiteral("note.txt"));
    // The middle of the link's second character.
    link.setPosition(link.selectionStart() + 1);
    const QRect left = w.pageView()->cursorRect(link);
    link.setPosition(link.position() + 1);
    const QRect right = w.pageView()->cursorRect(link);
    const QPoint at((left.x() + right.x()) / 2, left.center().y());
    QCOMPARE(w.pageView()->anchorAt(at), QStringLiteral("note.txt"));
    QTest::mouseClick(w.pageView()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(w.currentTopic(), 4);
    QCOMPARE(w.pageText(), help_->page("note.txt"));
}

void TestHelpWindow::picture() {
    HelpWindow& w = *window_;
    QVERIFY(w.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.panelText(0),
             QString::number(w.width()) + QLatin1Char(':') + QString::number(w.height()));
    const QImage img = w.grab().toImage();
    QCOMPARE(img.size(), w.size());
    const QString dir = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(img.save(dir + QStringLiteral("/help-window.png")));
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
