// SPDX-License-Identifier: MIT
#pragma once
// The pieces the analyzer's service operations share: one service request
// with its error handling, the reading of typed numbers, reply values, the
// texts of the values, and the steps that the single menu commands and the
// factory set-up both run (writing the serial number, setting the clock).
// None of these checks or takes the exchange's busy flag: the operation
// that calls them holds it.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class Exchange;
class Operator;
struct Request;

namespace servicesteps {

// Shows the failed request's error; with clearStatus the status line is
// cleared to " " as well (a cancel has already said so there and keeps its
// text).
void reportFailure(Exchange& ex, Operator& op, bool clearStatus);

// One request that must be answered and recognised; a failure is shown at
// once (see reportFailure) and the caller ends.
bool request(Exchange& ex, Operator& op, const Request& r, bool clearStatusOnError);

// The request that switches one of the analyzer's modes on (indicator
// programming, the servicing device's configuration), as request(); when it
// went out but no answer came back (lost, cut short, or the operation was
// stopped meanwhile) *unanswered is set: the analyzer may be in the mode
// now, and the caller switches it off again with switchOffQuietly once its
// own operation is over.
bool modeOnRequest(Exchange& ex, Operator& op, const Request& r, bool* unanswered);

// The mode-off request after a mode-on request that went unanswered (see
// modeOnRequest). The failure that ended the operation has been shown, and
// it stays the one the user is told of: this request's own outcome is
// neither shown nor left pending. Sent once the operation is over (not
// busy), so that a cancel of that operation does not stop it too.
void switchOffQuietly(Exchange& ex, const Request& off);

// Error 20 ("Ошибка цифрового символа.") shown at once; no code is left
// behind for the next command.
void showDigitError(Exchange& ex, Operator& op);

// A typed number with a point as its decimal separator; anything else is
// the digit error, shown at once.
std::optional<double> typedNumber(Exchange& ex, Operator& op, const QString& text);
// A typed signed 32-bit decimal integer; anything else is the digit error.
std::optional<int32_t> typedInteger(Exchange& ex, Operator& op, const QString& text);

// Reply bytes 2-3 as an unsigned and as a signed 16-bit value, bytes 1-3 as
// an unsigned 24-bit one.
int replyValue16(const Exchange& ex);
int replySigned16(const Exchange& ex);
uint32_t replyValue24(const Exchange& ex);

// "12.10.30": the three version bytes of the reply, two digits each.
QString versionText(const Exchange& ex);
// "5/03/2012" from the reply of the manufacture date (bytes 1..3 = year -
// 2000, month, day): the day as it is, month and year with two digits.
QString manufactureDateText(const Exchange& ex);

// Asks for the serial number (proposing `proposed`, or 0 when the analyzer
// could not hold it) and writes it. The number written, or nullopt when the
// user cancelled, typed no number or one outside 0..MaxSerialNumber (the
// warning), or the request failed (each already said).
std::optional<int32_t> askAndWriteSerialNumber(Exchange& ex, Operator& op, int32_t proposed);

// Asks for the reference voltage in mV (proposing `preset`), refuses one
// outside the analyzer's range with the warning, and sends it; the status
// line then says "Опорное установлено N мВ". The millivolts sent, or
// nullopt when the user cancelled, the value was refused or the request
// failed (each already said).
std::optional<uint16_t> askAndSetReference(Exchange& ex, Operator& op, const QString& preset);

// The clock correction as sent: the coefficient (ms per day) and the
// frequency in hertz x 100.
struct ClockSetting {
    int16_t correction = 0;
    uint32_t frequency = 0;
};
// Asks for the clock chip's measured frequency with `prompt` (proposing
// `preset`), refuses one outside minHertz..maxHertz or whose coefficient
// does not fit the analyzer with the frequency warning, and sends the
// coefficient, then the frequency. What was sent, or nullopt (already said).
std::optional<ClockSetting> askAndSetCorrection(Exchange& ex, Operator& op, const QString& prompt,
                                                const QString& preset, double minHertz,
                                                double maxHertz);

// Sets the analyzer's clock to the computer's date and time (`now`, read
// after a first pause of a second and once the analyzer has been found, just
// before the date and the time are sent); true when date and time were both
// set.
// The status line says "Установка времени и даты." meanwhile.
bool setClock(Exchange& ex, Operator& op, const std::function<QDateTime()>& now);

} // namespace servicesteps
