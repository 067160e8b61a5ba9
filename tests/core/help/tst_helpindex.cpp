// SPDX-License-Identifier: MIT
// The help index and the help folder: fields by their opening and closing
// characters, the contents list in topic order, the end of the index, the
// own-look flag; the index read as UTF-8 or windows-1251; the folder found
// beside the program, in the installed data folder or in the data folder;
// a page name from the index used only as a plain file inside the folder.

#include "help/helpbook.h"
#include "help/helpindex.h"
#include "pathshape_helper.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes the parent folders first, so callers can name a file in a folder that does not exist yet.
// A failed mkpath is not reported by itself; it shows up as a failed open. An existing file is
// truncated, and f closes on return, so the bytes are on disk before the caller reads them.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Repeats a unit n times, which lets a row sit exactly on a limit or one past it. With n of 0 the
// result is empty.
QByteArray times(const QByteArray& unit, int n) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes += unit;
    return bytes;
}

// 256 * 1024 + 1 = 262145 bytes, one past the size limit for Markdown pages. The page is one line
// of plain letters, so no limit on lines, list items, bars or nesting can be what refuses it.
QByteArray bigPage() {
    return QByteArray(256 * 1024 + 1, 'a');
}

} // namespace

// QtTest runs the slots in the order declared here. A slot with the _data suffix fills a table,
// and the slot of the same name without it then runs once per row; a slot with no such partner
// runs once. The class has no fields and each run builds its own index or temporary folder, so
// rows cannot affect one another.
class TestHelpIndex : public QObject {
    Q_OBJECT
private slots:
    void contents_data();
    void contents();
    void skippedLines_data();
    void skippedLines();
    void fields_data();
    void fields();
    void outOfRangeListed();
    void markdownText_data();
    void markdownText();
    void decoding_data();
    void decoding();
    void folderLookup_data();
    void folderLookup();
    void pageNames_data();
    void pageNames();
    void pageShapes_data();
    void pageShapes();
    void openTopic_data();
    void openTopic();
    void missingIndex();
    void fittedWidth_data();
    void fittedWidth();
};

// ---- the contents list -------------------------------------------------------

