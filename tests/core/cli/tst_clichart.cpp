// SPDX-License-Identifier: MIT
// corrodat-cli chart: the graph window's chart of one record from the
// database alone. The printed JSON is compared with the chart the core fills
// for the same record in this process, and the refusals with their exit codes.

#include "analysis/chartdata.h"
#include "clirun_helper.h"
#include "database/indicatordb.h"
#include "scriptedoperator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <utility>

Q_DECLARE_METATYPE(ChartKind)

namespace {

const QDate TodayDate(2016, 7, 1);
const QString TodayText = QStringLiteral("2016-07-01");

// Records of every chart case, each in a slot of its own.
IndicatorDb chartDb() {
    IndicatorDb db;
    // Three elements corroded over three years, a pipe wall of 8 mm.
    IndicatorRecord a = plate(700, 10, 100, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
    a.setWallThickness(8.0);
    db.slot(3) = a;
    // Corroded within a year, no wall thickness: the days axis, no pipe chart.
    db.slot(5) = plate(4711, 6, 100, {15, 6, 1}, {{15, 9, 1}, {15, 11, 15}});
    // Nothing corroded yet: the no-data chart.
    IndicatorRecord none = plate(12, 10, 100, {15, 6, 1}, {});
    none.setWallThickness(5.0);
    db.slot(8) = none;
    // Element 1 two centuries after the initialisation (a damaged year byte):
    // the elements chart does not fit, the speed chart does.
    IndicatorRecord far = plate(81, 5, 100, {12, 1, 1}, {{255, 1, 1}});
    far.setWallThickness(3.0);
    db.slot(9) = far;
    // No initialisation date: nothing is computed, the window stays closed.
    db.slot(11) = plate(55, 5, 100, {}, {});
    // Wall thicknesses of a damaged file or a negative entry: no wall.
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<uint32_t, double> walls[] = {{6601, std::numeric_limits<double>::quiet_NaN()},
                                                 {6602, inf},
                                                 {6603, -inf},
                                                 {6604, -8.0},
                                                 {6605, 0.05}};
    int slot = 12;
    for (const auto& [id, wall] : walls) {
        IndicatorRecord r = plate(id, 10, 100, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
        r.setWallThickness(wall);
        db.slot(slot++) = r;
    }
    // A monolithic indicator with a damaged step of 65.535 mm: the elements
    // go deeper than the 10 mm wall.
    IndicatorRecord deep = plate(6553, 10, 100, {12, 1, 1}, {{13, 1, 1}, {14, 1, 1}, {15, 1, 1}});
    deep.setMonolithic(1);
    deep.setFirstElementThickness(100);
    deep.setThicknessStep(65535);
    deep.setWallThickness(10.0);
    db.slot(20) = deep;
    return db;
}

// The chart the window draws when first opened for `slot` of `db`.
QJsonObject coreChart(const IndicatorDb& db, int slot, ChartKind kind, bool virtualOn,
                      QString* warning = nullptr) {
    FiguresSession session;
    ScriptedOperator op;
    computeRecordFigures(session, db, slot, FiguresOptions{virtualOn, TodayDate}, op);
    ChartData chart;
    const ChartFill fill =
        fillChart(chart, session, db.slot(slot).wallThickness(), kind, TodayDate);
    if (warning) *warning = fill.warning;
    return fill.shown ? chartJson(chart) : QJsonObject();
}

} // namespace

class TestCliChart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void chart_data();
    void chart();
    void refused_data();
    void refused();
    void badUsage_data();
    void badUsage();

private:
    QTemporaryDir dir_;
    IndicatorDb db_;
};

void TestCliChart::initTestCase() {
    QVERIFY(dir_.isValid());
    db_ = chartDb();
    QVERIFY(writeDb(dir_.path(), db_));
}

void TestCliChart::chart_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<ChartKind>("kind");
    QTest::addColumn<bool>("virtualOn");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("bottomMode");
    QTest::addColumn<QStringList>("seriesKinds"); // of the enabled series, 1 first
    QTest::addColumn<int>("count");               // of series 1
    QTest::addColumn<int>("point");               // an index of series 1 ...
    QTest::addColumn<double>("x");                // ... and its values
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("warning");

