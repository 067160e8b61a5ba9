// SPDX-License-Identifier: MIT
// The exchange with the analyzer on the virtual clock: identification,
// pending codes, silence time-outs, unknown commands, the search, the
// port-presence check, cancel, busy and the traffic log.
#include "seriallog_helper.h"
#include "serialrig_helper.h"

#include "analyzer/analyzerops.h"

#include "state/settings.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class TestExchange : public QObject {
    Q_OBJECT
private slots:
    void identification_data();
    void identification();
    void pendingErrorBlocksSending();
    void pendingErrorClearedBySearch();
    void replyStopsHalfway_data();
    void replyStopsHalfway();
    void longReplyCutEndsOneSilenceAfterLastByte();
    void longReplyCompletes();
    void commandKnown_data();
    void commandKnown();
    void supportsNewCommands_data();
    void supportsNewCommands();
    void lastPortFirstWithoutWindow();
    void searchWalksTheList();
    void searchFindsNothing();
    void searchKeepsWhyAPortFailed_data();
    void searchKeepsWhyAPortFailed();
    void searchNamesEveryPortOnce();
    void searchReportIsBounded_data();
    void searchReportIsBounded();
    void searchReportIsNotKeptOnceFound();
    void searchPausesOnlyForItsWindow();
    void searchWithoutPortTests_data();
    void searchWithoutPortTests();
    void serialNumberFailureIsNotSuccess();
    void scanOf500Commands();
    void checkPortPresent();
    void portLostDuringReply();
    void cancelEndsRunningExchange();
    void cancelStopsTheWholeOperation();
    void secondExchangeIsRefused();
    void busySignal();
    void trafficLog();
    void trafficLogNamesEveryPortTried();
    void replyLengthIsClampedToBuffer();
    void lastPortInSettings_data();
    void lastPortInSettings();
};

void TestExchange::identification_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    const QByteArray text("CORRODAT FOR MVR V16.10.01");
    QTest::newRow("six trailing spaces") << text + QByteArray(6, ' ') << true;
    QTest::newRow("six zero bytes") << text + QByteArray(6, '\0') << false;
    QTest::newRow("spaces on both ends") << QByteArray(3, ' ') + text + QByteArray(3, ' ') << true;
    QTest::newRow("other version") << QByteArray("CORRODAT FOR MVR V16.10.02      ") << false;
    QTest::newRow("tab padded") << text + QByteArray(6, '\t') << false;
}

void TestExchange::identification() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    QCOMPARE(reply.size(), 32);
    QCOMPARE(Exchange::isIdentification(reinterpret_cast<const uint8_t*>(reply.constData())),
             accepted);

    // The same through the search on a single port.
    SerialRig rig({QStringLiteral("COM3")});
    rig.device.identification = reply;
    rig.ex.send(Request::serialNumber());
    if (accepted) {
        QCOMPARE(rig.errors.lastError, 0);
        QCOMPARE(rig.ex.devicePort(), QStringLiteral("COM3"));
        QVERIFY(rig.driver.portOpen);
    } else {
        QCOMPARE(rig.errors.lastError, 86);
        QVERIFY(rig.ex.devicePort().isEmpty());
        QVERIFY(!rig.driver.portOpen);
        QVERIFY(!rig.port(QStringLiteral("COM3"))->isOpen());
    }
}

void TestExchange::pendingErrorBlocksSending() {
    SerialRig rig;
    QVERIFY(rig.connect());
    const int before = rig.device.requests.size();
    rig.errors.lastError = 1;
    QVERIFY(!rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.errors.lastError, 1);
    QCOMPARE(rig.device.requests.size(), before);

    rig.errors.showLastError(rig.op);
    QCOMPARE(rig.op.messages.last().text, QStringLiteral("Номер ошибки не определен."));
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.device.requests.size(), before + 1);
}

void TestExchange::pendingErrorClearedBySearch() {
    // With the port closed the search runs first; opening a port clears
    // the pending code and the command goes through.
    SerialRig rig;
    rig.errors.lastError = 1;
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.errors.lastError, 0);
    QCOMPARE(rig.ex.replyValue24(), 512u);
}

void TestExchange::replyStopsHalfway_data() {
    QTest::addColumn<int>("silence");
    QTest::newRow("200 ms") << 200;
    QTest::newRow("500 ms") << 500;
}

void TestExchange::replyStopsHalfway() {
    QFETCH(int, silence);
    SerialRig rig;
    QVERIFY(rig.connect());
    rig.device.cutAfter = 2;
    const qint64 start = rig.clock.now();
    Request request = Request::serialNumber();
    request.silenceTimeoutMs = silence;
    QVERIFY(!rig.ex.send(request));
    QCOMPARE(rig.errors.lastError, 6);
    // The write pause, then one silence window without a new byte.
    QCOMPARE(rig.clock.now() - start, qint64(SerialDriver::writePause(57600) + silence));
    QVERIFY(!rig.driver.portOpen);
    QVERIFY(!rig.port(QStringLiteral("COM3"))->isOpen());
    QVERIFY(rig.ex.devicePort().isEmpty());
    QCOMPARE(rig.op.progressSteps.last().first, 0);
}