void TestHelpIndex::contents_data() {
    // Each row must stream its values in the order and with the exact types of these columns;
    // QtTest checks the types only at run time. The QFETCH names in contents() must match the
    // column names too.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("listed");  // topics of the contents list
    QTest::addColumn<QStringList>("titles"); // its lines
    // Used as a direct index into the topics, without a bounds check, so a new row has to keep it
    // within 0 to 255.
    QTest::addColumn<int>("probe");          // a topic to look at
    QTest::addColumn<QString>("probeTitle");
    QTest::addColumn<QString>("probePage");

    QTest::newRow("one line makes a listed topic")
        << QStringList{QStringLiteral("[5] <Карта> (map.txt) {1}")} << QList<int>{5}
        << QStringList{QStringLiteral("Карта")} << 5 << QStringLiteral("Карта")
        << QStringLiteral("map.txt");
    QTest::newRow("fields in any order, no spaces")
        << QStringList{QStringLiteral("{1}(map.txt)<Карта>[5]")} << QList<int>{5}
        << QStringList{QStringLiteral("Карта")} << 5 << QStringLiteral("Карта")
        << QStringLiteral("map.txt");
    // The flag governs only the contents list: topic 3 still has its title and page, so it can be
    // opened by number, as a row of openTopic does.
    QTest::newRow("listed 0 stays out of the list but keeps its page")
        << QStringList{QStringLiteral("[3] <График> (graph.txt) {0}"),
                       QStringLiteral("[4] <Примечание> (note.txt) {1}")}
        << QList<int>{4} << QStringList{QStringLiteral("Примечание")} << 3
        << QStringLiteral("График") << QStringLiteral("graph.txt");
    // The third line carries a title, a page and a flag but neither square bracket, and that alone
    // stops the reading. Topic 3 on the line after it therefore stays blank.
    QTest::newRow("a line without brackets ends the index")
        << QStringList{QStringLiteral("[1] <А> (a.txt) {1}"), QStringLiteral("[2] <Б> (b.txt) {1}"),
                       QStringLiteral("конец указателя <В> (c.txt) {1}"),
                       QStringLiteral("[3] <Г> (d.txt) {1}")}
        << QList<int>{1, 2} << QStringList{QStringLiteral("А"), QStringLiteral("Б")} << 3
        << QString() << QString();
    QTest::newRow("an empty line ends the index")
        << QStringList{QStringLiteral("[1] <А> (a.txt) {1}"), QString(),
                       QStringLiteral("[2] <Б> (b.txt) {1}")}
        << QList<int>{1} << QStringList{QStringLiteral("А")} << 2 << QString() << QString();
    // File order 9, 2, 7, 0 becomes 0, 2, 7, 9. Topic 7 has no round brackets on its line, hence
    // the empty page.
    QTest::newRow("listed in topic order whatever the file order")
        << QStringList{QStringLiteral("[9] <Девять> {1}"), QStringLiteral("[2] <Два> {1}"),
                       QStringLiteral("[7] <Семь> {1}"), QStringLiteral("[0] <Ноль> {1}")}
        << QList<int>{0, 2, 7, 9}
        << QStringList{QStringLiteral("Ноль"), QStringLiteral("Два"), QStringLiteral("Семь"),
                       QStringLiteral("Девять")}
        << 7 << QStringLiteral("Семь") << QString();
    // Being listed takes a title that is not empty and a flag of exactly 1. Topics 1 to 4 each
    // fail one of these, while "{ 1 }" passes because spaces around the number are ignored.
    // Probing topic 1 shows that an unlisted line still stores its page.
    QTest::newRow("no title, no listed flag or listed 2: not listed")
        << QStringList{QStringLiteral("[1] (a.txt) {1}"), QStringLiteral("[2] <Два> (b.txt)"),
                       QStringLiteral("[3] <Три> {2}"), QStringLiteral("[4] <> {1}"),
                       QStringLiteral("[5] <Пять> { 1 }")}
        << QList<int>{5} << QStringList{QStringLiteral("Пять")} << 1 << QString()
        << QStringLiteral("a.txt");
    // One square bracket is enough to keep the index going, unlike a line with none, so topic 6 is
    // still read. Neither broken line may store anything under topic 4.
    QTest::newRow("only one bracket: the line is skipped, reading goes on")
        << QStringList{QStringLiteral("[4 <Четыре> {1}"), QStringLiteral("4] <Четыре> {1}"),
                       QStringLiteral("[6] <Шесть> {1}")}
        << QList<int>{6} << QStringList{QStringLiteral("Шесть")} << 4 << QString() << QString();
    // Topic numbers run from 0 to 255: 255 is taken and 256 is not. Spaces inside the brackets are
    // allowed, so "[ 0 ]" is topic 0, but an empty number or a fraction is refused.
    QTest::newRow("number not an integer or out of range: skipped")
        << QStringList{QStringLiteral("[x] <Икс> {1}"),     QStringLiteral("[256] <Много> {1}"),
                       QStringLiteral("[-1] <Минус> {1}"),  QStringLiteral("[2.5] <Дробь> {1}"),
                       QStringLiteral("[] <Пусто> {1}"),    QStringLiteral("[255] <Последний> {1}"),
                       QStringLiteral("[ 0 ] <Первый> {1}")}
        << QList<int>{0, 255} << QStringList{QStringLiteral("Первый"), QStringLiteral("Последний")}
        << 255 << QStringLiteral("Последний") << QString();
    // The second line has only a number and a page. The title and the flag of the first line
    // survive, so topic 5 stays listed with its new page.
    QTest::newRow("a later line changes only the fields it carries")
        << QStringList{QStringLiteral("[5] <Карта> (map.txt) {1}"),
                       QStringLiteral("[5] (map2.txt)")}
        << QList<int>{5} << QStringList{QStringLiteral("Карта")} << 5 << QStringLiteral("Карта")
        << QStringLiteral("map2.txt");
    // Brackets do not nest. In "<Карта <памяти>>" the value starts after the first "<" and stops
    // at the first ">", leaving "Карта <памяти"; "(a (b).txt)" gives "a (b" by the same rule.
    QTest::newRow("value runs from the first opening to the first closing")
        << QStringList{QStringLiteral("[5] <Карта <памяти>> (a (b).txt) {1}")} << QList<int>{5}
        << QStringList{QStringLiteral("Карта <памяти")} << 5 << QStringLiteral("Карта <памяти")
        << QStringLiteral("a (b");
    // Both characters are there, but the closing one comes first, so the value is empty. The empty
    // title then keeps topic 5 out of the list in spite of its {1}.
    QTest::newRow("closing before opening gives an empty value")
        << QStringList{QStringLiteral("[5] >Карта< )map.txt( {1}")} << QList<int>{} << QStringList{}
        << 5 << QString() << QString();
    // The bad field is dropped without harming its neighbours. Topic 5 loses only its page; topic
    // 6 loses its title and with it its place in the list.
    QTest::newRow("a field with one character only is not taken")
        << QStringList{QStringLiteral("[5] <Карта> (map.txt {1}"),
                       QStringLiteral("[6] <Шесть (six.txt) {1}")}
        << QList<int>{5} << QStringList{QStringLiteral("Карта")} << 5 << QStringLiteral("Карта")
        << QString();
    // Topic 0 can be probed even here, because the topics exist with blank fields before any line
    // is read.
    QTest::newRow("empty index") << QStringList{} << QList<int>{} << QStringList{} << 0 << QString()
                                 << QString();
}

void TestHelpIndex::contents() {
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, listed);
    QFETCH(QStringList, titles);
    QFETCH(int, probe);
    QFETCH(QString, probeTitle);
    QFETCH(QString, probePage);

    const help::HelpIndex index = help::parseHelpIndex(lines);
    QCOMPARE(index.listTopics, listed);
    QCOMPARE(index.listTitles(), titles);
    // The contents list shows titles by row, and topicOfLine turns a row back into a topic number.
    // The two lists must therefore stay parallel.
    for (int line = 0; line < listed.size(); ++line)
        QCOMPARE(index.topicOfLine(line), listed.at(line));
    // One past the last row and a negative row both give -1. With an empty list this makes row 0
    // itself out of range.
    QCOMPARE(index.topicOfLine(listed.size()), -1);
    QCOMPARE(index.topicOfLine(-1), -1);
    QCOMPARE(index.topics[size_t(probe)].title, probeTitle);
    QCOMPARE(index.topics[size_t(probe)].page, probePage);
}

