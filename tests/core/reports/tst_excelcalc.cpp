// The exported workbook as a spreadsheet program sees it: LibreOffice Calc
// converts it headless, and the sheet name, every cell's text, the notes on
// the heading cells, the column widths and the look of the two used styles
// are compared with what was written. Skipped when LibreOffice is missing.

#include "reports/exceltable.h"
#include "scriptedoperator.h"
#include "state/appstate.h"
#include "workbook_helper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using wbtest::plateRecord;

namespace {

constexpr int ConvertTimeoutMs = 300000; // a cold start on a busy machine is slow

const QList<int> WidthsPx = {40, 30,  70,  100, 100, 80,  100, 100, 120, 150, 150, 150,
                             80, 500, 100, 100, 100, 100, 100, 100, 100, 100, 100};

QString sofficePath() {
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QLatin1String(name));
        if (!p.isEmpty()) return p;
    }
    return QString();
}

// One RFC 4180 style record per row; quoted fields may hold separators,
// quotes (doubled) and line breaks.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    if (any) rows << (row << field);
    return rows;
}

QString htmlText(QString s) {
    s.replace(QStringLiteral("<br/>"), QStringLiteral("\n"));
    s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s.trimmed();
}

} // namespace

class TestExcelCalc : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensInCalc();

private:
    // Runs soffice on `input`; the result lands in `outDir`.
    bool convert(const QString& input, const QStringList& options, const QString& outDir);

    QString soffice_;
    QTemporaryDir work_;
};

void TestExcelCalc::initTestCase() {
    soffice_ = sofficePath();
    if (soffice_.isEmpty())
        QSKIP("LibreOffice is not installed (no soffice on PATH); install the Debian package "
              "libreoffice-calc-nogui to run the spreadsheet acceptance check");
    QVERIFY(work_.isValid());
}

bool TestExcelCalc::convert(const QString& input, const QStringList& options,
                            const QString& outDir) {
    // A profile of its own, so that parallel runs and a user's running
    // LibreOffice do not get in the way.
    const QString profile =
        QUrl::fromLocalFile(QDir(work_.path()).filePath(QStringLiteral("profile"))).toString();
    QStringList args{QStringLiteral("-env:UserInstallation=") + profile,
                     QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     QStringLiteral("--nolockcheck")};
    args << options << QStringLiteral("--outdir") << outDir << input;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(soffice_, args);
    if (!p.waitForStarted(60000)) {
        qWarning("soffice did not start: %s", qPrintable(p.errorString()));
        return false;
    }
    if (!p.waitForFinished(ConvertTimeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
        qWarning("soffice did not finish in time");
        return false;
    }
    qInfo("soffice %s: %lld ms", qPrintable(options.join(QLatin1Char(' '))), t.elapsed());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("soffice failed: %s", p.readAll().constData());
        return false;
    }
    return true;
}

