// SPDX-License-Identifier: MIT
#include "app/messagelayout.h"

#include <algorithm>

namespace msgdlg {

// Turns a message's kind, text and button set into a caption, lines and pixel positions, without
// touching a widget. The caller cuts the text with splitMessageLines(), measures the lines in its
// own font and passes the widest width and the line count to computeGeometry(). Nothing is kept
// between calls.
QString windowCaption(int kind, const QString& suffix) {
    if (kind < 0 || kind >= KindCount) return QString();
    QString caption = QString::fromLatin1(Kinds[size_t(kind)].caption);
    if (kind == 3 && !suffix.isEmpty()) caption += QStringLiteral(" [") + suffix + QLatin1Char(']');
    return caption;
}

int breakPosition(const QString& text) {
    // The order is a priority, not a position: "A!B$C" breaks after the "$" first and gives "A!B"
    // and "C".
    for (QChar marker : {QLatin1Char('$'), QLatin1Char('!'), QLatin1Char('?')}) {
        const int i = int(text.indexOf(marker));
        if (i >= 0) return i + 1;
    }
    return 0;
}

QStringList splitMessageLines(const QString& text) {
    QStringList lines;
    QString rest = text;
    // Also covers empty text, for which the loop below would return no line at all.
    if (breakPosition(rest) == 0) return {rest};
    while (!rest.isEmpty()) {
        const int p = breakPosition(rest);
        if (p == 0 || p == rest.size()) {
            // The last line. A "$" here marks a break with nothing after it:
            // the marker itself is never shown.
            if (p != 0 && rest.endsWith(QLatin1Char('$'))) rest.chop(1);
            lines << rest;
            break;
        }
        // "Saved.$Continue?" gives p = 7, so "Saved." is stored without its marker; the rest ends
        // in its only marker and becomes the last line, "Continue?".
        QString line = rest.left(p);
        const int dollar = int(line.indexOf(QLatin1Char('$')));
        if (dollar >= 0) line.remove(dollar, 1);
        lines << line;
        rest = rest.mid(p);
    }
    return lines;
}

Geometry computeGeometry(int widest, int lineHeight, int lineCount, int buttons,
                         const QSize& screen) {
    Geometry g;
    const int textHeight = lineHeight * lineCount;
    int width = widest + 60;
    const int height = std::max(textHeight + ButtonHeight + 30, MinHeight);
    g.textBox = QRect(TextLeft, TextTop, widest, textHeight);

    // The array has no default values, and a negative left edge is how the dialog recognises a
    // hidden button.
    g.buttonX.fill(-1);
    int n = 0;
    for (const ButtonInfo& b : Buttons)
        if (buttons & b.bit) ++n;
    g.shownButtons = n;
    if (n >= 1) {
        // Yes and No with a text 100 wide: row = 248, needed = 288, textRight = 176, so the width
        // is 288 and the buttons start at 20 and 148.
        const int row = n * ButtonWidth + (n - 1) * ButtonGap;
        const int needed = row + 2 * ButtonMargin;
        const int textRight = TextLeft + widest + 20;
        width = std::max(textRight, needed);
        int x = (width - row) / 2;
        for (size_t i = 0; i < Buttons.size(); ++i) {
            if (!(buttons & Buttons[i].bit)) continue;
            g.buttonX[i] = x;
            x += ButtonWidth + ButtonGap;
        }
    }
    g.buttonTop = height - ButtonHeight - ButtonBottom;
    g.window = QSize(width, height);
    g.windowPos = QPoint((screen.width() - width) / 2, (screen.height() - height) / 2 - 20);
    return g;
}

} // namespace msgdlg
