// SPDX-License-Identifier: MIT
#include "kit/elidedlabel.h"

#include <QEvent>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    fit();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(full_) + 2 * margin() + indentation() +
                      m.left() + m.right();
    return QSize(qMax(width, preferred_), QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const {
    // Any width will do: the text is shortened to it.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::setPreferredWidth(int width) {
    preferred_ = width;
    updateGeometry();
}

void ElidedLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    fit();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fit();
}

int ElidedLabel::indentation() const {
    // QLabel's own indent: half an "x" inside a frame unless one is set.
    if (indent() >= 0) return indent();
    return frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
}

void ElidedLabel::fit() {
    // Not laid out yet: whole, until the window shows it.
    if (!isVisible()) {
        if (text() != full_) setText(full_);
        return;
    }
    const int room = contentsRect().width() - 2 * margin() - indentation();
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, qMax(0, room));
    if (shown != text()) setText(shown);
}
