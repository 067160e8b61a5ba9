// SPDX-License-Identifier: MIT
#pragma once
// Windows that fit the screen they open on: a window keeps the size it was
// designed for where the screen has the room, and is made smaller (never
// below its minimum size) and moved wholly onto the screen where it has not,
// so that its frame, scroll bars and close box stay within reach on the
// smallest screens the program runs on (1024 x 768).

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace screenfit {

// The frame the window manager adds around `window`: the real one once the
// window has been shown, else a generous guess (title bar and borders).
QMargins frameOf(const QWidget* window);

// The available area (less panels and task bars) of the screen that holds
// `point`, else of the primary screen; empty without any screen.
QRect areaAt(const QPoint& point);

// The size of the window's inside: `design` where it fits `area` with
// `frame` around it, else as much as fits, but never below `minimum`.
QSize fittedSize(const QSize& design, const QSize& minimum, const QRect& area,
                 const QMargins& frame);

// The frame's top-left moved as little as needed to put the frame wholly in
// `area` (to its top-left corner when it is larger).
QPoint keptWithin(const QRect& frame, const QRect& area);

// Sizes `window` for the screen around `centre` (its design size where that
// fits) and centres it on `centre` within that screen.
void openCentred(QWidget* window, const QSize& design, const QPoint& centre);

// The width a window needs for the window manager to show `title` whole in
// its title bar: the text in a bold title font beside an icon and the
// title bar's buttons.
int titleRoom(const QString& title);

} // namespace screenfit
