// SPDX-License-Identifier: MIT
#include "state/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Checks the settings from file text to window position: parsing, writing, replacing the file on
// disk, and turning stored window values into a placement that fits the screen. Most tests build a
// Settings value, send it through a file in a fresh temporary folder and compare the whole value,
// so a field changed by mistake shows up as well as one that was not read. The placement tests
// call the calculating functions with plain sizes and rectangles and need no real screen. The
// metatype declarations let the data tables carry these types as columns.
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(WindowPlacement::State)

// Readable comparison failures: a Settings value printed as its file text.
char* toString(const Settings& s) {
    // The saved text leaves out a path that could not be read back, so the path is added by
    // itself; otherwise two values differing only there would print alike. Qt Test frees the
    // result with delete[], which matches qstrdup.
    return qstrdup((settingsFileText(s) + "PortPath:" + s.portPath.toUtf8()).constData());
}

namespace {

// Builds an expected value inside a table row: the defaults with only the named fields changed.
Settings with(const std::function<void(Settings&)>& change) {
    Settings s;
    change(s);
    return s;
}

// A file that cannot be opened gives the same result as an empty one, so callers compare against
// text that is not empty.
QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// Opening with WriteOnly empties an existing file first. A short write counts as failure, and the
// file is closed when f goes out of scope.
bool writeFile(const QString& fileName, const QByteArray& bytes) {
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A settings value in which every field differs from its default.
Settings nonDefault() {
    Settings s;
    s.formColour = 255;
    s.gridColour = -1;
    s.fontColour = 16711680;
    s.progressBarColour = 65280;
    s.windowState = 2;
    s.windowTop = -8;
    s.windowHeight = 700;
    s.windowWidth = 1024;
    s.windowLeft = 130;
    s.colourNorm = 1;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus is applied. With the largest int on the next line, both ends of the range go
    // through the file.
    s.colourErr = -2147483647 - 1;
    s.colourBack = 2147483647;
    s.colourNew = 12345;
    s.colourAll = 0;
    s.nextSerialNumber = 100042;
    s.port = 17;
    s.flagVirtualSpeed = true;
    s.oldProtocol = true;
    return s;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void missingFileKeepsDefaults();
    void unreadableFileKeepsValues();
    void parse_data();
    void parse();
    void defaultFileText();
    void savedFileIsEighteenLinesInOrder();
    void portPathRoundTrip_data();
    void portPathRoundTrip();
    void windowPlacesFollowTheEighteenLines();
    void placement_data();
    void placement();
    void maximisedWindowReopensMaximised();
    void reachablePosition_data();
    void reachablePosition();
    void saveFailureKeepsOldFile_data();
    void saveFailureKeepsOldFile();
    void saveReplacesExistingFile();
};

// A missing file makes loadSettings return false, which a caller can tell from an empty file, for
// which it returns true.
void TestSettings::missingFileKeepsDefaults() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Settings s;
    QVERIFY(!loadSettings(dir.filePath("Corrodat.ini"), s));
    QCOMPARE(s, Settings());
}

void TestSettings::unreadableFileKeepsValues() {
    // A directory where the file should be cannot be read: values stay.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("Corrodat.ini"));
    // Starting from changed values shows that a failed load does not reset them to the defaults;
    // starting from defaults could not show it.
    Settings s = nonDefault();
    QVERIFY(!loadSettings(dir.filePath("Corrodat.ini"), s));
    QCOMPARE(s, nonDefault());
}

void TestSettings::parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Settings>("expected");

