// SPDX-License-Identifier: MIT
// The shipped help pages as the viewer shows them: every topic of the index
// opens rendered, with its title as a heading and no Markdown marks left in
// the text, and every link on a page leads to a page of the index, which a
// click opens. A picture of each page goes to the build folder.

#include "help/helpbook.h"
#include "help/helpwindow.h"
#include "scriptedoperator.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

#include <memory>

namespace {

const QString BaseName = QStringLiteral("Corrodat");

help::HelpLocation sourceHelp() {
    help::HelpLocation location;
    location.folder = QStringLiteral(CORRODAT_SOURCE_HELP_DIR);
    location.indexFile = QDir(location.folder).filePath(BaseName + QStringLiteral(".lhp"));
    location.found = true;
    location.searched = QStringList{location.folder};
    return location;
}

struct Link {
    QString href;
    int position = 0; // of the link's first character
};

// The middle of the character at `position`, in viewport coordinates.
QPoint characterCentre(QTextBrowser* view, int position) {
    QTextCursor c(view->document());
    c.setPosition(position);
    const QRect left = view->cursorRect(c);
    c.setPosition(position + 1);
    const QRect right = view->cursorRect(c);
    const int x = right.top() == left.top() ? (left.x() + right.x()) / 2 : left.x() + 2;
    return QPoint(x, left.center().y());
}

QList<Link> linksOf(const QTextDocument* doc) {
    QList<Link> links;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.charFormat().isAnchor())
                links.append({f.charFormat().anchorHref(), f.position()});
        }
    }
    return links;
}

} // namespace

class TestHelpPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pages_data();
    void pages();

private:
    ScriptedOperator op_;
    std::unique_ptr<HelpWindow> window_;
};

void TestHelpPages::initTestCase() {
    window_ = std::make_unique<HelpWindow>(BaseName, op_);
    QVERIFY(window_->loadHelp(sourceHelp()));
    QVERIFY(op_.messages.isEmpty());
}

void TestHelpPages::pages_data() {
    QTest::addColumn<int>("topic");
    const help::HelpIndex& index = window_->book().index();
    for (int topic : index.listTopics)
        QTest::newRow(qPrintable(index.topics[size_t(topic)].page)) << topic;
}

void TestHelpPages::pages() {
    QFETCH(int, topic);
    HelpWindow& w = *window_;
    QVERIFY2(w.showTopic(topic), qPrintable(op_.lastStatus()));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QTextDocument* doc = w.pageView()->document();

    // A title line first, shown as a heading without its mark.
    const QTextBlock first = doc->firstBlock();
    QCOMPARE(first.blockFormat().headingLevel(), 1);
    QVERIFY(!first.text().trimmed().isEmpty());
    QVERIFY(!first.text().startsWith(QLatin1Char('#')));
    // Headings, emphasis and table rows are drawn, not shown as marks.
    const QStringList lines = w.pageText().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QVERIFY2(!line.startsWith(QLatin1String("#")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("**")), qPrintable(line));
        QVERIFY2(!line.startsWith(QLatin1String("|")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("](")), qPrintable(line));
    }

    const help::HelpIndex& index = w.book().index();
    const QString dir = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(w.grab().toImage().save(dir + QStringLiteral("/help-") +
                                    QFileInfo(index.topics[size_t(topic)].page).completeBaseName() +
                                    QStringLiteral(".png")));

    // Every link names a page of the index, and a click on it opens it.
    const QList<Link> links = linksOf(doc);
    for (const Link& link : links) {
        int target = -1;
        for (int t = 0; t < help::TopicCount && target < 0; ++t)
            if (index.topics[size_t(t)].page == link.href) target = t;
        QVERIFY2(target >= 0, qPrintable(link.href));

        QVERIFY(w.showTopic(topic));
        QTextCursor at(w.pageView()->document());
        at.setPosition(link.position);
        w.pageView()->setTextCursor(at);
        w.pageView()->ensureCursorVisible();
        QCOMPARE(w.pageView()->anchorAt(characterCentre(w.pageView(), link.position)), link.href);
        op_.statuses.clear();
        QTest::mouseClick(w.pageView()->viewport(), Qt::LeftButton, {},
                          characterCentre(w.pageView(), link.position));
        QVERIFY2(w.currentTopic() == target, qPrintable(link.href + QStringLiteral(": ") +
                                                        op_.statuses.join(QLatin1Char(' '))));
    }
}

QTEST_MAIN(TestHelpPages)
#include "tst_helppages.moc"