void TestExchange::longReplyCutEndsOneSilenceAfterLastByte() {
    // At the line rate the first half of a whole-image reply keeps the
    // exchange alive; once the bytes stop, it ends after one window of
    // silence (at most two windows after the last byte).
    SerialRig rig;
    rig.port(QStringLiteral("COM3"))->setRealTime(true);
    QVERIFY(rig.connect());
    rig.device.replies[Command::WholeImage] = [](const QByteArray&) {
        return QByteArray(32768, 'x');
    };
    rig.device.cutAfter = 16384;
    const qint64 start = rig.clock.now();
    QVERIFY(!rig.ex.send(Request::wholeImage()));
    QCOMPARE(rig.errors.lastError, 6);
    const qint64 lastByte = start + 1 + (16384 * 1000 + 5759) / 5760;
    const qint64 end = rig.clock.now();
    QVERIFY2(end - lastByte >= 50 && end - lastByte <= 100 + EmulatedLink::DeliveryTickMs,
             qPrintable(QString::number(end - lastByte)));
    QVERIFY(!rig.driver.portOpen);
}

void TestExchange::longReplyCompletes() {
    SerialRig rig;
    rig.port(QStringLiteral("COM3"))->setRealTime(true);
    QVERIFY(rig.connect());
    QByteArray image(32768, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + (i >> 8));
    rig.device.replies[Command::WholeImage] = [&](const QByteArray&) { return image; };
    rig.ex.setProgress(0, 32767);
    rig.ex.setProgressMode(1);
    const qint64 start = rig.clock.now();
    QVERIFY(rig.ex.send(Request::wholeImage()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(rig.ex.reply()), 32768), image);
    // About 5.7 s of line time, with no real waiting.
    QVERIFY(rig.clock.now() - start >= 32768 * 1000 / 5760);
    // The progress bar followed the bytes upwards.
    int rising = 0;
    for (int i = 1; i < rig.op.progressSteps.size(); ++i)
        if (rig.op.progressSteps[i].first > rig.op.progressSteps[i - 1].first) ++rising;
    QVERIFY(rising > 100);
    QCOMPARE(rig.op.progressSteps.last().second, 32767);
}

void TestExchange::commandKnown_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("known");
    QTest::newRow("0,222,222,222") << QByteArray::fromHex("00dedede") << false;
    QTest::newRow("0,222,222,0") << QByteArray::fromHex("00dede00") << true;
    QTest::newRow("222,222,222,1") << QByteArray::fromHex("dedede01") << true;
}

void TestExchange::commandKnown() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, known);
    SerialRig rig;
    QVERIFY(rig.connect());
    rig.device.replies[UnknownCommand] = [&](const QByteArray&) { return reply; };
    QVERIFY(rig.ex.send(unknownCommandRequest()));
    QCOMPARE(rig.errors.lastError, 0); // an unknown command is no exchange error
    const int before = rig.op.messages.size();
    // The exchange only answers; the operation tells the operator.
    QCOMPARE(rig.ex.commandKnown(), known);
    QCOMPARE(rig.op.messages.size(), before);
    QCOMPARE(analyzerops::commandKnown(rig.ex, rig.op), known);
    if (known) {
        QCOMPARE(rig.op.messages.size(), before);
    } else {
        QCOMPARE(rig.op.messages.size(), before + 1);
        QCOMPARE(rig.op.messages.last().text, QStringLiteral("Команда анализатором не опознана!"));
        QCOMPARE(rig.op.messages.last().kind, int(msg::Error));
        QCOMPARE(rig.op.messages.last().buttons, int(msg::Ok));
    }
}

void TestExchange::supportsNewCommands_data() {
    QTest::addColumn<bool>("oldAnalyzer");
    QTest::addColumn<bool>("oldProtocolOption");
    QTest::addColumn<bool>("supports");
    QTest::addColumn<bool>("useNew");
    QTest::newRow("new analyzer") << false << false << true << true;
    QTest::newRow("old analyzer") << true << false << false << false;
    QTest::newRow("new analyzer, old protocol chosen") << false << true << true << false;
}

void TestExchange::supportsNewCommands() {
    QFETCH(bool, oldAnalyzer);
    QFETCH(bool, oldProtocolOption);
    QFETCH(bool, supports);
    QFETCH(bool, useNew);
    SerialRig rig;
    QVERIFY(rig.connect());
    if (oldAnalyzer) rig.device.replies.erase(Command::Version);
    rig.ex.setOldProtocol(oldProtocolOption);
    QCOMPARE(rig.ex.supportsNewCommands(), supports);
    const int sent = rig.device.requests.size();
    QCOMPARE(rig.ex.useNewProtocol(), useNew);
    // The option alone decides without asking the analyzer.
    QCOMPARE(rig.device.requests.size(), oldProtocolOption ? sent : sent + 1);
    QVERIFY(rig.op.messages.isEmpty());
}

