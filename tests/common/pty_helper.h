// SPDX-License-Identifier: MIT
#pragma once
// Pseudo-terminals for the serial tests (POSIX, tests only): a pair whose
// slave the program opens as a serial port, and a responder that serves a
// device on the master side from the event loop.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>

class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master_ >= 0; }
    QString slavePath() const { return path_; }
    int master() const { return master_; }
    // The device goes away: the slave's path disappears.
    void closeMaster();

private:
    int master_ = -1;
    int slave_ = -1; // held open so the master never sees a hang-up
    QString path_;
};

class PtyResponder : public QObject {
    Q_OBJECT
public:
    using Device = std::function<QByteArray(const QByteArray&)>;
    PtyResponder(int master, Device device);
    QByteArray received() const { return received_; }

private:
    void onReadable();
    void flush();

    int fd_;
    Device device_;
    QByteArray received_;
    QByteArray out_;
    std::unique_ptr<QSocketNotifier> readN_;
    std::unique_ptr<QSocketNotifier> writeN_;
};
