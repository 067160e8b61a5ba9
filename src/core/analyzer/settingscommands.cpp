#include "analyzer/settingscommands.h"

#include "analysis/numfmt.h"
#include "analyzer/analyzerops.h"
#include "operator.h"
#include "protocol/commands.h"
#include "protocol/errorcodes.h"
#include "protocol/exchange.h"
#include "state/accesscode.h"
#include "state/settings.h"

#include <cmath>
#include <limits>

using namespace analyzerops;

namespace settingscommands {

namespace {

constexpr int ClockSettlePauseMs = 1000;
constexpr double ClockNominalHertz = 32768;
constexpr double SecondsPerDay = 86400;

const QString& blankStatus() {
    static const QString blank = QStringLiteral(" ");
    return blank;
}

// Shows the failed request's error; the reading commands also clear the
// status line (a cancel has already said so there and keeps its text).
void reportFailure(Exchange& ex, Operator& op, bool clearStatus) {
    const bool cancelled = ex.cancelled();
    ex.driver().errors().showLastError(op);
    if (clearStatus && !cancelled) op.status(blankStatus());
}

// One request that must be answered and recognised; a failure is shown at
// once and ends the command.
bool request(Exchange& ex, Operator& op, const Request& r, bool clearStatusOnError) {
    if (!send(ex, r)) {
        reportFailure(ex, op, clearStatusOnError);
        return false;
    }
    return commandKnown(ex, op);
}

int replyValue16(const Exchange& ex) {
    return ex.reply()[2] * 256 + ex.reply()[3];
}

int replySigned16(const Exchange& ex) {
    return int(int16_t(uint16_t(replyValue16(ex))));
}

uint32_t replyValue24(const Exchange& ex) {
    return (uint32_t(ex.reply()[1]) << 16) | (uint32_t(ex.reply()[2]) << 8) | ex.reply()[3];
}

// "%w.pf": the value right-aligned in w characters with p decimals.
QString fixed(double value, int width, int decimals) {
    return QString::asprintf("%*.*f", width, decimals, value);
}

// A typed number with a point as its decimal separator. A text that is not
// one is an input error shown at once: the command ends there and leaves no
// code behind for the next one.
void showDigitError(Exchange& ex, Operator& op) {
    lastError(ex) = ErrorCode::DigitError;
    ex.driver().errors().showLastError(op);
}

std::optional<double> typedNumber(Exchange& ex, Operator& op, const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(value)) return value;
    showDigitError(ex, op);
    return std::nullopt;
}

QString switchSubject(FirmwareSwitch which) {
    return which == FirmwareSwitch::VirtualRate
               ? QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе ")
               : QStringLiteral("Индикация параметров часовой микросхемы в анализаторе  ");
}

QString switchState(FirmwareSwitch which, bool on) {
    if (which == FirmwareSwitch::VirtualRate)
        return on ? QStringLiteral("установлен") : QStringLiteral("отменен");
    return on ? QStringLiteral("установлена") : QStringLiteral("отменена");
}

} // namespace

