#pragma once
// For GUI tests only (needs the GUI library): the main window with the demo
// analyzer (the built-in one behind the port "DEMO"). Header only.

#include "app/mainwindow.h"
#include "session/analyzerconnection.h"
#include "state/startup.h"

#include <QString>
#include <QtTest>

// The command line of a run with the demo port.
inline CommandLine demoCommandLine() {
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