// Lines inside the index that define no topic are named, and the reading
// goes on past them (not past the end of the index).
void TestHelpIndex::skippedLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("skipped"); // 1-based line numbers
    QTest::addColumn<QList<int>>("listed");

    QTest::newRow("clean index") << QStringList{QStringLiteral("[1] <А> {1}"),
                                                QStringLiteral("[2] <Б> {1}")}
                                 << QList<int>{} << QList<int>{1, 2};
    // Each line holding a single square bracket is reported, and the reading carries on to topic
    // 6.
    QTest::newRow("one bracket only")
        << QStringList{QStringLiteral("[4 <А> {1}"), QStringLiteral("4] <А> {1}"),
                       QStringLiteral("[6] <Б> {1}")}
        << QList<int>{1, 2} << QList<int>{6};
    // All five bad numbers are reported, one entry per line, and the good line after them is still
    // taken.
    QTest::newRow("numbers that are no topic")
        << QStringList{QStringLiteral("[x] <А> {1}"),  QStringLiteral("[256] <А> {1}"),
                       QStringLiteral("[-1] <А> {1}"), QStringLiteral("[2.5] <А> {1}"),
                       QStringLiteral("[] <А> {1}"),   QStringLiteral("[0] <Б> {1}")}
        << QList<int>{1, 2, 3, 4, 5} << QList<int>{0};
    QTest::newRow("nothing is looked at after the end")
        << QStringList{QStringLiteral("[x] <А> {1}"), QStringLiteral("конец"),
                       QStringLiteral("[y] <А> {1}"), QStringLiteral("[3] <Б> {1}")}
        << QList<int>{1} << QList<int>{};
}

void TestHelpIndex::skippedLines() {
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, skipped);
    QFETCH(QList<int>, listed);

    const help::HelpIndex index = help::parseHelpIndex(lines);
    QList<int> numbers;
    // The entries have to come in file order, since the collected numbers are compared as a list.
    // Every reason must speak of the topic number, whether a bracket or the number itself was at
    // fault.
    for (const help::SkippedLine& line : index.skipped) {
        numbers << line.lineNumber;
        QVERIFY(line.reason.contains(QStringLiteral("номер раздела")));
    }
    QCOMPARE(numbers, skipped);
    QCOMPARE(index.listTopics, listed);
}

// ---- the other fields ----------------------------------------------------------

void TestHelpIndex::fields_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("fontName");
    // 64 bits wide because the accepted colours run from -2147483648 to 4294967295, which no
    // single 32-bit type can hold.
    QTest::addColumn<qint64>("colour");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bold");
    QTest::addColumn<bool>("ownLook");

    // Each field has its own pair of characters, for example "!" and "?" around the width. The
    // width is stored less 230, so 830 becomes 600; the other numbers are stored as written.
    QTest::newRow("every field")
        << QStringLiteral("[7] <Т> (t.txt) {1} !830? #Times New Roman$ &255* %14^ @1| ~TRUE`")
        << 600 << QStringLiteral("Times New Roman") << qint64(255) << 14 << 1 << true;
    QTest::newRow("own look in small letters is true")
        << QStringLiteral("[7] ~true`") << 0 << QString() << qint64(0) << 0 << 0 << true;
    QTest::newRow("own look in mixed letters is true")
        << QStringLiteral("[7] ~TrUe`") << 0 << QString() << qint64(0) << 0 << 0 << true;
    // Only the word "true" switches the flag on, in whatever case; "yes" here and "1" below both
    // leave it off.
    QTest::newRow("own look yes is false")
        << QStringLiteral("[7] ~yes`") << 0 << QString() << qint64(0) << 0 << 0 << false;
    QTest::newRow("own look 1 is false")
        << QStringLiteral("[7] ~1`") << 0 << QString() << qint64(0) << 0 << 0 << false;
    // 100 - 230 = -130. The result is kept as it is, not raised to 0.
    QTest::newRow("width below the offset goes negative")
        << QStringLiteral("[7] !100?") << -130 << QString() << qint64(0) << 0 << 0 << false;
    QTest::newRow("bold 0 and a colour of blue")
        << QStringLiteral("[7] @0| &16711680*") << 0 << QString() << qint64(0xFF0000) << 0 << 0
        << false;
    // The width stays 0 and does not become -230, so the offset is applied only to a number that
    // was read.
    QTest::newRow("numbers that are not numbers are not stored")
        << QStringLiteral("[7] !wide? %big^ @x| &red*") << 0 << QString() << qint64(0) << 0 << 0
        << false;
    // The values of an untouched topic. The rows with refused fields expect these same values.
    QTest::newRow("no fields but the number")
        << QStringLiteral("[7]") << 0 << QString() << qint64(0) << 0 << 0 << false;
    // Numbers out of their field's range are bad fields, not stored.
    QTest::newRow("width of the least 64-bit number")
        << QStringLiteral("[7] !-9223372036854775808?") << 0 << QString() << qint64(0) << 0 << 0
        << false;
    // This number still fits 64 bits, so parsing alone does not refuse it. Cut to 32 bits it would
    // turn into -1, which is why the range has to be checked before the value is narrowed.
    QTest::newRow("width of the largest 64-bit number")
        << QStringLiteral("[7] !9223372036854775807?") << 0 << QString() << qint64(0) << 0 << 0
        << false;
    QTest::newRow("width past 100000") << QStringLiteral("[7] !100001? !-100001?") << 0 << QString()
                                       << qint64(0) << 0 << 0 << false;
    // The limit applies to the number as written, before the offset: 100000 is allowed and 100000
    // - 230 = 99770 is stored.
    QTest::newRow("width at 100000")
        << QStringLiteral("[7] !100000?") << 99770 << QString() << qint64(0) << 0 << 0 << false;
    // -100000 - 230 = -100230. The stored width lies below -100000, so a range check made after
    // the subtraction would wrongly refuse this row.
    QTest::newRow("width at -100000")
        << QStringLiteral("[7] !-100000?") << -100230 << QString() << qint64(0) << 0 << 0 << false;
    QTest::newRow("font size of -99999999999999") << QStringLiteral("[7] %-99999999999999^") << 0
                                                  << QString() << qint64(0) << 0 << 0 << false;
    QTest::newRow("font size past 1000")
        << QStringLiteral("[7] %1001^") << 0 << QString() << qint64(0) << 0 << 0 << false;
    // Negative font sizes are valid down to -1000 and keep their sign; with the row above, the
    // range is -1000 to 1000.
    QTest::newRow("font size at -1000")
        << QStringLiteral("[7] %-1000^") << 0 << QString() << qint64(0) << -1000 << 0 << false;
    // 4294967296 is 2^32, one past the largest accepted colour.
    QTest::newRow("colour past 32 bits")
        << QStringLiteral("[7] &4294967296*") << 0 << QString() << qint64(0) << 0 << 0 << false;
    // One below -2^31, the smallest accepted colour.
    QTest::newRow("colour below 32 bits")
        << QStringLiteral("[7] &-2147483649*") << 0 << QString() << qint64(0) << 0 << 0 << false;
    // 2^32 - 1, the upper end. It must stay positive; held in a signed 32-bit number it would read
    // as -1.
    QTest::newRow("colour at the 32-bit ends")
        << QStringLiteral("[7] &4294967295*") << 0 << QString() << qint64(4294967295LL) << 0 << 0
        << false;
    // The same 32 bits as 2147483663 (0x8000000F), but the sign is kept as written and not
    // converted.
    QTest::newRow("system colour written signed")
        << QStringLiteral("[7] &-2147483633*") << 0 << QString() << qint64(-2147483633LL) << 0 << 0
        << false;
    // 2^31, the first number too large for a signed 32-bit field.
    QTest::newRow("bold past 32 bits")
        << QStringLiteral("[7] @2147483648|") << 0 << QString() << qint64(0) << 0 << 0 << false;
}

