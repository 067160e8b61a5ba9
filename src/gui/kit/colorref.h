// SPDX-License-Identifier: MIT
#pragma once
// Colours are kept everywhere in the program (settings file, tables, windows)
// as 32-bit 0x00BBGGRR values: red in the low byte. These two helpers are the
// only place where such a value meets QColor.

#include <QColor>
#include <QtGlobal>

// 0x00BBGGRR -> opaque QColor; the top byte is ignored.
QColor colourFromBgr(quint32 bgr);
// QColor -> 0x00BBGGRR (alpha dropped).
quint32 bgrFromColour(const QColor& colour);

// Named values used by the component defaults (0x00BBGGRR).
namespace bgr {
constexpr quint32 Black = 0x000000;
constexpr quint32 White = 0xFFFFFF;
constexpr quint32 Red = 0x0000FF;
constexpr quint32 Blue = 0xFF0000;
constexpr quint32 Grey = 0x808080;
constexpr quint32 Silver = 0xC0C0C0;
constexpr quint32 Fuchsia = 0xFF00FF;
} // namespace bgr
