// SPDX-License-Identifier: MIT
#pragma once
// For GUI tests only (needs the GUI library): the main window with the demo
// analyzer (the built-in one behind the port "DEMO"). Header only.

#include "app/mainwindow.h"
#include "link/clock.h"
#include "session/analyzerconnection.h"
#include "state/startup.h"

#include <QCoreApplication>
#include <QString>
#include <QtTest>

#include <functional>

// Virtual time for the windows of a test: the demo analyzer's line time and
// the prescribed pauses cost no wall time. Every wait of the exchange first
// lets the events run, as a wait on the real clock does (a test's timers
// and the answers to dialogs act there), then the test's probe (WaitProbe),
// and then jumps straight ahead.
class DemoClock : public VirtualClock {
public:
    bool waitUntil(qint64 deadline, const Condition& wake) override {
        QCoreApplication::processEvents();
        if (probe && !probing_) {
            // A probe that opens a dialog waits in it; it is not run again there.
            probing_ = true;
            probe();
            probing_ = false;
        }
        return VirtualClock::waitUntil(deadline, wake);
    }
    std::function<void()> probe;

private:
    bool probing_ = false;
};

// The one virtual clock of the test program (every callback on it belongs
// to an object and dies with it, so windows of successive tests share it).
inline DemoClock& demoClock() {
    static DemoClock clock;
    return clock;
}

// Runs `check` at every wait of the exchange on the demo clock while it
// lives: where a timer of the test would fire on the real clock, and at
// each step of the line, so nothing in between is missed.
class WaitProbe {
public:
    explicit WaitProbe(std::function<void()> check) { demoClock().probe = std::move(check); }
    ~WaitProbe() { demoClock().probe = nullptr; }
    WaitProbe(const WaitProbe&) = delete;
    WaitProbe& operator=(const WaitProbe&) = delete;
};

// The command line of a run with the demo port, on the virtual clock.
inline CommandLine demoCommandLine() {
    CommandLine cl;
    cl.demo = true;
    cl.clock = &demoClock();
    return cl;
}

// The demo port as the program runs it: the real clock, the analyzer at
// the line rate. For the few runs end to end in real time (a download, an
// image, a programming run), each marked where it is used.
inline CommandLine lineRateDemoCommandLine() {
    CommandLine cl;
    cl.demo = true;
    return cl;
}

// Points the window's exchange at the demo port, so that a command finds the
// analyzer there first.
inline void useDemoPort(MainWindow& w) {
    w.exchange().setLastPort(QString::fromLatin1(AnalyzerConnection::DemoPortName));
}

// Shows the window and waits until it is on the screen, then points it at
// the demo port; false when it never showed.
inline bool showOnDemoPort(MainWindow& w) {
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return false;
    useDemoPort(w);
    return true;
}
