// SPDX-License-Identifier: MIT
#pragma once
// Re-initialisation of an indicator: one that was put into service (its
// initialisation date set) but none of whose elements has corroded goes back
// to the "new" state. The wizard leads the user through five steps, each an
// action of its own that the user may repeat or skip: programming mode on,
// the indicator's number, the reset itself (read, refuse a corroded one,
// clear the dates, write and verify), the check that the indicator was
// unplugged, programming mode off. corrodat-cli runs steps 1, 2, 3 and 5.
//
// Every request of the wizard waits 200 ms to send and 100 ms of silence.
// A request that fails or that the analyzer does not recognise is reported
// at once and ends the step.

#include "programming/indicatorprogramming.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class Exchange;
class Operator;

namespace reinit {

constexpr int FirstStep = 1;
constexpr int LastStep = 5;
// The indicator's memory, as the programming window writes it.
using indicatorprogramming::Image;
using indicatorprogramming::ImageSize;

// The prescribed pauses of the reset.
constexpr int ReadPauseMs = 50;     // after each byte read from the indicator
constexpr int ClearPauseMs = 30;    // after each byte cleared
constexpr int TransferPauseMs = 50; // after each byte put into the analyzer's buffer
constexpr int VerifyPauseMs = 50;   // after each byte compared (older transfer)
constexpr int WriteSettleMs = 1000; // after the buffer was written into the indicator
constexpr int WriteSilenceMs = 100; // the silence awaited after the write (37)

// Bytes 3..47 hold the activation dates of elements 1 to 15: any of them
// set means an element has corroded.
constexpr int FirstElementDateByte = 3;
constexpr int LastDateByte = 47;

// The text of step `step` (1..5), one entry a line, empty lines included;
// an empty list outside 1..5.
QStringList stepLines(int step);
// The same lines joined by line breaks, as the memo shows them.
QString stepText(int step);

// What the wizard shows while a step runs: its heading (the status line of
// the wizard) and its own progress bar.
class WizardView {
public:
    virtual ~WizardView() = default;
    virtual void setHeading(const QString& text) = 0;
    virtual void setProgress(int position, int maximum) = 0;
};

enum class StepResult {
    Done,           // the action ran through
    Failed,         // a request failed or was not recognised (shown), or was stopped
    Busy,           // another operation talks to the analyzer: nothing was sent
    NotConnected,   // step 2: no indicator on the cable (said)
    StillConnected, // step 4: the indicator is still on the cable (said)
    Corroded,       // step 3: refused, nothing written (said); the wizard closes
    Difference,     // step 3: a byte did not read back as written (said)
};

// Step 1: the analyzer into indicator-programming mode (38). When 38 went
// out but its answer did not come (lost, or the step was stopped), the
// failure is said and the mode is switched off again (39), quietly.
StepResult enterProgramming(Exchange& ex, Operator& op, WizardView& view);
// Step 2: the connection test (40); with an indicator on the cable its
// memory is read (41) and its number (bytes 48..50) shown as the heading
// "ИН ДЗМ = N". The number read goes to *id when given.
StepResult readIdentification(Exchange& ex, Operator& op, WizardView& view, uint32_t* id = nullptr);
// Step 3: the reset. The indicator's memory is read afresh (41) and byte by
// byte (23); a corroded indicator is refused; bytes 0..47 are cleared and
// the image written back with the transfer the analyzer knows (probed with
// 49), and verified. The images read and written go to *read and *written
// when given (*written only once the transfer began). Stopped by the user
// once the write into the indicator (37 or 54) went out, it also warns that
// the indicator may be written in part.
StepResult resetIndicator(Exchange& ex, Operator& op, WizardView& view, Image* read = nullptr,
                          Image* written = nullptr);
// Step 4: the connection test (40): "Отключен", or "Подключен" and the error.
StepResult checkDisconnected(Exchange& ex, Operator& op, WizardView& view);
// Step 5: indicator-programming mode off (39).
StepResult leaveProgramming(Exchange& ex, Operator& op, WizardView& view);

// The action of step `step` (1..5); Failed without sending outside 1..5.
StepResult runStep(int step, Exchange& ex, Operator& op, WizardView& view);

// The wizard's own state: the step shown and the close request.
class Wizard {
public:
    int step() const { return step_; }
    // "Шаг N".
    QString stepLabel() const;
    bool canGoBack() const { return step_ > FirstStep; }
    bool canGoForward() const { return step_ < LastStep; }
    // "< Назад" and "Вперед >": one step, nothing at the first or last one.
    // Neither sends anything. True when the step changed.
    bool back();
    bool forward();
    // Every opening starts at step 1.
    void restart();

    // "Ok": clears the close request and runs the step's action; a refused
    // (corroded) indicator sets the close request.
    StepResult ok(Exchange& ex, Operator& op, WizardView& view);
    bool closeRequested() const { return closeRequested_; }

private:
    int step_ = FirstStep;
    bool closeRequested_ = false;
};

} // namespace reinit