void TestExcelCalc::opensInCalc() {
    // Records of every kind of row, notes with markup characters and Cyrillic.
    AppState state;
    QList<IndicatorRecord> records;
    IndicatorRecord a = plateRecord(345678, 10, 250, {15, 7, 1});
    a.setNote(QStringLiteral("Узел <7> & \"отвод\" 'Б'\tДу 300\nвторая строка"));
    a.setWallThickness(12.3);
    a.setSourceSerialNo(1203);
    records << a;
    records << plateRecord(12, 2, 100, {14, 3, 5}, {{14, 3, 5}});
    IndicatorRecord c = plateRecord(700, 10, 100, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
    c.setNote(QStringLiteral("  пробелы по краям  "));
    c.setWallThickness(0.05);
    records << c;
    IndicatorRecord d = plateRecord(9, 16, 50, {12, 1, 1});
    for (int k = 1; k <= 15; ++k)
        d.setDates(k, {uint8_t(12 + k / 12), uint8_t(1 + k % 12), 1});
    records << d;
    IndicatorRecord e = plateRecord(703, 5, 0, {12, 1, 1}, {{13, 1, 1}, {}, {14, 1, 1}});
    e.setMonolithic(1);
    e.setFirstElementThickness(200);
    e.setThicknessStep(100);
    e.setNote(QStringLiteral("=1+1"));
    records << e;
    records << plateRecord(704, 10, 100, {}, {{13, 1, 1}});
    for (int i = 0; i < records.size(); ++i)
        state.db.slot(i + 1) = records[i];
    state.db.dbLoaded = true;
    std::vector<int> order;
    for (int i = 1; i <= records.size(); ++i)
        order.push_back(i);

    const QString xml = QDir(work_.path()).filePath(QStringLiteral("table.xml"));
    ScriptedOperator op;
    QCOMPARE(reports::exportTable(state, order, xml, op, QDate(2016, 7, 1)),
             reports::ExportResult::Saved);
    const wbtest::Workbook written = wbtest::readWorkbookFile(xml);
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    QCOMPARE(written.maxRow, records.size());

    // Cells, through the UTF-8 text export of every sheet (a file per sheet,
    // named after it).
    const QString csvDir = QDir(work_.path()).filePath(QStringLiteral("csv"));
    QVERIFY(convert(xml,
                    {QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                                    "false,false,false,-1")},
                    csvDir));
    const QStringList sheets = QDir(csvDir).entryList(QDir::Files);
    QCOMPARE(sheets, QStringList{QStringLiteral("table-База данных Corrodat.csv")});
    QFile csvFile(QDir(csvDir).filePath(sheets.first()));
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(csvFile.readAll()));
    QCOMPARE(rows.size(), records.size() + 1);
    for (int r = 0; r < rows.size(); ++r) {
        for (int col = 0; col < reports::SheetColumns; ++col) {
            const QString shown = rows[r].value(col);
            QVERIFY2(shown == written.text(r, col),
                     qPrintable(QStringLiteral("row %1 column %2: Calc shows '%3', written '%4'")
                                    .arg(r)
                                    .arg(col)
                                    .arg(shown, written.text(r, col))));
        }
    }
    QCOMPARE(rows[1].value(13), a.note());
    QCOMPARE(rows[1].value(9), QStringLiteral("Меньше 0.249 (366 дней)"));
    QCOMPARE(rows[4].value(28), QStringLiteral("1/04/2013"));

    // Notes, widths and styles through the HTML export, with the import
    // filter that keeps notes and fonts.
    const QString htmlDir = QDir(work_.path()).filePath(QStringLiteral("html"));
    QVERIFY(convert(xml,
                    {QStringLiteral("--infilter=MS Excel 2003 XML"), QStringLiteral("--convert-to"),
                     QStringLiteral("html")},
                    htmlDir));
    QFile htmlFile(QDir(htmlDir).filePath(QStringLiteral("table.html")));
    QVERIFY(htmlFile.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(htmlFile.readAll());

    QList<int> widths;
    static const QRegularExpression colgroup(
        QStringLiteral("<colgroup(?: span=\"(\\d+)\")? width=\"(\\d+)\""));
    for (auto it = colgroup.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const int span = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
        for (int i = 0; i < span; ++i)
            widths << m.captured(2).toInt();
    }
    QVERIFY2(widths.size() >= WidthsPx.size(), qPrintable(QString::number(widths.size())));
    QCOMPARE(widths.mid(0, WidthsPx.size()), WidthsPx);

    // The heading row: its cells with their notes, in column order.
    const qsizetype firstRow = html.indexOf(QStringLiteral("<tr>"));
    const qsizetype secondRow = html.indexOf(QStringLiteral("<tr>"), firstRow + 1);
    QVERIFY(firstRow > 0 && secondRow > firstRow);
    const QString heading = html.mid(firstRow, secondRow - firstRow);
    QStringList notes;
    static const QRegularExpression comment(QStringLiteral("<comment>(.*?)</comment>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = comment.globalMatch(heading); it.hasNext();)
        notes << htmlText(it.next().captured(1));
    QStringList expectedNotes;
    for (int col = 0; col < reports::HeadingColumns; ++col)
        expectedNotes << written.cell(0, col).comment;
    QCOMPARE(notes, expectedNotes);
    QCOMPARE(notes.value(3), QStringLiteral("Толщина ЭИ ДЗМ и шаг изменения толшины для М"));
    // Style 0 (Tahoma in navy on #ACDFDF) on the heading, style 1 on data.
    QVERIFY(heading.contains(QStringLiteral("bgcolor=\"#ACDFDF\"")));
    QVERIFY(heading.contains(QStringLiteral("<font face=\"Tahoma\" color=\"#000080\">")));
    QVERIFY(html.mid(secondRow, 2000).contains(QStringLiteral("bgcolor=\"#ECECA8\"")));
}

QTEST_GUILESS_MAIN(TestExcelCalc)
#include "tst_excelcalc.moc"
