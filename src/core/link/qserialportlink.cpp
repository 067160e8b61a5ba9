// SPDX-License-Identifier: MIT
#include "link/qserialportlink.h"

#include "files/pathcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSerialPortInfo>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <signal.h>
#endif

namespace {

// The number of the last failed system call, as the C library keeps it;
// QSerialPort reports only its own error kinds.
int lastErrno() {
    return errno;
}

bool isDevicePath(const QString& name) {
    return name.startsWith(QLatin1Char('/'));
}

} // namespace

QSerialPortLink::QSerialPortLink(QObject* parent) : SerialLink(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &SerialLink::readyRead);
    connect(&port_, &QSerialPort::bytesWritten, this, [this](qint64) { emit bytesWritten(); });
    connect(&port_, &QSerialPort::errorOccurred, this, &QSerialPortLink::onError);
    // Setting the receive buffer's size makes QSerialPort start a read of
    // what the driver holds (a no-op while one runs); nothing else changes.
    receptionPoll_.setInterval(ReceptionPollMs);
    connect(&receptionPoll_, &QTimer::timeout, this, [this] {
        if (port_.isOpen() && !gone_) port_.setReadBufferSize(port_.readBufferSize());
    });
    if (qEnvironmentVariableIsSet(SerialPortsVariable))
        replaceSystemPorts(qEnvironmentVariable(SerialPortsVariable)
                               .split(QDir::listSeparator(), Qt::SkipEmptyParts));
}

QSerialPortLink::~QSerialPortLink() {
    if (port_.isOpen()) port_.close();
}

void QSerialPortLink::addExtraPort(const QString& path) {
    if (!path.isEmpty() && !extras_.contains(path)) extras_ << path;
}

void QSerialPortLink::replaceSystemPorts(const QStringList& ports) {
    systemReplaced_ = true;
    systemPorts_ = ports;
}

bool QSerialPortLink::claims(const QString& name) const {
    return !systemReplaced_ || systemPorts_.contains(name) || extras_.contains(name);
}

QStringList QSerialPortLink::portNames() {
    QStringList names;
    if (systemReplaced_) {
        for (const QString& p : systemPorts_)
            if (!isDevicePath(p) || QFileInfo::exists(p)) names << p;
    } else {
        const auto infos = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo& info : infos) {
#ifdef Q_OS_WIN
            names << info.portName(); // COMn
#else
            names << info.systemLocation();
#endif
        }
    }
    for (const QString& extra : extras_) {
        if (names.contains(extra)) continue;
#ifdef Q_OS_WIN
        names << extra;
#else
        if (QFileInfo::exists(extra)) names << extra;
#endif
    }
    return names;
}

OpenFailure QSerialPortLink::classify(QSerialPort::SerialPortError error, bool accessible,
                                      bool held) {
    switch (error) {
    case QSerialPort::NoError:
        return OpenFailure::None;
    case QSerialPort::DeviceNotFoundError:
        return OpenFailure::NotFound;
    case QSerialPort::PermissionError:
        // Missing rights come first: they stay when the other program lets
        // the port go.
        if (!accessible) return OpenFailure::Denied;
        return held ? OpenFailure::Busy : OpenFailure::Other;
    case QSerialPort::OpenError:
        return OpenFailure::Busy;
    default:
        return OpenFailure::Other;
    }
}

bool QSerialPortLink::lockHeld(const QString& name) {
#ifdef Q_OS_UNIX
    // The folders QSerialPort looks in, in its order, and its file name:
    // the port's name below /dev with "/" as "_".
    static const char* const folders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                          "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                          "/var/lock/lockdev", "/run/lock"};
    QString file = name.startsWith(QLatin1String("/dev/")) ? name.mid(5) : name;
    file.replace(QLatin1Char('/'), QLatin1Char('_'));
    file.prepend(QLatin1String("/LCK.."));
    for (const char* folder : folders) {
        const QString path = QString::fromLatin1(folder) + file;
        // Some of these folders are everybody's: what is there is read only
        // when it is a regular file (a named pipe would block the read).
        if (!files::checkPath(path).readable()) continue;
        qint64 pid = 0;
        QString host;
        QString application;
        if (!QLockFile(path).getLockInfo(&pid, &host, &application) || pid <= 0) continue;
        // A lock of another machine (a shared folder) cannot be checked: it counts.
        if (!host.isEmpty() && host != QSysInfo::machineHostName()) return true;
        // A process of another user answers EPERM: it is there all the same.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM) return true;
    }
    return false;
#else
    Q_UNUSED(name);
    return false;
#endif
}

OpenFailure QSerialPortLink::openFailureOf(const QSerialPort& port, const QString& name,
                                           int systemError) const {
    bool accessible = true;
    // Where ports take no lock files, a port refused to a user with rights to
    // it is held by another program.
    bool held = true;
    if (isDevicePath(name)) {
        const QFileInfo fi(name);
        if (!fi.exists()) return OpenFailure::NotFound;
        accessible = fi.isReadable() && fi.isWritable();
#ifdef Q_OS_UNIX
        // Held: its lock file is taken, or the device is opened exclusively
        // by a program that takes none.
        held = systemError == EBUSY || lockHeld(name);
#else
        Q_UNUSED(systemError);
#endif
    }
    return classify(port.error(), accessible, held);
}

