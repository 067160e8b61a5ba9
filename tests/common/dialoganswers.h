// SPDX-License-Identifier: MIT
#pragma once
// For GUI tests only (needs the GUI library): answers the program's message
// dialogs while a command runs. Each entry of `buttons` is the button to
// press, by its index in the dialog (0 Ok, 1 Yes, 2 No, 3 Cancel, ...),
// CloseBox to close the window, or Escape to press that key; the texts are
// noted. More windows than answers are closed, so a failing test cannot hang.

#include "app/messagedialog.h"
#include "kit/gradientbutton.h"

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QtTest>

class DialogAnswers : public QObject {
public:
    static constexpr int CloseBox = -1;
    static constexpr int Escape = -2;
    QList<int> buttons;
    QStringList texts;

    void start() {
        stopped_ = false;
        QTimer::singleShot(0, this, [this] { tick(); });
    }
    void stop() { stopped_ = true; }

private:
    void tick() {
        if (stopped_) return;
        QTimer::singleShot(20, this, [this] { tick(); });
        auto* dlg = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        texts << dlg->lines().join(QString());
        const int b = buttons.isEmpty() ? CloseBox : buttons.takeFirst();
        if (b == Escape)
            QTest::keyClick(dlg, Qt::Key_Escape);
        else if (b < 0)
            dlg->close();
        else
            emit dlg->button(b)->clicked();
    }
    bool stopped_ = false;
};