    const QString speed = QStringLiteral("График скорости коррозии.  ДЗМ № ");
    const QString elements = QStringLiteral("График убывания элементов индикации.  ДЗМ № ");
    const QString pipe = QStringLiteral("График изменения состояния трубы.  ДЗМ № ");
    const QString date = QStringLiteral("  [01.07.2016]");
    const QString noData = QStringLiteral("Графические данные отсутствуют!  ДЗМ № ");

    // 2012 is a leap year: element 1 took 366 days at 0.1 mm each.
    QTest::newRow("speed") << 3 << ChartKind::Speed << false << speed + "700" + date << "integer"
                           << QStringList{"steps", "line"} << 3 << 0 << 1.0
                           << 100.0 * 365 / 366 / 1000 << "";
    // Element 4 taken as corroded today.
    QTest::newRow("speed, virtual")
        << 3 << ChartKind::Speed << true << speed + "700" + date << "integer"
        << QStringList{"steps", "line"} << 4 << 4 << 5.0 << 100.0 * 365 / 547 / 1000 << "";
    // 1096 days: years on the axis; nine elements until 1 January 2013.
    QTest::newRow("elements") << 3 << ChartKind::Elements << false << elements + "700" + date
                              << "real" << QStringList{"steps"} << 1096 << 366 << 366.0 << 8.0
                              << "";
    QTest::newRow("elements, days")
        << 5 << ChartKind::Elements << false << elements + "4711" + date << "integer"
        << QStringList{"steps"} << 167 << 100 << 100.0 << 4.0 << "";
    // The wall left: 8 mm less 0.2 mm after two elements.
    QTest::newRow("pipe") << 3 << ChartKind::Pipe << false << pipe + "700" + date << "real"
                          << QStringList{"bars"} << 1097 << 800 << 800.0 << 7.8 << "";
    // No wall is left after element 3, not -121.17 mm (10 less 131.17).
    QTest::newRow("pipe, step of 65535")
        << 20 << ChartKind::Pipe << false << pipe + "6553" + date << "real" << QStringList{"bars"}
        << 1097 << 1096 << 1096.0 << 0.0 << "";
    QTest::newRow("pipe, step of 65535, after element 1")
        << 20 << ChartKind::Pipe << false << pipe + "6553" + date << "real" << QStringList{"bars"}
        << 1097 << 366 << 366.0 << 9.9 << "";
    QTest::newRow("no data, speed") << 8 << ChartKind::Speed << false << noData + "12"
                                    << "real" << QStringList{"line"} << 1 << 1 << 1.0 << 1.0 << "";
    QTest::newRow("no data, pipe") << 8 << ChartKind::Pipe << false << noData + "12"
                                   << "real" << QStringList{"line"} << 1 << 0 << 0.0 << 1.0 << "";
    QTest::newRow("dates do not fit")
        << 9 << ChartKind::Elements << false << noData + "81"
        << "real" << QStringList{"line"} << 1 << 1 << 1.0 << 1.0
        << "Даты элементов индикации ДЗМ № 81 не умещаются на графике: график не построен.";
    // 243 years to 2255, every fourth a leap year on the records' calendar.
    QTest::newRow("dates do not fit, speed")
        << 9 << ChartKind::Speed << false << speed + "81" + date << "integer"
        << QStringList{"steps", "line"} << 1 << 1 << 2.0 << 100.0 * 365 / 88756 / 1000 << "";
}

