// SPDX-License-Identifier: MIT
#include "kit/gradientlabel.h"

#include "kit/accessibility.h"
#include "kit/colorref.h"
#include "kit/gradient.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

// Paints a caption strip in three layers: gradient background, text, then the frame on top. What
// changes the fit of the text (caption, pen, elide mode, size, font) also runs updateToolTip(),
// which compares shownText() with displayText() to see whether the caption is shortened. Painting
// uses the same shownText(), so tooltip and picture agree.
GradientLabel::GradientLabel(QWidget* parent) : QWidget(parent) {
    kitaccessibility::install();
    grad_.fill(colourFromBgr(bgr::Grey));
    grad_[1] = colourFromBgr(bgr::White);
    pen_ = QPen(colourFromBgr(bgr::Blue), 1, Qt::SolidLine);
    resize(104, 24);
}

void GradientLabel::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    updateToolTip();
    repaint();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QColor GradientLabel::colourGrad(int i) const {
    if (i < 1 || i > 6) return QColor();
    return grad_[size_t(i - 1)];
}

void GradientLabel::setColourGrad(int i, const QColor& c) {
    if (i < 1 || i > 6 || grad_[size_t(i - 1)] == c) return;
    grad_[size_t(i - 1)] = c;
    update();
}

void GradientLabel::setColours(int n) {
    if (n == colours_) return;
    colours_ = n;
    update();
}

void GradientLabel::setHorizontalGradient(bool on) {
    if (on == horizontalGradient_) return;
    horizontalGradient_ = on;
    update();
}

void GradientLabel::setAlignment(PanelAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    update();
}

void GradientLabel::setPen(const QPen& pen) {
    pen_ = pen;
    // The pen's width takes room from the text, so a thicker frame can make the caption need
    // shortening.
    updateToolTip();
    update();
}

void GradientLabel::setElideMode(Qt::TextElideMode mode) {
    if (mode == elideMode_) return;
    elideMode_ = mode;
    updateToolTip();
    update();
}

int GradientLabel::textWidth() const {
    const int pw = pen_.style() == Qt::NoPen ? 0 : pen_.width();
    // Leaves out the frame and a 2-pixel gap on both sides: width 104 with a 1-pixel pen gives 104
    // - 2 * 3 = 98. A strip narrower than its borders gives 0.
    return qMax(0, width() - 2 * (pw + 2));
}

QString GradientLabel::shownText() const {
    const QString text = displayText();
    if (elideMode_ == Qt::ElideNone) return text;
    return fontMetrics().elidedText(text, elideMode_, textWidth());
}

void GradientLabel::updateToolTip() {
    if (elideMode_ == Qt::ElideNone) return; // a tooltip set by the owner stays
    // A caption that fits clears the tooltip, so eliding also replaces a text the owner had set.
    setToolTip(shownText() == displayText() ? QString() : displayText());
}

void GradientLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateToolTip();
}

void GradientLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateToolTip();
}

void GradientLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    fillBackground(painter, all, grad_, colours_, horizontalGradient_);

    const int pw = pen_.style() == Qt::NoPen ? 0 : pen_.width();
    const QString text = shownText();
    if (!text.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        QRect textRect = all;
        Qt::Alignment h = Qt::AlignHCenter;
        if (alignment_ == PanelAlignment::Left) {
            h = Qt::AlignLeft;
            // The same inset textWidth() reckons with; centred text keeps the full rectangle.
            textRect.setLeft(pw + 2);
        }
        painter.drawText(textRect, int(h | Qt::AlignVCenter | Qt::TextSingleLine), text);
    }

    if (pw <= 0) return;
    if (pen_.style() == Qt::SolidLine) {
        drawFrame(painter, all, pen_.color(), pw);
    } else {
        QPen frame = pen_;
        frame.setCapStyle(Qt::FlatCap);
        painter.setPen(frame);
        painter.setBrush(Qt::NoBrush);
        // A pen stroke is centred on its path, so the path moves in by half the width: a 2-pixel
        // pen goes 1 pixel in and stays inside the widget.
        const qreal half = pw / 2.0;
        painter.drawRect(QRectF(all).adjusted(half, half, -half, -half));
    }
}