void TestExchange::lastPortFirstWithoutWindow() {
    SerialRig rig;
    rig.ex.setLastPort(QStringLiteral("COM3"));
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QVERIFY(!rig.search.shown());
    QCOMPARE(rig.search.events, QStringList{QStringLiteral("Открываем порт ...|blue")});
    QCOMPARE(rig.ex.devicePort(), QStringLiteral("COM3"));
    QCOMPARE(rig.panel.caption, QStringLiteral("COM3"));
    // Only the last port was opened; nothing was tried on the others.
    QCOMPARE(rig.port(QStringLiteral("COM1"))->opens(), 0);
    QCOMPARE(rig.port(QStringLiteral("COM2"))->opens(), 0);
    // Identification, then the command itself.
    QCOMPARE(rig.device.requests.size(), 2);
    QCOMPARE(rig.device.requests[0], QByteArray::fromHex("ff0000ff"));
    QCOMPARE(rig.device.requests[1], QByteArray::fromHex("22000000"));
}

void TestExchange::searchWalksTheList() {
    SerialRig rig({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                   QStringLiteral("COM4")});
    rig.ex.setLastPort(QStringLiteral("COM9")); // gone since
    rig.port(QStringLiteral("COM2"))->setOpenRefusal(OpenFailure::Busy);
    const qint64 start = rig.clock.now();
    QVERIFY(rig.ex.send(Request::serialNumber()));
    const QStringList expected = {
        QStringLiteral("Открываем порт ...|blue"),
        QStringLiteral("Поиск порта ...|red"),
        QStringLiteral("show"),
        QStringLiteral("Проверка порта COM1|red"),
        QStringLiteral("Проверка порта COM3|red"),
        QStringLiteral("АДЗМ №512  на порте COM3 найден|green"),
        QStringLiteral("hide"),
    };
    QCOMPARE(rig.search.events, expected);
    QCOMPARE(rig.ex.devicePort(), QStringLiteral("COM3"));
    QCOMPARE(rig.ex.lastPort(), QStringLiteral("COM3"));
    QCOMPARE(rig.panel.caption, QStringLiteral("COM3"));
    QCOMPARE(rig.port(QStringLiteral("COM4"))->opens(), 0); // the search stopped at COM3
    QVERIFY(!rig.port(QStringLiteral("COM1"))->isOpen());
    // The window stayed up 300 ms before the search and 2 s after it.
    QVERIFY(rig.clock.now() - start >= 2300);
}

void TestExchange::searchFindsNothing() {
    SerialRig rig({QStringLiteral("COM1"), QStringLiteral("COM2")}, QString());
    QVERIFY(!rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.errors.lastError, 86);
    QVERIFY(rig.search.shown());
    QCOMPARE(rig.search.events.last(), QStringLiteral("hide"));
    QVERIFY(!rig.driver.portOpen);
    QVERIFY(!rig.search.visible);
}

namespace {
const QString NoAnalyzerText = QStringLiteral(" Ошибка открытия порта или устройство не готово.");
} // namespace

// One port and what the search found there: kept by the exchange and shown
// after the text of code 86, on a line of its own.
void TestExchange::searchKeepsWhyAPortFailed_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("line");
    QTest::newRow("busy") << "busy" << int(PortOutcome::Busy)
                          << "COM1 - порт занят другой программой.";
    // A COM name has no device file whose group could be joined.
    QTest::newRow("no rights") << "denied" << int(PortOutcome::Denied)
                               << "COM1 - нет прав доступа.";
    QTest::newRow("refused otherwise")
        << "other" << int(PortOutcome::NotOpened) << "COM1 - порт не открывается.";
    QTest::newRow("line settings refused")
        << "line" << int(PortOutcome::NotOpened) << "COM1 - порт не открывается.";
    QTest::newRow("silent") << "silent" << int(PortOutcome::NoReply) << "COM1 - нет ответа.";
    QTest::newRow("another device")
        << "stranger" << int(PortOutcome::Stranger) << "COM1 - ответ не от анализатора.";
}

