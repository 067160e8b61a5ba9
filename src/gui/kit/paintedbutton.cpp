// SPDX-License-Identifier: MIT
#include "kit/paintedbutton.h"

#include <QAccessible>
#include <QPainter>

// Draws a mouse-only button by handing its text to KitButton's face painting.
PaintedButton::PaintedButton(QWidget* parent) : KitButton(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void PaintedButton::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    update();
    // The caption is also the accessible name, so a change is announced.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void PaintedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFace(painter, displayText(), Qt::AlignHCenter, true);
}
