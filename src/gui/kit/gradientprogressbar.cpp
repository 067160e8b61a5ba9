// SPDX-License-Identifier: MIT
#include "kit/gradientprogressbar.h"

#include "kit/accessibility.h"
#include "kit/colorref.h"
#include "kit/gradient.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>

// Draws a progress bar whose filled part is a gradient. The stops live in ProgressBarGradient,
// whose changed() signal schedules a repaint of the bar that owns it. barEnd() turns position,
// range and width into a pixel edge, and paintEvent() layers background, bar area, gradient and
// text in an image. setPosition() paints at once and then reports the value to accessibility,
// while the other setters wait for the next paint.
ProgressBarGradient::ProgressBarGradient(QObject* parent) : QObject(parent) {
    stops_.fill(colourFromBgr(bgr::Grey));
    stops_[1] = colourFromBgr(bgr::White);
}

QColor ProgressBarGradient::colour(int i) const {
    if (i < 1 || i > 6) return QColor();
    return stops_[size_t(i - 1)];
}

void ProgressBarGradient::setColour(int i, const QColor& c) {
    if (i < 1 || i > 6 || stops_[size_t(i - 1)] == c) return;
    stops_[size_t(i - 1)] = c;
    emit changed();
}

void ProgressBarGradient::setColours(int n) {
    if (n == colours_) return;
    colours_ = n;
    emit changed();
}

void ProgressBarGradient::setHorizontal(bool on) {
    if (on == horizontal_) return;
    horizontal_ = on;
    emit changed();
}

// The gradient object is a child of the bar and is deleted with it, so a pointer from gradient()
// must not outlive the bar.
GradientProgressBar::GradientProgressBar(QWidget* parent)
    : QWidget(parent), gradient_(new ProgressBarGradient(this)),
      brushBackground_(colourFromBgr(bgr::Silver)), brushGradient_(colourFromBgr(bgr::White)) {
    kitaccessibility::install();
    connect(gradient_, &ProgressBarGradient::changed, this, qOverload<>(&QWidget::update));
    resize(256, 24);
}

void GradientProgressBar::setMaximum(quint32 max) {
    if (max == max_) return;
    max_ = max;
    if (position_ > max_) position_ = max_;
    update();
}

void GradientProgressBar::setMinimum(quint32 min) {
    if (min == min_) return;
    min_ = min;
    // With Min above Max the position stays put, since raising it would pass Max: Min 120 and Max
    // 100 leave 30 at 30.
    if (position_ < min_ && min_ <= max_) position_ = min_;
    update();
}

void GradientProgressBar::setPosition(quint32 position) {
    if (position == position_) return;
    // Max is applied last, so it wins over a larger Min. The test above compares the raw request:
    // 150 on a full 0..100 bar still repaints and reports 100.
    position_ = qMin(qMax(position, min_), max_);
    repaint();
    QAccessibleValueChangeEvent event(this, position_);
    QAccessible::updateAccessibility(&event);
}

void GradientProgressBar::setVisibleText(bool on) {
    if (on == visibleText_) return;
    visibleText_ = on;
    update();
}

void GradientProgressBar::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void GradientProgressBar::setOutTextAsPosition(bool on) {
    if (on == outTextAsPosition_) return;
    outTextAsPosition_ = on;
    update();
}

void GradientProgressBar::setMargin(int margin) {
    if (margin == margin_) return;
    margin_ = margin;
    update();
}

void GradientProgressBar::setBrushBackground(const QBrush& brush) {
    brushBackground_ = brush;
    update();
}

void GradientProgressBar::setBrushGradient(const QBrush& brush) {
    brushGradient_ = brush;
    update();
}

int GradientProgressBar::barEnd() const {
    const qint64 inner = qint64(width()) - 2 * qint64(margin_);
    // Max 0 would divide by zero, and wide margins may leave no room; returning the margin itself
    // means no bar.
    if (max_ == 0 || inner <= 0) return margin_;
    const quint64 pos = qMin(position_, max_);
    // Exact trunc(Position / Max * inner), measured from the start of the bar
    // area (Margin): so a full bar reaches the far margin, and a small
    // position never gives a bar that ends before it begins.
    const qint64 length = qint64(pos * quint64(inner) / max_);
    // Width 256 and margin 5 leave inner = 246, so 50 of 100 gives 50 * 246 / 100 = 123 and an
    // edge at 128.
    return int(margin_ + qMin(length, inner));
}

void GradientProgressBar::paintEvent(QPaintEvent*) {
    // Drawn off-screen and copied in one go so the bar does not flicker while
    // it moves quickly.
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels; the ratio set next lets the drawing below use widget coordinates and
    // stay sharp on scaled screens.
    QImage image(size() * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    {
        QPainter p(&image);
        const QRect all(QPoint(0, 0), size());
        p.fillRect(all, brushBackground_);
        const QRect inner = all.adjusted(margin_, margin_, -margin_, -margin_);
        if (!inner.isEmpty()) p.fillRect(inner, brushGradient_);

        if (position_ > max_) position_ = max_;
        const int b = barEnd();
        if (b > margin_ && height() - 2 * margin_ > 0) {
            fillBackground(p, QRect(margin_, margin_, b - margin_, height() - 2 * margin_),
                           gradient_->stops(), gradient_->colours(), gradient_->horizontal());
        }

        const QString shown = outTextAsPosition_ ? QString::number(position_) : text_;
        if (visibleText_ && !shown.isEmpty()) {
            // A painter on an image does not start with the widget's font.
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(all, int(Qt::AlignCenter | Qt::TextSingleLine), shown);
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}
