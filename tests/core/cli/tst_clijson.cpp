// SPDX-License-Identifier: MIT
// Every --json document of corrodat-cli as a script reads it: one JSON
// document on standard output (or nothing when the command failed), every
// key in snake_case at any depth, numbers as numbers, dates as ISO 8601 text
// or null, flags as booleans. The tool runs against a database written here
// and the simulator serving known pages, an indicator and a servicing device.

#include "analyzer/pages.h"
#include "clirun_helper.h"
#include "database/indicatordb.h"
#include "emulator/analyzeremulator.h"
#include "recordbuilder.h"
#include "simulator_helper.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool isSnakeCase(const QString& key) {
    static const QRegularExpression snake(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)*$"));
    return snake.match(key).hasMatch();
}

// Keys whose values are numbers (or null where the figure does not exist).
bool numberKey(const QString& key) {
    static const QStringList exact{
        "id",      "number", "page",          "row",           "slot",  "analyzer", "element",
        "address", "speed",  "serial_number", "element_count", "count", "lead_x",   "lead_y"};
    static const QStringList suffixes{"_mm", "_um", "_percent", "_per_year", "_count"};
    if (exact.contains(key)) return true;
    for (const QString& s : suffixes)
        if (key.endsWith(s)) return true;
    return false;
}

bool flagKey(const QString& key) {
    return QStringList{"monolithic", "empty", "corroded", "enabled"}.contains(key);
}

bool dateKey(const QString& key) {
    return key == QLatin1String("date") || key.endsWith(QLatin1String("_date"));
}

// The first thing wrong with `v` (at `where`), or an empty string.
QString fault(const QJsonValue& v, const QString& where, const QString& key = QString()) {
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!isSnakeCase(it.key())) return where + QLatin1Char('.') + it.key() + ": key";
            const QString f = fault(it.value(), where + QLatin1Char('.') + it.key(), it.key());
            if (!f.isEmpty()) return f;
        }
        return QString();
    }
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i) {
            const QString f = fault(a.at(i), where + QStringLiteral("[%1]").arg(i), key);
            if (!f.isEmpty()) return f;
        }
        return QString();
    }
    if (key.isEmpty()) return QString(); // an array of arrays: checked above
    if (dateKey(key)) {
        if (v.isNull()) return QString();
        const QString text = v.toString();
        static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        if (!v.isString() || !iso.match(text).hasMatch() ||
            !QDate::fromString(text, Qt::ISODate).isValid())
            return where + ": not an ISO 8601 date or null";
        return QString();
    }
    if (numberKey(key) && !v.isDouble() && !v.isNull()) return where + ": not a number";
    if (flagKey(key) && !v.isBool()) return where + ": not a boolean";
    // A number hidden in a text is only allowed beside its typed value
    // (the `_text` keys) and in the service list, whose rows are the
    // window's texts ("name", "value").
    if (v.isString() && !key.endsWith(QLatin1String("_text")) && key != QLatin1String("name") &&
        key != QLatin1String("value") && key != QLatin1String("text")) {
        bool number = false;
        v.toString().trimmed().toDouble(&number);
        if (number) return where + ": a number as text";
    }
    return QString();
}

AnalyzerEmulator fixtureAnalyzer() {
    AnalyzerEmulator emu;
    AnalyzerPage plate;
    plate.setId(123456);
    plate.setElementCount(4);
    plate.setElementThickness(200);
    plate.setMadeDate({10, 6, 1});
    plate.setDates(0, {11, 2, 1});
    plate.setDates(1, {12, 3, 1});
    emu.storeIndicator(0, plate);
    AnalyzerPage monolith;
    monolith.setId(4242);
    monolith.setElementCount(3);
    monolith.setElementThickness(250);
    monolith.setFirstElementThickness(300);
    monolith.setThicknessStep(50);
    monolith.setMadeDate({15, 11, 20});
    monolith.setDates(0, {16, 1, 9});
    emu.storeIndicator(7, monolith);
    return emu;
}

// The indicator on the analyzer's cable: 6 elements, element 1 corroded.
QByteArray indicatorImage() {
    QByteArray b(64, '\0');
    b[0] = 21;
    b[1] = 1;
    b[2] = 9;
    b[3] = 22;
    b[4] = 2;
    b[5] = 3;
    b[49] = char(4242 >> 8);
    b[50] = char(4242 & 0xFF);
    b[51] = 6;
    b[53] = char(150);
    b[54] = 20;
    b[55] = 11;
    b[56] = 15;
    return b;
}

} // namespace

