// SPDX-License-Identifier: MIT
// The real serial path (QSerialPort on a pseudo-terminal, the real clock and
// event loop): port tests, a whole exchange against a responder on the
// other end, and a device that disappears.
#include "fakeanalyzer_helper.h"
#include "link/portaccess.h"
#include "link/qserialportlink.h"
#include "protocol/exchange.h"
#include "pty_helper.h"
#include "scriptedoperator.h"
#include "serialrig_helper.h"
#include "session/analyzerconnection.h"

#include "errors/errorcodes.h"

#include <QSerialPort>
#include <QtTest>

#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The program's serial stack on the real clock, with a pseudo-terminal
// named on the command line.
struct RealRig {
    // The operator is attached in the body, when all members exist. Registering the path makes the
    // pseudo-terminal show up in the driver's port list, which extraPortListedWhileItExists relies
    // on.
    explicit RealRig(const QString& path) : driver(link, clock, errors), ex(driver) {
        attachOperator(ex, op);
        link.addExtraPort(path);
    }
    // The order of these members matters: they are constructed from top to bottom, the driver is
    // built on link, clock and errors, and ex on the driver. Moving the driver up would hand it
    // objects that are not constructed yet.
    RealClock clock;
    ErrorState errors;
    ScriptedOperator op;
    QSerialPortLink link;
    SerialDriver driver;
    Exchange ex;
};
} // namespace

// Each test that needs a line opens its own pseudo-terminal: the slave path plays the serial port
// that the program opens, and the master end plays the device. Where a conversation is needed, a
// PtyResponder on the master passes the received bytes to a FakeAnalyzer. Closing the master
// stands for pulling out the adapter. Time is real here, so the time-outs are chosen per request
// to keep the waiting short.
class TestSerialPty : public QObject {
    Q_OBJECT
private slots:
    void testPortOnPty();
    void openFailureKinds_data();
    void openFailureKinds();
    void lockFileTellsBusy();
    void accessGroupOfDevice_data();
    void accessGroupOfDevice();
    void accessDescription_data();
    void accessDescription();
    void extraPortListedWhileItExists();
    void endToEnd();
    void silentPeerGivesCode6();
    void lateWaitSeesWhatArrived();
    void deviceDisappears();
    void deviceDisappearsDuringReply();
};

// Walks one port through the results of testPort: 1 while free, 0 while another object holds it, 1
// again after that object closes, and 2 once the device is gone.
void TestSerialPty::testPortOnPty() {
    Pty pty;
    QVERIFY(pty.ok());
    RealRig rig(pty.slavePath());

    rig.driver.testPort(pty.slavePath());
    QCOMPARE(rig.driver.portTestResult, 1);

    // Held by another program (a second serial port object takes the same
    // lock): busy.
    QSerialPort other(pty.slavePath());
    QVERIFY(other.open(QIODevice::ReadWrite));
    rig.driver.testPort(pty.slavePath());
    QCOMPARE(rig.driver.portTestResult, 0);
    QCOMPARE(rig.link.probe(pty.slavePath()), OpenFailure::Busy);
    other.close();
    rig.driver.testPort(pty.slavePath());
    QCOMPARE(rig.driver.portTestResult, 1);

    rig.driver.testPort(QStringLiteral("/dev/corrodat-no-such-port"));
    QCOMPARE(rig.driver.portTestResult, 2);

    // The path is copied because it is still needed after the master has been closed.
    const QString path = pty.slavePath();
    pty.closeMaster();
    rig.driver.testPort(path);
    QCOMPARE(rig.driver.portTestResult, 2);
}

// PermissionError alone is ambiguous, so the second column decides: with access to the device it
// means a held lock and so Busy, without access it means Denied.
void TestSerialPty::openFailureKinds_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<int>("failure");
    QTest::newRow("lock held") << int(QSerialPort::PermissionError) << true
                               << int(OpenFailure::Busy);
    QTest::newRow("no rights") << int(QSerialPort::PermissionError) << false
                               << int(OpenFailure::Denied);
    QTest::newRow("not found") << int(QSerialPort::DeviceNotFoundError) << true
                               << int(OpenFailure::NotFound);
    QTest::newRow("already open") << int(QSerialPort::OpenError) << true << int(OpenFailure::Busy);
    QTest::newRow("other") << int(QSerialPort::UnknownError) << true << int(OpenFailure::Other);
}

void TestSerialPty::openFailureKinds() {
    QFETCH(int, error);
    QFETCH(bool, accessible);
    QFETCH(int, failure);
    // Called without its third argument, classify takes the lock as held: PermissionError with
    // access gives Busy here, but Other when lockFileTellsBusy passes false.
    QCOMPARE(int(QSerialPortLink::classify(QSerialPort::SerialPortError(error), accessible)),
             failure);
}

