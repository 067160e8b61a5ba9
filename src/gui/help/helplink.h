// SPDX-License-Identifier: MIT
#pragma once
// The "Справка" of one window: its button and F1 open the window's help
// topic through the handler the main window gives. Without a handler the
// button stays off and F1 does nothing.

#include <QObject>

#include <functional>

class KitButton;
class QShortcut;
class QWidget;

class HelpLink : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int topic)>;

    // `button` may be null (a window with F1 only).
    HelpLink(QWidget* window, KitButton* button, int topic);

    void setHandler(Handler handler);
    bool hasHandler() const { return bool(handler_); }
    int topic() const { return topic_; }
    QShortcut* shortcut() const { return shortcut_; }

    // Opens the topic; false when no handler is set.
    bool open();

private:
    KitButton* button_ = nullptr;
    QShortcut* shortcut_ = nullptr;
    int topic_ = 0;
    Handler handler_;
};
