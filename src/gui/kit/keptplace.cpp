// SPDX-License-Identifier: MIT
#include "kit/keptplace.h"

#include "kit/screenfit.h"

#include <QEvent>
#include <QWidget>

// Remembers where a window stood when it was last hidden in its normal state, and puts it back
// there. The event filter fills place_ on such a hide; restore() passes it through onScreen(),
// which fits the size first and then the position.
KeptPlace::KeptPlace(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("keptPlace"));
    window->installEventFilter(this);
}

QRect KeptPlace::placeOf(const QWidget* window) {
    return QRect(window->pos(), window->size());
}

QRect KeptPlace::onScreen(const QWidget* window, const QRect& place) {
    const QMargins frame = screenfit::frameOf(window);
    // The screen area is looked up at the middle of the top edge, one pixel down.
    const QRect area = screenfit::areaAt(place.topLeft() + QPoint(place.width() / 2, 1));
    const QSize size = screenfit::fittedSize(place.size(), window->minimumSize(), area, frame);
    // pos() counts the window frame but size() does not, so the frame is added before fitting the
    // position.
    const QRect outer(place.topLeft(), size.grownBy(frame));
    return QRect(screenfit::keptWithin(outer, area), size);
}

QRect KeptPlace::place() const {
    if (window_->isVisible() && window_->windowState() == Qt::WindowNoState)
        return placeOf(window_);
    return place_;
}

bool KeptPlace::restore() {
    if (place_.isEmpty()) return false;
    const QRect at = onScreen(window_, place_);
    window_->resize(at.size());
    window_->move(at.topLeft());
    return true;
}

bool KeptPlace::eventFilter(QObject* watched, QEvent* event) {
    // Noted as it hides: closed, the window keeps its geometry, but a
    // maximised or minimised one has no place of its own to keep.
    if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous() &&
        window_->windowState() == Qt::WindowNoState)
        place_ = placeOf(window_);
    return QObject::eventFilter(watched, event);
}
