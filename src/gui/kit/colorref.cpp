// SPDX-License-Identifier: MIT
#include "kit/colorref.h"

// Converts between packed 0x00BBGGRR values and QColor by shifting bytes, so 0x0000FF becomes pure
// red and back.
QColor colourFromBgr(quint32 bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 bgrFromColour(const QColor& colour) {
    const QColor c = colour.toRgb();
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
