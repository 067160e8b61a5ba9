// SPDX-License-Identifier: MIT
#pragma once
// The program's last error code and the table of numbered error texts.
// A failing operation sets lastError and returns; the command that started it
// shows the text with ShowLastError, which resets the code.

#include <QString>
#include <array>
#include <cstdint>

class Operator;

// The codes the program raises itself, by what they mean; their texts are in
// the table (ErrorState::text), which stays the one place for texts.
namespace ErrorCode {
constexpr int None = 0;
constexpr int Unknown = 1; // "Номер ошибки не определен."; also: nothing was written
constexpr int NotReadyToSend = 2; // "Устройство не готово для приема."
constexpr int NoLink = 6;         // "Нет связи через СОМ порт."
constexpr int SetupComm = 10;
constexpr int GetCommState = 11;
constexpr int BuildCommDcb = 12;
constexpr int SetCommState = 13;
constexpr int DigitError = 20; // "Ошибка цифрового символа."
constexpr int RangeError = 21; // "Несоответствие цифрового диапазона."
constexpr int System = 26;     // "System [n]$" after a failed system read or write
constexpr int FileNotFound = 32;
constexpr int OpenPort = 75; // "Ошибка открытия порта."
constexpr int NoAnalyzer = 86; // " Ошибка открытия порта или устройство не готово."
constexpr int DataError = 254; // "Ошибка в данных."
// Not a failure: the user stopped the operation (Exchange::cancel). It has no
// text and no number on screen; showing it says "Операция прервана." instead.
constexpr int Cancelled = -1;
} // namespace ErrorCode

// The status text of an operation the user stopped.
QString operationCancelledText();

class ErrorState {
public:
    static constexpr int TableSize = 400;

    ErrorState() { fill(); }

    int lastError = 0;

    // Fills the table as at start-up (also restores code 26's first text).
    void fill();
    // The stored text of a code, empty for codes without text or out of range.
    QString text(int code) const;
    // The code under which a code is shown: outside 0..399 it is 1.
    static int displayCode(int code) { return (code < 0 || code >= TableSize) ? 1 : code; }
    // A failed system read or write: code 26 reads "System [n]$" from now on
    // (until fill()), and lastError becomes 26.
    void setSystemError(int systemErrorNumber);
    // Lines that say more about one failure than its code's text (the ports
    // a search tried and why each gave no analyzer), "$"-separated; shown
    // after that text, on lines of their own, when `code` is shown next.
    // Forgotten when any code is shown, and at once for an empty text.
    void setDetail(int code, const QString& text);
    // What showing `code` says now: its text, then its detail.
    QString messageText(int code) const;

    // Shows a pending code as an Error dialog with the code in its caption,
    // then clears it. Nothing happens when no code is pending; a cancelled
    // operation only says so in the status line.
    void showLastError(Operator& op);
    // The same in the platform's standard message box (serial driver).
    // A cancelled operation only says so in the status line here too.
    void showLastErrorBox(Operator& op, int level);
    // Checks a configuration-mode reply: byte 1 above 128 is a device error
    // whose number is byte 3; it is turned into lastError and shown.
    // Returns true for a success reply. A reply shorter than 4 bytes with an
    // error flag, or one too short to hold byte 1, counts as an unlisted
    // device error (code 1).
    bool deviceErrorToCode(const uint8_t* reply, int length, Operator& op);

private:
    std::array<QString, TableSize> errorTexts;
    int detailCode_ = 0;
    QString detail_;
};
