/*
 * Takes no keyboard focus and paints its caption centred through the inherited paintFace();
 * setting the same caption again schedules no repaint.
 */
#include "kit/ButtonPaintBox.h"

#include <QPainter>

TButtonPaintBox::TButtonPaintBox(QWidget* parent) : TKitButton(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void TButtonPaintBox::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

void TButtonPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFace(painter, displayText(), Qt::AlignHCenter, true);
}
