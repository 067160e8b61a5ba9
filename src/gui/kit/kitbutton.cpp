// SPDX-License-Identifier: MIT
#include "kit/kitbutton.h"

#include "kit/accessibility.h"
#include "kit/colorref.h"
#include "kit/gradient.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// Keeps three looks and a current state, and turns a mouse press into a delayed clicked(). Mouse
// events go through setState(), which swaps cursor and look; press() shows the pressed look and
// starts a single-shot timer, and finishPress() ends it with the signal. Derived classes call
// paintFace() to draw the look that belongs to the state. Where actsAsButton() is false the state
// is held at Normal and presses do nothing.
KitButton::KitButton(QWidget* parent)
    : QWidget(parent), normalLook_(new KitParameters(this)),
      mouseOverLook_(new KitParameters(this)), pressedLook_(new KitParameters(this)),
      pressTimer_(this) {
    kitaccessibility::install();
    // Normal look: the KitParameters defaults (blue frame, grey-white-grey).
    mouseOverLook_->setBevelColour(colourFromBgr(bgr::Fuchsia));
    mouseOverLook_->setColour(1, colourFromBgr(bgr::White));
    mouseOverLook_->setColour(2, colourFromBgr(bgr::Grey));
    mouseOverLook_->setColour(3, colourFromBgr(bgr::White));
    pressedLook_->setBevelColour(colourFromBgr(bgr::Fuchsia));
    pressedLook_->setColour(1, colourFromBgr(bgr::Red));
    pressedLook_->setColour(2, colourFromBgr(bgr::Grey));
    pressedLook_->setColour(3, colourFromBgr(bgr::Red));
    // Connected after the colours above are set, so those calls do not reach the lambda.
    for (KitParameters* p : {normalLook_, mouseOverLook_, pressedLook_})
        connect(p, &KitParameters::changed, this, [this, p] {
            // Only the look on show may change the cursor; the others hand theirs over in
            // setState().
            if (p == look(state_)) setCursor(p->cursor());
            update();
        });

    pressTimer_.setSingleShot(true);
    connect(&pressTimer_, &QTimer::timeout, this, &KitButton::finishPress);
    setCursor(normalLook_->cursor());
    resize(104, 24);
}

KitParameters* KitButton::look(State s) const {
    switch (s) {
    case MouseOver:
        return mouseOverLook_;
    case Pressed:
        return pressedLook_;
    case Normal:
        break;
    }
    return normalLook_;
}

void KitButton::setRadius(int r) {
    // Clamped before the comparison: 300 becomes 255, so a second call with 300 changes nothing.
    const quint8 v = quint8(qBound(0, r, 255));
    if (v == radius_) return;
    radius_ = v;
    update();
}

void KitButton::setState(State s) {
    if (!actsAsButton()) s = Normal;
    if (s == state_) return;
    const bool wasPressed = state_ == Pressed;
    state_ = s;
    setCursor(look(s)->cursor());
    update();
    // Assistive tools are told only of a change into or out of Pressed, not of one between Normal
    // and MouseOver.
    if (wasPressed != (s == Pressed)) {
        QAccessible::State changed;
        // Names the flag that changed, not its new value, so it is true on release too.
        changed.pressed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void KitButton::press() {
    if (!actsAsButton() || pressTimer_.isActive()) return;
    setState(Pressed);
    // Shown at once: the click that follows may keep the thread busy.
    repaint();
    // Even a delay of 0 goes through the event loop, so clicked() is not emitted inside press().
    pressTimer_.start(delayPress_);
}

void KitButton::resetLook() {
    // Without the stop, finishPress() would still emit clicked() after the reset.
    pressTimer_.stop();
    setState(Normal);
}

void KitButton::finishPress() {
    setState(underMouse() ? MouseOver : Normal);
    // Painted before the signal, since a slot may keep the thread busy.
    repaint();
    emit clicked();
}

void KitButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!pressTimer_.isActive()) setState(MouseOver);
}

void KitButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving during the pause changes the look only; the timer runs on and the click still comes.
    setState(Normal);
}

void KitButton::mousePressEvent(QMouseEvent* event) {
    if (!actsAsButton()) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    press();
}

void KitButton::paintFace(QPainter& painter, const QString& text, Qt::Alignment align,
                          bool rounded) const {
    const KitParameters& p = *look(state_);
    const QRect all = rect();
    fillBackground(painter, all, p.stops(), p.colours(), p.horizontalGradient());

    const int fw = qMax(0, frameWidth(p));
    if (!text.isEmpty()) {
        painter.save();
        painter.setFont(p.font());
        painter.setPen(isEnabled() ? p.fontColour() : colourFromBgr(bgr::Grey));
        // Clears the frame: a width of 1 gives an inset of 1, a width of 4 gives 3.
        const int inset = qMax(1, fw / 2 + 1);
        QRect textRect = all;
        Qt::Alignment horizontal = Qt::AlignHCenter;
        if (align & Qt::AlignLeft) {
            horizontal = Qt::AlignLeft;
            textRect.setLeft(all.left() + inset);
        } else if (align & Qt::AlignRight) {
            horizontal = Qt::AlignRight;
            textRect.setRight(all.right() - inset);
        }
        painter.drawText(textRect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
        painter.restore();
    }

    if (hasFocus() && actsAsButton()) {
        // Inside the bevel, in the text's colour, so it shows on every look.
        painter.save();
        QPen pen(p.fontColour(), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const int inset = fw + 2;
        // The extra -1 allows for drawRect() covering one pixel more than the width given. With a
        // frame of 1 the inset is 3, which leaves 3 pixels free on each side.
        painter.drawRect(all.adjusted(inset, inset, -inset - 1, -inset - 1));
        painter.restore();
    }

    if (fw == 0) return;
    painter.save();
    if (rounded && radius_ != 0) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(p.bevelColour(), fw));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half its width inwards keeps the stroke inside the
        // control.
        const qreal half = fw / 2.0;
        painter.drawRoundedRect(QRectF(all).adjusted(half, half, -half, -half), radius_, radius_);
    } else {
        drawFrame(painter, all, p.bevelColour(), fw);
    }
    painter.restore();
}
