// SPDX-License-Identifier: MIT
#pragma once
// The text of the analyzer's memory image as the memory dump shows it, 16
// bytes a line in hexadecimal or decimal, and the explanation of one byte:
// its address and what the analyzer keeps there. Pure functions of the
// 32768-byte image; reading the image is readMemoryImage().

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class Exchange;
class Operator;

namespace memorydump {

enum class Mode { Hexadecimal, Decimal };

constexpr int BytesPerLine = 16;
constexpr int DataLineCount = 2048;
// 2048 data lines, a blank line after every page (500) and after every
// 256 bytes of the service area (3).
constexpr int LineCount = 2551;

// The dump's lines; bytes missing from a shorter image read as 0.
QStringList lines(const QByteArray& image, Mode mode);
// The lines joined by "\n".
QString text(const QByteArray& image, Mode mode);

// What the two explanation panels say for one byte. `address` is empty
// where the panel keeps its earlier text; `meaning` empty clears its panel.
struct Explanation {
    QString address; // "32750 [7FEE]"
    QString meaning; // "Счетчик активных записей = 3"
};

// The explanation of the byte at `address` (0..32767) of the image.
Explanation explainAddress(const QByteArray& image, int address);

// The byte under a text cursor on a hexadecimal line: `column` counts from
// 1 and is the position before the character. None on a separator line, on
// the address or the character column, and between the two halves.
std::optional<int> addressAtCursor(const QString& line, int column);

// The explanation of the byte under the cursor of a hexadecimal dump; off
// a byte the address panel keeps its text and the meaning is cleared.
Explanation explainCursor(const QByteArray& image, const QString& line, int column);

// Reads the whole image with command 5 (the progress bar follows the bytes);
// the status line says "Загрузка содержимого памяти", then on success
// "Формирование дампа". On failure the status line says "Ошибка  [code]",
// the error is shown and nothing is returned: no byte of an earlier read is
// ever passed off as this one. Refused (nullopt) while another operation
// runs.
std::optional<QByteArray> readMemoryImage(Exchange& ex, Operator& op);

} // namespace memorydump
