// SPDX-License-Identifier: MIT
#pragma once
// The serial port driver: one port at a time. It lists the ports, tests and
// opens them, configures the line, writes a block with a drain wait and a
// pause scaled to the baud rate, reads a reply once it is complete, and
// reports every failure through lastError. It shows nothing itself: the two
// failures the operator is told of at once are signalled to whoever shows
// them (see attachOperator).

#include "link/clock.h"
#include "link/seriallink.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class ErrorState;

class SerialDriver : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxPorts = 128;
    static constexpr qint64 ReceiveQueueSize = 131072;
    static constexpr qint64 TransmitQueueSize = 512;
    static constexpr int MaxWrite = 512;
    // Drain and arrival checks: 101 checks 2 ms apart before a block is
    // written or read, 500 after a write.
    static constexpr int QueueWaitMs = 202;
    static constexpr int DrainAfterWriteMs = 1000;
    static constexpr int OpenSettleMs = 100;

    enum class WriteResult {
        Written,  // the bytes went out (lastError may still hold a shown code)
        Failed,   // lastError says why
        PortGone, // the port vanished under the write
    };
    enum class ReadResult { Read, Failed, PortGone };

    SerialDriver(SerialLink& link, Clock& clock, ErrorState& errors, QObject* parent = nullptr);

    // What closeFailed() carries.
    static QString closeFailedText();

    // State of the driver.
    bool portOpen = false;
    QString portName = QStringLiteral("COM1");
    quint32 baudRate = 9600;
    QString lineSettings = QStringLiteral(" parity=n data=8 stop=1");
    QStringList scannedPorts;
    QStringList knownPorts;
    int scannedCount = 0;
    int portTestResult = 0; // 1 opened, 2 does not exist, 0 busy or refused
    OpenFailure portTestFailure = OpenFailure::None; // why the last testPort did not open

    // The COM number of a name such as COM12 (characters from the fourth
    // on); 0 for a name that carries none (a device path).
    static int portNumber(const QString& name);
    // The pause after a write: 9600 / baud x 20 ms, rounded, at least 50.
    static int writePause(quint32 baudRate);

    bool openPort(const QString& name);
    bool configurePort();
    bool ensurePortOpen();
    void testPort(const QString& name);
    // How `name` can be opened now, with the reason when it cannot.
    OpenFailure probePort(const QString& name) { return link_.probe(name); }
    WriteResult writePort(const uint8_t* bytes, int count);
    ReadResult readPort(uint8_t* buffer, int count);
    quint32 inQueueCount() const;
    quint32 outQueueCount() const;
    void closePort();
    QString listPorts();
    void refreshPortList();

    // Waits up to `ms` for `done`; false on time-out, on cancel and when
    // the port is lost. The event loop runs meanwhile.
    bool waitFor(qint64 ms, const std::function<bool()>& done);
    // Waits `ms` unless cancelled.
    void pause(qint64 ms);

    // Ends every wait at once and keeps new ones from starting, until
    // resume() (the exchange's cancel, and the program closing).
    void cancel();
    void resume() { cancelled_ = false; }
    bool cancelled() const { return cancelled_ || clock_.stopped(); }

    SerialLink& link() { return link_; }
    Clock& clock() { return clock_; }
    ErrorState& errors() { return errors_; }

signals:
    // A written block did not leave the port in time; lastError holds
    // NotReadyToSend until it is shown.
    void sendNotFinished();
    // The port could not be closed; it stays open.
    void closeFailed(const QString& message);

private:
    void systemErrorReport();

    SerialLink& link_;
    Clock& clock_;
    ErrorState& errors_;
    bool cancelled_ = false;
};
