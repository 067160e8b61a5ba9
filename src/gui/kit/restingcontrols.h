// SPDX-License-Identifier: MIT
#pragma once
// RestingControls: the controls of a window that rest (are disabled) while
// the analyzer works. Disabling the control that has the keyboard focus
// makes Qt pass the focus on to the next one that can take it, mostly
// "Справка", so that the next Return would open help; when the controls
// wake up again the focus goes back to the control that had it.
//
// Usage:
//     resting_ = new RestingControls(this, {readButton, deleteButton});
//     connect(&ex, &Exchange::busyChanged, resting_, &RestingControls::setResting);

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class RestingControls : public QObject {
    Q_OBJECT
public:
    RestingControls(QWidget* window, const QList<QWidget*>& controls);

    bool resting() const { return resting_; }
    // Resting: the focus is noted and the controls disabled; awake: they are
    // enabled and the noted control, if it can still take the focus, gets it
    // back.
    void setResting(bool resting);
    // The control that gets the focus back when the rest ends.
    QWidget* focusToRestore() const { return focus_; }

private:
    QWidget* window_;
    QList<QPointer<QWidget>> controls_;
    QPointer<QWidget> focus_;
    bool resting_ = false;
};