std::optional<int16_t> correctionForFrequency(double hertz) {
    if (!std::isfinite(hertz)) return std::nullopt;
    const double ms =
        roundHalfEven(1000 * (hertz - ClockNominalHertz) / ClockNominalHertz * SecondsPerDay);
    if (ms < std::numeric_limits<int16_t>::min() || ms > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return int16_t(ms);
}

void readSerialNumber(Exchange& ex, Operator& op) {
    if (ex.busy()) return;
    Exchange::BusyGuard busy(ex);
    if (!request(ex, op, Request::readSerialNumber(), false)) return;
    const QString serial = QString::number(replyValue24(ex));

    QString date;
    bool dateFailed = false;
    if (send(ex, Request::manufactureDate())) {
        if (!commandKnown(ex, op)) return;
        const uint8_t* r = ex.reply();
        date = QStringLiteral(" | ") + QString::number(r[3]) + QLatin1Char('/') +
               QStringLiteral("%1").arg(r[2], 2, 10, QLatin1Char('0')) + QStringLiteral("/20") +
               QStringLiteral("%1").arg(r[1], 2, 10, QLatin1Char('0'));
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
    const std::optional<QString> answer =
        op.input(QStringLiteral("Запись номера анализатора."),
                 QStringLiteral("Введите номер анализатора. Рекомендуем:"),
                 QString::number(nextSerialNumber), false);
    if (!answer || answer->isEmpty()) return false;
    bool ok = false;
    const int32_t number = answer->trimmed().toInt(&ok, 10);
    if (!ok) {
        showDigitError(ex, op);
        return false;
    }
    if (!request(ex, op, Request::writeSerialNumber(uint32_t(number)), false)) return false;
    op.status(QStringLiteral("Серийный номер анализатора записан ") + QString::number(number));
    nextSerialNumber = int32_t(uint32_t(number) + 1u); // wraps instead of overflowing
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
    const std::optional<QString> answer =
        op.input(QStringLiteral("Установка значения опорного напряжения"),
                 QStringLiteral("Введите в мВ:"), QString(), false);
    if (!answer || answer->isEmpty()) return false;
    const std::optional<double> millivolts = typedNumber(ex, op, *answer);
    if (!millivolts) return false;
    if (*millivolts < MinReferenceVoltage || *millivolts > MaxReferenceVoltage) {
        op.message(QString(),
                   QStringLiteral("Неверное значение опорного! ") + fixed(*millivolts, 8, 2),
                   msg::Warning, msg::Ok);
        return false;
    }
    const auto n = uint16_t(roundHalfEven(*millivolts));
    if (!request(ex, op, Request::setReferenceVoltage(n), true)) return false;
    op.status(QStringLiteral("Опорное установлено ") + QString::number(n) + QStringLiteral(" мВ"));
    return true;
}

void readClockCorrection(Exchange& ex, Operator& op) {
    if (ex.busy()) return;
    Exchange::BusyGuard busy(ex);
    if (!request(ex, op, Request::clockFrequency(), true)) return;
    const double hertz = replyValue24(ex) / 100.0;
    if (!request(ex, op, Request::clockCorrection(), true)) return;
    // Negated as an integer: a zero coefficient reads 0.000, never -0.000.
    const double seconds = -replySigned16(ex) / 1000.0;
    op.status(fixed(seconds, 6, 3) + QStringLiteral(" сек/сутки  (") + fixed(hertz, 7, 2) +
              QStringLiteral(" Гц)"));
}

bool setClockCorrection(Exchange& ex, Operator& op) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    const std::optional<QString> answer =
        op.input(QStringLiteral("Установка времени коррекции."),
                 QStringLiteral("Введите частоту генератора часовой микросхемы в герцах:"),
                 QString(), false);
    if (!answer || answer->isEmpty()) return false;
    const std::optional<double> hertz = typedNumber(ex, op, *answer);
    if (!hertz) return false;
    // A frequency whose coefficient the analyzer cannot hold is refused like
    // one outside the range, before anything is sent.
    const std::optional<int16_t> correction = correctionForFrequency(*hertz);
    if (*hertz < MinClockFrequency || *hertz > MaxClockFrequency || !correction) {
        op.message(QString(), QStringLiteral("Неверное значение частоты! ") + fixed(*hertz, 8, 2),
                   msg::Warning, msg::Ok);
        return false;
    }
    const auto frequency = uint32_t(roundHalfEven(*hertz * 100));
    if (!request(ex, op, Request::setClockCorrection(*correction), true)) return false;
    if (!request(ex, op, Request::setClockFrequency(frequency), true)) return false;
    op.status(QStringLiteral("Время коррекции установлено ") +
              fixed(-int(*correction) / 1000.0, 6, 3) + QStringLiteral(" сек") +
              QStringLiteral("  [") + fixed(frequency / 100.0, 7, 2) + QStringLiteral(" Гц]"));
    return true;
}

bool setClockDateTime(Exchange& ex, Operator& op, const std::function<QDateTime()>& now) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    op.status(QStringLiteral("Установка времени и даты."));
    pause(ex, ClockSettlePauseMs);
    const QDateTime taken = now();
    const QDate date = taken.date();
    const QTime time = taken.time();
    const int year = date.year() > 2000 ? date.year() - 2000 : date.year();
    if (!request(ex, op,
                 Request::setClockDate(uint8_t(year), uint8_t(date.month()), uint8_t(date.day())),
                 true))
        return false;
    if (!request(ex, op,
                 Request::setClockTime(uint8_t(time.hour()), uint8_t(time.minute()),
                                       uint8_t(time.second())),
                 true))
        return false;
    pause(ex, ClockSettlePauseMs);
    op.status(QStringLiteral("Время и дата установлены."));
    return true;
}

bool setFirmwareSwitch(Exchange& ex, Operator& op, FirmwareSwitch which, bool on) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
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
    const QString text = switchSubject(which) + switchState(which, ex.reply()[3] != 0);
    op.status(text);
    op.message(QString(), text, msg::Information, msg::Ok);
}

bool enterAccessCode(Operator& op, const Settings& settings, bool& accessGranted) {
    const std::optional<QString> answer =
        op.input(QStringLiteral("Ввод пароля"),
                 QStringLiteral("Пароль для входа в режим программирования"), QString(), true);
    if (!answer || !accesscode::matches(*answer, settings.accessCodeHash)) return false;
    accessGranted = true;
    return true;
}

} // namespace settingscommands