void TestHelpIndex::fields() {
    QFETCH(QString, line);
    QFETCH(int, width);
    QFETCH(QString, fontName);
    QFETCH(qint64, colour);
    QFETCH(int, size);
    QFETCH(int, bold);
    QFETCH(bool, ownLook);

    // Every row writes to topic 7, so that is the only topic looked at below.
    const help::HelpIndex index = help::parseHelpIndex({line});
    const help::HelpTopic& t = index.topics[7];
    QCOMPARE(t.width, width);
    QCOMPARE(t.fontName, fontName);
    QCOMPARE(t.fontColour, colour);
    QCOMPARE(t.fontSize, size);
    QCOMPARE(t.bold, bold);
    QCOMPARE(t.ownLook, ownLook);
}

// A listed field past 32 bits does not put the topic in the list, and a
// bad field leaves the value an earlier line gave.
void TestHelpIndex::outOfRangeListed() {
    // 4294967297 is 2^32 + 1, which cut to 32 bits would be 1 and would list topic 3. The second
    // line tries to replace the font size 12 with a number out of range. Topic 4 shows that
    // neither bad field stops the reading.
    const help::HelpIndex index = help::parseHelpIndex(
        {QStringLiteral("[3] <Три> {4294967297} %12^"), QStringLiteral("[3] %-99999999999999^"),
         QStringLiteral("[4] <Четыре> {1}")});
    QCOMPARE(index.listTopics, QList<int>{4});
    QCOMPARE(index.topics[3].listed, 0);
    QCOMPARE(index.topics[3].fontSize, 12);
}

// ---- Markdown pages too large to lay out ----------------------------------------

void TestHelpIndex::markdownText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("problem"); // empty: the text may be read

    // Compared as a whole, so a change to the limit or to the wording must be made here too.
    const QString items = QStringLiteral("в странице больше 1000 пунктов списков");
    QTest::newRow("1000 items") << times("- a\n", 1000) << QString();
    // 1001 lines stay well under the limit of 2000, so only the count of list items can refuse
    // this row and the ones below it.
    QTest::newRow("dash") << times("- a\n", 1001) << items;
    QTest::newRow("plus") << times("+ a\n", 1001) << items;
    QTest::newRow("star") << times("* a\n", 1001) << items;
    QTest::newRow("number and dot") << times("12. a\n", 1001) << items;
    QTest::newRow("number and bracket") << times("3) a\n", 1001) << items;
    // A mark followed directly by the end of the line counts as an item, with no space needed.
    QTest::newRow("empty item") << times("-\n", 1001) << items;
    QTest::newRow("tab after the mark") << times("-\ta\n", 1001) << items;
    // The depth of the indent does not matter to the count, although Markdown may read six leading
    // spaces as a code block.
    QTest::newRow("indented") << times("      - a\n", 1001) << items;
    // Quote marks are passed over to find the list mark behind them. The depth here is 3, two
    // quotes and a list, so the nesting limit is not involved.
    QTest::newRow("in a quote") << times("> > 1. a\n", 1001) << items;
    QTest::newRow("CR LF") << times("- a\r\n", 1001) << items;
    // Two marks on each line: 501 * 2 = 1002 items in only 501 lines.
    QTest::newRow("two items on a line") << times("- 1. a\n", 501) << items;
    QTest::newRow("last line without a newline") << times("- a\n", 1000) + "- b" << items;
    // From here on nothing counts as an item: a mark needs a space, a tab or the end of the line
    // after it, and must stand at the start of the line.
    QTest::newRow("no space after the mark") << times("-a\n", 1001) << QString();
    // Markdown takes at most nine digits in a list number, so ten make plain text.
    QTest::newRow("ten digits") << times("1234567890. a\n", 1001) << QString();
    QTest::newRow("mark inside the line") << times("a - b\n", 1001) << QString();
    QTest::newRow("a number with a fraction") << times("1.5 мм\n", 1001) << QString();

    const QString lines = QStringLiteral("в странице больше 2000 строк");
    // The newline that ends the last line does not start another one: 2000 times "a\n" is 2000
    // lines, not 2001.
    QTest::newRow("2000 lines") << times("a\n", 2000) << QString();
    QTest::newRow("2001 lines") << times("a\n", 2001) << lines;
    QTest::newRow("2001 empty lines") << times("\n", 2001) << lines;
    // Text after the last newline is a line of its own, so this makes 2001.
    QTest::newRow("2001 lines ending without a newline") << times("a\n", 2000) + "a" << lines;
    // Two heading lines and 1998 rows make 2000 lines. They hold 2000 bars, half of what is
    // allowed, so the row tests the line limit alone.
    QTest::newRow("2000 lines of a table") << "a|b\n-|-\n" + times("c|d\n", 1998) << QString();
    QTest::newRow("2001 lines of a table") << "a|b\n-|-\n" + times("c|d\n", 1999) << lines;

    const QString bars =
        QStringLiteral("в странице больше 4000 знаков \"|\" (границ ячеек таблиц)");
    // One bar in each of the first two lines and three in each of 1332 rows: 2 + 3996 = 3998, and
    // the last two make 4000. There are only 1335 lines, so the line limit stays out of it.
    QTest::newRow("4000 bars") << "a|b\n-|-\n" + times("c|d|e|f\n", 1332) + "||" << QString();
    QTest::newRow("4001 bars") << "a|b\n-|-\n" + times("c|d|e|f\n", 1332) + "|||" << bars;
    // The bars are counted over the whole text, whether or not they form a table.
    QTest::newRow("bars on one line") << times("|", 4001) << bars;

    const QString nesting = QStringLiteral("в строке страницы больше 16 вложенных цитат и списков");
    QTest::newRow("16 quotes") << times("> ", 16) + "a\n" << QString();
    QTest::newRow("17 quotes") << times("> ", 17) + "a\n" << nesting;
    // The space after a quote mark is optional, so every ">" in an unbroken run adds a level.
    QTest::newRow("17 quotes without spaces") << times(">", 17) + "a\n" << nesting;
    QTest::newRow("17 lists") << times("1. ", 17) + "a\n" << nesting;
    // Quotes and lists share one count: 9 pairs make 18 levels, over the limit of 16.
    QTest::newRow("quotes and lists") << times("> - ", 9) + "a\n" << nesting;
    // Only marks at the start of a line nest; once text has begun, ">" is an ordinary character.
    QTest::newRow("17 quote marks inside a line") << "a " + times(">", 17) + "\n" << QString();
}

