#include "kit/parameters.h"

#include "kit/colorref.h"

KitParameters::KitParameters(QObject* parent)
    : QObject(parent), bevelColor_(colorFromBgr(bgr::Blue)), font_(QStringLiteral("Tahoma")),
      fontColor_(colorFromBgr(bgr::Black)) {
    stops_.fill(colorFromBgr(bgr::Grey));
    stops_[1] = colorFromBgr(bgr::White);
    font_.setPointSize(8);
}

QColor KitParameters::color(int i) const {
    if (i < 1 || i > 6) return QColor();
    return stops_[size_t(i - 1)];
}

void KitParameters::setColor(int i, const QColor& c) {
    if (i < 1 || i > 6 || stops_[size_t(i - 1)] == c) return;
    stops_[size_t(i - 1)] = c;
    emit changed();
}

void KitParameters::setColors(int n) {
    if (colors_ == n) return;
    colors_ = n;
    emit changed();
}

void KitParameters::setCursor(Qt::CursorShape shape) {
    if (cursor_ == shape) return;
    cursor_ = shape;
    emit changed();
}

void KitParameters::setBevelColor(const QColor& c) {
    if (bevelColor_ == c) return;
    bevelColor_ = c;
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

void KitParameters::setFontColor(const QColor& c) {
    if (fontColor_ == c) return;
    fontColor_ = c;
    emit changed();
}

void KitParameters::setGradHor(bool on) {
    if (gradHor_ == on) return;
    gradHor_ = on;
    emit changed();
}
