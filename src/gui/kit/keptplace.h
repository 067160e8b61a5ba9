// SPDX-License-Identifier: MIT
#pragma once
// KeptPlace: the place a window was last closed at, for the settings to
// keep until the next run. A place is the frame's top-left (where move()
// puts it) and the client area's size (what resize() sets), so it reads
// back with the meaning it was written with whatever the window manager's
// frame. A window restored at a place that is off every screen now (a
// monitor unplugged, a smaller screen) is put wholly onto a screen.
//
// Usage:
//     keptPlace = new KeptPlace(this);        // notes the place at each hide
//     keptPlace->setPlace(settings.xPlace);   // from the last run
//     if (!keptPlace->restore()) placeAsToday();
//     settings.xPlace = keptPlace->place();   // at the end of the run

#include <QObject>
#include <QRect>

class QWidget;

class KeptPlace : public QObject {
    Q_OBJECT
public:
    explicit KeptPlace(QWidget* window);

    // The window's place now: its frame's top-left and its client size.
    static QRect placeOf(const QWidget* window);
    // The place `place` moved and made smaller (not below the window's
    // minimum) as needed to stand wholly on a screen: the screen that holds
    // its title bar's middle, else the primary one.
    static QRect onScreen(const QWidget* window, const QRect& place);

    // The place to keep: where the window is while it shows in its normal
    // state, else where it was last hidden, else the one set; empty when the
    // window never had one.
    QRect place() const;
    bool hasPlace() const { return !place().isEmpty(); }
    // The place from the settings; an empty one is none.
    void setPlace(const QRect& place) { place_ = place; }

    // Resizes and moves the window to its place, brought onto a screen.
    // False (the window left alone) when it has none.
    bool restore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QRect place_;
};