void TestExchange::searchKeepsWhyAPortFailed() {
    QFETCH(QString, setup);
    QFETCH(int, outcome);
    QFETCH(QString, line);
    SerialRig rig({QStringLiteral("COM1")}, QStringLiteral("COM1"));
    EmulatedLink* com1 = rig.port(QStringLiteral("COM1"));
    if (setup == "busy") com1->setOpenRefusal(OpenFailure::Busy);
    if (setup == "denied") com1->setOpenRefusal(OpenFailure::Denied);
    if (setup == "other") com1->setOpenRefusal(OpenFailure::Other);
    if (setup == "line") com1->setRefuseLineConfig(true);
    if (setup == "silent") rig.device.silent = true;
    if (setup == "stranger")
        rig.device.identification = QByteArray("MODEM READY").leftJustified(32);

    QVERIFY(!rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.errors.lastError, 86);
    QCOMPARE(rig.ex.triedPorts().size(), 1);
    QCOMPARE(rig.ex.triedPorts()[0].port, QStringLiteral("COM1"));
    QCOMPARE(int(rig.ex.triedPorts()[0].outcome), outcome);

    rig.errors.showLastError(rig.op);
    QCOMPARE(rig.op.messages.size(), 1);
    QCOMPARE(rig.op.messages[0].suffix, QStringLiteral("86"));
    QCOMPARE(rig.op.messages[0].text,
             NoAnalyzerText + QStringLiteral("$Проверенные порты:$") + line);
    // Said once: the code's text is its own again.
    QCOMPARE(rig.errors.messageText(86), NoAnalyzerText);
}

// The last port is tried first and again in the list: one line, where it
// was first tried, with what it found last; a last port that is gone is
// named too. The code itself stays 86.
void TestExchange::searchNamesEveryPortOnce() {
    SerialRig rig({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")},
                  QStringLiteral("COM3"));
    rig.port(QStringLiteral("COM1"))->setOpenRefusal(OpenFailure::Busy);
    rig.device.identification = QByteArray(32, '\0');
    rig.ex.setLastPort(QStringLiteral("COM3"));
    QVERIFY(!rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.errors.lastError, 86);
    QStringList tried;
    for (const PortTrial& t : rig.ex.triedPorts())
        tried << t.port;
    QCOMPARE(tried, (QStringList{"COM3", "COM1", "COM2"}));
    rig.errors.showLastError(rig.op);
    QCOMPARE(rig.op.messages.size(), 1);
    QCOMPARE(rig.op.messages[0].text,
             NoAnalyzerText + QStringLiteral("$Проверенные порты:"
                                             "$COM3 - ответ не от анализатора;"
                                             "$COM1 - порт занят другой программой;"
                                             "$COM2 - нет ответа."));

    SerialRig gone({QStringLiteral("COM1")}, QString());
    gone.ex.setLastPort(QStringLiteral("COM9"));
    QVERIFY(!gone.ex.send(Request::serialNumber()));
    gone.errors.showLastError(gone.op);
    QCOMPARE(gone.op.messages[0].text,
             NoAnalyzerText + QStringLiteral("$Проверенные порты:$COM9 - порт отсутствует;"
                                             "$COM1 - нет ответа."));
}

// The message dialog holds ten lines: seven ports at most, then how many
// more; with no port at all it says so.
void TestExchange::searchReportIsBounded_data() {
    QTest::addColumn<int>("ports");
    QTest::addColumn<QString>("detail");
    QTest::newRow("none") << 0 << "Последовательные порты не найдены.";
    QTest::newRow("seven") << 7
                           << "Проверенные порты:$COM1 - нет ответа;$COM2 - нет ответа;$COM3 - нет "
                              "ответа;$COM4 - нет ответа;$COM5 - нет ответа;$COM6 - нет "
                              "ответа;$COM7 - нет ответа.";
    QTest::newRow("nine") << 9
                          << "Проверенные порты:$COM1 - нет ответа;$COM2 - нет ответа;$COM3 - нет "
                             "ответа;$COM4 - нет ответа;$COM5 - нет ответа;$COM6 - нет "
                             "ответа;$COM7 - нет ответа;$и ещё портов: 2.";
}

void TestExchange::searchReportIsBounded() {
    QFETCH(int, ports);
    QFETCH(QString, detail);
    QStringList names;
    for (int i = 1; i <= ports; ++i)
        names << QStringLiteral("COM%1").arg(i);
    SerialRig rig(names, QString());
    QVERIFY(!rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.ex.triedPorts().size(), ports);
    QCOMPARE(rig.errors.messageText(86), NoAnalyzerText + QLatin1Char('$') + detail);
}

// Once the analyzer answers, what the ports before it said is no news: a
// later 86 of the same search (its serial number not read) and other codes
// show their own text alone.
void TestExchange::searchReportIsNotKeptOnceFound() {
    SerialRig rig;
    rig.port(QStringLiteral("COM1"))->setOpenRefusal(OpenFailure::Busy);
    rig.device.replies[Command::SerialNumber] = [](const QByteArray&) { return QByteArray(); };
    QVERIFY(!rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.errors.lastError, 86);
    QVERIFY(rig.ex.triedPorts().isEmpty());
    QCOMPARE(rig.errors.messageText(86), NoAnalyzerText);

    // A failed search leaves its ports to code 86 only.
    SerialRig none({QStringLiteral("COM1")}, QString());
    QVERIFY(!none.ex.send(Request::serialNumber()));
    none.errors.lastError = ErrorCode::NoLink;
    none.errors.showLastError(none.op);
    QCOMPARE(none.op.messages[0].text, QStringLiteral("Нет связи через СОМ порт."));
    QCOMPARE(none.errors.messageText(86), NoAnalyzerText);
}

void TestExchange::searchPausesOnlyForItsWindow() {
    // The same search with the window's pauses (the program's, and the
    // default) and without them (no window to read): the same requests
    // and texts, and exactly the two pauses less time.
    struct Search {
        qint64 ms = -1;
        QList<QByteArray> requests;
        QStringList events;
    };
    const auto search = [](std::optional<bool> pauses) {
        SerialRig rig;
        if (pauses) rig.ex.setSearchWindowPauses(*pauses);
        Search s;
        const qint64 start = rig.clock.now();
        if (rig.ex.send(Request::serialNumber())) s.ms = rig.clock.now() - start;
        s.requests = rig.device.requests;
        s.events = rig.search.events;
        return s;
    };
    const Search byDefault = search(std::nullopt);
    const Search withWindow = search(true);
    const Search without = search(false);
    QVERIFY(without.ms > 0);
    QCOMPARE(byDefault.ms, withWindow.ms);
    QCOMPARE(withWindow.ms - without.ms,
             qint64(Exchange::SearchShowPauseMs + Exchange::FoundMessageMs));
    QCOMPARE(without.requests, withWindow.requests);
    QCOMPARE(without.events, withWindow.events);
}

// The search of the command-line tool opens each port once instead of
// testing it (opened and closed) first: the same ports tried, the same
// reasons, requests, search texts, traffic log and time, and no test. COM1
// is refused or does not answer, the analyzer is on COM3.
void TestExchange::searchWithoutPortTests_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("found") << "found";
    QTest::newRow("found on the last port") << "last";
    QTest::newRow("last port gone") << "gone";
    QTest::newRow("busy") << "busy";
    QTest::newRow("no rights") << "denied";
    QTest::newRow("refused otherwise") << "other";
    QTest::newRow("line settings refused") << "line";
    QTest::newRow("silent") << "silent";
    QTest::newRow("another device") << "stranger";
}

