// SPDX-License-Identifier: MIT
#include "kit/screenfit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace screenfit {

namespace {
// Before a window is first shown its frame is not known: a title bar and
// borders as wide as the usual window managers draw them.
const QMargins GuessedFrame(8, 32, 8, 8);
// Room in a title bar beside its text: the icon, three buttons and the
// spacing the usual window managers put between them.
constexpr int TitleBarButtons = 110;
} // namespace

QMargins frameOf(const QWidget* window) {
    if (window->isVisible()) {
        const QRect frame = window->frameGeometry();
        const QRect inside = window->geometry();
        const QMargins m(inside.left() - frame.left(), inside.top() - frame.top(),
                         frame.right() - inside.right(), frame.bottom() - inside.bottom());
        if (m.top() > 0 || m.left() > 0) return m;
    }
    return GuessedFrame;
}

QRect areaAt(const QPoint& point) {
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize fittedSize(const QSize& design, const QSize& minimum, const QRect& area,
                 const QMargins& frame) {
    if (area.isEmpty()) return design;
    const int roomWidth = area.width() - frame.left() - frame.right();
    const int roomHeight = area.height() - frame.top() - frame.bottom();
    return QSize(qMax(minimum.width(), qMin(design.width(), roomWidth)),
                 qMax(minimum.height(), qMin(design.height(), roomHeight)));
}

QPoint keptWithin(const QRect& frame, const QRect& area) {
    if (area.isEmpty()) return frame.topLeft();
    const int x =
        qBound(area.left(), frame.left(), qMax(area.left(), area.right() + 1 - frame.width()));
    const int y =
        qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

void openCentred(QWidget* window, const QSize& design, const QPoint& centre) {
    const QRect area = areaAt(centre);
    const QMargins frame = frameOf(window);
    window->resize(fittedSize(design, window->minimumSize(), area, frame));
    QRect outer(QPoint(0, 0), window->size().grownBy(frame));
    outer.moveCenter(centre);
    // move() places a window's frame.
    window->move(keptWithin(outer, area));
}

int titleRoom(const QString& title) {
    if (title.isEmpty()) return 0;
    // Window managers draw titles in a font of their own, mostly the
    // desktop's in bold.
    QFont font = QGuiApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + TitleBarButtons;
}

} // namespace screenfit
