// SPDX-License-Identifier: MIT
#pragma once
// The message dialog's logic that needs no window: the kinds and buttons, how
// a text is cut into lines at its marker characters, and where the window and
// its buttons go for a given text size.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

namespace msgdlg {

// One button of the dialog, in layout order (left to right).
struct ButtonInfo {
    int bit;          // bit in the button set
    const char* text; // caption on the button
    int result;       // answer when it is pressed
};
inline constexpr int ButtonCount = 7;
inline constexpr std::array<ButtonInfo, ButtonCount> Buttons{{
    {1, "Ok", 1},
    {2, "Yes", 2},
    {4, "No", 3},
    {8, "Cancel", 4},
    {16, "Abort", 5},
    {64, "Retry", 7},
    {32, "Ingnore", 6},
}};

// One message kind.
struct KindInfo {
    const char* caption;
    quint32 colour; // window colour, 0x00BBGGRR
    QPoint iconPos;
};
inline constexpr int KindCount = 4;
inline const std::array<KindInfo, KindCount> Kinds{{
    {"Information", 0xFBFAC6, QPoint(0, 0)},
    {"Confirmation", 0xC6FBD3, QPoint(8, 8)},
    {"Warning", 0xC6FBFB, QPoint(0, 0)},
    {"Error", 0xC7CBFA, QPoint(8, 8)},
}};

inline constexpr int ButtonWidth = 120;
inline constexpr int ButtonHeight = 24;
inline constexpr int ButtonGap = 8;
inline constexpr int ButtonMargin = 20; // free space left and right of the buttons
inline constexpr int ButtonBottom = 10; // from the window's bottom edge
inline constexpr int TextLeft = 56;
inline constexpr int TextTop = 8;
inline constexpr int MinHeight = 94;
inline constexpr int IconSize = 48;

// The caption for a kind: "Error [suffix]" for an error with a suffix. A kind
// outside 0..3 gives a null string (the caption stays as it is).
QString windowCaption(int kind, const QString& suffix);

// Position (1-based) of the first "$" of the text, else of its first "!",
// else of its first "?"; 0 when it has none.
int breakPosition(const QString& text);

// The lines of a message: broken after each marker found by breakPosition;
// a "$" ending a line is removed, "!" and "?" stay. A marker that is the
// last character of what is left does not break (and a "$" there is not shown).
QStringList splitMessageLines(const QString& text);

// Window geometry for a text of `lineCount` lines, the widest `widest`
// pixels, each `lineHeight` high, with the buttons of `buttons`, centred on a
// screen of `screen` size.
struct Geometry {
    QSize window;                         // client size
    QRect textBox;                        // where the lines are painted
    int buttonTop = 0;                    // top of every button
    std::array<int, ButtonCount> buttonX; // left of each shown button (layout order), -1 hidden
    int shownButtons = 0;
    QPoint windowPos; // top-left of the window on the screen
};
Geometry computeGeometry(int widest, int lineHeight, int lineCount, int buttons,
                         const QSize& screen);

} // namespace msgdlg