void TestHelpIndex::markdownText() {
    QFETCH(QByteArray, text);
    QFETCH(QString, problem);
    QCOMPARE(help::markdownTextProblem(QString::fromUtf8(text)), problem);
}

// ---- decoding ------------------------------------------------------------------

void TestHelpIndex::decoding_data() {
    // Chooses how the test makes its bytes. The decoder is given only the bytes and has to tell
    // the encoding from them.
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::addColumn<QByteArray>("newline");

    QTest::newRow("UTF-8") << QByteArray("UTF-8") << false << QByteArray("\n");
    QTest::newRow("UTF-8 with a byte-order mark, CR LF")
        << QByteArray("UTF-8") << true << QByteArray("\r\n");
    // The first title begins with the bytes C3 EB. In UTF-8, C3 must be followed by a byte from 80
    // to BF, so this index cannot be taken for UTF-8.
    QTest::newRow("windows-1251") << QByteArray("windows-1251") << false << QByteArray("\n");
    QTest::newRow("windows-1251, CR LF")
        << QByteArray("windows-1251") << false << QByteArray("\r\n");
}

void TestHelpIndex::decoding() {
    QFETCH(QByteArray, encoding);
    QFETCH(bool, byteOrderMark);
    QFETCH(QByteArray, newline);

    // The third title has letters and signs from outside the main Cyrillic run of windows-1251: Ё
    // is A8, « is AB, the dash is 97 and № is B9. A decoder that handled only the run from C0 to
    // FF would fail on it.
    const QStringList lines{
        QStringLiteral("[0] <Главное окно программы> (main.txt) {1}"),
        QStringLiteral("[3] <Окно графиков: ЭИ, ДЗМ, скорость> (graph.txt) {1}"),
        QStringLiteral("[12] <Ёмкость «журнала» — №12> (j.txt) {1}")};
    // The code page's bytes as they stand: a Qt without ICU (Windows) has no
    // encoder for it either.
    const QList<QByteArray> windows1251{
        QByteArray("[0] <\xC3\xEB\xE0\xE2\xED\xEE\xE5 \xEE\xEA\xED\xEE "
                   "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB> (main.txt) {1}"),
        QByteArray("[3] <\xCE\xEA\xED\xEE \xE3\xF0\xE0\xF4\xE8\xEA\xEE\xE2: \xDD\xC8, "
                   "\xC4\xC7\xCC, \xF1\xEA\xEE\xF0\xEE\xF1\xF2\xFC> (graph.txt) {1}"),
        QByteArray("[12] <\xA8\xEC\xEA\xEE\xF1\xF2\xFC \xAB\xE6\xF3\xF0\xED\xE0\xEB\xE0\xBB "
                   "\x97 \xB9"
                   "12> (j.txt) {1}")};
    // The mark goes once before the first line, not before each line.
    QByteArray bytes = byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    if (encoding == "windows-1251") {
        // The last of these literals is split after \xB9 because a hex escape takes every hex
        // digit that follows; joined to "12" it would be read as one number too large for a byte.
        for (const QByteArray& line : windows1251)
            bytes += line + newline;
    } else {
        QStringEncoder encoder(encoding.constData());
        QVERIFY2(encoder.isValid(), encoding.constData());
        for (const QString& line : lines)
            bytes += QByteArray(encoder.encode(line)) + newline;
        // Asked after the loop because the encoder remembers an error from any earlier line.
        QVERIFY(!encoder.hasError());
    }

    const QString text = help::decodeHelpIndex(bytes);
    const help::HelpIndex index = help::parseHelpIndex(help::splitIndexLines(text));
    // Every row expects the same titles, so neither the encoding, the byte-order mark nor the kind
    // of newline may show in the result.
    QCOMPARE(index.listTitles(), (QStringList{QStringLiteral("Главное окно программы"),
                                              QStringLiteral("Окно графиков: ЭИ, ДЗМ, скорость"),
                                              QStringLiteral("Ёмкость «журнала» — №12")}));
    QCOMPARE(index.topics[0].page, QStringLiteral("main.txt"));
}

