// SPDX-License-Identifier: MIT
#include "analyzer/servicesteps.h"

#include "analysis/numfmt.h"
#include "analyzer/analyzerops.h"
#include "analyzer/settingscommands.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"

#include <cmath>

using namespace analyzerops;

namespace servicesteps {

namespace {

// Holds the steps that the analyzer's service operations share: sending a request and showing its
// failure, decoding reply bytes, and asking the operator for a value to write. The asking
// functions prompt, parse, check the range and only then send, and they return what was sent, or
// nullopt after a dismissed box, a refused value or a failed request. Errors travel through the
// exchange's lastError, which must be set before showLastError is called. The reply decoders read
// whatever reply the exchange holds, so they belong directly after a successful request.
constexpr int ClockSettlePauseMs = 1000;

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// Cancellation is noted before the message is shown, so the decision rests on the state at the
// moment of failure. After a cancelled operation the status text stays, even when clearing was
// asked for.
void reportFailure(Exchange& ex, Operator& op, bool clearStatus) {
    const bool cancelled = ex.cancelled();
    ex.driver().errors().showLastError(op);
    if (clearStatus && !cancelled) op.status(QStringLiteral(" "));
}

// False covers both a failed exchange and an unrecognised command, and the caller cannot tell them
// apart. clearStatusOnError affects only the first.
bool request(Exchange& ex, Operator& op, const Request& r, bool clearStatusOnError) {
    if (!ex.send(r)) {
        reportFailure(ex, op, clearStatusOnError);
        return false;
    }
    return commandKnown(ex, op);
}

// Sets unanswered when the send failed although the request had been written: the analyzer may
// have switched without confirming it. The flag is false in every other case, and the pointer must
// not be null.
bool modeOnRequest(Exchange& ex, Operator& op, const Request& r, bool* unanswered) {
    *unanswered = false;
    if (!ex.send(r)) {
        *unanswered = ex.requestWritten();
        reportFailure(ex, op, false);
        return false;
    }
    // Not recognised is an answer: the analyzer did not switch.
    return commandKnown(ex, op);
}

// The result is ignored and the error code reset, so a failed switch-off does not surface later as
// someone else's error. While the exchange is busy nothing is touched, the running operation's
// error code included.
void switchOffQuietly(Exchange& ex, const Request& off) {
    if (ex.busy()) return;
    ex.send(off);
    lastError(ex) = 0;
}

void showDigitError(Exchange& ex, Operator& op) {
    lastError(ex) = ErrorCode::DigitError;
    ex.driver().errors().showLastError(op);
}

std::optional<double> typedNumber(Exchange& ex, Operator& op, const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Qt accepts "nan" and "inf" as numbers. A NaN compares false with both limits and would slip
    // through the callers' range tests, so it is refused here.
    if (ok && std::isfinite(value)) return value;
    showDigitError(ex, op);
    return std::nullopt;
}

// Base 10 is fixed, so "010" means ten and "0x10" is an error. Fractions and values beyond 32
// bits, such as 3000000000, are refused the same way.
std::optional<int32_t> typedInteger(Exchange& ex, Operator& op, const QString& text) {
    bool ok = false;
    const int32_t value = text.trimmed().toInt(&ok, 10);
    if (ok) return value;
    showDigitError(ex, op);
    return std::nullopt;
}

// Byte 2 is the high one: 9 and 196 give 2304 + 196 = 2500.
int replyValue16(const Exchange& ex) {
    return ex.reply()[2] * 256 + ex.reply()[3];
}

// Going through 16 bits restores the sign: 65036 becomes -500. A direct conversion to int would
// keep it positive.
int replySigned16(const Exchange& ex) {
    return int(int16_t(uint16_t(replyValue16(ex))));
}

uint32_t replyValue24(const Exchange& ex) {
    return (uint32_t(ex.reply()[1]) << 16) | (uint32_t(ex.reply()[2]) << 8) | ex.reply()[3];
}

// The parts start at byte 1, each padded to two digits: 12, 1, 5 gives "12.01.05".
QString versionText(const Exchange& ex) {
    const uint8_t* r = ex.reply();
    return twoDigits(r[1]) + QLatin1Char('.') + twoDigits(r[2]) + QLatin1Char('.') +
           twoDigits(r[3]);
}

// The bytes arrive as year, month, day and are printed in reverse, the day unpadded and the
// century fixed: 21, 3, 7 gives "7/03/2021".
QString manufactureDateText(const Exchange& ex) {
    const uint8_t* r = ex.reply();
    return QString::number(r[3]) + QLatin1Char('/') + twoDigits(r[2]) + QStringLiteral("/20") +
           twoDigits(r[1]);
}

std::optional<int32_t> askAndWriteSerialNumber(Exchange& ex, Operator& op, int32_t proposed) {
    using settingscommands::MaxSerialNumber;
    // One test serves both the proposed number and the typed one, so the box never proposes a
    // number that would then be refused.
    const auto inRange = [](int32_t n) { return n >= 0 && n <= MaxSerialNumber; };
    // A settings file edited by hand may hold a number the analyzer cannot
    // take; the box then proposes the first one.
    const std::optional<QString> answer =
        op.input(QStringLiteral("Запись номера анализатора."),
                 QStringLiteral("Введите номер анализатора. Рекомендуем:"),
                 QString::number(inRange(proposed) ? proposed : 0), false);
    // A dismissed box or an empty answer ends quietly; text that is not a number has its error
    // shown by typedInteger.
    if (!answer || answer->isEmpty()) return std::nullopt;
    const std::optional<int32_t> number = typedInteger(ex, op, *answer);
    if (!number) return std::nullopt;
    // Only the low 24 bits would reach the analyzer: 16777216 would be
    // written as 0 and reported as written.
    if (!inRange(*number)) {
        op.message(QString(),
                   QStringLiteral("Неверный номер анализатора! %1: допустимо от 0 до %2")
                       .arg(*number)
                       .arg(MaxSerialNumber),
                   msg::Warning, msg::Ok);
        return std::nullopt;
    }
    if (!request(ex, op, Request::writeSerialNumber(uint32_t(*number)), false)) return std::nullopt;
    return number;
}

std::optional<uint16_t> askAndSetReference(Exchange& ex, Operator& op, const QString& preset) {
    const std::optional<QString> answer =
        op.input(QStringLiteral("Установка значения опорного напряжения"),
                 QStringLiteral("Введите в мВ:"), preset, false);
    if (!answer || answer->isEmpty()) return std::nullopt;
    const std::optional<double> millivolts = typedNumber(ex, op, *answer);
    if (!millivolts) return std::nullopt;
    // The limits are tested on the typed value before it is narrowed, because converting a double
    // that does not fit into uint16_t is undefined.
    if (*millivolts < settingscommands::MinReferenceVoltage ||
        *millivolts > settingscommands::MaxReferenceVoltage) {
        op.message(QString(),
                   QStringLiteral("Неверное значение опорного! ") +
                       formatWidthDecimals(*millivolts, 8, 2),
                   msg::Warning, msg::Ok);
        return std::nullopt;
    }
    const auto n = uint16_t(roundHalfEven(*millivolts));
    if (!request(ex, op, Request::setReferenceVoltage(n), true)) return std::nullopt;
    // Shows the whole number that was sent, which can differ from the typed text when that had a
    // fraction.
    op.status(QStringLiteral("Опорное установлено ") + QString::number(n) + QStringLiteral(" мВ"));
    return n;
}

std::optional<ClockSetting> askAndSetCorrection(Exchange& ex, Operator& op, const QString& prompt,
                                                const QString& preset, double minHertz,
                                                double maxHertz) {
    const std::optional<QString> answer =
        op.input(QStringLiteral("Установка времени коррекции."), prompt, preset, false);
    if (!answer || answer->isEmpty()) return std::nullopt;
    const std::optional<double> hertz = typedNumber(ex, op, *answer);
    if (!hertz) return std::nullopt;
    // A frequency whose coefficient the analyzer cannot hold is refused like
    // one outside the range, before anything is sent.
    const std::optional<int16_t> correction = settingscommands::correctionForFrequency(*hertz);
    if (*hertz < minHertz || *hertz > maxHertz || !correction) {
        op.message(QString(),
                   QStringLiteral("Неверное значение частоты! ") +
                       formatWidthDecimals(*hertz, 8, 2),
                   msg::Warning, msg::Ok);
        return std::nullopt;
    }
    // The frequency is sent in hundredths of a hertz, so 32768.5 becomes 3276850. Both values are
    // settled before the first request.
    const ClockSetting sent{*correction, uint32_t(roundHalfEven(*hertz * 100))};
    // The correction goes first, and the frequency follows only once the correction has been
    // accepted.
    if (!request(ex, op, Request::setClockCorrection(sent.correction), true)) return std::nullopt;
    if (!request(ex, op, Request::setClockFrequency(sent.frequency), true)) return std::nullopt;
    return sent;
}

// The time comes from a callback, not a ready value, so that it is read after the pause and the
// connection and not when the operation was started.
bool setClock(Exchange& ex, Operator& op, const std::function<QDateTime()>& now) {
    op.status(QStringLiteral("Установка времени и даты."));
    pause(ex, ClockSettlePauseMs);
    // The time is taken once the analyzer answers: a search that came
    // between would leave its clock that much behind.
    if (!ex.ensureConnected()) {
        reportFailure(ex, op, true);
        return false;
    }
    // Date and time are split from a single reading; two readings around midnight could pair the
    // old date with the new time.
    const QDateTime taken = now();
    const QDate date = taken.date();
    const QTime time = taken.time();
    // The analyzer takes the year as an offset from 2000 in one byte: 2024 is sent as 24.
    const int year = date.year() > 2000 ? date.year() - 2000 : date.year();
    if (!request(ex, op,
                 Request::setClockDate(uint8_t(year), uint8_t(date.month()), uint8_t(date.day())),
                 true))
        return false;
    // Reached only after the date was accepted, so a failed date leaves the analyzer's time
    // unchanged.
    return request(
        ex, op,
        Request::setClockTime(uint8_t(time.hour()), uint8_t(time.minute()), uint8_t(time.second())),
        true);
}

} // namespace servicesteps
