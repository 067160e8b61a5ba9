// SPDX-License-Identifier: MIT
// The bytes of the workbook file, element for element: every construct the
// writer knows (styles of each kind, column widths, gaps between rows and
// cells, notes shown and hidden, texts XML must escape or cannot carry,
// sheets with and without rows and print settings) against the file as it
// is expected to read, so that a faster writer cannot change a byte.

#include "reports/xmlworkbook.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

// Builds workbooks in memory, has each one written to a named file and then to an open device, and
// compares both results with literal bytes. The expected text is a head shared by all cases plus
// one tail per case, and each tail mirrors a builder function, so an edit to either side needs the
// matching edit on the other. The data table holds the builders as functions, so each write starts
// from a newly made workbook. A second test writes a large workbook to a device that starts
// refusing data part-way, and checks how the writer stops.
const char HeadBytes[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<?mso-application progid=\"Excel.Sheet\"?>\n"
                         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                         "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
                         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                         "xmlns:html=\"http://www.w3.org/TR/REC-html40\">";

// What follows the head, one line of the file to a line here.
const char EverythingBytes[] =
    "\n"
    " <Styles>\n"
    "  <Style ss:ID=\"s0\">\n"
    "   <Alignment ss:Horizontal=\"Left\" ss:Vertical=\"Bottom\" ss:WrapText=\"1\"/>\n"
    "   <Borders>\n"
    "    <Border ss:Position=\"Left\" ss:LineStyle=\"Dash\" ss:Weight=\"0\"/>\n"
    "    <Border ss:Position=\"Right\" ss:LineStyle=\"Dot\" ss:Weight=\"2\"/>\n"
    "    <Border ss:Position=\"Bottom\" ss:LineStyle=\"Double\" ss:Weight=\"3\"/>\n"
    "   </Borders>\n"
    "   <Font ss:FontName=\"A&amp;B &quot;&lt;Шрифт&gt;&quot;&#9;'\" ss:Size=\"10.5\" "
    "ss:Color=\"#FF0000\" ss:Bold=\"1\"/>\n"
    "   <Interior ss:Color=\"#563412\" ss:Pattern=\"Solid\"/>\n"
    "  </Style>\n"
    "  <Style ss:ID=\"s1\"/>\n"
    "  <Style ss:ID=\"s2\">\n"
    "   <Alignment ss:Vertical=\"Top\"/>\n"
    "  </Style>\n"
    "  <Style ss:ID=\"s3\">\n"
    "   <Alignment ss:WrapText=\"1\"/>\n"
    "   <Borders>\n"
    "    <Border ss:Position=\"Top\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>\n"
    "   </Borders>\n"
    "  </Style>\n"
    "  <Style ss:ID=\"s4\">\n"
    "   <Alignment ss:Horizontal=\"Right\"/>\n"
    "   <Font ss:Size=\"8\"/>\n"
    "  </Style>\n"
    "  <Style ss:ID=\"s5\">\n"
    "   <Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Center\"/>\n"
    "   <Font ss:Color=\"#000000\"/>\n"
    "  </Style>\n"
    " </Styles>\n"
    " <Worksheet ss:Name=\"Лист &lt;1&gt; &amp; &quot;кавычки&quot;&#9;&#10;&#13;'\">\n"
    "  <Table ss:ExpandedColumnCount=\"8\" ss:ExpandedRowCount=\"6\" x:FullColumns=\"1\" "
    "x:FullRows=\"1\">\n"
    "   <Column ss:Index=\"1\" ss:AutoFitWidth=\"0\" ss:Width=\"22.5\"/>\n"
    "   <Column ss:Index=\"4\" ss:AutoFitWidth=\"0\" ss:Width=\"57.75\"/>\n"
    "   <Column ss:Index=\"8\" ss:AutoFitWidth=\"0\" ss:Width=\"0.75\"/>\n"
    "   <Row>\n"
    "    <Cell ss:StyleID=\"s0\">\n"
    "     <Data ss:Type=\"String\">Номер</Data>\n"
    "    </Cell>\n"
    "    <Cell ss:Index=\"3\" ss:StyleID=\"s5\">\n"
    "     <Data ss:Type=\"String\">after a gap</Data>\n"
    "    </Cell>\n"
    "    <Cell ss:StyleID=\"s1\"/>\n"
    "    <Cell>\n"
    "     <Comment ss:ShowAlways=\"1\">\n"
    "      <ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\">note &lt;shown&gt; &amp; "
    "&quot;q&quot;</ss:Data>\n"
    "     </Comment>\n"
    "    </Cell>\n"
    "    <Cell>\n"
    "     <Data ss:Type=\"String\">text</Data>\n"
    "     <Comment>\n"
    "      <ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\">hidden&#13;\n"
    "note\t'x'</ss:Data>\n"
    "     </Comment>\n"
    "    </Cell>\n"
    "    <Cell/>\n"
    "   </Row>\n"
    "   <Row ss:Index=\"3\">\n"
    "    <Cell ss:Index=\"2\">\n"
    "     <Data ss:Type=\"String\">&lt;b&gt;A &amp; B&lt;/b&gt; &quot;q&quot; 'a' ]]&gt; &amp;amp; "
    "&gt;</Data>\n"
    "    </Cell>\n"
    "    <Cell>\n"
    "     <Data ss:Type=\"String\">&#13;CR first&#13;\n"
    "CRLF&#13;CR\n"
    "\tlast&#13;</Data>\n"
    "    </Cell>\n"
    "    <Cell>\n"
    "     <Data ss:Type=\"String\">&#13;</Data>\n"
    "    </Cell>\n"
    "    <Cell>\n"
    "     <Data ss:Type=\"String\">ctl abcdef\x7Fg\xEF\xBF\xBD</Data>\n"
    "    </Cell>\n"
    "    <Cell>\n"
    "     <Data ss:Type=\"String\">ab\xF0\x9F\x94\xA7 \xC3\xA9 \xE2\x82\xAC "
    "\xF4\x8F\xBF\xBF</Data>\n"
    "    </Cell>\n"
    "    <Cell ss:StyleID=\"s2\">\n"
    "     <Data ss:Type=\"String\"/>\n"
    "    </Cell>\n"
    "    <Cell>\n"
    "     <Comment>\n"
    "      <ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\"/>\n"
    "     </Comment>\n"
    "    </Cell>\n"
    "   </Row>\n"
    "   <Row ss:Index=\"5\">\n"
    "    <Cell ss:Index=\"8\" ss:StyleID=\"s4\">\n"
    "     <Data ss:Type=\"String\">last column</Data>\n"
    "     <Comment ss:ShowAlways=\"1\">\n"
    "      <ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\">Дата</ss:Data>\n"
    "     </Comment>\n"
    "    </Cell>\n"
    "   </Row>\n"
    "   <Row>\n"
    "    <Cell>\n"
    "     <Data ss:Type=\"String\">last row</Data>\n"
    "    </Cell>\n"
    "   </Row>\n"
    "  </Table>\n"
    "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
    "   <PageSetup>\n"
    "    <Layout x:Orientation=\"Portrait\"/>\n"
    "   </PageSetup>\n"
    "  </WorksheetOptions>\n"
    " </Worksheet>\n"
    " <Worksheet ss:Name=\"Пусто\">\n"
    "  <Table ss:ExpandedColumnCount=\"1\" ss:ExpandedRowCount=\"1\" x:FullColumns=\"1\" "
    "x:FullRows=\"1\"/>\n"
    "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
    "   <PageSetup>\n"
    "    <Layout x:Orientation=\"Landscape\"/>\n"
    "   </PageSetup>\n"
    "   <Print>\n"
    "    <ValidPrinterInfo/>\n"
    "    <PaperSizeIndex>9</PaperSizeIndex>\n"
    "   </Print>\n"
    "  </WorksheetOptions>\n"
    " </Worksheet>\n"
    "</Workbook>\n";

// The shared head ends without a newline, so this tail, like the others, has to begin with one.
// With no styles the Styles element is still expected, self-closed, and with no sheets no
// Worksheet follows it.
const char NothingBytes[] = "\n"
                            " <Styles/>\n"
                            "</Workbook>\n";

// The row and column counts come from the size the sheet was given, 5000 by 30, not from its
// contents: no cell is ever set. The Table still needs an opening and a closing tag here because
// it holds Column elements.
const char WidthsOnlyBytes[] =
    "\n"
    " <Styles>\n"
    "  <Style ss:ID=\"s0\"/>\n"
    " </Styles>\n"
    " <Worksheet ss:Name=\"W\">\n"
    "  <Table ss:ExpandedColumnCount=\"30\" ss:ExpandedRowCount=\"5000\" "
    "x:FullColumns=\"1\" x:FullRows=\"1\">\n"
    "   <Column ss:Index=\"1\" ss:AutoFitWidth=\"0\" ss:Width=\"30\"/>\n"
    "   <Column ss:Index=\"30\" ss:AutoFitWidth=\"0\" ss:Width=\"375\"/>\n"
    "  </Table>\n"
    "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
    "   <PageSetup>\n"
    "    <Layout x:Orientation=\"Portrait\"/>\n"
    "   </PageSetup>\n"
    "   <Print>\n"
    "    <ValidPrinterInfo/>\n"
    "    <PaperSizeIndex>8</PaperSizeIndex>\n"
    "   </Print>\n"
    "  </WorksheetOptions>\n"
    " </Worksheet>\n"
    "</Workbook>\n";

// Styles of every option, alone and together, and one with none.
std::vector<xmlss::CellStyle> everyStyle() {
    using namespace xmlss;
    // The position in this vector is the style's number: styles[4] is written as "s4", and
    // setStyle(row, column, 4) refers to it. Inserting an entry in the middle would shift every
    // later ID in the expected bytes. The vector gets its full size at once, so the reference
    // taken next stays valid.
    std::vector<CellStyle> styles(6);
    CellStyle& all = styles[0];
    // Covers escaping inside an attribute: the ampersand, angle brackets and double quotes become
    // entities and the tab becomes &#9;, while the apostrophe stays as it is.
    all.font.name = QStringLiteral("A&B \"<Шрифт>\"\t'");
    all.font.size = 10.5;
    // Red sits in the lowest byte, the reverse of the written order: 0x0000FF is expected as
    // #FF0000, and the fill 0x123456 as #563412.
    all.font.colour = 0x0000FF;
    all.font.bold = true;
    all.fill = 0x123456;
    all.horizontal = HAlign::Left;
    all.vertical = VAlign::Bottom;
    all.wrapText = true;
    // A weight of 0 is still written, since it is the line style that makes this a border. The top
    // side is left unset here and gets no Border element.
    all.border(BorderSide::Left) = {LineStyle::Dash, 0};
    all.border(BorderSide::Right) = {LineStyle::Dot, 2};
    all.border(BorderSide::Bottom) = {LineStyle::Double, 3};
    // styles[1] has nothing at all
    styles[2].vertical = VAlign::Top;
    // Wrapping alone must be enough to produce an Alignment element, with neither a horizontal nor
    // a vertical attribute in it.
    styles[3].wrapText = true;
    styles[3].border(BorderSide::Top) = {LineStyle::Continuous, 1};
    styles[4].horizontal = HAlign::Right;
    styles[4].font.size = 8;
    styles[5].horizontal = HAlign::Center;
    styles[5].vertical = VAlign::Center;
    // Black is 0 and must not be taken for "no colour": the expected Font element carries #000000,
    // whereas a style that sets no font option has no Font element.
    styles[5].font.colour = 0;
    return styles;
}

// Texts with everything the writer must escape, drop or pass as it is.
xmlss::Sheet trickySheet() {
    using namespace xmlss;
    // The size is given as rows, then columns: 6 by 8. In the name, an attribute, tab, line feed
    // and carriage return become &#9;, &#10; and &#13;, because a parser would turn the raw
    // characters into spaces. U+0001 and U+FFFE are not allowed in XML 1.0 and are dropped.
    Sheet sheet(QStringLiteral("Лист <1> & \"кавычки\"\t\n\r'") + QChar(0x01) + QChar(0xFFFE), 6,
                8);
    // Widths are written at three quarters of the value set: 30 gives 22.5, 77 gives 57.75 and 1
    // gives 0.75. Columns count from 0 here and from 1 in the file, so column 3 appears as
    // ss:Index 4.
    sheet.setColumnWidth(0, 30);
    sheet.setColumnWidth(3, 77);
    sheet.setColumnWidth(7, 1);
    sheet.setColumnWidth(8, 50); // outside the sheet: not written

    // Row 0 tests when a cell states its place. The cell in column 0 needs no ss:Index, the one in
    // column 2 follows a gap and gets ss:Index 3, and columns 3 to 6 follow on without one.
    sheet.setText(0, 0, QStringLiteral("Номер"));
    sheet.setStyle(0, 0, 0);
    sheet.setText(0, 2, QStringLiteral("after a gap"));
    sheet.setStyle(0, 2, 5);
    sheet.setStyle(0, 3, 1);                                              // a style alone
    sheet.setComment(0, 4, QStringLiteral("note <shown> & \"q\""), true); // a note alone
    sheet.setText(0, 5, QStringLiteral("text"));
    // In element text only the carriage return is turned into a reference; the line feed and the
    // tab go out raw, unlike in an attribute. Being hidden, the note has no ss:ShowAlways
    // attribute at all, rather than one set to 0.
    sheet.setComment(0, 5, QStringLiteral("hidden\r\nnote\t'x'"), false);
    // The cell is still expected, as a bare Cell element: a style number out of range loses the
    // attribute but does not make the cell count as blank.
    sheet.setStyle(0, 6, 99); // a style the workbook has not: no style written

    // Since row 1 leaves no element, the next row has to state its place: row 2 carries ss:Index
    // 3.
    sheet.cell(1, 7); // a row of blank cells is left out

    // Text that already looks escaped is escaped again, so &amp; becomes &amp;amp; and reads back
    // as typed. The > is escaped too, which keeps the sequence ]]> out of the text, where XML
    // forbids it.
    sheet.setText(2, 1, QStringLiteral("<b>A & B</b> \"q\" 'a' ]]> &amp; >"));
    // An XML parser turns a raw CR or CRLF into a single LF, so each CR has to go out as &#13; to
    // survive reading. The text puts one at the start, before an LF, between letters and at the
    // very end.
    sheet.setText(2, 2, QStringLiteral("\rCR first\r\nCRLF\rCR\n\tlast\r"));
    sheet.setText(2, 3, QStringLiteral("\r"));
    // The literal is cut after each escape because a hex escape takes in every hex digit that
    // follows: "\x01b" would be one character. The controls below 0x20 used here are dropped, as
    // are U+FFFE and U+FFFF, while 0x7F and U+FFFD are legal and stay.
    sheet.setText(2, 4,
                  QString::fromUtf8("ctl a\x01"
                                    "b\x08"
                                    "c\x0b"
                                    "d\x0c"
                                    "e\x1f"
                                    "f\x7f"
                                    "g") +
                      QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xFFFD));
    // Surrogates count only in pairs. The lone high half after "a", the lone low half just before
    // a proper pair, and the low and high halves at the end are dropped, while U+1F527 and
    // U+10FFFF, the last code point, come through whole.
    sheet.setText(2, 5,
                  QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDD27) +
                      QString::fromUtf8("\xF0\x9F\x94\xA7 é € \xF4\x8F\xBF\xBF") + QChar(0xDD27) +
                      QChar(0xD83D));
    // The cell holds text even though none of it can be written, so an empty, self-closed Data
    // element is expected rather than no Data at all. The note of nothing in the next column
    // likewise keeps its Comment element.
    sheet.setText(2, 6, QString::fromUtf8("\x01\x02")); // nothing XML can carry
    sheet.setStyle(2, 6, 2);
    sheet.setComment(2, 7, QString(QChar(0xFFFF)), false); // a note of nothing

    // Row 3 was never touched, so row 4 is written with ss:Index 5, and its only cell, in the last
    // column, with ss:Index 8. Row 5 follows directly and needs no index.
    sheet.setText(4, 7, QStringLiteral("last column"));
    sheet.setStyle(4, 7, 4);
    sheet.setComment(4, 7, QStringLiteral("Дата"), true);
    sheet.setText(5, 0, QStringLiteral("last row"));
    sheet.setText(6, 0, QStringLiteral("beyond the sheet")); // not stored
    return sheet;
}