void TestExchange::searchWithoutPortTests() {
    QFETCH(QString, setup);
    struct Search {
        bool found = false;
        int lastError = 0;
        qint64 ms = 0;
        QStringList tried;
        QList<QByteArray> requests;
        QStringList events;
        QStringList log; // without the time stamps
        QString message86;
        int tests = 0;
    };
    const auto search = [&setup](bool testsFirst) {
        SerialRig rig;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("serial.log"));
        if (!rig.ex.setTrafficLog(path)) return Search{};
        rig.ex.setPortTestsFirst(testsFirst);
        EmulatedLink* com1 = rig.port(QStringLiteral("COM1"));
        if (setup == "last") rig.ex.setLastPort(QStringLiteral("COM3"));
        if (setup == "gone") rig.ex.setLastPort(QStringLiteral("COM9"));
        if (setup == "busy") com1->setOpenRefusal(OpenFailure::Busy);
        if (setup == "denied") com1->setOpenRefusal(OpenFailure::Denied);
        if (setup == "other") com1->setOpenRefusal(OpenFailure::Other);
        if (setup == "line") com1->setRefuseLineConfig(true);
        // Where COM1 fails, no port answers: every port's reason is kept.
        const bool answers = setup == "found" || setup == "last" || setup == "gone";
        if (setup == "stranger")
            rig.device.identification = QByteArray("MODEM READY").leftJustified(32);
        else if (!answers)
            rig.device.silent = true;
        Search s;
        const qint64 start = rig.clock.now();
        s.found = rig.ex.send(Request::serialNumber());
        s.ms = rig.clock.now() - start;
        s.lastError = rig.errors.lastError;
        for (const PortTrial& t : rig.ex.triedPorts())
            s.tried << t.port + QLatin1Char(' ') + QString::number(int(t.outcome));
        s.requests = rig.device.requests;
        s.events = rig.search.events;
        s.message86 = rig.errors.messageText(86);
        for (const auto& port : rig.ports)
            s.tests += port->tests();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                s.log << QString::fromUtf8(line.mid(line.indexOf(' ', line.indexOf(' ') + 1)));
        return s;
    };
    const Search tested = search(true);
    const Search opened = search(false);
    QVERIFY(tested.tests > 0);
    QCOMPARE(opened.tests, 0);
    QCOMPARE(opened.found, tested.found);
    QCOMPARE(opened.found, setup == "found" || setup == "last" || setup == "gone");
    QCOMPARE(opened.lastError, tested.lastError);
    QCOMPARE(opened.ms, tested.ms);
    QCOMPARE(opened.tried, tested.tried);
    QCOMPARE(opened.tried.isEmpty(), opened.found);
    QCOMPARE(opened.requests, tested.requests);
    QCOMPARE(opened.events, tested.events);
    QVERIFY(tested.log.size() > 2);
    QCOMPARE(opened.log, tested.log);
    QCOMPARE(opened.message86, tested.message86);
}

