// SPDX-License-Identifier: MIT
#pragma once
// For GUI tests only (needs the GUI library): answers the modal windows that
// open while a command runs, one step per window, matched by class. A window
// nobody expects (or a step that never comes) is closed after a while, so a
// failing test cannot hang.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class ModalScript : public QObject {
public:
    struct Step {
        const char* className;
        std::function<void(QWidget*)> act;
    };
    QList<Step> steps;
    int done = 0;
    QStringList unexpected;

    void start() {
        clock_.start();
        QTimer::singleShot(0, this, [this] { tick(); });
    }
    void stop() { stopped_ = true; }

private:
    void tick() {
        if (stopped_) return;
        QTimer::singleShot(20, this, [this] { tick(); }); // before acting: actions block
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        if (done < steps.size() && w->inherits(steps[done].className) && clock_.elapsed() < 20000) {
            const Step step = steps[done++];
            step.act(w);
        } else if (done >= steps.size() || clock_.elapsed() >= 20000) {
            unexpected << QString::fromLatin1(w->metaObject()->className());
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
    }
    QElapsedTimer clock_;
    bool stopped_ = false;
};