void TestCliChart::chart() {
    QFETCH(int, slot);
    QFETCH(ChartKind, kind);
    QFETCH(bool, virtualOn);
    QFETCH(QString, title);
    QFETCH(QString, bottomMode);
    QFETCH(QStringList, seriesKinds);
    QFETCH(int, count);
    QFETCH(int, point);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, warning);

    const uint32_t id = db_.slot(slot).id();
    QStringList args{"--data-dir",        dir_.path(), "chart",
                     QString::number(id), "--kind",    chartKindName(kind),
                     "--today",           TodayText,   "--json"};
    if (virtualOn) args << "--virtual";
    const CliRun r = runCli(args);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.errLines(), warning.isEmpty() ? QStringList() : QStringList{warning});

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject o = doc.object();
    QStringList keys = o.keys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"bottom_mode", "bottom_title", "first_series", "label_scale_x",
                                "lead_x", "lead_y", "left_title", "mid_text", "resolution_x",
                                "resolution_y", "series", "title"}));
    QCOMPARE(o.value("title").toString(), title);
    QCOMPARE(o.value("bottom_mode").toString(), bottomMode);

    const QJsonArray series = o.value("series").toArray();
    QCOMPARE(series.size(), ChartData::SeriesCount);
    QStringList enabledKinds;
    for (const QJsonValue& v : series) {
        const QJsonObject s = v.toObject();
        // Lines and staircases draw points 0..count, bars 0..count-1.
        const QString k = s.value("kind").toString();
        const int drawn = s.value("count").toInt() + (k == QLatin1String("bars") ? 0 : 1);
        QCOMPARE(s.value("x").toArray().size(), drawn);
        QCOMPARE(s.value("y").toArray().size(), drawn);
        if (s.value("enabled").toBool()) enabledKinds << k;
    }
    QCOMPARE(enabledKinds, seriesKinds);
    const QJsonObject s1 = series[0].toObject();
    QCOMPARE(s1.value("count").toInt(), count);
    QCOMPARE(s1.value("x").toArray().at(point).toDouble(), x);
    QCOMPARE(s1.value("y").toArray().at(point).toDouble(), y);

    // Everything as the core fills it for the same record.
    QString coreWarning;
    QCOMPARE(o, coreChart(db_, slot, kind, virtualOn, &coreWarning));
    QCOMPARE(coreWarning, warning);
}

void TestCliChart::refused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown Id") << QStringList{"chart", "999", "--kind", "speed", "--json"}
                                << "Индикатор №999 не найден.";
    QTest::newRow("pipe without wall thickness")
        << QStringList{"chart", "4711", "--kind", "pipe", "--json"}
        << "Индикатор №4711: толщина стенки защищаемой трубы не задана, график изменения "
           "состояния трубы не строится.";
    const QString noWall = QStringLiteral(": толщина стенки защищаемой трубы не задана, график "
                                          "изменения состояния трубы не строится.");
    const std::pair<const char*, const char*> walls[] = {{"NaN", "6601"},
                                                         {"infinity", "6602"},
                                                         {"minus infinity", "6603"},
                                                         {"negative", "6604"},
                                                         {"0.05", "6605"}};
    for (const auto& [name, id] : walls)
        QTest::newRow(qPrintable(QStringLiteral("pipe, wall %1").arg(QLatin1String(name))))
            << QStringList{"chart", id, "--kind", "pipe", "--json"}
            << QStringLiteral("Индикатор №") + QLatin1String(id) + noWall;
    QTest::newRow("no initialisation date")
        << QStringList{"chart", "55", "--kind", "elements", "--json"}
        << "Индикатор №55: дата инициализации индикатора не задана, график не строится.";
}

void TestCliChart::refused() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const CliRun r =
        runCli(QStringList{"--data-dir", dir_.path()} + args + QStringList{"--today", TodayText});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.errLines(), QStringList{error});
}

void TestCliChart::badUsage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    QTest::newRow("bad kind") << QStringList{"chart", "700", "--kind", "pie", "--json"}
                              << "--kind takes speed, elements or pipe, not \"pie\"";
    QTest::newRow("no kind") << QStringList{"chart", "700", "--json"}
                             << "chart needs --kind speed, elements or pipe";
    QTest::newRow("no ID") << QStringList{"chart", "--kind", "speed", "--json"}
                           << "chart needs an ID";
    QTest::newRow("ID 0") << QStringList{"chart", "0", "--kind", "speed", "--json"}
                          << "ID must be an identification number from 1 to 4294967295, not "
                             "\"0\"";
    QTest::newRow("bad today") << QStringList{"chart",   "700",        "--kind", "speed",
                                              "--today", "2016-02-30", "--json"}
                               << "--today needs a date YYYY-MM-DD, not \"2016-02-30\"";
    QTest::newRow("no --json") << QStringList{"chart", "700", "--kind", "speed"}
                               << "chart is printed as JSON only: give --json";
    QTest::newRow("two IDs") << QStringList{"chart", "700", "12", "--kind", "speed", "--json"}
                             << "unexpected argument 12";
}

void TestCliChart::badUsage() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const CliRun r = runCli(QStringList{"--data-dir", dir_.path()} + args);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.errLines().value(0), QStringLiteral("corrodat-cli: ") + error);
}

QTEST_GUILESS_MAIN(TestCliChart)
#include "tst_clichart.moc"
