// SPDX-License-Identifier: MIT
// The analyzer memory commands of corrodat-cli (dump, explain, map, page,
// find, delete) as a user runs them: the built program against the
// simulator tool on a pseudo-terminal, serving an image made here with
// known pages, and dump / explain of an image file without any analyzer.

#include "analyzer/memorydump.h"
#include "analyzer/pages.h"
#include "clirun_helper.h"
#include "emulator/analyzeremulator.h"
#include "simulator_helper.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Said on standard error with exit code 0: an empty page is a valid answer, not a failure. page()
// and deletePage() both compare with this text.
const QString EmptyPage = QStringLiteral("Пустая запись.");

// The pages of the fixture image and what the map says of them.
struct FixturePage {
    // Page number in the analyzer, 0 to 499. mapMismatch() also uses it as the index into the
    // `pages` array of the JSON map.
    int page;
    // mapMismatch() compares it as a JSON number, that is as a double, which holds a 32-bit value
    // such as 16777215 exactly.
    uint32_t id;
    // The word the JSON map must give for the page. A page absent from the table is expected as
    // "free" with id 0.
    const char* state;
};
// Kept in step with fixtureAnalyzer() by hand: nothing derives one from the other. A page added or
// changed there must be changed here too, and also in the rows written out in mapText(),
// page_data() and find_data().
const FixturePage FixturePages[] = {
    {0, 123456, "corroded"},
    {7, 4242, "intact"},
    {250, 77, "corroded"},
    {499, 16777215, "intact"},
};

// A freshly set-up analyzer (serial 512) holding four indicators:
//  0: plate, 4 elements of 200 mk (3 panels), element 1 corroded on 1/03/2012;
//  7: monolith, 3 elements of 250 mk, the first 300 mk, none corroded;
//  250: plate, 2 elements, element 1 corroded;
//  499: plate with 17 in its element count (nine panels, element 1 read only).
// The clock correction is -200, the counter of active records 4.
AnalyzerEmulator fixtureAnalyzer() {
    // Filled page by page and returned by value, so the caller owns an independent analyzer.
    // initTestCase() takes both the reference bytes and the image file from one such object.
    AnalyzerEmulator emu;
    AnalyzerPage p0;
    p0.setId(123456);
    // The count is one more than the number of elements shown: 4 here gives the panel text "3(4)",
    // and 17 on page 499 gives "16(17)".
    p0.setElementCount(4);
    p0.setElementThickness(200);
    // Dates are given as year, month, day with a two-digit year: {10, 6, 1} is shown as 1/06/2010.
    p0.setMadeDate({10, 6, 1});
    // Slot 0 is the initialisation date, not an element: the page command shows it as 1/02/2011.
    // Slot k from 1 up is the date on which element k corroded.
    p0.setDates(0, {11, 2, 1});
    p0.setDates(1, {12, 3, 1});
    emu.storeIndicator(0, p0);

    AnalyzerPage p7;
    p7.setId(4242);
    p7.setElementCount(3);
    p7.setElementThickness(250);
    // Page 7 is the one page given a first thickness and a step, and the one expected to show as a
    // monolith with a line for the first element, 300 mk. The other pages leave both unset and
    // show as plates.
    p7.setFirstElementThickness(300);
    p7.setThicknessStep(50);
    p7.setMadeDate({15, 11, 20});
    // With slot 0 alone filled, no element has a corrosion date, so the map must call the page
    // intact.
    p7.setDates(0, {16, 1, 9});
    emu.storeIndicator(7, p7);

    AnalyzerPage p250;
    p250.setId(77);
    p250.setElementCount(2);
    p250.setElementThickness(100);
    p250.setMadeDate({12, 1, 2});
    p250.setDates(0, {12, 2, 3});
    // The date in slot 1 is what makes this page "corroded" in the map. Without it the row for
    // page 250 would have to show an intact indicator.
    p250.setDates(1, {13, 4, 5});
    emu.storeIndicator(250, p250);

    AnalyzerPage p499;
    p499.setId(16777215);
    p499.setElementCount(17);
    p499.setElementThickness(150);
    p499.setMadeDate({20, 12, 31});
    p499.setDates(0, {21, 1, 1});
    emu.storeIndicator(499, p499);

    // Explaining addresses 32766 and 32767 must give this value back with its sign, so a negative
    // number covers the signed reading of the two bytes.
    emu.setClockCorrection(-200);
    return emu;
}