    QTest::newRow("empty file") << QByteArray() << Settings();
    // Keys are case-sensitive, so formcolor sets nothing, and COLOR= is only the tail of longer
    // keys. Lines without a known key are skipped without an error.
    QTest::newRow("unknown keys and blank lines")
        << QByteArray("[Main]\r\n\r\nCOLOR=5\r\nformcolor=5\r\nHELLO\r\n") << Settings();
    QTest::newRow("every key, own order, LF")
        << QByteArray("FlagOldConnect=TRUE\nPORT=3\nCOLORALL=1\nCOLORNEW=2\nCOLORBACK=3\n"
                      "COLORERR=4\nCOLORNORM=5\nWINDOWLEFT=6\nWINDOWWIDTH=7\nWINDOWHEIGHT=8\n"
                      "WINDOWTOP=9\nWINDOWSTATE=1\nPROGRESSBARCOLOR=10\nFONTCOLOR=11\n"
                      "GRIDCOLOR=12\nFORMCOLOR=13\nNEXTNUMANAL=14\nFlagVirtualSpeed=TRUE\n")
        << with([](Settings& s) {
               s.oldProtocol = true;
               s.port = 3;
               s.colourAll = 1;
               s.colourNew = 2;
               s.colourBack = 3;
               s.colourErr = 4;
               s.colourNorm = 5;
               s.windowLeft = 6;
               s.windowWidth = 7;
               s.windowHeight = 8;
               s.windowTop = 9;
               s.windowState = 1;
               s.progressBarColour = 10;
               s.fontColour = 11;
               s.gridColour = 12;
               s.formColour = 13;
               s.nextSerialNumber = 14;
               s.flagVirtualSpeed = true;
           });
    QTest::newRow("later line wins")
        << QByteArray("PORT=3\r\nWINDOWTOP=40\r\nPORT=4\r\n") << with([](Settings& s) {
               s.port = 4;
               s.windowTop = 40;
           });
    QTest::newRow("flag lower case true")
        << QByteArray("FlagOldConnect=true\r\n") << with([](Settings& s) { s.oldProtocol = true; });
    QTest::newRow("flag mixed case") << QByteArray("FlagVirtualSpeed=tRuE\r\n")
                                     << with([](Settings& s) { s.flagVirtualSpeed = true; });
    // A flag line with any other word sets the flag to false, even after an earlier TRUE.
    // Malformed numbers behave differently: they leave the earlier value alone.
    QTest::newRow("flag yes is false")
        << QByteArray("FlagOldConnect=TRUE\r\nFlagOldConnect=yes\r\n") << Settings();
    QTest::newRow("flag 1 is false") << QByteArray("FlagVirtualSpeed=1\r\n") << Settings();
    // 300 is 256 + 44, so 44 remains.
    QTest::newRow("PORT keeps low 8 bits")
        << QByteArray("PORT=300\r\n") << with([](Settings& s) { s.port = 44; });
    // The low 8 bits of -1 are all set, which gives 255.
    QTest::newRow("PORT -1") << QByteArray("PORT=-1\r\n")
                             << with([](Settings& s) { s.port = 255; });
    QTest::newRow("negative colours")
        << QByteArray("COLORERR=-16777216\r\nFORMCOLOR=-2147483648\r\n") << with([](Settings& s) {
               s.colourErr = -16777216;
               s.formColour = -2147483647 - 1;
           });
    // Spaces and tabs around a number are dropped, and a leading plus sign is accepted.
    QTest::newRow("plus sign and spaces around a number")
        << QByteArray("WINDOWTOP=+12\r\nWINDOWLEFT= \t7 \r\n") << with([](Settings& s) {
               s.windowTop = 12;
               s.windowLeft = 7;
           });
    // A number must fill the whole value and fit an int: 2147483648 is one too high and
    // -2147483649 one too low, and both are ignored rather than clamped. The long PORT value is
    // rejected too, so the cut to 8 bits applies only to a number that was first read as an int.
    QTest::newRow("malformed numbers ignored")
        << QByteArray("FORMCOLOR=12a\r\nGRIDCOLOR=\r\nFONTCOLOR=0x10\r\nCOLORNORM=1.5\r\n"
                      "COLORERR=2147483648\r\nCOLORBACK=-2147483649\r\nCOLORNEW=-\r\n"
                      "COLORALL=1 2\r\nPORT=99999999999999999999\r\nNEXTNUMANAL=--1\r\n")
        << Settings();
    QTest::newRow("malformed keeps the earlier line's value")
        << QByteArray("NEXTNUMANAL=77\r\nNEXTNUMANAL=x77\r\n")
        << with([](Settings& s) { s.nextSerialNumber = 77; });
    // A key is recognised anywhere in the line, not just at its start.
    QTest::newRow("key inside a longer line")
        << QByteArray("xxFORMCOLOR=255\r\n") << with([](Settings& s) { s.formColour = 255; });
    // The first line contains FORMCOLOR=, but its value starts after the first equals sign and is
    // B FORMCOLOR=5, which is no number. In the same way PORT gets 6=7. Both fields keep their
    // defaults.
    QTest::newRow("value after the first =")
        << QByteArray("A=B FORMCOLOR=5\r\nPORT=6=7\r\n") << Settings();
    // The second line contains both keys, and both get the value 1FlagOldConnect=. As a number it
    // is malformed and ignored; as a flag it is not TRUE, so it turns off the flag set by the line
    // before.
    QTest::newRow("two keys in one line share the value")
        << QByteArray("FlagOldConnect=TRUE\r\nNEXTNUMANAL=1FlagOldConnect=\r\n") << Settings();
    QTest::newRow("LF endings") << QByteArray("WINDOWWIDTH=900\nWINDOWHEIGHT=700\n")
                                << with([](Settings& s) {
                                       s.windowWidth = 900;
                                       s.windowHeight = 700;
                                   });
    // A lone CR ends a line as well; otherwise the whole text would be one line and neither number
    // could be read.
    QTest::newRow("CR endings") << QByteArray("WINDOWWIDTH=900\rWINDOWHEIGHT=700\r")
                                << with([](Settings& s) {
                                       s.windowWidth = 900;
                                       s.windowHeight = 700;
                                   });
    QTest::newRow("no line end after the last line")
        << QByteArray("PORT=1\r\nFlagOldConnect=TRUE") << with([](Settings& s) {
               s.port = 1;
               s.oldProtocol = true;
           });
    // The equals sign belongs to the text searched for: PORTPATH= does not contain PORT=, so port
    // stays at its default.
    QTest::newRow("PORTPATH is not PORT")
        << QByteArray("PORTPATH=/dev/ttyUSB0\r\n")
        << with([](Settings& s) { s.portPath = QStringLiteral("/dev/ttyUSB0"); });
    QTest::newRow("PORT is not PORTPATH")
        << QByteArray("PORT=7\r\n") << with([](Settings& s) { s.port = 7; });
    // The four numbers are left, top, width and height. Left may be negative, as on a monitor to
    // the left of the primary one, and spaces around each number are allowed.
    QTest::newRow("window places")
        << QByteArray("DUMPPLACE=100,80,850,620\r\nHELPPLACE=-1920,0,760,540\r\n"
                      "GRAPHPLACE= 10 , 20 , 1050 , 670 \r\nSERVICEINFOPLACE=5,6,635,430\r\n")
        << with([](Settings& s) {
               s.memoryDumpPlace = QRect(100, 80, 850, 620);
               s.helpPlace = QRect(-1920, 0, 760, 540);
               s.graphPlace = QRect(10, 20, 1050, 670);
               s.serviceInfoPlace = QRect(5, 6, 635, 430);
           });
    // A place no window can take is no place: the window opens as it would
    // without one.
    QTest::newRow("damaged window places")
        << QByteArray("DUMPPLACE=1,2,3\r\nHELPPLACE=1,2,0,5\r\nGRAPHPLACE=a,b,c,d\r\n"
                      "SERVICEINFOPLACE=1,2,40000,5\r\nDUMPPLACE=2000000,0,100,100\r\n"
                      "HELPPLACE=1,2,-5,5\r\nGRAPHPLACE=1,2,3,4,5\r\n")
        << Settings();
}