// The second sheet has no cells or widths, so its Table is self-closed. It also sets a paper size,
// which brings in the Print block; the first sheet leaves the size alone and has no such block.
xmlss::Workbook everything() {
    xmlss::Workbook book;
    book.styles = everyStyle();
    book.sheets.push_back(trickySheet());
    xmlss::Sheet empty(QStringLiteral("Пусто"), 1, 1);
    empty.orientation = xmlss::Orientation::Landscape;
    empty.paperSize = 9;
    book.sheets.push_back(empty);
    return book;
}

xmlss::Workbook nothing() {
    return xmlss::Workbook();
}

// The widths are set last column first, yet the file lists them by column: 40 becomes 30 at index
// 1, and 500 becomes 375 at index 30.
xmlss::Workbook widthsOnly() {
    xmlss::Workbook book;
    book.styles.resize(1);
    book.sheets.emplace_back(QStringLiteral("W"), 5000, 30);
    book.sheets.back().setColumnWidth(29, 500);
    book.sheets.back().setColumnWidth(0, 40);
    book.sheets.back().paperSize = 8;
    return book;
}

// Returns an empty array when saving or reading back fails. No expected text is empty, so a
// failure that leaves no message still fails the comparison. The file object is destroyed before
// the temporary directory, so the file is closed by the time the directory is removed.
QByteArray savedBytes(const xmlss::Workbook& book, QString* error) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("book.xml"));
    if (!book.save(name, error)) return QByteArray();
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes the first `room` bytes, then fails every write; counts the writes
// offered after the first failure.
class FullDevice : public QIODevice {
public:
    explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    QByteArray taken;
    int writesAfterFailure = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A block that does not fit is refused whole, never cut, so `taken` may end short of the room.
    // With room for 80 KiB and two blocks of 64 KiB, the first is kept and the second fails.
    // Failure is permanent: a later block is refused even if it would fit, and is counted.
    qint64 writeData(const char* data, qint64 size) override {
        if (failed_) ++writesAfterFailure;
        if (failed_ || taken.size() + size > room_) {
            failed_ = true;
            return -1;
        }
        taken.append(data, size);
        return size;
    }

private:
    qint64 room_;
    bool failed_ = false;
};