class TestCliJson : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;    // data folder with Corrodat.Fbd, the images
    QTemporaryDir empty_;  // a data folder without a database
    SimulatorProcess sim_; // pages 0 and 7, the indicator, the servicing device

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram()));
        QVERIFY(dir_.isValid() && empty_.isValid());
        IndicatorDb db;
        IndicatorRecord a = plate(700, 5, 200, {12, 3, 5}, {{13, 3, 5}, {14, 3, 5}});
        a.setWallThickness(8.0);
        a.setSourceSerialNo(123);
        db.slot(3) = a;
        db.slot(7) = plate(55, 5, 100, {}, {}); // no initialisation date
        db.slot(8) = plate(4711, 10, 100, {15, 6, 1}, {});
        QVERIFY(writeDb(dir_.path(), db));

        const QString image = dir_.filePath(QStringLiteral("memory.bin"));
        QString why;
        QVERIFY2(fixtureAnalyzer().saveImage(image, &why), qPrintable(why));
        const QString indicator = dir_.filePath(QStringLiteral("indicator.bin"));
        QFile f(indicator);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(indicatorImage()), qint64(64));
        f.close();
        QVERIFY2(sim_.start({"--image", image, "--indicator-image", indicator, "--no-pacing",
                             "--device-version", "120411"},
                            &why),
                 qPrintable(why));
    }

    void oneDocumentOrNothing_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("noDatabase");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("kind"); // "object", "array", or "" for nothing
        QTest::newRow("table") << QStringList{"table"} << false << 0 << "array";
        QTest::newRow("figures, worn") << QStringList{"figures", "700"} << false << 0 << "object";
        QTest::newRow("figures, nothing corroded")
            << QStringList{"figures", "4711"} << false << 0 << "object";
        QTest::newRow("figures, no initialisation date")
            << QStringList{"figures", "55"} << false << 0 << "object";
        QTest::newRow("chart") << QStringList{"chart", "700", "--kind", "elements"} << false << 0
                               << "object";
        QTest::newRow("info") << QStringList{"info"} << false << 0 << "array";
        QTest::newRow("map") << QStringList{"map"} << false << 0 << "object";
        QTest::newRow("page, plate") << QStringList{"page", "0"} << false << 0 << "object";
        QTest::newRow("page, monolith") << QStringList{"page", "7"} << false << 0 << "object";
        QTest::newRow("page, empty") << QStringList{"page", "3"} << false << 0 << "object";
        QTest::newRow("indicator read")
            << QStringList{"indicator", "read"} << false << 0 << "object";
        QTest::newRow("servicing read")
            << QStringList{"servicing", "read"} << false << 0 << "object";
        // Failures: the exit code says so, standard output stays empty.
        QTest::newRow("figures, no such Id") << QStringList{"figures", "701"} << false << 1 << "";
        QTest::newRow("chart, no such Id")
            << QStringList{"chart", "701", "--kind", "speed"} << false << 1 << "";
        QTest::newRow("table, no database") << QStringList{"table"} << true << 1 << "";
        QTest::newRow("page, refused number") << QStringList{"page", "500"} << false << 2 << "";
    }
    void oneDocumentOrNothing() {
        QFETCH(QStringList, command);
        QFETCH(bool, noDatabase);
        QFETCH(int, exitCode);
        QFETCH(QString, kind);
        const QString data = noDatabase ? empty_.path() : dir_.path();
        const CliRun r = runCli(QStringList{"--data-dir", data, "--port", sim_.path()} + command +
                                QStringList{"--json"});
        QVERIFY2(r.finished, qPrintable(r.err));
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        if (kind.isEmpty()) {
            QVERIFY2(r.out.isEmpty(), r.out.constData());
            QVERIFY(!r.err.isEmpty()); // the reason
            return;
        }
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &pe);
        QVERIFY2(pe.error == QJsonParseError::NoError,
                 qPrintable(pe.errorString() + QLatin1Char('\n') + QString::fromUtf8(r.out)));
        QCOMPARE(doc.isObject(), kind == QLatin1String("object"));
        QCOMPARE(doc.isArray(), kind == QLatin1String("array"));
        const QJsonValue root = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        const QString why = fault(root, QStringLiteral("$"));
        QVERIFY2(why.isEmpty(), qPrintable(why + QLatin1Char('\n') + QString::fromUtf8(r.out)));
    }

    // The indicator was read, but the programming mode would not switch off
    // again (the analyzer never answers 39): a failure, so no document,
    // although the data had come.
    void failureAfterTheReadPrintsNothing() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--indicator-image", dir_.filePath(QStringLiteral("indicator.bin")),
                            "--no-pacing", "--no-reply-to", "39"},
                           &why),
                 qPrintable(why));
        const CliRun r = runCli(
            {"--data-dir", dir_.path(), "--port", sim.path(), "indicator", "read", "--json"});
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.isEmpty(), r.out.constData());
        QVERIFY(!r.err.isEmpty());
    }

    // The empty page is a document of its own: the page and that it is empty.
    void emptyPage() {
        const CliRun r =
            runCli({"--data-dir", dir_.path(), "--port", sim_.path(), "page", "3", "--json"});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(QJsonDocument::fromJson(r.out).object(),
                 (QJsonObject{{"page", 3}, {"empty", true}}));
        QCOMPARE(r.errLines(), QStringList{QStringLiteral("Пустая запись.")});
    }
};

QTEST_GUILESS_MAIN(TestCliJson)
#include "tst_clijson.moc"