void TestSettings::parse() {
    QFETCH(QByteArray, text);
    QFETCH(Settings, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("Corrodat.ini");
    QVERIFY(writeFile(file, text));
    Settings s;
    // Loading succeeds for every row, including the malformed ones: the result says whether the
    // file could be read, not whether its lines made sense.
    QVERIFY(loadSettings(file, s));
    QCOMPARE(s, expected);
}

// The expected text is spelled out rather than built from Settings, so a changed default, key,
// order or line ending fails here.
void TestSettings::defaultFileText() {
    // A run without changes writes the defaults, eighteen keys in this order.
    QCOMPARE(settingsFileText(Settings()), QByteArray("FORMCOLOR=8103047\r\n"
                                                      "GRIDCOLOR=8706451\r\n"
                                                      "FONTCOLOR=1118223\r\n"
                                                      "PROGRESSBARCOLOR=255\r\n"
                                                      "WINDOWSTATE=0\r\n"
                                                      "WINDOWTOP=5\r\n"
                                                      "WINDOWHEIGHT=640\r\n"
                                                      "WINDOWWIDTH=800\r\n"
                                                      "WINDOWLEFT=5\r\n"
                                                      "COLORNORM=8706451\r\n"
                                                      "COLORERR=5859801\r\n"
                                                      "COLORBACK=16577999\r\n"
                                                      "COLORNEW=9362391\r\n"
                                                      "COLORALL=255\r\n"
                                                      "NEXTNUMANAL=0\r\n"
                                                      "PORT=0\r\n"
                                                      "FlagVirtualSpeed=FALSE\r\n"
                                                      "FlagOldConnect=FALSE\r\n"));
}

void TestSettings::savedFileIsEighteenLinesInOrder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("Corrodat.ini");
    const Settings s = nonDefault();
    QString error;
    QVERIFY2(saveSettings(file, s, &error), qPrintable(error));

    const QByteArray bytes = readAll(file);
    QVERIFY(bytes.endsWith("\r\n"));
    // Every LF belongs to a CR LF pair.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    // Together with the check above, this rules out a lone CR as well as a lone LF.
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    // The last CR LF is cut off first, so that the split gives no empty item at the end. Each line
    // but the last then keeps its CR, which is why only the final expected entry has none.
    const QList<QByteArray> lines = bytes.left(bytes.size() - 2).split('\n');
    const QList<QByteArray> expected = {"FORMCOLOR=255\r",         "GRIDCOLOR=-1\r",
                                        "FONTCOLOR=16711680\r",    "PROGRESSBARCOLOR=65280\r",
                                        "WINDOWSTATE=2\r",         "WINDOWTOP=-8\r",
                                        "WINDOWHEIGHT=700\r",      "WINDOWWIDTH=1024\r",
                                        "WINDOWLEFT=130\r",        "COLORNORM=1\r",
                                        "COLORERR=-2147483648\r",  "COLORBACK=2147483647\r",
                                        "COLORNEW=12345\r",        "COLORALL=0\r",
                                        "NEXTNUMANAL=100042\r",    "PORT=17\r",
                                        "FlagVirtualSpeed=TRUE\r", "FlagOldConnect=TRUE"};
    QCOMPARE(lines, expected);

    Settings back;
    QVERIFY(loadSettings(file, back));
    QCOMPARE(back, s);
}