// Splits output into lines without counting the final newline as one more line: "7\n" gives one
// line, and empty output gives an empty list. Just one trailing empty entry is dropped, so a
// surplus blank line at the end still shows as a difference.
QStringList outLines(const QByteArray& out) {
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The `map --json` document checked against the fixture; empty when it
// matches, else what differs.
QString mapMismatch(const QByteArray& json, int freedPage) {
    // Output that is not JSON gives a null document and thus an empty object, so it is reported as
    // a mismatch of keys and needs no check of its own.
    const QJsonObject doc = QJsonDocument::fromJson(json).object();
    // QJsonObject returns its keys sorted, so the order in which the tool wrote them does not
    // matter, but a missing or additional key does.
    if (doc.keys() != QStringList{"list", "pages"})
        return QStringLiteral("keys: ") + doc.keys().join(',');
    const QJsonArray pages = doc.value("pages").toArray();
    // Checked before the loop, so that pages.at(p) stays in range there.
    if (pages.size() != DeviceMemory::PageCount)
        return QStringLiteral("pages: %1").arg(pages.size());
    QJsonArray list;
    for (int p = 0; p < DeviceMemory::PageCount; ++p) {
        double id = 0;
        QString state = QStringLiteral("free");
        // freedPage takes one fixture page out of the expectation. With 7, page 7 is expected as
        // id 0 and "free", and 4242 leaves the list, which becomes 123456, 77, 16777215. With -1
        // no page matches and the whole fixture is expected.
        for (const FixturePage& f : FixturePages)
            if (f.page == p && p != freedPage) {
                id = f.id;
                state = QLatin1String(f.state);
                list.append(id);
            }
        QJsonObject expected;
        expected.insert("page", p);
        expected.insert("id", id);
        expected.insert("state", state);
        // The whole object is compared, so an unexpected extra member on a page fails as well as a
        // wrong value.
        if (pages.at(p).toObject() != expected)
            return QStringLiteral("page %1: %2")
                .arg(p)
                .arg(QString::fromUtf8(
                    QJsonDocument(pages.at(p).toObject()).toJson(QJsonDocument::Compact)));
    }
    // Arrays compare in order: the identifiers must be listed by rising page number, not by value.
    // 123456 on page 0 comes before 77 on page 250.
    if (doc.value("list").toArray() != list)
        return QStringLiteral("list: ") +
               QString::fromUtf8(QJsonDocument(doc.value("list").toArray()).toJson());
    return QString();
}

} // namespace

// Qt Test calls initTestCase() first, then the slots in their order here, running a test once for
// each row of the function with the same name plus `_data`. Tests that alter the analyzer or need
// a fault or the old command set start their own simulator; the others share sim_, whose contents
// must therefore stay as the fixture made them.
class TestCliMemory : public QObject {
    Q_OBJECT

private:
    // Declared before sim_, so it is destroyed after it: the simulator object is gone before the
    // folder with its image is removed.
    QTemporaryDir dir_;    // the data folder (no database) and the fixture image
    QString imageFile_;    // the fixture image
    // The reference for both dump tests, which format these bytes with memorydump::lines() and
    // compare the result with what the tool printed.
    QByteArray image_;     // its bytes
    // Runs from initTestCase() on. A command that succeeded in deleting a page here would break
    // the map, page and find tests that follow.
    SimulatorProcess sim_; // serves the fixture for the tests that only read

    // On the simulator's terminal as the port remembered in the data folder.
    SimRun onSim(const SimulatorProcess& sim, const QStringList& command) const {
        return onRememberedPort(dir_.path(), sim.path(), command);
    }

    // Returns the full path, or a null string when the file could not be opened or was written
    // short. The file is closed on return, so its bytes are on disk before the tool is started on
    // it. Empty content is accepted: 0 bytes written equals a size of 0.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
        return path;
    }

