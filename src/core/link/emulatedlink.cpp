// SPDX-License-Identifier: MIT
#include "link/emulatedlink.h"

// Plays a serial port whose other end is a function called in-process. A write hands its bytes to
// the device at once, and the answer waits in inFlight_ until a callback on the clock moves it to
// received_ and emits readyRead. Reads and byte counts settle the queue themselves, so they are
// right between callbacks too. Opening and closing change session_, which makes callbacks still
// pending from before do nothing.
EmulatedLink::EmulatedLink(const QString& name, Clock& clock, Device device, QObject* parent)
    : SerialLink(parent), name_(name), clock_(clock), device_(std::move(device)) {}

void EmulatedLink::setPresent(bool present) {
    present_ = present;
    // The port counts as closed before portLost goes out, so a slot already sees isOpen() false.
    // open_ stays set, yet a lost port can be reopened without close().
    if (!present && open_ && !gone_) {
        gone_ = true;
        received_.clear();
        inFlight_.clear();
        emit portLost();
    }
}

QStringList EmulatedLink::portNames() {
    return present_ ? QStringList{name_} : QStringList();
}

OpenFailure EmulatedLink::probe(const QString& name) {
    ++tests_;
    return refusalOf(name);
}

OpenFailure EmulatedLink::refusalOf(const QString& name) const {
    if (name != name_ || !present_) return OpenFailure::NotFound;
    if (open_ && !gone_) return OpenFailure::Busy;
    return refusal_;
}

bool EmulatedLink::open(const QString& name) {
    failure_ = refusalOf(name);
    if (failure_ != OpenFailure::None) return false;
    open_ = true;
    gone_ = false;
    ++opens_;
    ++session_;
    deliveryScheduled_ = false;
    received_.clear();
    inFlight_.clear();
    lineFreeAt_ = clock_.now();
    return true;
}

bool EmulatedLink::applyLineConfig(const LineConfig& config) {
    if (!isOpen() || refuseLineConfig_) return false;
    line_ = config;
    return true;
}

// Rounds up, so a chunk's end time is never before its last byte: 8 bytes take 2 ms.
qint64 EmulatedLink::lineTimeMs(qint64 bytes) {
    return (bytes * 1000 + LineBytesPerSecond - 1) / LineBytesPerSecond;
}

qint64 EmulatedLink::write(const QByteArray& bytes) {
    if (!isOpen() || writeRefusal_) return -1;
    // Held bytes are only counted: they miss written_ too, and are not sent later.
    if (holdWrites_) {
        held_ += bytes.size();
        return bytes.size();
    }
    written_ += bytes;
    const QByteArray answer = device_ ? device_(bytes) : QByteArray();
    if (answer.isEmpty()) return bytes.size();
    Chunk c;
    c.data = answer;
    if (realTime_) {
        // The request must cross the line before the device can answer.
        c.start = qMax(clock_.now() + lineTimeMs(bytes.size()), lineFreeAt_);
        lineFreeAt_ = c.start + lineTimeMs(answer.size());
    } else {
        c.start = clock_.now();
    }
    inFlight_.push_back(c);
    scheduleDelivery();
    return bytes.size();
}

void EmulatedLink::scheduleDelivery() {
    if (deliveryScheduled_ || inFlight_.empty()) return;
    const Chunk& c = inFlight_.front();
    qint64 at = clock_.now();
    if (realTime_) {
        // Announce the bytes every few milliseconds, and the last one on time.
        const qint64 end = c.start + lineTimeMs(c.data.size());
        // A 100-byte answer starting at 2 ends at 20, so it is announced at 12 and 20.
        at = qMin(qMax(at, c.start) + DeliveryTickMs, end);
    }
    deliveryScheduled_ = true;
    const quint64 session = session_;
    clock_.callAt(at, this, [this, session] {
        // Leaves the flag alone, since it now belongs to the newer session.
        if (session != session_) return;
        // Cleared before the signal, so a write made from a readyRead slot can schedule its own
        // delivery.
        deliveryScheduled_ = false;
        if (!isOpen()) return;
        settle();
        emit readyRead();
        scheduleDelivery();
    });
}

void EmulatedLink::settle() const {
    const qint64 now = clock_.now();
    while (!inFlight_.empty()) {
        Chunk& c = inFlight_.front();
        qint64 arrived = c.data.size();
        if (realTime_)
            arrived = qBound<qint64>(0, (now - c.start) * LineBytesPerSecond / 1000, c.data.size());
        if (arrived > c.delivered) {
            received_ += c.data.mid(c.delivered, int(arrived - c.delivered));
            c.delivered = int(arrived);
        }
        // Later chunks wait until the front one is complete, which keeps the bytes in order.
        if (c.delivered < c.data.size()) break;
        inFlight_.pop_front();
    }
}

qint64 EmulatedLink::bytesAvailable() const {
    if (!isOpen()) return -1;
    settle();
    return received_.size();
}

QByteArray EmulatedLink::read(qint64 count) {
    if (!isOpen()) return QByteArray();
    settle();
    const QByteArray out = received_.left(int(qMin<qint64>(count, received_.size())));
    received_.remove(0, out.size());
    return out;
}

bool EmulatedLink::close() {
    // Only a live port refuses; a lost one still closes.
    if (refuseClose_ && isOpen()) return false;
    held_ = 0;
    open_ = false;
    deliveryScheduled_ = false;
    gone_ = false;
    ++session_;
    received_.clear();
    inFlight_.clear();
    return true;
}