// ---- where the help is -----------------------------------------------------------

void TestHelpIndex::folderLookup_data() {
    QTest::addColumn<QStringList>("withIndex"); // folders under the root holding the index
    QTest::addColumn<QString>("expected");      // the folder chosen
    QTest::addColumn<bool>("found");

    // The program folder in this test is "bin", so the installed place is reached as
    // ../share/corrodat/help from it.
    const QString beside = QStringLiteral("bin/help");
    const QString installed = QStringLiteral("share/corrodat/help");
    const QString data = QStringLiteral("data/help");
    QTest::newRow("beside the program") << QStringList{beside} << beside << true;
    QTest::newRow("installed data folder") << QStringList{installed} << installed << true;
    QTest::newRow("data folder") << QStringList{data} << data << true;
    QTest::newRow("beside wins over the rest")
        << QStringList{beside, installed, data} << beside << true;
    QTest::newRow("installed wins over data") << QStringList{installed, data} << installed << true;
    // Even with no index anywhere a folder is returned, the one beside the program, and only the
    // found flag says that it holds no index.
    QTest::newRow("nowhere: the first place") << QStringList{} << beside << false;
}

void TestHelpIndex::folderLookup() {
    QFETCH(QStringList, withIndex);
    QFETCH(QString, expected);
    QFETCH(bool, found);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir r(root.path());
    // The bare folders show that a help folder counts only when the index file is in it. Otherwise
    // the "installed data folder" and "data folder" rows would stop at bin/help.
    QVERIFY(r.mkpath(QStringLiteral("bin/help"))); // a help folder without index
    QVERIFY(r.mkpath(QStringLiteral("data/help")));
    for (const QString& folder : withIndex)
        QVERIFY(writeFile(r.filePath(folder + QStringLiteral("/Corrodat.lhp")),
                          "[0] <А> (a.txt) {1}\n"));

    const help::HelpLocation at =
        help::findHelpFolder(r.filePath(QStringLiteral("bin")), r.filePath(QStringLiteral("data")),
                             QStringLiteral("Corrodat"));
    QCOMPARE(at.found, found);
    // The expected path is cleaned, so the folder returned must have no ".." left in it.
    QCOMPARE(at.folder, QDir::cleanPath(r.filePath(expected)));
    QCOMPARE(at.indexFile, QDir::cleanPath(r.filePath(expected)) + QStringLiteral("/Corrodat.lhp"));
    // All three places are listed in the order of preference, even when the first one already had
    // the index.
    QCOMPARE(at.searched,
             (QStringList{QDir::cleanPath(r.filePath(QStringLiteral("bin/help"))),
                          QDir::cleanPath(r.filePath(QStringLiteral("share/corrodat/help"))),
                          QDir::cleanPath(r.filePath(QStringLiteral("data/help")))}));
}

// ---- page names ----------------------------------------------------------------

void TestHelpIndex::pageNames_data() {
    QTest::addColumn<QString>("name");
    // The words also fix which rule speaks first when a name breaks several.
    QTest::addColumn<QString>("reason"); // words of the refusal; empty: accepted
    QTest::addColumn<bool>("missing");

    QTest::newRow("plain name") << QStringLiteral("page.txt") << QString() << false;
    QTest::newRow("Cyrillic name") << QStringLiteral("карта.txt") << QString() << false;
    // inner.txt is a link to sub/real.txt. What counts is where the link ends, and that is still
    // inside the help folder.
    QTest::newRow("link to a file in a subfolder of the help")
        << QStringLiteral("inner.txt") << QString() << false;
    // The file x does exist beside the help folder, so the refusal comes from the name and not
    // from a failed search. The separator is reported before the "..".
    QTest::newRow("parent folder")
        << QStringLiteral("../x") << QStringLiteral("разделитель") << false;
    QTest::newRow("bare parent") << QStringLiteral("..") << QStringLiteral("\"..\"") << false;
    // Two dots anywhere in the name are refused, even in an ordinary file name. The test creates
    // this very file, so it is not turned down for being absent.
    QTest::newRow("dots in the name")
        << QStringLiteral("..secret.txt") << QStringLiteral("\"..\"") << false;
    // The name has separators as well, but the full path is the reason given, so that check comes
    // first.
    QTest::newRow("absolute path")
        << QStringLiteral("/etc/passwd") << QStringLiteral("полным путём") << false;
    // Refused as a full path on every system, also where a drive letter means nothing to the file
    // system.
    QTest::newRow("drive path") << QStringLiteral("C:\\Windows\\win.ini")
                                << QStringLiteral("полным путём") << false;
    // No a/b exists, yet missing stays false: the name is judged before the disk is looked at.
    QTest::newRow("subfolder") << QStringLiteral("a/b") << QStringLiteral("разделитель") << false;
    // A backslash counts as a separator everywhere, although on Linux it is a legal character in a
    // file name.
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("разделитель") << false;
    QTest::newRow("link leading outside")
        << QStringLiteral("out.txt") << QStringLiteral("вне папки справки") << false;
    QTest::newRow("a folder in the help folder")
        << QStringLiteral("sub") << QStringLiteral("папка") << false;
    QTest::newRow("missing page") << QStringLiteral("none.txt") << QStringLiteral("не найдена")
                                  << true;
    // An empty name is reported as missing, like a page that cannot be found, and not as a badly
    // formed name.
    QTest::newRow("no page") << QString() << QStringLiteral("нет страницы") << true;
}

