// SPDX-License-Identifier: MIT
#pragma once
// The program's icon, carried in the program as PNG renders of
// resources/corrodat.svg (scripts/render-icon.sh makes them), so that no SVG
// support is needed at run time.

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace programicon {

// The square sizes rendered, smallest first.
QList<int> renderedSizes();

// The resource path of the render of one size.
QString resourcePath(int size);

// Every render in one icon: the application's and every window's icon.
QIcon icon();

// The drawing at `size` pixels for a picture in a window (scaled from the
// nearest larger render when there is no render of that size).
QPixmap picture(int size);

} // namespace programicon
