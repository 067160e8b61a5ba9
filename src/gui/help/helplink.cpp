// SPDX-License-Identifier: MIT
#include "help/helplink.h"

#include "kit/kitbutton.h"

#include <QShortcut>
#include <QWidget>

// Ties a window's F1 key and optional button to one slot, which passes the fixed topic number to a
// handler supplied later by setHandler().
HelpLink::HelpLink(QWidget* window, KitButton* button, int topic)
    : QObject(window), button_(button), topic_(topic) {
    setObjectName(QStringLiteral("helpLink"));
    shortcut_ = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut_->setObjectName(QStringLiteral("helpShortcut"));
    shortcut_->setContext(Qt::WindowShortcut);
    connect(shortcut_, &QShortcut::activated, this, &HelpLink::open);
    if (button_) {
        connect(button_, &KitButton::clicked, this, &HelpLink::open);
        button_->setEnabled(false);
    }
}

void HelpLink::setHandler(Handler handler) {
    handler_ = std::move(handler);
    // An empty handler is allowed and switches the button off again; the shortcut stays enabled,
    // so open() checks for itself.
    if (button_) button_->setEnabled(hasHandler());
}

bool HelpLink::open() {
    if (!handler_) return false;
    handler_(topic_);
    return true;
}