private slots:
    // When a check fails here Qt Test runs none of the tests, so they may rely on the program, the
    // image file and the running simulator without checking them again.
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram()));
        QVERIFY(dir_.isValid());
        const AnalyzerEmulator emu = fixtureAnalyzer();
        // The bytes and the file come from the same emulator, so a dump of the file and a dump
        // through the simulator can both be held against image_.
        image_ = emu.memory();
        imageFile_ = dir_.filePath(QStringLiteral("fixture.bin"));
        QString why;
        QVERIFY2(emu.saveImage(imageFile_, &why), qPrintable(why));
        // The simulator must be running before sim_.path() is of use as a port, and the image must
        // have been saved before this start.
        QVERIFY2(sim_.start({"--image", imageFile_, "--no-pacing"}, &why), qPrintable(why));
    }

    void badUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says"); // found in the first line
        QTest::newRow("explain nothing") << QStringList{"explain"} << "explain needs an ADDRESS";
        // One past the end: the image has 32768 bytes, so the last valid address is 32767, which
        // explainImageFile() asks for.
        QTest::newRow("address 32768") << QStringList{"explain", "32768"} << "\"32768\"";
        // The first address is good and the second is not. The command must be refused as a whole,
        // without printing an explanation of address 5.
        QTest::newRow("address -1") << QStringList{"explain", "5", "-1"} << "\"-1\"";
        // Addresses are read as decimal only, although the tool prints the hexadecimal form beside
        // them in its answers.
        QTest::newRow("address in hex") << QStringList{"explain", "0x7FEE"} << "\"0x7FEE\"";
        QTest::newRow("dump json") << QStringList{"dump", "--json"} << "unknown option --json";
        QTest::newRow("dump image without file") << QStringList{"dump", "--image"} << "--image";
        QTest::newRow("map decimal") << QStringList{"map", "--decimal"} << "--decimal";
        QTest::newRow("page nothing") << QStringList{"page"} << "page needs a page number";
        QTest::newRow("page two") << QStringList{"page", "1", "2"} << "unexpected argument 2";
        QTest::newRow("page yes") << QStringList{"page", "1", "--yes"} << "--yes";
        QTest::newRow("find nothing") << QStringList{"find"} << "find needs an ID";
        QTest::newRow("find not a number") << QStringList{"find", "12x"} << "ID must be";
        QTest::newRow("find abc") << QStringList{"find", "abc"} << "\"abc\"";
        QTest::newRow("find -5") << QStringList{"find", "-5"} << "\"-5\"";
        // The map gives id 0 to free pages, so 0 names no indicator and is refused as bad usage
        // instead of being searched for.
        QTest::newRow("find 0") << QStringList{"find", "0"} << "\"0\"";
        QTest::newRow("delete without --yes") << QStringList{"delete", "5"} << "give --yes";
        QTest::newRow("delete nothing")
            << QStringList{"delete", "--yes"} << "delete needs a page number";
        QTest::newRow("delete json")
            << QStringList{"delete", "5", "--yes", "--json"} << "unknown option --json";
    }
    // The port of a live simulator and a log are given on purpose: the command could reach the
    // analyzer if it were not refused first.
    void badUsage() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const QString log = dir_.filePath(QStringLiteral("usage.log"));
        const CliRun r = runCli(
            QStringList{"--data-dir", dir_.path(), "--port", sim_.path(), "--serial-log", log} +
            args);
        QVERIFY2(r.finished, qPrintable(r.err));
        // Exit code 2 means a bad command line. A command that was understood but failed ends with
        // 1, as in refusedImageFile() and dumpFailure().
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(QStringLiteral("corrodat-cli: ")), qPrintable(r.err));
        QVERIFY2(r.errLines().first().contains(says), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("--help\" for usage.")));
        // No other test uses this log name, so its absence shows that this test's runs opened no
        // log. Giving the name to another test would break the check.
        QVERIFY(!QFileInfo::exists(log)); // refused before any port was opened
    }

    // A page number that is no page: bad usage naming it, nothing sent.
    void badPageNumber_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("named");
        QTest::newRow("page abc") << QStringList{"page", "abc"} << "\"abc\"";
        QTest::newRow("page 500") << QStringList{"page", "500"} << "\"500\"";
        QTest::newRow("page -1") << QStringList{"page", "-1"} << "\"-1\"";
        QTest::newRow("delete 500") << QStringList{"delete", "500", "--yes"} << "\"500\"";
        QTest::newRow("delete 1.5") << QStringList{"delete", "1.5", "--yes"} << "\"1.5\"";
    }
    // Unlike in badUsage(), the log itself may exist here. What must be missing is a line of sent
    // bytes.
    void badPageNumber() {
        QFETCH(QStringList, command);
        QFETCH(QString, named);
        const QString log = dir_.filePath(QStringLiteral("page.log"));
        // The rows share one log name and the tool appends to an existing log, so text left by an
        // earlier row would be taken for this one's.
        QFile::remove(log);
        const CliRun r = runCli(onSim(sim_, QStringList{"--serial-log", log} + command));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.errLines().size(), 2);
        QVERIFY2(r.errLines().first().startsWith(QStringLiteral("corrodat-cli: N must be a page "
                                                                "number from 0 to 499")),
                 qPrintable(r.err));
        // The message ends with the argument as typed, in quotes: 1.5 must be named as "1.5", not
        // cut down to page 1.
        QVERIFY2(r.errLines().first().endsWith(named), qPrintable(r.err));
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        // In the log "> " stands before bytes sent to the analyzer, so its absence shows that
        // nothing was asked or, for delete, changed.
        QVERIFY2(!readFile(log).contains("> "), readFile(log).constData());
    }

    // ---- offline --------------------------------------------------------

    void dumpImageFile_data() {
        QTest::addColumn<bool>("decimal");
        QTest::newRow("hexadecimal") << false;
        QTest::newRow("decimal") << true;
    }
    void dumpImageFile() {
        QFETCH(bool, decimal);
        QStringList args{"--data-dir", dir_.path(), "dump", "--image", imageFile_};
        if (decimal) args << "--decimal";
        const CliRun r = runCli(args);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QStringList lines = outLines(r.out);
        // Compared before the lines themselves, so a cut or overlong dump fails with the two
        // counts instead of with one differing line.
        QCOMPARE(lines.size(), memorydump::LineCount);
        QCOMPARE(lines, memorydump::lines(image_, decimal ? memorydump::Mode::Decimal
                                                          : memorydump::Mode::Hexadecimal));
        // The separator after page 0 is there, empty.
        QCOMPARE(lines.at(4), QString());
    }

    void refusedImageFile_data() {
        QTest::addColumn<QString>("file"); // made by the test when it names a size
        QTest::addColumn<int>("size");     // -1: not made
        QTest::addColumn<QString>("reason");
        // One byte short of the exact size, the nearest case that must still be refused.
        QTest::newRow("too short") << "short.bin" << 32767
                                   << "это не образ памяти анализатора: в файле 32767 байт, а в "
                                      "образе ровно 32768";
        QTest::newRow("too long") << "long.bin" << 40000
                                  << "это не образ памяти анализатора: в файле 40000 байт, а в "
                                     "образе ровно 32768";
        QTest::newRow("empty") << "empty.bin" << 0
                               << "это не образ памяти анализатора: в файле 0 байт, а в образе "
                                  "ровно 32768";
        QTest::newRow("missing") << "missing.bin" << -1 << "файл не найден";
        // An empty reason means that its wording is not compared. The start of the message, with
        // the path, is still checked.
        QTest::newRow("a folder") << "." << -1 << "";
    }
    // Both commands that take --image must refuse the file alike: exit code 1, nothing on standard
    // output, and a single error line naming the path.
    void refusedImageFile() {
        QFETCH(QString, file);
        QFETCH(int, size);
        QFETCH(QString, reason);
        // A size of 0 or more makes the file, so 0 gives a real empty file. With -1 nothing is
        // written and the path is used as it stands, which for "." is the data folder itself.
        const QString path =
            size >= 0 ? writeFile(file, QByteArray(size, '\x11')) : dir_.filePath(file);
        // The path is empty only when writeFile() failed. Without this check the tool would be run
        // on an empty name.
        QVERIFY(!path.isEmpty());
        for (const QStringList& command :
             {QStringList{"dump", "--image", path}, QStringList{"explain", "1", "--image", path}}) {
            const CliRun r = runCli(QStringList{"--data-dir", dir_.path()} + command);
            QVERIFY2(r.finished, qPrintable(r.err));
            QCOMPARE(r.exitCode, 1);
            QVERIFY(r.out.isEmpty());
            const QString prefix = QStringLiteral("Не удалось прочитать файл ") +
                                   QDir::toNativeSeparators(path) + QStringLiteral(". Причина: ");
            QCOMPARE(r.errLines().size(), 1);
            QVERIFY2(r.err.startsWith(prefix), qPrintable(r.err));
            if (!reason.isEmpty()) QCOMPARE(r.errLines().first(), prefix + reason);
        }
    }

    void explainImageFile() {
        // Deliberately out of order: the answers must come in the order of the arguments, with 0
        // last.
        const QStringList addresses{"100",   "61",    "32000", "32245", "32300",
                                    "32750", "32751", "32766", "32767", "0"};
        const CliRun r = runCli(QStringList{"--data-dir", dir_.path(), "explain"} + addresses +
                                QStringList{"--image", imageFile_});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        // Each line is the address asked, a tab, the address panel, a tab and the meaning. The 500
        // pages fill addresses 0 to 31999, 64 bytes each, so 100 = 64 + 36 lies in page 1, and
        // 32000 is the first byte after the pages. A value of two bytes gives the same meaning at
        // both of its addresses, as 32750 and 32751 do. The empty panels of 32000 show that
        // nothing is carried over from 61 before it.
        const QStringList expected{
            // A byte of page 1 (no separator line on its dump line).
            "100\t100 [0064]\tГод активации ЭИ [1:12]",
            // Unused bytes of a page: the address shows, the meaning clears.
            "61\t61 [003D]\t",
            // The service area's first bytes hold nothing: both panels as they were.
            "32000\t\t",
            "32245\t\t",
            "32300\t32300 [7E2C]\tМассив признаков активности записи",
            "32750\t32750 [7FEE]\tСчетчик активных записей = 4",
            "32751\t32751 [7FEF]\tСчетчик активных записей = 4",
            "32766\t32766 [7FFE]\tКорректирующий временной коэффициент = -200",
            "32767\t32767 [7FFF]\tКорректирующий временной коэффициент = -200",
            "0\t0 [0000]\tГод инициализации ДЗМ [0]",
        };
        QCOMPARE(outLines(r.out), expected);
    }

    // ---- against the analyzer ---------------------------------------------

    void dumpAndExplainFromAnalyzer() {
        const QString log = dir_.filePath(QStringLiteral("dump.log"));
        const CliRun r = runCli(onSim(sim_, {"--serial-log", log, "dump"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        // The same reference as for the image file: the way the bytes arrive must not change the
        // dump.
        QCOMPARE(outLines(r.out), memorydump::lines(image_, memorydump::Mode::Hexadecimal));
        QVERIFY(readFile(log).contains("> 05 00 00 00")); // the whole image, command 5

        const CliRun e = runCli(onSim(sim_, {"explain", "32766", "32750"}));
        QVERIFY2(e.finished && e.exitCode == 0, qPrintable(e.err));
        QCOMPARE(outLines(e.out),
                 (QStringList{"32766\t32766 [7FFE]\tКорректирующий временной коэффициент = -200",
                              "32750\t32750 [7FEE]\tСчетчик активных записей = 4"}));
    }

    // The image read fails: the error is said, nothing is printed.
    void dumpFailure() {
        // Its own simulator, because the fault is set when the process starts. Command 5 is the
        // one that reads the whole image, as the log in dumpAndExplainFromAnalyzer() shows.
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--image", imageFile_, "--unrecognised", "5", "--no-pacing"}, &why),
                 qPrintable(why));
        const CliRun r = runCli(onSim(sim, {"dump"}));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        // A failed read must not leave part of a dump on standard output.
        QVERIFY(r.out.isEmpty());
        // Four bytes came where 32768 were awaited.
        QCOMPARE(r.errLines(), QStringList{"6  Нет связи через СОМ порт."});
    }

    void mapJson_data() {
        QTest::addColumn<bool>("oldSet");
        QTest::newRow("new command set") << false;
        QTest::newRow("old command set") << true;
    }
    void mapJson() {
        QFETCH(bool, oldSet);
        // Declared outside the `if`, so that the process object lives until the end of the test:
        // `sim` points to it and is used after that block.
        SimulatorProcess oldSim;
        const SimulatorProcess* sim = &sim_;
        if (oldSet) {
            QString why;
            QVERIFY2(oldSim.start({"--image", imageFile_, "--old-protocol", "--no-pacing"}, &why),
                     qPrintable(why));
            sim = &oldSim;
        }
        const QString log = dir_.filePath(QStringLiteral("map.log"));
        // Both rows write this log and the tool appends to it. Without the removal, command 67
        // from the first row would still be there and fail the second.
        QFile::remove(log);
        const CliRun r = runCli(onSim(*sim, {"--serial-log", log, "map", "--json"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QString mismatch = mapMismatch(r.out, -1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The new set reads the used pages (67), the old one the whole image (5).
        QCOMPARE(readFile(log).contains("> 43 "), !oldSet);
        QCOMPARE(readFile(log).contains("> 05 00 00 00"), oldSet);
    }

    void mapText() {
        const CliRun r = runCli(onSim(sim_, {"map"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        QStringList expected;
        const QString freeRow(25, QLatin1Char('.'));
        // 20 rows of 25 pages make 500. The label is the number of the row's first page,
        // right-aligned to three characters.
        for (int row = 0; row < 20; ++row)
            expected << QString::number(row * 25).rightJustified(3) + QLatin1Char(' ') + freeRow;
        // X is corroded, o is intact and a dot is free. The column is the page number modulo 25:
        // pages 0 and 7 fall in row 0, columns 0 and 7.
        expected[0] = QStringLiteral("  0 X......o.................");
        expected[10] = QStringLiteral("250 X........................");
        // 499 = 19 * 25 + 24, so the last page is the last character of the last row.
        expected[19] = QStringLiteral("475 ........................o");
        // After an empty line come the identifiers in page order, the same order as `list` in the
        // JSON form.
        expected << QString() << "123456"
                 << "4242"
                 << "77"
                 << "16777215";
        QCOMPARE(outLines(r.out), expected);
    }

    void page_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("lines");
        // In an element line the text of the panel comes before the tab and its colour after it.
        // The line for element 1 shows the date from slot 1 of the page.
        QTest::newRow("plate, element 1 corroded")
            << "0"
            << QStringList{" Анализатор № 512",
                           "Номер: 123456",
                           "Дата выпуска: 1/06/2010",
                           "Количество эл. индикации: 3(4)",
                           "Толщина одного эл.индикации: 200 мк",
                           "Пластинчатый",
                           "Дата иниц.: 1/02/2011",
                           "1  1/03/2012\tred",
                           "2 Целый\tgreen",
                           "3 Целый\tgreen"};
        QTest::newRow("monolith") << "7"
                                  << QStringList{" Анализатор № 512",
                                                 "Номер: 4242",
                                                 "Дата выпуска: 20/11/2015",
                                                 "Количество эл. индикации: 2(3)",
                                                 "Толщина одного эл.индикации: 250 мк",
                                                 "Монолитный",
                                                 "Толщина первого эл. индикации: 300 мк",
                                                 "Дата иниц.: 9/01/2016",
                                                 "1 Целый\tgreen",
                                                 "2 Целый\tgreen"};
        // Element count 17: nine panels show, element 1 alone is read, the
        // others keep their blank text and no colour.
        QStringList seventeen{" Анализатор № 512",
                              "Номер: 16777215",
                              "Дата выпуска: 31/12/2020",
                              "Количество эл. индикации: 16(17)",
                              "Толщина одного эл.индикации: 150 мк",
                              "Пластинчатый",
                              "Дата иниц.: 1/01/2021",
                              "1 Целый\tgreen"};
        // Together with element 1 above, these eight lines make the nine panels. The count in the
        // record must not lead to sixteen.
        for (int k = 2; k <= 9; ++k)
            seventeen << " \tnone";
        QTest::newRow("element count 17") << "499" << seventeen;
        // Page 3 is not in the fixture. The empty list tells page() to expect no output and the
        // empty-page message instead.
        QTest::newRow("empty page") << "3" << QStringList{};
    }
    void page() {
        QFETCH(QString, page);
        QFETCH(QStringList, lines);
        const CliRun r = runCli(onSim(sim_, {"page", page}));
        QVERIFY2(r.finished, qPrintable(r.err));
        // Also 0 for the empty page: the two cases differ in which stream carries the text, not in
        // the exit code.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(outLines(r.out), lines);
        QCOMPARE(r.errLines(), lines.isEmpty() ? QStringList{EmptyPage} : QStringList{});
    }

    void pageJson() {
        const CliRun r = runCli(onSim(sim_, {"page", "7", "--json"}));
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // The default handed to each conversion differs from the expected value, so a missing key
        // fails instead of passing: `empty` must be false and defaults to true, `monolithic` must
        // be true and defaults to false.
        QCOMPARE(o.value("page").toInt(-1), 7);
        QCOMPARE(o.value("empty").toBool(true), false);
        QCOMPARE(o.value("analyzer_text").toString(), QStringLiteral(" Анализатор № 512"));
        QCOMPARE(o.value("analyzer").toDouble(-1), 512.0);
        QCOMPARE(o.value("design_text").toString(), QStringLiteral("Монолитный"));
        QCOMPARE(o.value("monolithic").toBool(false), true);
        QCOMPARE(o.value("first_thickness_text").toString(),
                 QStringLiteral("Толщина первого эл. индикации: 300 мк"));
        QCOMPARE(o.value("first_thickness_um").toDouble(-1), 300.0);
        QCOMPARE(o.value("init_date_text").toString(), QStringLiteral("Дата иниц.: 9/01/2016"));
        // The dates for programs are in ISO form, year first, while the `_text` member keeps the
        // day-first wording of the panel.
        QCOMPARE(o.value("init_date").toString(), QStringLiteral("2016-01-09"));
        const QJsonArray elements = o.value("elements").toArray();
        QCOMPARE(elements.size(), 2);
        // The array index counts from 0 and `element` from 1, so index 1 holds element 2. An
        // intact element still has the `date` member, with a null value.
        QCOMPARE(elements.at(1).toObject(), (QJsonObject{{"element", 2},
                                                         {"corroded", false},
                                                         {"date", QJsonValue::Null},
                                                         {"text", "2 Целый"},
                                                         {"colour", "green"}}));

        // A plate indicator has no first-element thickness panel to show.
        const CliRun plate = runCli(onSim(sim_, {"page", "0", "--json"}));
        QVERIFY2(plate.finished && plate.exitCode == 0, qPrintable(plate.err));
        const QJsonObject p = QJsonDocument::fromJson(plate.out).object();
        // A missing key would give an undefined value, for which isNull() is false. The key must
        // therefore be present and hold null.
        QVERIFY(p.value("first_thickness_um").isNull());
        QVERIFY(p.value("first_thickness_text").isNull());
        QCOMPARE(p.value("monolithic").toBool(true), false);
        QCOMPARE(p.value("elements").toArray().at(0).toObject(),
                 (QJsonObject{{"element", 1},
                              {"corroded", true},
                              {"date", "2012-03-01"},
                              {"text", "1  1/03/2012"},
                              {"colour", "red"}}));
    }

    void find_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("err");
        // Standard output carries the page number alone, 7 for the identifier 4242, and standard
        // error stays empty.
        QTest::newRow("found") << "4242" << 0 << "7\n" << QStringList{};
        QTest::newRow("not found")
            << "999" << 1 << ""
            << QStringList{"ДЗМ с указанным номером 999 в анализаторе не найден."};
    }
    // Not found is a failure with exit code 1 and an empty standard output, so a caller can tell
    // it from a hit on page 0 without reading the message.
    void find() {
        QFETCH(QString, id);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QStringList, err);
        const CliRun r = runCli(onSim(sim_, {"find", id}));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(QString::fromUtf8(r.out), out);
        QCOMPARE(r.errLines(), err);
        QCOMPARE(r.exitCode, exitCode);
    }

    // An analyzer that does not know command 29: the search ends at the
    // first page with the reason, not after 500 pages with "not found". (It
    // has the old command set, so that the pages are asked one by one.)
    void findCommandNotRecognised() {
        // The old command set matters to this test: with the new one the search need not ask page
        // by page, and the count of requests below would prove nothing.
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--image", imageFile_, "--unrecognised", "29", "--old-protocol",
                            "--no-pacing"},
                           &why),
                 qPrintable(why));
        const QString log = dir_.filePath(QStringLiteral("find29.log"));
        QFile::remove(log);
        const CliRun r = runCli(onSim(sim, {"--serial-log", log, "find", "4242"}));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.errLines(), QStringList{"Команда анализатором не опознана!"});
        // 1D is 29 in hexadecimal. The identifier is on page 7, so a search that went on after the
        // refusal would have sent the command more than once.
        QCOMPARE(readFile(log).count("> 1D "), 1);
    }

    // The page goes: read afresh it is empty, and the map shows it free.
    void deletePage_data() {
        QTest::addColumn<bool>("oldSet");
        QTest::newRow("new command set") << false;
        QTest::newRow("old command set") << true;
    }
    void deletePage() {
        QFETCH(bool, oldSet);
        // A new simulator for each row, as the page is really deleted. The second row and
        // deleteNotDone() start again from imageFile_ and expect page 7 in it, so the deletion
        // must not reach that file.
        SimulatorProcess sim;
        QString why;
        QStringList simArgs{"--image", imageFile_, "--no-pacing"};
        if (oldSet) simArgs << "--old-protocol";
        QVERIFY2(sim.start(simArgs, &why), qPrintable(why));

        const CliRun d = runCli(onSim(sim, {"delete", "7", "--yes"}));
        QVERIFY2(d.finished, qPrintable(d.err));
        QCOMPARE(d.exitCode, 0);
        // The question goes to standard error even on success, which leaves standard output empty.
        QVERIFY(d.out.isEmpty());
        // The window's question, answered by --yes.
        QCOMPARE(d.errLines(), QStringList{"Удаление записи об индикаторе в анализаторе! Вы "
                                           "уверены? Страница 7."});

        // A second run of the tool against the same simulator, so the answer comes from the
        // analyzer's memory and not from anything the first run kept.
        const CliRun p = runCli(onSim(sim, {"page", "7"}));
        QVERIFY2(p.finished && p.exitCode == 0, qPrintable(p.err));
        QVERIFY(p.out.isEmpty());
        QCOMPARE(p.errLines(), QStringList{EmptyPage});

        const CliRun m = runCli(onSim(sim, {"map", "--json"}));
        QVERIFY2(m.finished && m.exitCode == 0, qPrintable(m.err));
        // With 7 as the freed page the map must show it free and without its identifier, and the
        // other three indicators unchanged.
        const QString mismatch = mapMismatch(m.out, 7);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // A page the analyzer did not clear: the delete fails with the reason,
    // the page is not marked free (no 61, no 65), and its indicator is still
    // on the map.
    void deleteNotDone_data() {
        QTest::addColumn<bool>("oldSet");
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<QString>("error");
        // Two faults at the same step: in one the command is accepted but the page is not cleared,
        // in the other the command is not recognised. The reason reported must tell them apart.
        const QStringList stuck{"--stuck-page", "7"};
        const QStringList unknown{"--unrecognised", "14"};
        const QString notCleared = QStringLiteral("Страница 7 не очищена. Ошибка!");
        const QString notRecognised = QStringLiteral("Команда анализатором не опознана!");
        QTest::newRow("not cleared, new set") << false << stuck << notCleared;
        QTest::newRow("not cleared, old set") << true << stuck << notCleared;
        QTest::newRow("14 not recognised, new set") << false << unknown << notRecognised;
        QTest::newRow("14 not recognised, old set") << true << unknown << notRecognised;
    }
    void deleteNotDone() {
        QFETCH(bool, oldSet);
        QFETCH(QStringList, fault);
        QFETCH(QString, error);
        SimulatorProcess sim;
        QString why;
        QStringList simArgs = QStringList{"--image", imageFile_, "--no-pacing"} + fault;
        if (oldSet) simArgs << "--old-protocol";
        QVERIFY2(sim.start(simArgs, &why), qPrintable(why));
        const QString log = dir_.filePath(QStringLiteral("delete-fault.log"));
        // The four rows share this log. Without the removal, the clear request of an earlier row
        // would satisfy the check for this one.
        QFile::remove(log);

        const CliRun d = runCli(onSim(sim, {"--serial-log", log, "delete", "7", "--yes"}));
        QVERIFY2(d.finished, qPrintable(d.err));
        QCOMPARE(d.exitCode, 1);
        QVERIFY(d.out.isEmpty());
        QCOMPARE(d.errLines(), (QStringList{"Удаление записи об индикаторе в анализаторе! Вы "
                                            "уверены? Страница 7.",
                                            error}));
        const QByteArray sent = readFile(log);
        // The clear was really attempted: 0E is command 14 and 07 the page. Without this check, a
        // tool that gave up before sending anything would pass the two checks below.
        QVERIFY(sent.contains("> 0E 00 07 00"));
        // 3D and 41 are 61 and 65 in hexadecimal, the commands that mark the page free. Sending
        // either after a failed clear would hide a record that is still in memory.
        QVERIFY(!sent.contains("> 3D "));
        QVERIFY(!sent.contains("> 41 "));

        // The map reads the pages flagged used (new set) or the whole image
        // (old set): page 7 is still there with its indicator.
        const CliRun m = runCli(onSim(sim, {"map", "--json"}));
        QVERIFY2(m.finished && m.exitCode == 0, qPrintable(m.err));
        // Here -1, unlike in deletePage(): after a failed delete the map must still match the
        // complete fixture.
        const QString mismatch = mapMismatch(m.out, -1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc file included after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliMemory)
#include "tst_climemory.moc"