OpenFailure QSerialPortLink::probe(const QString& name) {
    if (!claims(name)) return OpenFailure::NotFound;
    if (isOpen() && openedName_ == name) return OpenFailure::Busy;
    QSerialPort trial;
    trial.setPortName(name);
    if (trial.open(QIODevice::ReadWrite)) {
        trial.close();
        return OpenFailure::None;
    }
    return openFailureOf(trial, name, lastErrno());
}

bool QSerialPortLink::open(const QString& name) {
    if (port_.isOpen()) {
        if (!gone_) {
            failure_ = OpenFailure::Busy;
            return false;
        }
        port_.close();
    }
    gone_ = false;
    if (!claims(name)) {
        failure_ = OpenFailure::NotFound;
        return false;
    }
    port_.setPortName(name);
    port_.clearError();
    if (port_.open(QIODevice::ReadWrite)) {
        failure_ = OpenFailure::None;
        openedName_ = name;
        watchReception();
        return true;
    }
    systemError_ = lastErrno();
    failure_ = openFailureOf(port_, name, systemError_);
    return false;
}

bool QSerialPortLink::isOpen() const {
    return port_.isOpen() && !gone_;
}

QString QSerialPortLink::openPortName() const {
    return isOpen() ? openedName_ : QString();
}

bool QSerialPortLink::setQueueSizes(qint64 receive, qint64 transmit) {
    // Qt keeps its own receive buffer; the transmit side has no limit to set
    // (the driver never writes more than its 512-byte block).
    Q_UNUSED(transmit);
    if (!isOpen()) return false;
    port_.setReadBufferSize(receive);
    return true;
}

bool QSerialPortLink::readLineState() {
    return isOpen();
}

bool QSerialPortLink::applyLineConfig(const LineConfig& c) {
    if (!isOpen()) return false;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (c.parity) {
    case LineConfig::Parity::None:
        parity = QSerialPort::NoParity;
        break;
    case LineConfig::Parity::Even:
        parity = QSerialPort::EvenParity;
        break;
    case LineConfig::Parity::Odd:
        parity = QSerialPort::OddParity;
        break;
    case LineConfig::Parity::Mark:
        parity = QSerialPort::MarkParity;
        break;
    case LineConfig::Parity::Space:
        parity = QSerialPort::SpaceParity;
        break;
    }
    QSerialPort::StopBits stop = QSerialPort::OneStop;
    switch (c.stopBits) {
    case LineConfig::StopBits::One:
        stop = QSerialPort::OneStop;
        break;
    case LineConfig::StopBits::OneAndHalf:
        stop = QSerialPort::OneAndHalfStop;
        break;
    case LineConfig::StopBits::Two:
        stop = QSerialPort::TwoStop;
        break;
    }
    bool ok = port_.setBaudRate(c.baudRate) &&
              port_.setDataBits(QSerialPort::DataBits(c.dataBits)) && port_.setParity(parity) &&
              port_.setStopBits(stop) && port_.setFlowControl(QSerialPort::NoFlowControl);
    if (ok) {
        // Modem lines up, as the adapter expects; a pseudo-terminal has none,
        // which is no failure.
        port_.setDataTerminalReady(true);
        port_.setRequestToSend(true);
        port_.clearError();
    }
    return ok;
}

qint64 QSerialPortLink::write(const QByteArray& bytes) {
    if (!isOpen()) return -1;
    const qint64 n = port_.write(bytes);
    if (n < 0) systemError_ = lastErrno();
    return n;
}

qint64 QSerialPortLink::bytesToWrite() const {
    return isOpen() ? port_.bytesToWrite() : -1;
}

qint64 QSerialPortLink::bytesAvailable() const {
    return isOpen() ? port_.bytesAvailable() : -1;
}

QByteArray QSerialPortLink::read(qint64 count) {
    if (!isOpen()) return QByteArray();
    return port_.read(count);
}

bool QSerialPortLink::close() {
    receptionPoll_.stop();
    if (port_.isOpen()) port_.close();
    gone_ = false;
    return true;
}

void QSerialPortLink::onError(QSerialPort::SerialPortError error) {
    const int number = lastErrno();
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // The device went away (an adapter pulled out shows as ResourceError,
        // a vanished peer as ReadError). The port stays formally open until
        // it is closed, so close it here, outside QSerialPort's own handler.
        systemError_ = number != 0 ? number : int(error);
        if (!gone_ && port_.isOpen()) {
            gone_ = true;
            receptionPoll_.stop();
            QTimer::singleShot(0, this, [this] {
                if (gone_ && port_.isOpen()) port_.close();
            });
            emit portLost();
        }
        break;
    default:
        break;
    }
}

void QSerialPortLink::watchReception() {
#ifdef Q_OS_WIN
    // QSerialPort learns of received bytes from WaitCommEvent, which a
    // driver without modem lines may never complete (Wine's on a
    // pseudo-terminal ends it with an error QSerialPort does not pass on):
    // nothing would ever be read. Such a port is asked on a short timer.
    DWORD lines = 0;
    if (!::GetCommModemStatus(port_.handle(), &lines)) receptionPoll_.start();
#endif
}
