// SPDX-License-Identifier: MIT
#include "analyzer/settingscommands.h"

#include "analysis/numfmt.h"
#include "analyzer/analyzerops.h"
#include "analyzer/servicesteps.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"
#include "state/accesscode.h"
#include "state/settings.h"

#include <cmath>
#include <limits>

using namespace analyzerops;
using namespace servicesteps;

namespace settingscommands {

namespace {

// Waited in setClockDateTime between a successful setClock and the closing status text.
constexpr int ClockSettlePauseMs = 1000;
constexpr double ClockNominalHertz = 32768;
constexpr double SecondsPerDay = 86400;

// Both texts end in spaces because checkFirmwareSwitch appends the result of switchState directly.
QString switchSubject(FirmwareSwitch which) {
    return which == FirmwareSwitch::VirtualRate
               ? QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе ")
               : QStringLiteral("Индикация параметров часовой микросхемы в анализаторе  ");
}

// The masculine forms agree with "Расчет" and the feminine ones with "Индикация" in switchSubject.
// No branch returns an empty string, which setFirmwareSwitch relies on when it capitalises the
// first letter.
QString switchState(FirmwareSwitch which, bool on) {
    if (which == FirmwareSwitch::VirtualRate)
        return on ? QStringLiteral("установлен") : QStringLiteral("отменен");
    return on ? QStringLiteral("установлена") : QStringLiteral("отменена");
}

} // namespace

std::optional<int16_t> correctionForFrequency(double hertz) {
    // NaN compares false with both limits below, so the range check alone would let it through to
    // the cast.
    if (!std::isfinite(hertz)) return std::nullopt;
    // The relative deviation in thousandths times the seconds in a day gives ms per day: 32769 Hz
    // gives 1000 * 1 / 32768 * 86400 = 2636.72, rounded to 2637. A clock that runs fast gets a
    // positive coefficient.
    const double ms =
        roundHalfEven(1000 * (hertz - ClockNominalHertz) / ClockNominalHertz * SecondsPerDay);
    // Checked while still a double, since casting a value outside int16_t is undefined.
    // MinClockFrequency..MaxClockFrequency is wider than what fits: 32750 Hz would need about
    // -47461.
    if (ms < std::numeric_limits<int16_t>::min() || ms > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return int16_t(ms);
}

int32_t serialNumberAfter(int32_t written) {
    // 512 gives 513, while 16777215 and any negative number give 0. The bound is tested before
    // adding, so the sum cannot overflow.
    return written >= 0 && written < MaxSerialNumber ? written + 1 : 0;
}

void readSerialNumber(Exchange& ex, Operator& op) {
    if (ex.busy()) return;
    Exchange::BusyGuard busy(ex);
    if (!request(ex, op, Request::readSerialNumber(), false)) return;
    // Taken out of the reply before the date request goes out, because both answers are read from
    // the same exchange.
    const QString serial = QString::number(replyValue24(ex));

    QString date;
    bool dateFailed = false;
    // Sent directly instead of through request(), which would show a failure at once; here the
    // error has to wait until the serial number is in the status line.
    if (ex.send(Request::manufactureDate())) {
        if (!commandKnown(ex, op)) return;
        date = QStringLiteral(" | ") + manufactureDateText(ex);
    } else {
        dateFailed = true;
    }
    op.status(QStringLiteral("Серийный номер анализатора ") + serial + date);
    // The number stands; why the date is missing is said now, not by
    // whatever command comes next.
    if (dateFailed) ex.driver().errors().showLastError(op);
}

bool writeSerialNumber(Exchange& ex, Operator& op, int32_t& nextSerialNumber) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    const std::optional<int32_t> number = askAndWriteSerialNumber(ex, op, nextSerialNumber);
    // A cancel, a refused number or a failed request leaves nextSerialNumber alone, so the same
    // number is proposed again.
    if (!number) return false;
    op.status(QStringLiteral("Серийный номер анализатора записан ") + QString::number(*number));
    nextSerialNumber = serialNumberAfter(*number);
    return true;
}

void readReferenceVoltage(Exchange& ex, Operator& op) {
    if (ex.busy()) return;
    Exchange::BusyGuard busy(ex);
    if (!request(ex, op, Request::referenceVoltage(), true)) return;
    op.status(QStringLiteral("Опорное напряжение АЦП = ") + QString::number(replyValue16(ex)) +
              QStringLiteral(" мВ"));
}

bool setReferenceVoltage(Exchange& ex, Operator& op) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    return askAndSetReference(ex, op, QString()).has_value();
}