void TestExchange::serialNumberFailureIsNotSuccess() {
    // The analyzer answers the identification but not the serial number:
    // the search shows code 6 itself, and the command that started the
    // search must not come back as answered.
    SerialRig rig;
    rig.device.replies[Command::SerialNumber] = [](const QByteArray&) { return QByteArray(); };
    QVERIFY(!rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.op.messages.size(), 1);
    QCOMPARE(rig.op.messages[0].suffix, QStringLiteral("6"));
    QCOMPARE(rig.errors.lastError, 86);
    QVERIFY(!rig.search.visible);
}

void TestExchange::scanOf500Commands() {
    SerialRig rig;
    rig.device.replies[Command::ReadPage] = [](const QByteArray& req) {
        QByteArray page(64, '\0');
        page[0] = req[1];
        page[1] = req[2];
        page[63] = char(0xA5);
        return page;
    };
    QVERIFY(rig.connect());
    const qint64 start = rig.clock.now();
    for (int page = 0; page < 500; ++page) {
        QVERIFY(rig.ex.send(Request::readPage(page)));
        QCOMPARE(int(rig.ex.reply()[0]) << 8 | rig.ex.reply()[1], page);
        QCOMPARE(rig.ex.reply()[63], uint8_t(0xA5));
    }
    // 500 write pauses of 50 ms in virtual time.
    QCOMPARE(rig.clock.now() - start, qint64(500 * 50));
}

void TestExchange::checkPortPresent() {
    SerialRig rig;
    QVERIFY(rig.connect());
    rig.ex.checkPortPresent();
    QCOMPARE(rig.panel.colour, PanelColour::Blue);
    QVERIFY(rig.driver.portOpen);

    // While a search runs the check keeps its hands off.
    rig.port(QStringLiteral("COM3"))->setPresent(false);
    rig.ex.setSearching(true);
    rig.ex.checkPortPresent();
    QVERIFY(rig.driver.portOpen);
    rig.ex.setSearching(false);

    rig.ex.checkPortPresent();
    QVERIFY(!rig.driver.portOpen);
    QVERIFY(rig.ex.devicePort().isEmpty());
    QCOMPARE(rig.panel.colour, PanelColour::Teal);
    QCOMPARE(rig.panel.caption, QStringLiteral(" "));

    // The adapter comes back: the next command searches again.
    rig.port(QStringLiteral("COM3"))->setPresent(true);
    const int opens = rig.port(QStringLiteral("COM3"))->opens();
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.port(QStringLiteral("COM3"))->opens(), opens + 1);
    QCOMPARE(rig.panel.caption, QStringLiteral("COM3"));
}

void TestExchange::portLostDuringReply() {
    SerialRig rig;
    rig.port(QStringLiteral("COM3"))->setRealTime(true);
    QVERIFY(rig.connect());
    rig.device.replies[Command::WholeImage] = [](const QByteArray&) {
        return QByteArray(32768, 'x');
    };
    EmulatedLink* com3 = rig.port(QStringLiteral("COM3"));
    rig.clock.callAt(rig.clock.now() + 1000, nullptr, [com3] { com3->setPresent(false); });
    const qint64 start = rig.clock.now();
    QVERIFY(!rig.ex.send(Request::wholeImage()));
    QCOMPARE(rig.errors.lastError, 6);
    QCOMPARE(rig.clock.now() - start, qint64(1000)); // at once, no time-out to wait for
    QVERIFY(!rig.driver.portOpen);
    QCOMPARE(rig.panel.caption, QStringLiteral(" "));
    QCOMPARE(rig.panel.colour, PanelColour::Teal);
}

