// SPDX-License-Identifier: MIT
// A whole download over the real serial path: the simulator tool serves the
// analyzer emulator on a pseudo-terminal; the program's QSerialPort link,
// driver and exchange read it on the real clock, and the database must hold
// exactly the emulator's pages afterwards.
#include "countingtableobserver.h"
#include "simulator_helper.h"

#include "analyzer/download.h"
#include "analyzer/pages.h"
#include "emulator/analyzeremulator.h"
#include "scriptedoperator.h"
#include "session/analyzerconnection.h"
#include "state/appstate.h"

#include <QtTest>

class TestDownloadSim : public QObject {
    Q_OBJECT
private slots:
    void downloadMatchesTheAnalyzer_data();
    void downloadMatchesTheAnalyzer();
};

void TestDownloadSim::downloadMatchesTheAnalyzer_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("seed");
    QTest::addColumn<bool>("oldCommandSet");
    QTest::newRow("used pages at the line rate") << QStringList{} << 11 << false;
    QTest::newRow("whole image, old command set")
        << QStringList{QStringLiteral("--old-protocol"), QStringLiteral("--no-pacing")} << 23
        << true;
}

void TestDownloadSim::downloadMatchesTheAnalyzer() {
    QFETCH(QStringList, arguments);
    QFETCH(int, seed);
    QFETCH(bool, oldCommandSet);
    SimulatorProcess sim;
    QString why;
    if (!sim.start(arguments + QStringList{QStringLiteral("--seed"), QString::number(seed)}, &why))
        QFAIL(qPrintable(why));
    AnalyzerEmulator expected;
    expected.seed(quint32(seed));

    AppState state;
    CountingTableObserver table;
    state.tableObserver = &table;
    // A record the database knows already, with the user's fields.
    int firstUsed = 0;
    while (expected.page(firstUsed).isFree())
        ++firstUsed;
    IndicatorRecord known = pageToRecord(expected.page(firstUsed));
    known.setNote(QStringLiteral("отвод 2"));
    known.setWallThickness(6.5);
    state.db.slot(4) = known;

    ScriptedOperator op;
    AnalyzerConnection::Options options;
    options.ports << sim.path();
    AnalyzerConnection link(state.errors, op, options);
    link.exchange().setLastPort(sim.path());

    menuDownload(state, link.exchange(), op);
    QCOMPARE(state.errors.lastError, 0);
    QVERIFY2(op.messages.isEmpty(), qPrintable(op.texts().join(QLatin1Char('|'))));
    QCOMPARE(op.lastStatus(), QStringLiteral("Загрузка данных завершена."));
    QVERIFY(state.db.dbModified);
    QCOMPARE(table.fills, 1);

    // Every used page of the analyzer is one record; nothing else is there.
    int used = 0;
    for (int p = 0; p < DeviceMemory::PageCount; ++p) {
        const AnalyzerPage page = expected.page(p);
        if (page.isFree()) continue;
        ++used;
        IndicatorRecord want = pageToRecord(page);
        want.setSourceSerialNo(int32_t(expected.serialNumber()));
        if (p == firstUsed) {
            want.setNote(known.note());
            want.setWallThickness(known.wallThickness());
        }
        int holders = 0;
        for (int s = 1; s <= IndicatorDb::SlotCount; ++s) {
            if (state.db.slot(s).id() != page.id()) continue;
            ++holders;
            QCOMPARE(state.db.slot(s), want);
        }
        QCOMPARE(holders, 1);
    }
    int filled = 0;
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        filled += state.db.slot(s).isFree() ? 0 : 1;
    QCOMPARE(filled, used);
    QCOMPARE(state.table.filledRows(), used);
    QCOMPARE(link.exchange().useNewProtocol(), !oldCommandSet);
}

QTEST_GUILESS_MAIN(TestDownloadSim)
#include "tst_downloadsim.moc"
