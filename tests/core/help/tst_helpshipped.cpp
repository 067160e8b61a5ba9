// SPDX-License-Identifier: MIT
// The help shipped with the program: its index reads whole, every topic it
// names has its page, every topic a window's "Справка" opens is there with a
// page that has a title line, and the build puts the same folder beside the
// program, where the program looks first.

#include "help/helpbook.h"
#include "help/helpindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

const QString BaseName = QStringLiteral("Corrodat");

QString sourceHelpFolder() {
    return QStringLiteral(CORRODAT_SOURCE_HELP_DIR);
}

QString sourceIndexFile() {
    return QDir(sourceHelpFolder()).filePath(BaseName + QStringLiteral(".lhp"));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestHelpShipped : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void wholeIndex();
    void openedTopics_data();
    void openedTopics();
    void besideProgram();

private:
    help::HelpBook book_;
};

void TestHelpShipped::initTestCase() {
    QString warning;
    QVERIFY2(book_.loadIndexFile(sourceHelpFolder(), sourceIndexFile(), &warning),
             qPrintable(warning));
}

// No line of the index is skipped, and every topic it defines has a title
// and a page that may be read from the folder.
void TestHelpShipped::wholeIndex() {
    const help::HelpIndex& index = book_.index();
    QStringList skipped;
    for (const help::SkippedLine& s : index.skipped)
        skipped << QString::number(s.lineNumber) + QStringLiteral(": ") + s.reason;
    QVERIFY2(skipped.isEmpty(), qPrintable(skipped.join(QLatin1Char('\n'))));
    QVERIFY(!index.listTopics.isEmpty());

    QStringList problems;
    for (int topic = 0; topic < help::TopicCount; ++topic) {
        const help::HelpTopic& t = index.topics[size_t(topic)];
        if (t.title.isEmpty() && t.page.isEmpty()) continue;
        if (t.title.isEmpty()) problems << QStringLiteral("%1: no title").arg(topic);
        const help::PageCheck check = help::checkPageName(sourceHelpFolder(), t.page);
        if (!check.ok()) problems << QStringLiteral("%1: %2").arg(topic).arg(check.problem);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestHelpShipped::openedTopics_data() {
    QTest::addColumn<int>("topic");
    QTest::newRow("main window, F1, load menu") << 0;
    QTest::newRow("graph window") << 3;
    QTest::newRow("note editor") << 4;
    QTest::newRow("memory map") << 8;
    QTest::newRow("indicator page") << 10;
    QTest::newRow("record menu") << 12;
    QTest::newRow("colours") << 13;
    QTest::newRow("re-initialisation") << 16;
    QTest::newRow("servicing device") << 17;
    QTest::newRow("programming") << 18;
}

void TestHelpShipped::openedTopics() {
    QFETCH(int, topic);
    const help::TopicPage page = book_.open(topic);
    QVERIFY2(page.opened, qPrintable(page.status));
    QVERIFY(page.status.isEmpty());
    QVERIFY(!page.topicFields.title.isEmpty());
    QVERIFY(page.topicFields.page.endsWith(QLatin1String(".md")));
    QVERIFY(QFileInfo(QDir(sourceHelpFolder()).filePath(page.topicFields.page)).isFile());
    QCOMPARE(page.text.toUtf8(), readAll(QDir(sourceHelpFolder()).filePath(page.topicFields.page)));
    // A title line first, then text of its own.
    const QStringList lines = page.text.split(QLatin1Char('\n'));
    QVERIFY2(lines.first().startsWith(QLatin1String("# ")) && lines.first().size() > 2,
             qPrintable(lines.first()));
    QVERIFY(!page.text.mid(lines.first().size()).trimmed().isEmpty());
}

// The build copies the folder beside the program, file for file, and the
// program's own search finds it there first.
void TestHelpShipped::besideProgram() {
    const QString programDir = QFileInfo(QStringLiteral(CORRODAT_APP)).absolutePath();
    const help::HelpLocation location = help::findHelpFolder(programDir, QString(), BaseName);
    QVERIFY(location.found);
    QCOMPARE(location.folder, QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("help"))));

    const QDir source(sourceHelpFolder());
    const QStringList names = source.entryList(QDir::Files, QDir::Name);
    QVERIFY(names.contains(BaseName + QStringLiteral(".lhp")));
    QCOMPARE(QDir(location.folder).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names)
        QVERIFY2(readAll(QDir(location.folder).filePath(name)) == readAll(source.filePath(name)),
                 qPrintable(name));
}

QTEST_MAIN(TestHelpShipped)
#include "tst_helpshipped.moc"