void readClockCorrection(Exchange& ex, Operator& op) {
    if (ex.busy()) return;
    Exchange::BusyGuard busy(ex);
    if (!request(ex, op, Request::clockFrequency(), true)) return;
    // The reply carries hertz x 100, so 3276900 is 32769.00 Hz. It is converted before the next
    // request brings a new reply.
    const double hertz = replyValue24(ex) / 100.0;
    if (!request(ex, op, Request::clockCorrection(), true)) return;
    // Negated as an integer: a zero coefficient reads 0.000, never -0.000.
    const double seconds = -replySigned16(ex) / 1000.0;
    op.status(formatWidthDecimals(seconds, 6, 3) + QStringLiteral(" сек/сутки  (") +
              formatWidthDecimals(hertz, 7, 2) + QStringLiteral(" Гц)"));
}

bool setClockCorrection(Exchange& ex, Operator& op) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    // The limits passed here are only the first test; the coefficient must also fit in 16 bits.
    const std::optional<ClockSetting> sent = askAndSetCorrection(
        ex, op, QStringLiteral("Введите частоту генератора часовой микросхемы в герцах:"),
        QString(), MinClockFrequency, MaxClockFrequency);
    if (!sent) return false;
    // Shown with the sign reversed, as in readClockCorrection: a coefficient of 2637 reads -2.637
    // seconds. Widening to int first lets -32768 be negated too.
    op.status(QStringLiteral("Время коррекции установлено ") +
              formatWidthDecimals(-int(sent->correction) / 1000.0, 6, 3) + QStringLiteral(" сек") +
              QStringLiteral("  [") + formatWidthDecimals(sent->frequency / 100.0, 7, 2) +
              QStringLiteral(" Гц]"));
    return true;
}

bool setClockDateTime(Exchange& ex, Operator& op, const std::function<QDateTime()>& now) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    if (!setClock(ex, op, now)) return false;
    // The busy guard is still held during this pause, so no other command can start before the
    // final text appears.
    pause(ex, ClockSettlePauseMs);
    op.status(QStringLiteral("Время и дата установлены."));
    return true;
}

bool setFirmwareSwitch(Exchange& ex, Operator& op, FirmwareSwitch which, bool on) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    // Anything other than VirtualRate is treated as ClockDisplay, here as in checkFirmwareSwitch
    // and the text helpers; a third switch needs its own case in each of them.
    const Request r = which == FirmwareSwitch::VirtualRate ? Request::setVirtualRate(on)
                                                           : Request::setClockDisplay(on);
    if (!request(ex, op, r, false)) return false;
    // The status line says the new state in the switch's own gender.
    QString done = switchState(which, on);
    done[0] = done[0].toUpper();
    op.status(done);
    return true;
}

void checkFirmwareSwitch(Exchange& ex, Operator& op, FirmwareSwitch which) {
    if (ex.busy()) return;
    Exchange::BusyGuard busy(ex);
    const Request r =
        which == FirmwareSwitch::VirtualRate ? Request::virtualRate() : Request::clockDisplay();
    if (!request(ex, op, r, false)) return;
    // Any nonzero value in reply byte 3 counts as switched on.
    const QString text = switchSubject(which) + switchState(which, ex.reply()[3] != 0);
    op.status(text);
    op.message(QString(), text, msg::Information, msg::Ok);
}

bool enterAccessCode(Operator& op, const Settings& settings, bool& accessGranted) {
    const std::optional<QString> answer =
        op.input(QStringLiteral("Ввод пароля"),
                 QStringLiteral("Пароль для входа в режим программирования"), QString(), true);
    // A cancelled dialog gives no answer and is tested first, so the optional is never
    // dereferenced empty. On failure accessGranted keeps its value, so access granted earlier
    // remains.
    if (!answer || !accesscode::matches(*answer, settings.accessCodeHash)) return false;
    accessGranted = true;
    return true;
}

} // namespace settingscommands