// QSerialPort's PermissionError also stands for a lock folder it cannot
// write: with rights to the device and no holder it is no "busy". Missing
// rights come before a held lock.
void TestSerialPty::lockFileTellsBusy() {
    QCOMPARE(QSerialPortLink::classify(QSerialPort::PermissionError, true, false),
             OpenFailure::Other);
    QCOMPARE(QSerialPortLink::classify(QSerialPort::PermissionError, true, true),
             OpenFailure::Busy);
    QCOMPARE(QSerialPortLink::classify(QSerialPort::PermissionError, false, true),
             OpenFailure::Denied);

    Pty pty;
    QVERIFY(pty.ok());
    // lockHeld is asked before, during and after the life of the second port object, so a stale
    // answer from an earlier state would be caught.
    QVERIFY(!QSerialPortLink::lockHeld(pty.slavePath()));
    QSerialPort other(pty.slavePath());
    QVERIFY(other.open(QIODevice::ReadWrite));
    QVERIFY(QSerialPortLink::lockHeld(pty.slavePath()));
    QVERIFY(!QSerialPortLink::lockHeld(QStringLiteral("/dev/corrodat-no-such-port")));
    RealRig rig(pty.slavePath());
    QCOMPARE(rig.link.probe(pty.slavePath()), OpenFailure::Busy);
    // A real open has to record the same reason that probe reported, since callers read
    // openFailure() after the attempt.
    QVERIFY(!rig.link.open(pty.slavePath()));
    QCOMPARE(rig.link.openFailure(), OpenFailure::Busy);
    other.close();
    QVERIFY(!QSerialPortLink::lockHeld(pty.slavePath()));
}

// The group named in the search's "no rights" reason: only one whose
// members may read and write the device.
void TestSerialPty::accessGroupOfDevice_data() {
    // The modes are octal: 0660 lets the group read and write, 0640 only read, and 0600 gives it
    // nothing. The root group is not named even with 0660.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("group"); // given to the device file
    QTest::addColumn<QString>("named");
    QTest::newRow("group may use it") << 0660 << "dialout"
                                      << "dialout";
    QTest::newRow("owner only") << 0600 << "dialout"
                                << "";
    QTest::newRow("group may only read") << 0640 << "dialout"
                                         << "";
    QTest::newRow("root's group") << 0660 << "root"
                                  << "";
}

void TestSerialPty::accessGroupOfDevice() {
    QFETCH(int, mode);
    QFETCH(QString, group);
    QFETCH(QString, named);
    // The test changes the owner and mode of the device file, which an ordinary user may not do,
    // so it is skipped and not failed in that case.
    if (::geteuid() != 0) QSKIP("giving a device file to a group needs root");
    // getgrnam returns null when the system has no such group; the check below must come before
    // g->gr_gid is used.
    const struct group* g = ::getgrnam(qPrintable(group));
    if (!g) QSKIP(qPrintable(QStringLiteral("no group ") + group + QStringLiteral(" here")));
    Pty pty;
    QVERIFY(pty.ok());
    // The encoded path is kept in a variable so that the pointer from constData() stays valid for
    // both system calls.
    const QByteArray path = QFile::encodeName(pty.slavePath());
    QCOMPARE(::chown(path.constData(), 0, g->gr_gid), 0);
    QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
    QCOMPARE(accessGroup(pty.slavePath()), named);
    // A name that is no device file and a path that does not exist both give an empty group and no
    // error.
    QCOMPARE(accessGroup(QStringLiteral("COM3")), QString());
    QCOMPARE(accessGroup(QStringLiteral("/dev/corrodat-no-such-port")), QString());
}

// An empty hintPart means that there must be no hint at all, not merely that its text is
// unchecked. Only the denied rows expect one, and with an unknown group the hint falls back to
// dialout.
void TestSerialPty::accessDescription_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("hintPart");
    QTest::newRow("free") << int(OpenFailure::None) << "dialout"
                          << "/dev/ttyUSB0 - свободен"
                          << "";
    QTest::newRow("busy") << int(OpenFailure::Busy) << "dialout"
                          << "/dev/ttyUSB0 - занят другой программой"
                          << "";
    QTest::newRow("denied, dialout") << int(OpenFailure::Denied) << "dialout"
                                     << "/dev/ttyUSB0 - нет прав доступа"
                                     << "sudo usermod -aG dialout $USER";
    QTest::newRow("denied, uucp") << int(OpenFailure::Denied) << "uucp"
                                  << "/dev/ttyUSB0 - нет прав доступа"
                                  << "группе uucp";
    QTest::newRow("denied, group unknown") << int(OpenFailure::Denied) << ""
                                           << "/dev/ttyUSB0 - нет прав доступа"
                                           << "группе dialout";
}

