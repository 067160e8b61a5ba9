// SPDX-License-Identifier: MIT
#pragma once
// The service commands of the Анализатор menu that read and set the
// analyzer's own parameters: serial number and manufacture date, the ADC's
// reference voltage, the clock chip's frequency and correction, the clock,
// and two firmware switches; and the access code that opens the calibration
// commands. Each shows its result in the status line and its errors at once:
// nothing is left pending for the next command. Each is refused while
// another analyzer operation runs.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class Exchange;
class Operator;
struct Settings;

namespace settingscommands {

// The correction coefficient (ms per day) that goes with a measured clock
// frequency in hertz; nullopt when it does not fit the analyzer's signed
// 16 bits (more than about 12.4 Hz away from 32768).
std::optional<int16_t> correctionForFrequency(double hertz);

// Reference voltage in mV and clock frequency in Hz the analyzer accepts.
constexpr double MinReferenceVoltage = 4500;
constexpr double MaxReferenceVoltage = 5500;
constexpr double MinClockFrequency = 32750;
constexpr double MaxClockFrequency = 32790;
// The analyzer keeps its serial number in 24 bits.
constexpr int32_t MaxSerialNumber = 0xFFFFFF;

// The number proposed after `written` was written: the next one, and 0
// after the last the analyzer can hold (never a number it would refuse).
int32_t serialNumberAfter(int32_t written);

// "Серийный номер анализатора 512 | 5/03/2012"; without the date when the
// analyzer could not say it.
void readSerialNumber(Exchange& ex, Operator& op);
// Asks for the number (proposing nextSerialNumber) and writes it; a number
// outside 0..MaxSerialNumber is refused with a warning. After a successful
// write nextSerialNumber is serialNumberAfter the number. True when written.
bool writeSerialNumber(Exchange& ex, Operator& op, int32_t& nextSerialNumber);

void readReferenceVoltage(Exchange& ex, Operator& op);
// Asks for millivolts and sends them; true when the analyzer took them.
bool setReferenceVoltage(Exchange& ex, Operator& op);

void readClockCorrection(Exchange& ex, Operator& op);
// Asks for the clock chip's measured frequency and sends the correction
// coefficient and the frequency; true when the analyzer took both.
bool setClockCorrection(Exchange& ex, Operator& op);

// Sets the analyzer's clock to the computer's date and time (`now`, read
// after the first pause once the analyzer answers, so that a search does
// not put the clock behind). True when both were set.
bool setClockDateTime(Exchange& ex, Operator& op,
                      const std::function<QDateTime()>& now = &QDateTime::currentDateTime);

enum class FirmwareSwitch {
    VirtualRate,  // the analyzer's own virtual corrosion-rate calculation
    ClockDisplay, // the display of the clock chip's parameters
};
bool setFirmwareSwitch(Exchange& ex, Operator& op, FirmwareSwitch which, bool on);
// Reads the switch and says its state in the status line and a dialog.
void checkFirmwareSwitch(Exchange& ex, Operator& op, FirmwareSwitch which);

// Asks for the access code (masked); true when it matches the settings'
// code, which sets accessGranted. A wrong code changes nothing and says
// nothing.
bool enterAccessCode(Operator& op, const Settings& settings, bool& accessGranted);

} // namespace settingscommands
