#include "kit/kitbutton.h"

#include "kit/colorref.h"
#include "kit/gradient.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KitButton::KitButton(QWidget* parent)
    : QWidget(parent), paramLeave_(new KitParameters(this)), paramEnter_(new KitParameters(this)),
      paramPress_(new KitParameters(this)), pressTimer_(this) {
    // Normal look: the KitParameters defaults (blue frame, grey-white-grey).
    paramEnter_->setBevelColor(colorFromBgr(bgr::Fuchsia));
    paramEnter_->setColor1(colorFromBgr(bgr::White));
    paramEnter_->setColor2(colorFromBgr(bgr::Grey));
    paramEnter_->setColor3(colorFromBgr(bgr::White));
    paramPress_->setBevelColor(colorFromBgr(bgr::Fuchsia));
    paramPress_->setColor1(colorFromBgr(bgr::Red));
    paramPress_->setColor2(colorFromBgr(bgr::Grey));
    paramPress_->setColor3(colorFromBgr(bgr::Red));
    for (KitParameters* p : {paramLeave_, paramEnter_, paramPress_})
        connect(p, &KitParameters::changed, this, [this, p] {
            if (p == param(state_)) setCursor(p->cursor());
            update();
        });

    pressTimer_.setSingleShot(true);
    connect(&pressTimer_, &QTimer::timeout, this, &KitButton::finishPress);
    setCursor(paramLeave_->cursor());
    resize(104, 24);
}

KitParameters* KitButton::param(State s) const {
    switch (s) {
    case MouseOver:
        return paramEnter_;
    case Pressed:
        return paramPress_;
    case Normal:
        break;
    }
    return paramLeave_;
}

void KitButton::setRadius(int r) {
    const quint8 v = quint8(qBound(0, r, 255));
    if (v == radius_) return;
    radius_ = v;
    update();
}

void KitButton::setState(State s) {
    if (!actsAsButton()) s = Normal;
    if (s == state_) return;
    state_ = s;
    setCursor(param(s)->cursor());
    update();
}

void KitButton::press() {
    if (!actsAsButton() || pressTimer_.isActive()) return;
    setState(Pressed);
    // Shown at once: the click that follows may keep the thread busy.
    repaint();
    pressTimer_.start(delayPress_);
}

void KitButton::resetLook() {
    pressTimer_.stop();
    setState(Normal);
}

void KitButton::finishPress() {
    setState(underMouse() ? MouseOver : Normal);
    repaint();
    emit clicked();
}

void KitButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!pressTimer_.isActive()) setState(MouseOver);
}

void KitButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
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
    const KitParameters& p = *param(state_);
    const QRect all = rect();
    fillBackground(painter, all, p.stops(), p.colors(), p.gradHor());

    const int fw = qMax(0, frameWidth(p));
    if (!text.isEmpty()) {
        painter.save();
        painter.setFont(p.font());
        painter.setPen(isEnabled() ? p.fontColor() : colorFromBgr(bgr::Grey));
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
        QPen pen(p.fontColor(), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const int inset = fw + 2;
        painter.drawRect(all.adjusted(inset, inset, -inset - 1, -inset - 1));
        painter.restore();
    }

    if (fw == 0) return;
    painter.save();
    if (rounded && radius_ != 0) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(p.bevelColor(), fw));
        painter.setBrush(Qt::NoBrush);
        const qreal half = fw / 2.0;
        painter.drawRoundedRect(QRectF(all).adjusted(half, half, -half, -half), radius_, radius_);
    } else {
        drawFrame(painter, all, p.bevelColor(), fw);
    }
    painter.restore();
}
