// SPDX-License-Identifier: MIT
#pragma once
// One serial port at a time, as the driver sees it. Implementations: the
// system's ports through QSerialPort, the in-process analyzer emulator, and
// a router that puts several of them behind one list of port names.

#include <QObject>
#include <QString>
#include <QStringList>

// Line parameters of an open port.
struct LineConfig {
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };

    qint32 baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    bool operator==(const LineConfig& o) const {
        return baudRate == o.baudRate && parity == o.parity && dataBits == o.dataBits &&
               stopBits == o.stopBits;
    }
};

// Parses a line description such as "baud=57600 parity=n data=8 stop=1".
// Returns false (leaving `out` as it was) on an unknown key or bad value.
bool parseLineDescription(const QString& text, LineConfig* out);

// Why an open failed.
enum class OpenFailure {
    None,     // it did not fail
    NotFound, // no such device
    Busy,     // held by another program (or by this one)
    Denied,   // the user may not open it (file permissions)
    Other,    // any other refusal
};

class SerialLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Names of the ports reachable now, in the system's order.
    virtual QStringList portNames() = 0;
    // True when `name` is one of this link's own ports (present or not);
    // lets a router send the name to the right link.
    virtual bool claims(const QString& name) const = 0;

    // Tries to open `name` and closes it again at once, without disturbing
    // a port that is open; OpenFailure::None when it could be opened.
    virtual OpenFailure probe(const QString& name) = 0;
    // Opens `name` exclusively for reading and writing.
    virtual bool open(const QString& name) = 0;
    virtual OpenFailure openFailure() const = 0;
    virtual bool isOpen() const = 0;
    virtual QString openPortName() const = 0;

    // Configuration steps on the open port; false when refused.
    virtual bool setQueueSizes(qint64 receive, qint64 transmit) = 0;
    virtual bool readLineState() = 0;
    virtual bool applyLineConfig(const LineConfig& config) = 0;

    // Queues bytes for sending; the number accepted, -1 when refused.
    virtual qint64 write(const QByteArray& bytes) = 0;
    // Bytes not yet handed to the system, -1 when the port cannot be asked.
    virtual qint64 bytesToWrite() const = 0;
    // Bytes received and waiting, -1 when the port cannot be asked.
    virtual qint64 bytesAvailable() const = 0;
    // Takes up to `count` waiting bytes.
    virtual QByteArray read(qint64 count) = 0;
    // Closes the port; false when the system refuses.
    virtual bool close() = 0;

    // The open port vanished (adapter pulled out, peer gone). The link
    // stops using it; the owner still calls close().
    virtual bool portGone() const = 0;
    // The system's error number of the last failed read, write or open
    // (0 when unknown).
    virtual int systemError() const = 0;

signals:
    void readyRead();
    void bytesWritten();
    void portLost();
};
