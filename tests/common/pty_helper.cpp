// SPDX-License-Identifier: MIT
#include "pty_helper.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// Opens a pseudo-terminal pair and serves a device on its master end from the Qt event loop. Pty
// owns both descriptors; PtyResponder borrows the master and does not close it, so the descriptor
// has to stay open while the responder is in use. Bytes pass from onReadable through the device
// function into out_, and flush writes them back.
Pty::Pty() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    termios t{};
    // Raw mode keeps the terminal from echoing bytes to the master or translating line ends.
    if (::tcgetattr(slave_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = QString::fromLocal8Bit(name);
}

Pty::~Pty() {
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
}

void Pty::closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

PtyResponder::PtyResponder(int master, Device device) : fd_(master), device_(std::move(device)) {
    readN_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    writeN_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    // An idle master is writable, so this notifier would fire again and again; flush enables it
    // only while bytes wait.
    writeN_->setEnabled(false);
    connect(readN_.get(), &QSocketNotifier::activated, this, &PtyResponder::onReadable);
    connect(writeN_.get(), &QSocketNotifier::activated, this, &PtyResponder::flush);
}

void PtyResponder::onReadable() {
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
        if (n < 0 && errno == EAGAIN) return;
        readN_->setEnabled(false); // the other side is gone
        return;
    }
    const QByteArray in(buf, int(n));
    received_ += in;
    // The device gets whatever one read returned, which may be part of a command or several.
    out_ += device_(in);
    flush();
}

void PtyResponder::flush() {
    while (!out_.isEmpty()) {
        const ssize_t n = ::write(fd_, out_.constData(), size_t(out_.size()));
        if (n <= 0) break;
        // A write may take only a part: of 10 bytes 6 go, and 4 stay for the next round.
        out_.remove(0, int(n));
    }
    writeN_->setEnabled(!out_.isEmpty());
}
