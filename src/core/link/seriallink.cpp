// SPDX-License-Identifier: MIT
#include "link/seriallink.h"

// Splits the text at spaces into key=value parts and applies them, case ignored, to a working copy
// of the caller's configuration. Keys that are left out therefore keep their present values, and a
// repeated key takes its last value. The copy goes back only after the last part has passed, so
// one bad part discards the good ones before it.
bool parseLineDescription(const QString& text, LineConfig* out) {
    LineConfig c = *out;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return false;
    for (const QString& part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        // Refuses a part without '=' (-1) and one with an empty key (0). An empty value gets past
        // this test but fails the check of its key.
        if (eq <= 0) return false;
        const QString key = part.left(eq).toLower();
        const QString value = part.mid(eq + 1).toLower();
        bool ok = false;
        if (key == QLatin1String("baud")) {
            const qint64 baud = value.toLongLong(&ok);
            // The range is checked on the 64-bit value, before it is narrowed to qint32.
            if (!ok || baud <= 0 || baud > 4000000) return false;
            c.baudRate = qint32(baud);
        } else if (key == QLatin1String("parity")) {
            if (value == QLatin1String("n"))
                c.parity = LineConfig::Parity::None;
            else if (value == QLatin1String("e"))
                c.parity = LineConfig::Parity::Even;
            else if (value == QLatin1String("o"))
                c.parity = LineConfig::Parity::Odd;
            else if (value == QLatin1String("m"))
                c.parity = LineConfig::Parity::Mark;
            else if (value == QLatin1String("s"))
                c.parity = LineConfig::Parity::Space;
            else
                return false;
        } else if (key == QLatin1String("data")) {
            const int bits = value.toInt(&ok);
            if (!ok || bits < 5 || bits > 8) return false;
            c.dataBits = bits;
        } else if (key == QLatin1String("stop")) {
            if (value == QLatin1String("1"))
                c.stopBits = LineConfig::StopBits::One;
            else if (value == QLatin1String("1.5"))
                c.stopBits = LineConfig::StopBits::OneAndHalf;
            else if (value == QLatin1String("2"))
                c.stopBits = LineConfig::StopBits::Two;
            else
                return false;
        } else {
            return false;
        }
    }
    *out = c;
    return true;
}
