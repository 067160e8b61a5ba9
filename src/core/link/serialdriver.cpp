// SPDX-License-Identifier: MIT
#include "link/serialdriver.h"

#include "errors/errorcodes.h"

#include <QByteArray>

#include <cmath>

namespace {
// Runs a timed exchange over a serial link: it opens and sets up the port on demand, sends blocks,
// and reads answers of a known length. Waits go through the clock, which the link's signals and
// cancel wake early. writePort opens the port itself through ensurePortOpen, while readPort only
// waits on a port that is already open. Failures come back as results, with the error code in the
// shared ErrorState; a port that vanished during an exchange has a result of its own.
const char* const CloseFailedText = "Ошибка закрытия порта!";

} // namespace

// The link, the clock and the error state are kept by reference, so they must outlive the driver.
SerialDriver::SerialDriver(SerialLink& link, Clock& clock, ErrorState& errors, QObject* parent)
    : QObject(parent), link_(link), clock_(clock), errors_(errors) {
    // Whatever the link reports may end a wait.
    connect(&link_, &SerialLink::readyRead, this, [this] { clock_.notify(); });
    connect(&link_, &SerialLink::bytesWritten, this, [this] { clock_.notify(); });
    connect(&link_, &SerialLink::portLost, this, [this] { clock_.notify(); });
}

