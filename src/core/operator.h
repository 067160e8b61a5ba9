// SPDX-License-Identifier: MIT
#pragma once
// The person at the screen, as the core sees them. Core operations that must
// ask, warn or report go through this interface; the main window implements it
// with the message dialog and its status panels, tests with a scripted double.

#include <QString>
#include <optional>

namespace msg {
// Message kinds of the message dialog.
enum Kind : int { Information = 0, Confirmation = 1, Warning = 2, Error = 3 };
// Buttons as a bit set; the answer for the button of bit 2^(n-1) is n.
enum Button : int { Ok = 1, Yes = 2, No = 4, Cancel = 8, Abort = 16, Ignore = 32, Retry = 64 };
enum Result : int {
    Closed = 0,
    ResOk = 1,
    ResYes = 2,
    ResNo = 3,
    ResCancel = 4,
    ResAbort = 5,
    ResIgnore = 6,
    ResRetry = 7
};
constexpr int YesNoCancel = Yes | No | Cancel; // 14
constexpr int OkNoCancel = Ok | No | Cancel;   // 13
// Added to the buttons of a question that deletes, clears or overwrites:
// the keyboard focus starts on "No" (else "Cancel"), so that Return alone
// never destroys anything. Not a button; the dialog lays out the others.
constexpr int FocusOnNo = 0x100;
} // namespace msg

class Operator {
public:
    virtual ~Operator() = default;
    // The message dialog: returns the answer (msg::Result). Closed without a
    // button it answers Cancel when Cancel is one of the buttons, else 0.
    virtual int message(const QString& suffix, const QString& text, int kind, int buttons) = 0;
    // Input or query box; nullopt when cancelled.
    virtual std::optional<QString> input(const QString& caption, const QString& prompt,
                                         const QString& preset, bool masked) = 0;
    // The general status line.
    virtual void status(const QString& text) = 0;
    // The main progress bar.
    virtual void progress(int position, int maximum) = 0;
    // The platform's standard message box (used where the program's own dialog
    // is not available, e.g. the serial driver's error report). level 0: error.
    virtual void standardBox(const QString& text, int level) {
        message(QString(), text, msg::Error, msg::Ok);
        (void)level;
    }
};
