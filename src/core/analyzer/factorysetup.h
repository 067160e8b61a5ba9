// SPDX-License-Identifier: MIT
#pragma once
// The factory set-up of an analyzer in one guided sequence: a signature in
// its memory, then serial number, manufacture date, reference voltage, clock
// correction, the two firmware switches, the clock and the memory-chip
// type, each finished step ticked in a progress window; at the end the
// calibration values are read back and compared with what was written.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class Exchange;
class Operator;

namespace factorysetup {

// The steps the progress window ticks, in its order.
enum class Step : int {
    SerialNumber,
    ManufactureDate,
    ReferenceVoltage,
    ClockCorrection,
    VirtualRate,
    ClockDisplay,
    ClockDateTime,
    MemoryChip,
};
constexpr int StepCount = 8;
// The check box text of a step.
QString stepCaption(Step step);

// The frequency range (Hz) the sequence accepts: narrower than the single
// command's.
constexpr double MinClockFrequency = 32760;
constexpr double MaxClockFrequency = 32780;
// Where the signature goes in the analyzer's memory.
constexpr int SignatureAddress = 32000;

// The fixed line written after the version; 37 characters.
QByteArray authorshipLine();
// "Version of software of Corrodat 12.10.30" + six spaces + the authorship
// line; the authorship line alone for an analyzer without a version (empty
// `version`). Without the zero byte that ends it in memory.
QByteArray signature(const QString& version);

// The progress window and the memory-chip question, as the sequence sees
// them.
class SetupView {
public:
    virtual ~SetupView() = default;
    // Unticks every step and shows the window; the memory-chip step is
    // shown only to an analyzer that has one to set.
    virtual void begin(bool withMemoryChip) = 0;
    virtual void tick(Step step) = 0;
    // The sequence is over, however it ended: the window goes.
    virtual void end() = 0;
    // Asks which memory chip the analyzer has (MemoryChip type); nullopt
    // when the question was cancelled, and the sequence stops there.
    virtual std::optional<uint8_t> chooseMemoryChip() = 0;
    // Whether the user has asked the sequence to stop. Looked at between
    // the steps, where stopping leaves none of them half done.
    virtual bool stopRequested() const { return false; }
};

// What a sequence that did not get to its end says in the status line:
// that it stopped, and the values it had written by then, in their order
// (empty: nothing).
QString stoppedText(const QStringList& written);

// Runs the sequence; true when every value was written and read back
// equal, and then nextSerialNumber is the one after the written number
// (settingscommands::serialNumberAfter). Every other end has been said to
// the user, and the status line then says what had been written
// (stoppedText). The status line names each step as it starts. `now` gives
// the computer's date and time.
// Refused (false) while another analyzer operation runs.
bool run(Exchange& ex, Operator& op, SetupView& view, int32_t& nextSerialNumber,
         const std::function<QDateTime()>& now = &QDateTime::currentDateTime);

} // namespace factorysetup