// Skips three characters and needs a positive number in the rest: "COM12" gives 12, while "COM0"
// and "ttyUSB0" give 0.
int SerialDriver::portNumber(const QString& name) {
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// The pause grows as the line gets slower, but is at least 50 ms: 1200 baud gives 9600 / 1200 * 20
// = 160 ms, while 9600 baud gives 20, raised to 50.
int SerialDriver::writePause(quint32 baudRate) {
    if (baudRate == 0) return 50;
    // Halves go to the even neighbour (the default rounding mode).
    const double ms = std::nearbyint(9600.0 / double(baudRate) * 20.0);
    return ms < 50.0 ? 50 : int(ms);
}

// The condition is asked once more after the wait, so one met right at the deadline still counts.
// False does not say why the wait ended; callers check portGone and cancelled for that.
bool SerialDriver::waitFor(qint64 ms, const std::function<bool()>& done) {
    if (cancelled()) return false;
    clock_.waitUntil(clock_.now() + ms,
                     [&] { return cancelled() || link_.portGone() || !link_.isOpen() || done(); });
    return !cancelled() && done();
}

void SerialDriver::pause(qint64 ms) {
    if (cancelled()) return;
    clock_.waitUntil(clock_.now() + ms, [this] { return cancelled(); });
}

void SerialDriver::cancel() {
    cancelled_ = true;
    // The flag is set before the wake-up, so a wait that checks its condition again finds it.
    clock_.notify();
}

bool SerialDriver::openPort(const QString& name) {
    errors_.lastError = 0;
    if (link_.isOpen() && !portOpen) link_.close(); // a handle left from a failed configuration
    if (!link_.open(name)) {
        errors_.lastError = ErrorCode::OpenPort;
        portOpen = false;
        return false;
    }
    portOpen = true;
    return true;
}

bool SerialDriver::configurePort() {
    // Every step runs; the last failing step's code stays.
    errors_.lastError = 0;
    bool ok = true;
    if (!link_.setQueueSizes(ReceiveQueueSize, TransmitQueueSize)) {
        errors_.lastError = ErrorCode::SetupComm;
        ok = false;
    }
    if (!link_.readLineState()) {
        errors_.lastError = ErrorCode::GetCommState;
        ok = false;
    }
    LineConfig config;
    // The speed goes in front of the stored settings as text, so 9600 gives "baud=9600" followed
    // by lineSettings, which must bring its own separator.
    const bool built = parseLineDescription(
        QStringLiteral("baud=") + QString::number(baudRate) + lineSettings, &config);
    if (!built) {
        errors_.lastError = ErrorCode::BuildCommDcb;
        ok = false;
    }
    // Without a new description the current state is applied unchanged,
    // which cannot fail.
    if (built && !link_.applyLineConfig(config)) {
        errors_.lastError = ErrorCode::SetCommState;
        ok = false;
    }
    // No read or write time-outs to set on the port (code 14 cannot
    // arise): the exchange keeps its own time.
    return ok;
}

bool SerialDriver::ensurePortOpen() {
    errors_.lastError = 0;
    if (portOpen) return true;
    if (!openPort(portName)) return false;
    if (configurePort()) {
        portOpen = true;
        // Only a port opened just now gets this settling time; one already open returns above
        // without a pause.
        pause(OpenSettleMs);
        return true;
    }
    link_.close();
    portOpen = false;
    // Replaces the code of the failed setup step, so callers see one code for a port that could
    // not be made ready.
    errors_.lastError = ErrorCode::OpenPort;
    return false;
}

// The number keeps three cases: 1 can be opened, 2 not found, 0 refused for any other reason;
// portTestFailure keeps the exact kind.
void SerialDriver::testPort(const QString& name) {
    portTestFailure = link_.probe(name);
    switch (portTestFailure) {
    case OpenFailure::None:
        portTestResult = 1;
        break;
    case OpenFailure::NotFound:
        portTestResult = 2;
        break;
    default:
        portTestResult = 0;
        break;
    }
}

quint32 SerialDriver::inQueueCount() const {
    const qint64 n = link_.bytesAvailable();
    // A failed query counts as an empty queue, so a reader goes on waiting instead of taking
    // bytes.
    return n < 0 ? 0 : quint32(qMin<qint64>(n, UINT32_MAX));
}

quint32 SerialDriver::outQueueCount() const {
    // A port that cannot be asked looks like one that never finishes sending.
    const qint64 n = link_.bytesToWrite();
    return n < 0 ? 1 : quint32(qMin<qint64>(n, UINT32_MAX));
}

void SerialDriver::systemErrorReport() {
    errors_.setSystemError(link_.systemError());
    errors_.lastError = ErrorCode::System;
}

QString SerialDriver::closeFailedText() {
    return QString::fromUtf8(CloseFailedText);
}

SerialDriver::WriteResult SerialDriver::writePort(const uint8_t* bytes, int count) {
    count = qBound(0, count, MaxWrite);
    const QByteArray block(reinterpret_cast<const char*>(bytes), count);
    if (!ensurePortOpen()) return WriteResult::Failed;

    // Bytes of an earlier block must have left before a new one is queued.
    if (!waitFor(QueueWaitMs, [this] { return outQueueCount() == 0; })) {
        if (link_.portGone()) return WriteResult::PortGone;
        errors_.lastError = ErrorCode::NotReadyToSend;
        return WriteResult::Failed;
    }
    if (link_.write(block) != count) {
        if (link_.portGone()) return WriteResult::PortGone;
        systemErrorReport();
        return WriteResult::Failed;
    }
    if (!waitFor(DrainAfterWriteMs, [this] { return outQueueCount() == 0; })) {
        if (link_.portGone()) return WriteResult::PortGone;
        // Checked before the time-out is reported, so a cancelled wait does not emit
        // sendNotFinished.
        if (cancelled()) return WriteResult::Failed;
        errors_.lastError = ErrorCode::NotReadyToSend;
        emit sendNotFinished();
        return WriteResult::Failed;
    }
    pause(writePause(baudRate));
    return WriteResult::Written;
}

SerialDriver::ReadResult SerialDriver::readPort(uint8_t* buffer, int count) {
    if (count <= 0) return ReadResult::Read;
    // Waits for the whole answer: with 5 of 8 bytes there at the deadline nothing is read, and the
    // 5 stay in the link.
    if (!waitFor(QueueWaitMs, [&] { return inQueueCount() >= quint32(count); })) {
        if (link_.portGone()) return ReadResult::PortGone;
        errors_.lastError = ErrorCode::NoLink;
        return ReadResult::Failed;
    }
    const QByteArray data = link_.read(count);
    if (data.size() != count) {
        if (link_.portGone()) return ReadResult::PortGone;
        systemErrorReport();
        return ReadResult::Failed;
    }
    // Reached only with exactly count bytes, so a failed read leaves the buffer untouched; the
    // caller must provide room for count bytes.
    std::copy(data.cbegin(), data.cend(), reinterpret_cast<char*>(buffer));
    return ReadResult::Read;
}

void SerialDriver::closePort() {
    if (!portOpen) return;
    if (link_.close()) {
        portOpen = false;
        return;
    }
    // portOpen stays true here, so a later call tries to close the port again.
    emit closeFailed(closeFailedText());
}

QString SerialDriver::listPorts() {
    const QStringList all = link_.portNames();
    // Counts all the names found, while scannedPorts holds at most MaxPorts of them.
    scannedCount = all.size();
    scannedPorts = all.mid(0, MaxPorts);
    return scannedPorts.join(QLatin1Char('\n'));
}

void SerialDriver::refreshPortList() {
    listPorts();
    // Only a refresh moves the scan into knownPorts; listPorts alone leaves the earlier list there
    // to compare with.
    knownPorts = scannedPorts;
}