// The user's cancel ends the request under way at once with its own result,
// not a link error; the port stays open, and the rest of the cut reply is
// read away before the next request, which gets its own reply.
void TestExchange::cancelEndsRunningExchange() {
    SerialRig rig;
    rig.port(QStringLiteral("COM3"))->setRealTime(true);
    QVERIFY(rig.connect());
    rig.device.replies[Command::WholeImage] = [](const QByteArray&) {
        return QByteArray(32768, 'x');
    };
    Exchange* ex = &rig.ex;
    bool accepted = false;
    rig.clock.callAt(rig.clock.now() + 700, nullptr, [ex, &accepted] { accepted = ex->cancel(); });
    const qint64 start = rig.clock.now();
    QVERIFY(!rig.ex.send(Request::wholeImage()));
    QVERIFY(accepted);
    QCOMPARE(rig.clock.now() - start, qint64(700));
    QCOMPARE(rig.errors.lastError, ErrorCode::Cancelled);
    QVERIFY(rig.driver.portOpen);
    QVERIFY(!rig.ex.busy());
    QVERIFY(!rig.ex.cancelled()); // the request was the whole operation

    // The pending code is shown as a stop, not as an error.
    rig.errors.showLastError(rig.op);
    QCOMPARE(rig.errors.lastError, 0);
    QVERIFY(rig.op.messages.isEmpty());
    QCOMPARE(rig.op.statuses.last(), QStringLiteral("Операция прервана."));

    // The image is still on the line for about five seconds: the next
    // request waits for it to run out and gets its own reply.
    const int sent = rig.device.requests.size();
    const qint64 imageEnds = start + 32768 * 1000 / EmulatedLink::LineBytesPerSecond;
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.errors.lastError, 0);
    QCOMPARE(rig.ex.replyValue24(), quint32(rig.device.serialNumber));
    QCOMPARE(rig.device.requests.size(), sent + 1);
    QVERIFY(rig.clock.now() > imageEnds);
}

// Within one operation a cancel also fails every later request at once,
// without sending it; the operation's end lets the next one run.
void TestExchange::cancelStopsTheWholeOperation() {
    SerialRig rig;
    rig.port(QStringLiteral("COM3"))->setRealTime(true);
    QVERIFY(rig.connect());
    QVERIFY(!rig.ex.cancel()); // nothing runs: nothing to stop
    QVERIFY(!rig.ex.cancelled());
    {
        Exchange::BusyGuard operation(rig.ex);
        QVERIFY(rig.ex.send(Request::serialNumber()));
        QVERIFY(rig.ex.cancel());
        QVERIFY(rig.ex.cancelled());
        const int sent = rig.device.requests.size();
        const qint64 before = rig.clock.now();
        for (int i = 0; i < 3; ++i) {
            rig.errors.lastError = 0; // even a caller that clears the code
            QVERIFY(!rig.ex.send(Request::serialNumber()));
            QCOMPARE(rig.errors.lastError, ErrorCode::Cancelled);
        }
        // A pause of the operation ends at once too.
        analyzerops::pause(rig.ex, 1000);
        QCOMPARE(rig.device.requests.size(), sent);
        QCOMPARE(rig.clock.now(), before);
    }
    QVERIFY(!rig.ex.cancelled());
    rig.errors.lastError = 0;
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.ex.replyValue24(), quint32(rig.device.serialNumber));
}

void TestExchange::secondExchangeIsRefused() {
    SerialRig rig;
    rig.port(QStringLiteral("COM3"))->setRealTime(true);
    QVERIFY(rig.connect());
    rig.device.replies[Command::WholeImage] = [](const QByteArray&) {
        return QByteArray(32768, 'x');
    };
    bool innerResult = true;
    Exchange* ex = &rig.ex;
    rig.clock.callAt(rig.clock.now() + 500, nullptr,
                     [&innerResult, ex] { innerResult = ex->send(Request::serialNumber()); });
    const int sent = rig.device.requests.size();
    rig.ex.send(Request::wholeImage());
    QVERIFY(!innerResult);
    QCOMPARE(rig.device.requests.size(), sent + 1); // only the outer request went out
    QVERIFY(rig.errors.lastError != 0);             // nobody may take it for answered
}

void TestExchange::busySignal() {
    SerialRig rig;
    QSignalSpy spy(&rig.ex, &Exchange::busyChanged);
    QVERIFY(!rig.ex.busy());
    bool busyInside = false;
    rig.device.replies[UnknownCommand] = [&](const QByteArray&) {
        busyInside = rig.ex.busy();
        return QByteArray(4, '\0');
    };
    {
        Exchange::BusyGuard guard(rig.ex);
        QVERIFY(rig.ex.busy());
        QVERIFY(rig.ex.send(unknownCommandRequest())); // searches, then sends
        QVERIFY(rig.ex.busy());
    }
    QVERIFY(busyInside);
    QVERIFY(!rig.ex.busy());
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy[0][0].toBool(), true);
    QCOMPARE(spy[1][0].toBool(), false);
}

void TestExchange::trafficLog() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("serial.log"));
    SerialRig rig;
    QVERIFY(rig.ex.setTrafficLog(path));
    rig.ex.setLastPort(QStringLiteral("COM3"));
    QVERIFY(rig.connect());
    rig.device.cutAfter = 2;
    QVERIFY(!rig.ex.send(Request::serialNumber()));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text)); // CR LF on Windows
    const QStringList lines =
        QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString stamp = QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    const QStringList expected = {
        QStringLiteral("# port COM3"),
        QStringLiteral("> FF 00 00 FF"),
        QStringLiteral("< 43 4F 52 52 4F 44 41 54 20 46 4F 52 20 4D 56 52 20 56 31 36 2E 31 30 2E "
                       "30 31 20 20 20 20 20 20"),
        QStringLiteral("> 22 00 00 00"),
        QStringLiteral("< 00 00 02 00"),
        QStringLiteral("> 22 00 00 00"),
        QStringLiteral("! error 6 after 2 of 4 bytes: 00 00"),
    };
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpression re(stamp + QRegularExpression::escape(expected[i]) +
                                    QLatin1Char('$'));
        QVERIFY2(re.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    }

    // A log that cannot be opened says why.
    QString why;
    QVERIFY(!rig.ex.setTrafficLog(dir.filePath(QStringLiteral("no/such/dir/x.log")), &why));
    QVERIFY(!why.isEmpty());
}

