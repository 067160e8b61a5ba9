#pragma once
// The program's last error code and the table of numbered error texts.
// A failing operation sets LastError and returns; the command that started it
// shows the text with ShowLastError, which resets the code.

#include <QString>
#include <array>
#include <cstdint>

class Operator;

class ErrorState {
public:
    static constexpr int TableSize = 400;

    ErrorState() { fill(); }

    int LastError = 0;

    // Fills the table as at start-up (also restores code 26's first text).
    void fill();
    // The stored text of a code, empty for codes without text or out of range.
    QString text(int code) const;
    // The code under which a code is shown: outside 0..399 it is 1.
    static int displayCode(int code) { return (code < 0 || code >= TableSize) ? 1 : code; }
    // A failed system read or write: code 26 reads "System [n]$" from now on
    // (until fill()), and LastError becomes 26.
    void setSystemError(int systemErrorNumber);

    // Shows a pending code as an Error dialog with the code in its caption,
    // then clears it. Nothing happens when no code is pending.
    void ShowLastError(Operator& op);
    // The same in the platform's standard message box (serial driver).
    void ShowLastErrorBox(Operator& op, int level);
    // Checks a configuration-mode reply: byte 1 above 128 is a device error
    // whose number is byte 3; it is turned into LastError and shown.
    // Returns true for a success reply. A reply shorter than 4 bytes with an
    // error flag, or one too short to hold byte 1, counts as an unlisted
    // device error (code 1).
    bool DeviceErrorToCode(const uint8_t* reply, int length, Operator& op);

private:
    std::array<QString, TableSize> ErrorTexts;
};
