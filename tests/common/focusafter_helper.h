// SPDX-License-Identifier: MIT
#pragma once
// For GUI tests only (needs the GUI library): a window's control pressed
// with Return, as the user starts an analyzer operation from the keyboard,
// and the keyboard focus looked at once the operation is over. The window's
// "Справка" is enabled (a help handler is set), so that it can take the
// focus, as it does in the program. Header only.

#include "help/helplink.h"
#include "kit/gradientbutton.h"
#include "protocol/exchange.h"

#include <QApplication>
#include <QtTest>

// Shows `window`, makes it the active one and gives its help link a handler.
inline bool showForKeyboard(QWidget& window, HelpLink* help) {
    if (help) help->setHandler([](int) {});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Return on `button` (focused first), then waits until the exchange has
// been busy and is idle again; false when the operation did not run (or did
// not end within a generous watchdog).
inline bool pressAndWaitForTheAnalyzer(GradientButton* button, Exchange& ex) {
    bool wasBusy = false;
    const QMetaObject::Connection watch =
        QObject::connect(&ex, &Exchange::busyChanged, [&](bool busy) { wasBusy |= busy; });
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    const bool over = QTest::qWaitFor([&] { return wasBusy && !ex.busy(); }, 10000);
    QObject::disconnect(watch);
    return over;
}