// Has to come out larger than the roomiest case of the failing-device test by more than 64 KiB,
// that is above 364 KiB; fewer rows or shorter texts may break that check. Each row has a text, a
// cell with only a style, and another text.
xmlss::Workbook manyRows() {
    xmlss::Workbook book;
    book.styles.resize(1);
    book.sheets.emplace_back(QStringLiteral("Строки"), 3000, 3);
    for (int r = 0; r < 3000; ++r) {
        book.sheets.back().setText(r, 0, QString::number(r));
        book.sheets.back().setText(r, 2, QStringLiteral("строка %1 из 3000").arg(r));
        book.sheets.back().setStyle(r, 1, 0);
    }
    return book;
}

} // namespace

using BookMaker = std::function<xmlss::Workbook()>;
// Lets the function type travel through Qt Test's data table, which stores its values as QVariant.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(BookMaker)

class TestXmlWorkbook : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these by name: the slot ending in _data fills the table, then the slot without
    // the suffix runs once per row.
    void bytes_data();
    void bytes();
    void failedDeviceStopsTheWriter_data();
    void failedDeviceStopsTheWriter();
};

void TestXmlWorkbook::bytes_data() {
    QTest::addColumn<BookMaker>("book");
    QTest::addColumn<QByteArray>("expected");
    // The explicit QByteArray is needed because two char arrays cannot be added with +. The
    // builder is stored, not called, so the workbook is made only when the row runs.
    QTest::newRow("every construct")
        << BookMaker(everything) << QByteArray(HeadBytes) + EverythingBytes;
    QTest::newRow("no styles, no sheets")
        << BookMaker(nothing) << QByteArray(HeadBytes) + NothingBytes;
    QTest::newRow("widths only") << BookMaker(widthsOnly)
                                 << QByteArray(HeadBytes) + WidthsOnlyBytes;
}

