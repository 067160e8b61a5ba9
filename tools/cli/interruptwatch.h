// SPDX-License-Identifier: MIT
#pragma once
// Ctrl+C during an analyzer command. Instead of ending the process at once
// (and leaving the analyzer halfway through a reply), the interrupt is turned
// into a call from the event loop that stops the running operation cleanly;
// the command then ends with ExitCode and writes no file. A second Ctrl+C
// ends the process as usual.

#include <functional>
#include <memory>

namespace cli {

class InterruptWatch {
public:
    // The exit code of a command ended by Ctrl+C, as a shell reports one
    // ended by SIGINT.
    static constexpr int ExitCode = 130;

    // Watches from now until destroyed; `onInterrupt` runs from the event
    // loop (any wait of the exchange) after an interrupt, never from the
    // signal handler itself.
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // An interrupt came, whether or not the event loop has run since.
    bool interrupted() const;

#ifdef _WIN32
    // What the console control handler does with `event` (CTRL_C_EVENT ...),
    // on the thread the system starts for it; true: handled here. After a
    // close, log-off or shut-down the system ends the process once the
    // handler returns, so it first calls `waitForEnd`, which gives the
    // command the time to stop and the process to end with ExitCode (the
    // handler installed waits within the system's grace time).
    static bool handleConsoleEvent(unsigned long event, const std::function<void()>& waitForEnd);
#endif

private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

} // namespace cli