void TestHelpIndex::pageNames() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(bool, missing);
#ifdef Q_OS_WIN
    if (QByteArray(QTest::currentDataTag()) == "link leading outside")
        QSKIP("QFile::link makes a .lnk shortcut on Windows, not a symbolic link");
#endif

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir r(root.path());
    QVERIFY(r.mkpath(QStringLiteral("help/sub")));
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/page.txt")), "страница"));
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/карта.txt")), "карта"));
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/..secret.txt")), "точки"));
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/sub/real.txt")), "внутри"));
    QVERIFY(writeFile(r.filePath(QStringLiteral("x")), "снаружи"));
    QVERIFY(writeFile(r.filePath(QStringLiteral("outside.txt")), "снаружи"));
    // The link lies inside the help folder and its target beside that folder, so the name is
    // harmless and only following the link reveals the way out.
    QVERIFY(QFile::link(r.filePath(QStringLiteral("outside.txt")),
                        r.filePath(QStringLiteral("help/out.txt"))));
    QVERIFY(QFile::link(r.filePath(QStringLiteral("help/sub/real.txt")),
                        r.filePath(QStringLiteral("help/inner.txt"))));

    const QString folder = r.filePath(QStringLiteral("help"));
    const help::PageCheck check = help::checkPageName(folder, name);
    QCOMPARE(check.missing, missing);
    if (reason.isEmpty()) {
        QVERIFY2(check.ok(), qPrintable(check.problem));
        QVERIFY(QFileInfo(check.path).isFile());
        // The folder is resolved before comparing because the temporary folder may itself be
        // reached through a link. The slash at the end keeps a neighbour such as "help2" from
        // matching.
        QVERIFY(check.path.startsWith(QFileInfo(folder).canonicalFilePath() + QLatin1Char('/')));
    } else {
        QVERIFY(!check.ok());
        // A refused name gives no path, so a caller that ignores the refusal has nothing to open.
        QVERIFY(check.path.isEmpty());
        QVERIFY2(check.problem.contains(reason), qPrintable(check.problem));
    }
}

// Things that stand where a page is expected: refused with the reason, and
// a pipe does not hang the viewer.
void TestHelpIndex::pageShapes_data() {
    // Passed as a plain number and cast back to PathShape in pageShapes().
    QTest::addColumn<int>("shape");
    for (const auto& [name, shape] : AllPathShapes)
        QTest::newRow(name) << int(shape);
}

void TestHelpIndex::pageShapes() {
    QFETCH(int, shape);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir r(root.path());
    QVERIFY(r.mkpath(QStringLiteral("help")));
    QVERIFY(r.mkpath(QStringLiteral("aside")));
    QString why;
    if (!makePathShape(PathShape(shape), r.filePath(QStringLiteral("help/page.txt")),
                       r.filePath(QStringLiteral("aside")), "текст", &why)) {
        // A filled reason means that this system cannot make the shape, and the row is skipped. A
        // failure without a reason is a real fault and fails the test.
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        QFAIL("the shape could not be made");
    }
    const help::PageCheck check =
        help::checkPageName(r.filePath(QStringLiteral("help")), QStringLiteral("page.txt"));
    QVERIFY(!check.ok());
    // Something does stand under that name, a broken link included, so the page must be reported
    // as refused and not as missing.
    QVERIFY(!check.missing);
    // A link to a regular file is refused only because it leads out of the folder.
    const QString expected = PathShape(shape) == PathShape::LinkToFile
                                 ? QStringLiteral("вне папки справки")
                                 : refusalFor(PathShape(shape));
    QVERIFY2(check.problem.contains(expected), qPrintable(check.problem));
}

// ---- opening a topic -------------------------------------------------------------

void TestHelpIndex::openTopic_data() {
    QTest::addColumn<int>("topic");
    // The test takes an empty text to mean that the page was not opened, so a row for a page that
    // opens needs some text.
    QTest::addColumn<QByteArray>("text"); // the page shown; empty: not opened
    QTest::addColumn<QString>("status");  // words of the status line

    QTest::newRow("listed topic") << 0 << QByteArray("Главное окно.\nВторая строка.\n")
                                  << QString();
    QTest::newRow("unlisted topic still opens") << 3 << QByteArray("Графики.") << QString();
    QTest::newRow("byte-order mark dropped") << 7 << QByteArray("Карта памяти.") << QString();
    // The status names the topic number and the page as written in the index, so the faulty line
    // can be found.
    QTest::newRow("page in the parent folder refused")
        << 4 << QByteArray() << QStringLiteral("раздел 4: страница \"../secret.txt\"");
    QTest::newRow("absolute page refused") << 5 << QByteArray() << QStringLiteral("полным путём");
    QTest::newRow("missing page") << 6 << QByteArray() << QStringLiteral("не найдена");
    // Number 100 is within 0 to 255 but no line defines it, so the topic exists without a page.
    // Number 256 in the next row is no topic at all and gets other words.
    QTest::newRow("topic not in the index")
        << 100 << QByteArray() << QStringLiteral("нет страницы");
    QTest::newRow("topic number out of range")
        << 256 << QByteArray() << QStringLiteral("такого раздела нет");
    QTest::newRow("Markdown page over 256 KB refused")
        << 8 << QByteArray()
        << QStringLiteral(
               "раздел 8: страница \"big.md\" не открыта: страница разметки больше 256 КБ");
    // The same bytes as big.md. The size limit depends on the page being Markdown, told here only
    // by the file name.
    QTest::newRow("plain page over 256 KB opens") << 9 << bigPage() << QString();
    // Exactly 262144 bytes: the limit itself is still allowed.
    QTest::newRow("Markdown page at 256 KB opens")
        << 10 << QByteArray(256 * 1024, 'a') << QString();
}

