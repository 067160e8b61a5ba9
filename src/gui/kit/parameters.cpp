// SPDX-License-Identifier: MIT
#include "kit/parameters.h"

#include "kit/colorref.h"

// Stores the look of one button state and emits changed() when a setter gets a value that differs
// from the stored one. Setting an equal value returns early, so it causes no repaint in the
// control that listens.
KitParameters::KitParameters(QObject* parent)
    : QObject(parent), bevelColour_(colourFromBgr(bgr::Blue)), font_(QStringLiteral("Tahoma")),
      fontColour_(colourFromBgr(bgr::Black)) {
    stops_.fill(colourFromBgr(bgr::Grey));
    // Index 1 is stop 2 to callers: the array counts from 0, colour() and setColour() from 1.
    stops_[1] = colourFromBgr(bgr::White);
    font_.setPointSize(8);
}

QColor KitParameters::colour(int i) const {
    if (i < 1 || i > 6) return QColor();
    return stops_[size_t(i - 1)];
}

void KitParameters::setColour(int i, const QColor& c) {
    // The range is tested first, so the array is not read with a bad index.
    if (i < 1 || i > 6 || stops_[size_t(i - 1)] == c) return;
    stops_[size_t(i - 1)] = c;
    emit changed();
}

void KitParameters::setColours(int n) {
    if (colours_ == n) return;
    // Kept as given, without clamping; the painting deals with counts outside 2..6.
    colours_ = n;
    emit changed();
}

void KitParameters::setCursor(Qt::CursorShape shape) {
    if (cursor_ == shape) return;
    cursor_ = shape;
    emit changed();
}

void KitParameters::setBevelColour(const QColor& c) {
    if (bevelColour_ == c) return;
    bevelColour_ = c;
    emit changed();
}

void KitParameters::setBevelWidth(int w) {
    if (bevelWidth_ == w) return;
    bevelWidth_ = w;
    emit changed();
}

void KitParameters::setFont(const QFont& f) {
    if (font_ == f) return;
    font_ = f;
    emit changed();
}

void KitParameters::setFontColour(const QColor& c) {
    if (fontColour_ == c) return;
    fontColour_ = c;
    emit changed();
}

void KitParameters::setHorizontalGradient(bool on) {
    if (horizontalGradient_ == on) return;
    horizontalGradient_ = on;
    emit changed();
}
