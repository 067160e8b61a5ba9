// SPDX-License-Identifier: MIT
#include "kit/gradient.h"

#include "analysis/numfmt.h"

#include <QPainter>

// Paints multi-stop gradients as solid one-pixel lines whose colours come from integer arithmetic.
// fillBackground() chooses between a plain fill and gradientFill(), which splits the rectangle
// into segments and blends the two stops around each. Frames are four filled strips, independent
// of the gradient.
GradientError::GradientError() : std::runtime_error("Ошибка смешения цветов.") {}

namespace {

// trunc(a + (b - a) * w / m) computed exactly: the result always lies between
// a and b, so the numerator is never negative and integer division truncates.
int mixChannel(int a, int b, int w, int m) {
    return (a * m + (b - a) * w) / m;
}

} // namespace

void gradientFill(QPainter& painter, const QRect& rect, bool horizontal,
                  const std::vector<QColor>& stops) {
    const int n = int(stops.size()) - 1;
    if (n < 1) throw GradientError();
    const int length = horizontal ? rect.width() : rect.height();
    // Tested after the stops, so too few of them throw even for an empty rectangle.
    if (length <= 0 || rect.isEmpty()) return;
    const int s = int(roundRatioHalfEven(length, n));

    painter.save();
    // Intersecting keeps the caller's own clip and cuts off the surplus line of a one-pixel last
    // segment.
    painter.setClipRect(rect, Qt::IntersectClip);
    for (int k = 0; k < n; ++k) {
        int m = (k == n - 1) ? length - k * s - 1 : s;
        // Keeps mixChannel() from dividing by zero when a segment shrinks to one line.
        if (m == 0) m = 1;
        const QColor a = stops[size_t(k)].toRgb();
        const QColor b = stops[size_t(k + 1)].toRgb();
        for (int w = 0; w <= m; ++w) {
            const QColor c(mixChannel(a.red(), b.red(), w, m),
                           mixChannel(a.green(), b.green(), w, m),
                           mixChannel(a.blue(), b.blue(), w, m));
            const int offset = k * s + w;
            if (horizontal)
                painter.fillRect(QRect(rect.left() + offset, rect.top(), 1, rect.height()), c);
            else
                painter.fillRect(QRect(rect.left(), rect.top() + offset, rect.width(), 1), c);
        }
    }
    painter.restore();
}

void fillBackground(QPainter& painter, const QRect& rect, const std::array<QColor, 6>& stops,
                    int colours, bool horizontal) {
    if (colours < 2 || colours > 6) {
        painter.fillRect(rect, stops[0]);
        return;
    }
    gradientFill(painter, rect, horizontal,
                 std::vector<QColor>(stops.begin(), stops.begin() + colours));
}

void drawFrame(QPainter& painter, const QRect& rect, const QColor& colour, int width) {
    if (width <= 0 || rect.isEmpty()) return;
    const int fw = qMin(width, rect.width()), fh = qMin(width, rect.height());
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), fh), colour);
    // bottom() is the last row inside, hence the + 1.
    painter.fillRect(QRect(rect.left(), rect.bottom() + 1 - fh, rect.width(), fh), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), fw, rect.height()), colour);
    painter.fillRect(QRect(rect.right() + 1 - fw, rect.top(), fw, rect.height()), colour);
}
