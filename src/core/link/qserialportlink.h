// SPDX-License-Identifier: MIT
#pragma once
// The system's serial ports (and pseudo-terminals named by the user)
// through QSerialPort.

#include "link/seriallink.h"

#include <QSerialPort>
#include <QTimer>

class QSerialPortLink : public SerialLink {
    Q_OBJECT
public:
    explicit QSerialPortLink(QObject* parent = nullptr);
    ~QSerialPortLink() override;

    // A port the system does not list (a pseudo-terminal, a symlink to a
    // device) that the user named; it is listed while its path exists.
    void addExtraPort(const QString& path);
    QStringList extraPorts() const { return extras_; }
    // Puts `ports` in place of the ports the system lists (none when empty):
    // from then on only they and the extra ports are listed, and no other
    // name is opened, not even to test it. The environment variable
    // SerialPortsVariable does the same for every link made while it is set,
    // its value a list of ports separated as in PATH; the tests set it, so
    // that no port of the machine they run on is touched.
    void replaceSystemPorts(const QStringList& ports);
    static constexpr const char* SerialPortsVariable = "CORRODAT_SERIAL_PORTS";

    QStringList portNames() override;
    bool claims(const QString& name) const override;
    OpenFailure probe(const QString& name) override;
    bool open(const QString& name) override;
    OpenFailure openFailure() const override { return failure_; }
    bool isOpen() const override;
    QString openPortName() const override;
    bool setQueueSizes(qint64 receive, qint64 transmit) override;
    bool readLineState() override;
    bool applyLineConfig(const LineConfig& config) override;
    qint64 write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override;
    qint64 bytesAvailable() const override;
    QByteArray read(qint64 count) override;
    bool close() override;
    bool portGone() const override { return gone_; }
    int systemError() const override { return systemError_; }

    // How an open failure of QSerialPort reads for the user. `accessible`
    // tells whether the user may read and write the device file, `held`
    // whether another program is known to hold the port (its lock file, or
    // the system said the device is busy). QSerialPort reports a lock it
    // could not take, a device it may not open and a lock folder it cannot
    // write all as PermissionError; these two tell them apart.
    static OpenFailure classify(QSerialPort::SerialPortError error, bool accessible,
                                bool held = true);
    // True when a live process (this one included) holds the lock file that
    // QSerialPort takes for the port `name` (LCK..name in the system's lock
    // folder, as uucp programs do). Always false where ports take no lock
    // files (Windows).
    static bool lockHeld(const QString& name);

private:
    static constexpr int ReceptionPollMs = 5;

    void onError(QSerialPort::SerialPortError error);
    // `systemError`: the system's error number right after the failed open.
    OpenFailure openFailureOf(const QSerialPort& port, const QString& name, int systemError) const;
    void watchReception();

    QSerialPort port_;
    QString openedName_; // the name as the driver gave it
    QStringList extras_;
    bool systemReplaced_ = false;
    QStringList systemPorts_; // in place of the system's list, when replaced
    OpenFailure failure_ = OpenFailure::None;
    bool gone_ = false;
    int systemError_ = 0;
    // Windows: fetches received bytes of a port whose driver cannot wait
    // for them (see watchReception).
    QTimer receptionPoll_;
};
