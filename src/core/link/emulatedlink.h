// SPDX-License-Identifier: MIT
#pragma once
// A port served by an in-process device (the analyzer emulator in the demo
// port and in tests). The device gets every byte the program writes and
// returns its answer; in real-time mode the answer arrives at the line rate
// of 57600 baud 8N1 (5760 bytes/s), timed by the clock.

#include "link/clock.h"
#include "link/seriallink.h"

#include <deque>
#include <functional>

class EmulatedLink : public SerialLink {
    Q_OBJECT
public:
    // Bytes from the program in, the device's answer out (possibly empty,
    // possibly cut short).
    using Device = std::function<QByteArray(const QByteArray&)>;

    static constexpr int LineBytesPerSecond = 5760;
    // How often arriving bytes are announced while an answer is on the line.
    static constexpr int DeliveryTickMs = 10;

    EmulatedLink(const QString& name, Clock& clock, Device device, QObject* parent = nullptr);

    QString name() const { return name_; }
    void setDevice(Device device) { device_ = std::move(device); }
    void setRealTime(bool on) { realTime_ = on; }
    bool realTime() const { return realTime_; }

    // A port that is not present is neither listed nor opened; taking it
    // away while it is open loses the port as an unplugged adapter does.
    void setPresent(bool present);
    bool present() const { return present_; }
    // Test switches: refuse opening with this reason; refuse line settings.
    void setOpenRefusal(OpenFailure why) { refusal_ = why; }
    void setRefuseLineConfig(bool on) { refuseLineConfig_ = on; }
    // Test switch: writes fail with this system error number (0: they work).
    void setWriteRefusal(int systemError) { writeRefusal_ = systemError; }
    // Test switch: what is written from now on stays in the transmit queue
    // (a line held by flow control), and nothing reaches the device.
    void setHoldWrites(bool on) {
        holdWrites_ = on;
        held_ = 0;
    }
    // Test switch: closing fails and the port stays open.
    void setRefuseClose(bool on) { refuseClose_ = on; }

    // Everything the program has written (for checks).
    QByteArray written() const { return written_; }
    void clearWritten() { written_.clear(); }
    LineConfig lineConfig() const { return line_; }
    int opens() const { return opens_; }
    // How often the port was tested (opened and closed again at once).
    int tests() const { return tests_; }

    QStringList portNames() override;
    bool claims(const QString& name) const override { return name == name_; }
    OpenFailure probe(const QString& name) override;
    bool open(const QString& name) override;
    OpenFailure openFailure() const override { return failure_; }
    bool isOpen() const override { return open_ && !gone_; }
    QString openPortName() const override { return isOpen() ? name_ : QString(); }
    bool setQueueSizes(qint64, qint64) override { return isOpen(); }
    bool readLineState() override { return isOpen(); }
    bool applyLineConfig(const LineConfig& config) override;
    qint64 write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return isOpen() ? held_ : -1; }
    qint64 bytesAvailable() const override;
    QByteArray read(qint64 count) override;
    bool close() override;
    bool portGone() const override { return gone_; }
    int systemError() const override { return writeRefusal_ ? writeRefusal_ : gone_ ? 5 : 0; }

private:
    struct Chunk {
        qint64 start = 0; // time its first byte starts on the line
        QByteArray data;
        int delivered = 0;
    };
    // Why `name` would not open now; None: it would.
    OpenFailure refusalOf(const QString& name) const;
    // Moves the bytes that have arrived by now into the receive queue.
    void settle() const;
    void scheduleDelivery();
    static qint64 lineTimeMs(qint64 bytes);

    QString name_;
    Clock& clock_;
    Device device_;
    bool realTime_ = false;
    bool present_ = true;
    bool open_ = false;
    bool gone_ = false;
    bool refuseLineConfig_ = false;
    int writeRefusal_ = 0;
    bool holdWrites_ = false;
    qint64 held_ = 0;
    bool refuseClose_ = false;
    OpenFailure refusal_ = OpenFailure::None;
    OpenFailure failure_ = OpenFailure::None;
    LineConfig line_;
    QByteArray written_;
    int opens_ = 0;
    int tests_ = 0;
    qint64 lineFreeAt_ = 0;
    mutable QByteArray received_;
    mutable std::deque<Chunk> inFlight_;
    quint64 session_ = 0; // drops deliveries scheduled before a close
    bool deliveryScheduled_ = false;
};
