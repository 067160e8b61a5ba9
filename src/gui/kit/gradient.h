// SPDX-License-Identifier: MIT
#pragma once
// The multi-colour gradient every control of the kit paints its background
// with. The rule is pixel-exact: the rectangle is cut into one segment per
// pair of neighbouring stops and each segment is drawn as one-pixel lines.

#include <QColor>
#include <QRect>

#include <array>
#include <stdexcept>
#include <vector>

class QPainter;

// Raised when a gradient is asked for with fewer than two stops.
class GradientError : public std::runtime_error {
public:
    GradientError();
};

// Draws the gradient over `rect` through `stops` (at least two, else
// GradientError). horizontal: colours change from left to right, otherwise
// from top to bottom. Only pixels inside `rect` are touched; the painter's
// state is restored.
void gradientFill(QPainter& painter, const QRect& rect, bool horizontal,
                  const std::vector<QColor>& stops);

// A control's background: `colours` 2..6 is a gradient through the first
// `colours` stops; 1, 0 or more than 6 is a plain fill with stops[0].
void fillBackground(QPainter& painter, const QRect& rect, const std::array<QColor, 6>& stops,
                    int colours, bool horizontal);

// A frame `width` pixels wide along the inside of `rect`'s edge (nothing for
// width <= 0).
void drawFrame(QPainter& painter, const QRect& rect, const QColor& colour, int width);
