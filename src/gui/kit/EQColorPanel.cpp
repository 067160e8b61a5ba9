/*
 * Acts as a button or a plain panel depending on its mode, which also decides whether it can take
 * focus.
 */
#include "kit/EQColorPanel.h"

#include <QKeyEvent>
#include <QPainter>

TEQColorPanel::TEQColorPanel(QWidget* parent) : TKitButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void TEQColorPanel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void TEQColorPanel::setPanelMode(TPanelMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    setFocusPolicy(mode == pmButton ? Qt::StrongFocus : Qt::NoFocus);
    // A Pressed state from the old mode would otherwise outlast the switch.
    setState(Normal);
    update();
}

void TEQColorPanel::setCommonBevel(int width) {
    if (width == commonBevel_) return;
    commonBevel_ = width;
    update();
}

void TEQColorPanel::setAlignment(Qt::Alignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    update();
}

int TEQColorPanel::frameWidth(const TParameters& p) const {
    // 0 means unset, so p gives the width; 3 gives 3 whatever p says.
    return commonBevel_ != 0 ? commonBevel_ : p.bevelWidth();
}

void TEQColorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFace(painter, displayText(), alignment_, false);
}

void TEQColorPanel::keyPressEvent(QKeyEvent* event) {
    // Listeners hear the key first, even an Enter that then presses.
    emit keyDown(event->key(), event->modifiers());
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && actsAsButton() && isEnabled()) {
        event->accept();
        press();
        return;
    }
    // Left unaccepted, the key goes on to the parent widget.
    event->ignore();
}
