// SPDX-License-Identifier: MIT
// ---- Windows --------------------------------------------------------------
// The Windows side of InterruptWatch (interruptwatch.cpp is the POSIX one;
// tools/cli/CMakeLists.txt picks the file). A console control handler runs
// on a thread of its own that the system starts for each event: it sets the
// flag and signals an event object, and the event loop, which watches that
// object, calls the stop. Ctrl+C and Ctrl+Break are ours the first time;
// the second one gets the default action (the process ends). Closing the
// console window, logging off or shutting down end the process once the
// handler returns: the handler then waits (within the time the system
// gives) for the command to stop and the process to end with ExitCode, so
// that it ends as after Ctrl+C, with nothing written.
#include "interruptwatch.h"

#include <QWinEventNotifier>

#include <atomic>
#include <windows.h>

namespace cli {

namespace {

std::atomic<bool> interruptSeen{false};
std::atomic<HANDLE> wakeEvent{nullptr};

// The system ends the process some 5 s after a close event; stay below.
constexpr DWORD CloseGraceMs = 4500;

BOOL WINAPI onConsoleEvent(DWORD event) {
    return InterruptWatch::handleConsoleEvent(event, [] { Sleep(CloseGraceMs); }) ? TRUE : FALSE;
}

} // namespace

bool InterruptWatch::handleConsoleEvent(unsigned long event,
                                        const std::function<void()>& waitForEnd) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (interruptSeen.exchange(true)) return false; // the second one
        if (HANDLE h = wakeEvent.load()) SetEvent(h);
        return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        interruptSeen = true;
        if (HANDLE h = wakeEvent.load()) SetEvent(h);
        // The main thread ends the process (with ExitCode) meanwhile.
        waitForEnd();
        return true;
    default:
        return false;
    }
}

struct InterruptWatch::Platform {
    HANDLE wake = nullptr;
    bool installed = false;
    std::unique_ptr<QWinEventNotifier> notifier;
};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : platform_(std::make_unique<Platform>()) {
    Platform& p = *platform_;
    interruptSeen = false;
    p.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr); // auto-reset
    if (!p.wake) return;                                   // Ctrl+C then ends the process as usual
    wakeEvent = p.wake;
    p.notifier = std::make_unique<QWinEventNotifier>(p.wake);
    QObject::connect(p.notifier.get(), &QWinEventNotifier::activated,
                     [onInterrupt = std::move(onInterrupt)] {
                         if (onInterrupt) onInterrupt();
                     });
    p.installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

InterruptWatch::~InterruptWatch() {
    Platform& p = *platform_;
    if (p.installed) SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    p.notifier.reset();
    wakeEvent = nullptr;
    if (p.wake) CloseHandle(p.wake);
}

bool InterruptWatch::interrupted() const {
    return interruptSeen;
}

} // namespace cli
// ---------------------------------------------------------------------------
