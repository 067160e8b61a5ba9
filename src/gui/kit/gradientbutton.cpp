// SPDX-License-Identifier: MIT
#include "kit/gradientbutton.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

// Adds a caption, a panel mode and Enter handling to KitButton, leaving the drawing to paintFace()
// and the pressing to press(). Setters return early on an unchanged value and otherwise schedule a
// repaint. The mode decides through actsAsButton() whether Enter presses, and through the focus
// policy whether Tab or a click can give focus.
GradientButton::GradientButton(QWidget* parent) : KitButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void GradientButton::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void GradientButton::setPanelMode(PanelMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    setFocusPolicy(mode == PanelMode::Button ? Qt::StrongFocus : Qt::NoFocus);
    // A hovered or pressed look must not stay on a control that has just become a panel.
    setState(Normal);
    update();
}

void GradientButton::setCommonBevel(int width) {
    if (width == commonBevel_) return;
    commonBevel_ = width;
    update();
}

void GradientButton::setAlignment(Qt::Alignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    update();
}

int GradientButton::frameWidth(const KitParameters& p) const {
    return commonBevel_ != 0 ? commonBevel_ : p.bevelWidth();
}

void GradientButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFace(painter, displayText(), alignment_, false);
}

void GradientButton::keyPressEvent(QKeyEvent* event) {
    // Emitted ahead of the Enter check, so listeners hear Enter too, before the press it causes.
    emit keyDown(event->key(), event->modifiers());
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && actsAsButton() && isEnabled()) {
        event->accept();
        press();
        return;
    }
    event->ignore();
}

GradientButton* makeGradientButton(QWidget* parent, const char* objectName, const QString& text,
                                   const QRect& geometry, const QString& hint) {
    auto* button = new GradientButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setText(text);
    button->setGeometry(geometry);
    if (!hint.isEmpty()) button->setToolTip(hint);
    return button;
}
