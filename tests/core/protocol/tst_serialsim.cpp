// SPDX-License-Identifier: MIT
// End to end over a real serial path: the simulator tool serves the analyzer
// emulator on a pseudo-terminal; the program's QSerialPort link, driver,
// exchange and page reads talk to it on the real clock.
#include "simulator_helper.h"

#include "analyzer/pagereads.h"
#include "emulator/analyzeremulator.h"
#include "errors/errorcodes.h"
#include "scriptedoperator.h"
#include "session/analyzerconnection.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray rx(Exchange& ex, int n) {
    return QByteArray(reinterpret_cast<const char*>(ex.reply()), n);
}
} // namespace

class TestSerialSim : public QObject {
    Q_OBJECT
private slots:
    void wholeImageAndUsedPages();
    void oldCommandSetAndSymlink();
    void simulatorStops();
};

void TestSerialSim::wholeImageAndUsedPages() {
    SimulatorProcess sim;
    QString why;
    if (!sim.start({QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--no-pacing")},
                   &why))
        QFAIL(qPrintable(why));
    AnalyzerEmulator expected;
    expected.seed(11);

    ErrorState errors;
    ScriptedOperator op;
    AnalyzerConnection::Options options;
    options.ports << sim.path();
    AnalyzerConnection link(errors, op, options);
    Exchange& ex = link.exchange();
    ex.setLastPort(sim.path());

    QVERIFY(ex.send(Request::serialNumber()));
    QCOMPARE(ex.replyValue24(), expected.serialNumber());
    QVERIFY(ex.useNewProtocol());

    QVERIFY(readWholeImage(ex));
    QCOMPARE(rx(ex, DeviceMemory::ImageSize), expected.memory());

    QByteArray packed;
    for (int p = 0; p < DeviceMemory::PageCount; ++p)
        if (expected.pageFlag(p)) packed += expected.page(p).toByteArray();
    QVERIFY(readUsedPages(ex, op));
    QCOMPARE(rx(ex, packed.size()), packed);
    QCOMPARE(errors.lastError, 0);
}

void TestSerialSim::oldCommandSetAndSymlink() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString linkPath = dir.filePath(QStringLiteral("analyzer"));
    SimulatorProcess sim;
    QString why;
    if (!sim.start({QStringLiteral("--old-protocol"), QStringLiteral("--link"), linkPath}, &why))
        QFAIL(qPrintable(why));

    ErrorState errors;
    ScriptedOperator op;
    AnalyzerConnection::Options options;
    options.ports << linkPath; // the user names the symlink, not the terminal
    AnalyzerConnection link(errors, op, options);
    QVERIFY(link.driver().knownPorts.contains(linkPath));
    link.exchange().setLastPort(linkPath);
    QVERIFY(link.exchange().send(Request::serialNumber()));
    QCOMPARE(link.exchange().devicePort(), linkPath);
    QVERIFY(!link.exchange().useNewProtocol());
    QCOMPARE(errors.lastError, 0);
}

void TestSerialSim::simulatorStops() {
    // The simulator ends while the port is open: the next presence check
    // closes the port and forgets the analyzer.
    SimulatorProcess sim;
    QString why;
    if (!sim.start({}, &why)) QFAIL(qPrintable(why));
    ErrorState errors;
    ScriptedOperator op;
    AnalyzerConnection::Options options;
    options.ports << sim.path();
    AnalyzerConnection link(errors, op, options);
    link.exchange().setLastPort(sim.path());
    QVERIFY(link.exchange().send(Request::serialNumber()));
    link.exchange().checkPortPresent();
    QVERIFY(link.driver().portOpen);
    sim.stop();
    link.exchange().checkPortPresent();
    QVERIFY(!link.driver().portOpen);
    QVERIFY(link.exchange().devicePort().isEmpty());
}

QTEST_GUILESS_MAIN(TestSerialSim)
#include "tst_serialsim.moc"