void TestExchange::trafficLogNamesEveryPortTried() {
    // Every port the search opens, or tries to open, is named once in the
    // log, also one that is busy and never written; one that does not
    // exist (the last port, gone since) and those after the analyzer's are
    // not.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("serial.log"));
    SerialRig rig({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                   QStringLiteral("COM4")});
    QVERIFY(rig.ex.setTrafficLog(path));
    rig.ex.setLastPort(QStringLiteral("COM9"));
    rig.port(QStringLiteral("COM2"))->setOpenRefusal(OpenFailure::Busy);
    QVERIFY(rig.connect());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(serialLogPorts(f.readAll()),
             (QStringList{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}));
}

void TestExchange::replyLengthIsClampedToBuffer() {
    // A caller asking for more than the reply buffer holds gets no write
    // past it: the exchange takes at most 32768 bytes.
    SerialRig rig;
    QVERIFY(rig.connect());
    rig.device.replies[Command::WholeImage] = [](const QByteArray&) {
        return QByteArray(40000, 'y');
    };
    Request oversized = Request::wholeImage();
    oversized.replyLength = 40000;
    QVERIFY(rig.ex.send(oversized));
    QCOMPARE(rig.ex.reply()[Exchange::RxBufSize - 1], uint8_t('y'));
}

// The settings file as each system reads and writes it back: PORT= is the
// COM number everywhere; PORTPATH= is Linux's, and Windows, whose ports are
// all COMn, neither uses nor drops it.
#ifdef Q_OS_WIN
constexpr bool PortPathUsed = false;
#else
constexpr bool PortPathUsed = true;
#endif

void TestExchange::lastPortInSettings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("lastPort");
    QTest::addColumn<QString>("stored");     // the port found next
    QTest::addColumn<QByteArray>("written"); // the PORT and PORTPATH lines written back
    const QString path = QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("nothing") << QByteArray() << QString() << QStringLiteral("COM2")
                             << QByteArray("PORT=2\r\n");
    QTest::newRow("PORT=5 is COM5") << QByteArray("PORT=5\r\n") << QStringLiteral("COM5")
                                    << QStringLiteral("COM5") << QByteArray("PORT=5\r\n");
    QTest::newRow("PORT=5 found on COM12") << QByteArray("PORT=5\r\n") << QStringLiteral("COM5")
                                           << QStringLiteral("COM12") << QByteArray("PORT=12\r\n");
    QTest::newRow("low 8 bits") << QByteArray("PORT=259\r\n") << QStringLiteral("COM3")
                                << QStringLiteral("COM3") << QByteArray("PORT=3\r\n");
    QTest::newRow("device path and COM3")
        << QByteArray("PORT=3\r\nPORTPATH=/dev/ttyUSB0\r\n")
        << (PortPathUsed ? path : QStringLiteral("COM3")) << QStringLiteral("COM7")
        << (PortPathUsed ? QByteArray("PORT=7\r\n")
                         : QByteArray("PORT=7\r\nPORTPATH=/dev/ttyUSB0\r\n"));
    QTest::newRow("a device path found")
        << QByteArray("PORT=5\r\n") << QStringLiteral("COM5") << QStringLiteral("/dev/ttyACM0")
        << (PortPathUsed ? QByteArray("PORT=5\r\nPORTPATH=/dev/ttyACM0\r\n")
                         : QByteArray("PORT=5\r\n"));
}

void TestExchange::lastPortInSettings() {
    QFETCH(QByteArray, file);
    QFETCH(QString, lastPort);
    QFETCH(QString, stored);
    QFETCH(QByteArray, written);
    Settings s;
    parseSettingsText(file, s);
    QCOMPARE(lastPortFromSettings(s), lastPort);

    storeLastPort(s, stored);
    const QByteArray text = settingsFileText(s);
    QByteArray portLines;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith("PORT=") || line.startsWith("PORTPATH=")) portLines += line + '\n';
    QCOMPARE(portLines, written);
    // Read back, the port is the one stored (where this system can use it).
    Settings back;
    parseSettingsText(text, back);
    QCOMPARE(lastPortFromSettings(back),
             PortPathUsed || stored.startsWith(QLatin1String("COM")) ? stored : lastPort);
}

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