void TestXmlWorkbook::bytes() {
    QFETCH(BookMaker, book);
    QFETCH(QByteArray, expected);
    QString error;
    const QByteArray saved = savedBytes(book(), &error);
    // The error is checked before the bytes, so a failed save reports its own message instead of a
    // mismatch against an empty array.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(saved, expected);

    // The same document through a device of the caller's.
    QByteArray written;
    // The buffer writes straight into `written`, so the array can be compared without closing the
    // buffer first. The device must be opened beforehand.
    QBuffer buffer(&written);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(book().write(buffer));
    QCOMPARE(written, expected);
}

void TestXmlWorkbook::failedDeviceStopsTheWriter_data() {
    QTest::addColumn<qint64>("room");
    QTest::newRow("nothing") << qint64(0);
    // The first block the writer offers has to fit in this room, or `taken` stays empty and the
    // check on it fails.
    QTest::newRow("one chunk") << qint64(80 * 1024);
    QTest::newRow("most of it") << qint64(300 * 1024);
}

void TestXmlWorkbook::failedDeviceStopsTheWriter() {
    // A device that fails part-way: the writer says so, offers nothing more
    // and what it wrote before is the document's beginning.
    QFETCH(qint64, room);
    const xmlss::Workbook book = manyRows();
    QByteArray whole;
    QBuffer buffer(&whole);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(book.write(buffer));
    // Makes sure the device really runs out, with more than 64 KiB of the document still to come.
    // Were the document to fit, write() would succeed and the test would say nothing about
    // failure.
    QVERIFY(whole.size() > room + 64 * 1024);

    FullDevice device(room);
    QVERIFY(!book.write(device));
    QCOMPARE(device.writesAfterFailure, 0);
    // An empty array is a prefix of anything, so without this check the comparison below could
    // pass with nothing written. Only the case with no room may end up empty.
    QVERIFY(room == 0 || !device.taken.isEmpty());
    QVERIFY(whole.startsWith(device.taken));
}

// Runs the tests on a QCoreApplication, so the writer has to work without a GUI application.
QTEST_GUILESS_MAIN(TestXmlWorkbook)
#include "tst_xmlworkbook.moc"