void TestSettings::portPathRoundTrip_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stored");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("device path") << QStringLiteral("/dev/ttyUSB0") << true;
    // The path is everything after the first equals sign, taken as it is: later equals signs and
    // the spaces at both ends survive, although numbers are trimmed.
    QTest::newRow("with = and spaces") << QStringLiteral(" /dev/serial/by-id/a=b ") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("/dev/порт") << true;
    // These could not be read back without changing other settings.
    QTest::newRow("line break") << QStringLiteral("/dev/x\r\nPORT=9") << false;
    // Written out, the line would contain PORT= and so would also be taken as a PORT line.
    QTest::newRow("holds a key") << QStringLiteral("/tmp/PORT=9") << false;
    // Read back, such a line would also count for FlagOldConnect, and since its value is not TRUE
    // it would turn the flag off.
    QTest::newRow("holds a flag key") << QStringLiteral("/tmp/FlagOldConnect=x") << false;
}

void TestSettings::portPathRoundTrip() {
    QFETCH(QString, path);
    QFETCH(bool, stored);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("Corrodat.ini");
    Settings s = nonDefault();
    s.portPath = path;
    QString error;
    // Saving must succeed for paths that cannot be stored too: the path is left out and the other
    // settings are still written.
    QVERIFY2(saveSettings(file, s, &error), qPrintable(error));

    const QByteArray bytes = readAll(file);
    // The same settings without a path serve twice: their text is the expected start of the file,
    // and they are the expected result of loading when the path was left out.
    Settings without = s;
    without.portPath.clear();
    const QByteArray eighteen = settingsFileText(without);
    QCOMPARE(eighteen.count("\r\n"), 18);
    // The eighteen lines stay first and unchanged; the path follows them.
    if (stored)
        QCOMPARE(bytes, eighteen + "PORTPATH=" + path.toUtf8() + "\r\n");
    else
        QCOMPARE(bytes, eighteen);

    Settings back;
    QVERIFY(loadSettings(file, back));
    QCOMPARE(back, stored ? s : without);
}