void TestSerialPty::accessDescription() {
    QFETCH(int, state);
    QFETCH(QString, group);
    QFETCH(QString, line);
    QFETCH(QString, hintPart);
    const QString name = QStringLiteral("/dev/ttyUSB0");
    // State and group are passed in, so no real /dev/ttyUSB0 is needed to check the wording.
    const PortAccess a = describePortAccess(OpenFailure(state), name, group);
    QCOMPARE(portListLine(name, a), line);
    if (hintPart.isEmpty())
        QVERIFY(a.hint.isEmpty());
    else
        QVERIFY2(a.hint.contains(hintPart), qPrintable(a.hint));
}

void TestSerialPty::extraPortListedWhileItExists() {
    Pty pty;
    QVERIFY(pty.ok());
    const QString path = pty.slavePath();
    RealRig rig(path);
    rig.driver.refreshPortList();
    QVERIFY(rig.driver.knownPorts.contains(path));
    QCOMPARE(portGroup(path), QFileInfo(path).group());
    pty.closeMaster();
    // The path is still registered as an extra port, but its device file went away with the
    // master, so the refreshed list has to leave it out.
    rig.driver.refreshPortList();
    QVERIFY(!rig.driver.knownPorts.contains(path));
}

// Runs search, identification and three requests over a real line, and compares both long replies
// byte for byte.
void TestSerialPty::endToEnd() {
    Pty pty;
    QVERIFY(pty.ok());
    FakeAnalyzer device;
    QByteArray image(32768, '\0');
    // i * 131 alone would repeat its low byte every 256 bytes; the i >> 7 part makes the blocks
    // differ. Byte 0 is 0 while byte 256 is 2, so a reply shifted by a block cannot pass
    // unnoticed.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 131) ^ (i >> 7));
    // The lambdas refer to image without copying it, so it has to stay alive and unchanged as long
    // as the device may answer.
    device.replies[Command::WholeImage] = [&](const QByteArray&) { return image; };
    // 500 pages of 64 bytes are the first 32000 bytes of the image, matching the request for 500
    // pages below.
    device.replies[Command::UsedPages] = [&](const QByteArray&) { return image.left(500 * 64); };
    PtyResponder responder(pty.master(), [&](const QByteArray& b) { return device.feed(b); });

    RealRig rig(pty.slavePath());
    rig.ex.setLastPort(pty.slavePath());
    // This one call puts two requests on the line: ff0000ff when the port is opened, then 22000000
    // for the serial number itself.
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QCOMPARE(rig.ex.devicePort(), pty.slavePath());
    QCOMPARE(rig.ex.replyValue24(), 512u);

    rig.ex.setProgress(0, 32767);
    rig.ex.setProgressMode(1);
    QVERIFY(rig.ex.send(Request::wholeImage()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(rig.ex.reply()), 32768), image);

    QVERIFY(rig.ex.send(Request::usedPages(500)));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(rig.ex.reply()), 500 * 64),
             image.left(500 * 64));

    // Every request crossed the line unchanged, binary bytes included.
    QCOMPARE(responder.received(), QByteArray::fromHex("ff0000ff220000000500000043000000"));
    // With the device still there this check must change nothing; deviceDisappears covers the
    // opposite case.
    rig.ex.checkPortPresent();
    QVERIFY(rig.driver.portOpen);
}

void TestSerialPty::silentPeerGivesCode6() {
    Pty pty;
    QVERIFY(pty.ok());
    FakeAnalyzer device;
    PtyResponder responder(pty.master(), [&](const QByteArray& b) { return device.feed(b); });
    RealRig rig(pty.slavePath());
    rig.ex.setLastPort(pty.slavePath());
    // The first request has to succeed, so that the port is open and identified before the device
    // falls silent.
    QVERIFY(rig.ex.send(Request::serialNumber()));
    device.silent = true;
    Request shortSilence = Request::serialNumber();
    // Shortened because the clock is real and the test would otherwise wait out the request's
    // usual silence.
    shortSilence.silenceTimeoutMs = 100;
    QVERIFY(!rig.ex.send(shortSilence));
    QCOMPARE(rig.errors.lastError, 6);
    // Through the exchange a silent device also closes the port, whereas a short read in the
    // driver alone leaves it open.
    QVERIFY(!rig.driver.portOpen);
    QVERIFY(!rig.link.isOpen());
}