void TestHelpIndex::openTopic() {
    QFETCH(int, topic);
    QFETCH(QByteArray, text);
    QFETCH(QString, status);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir r(root.path());
    // Lies beside the help folder. Topic 4 points to it through "..", topic 5 by its full path.
    const QString secret = r.filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFile(secret, "секрет"));
    QVERIFY(
        writeFile(r.filePath(QStringLiteral("help/main.txt")), "Главное окно.\nВторая строка.\n"));
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/graph.txt")), "Графики."));
    // The hex escape ends at the Cyrillic letter because that is no hex digit, so the literal
    // needs no split here.
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/map.txt")), "\xEF\xBB\xBFКарта памяти."));
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/big.md")), bigPage()));
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/big.txt")), bigPage()));
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/edge.md")), QByteArray(256 * 1024, 'a')));
    const QByteArray index = "[0] <Главное окно> (main.txt) {1}\n"
                             "[3] <Графики> (graph.txt) {0}\n"
                             "[4] <Тайна> (../secret.txt) {1}\n"
                             "[5] <Тайна> (" +
                             secret.toUtf8() +
                             ") {1}\n"
                             "[6] <Нет> (none.txt) {1}\n"
                             "[7] <Карта> (map.txt) {1}\n"
                             "[8] <Большая> (big.md) {0}\n"
                             "[9] <Большая> (big.txt) {0}\n"
                             "[10] <На пределе> (edge.md) {0}\n";
    QVERIFY(writeFile(r.filePath(QStringLiteral("help/Corrodat.lhp")), index));

    help::HelpBook book;
    QString warning;
    // The root serves as the program folder, so root/help is the first place searched, and the
    // data folder is left empty.
    QVERIFY(
        book.load(help::findHelpFolder(r.path(), QString(), QStringLiteral("Corrodat")), &warning));
    // Three listed topics have pages that cannot be opened, yet loading gives no warning: pages
    // are checked when a topic is opened, not before.
    QVERIFY(warning.isEmpty());
    // Topics 4, 5 and 6 stay in the list although their pages fail. Topics 3, 8, 9 and 10 are
    // absent because of their {0}.
    QCOMPARE(book.index().listTopics, (QList<int>{0, 4, 5, 6, 7}));

    const help::TopicPage page = book.open(topic);
    // The number asked for comes back even when the topic is refused or out of range, as with 256.
    QCOMPARE(page.topic, topic);
    QCOMPARE(page.opened, !text.isEmpty());
    QCOMPARE(page.text, QString::fromUtf8(text));
    if (status.isEmpty()) {
        QVERIFY(page.status.isEmpty());
    } else {
        QVERIFY2(page.status.contains(status), qPrintable(page.status));
        QVERIFY(!page.text.contains(QStringLiteral("секрет")));
    }
}

void TestHelpIndex::missingIndex() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("help")));
    // A page without an index: main.txt is there, but with no index to name it topic 0 must not
    // open.
    QVERIFY(writeFile(root.filePath(QStringLiteral("help/main.txt")), "Главное окно."));

    help::HelpBook book;
    QString warning;
    QVERIFY(!book.load(help::findHelpFolder(root.path(), QString(), QStringLiteral("Corrodat")),
                       &warning));
    QCOMPARE(warning, QStringLiteral("Файл справки не найден!"));
    QVERIFY(!book.loaded());
    QVERIFY(book.index().listTopics.isEmpty());
    // Opening a topic after a failed load is allowed; it gives a page that is not opened, with the
    // reason in its status.
    const help::TopicPage page = book.open(0);
    QVERIFY(!page.opened);
    QVERIFY(page.status.contains(QStringLiteral("не найден")));

    // An index that is a folder is named with its reason, not as missing.
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("help/Corrodat.lhp")));
    // The folder and the index file are given directly, without the search. The same warning
    // string is used again, and its earlier text does not contain the word looked for, so the
    // check passes only on a new message.
    QVERIFY(!book.loadIndexFile(root.filePath(QStringLiteral("help")),
                                root.filePath(QStringLiteral("help/Corrodat.lhp")), &warning));
    QVERIFY2(warning.contains(QStringLiteral("папка")), qPrintable(warning));
}

// ---- the width of a topic with its own look ---------------------------------------

void TestHelpIndex::fittedWidth_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("topic");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("expected");

    // The window grows to the topic's width. The rows agree with one rule: take the wider of
    // window and topic, but no more than the screen less 10.
    QTest::newRow("narrower window widens") << 400 << 600 << 1024 << 600;
    QTest::newRow("wider window stays") << 800 << 600 << 1024 << 800;
    QTest::newRow("topic just fits") << 400 << 1013 << 1024 << 1013;
    // 1024 - 10 = 1014, the largest width allowed on this screen; the row above is one below it.
    QTest::newRow("topic at the limit") << 400 << 1014 << 1024 << 1014;
    QTest::newRow("topic beyond the screen") << 400 << 2000 << 1024 << 1014;
    // The limit can also shrink a window: the wider value is 2000, cut to 1014, which is less than
    // the 1200 it had.
    QTest::newRow("wide window narrowed to the screen") << 1200 << 2000 << 1024 << 1014;
}

void TestHelpIndex::fittedWidth() {
    QFETCH(int, window);
    QFETCH(int, topic);
    QFETCH(int, screen);
    QFETCH(int, expected);
    QCOMPARE(help::fittedWindowWidth(window, topic, screen), expected);
}

// Starts a QCoreApplication, so the test needs no display. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHelpIndex)
#include "tst_helpindex.moc"