void TestSettings::windowPlacesFollowTheEighteenLines() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("Corrodat.ini");
    Settings s = nonDefault();
    s.memoryDumpPlace = QRect(-1900, 40, 900, 600);
    s.helpPlace = QRect(300, 200, 760, 540);
    // A place at 0,0 is a real place and gets its line; only a null rectangle means that there is
    // none.
    s.serviceInfoPlace = QRect(0, 0, 640, 430);
    // The graph window never closed: no line for it.
    QString error;
    QVERIFY2(saveSettings(file, s, &error), qPrintable(error));

    Settings without = s;
    // With null places no place lines are written, so the text holds just the eighteen lines to
    // compare with.
    without.memoryDumpPlace = without.helpPlace = without.serviceInfoPlace = QRect();
    const QByteArray eighteen = settingsFileText(without);
    QCOMPARE(eighteen.count("\r\n"), 18);
    const QByteArray bytes = readAll(file);
    QVERIFY(bytes.startsWith(eighteen));
    const QByteArray places = bytes.mid(eighteen.size());
    QCOMPARE(places, QByteArray("DUMPPLACE=-1900,40,900,600\r\n"
                                "HELPPLACE=300,200,760,540\r\n"
                                "SERVICEINFOPLACE=0,0,640,430\r\n"));
    // A reader of the eighteen-line file tests every line for each of its
    // keys' texts: none is in the place lines, so it reads the file as
    // though they were not there.
    const QList<QByteArray> eighteenLines = eighteen.split('\n');
    for (const QByteArray& line : places.split('\n'))
        for (QByteArray key : eighteenLines) {
            // Reduces a line to its key and equals sign: FORMCOLOR=255 becomes FORMCOLOR=. The
            // empty piece after the last line end has no equals sign, so indexOf gives -1 and the
            // key becomes empty; it must be skipped, because every line contains an empty text.
            key = key.left(key.indexOf('=') + 1);
            if (!key.isEmpty()) QVERIFY2(!line.contains(key), line.constData());
        }

    Settings back;
    QVERIFY(loadSettings(file, back));
    QCOMPARE(back, s);
}

// The geometry column is compared only where applyGeometry is true; the other rows hold an empty
// rectangle as filler.
void TestSettings::placement_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<WindowPlacement::State>("state");
    QTest::addColumn<bool>("applyGeometry");
    QTest::addColumn<QRect>("geometry");

    const QSize fullHd(1920, 1080);
    QTest::newRow("no file") << QByteArray() << fullHd << WindowPlacement::Normal << true
                             << QRect(5, 5, 800, 640);
    QTest::newRow("normal with geometry")
        << QByteArray("WINDOWSTATE=0\r\nWINDOWTOP=20\r\nWINDOWLEFT=30\r\n"
                      "WINDOWWIDTH=1000\r\nWINDOWHEIGHT=700\r\n")
        << fullHd << WindowPlacement::Normal << true << QRect(30, 20, 1000, 700);
    QTest::newRow("maximised: stored size not applied")
        << QByteArray("WINDOWSTATE=1\r\nWINDOWTOP=20\r\nWINDOWLEFT=30\r\n") << fullHd
        << WindowPlacement::Maximized << false << QRect();
    QTest::newRow("taller than the screen") << QByteArray("WINDOWHEIGHT=2000\r\n") << fullHd
                                            << WindowPlacement::Maximized << false << QRect();
    // The size check comes before the stored state: 1921 is one pixel wider than the screen, so
    // the window is maximised although state 2 alone would minimise it.
    QTest::newRow("wider than the screen")
        << QByteArray("WINDOWSTATE=2\r\nWINDOWWIDTH=1921\r\n") << fullHd
        << WindowPlacement::Maximized << false << QRect();
    // A size equal to the screen still fits; only a larger one leads to maximising.
    QTest::newRow("exactly the screen size")
        << QByteArray("WINDOWWIDTH=1920\r\nWINDOWHEIGHT=1080\r\n") << fullHd
        << WindowPlacement::Normal << true << QRect(5, 5, 1920, 1080);
    QTest::newRow("minimised") << QByteArray("WINDOWSTATE=2\r\n") << fullHd
                               << WindowPlacement::Minimized << false << QRect();
    // An unknown state also discards the stored position, so WINDOWTOP=20 has no effect.
    QTest::newRow("unknown state: normal, no geometry")
        << QByteArray("WINDOWSTATE=7\r\nWINDOWTOP=20\r\n") << fullHd << WindowPlacement::Normal
        << false << QRect();
    // The default window of 800 by 640 is larger than this screen in both directions, so even a
    // first start is maximised.
    QTest::newRow("default size on a small screen")
        << QByteArray() << QSize(640, 480) << WindowPlacement::Maximized << false << QRect();
}

