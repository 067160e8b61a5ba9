// SPDX-License-Identifier: MIT
#include "interruptwatch.h"

#include <QSocketNotifier>

// ---- POSIX ----------------------------------------------------------------
// Everything platform-specific of the interrupt is in this file. On Windows
// a console control handler (SetConsoleCtrlHandler for CTRL_C_EVENT, which
// runs on a thread of its own) would set the same flag and wake the event
// loop here; until then the watch there only reports no interrupt.
#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

// The handler may touch nothing but these: it sets the flag and writes one
// byte into a pipe whose other end the event loop watches (the self-pipe
// trick), both safe in a signal handler.
volatile std::sig_atomic_t interruptSeen = 0;
int wakeWriteEnd = -1;

extern "C" void onInterruptSignal(int) {
    const int savedErrno = errno;
    interruptSeen = 1;
    const char byte = 1;
    const ssize_t n = ::write(wakeWriteEnd, &byte, 1);
    (void)n;
    errno = savedErrno;
}

bool makePipe(int fds[2]) {
    if (::pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
        ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

struct InterruptWatch::Platform {
    int pipe[2] = {-1, -1};
    struct sigaction previous {};
    bool installed = false;
    std::unique_ptr<QSocketNotifier> notifier;
};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : platform_(std::make_unique<Platform>()) {
    Platform& p = *platform_;
    interruptSeen = 0;
    if (!makePipe(p.pipe)) return; // Ctrl+C then ends the process as usual
    wakeWriteEnd = p.pipe[1];
    p.notifier = std::make_unique<QSocketNotifier>(p.pipe[0], QSocketNotifier::Read);
    const int readEnd = p.pipe[0];
    QObject::connect(p.notifier.get(), &QSocketNotifier::activated,
                     [readEnd, onInterrupt = std::move(onInterrupt)] {
                         char buf[16];
                         while (::read(readEnd, buf, sizeof buf) > 0) {
                         }
                         if (onInterrupt) onInterrupt();
                     });
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onInterruptSignal;
    sigemptyset(&sa.sa_mask);
    // The first Ctrl+C is ours; a second one gets the default action.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    p.installed = ::sigaction(SIGINT, &sa, &p.previous) == 0;
}

InterruptWatch::~InterruptWatch() {
    Platform& p = *platform_;
    if (p.installed) ::sigaction(SIGINT, &p.previous, nullptr);
    p.notifier.reset();
    wakeWriteEnd = -1;
    for (int& fd : p.pipe)
        if (fd >= 0) ::close(fd);
}

bool InterruptWatch::interrupted() const {
    return interruptSeen != 0;
}

} // namespace cli

#else
// ---------------------------------------------------------------------------

namespace cli {

struct InterruptWatch::Platform {};

InterruptWatch::InterruptWatch(std::function<void()>) : platform_(std::make_unique<Platform>()) {}
InterruptWatch::~InterruptWatch() = default;
bool InterruptWatch::interrupted() const {
    return false;
}

} // namespace cli

#endif
// ---------------------------------------------------------------------------