// A program held up past its deadline (a loaded machine) must not call a
// talking device silent: bytes that reached the port meanwhile count.
void TestSerialPty::lateWaitSeesWhatArrived() {
    Pty pty;
    QVERIFY(pty.ok());
    QSerialPort port(pty.slavePath());
    QVERIFY(port.open(QIODevice::ReadWrite));
    RealClock clock;
    const QByteArray reply("\x01\x02\x03\x04", 4);
    // The reply is written straight to the master end, without a responder, so the test controls
    // when the bytes are there.
    QCOMPARE(::write(pty.master(), reply.constData(), size_t(reply.size())), ssize_t(reply.size()));
    // The bytes are at the port now, but nothing has run the event loop.
    int queued = 0;
    for (int i = 0; i < 2000 && queued < reply.size(); ++i) {
        ::usleep(1000);
        // FIONREAD asks the system how many bytes have arrived without running the event loop. The
        // loop polls up to 2000 times with 1 ms between, about two seconds at least.
        QCOMPARE(::ioctl(int(port.handle()), FIONREAD, &queued), 0);
    }
    QCOMPARE(queued, int(reply.size()));
    // QSerialPort still reports nothing, because it moves bytes into its own buffer only when its
    // notifier is served.
    QCOMPARE(port.bytesAvailable(), 0);
    // A deadline that lies 1 ms in the past: waitUntil may not give up on the clock alone but has
    // to let pending input in first.
    const qint64 passed = clock.now() - 1;
    QVERIFY(clock.waitUntil(passed, [&] { return port.bytesAvailable() == reply.size(); }));
    QCOMPARE(port.readAll(), reply);
}

void TestSerialPty::deviceDisappears() {
    // Held by pointers so that both can be destroyed in the middle of the test.
    auto pty = std::make_unique<Pty>();
    QVERIFY(pty->ok());
    FakeAnalyzer device;
    auto responder = std::make_unique<PtyResponder>(
        pty->master(), [&](const QByteArray& b) { return device.feed(b); });
    RealRig rig(pty->slavePath());
    rig.ex.setLastPort(pty->slavePath());
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QVERIFY(rig.driver.portOpen);

    // The responder goes first, because it works on the master end that belongs to the
    // pseudo-terminal.
    responder.reset();
    pty.reset(); // the adapter is pulled out
    rig.ex.checkPortPresent();
    // The loss has to be visible at three levels: the driver's flag, the link and the port name
    // that the exchange gives out.
    QVERIFY(!rig.driver.portOpen);
    QVERIFY(!rig.link.isOpen());
    QVERIFY(rig.ex.devicePort().isEmpty());
}

void TestSerialPty::deviceDisappearsDuringReply() {
    // The peer vanishes while a long reply is awaited: the port is lost at
    // once (not after the silence time-out) and the port panel empties.
    auto pty = std::make_unique<Pty>();
    QVERIFY(pty->ok());
    FakeAnalyzer device;
    auto responder = std::make_unique<PtyResponder>(
        pty->master(), [&](const QByteArray& b) { return device.feed(b); });
    RealRig rig(pty->slavePath());
    RecordingPortPanel panel;
    rig.ex.setPortPanel(&panel);
    rig.ex.setLastPort(pty->slavePath());
    QVERIFY(rig.ex.send(Request::serialNumber()));
    QCOMPARE(panel.caption, pty->slavePath());

    device.silent = true;
    // The timer fires from the event loop that runs inside the send below, so the device vanishes
    // while the reply is being awaited.
    QTimer::singleShot(150, this, [&] {
        responder.reset();
        pty.reset();
    });
    Request patient = Request::wholeImage();
    // A minute of permitted silence, so a quick return can only come from noticing the lost port.
    patient.silenceTimeoutMs = 60000;
    QVERIFY(!rig.ex.send(patient));
    QCOMPARE(rig.errors.lastError, 6);
    // The pointer is empty only if the timer ran during the send; otherwise the failure would have
    // had some other cause.
    QVERIFY(!pty);
    QVERIFY(!rig.driver.portOpen);
    // The emptied panel shows a single space and not an empty caption, along with the teal colour.
    QCOMPARE(panel.caption, QStringLiteral(" "));
    QCOMPARE(panel.colour, PanelColour::Teal);
}

// A QCoreApplication is enough: QSerialPort and the timers need an event loop but no display.
QTEST_GUILESS_MAIN(TestSerialPty)
#include "tst_serialpty.moc"