void TestSettings::placement() {
    QFETCH(QByteArray, file);
    QFETCH(QSize, screen);
    QFETCH(WindowPlacement::State, state);
    QFETCH(bool, applyGeometry);
    QFETCH(QRect, geometry);

    Settings s;
    // The text is parsed without a file, so the row called no file is an empty text that leaves
    // the defaults in place.
    parseSettingsText(file, s);
    const WindowPlacement p = computePlacement(s, screen);
    QCOMPARE(p.state, state);
    QCOMPARE(p.applyGeometry, applyGeometry);
    if (applyGeometry) QCOMPARE(p.geometry, geometry);
}

void TestSettings::maximisedWindowReopensMaximised() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("Corrodat.ini");
    Settings s;
    // The first argument says maximised and the second normal; with neither set the code is 2, as
    // checked at the end.
    s.windowState = windowStateCode(true, false);
    // Differs from the default, so the file holds a position that the maximised window must not be
    // given.
    s.windowTop = 100;
    QVERIFY(saveSettings(file, s));
    // The line ends on both sides make this match a whole line, so a value such as 10 would not
    // pass.
    QVERIFY(readAll(file).contains("\r\nWINDOWSTATE=1\r\n"));

    Settings back;
    QVERIFY(loadSettings(file, back));
    const WindowPlacement p = computePlacement(back, QSize(1920, 1080));
    QCOMPARE(p.state, WindowPlacement::Maximized);
    QVERIFY(!p.applyGeometry);

    // A minimised or full-screen window is written as 2, a normal one as 0.
    QCOMPARE(windowStateCode(false, false), 2);
    QCOMPARE(windowStateCode(false, true), 0);
}

void TestSettings::reachablePosition_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens"); // the first is the primary screen
    QTest::addColumn<QPoint>("position");

    // Free areas below a 40-pixel panel at the top.
    const QRect left(0, 40, 1920, 1040);
    // The second area is shorter: it ends at 40 + 984 = 1024, while the left one ends at 40 + 1040
    // = 1080. The row about the second monitor's bottom depends on this.
    const QRect right(1920, 40, 1280, 984);
    const QList<QRect> one{left};
    const QList<QRect> two{left, right};
    QTest::newRow("inside the screen: kept") << QRect(30, 60, 800, 640) << one << QPoint(30, 60);
    QTest::newRow("at the area's corner: kept") << QRect(0, 40, 800, 640) << one << QPoint(0, 40);
    // Of the 800 pixels of caption, 300 are still on the screen, enough to take hold of, so the
    // window may stay partly outside.
    QTest::newRow("partly past the left edge, caption held: kept")
        << QRect(-500, 100, 800, 640) << one << QPoint(-500, 100);
    // Only the vertical position changes, from 25 to the area's top at 40; a usable left position
    // is kept.
    QTest::newRow("caption above the area: moved down")
        << QRect(100, 25, 800, 640) << one << QPoint(100, 40);
    QTest::newRow("caption above the screen (y = -15): moved down")
        << QRect(5, -15, 800, 640) << one << QPoint(5, 40);
    // Only 1920 - 1850 = 70 pixels of the caption would show, which is too little. The window
    // moves left until it fits: 1920 - 800 = 1120.
    QTest::newRow("only a sliver on the left edge: moved in")
        << QRect(1850, 100, 800, 640) << one << QPoint(1120, 100);
    QTest::newRow("on the second monitor: kept")
        << QRect(2100, 300, 800, 640) << two << QPoint(2100, 300);
    // 120 pixels of the caption lie on the left screen and 680 on the right; it need not fit on a
    // single one.
    QTest::newRow("caption across both monitors: kept")
        << QRect(1800, 300, 800, 640) << two << QPoint(1800, 300);
    QTest::newRow("second monitor gone: onto the primary")
        << QRect(2100, 300, 800, 640) << one << QPoint(1120, 300);
    // Each direction is limited by itself: left rises to 0, and top drops to 1080 - 640 = 440,
    // where the window's bottom meets the area's.
    QTest::newRow("far below and left: onto the primary")
        << QRect(-5000, 4000, 800, 640) << one << QPoint(0, 440);
    // The window cannot fit, so its top left corner goes to the area's corner, which keeps the
    // start of the caption in reach.
    QTest::newRow("larger than the primary: its corner")
        << QRect(3000, 3000, 2500, 1500) << one << QPoint(0, 40);
    // The top at 1030 is below the second area's end at 1024, so the caption is on no screen. The
    // window goes to the primary screen, not the nearest: left is 1920 - 800 = 1120 and top is
    // 1080 - 640 = 440.
    QTest::newRow("below the second monitor's bottom")
        << QRect(2000, 1030, 800, 640) << two << QPoint(1120, 440);
}

void TestSettings::reachablePosition() {
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, position);
    // The primary area is passed separately as the place to fall back to, besides being in the
    // list.
    QCOMPARE(reachableWindowPosition(frame, screens, screens.first()), position);
}

void TestSettings::saveFailureKeepsOldFile_data() {
    QTest::addColumn<QString>("target"); // relative to the test directory
    QTest::addColumn<QString>("keeper"); // an existing file that must stay as it was
    // Saving does not create a missing folder; it fails.
    QTest::newRow("missing directory") << "missing/Corrodat.ini"
                                       << "other.ini";
    QTest::newRow("target is a directory") << "Corrodat.ini"
                                           << "Corrodat.ini/inside.txt";
    QTest::newRow("parent is a file") << "other.ini/Corrodat.ini"
                                      << "other.ini";
}

void TestSettings::saveFailureKeepsOldFile() {
    QFETCH(QString, target);
    QFETCH(QString, keeper);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keeperPath = dir.filePath(keeper);
    // In the row where the target is a directory, this creates the directory called Corrodat.ini,
    // and the keeper inside it stops it from being replaced as if it were empty.
    QVERIFY(QDir().mkpath(QFileInfo(keeperPath).path()));
    const QByteArray old = "FORMCOLOR=1\r\n";
    QVERIFY(writeFile(keeperPath, old));

    QString error;
    QVERIFY(!saveSettings(dir.filePath(target), nonDefault(), &error));
    QVERIFY(error.contains(QStringLiteral("Corrodat.ini")));
    // The message must say more than the bare file name: at least eleven further characters are
    // required.
    QVERIFY(error.size() > QStringLiteral("Corrodat.ini").size() + 10);
    QCOMPARE(readAll(keeperPath), old);
    // A failed save may leave no temporary file behind, hidden ones included. Only other.ini may
    // be there, in the rows that use it as keeper; in the directory row the top folder holds no
    // file at all.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
             QFileInfo(dir.filePath("other.ini")).isFile() ? 1 : 0);
}

void TestSettings::saveReplacesExistingFile() {
    // An older, longer file is replaced whole, not overwritten in place.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("Corrodat.ini");
    // 4096 bytes are more than the new text needs, so writing over the start alone would leave a
    // tail of x that the next check finds.
    QVERIFY(writeFile(file, QByteArray(4096, 'x')));
    QVERIFY(saveSettings(file, Settings()));
    QCOMPARE(readAll(file), settingsFileText(Settings()));
    // One file in the folder means that saving left no temporary or backup copy beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
