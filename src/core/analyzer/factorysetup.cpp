// SPDX-License-Identifier: MIT
#include "analyzer/factorysetup.h"

#include "analyzer/analyzerops.h"
#include "analyzer/servicesteps.h"
#include "analyzer/settingscommands.h"
#include "operator.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"

#include <array>

using namespace analyzerops;
using namespace servicesteps;

namespace factorysetup {

namespace {

// Takes an analyzer through its initial setup: writes the signature, the identifying and
// calibration values, the display switches, the clock and the chip type, then reads the
// calibration values back. The run function drives the steps in a fixed order, and the first one
// that returns false ends the sequence. Two records grow along the way: Written keeps the numbers
// for the final comparison, while a list of texts tells the user what had been written if the
// sequence stops. The view is ticked after each step that follows the signature, and a stop
// request is looked at only then.
constexpr int StepPauseMs = 1000;

// Indexed by the number of the Step, so the order must follow that enum. Too many captions do not
// compile, but too few do, and leave null pointers at the end.
constexpr std::array<const char*, StepCount> StepCaptions = {
    "Серийный номер анализатора", "Дата изготовления",
    "Опорное напряжение",         "Постоянная времени коррекции",
    "Виртуализация расчета СК",   "Индикация частоты и времени коррекции",
    "Установка времени и даты",   "FM24 or AT24 ",
};

constexpr char Authorship[] = "Corrodat: corrosion monitoring system";
// sizeof counts the closing zero as well, hence the - 1.
static_assert(sizeof(Authorship) - 1 == 37, "the memory layout keeps 37 characters here");

// Ends the view however the sequence ends.
class ViewSession {
public:
    ViewSession(SetupView& view, bool withMemoryChip) : view_(view) { view_.begin(withMemoryChip); }
    // Runs on every return after the session is made, so no early exit has to end the view itself.
    ~ViewSession() { view_.end(); }
    ViewSession(const ViewSession&) = delete;
    ViewSession& operator=(const ViewSession&) = delete;

private:
    SetupView& view_;
};

// What the sequence wrote, for the comparison at its end.
struct Written {
    // Each field is filled by its own step, and all four must be set before compare runs.
    int32_t serial = 0;
    uint16_t reference = 0;
    // 32768 Hz is held as 3276800, the form in which compare expects it back.
    uint32_t frequency = 0;  // hertz x 100
    // Kept as raw bits so that it compares directly with the 16-bit reply; a coefficient of -5
    // would be held as 65531.
    uint16_t correction = 0; // the coefficient's 16 bits
};

// The name of a chip type in what the sequence says it wrote.
QString chipName(uint8_t chip) {
    return chip == MemoryChip::Fm24256 ? QStringLiteral("FM24256") : QStringLiteral("AT24256");
}

// Also serves as the key by which setMemoryChip finds and removes the earlier entry, so the same
// chip must give the same text each time.
QString chipWritten(uint8_t chip) {
    return QStringLiteral("тип ПЗУ ") + chipName(chip);
}

// The signature from 32000 on, one byte a request, and a zero after it.
// The chip type it sets first and the signature, whole or in part, go to
// `written`.
bool writeSignature(Exchange& ex, Operator& op, bool newCommands, QStringList& written) {
    op.status(QStringLiteral("Запись подписи в память анализатора."));
    QString version;
    if (newCommands) {
        // The memory is written as the EEPROM's until the chip step says
        // which chip the analyzer has.
        if (!request(ex, op, Request::setMemoryChip(MemoryChip::At24256), false)) return false;
        // Noted before the version is asked for, so a failure there still reports the chip type as
        // written.
        written << chipWritten(MemoryChip::At24256);
        if (!request(ex, op, Request::version(), false)) return false;
        version = versionText(ex);
    }
    // The zero becomes part of the array, so the loop sends it like any other byte: without a
    // version, 37 characters take 38 requests.
    const QByteArray text = signature(version) + '\0';
    for (int i = 0; i < text.size(); ++i) {
        if (!request(ex, op, Request::writeByte(SignatureAddress + i, uint8_t(text[i])), false)) {
            // A failure on the first byte adds no entry, as no part of the signature was accepted.
            if (i > 0) written << QStringLiteral("часть подписи");
            return false;
        }
    }
    written << QStringLiteral("подпись");
    return true;
}

// Ticks the step and gives its tick a moment on the screen; false when the
// user has asked meanwhile to stop.
bool done(Exchange& ex, SetupView& view, Step step) {
    // The stop request is read after the pause, so one made during it counts. The step just ticked
    // is not undone; the caller has already put it in the list of written values.
    view.tick(step);
    pause(ex, StepPauseMs);
    return !view.stopRequested();
}

bool setManufactureDate(Exchange& ex, Operator& op, const QDate& today) {
    op.status(QStringLiteral("Установка даты изготовления."));
    // The year has to fit one byte, so it is counted from 2000: 2024 is sent as 24.
    const int year = today.year() > 2000 ? today.year() - 2000 : today.year();
    if (!request(ex, op,
                 Request::setManufactureDate(uint8_t(year), uint8_t(today.month()),
                                             uint8_t(today.day())),
                 true))
        return false;
    op.status(QStringLiteral("Дата изготовления установлена."));
    return true;
}

bool setReference(Exchange& ex, Operator& op, Written& written) {
    // Without a value the step fails and leaves written as it was; otherwise the value actually
    // sent is kept, so that compare can look for it later.
    const std::optional<uint16_t> sent = askAndSetReference(ex, op, QStringLiteral("5000"));
    if (!sent) return false;
    written.reference = *sent;
    return true;
}

bool setCorrection(Exchange& ex, Operator& op, Written& written) {
    const std::optional<ClockSetting> sent =
        askAndSetCorrection(ex, op, QStringLiteral("Введите частоту генератора DS1306 в герцах:"),
                            QStringLiteral("32768"), MinClockFrequency, MaxClockFrequency);
    if (!sent) return false;
    written.frequency = sent->frequency;
    written.correction = uint16_t(sent->correction);
    op.status(QStringLiteral("Время коррекции установлено ") + QString::number(written.correction) +
              QStringLiteral(" мс") + QStringLiteral("  ") + QString::number(written.frequency));
    return true;
}

// The done text appears only after the request succeeded; on failure the status line is left to
// the caller.
bool setSwitch(Exchange& ex, Operator& op, const Request& r, const QString& doneText) {
    if (!request(ex, op, r, false)) return false;
    op.status(doneText);
    return true;
}

// The chip the user names; a cancelled question writes nothing.
bool setMemoryChip(Exchange& ex, Operator& op, SetupView& view, QStringList& written) {
    op.status(QStringLiteral("Установка типа ПЗУ анализатора."));
    const std::optional<uint8_t> chip = view.chooseMemoryChip();
    // For run this is a stop like any other: the signature's chip type remains set and remains in
    // the list.
    if (!chip) return false;
    if (!request(ex, op, Request::setMemoryChip(*chip), false)) return false;
    // The type set before the signature is replaced by this one.
    written.removeAll(chipWritten(MemoryChip::At24256));
    written << chipWritten(*chip);
    op.status(QStringLiteral("Тип ПЗУ анализатора установлен."));
    return true;
}

// Reads the calibration values back; the first difference is said and
// ends the sequence.
bool compare(Exchange& ex, Operator& op, const Written& written) {
    op.status(QStringLiteral("Проверка записанных значений."));
    // Returns false so that a mismatch can be shown and returned in one statement.
    const auto differs = [&op](const char* text) {
        op.message(QString(), QString::fromUtf8(text), msg::Error, msg::Ok);
        return false;
    };
    if (!request(ex, op, Request::readSerialNumber(), false)) return false;
    if (replyValue24(ex) != uint32_t(written.serial)) return differs("Ошибка серийного номера!");
    if (!request(ex, op, Request::referenceVoltage(), true)) return false;
    if (replyValue16(ex) != written.reference) return differs("Ошибка опорного напряжения!");
    if (!request(ex, op, Request::clockFrequency(), true)) return false;
    if (replyValue24(ex) != written.frequency) return differs("Ошибка частоты!");
    if (!request(ex, op, Request::clockCorrection(), true)) return false;
    if (replyValue16(ex) != written.correction) return differs("Ошибка константы коррекции!");
    return true;
}

} // namespace

QString stepCaption(Step step) {
    const int i = int(step);
    // A Step made from a number outside the table gets an empty caption instead of reading past
    // the array.
    if (i < 0 || i >= StepCount) return QString();
    return QString::fromUtf8(StepCaptions[size_t(i)]);
}

QByteArray authorshipLine() {
    return QByteArray(Authorship);
}

// Without a version only the authorship line is left. With one, the text is 32 characters of
// introduction, the version, 6 spaces and the 37 characters: "1.2" gives 78 bytes. The closing
// zero is not included; writeSignature adds it.
QByteArray signature(const QString& version) {
    if (version.isEmpty()) return authorshipLine();
    return QByteArrayLiteral("Version of software of Corrodat ") + version.toLatin1() +
           QByteArray(6, ' ') + authorshipLine();
}

// Lists the entries in the order they were added; an empty list gets a sentence of its own.
QString stoppedText(const QStringList& written) {
    const QString stopped = QStringLiteral("Установка выходных данных прервана");
    if (written.isEmpty()) return stopped + QStringLiteral(", ничего не записано.");
    return stopped + QStringLiteral(". Записано: ") + written.join(QStringLiteral(", ")) +
           QLatin1Char('.');
}

// Returns true only when every step and the comparison succeeded. A busy exchange is refused
// without a message, before the view is touched.
bool run(Exchange& ex, Operator& op, SetupView& view, int32_t& nextSerialNumber,
         const std::function<QDateTime()>& now) {
    if (ex.busy()) return false;
    // Held until the return, so the exchange counts as busy during the questions and pauses too.
    Exchange::BusyGuard busy(ex);

    const bool newCommands = ex.supportsNewCommands();
    // A false answer can also come from a failed request. The error code is checked before the
    // first write, so that a failure is not taken for an analyzer with the old command set.
    if (lastError(ex) != 0) {
        reportFailure(ex, op, false);
        return false;
    }
    // Each value, once the analyzer took it; a sequence that stops early
    // says in the status line that it stopped, and what it had written.
    QStringList writtenSoFar;
    // Captures the list by reference, so the text shows what it holds at the moment of the stop.
    const auto stopped = [&] {
        op.status(stoppedText(writtenSoFar));
        return false;
    };
    if (!writeSignature(ex, op, newCommands, writtenSoFar)) return stopped();
    // Up while the serial number is asked for, which comes next.
    op.status(QStringLiteral("Подпись записана в память анализатора."));

    // Made only after the signature is written: a stop before this point neither begins nor ends
    // the view. The flag matches the condition of the chip step near the end.
    ViewSession session(view, newCommands);
    Written written;
    const std::optional<int32_t> serial = askAndWriteSerialNumber(ex, op, nextSerialNumber);
    if (!serial) return stopped();
    written.serial = *serial;
    // Each value joins the list before done is called, so a stop requested during the pause still
    // reports it.
    writtenSoFar << QStringLiteral("серийный номер ") + QString::number(*serial);
    op.status(QStringLiteral("Серийный номер анализатора записан ") + QString::number(*serial));
    if (!done(ex, view, Step::SerialNumber)) return stopped();

    if (!setManufactureDate(ex, op, now().date())) return stopped();
    writtenSoFar << QStringLiteral("дата изготовления");
    if (!done(ex, view, Step::ManufactureDate)) return stopped();
    if (!setReference(ex, op, written)) return stopped();
    writtenSoFar << QStringLiteral("опорное ") + QString::number(written.reference) +
                        QStringLiteral(" мВ");
    if (!done(ex, view, Step::ReferenceVoltage)) return stopped();
    if (!setCorrection(ex, op, written)) return stopped();
    writtenSoFar << QStringLiteral("время коррекции");
    if (!done(ex, view, Step::ClockCorrection)) return stopped();
    op.status(QStringLiteral("Отмена режима виртуализации."));
    if (!setSwitch(ex, op, Request::setVirtualRate(false),
                   QStringLiteral("Режим виртуализации отменен")))
        return stopped();
    writtenSoFar << QStringLiteral("отмена виртуализации");
    if (!done(ex, view, Step::VirtualRate)) return stopped();
    op.status(QStringLiteral("Установка индикации параметров."));
    if (!setSwitch(ex, op, Request::setClockDisplay(true),
                   QStringLiteral("Индикация параметров установлена")))
        return stopped();
    writtenSoFar << QStringLiteral("индикация параметров");
    if (!done(ex, view, Step::ClockDisplay)) return stopped();
    // Gets the function, not a time taken earlier: the questions before this step can take
    // minutes, and the clock would be set late by that much.
    if (!setClock(ex, op, now)) return stopped();
    writtenSoFar << QStringLiteral("время и дата");
    op.status(QStringLiteral("Время и дата установлены."));
    if (!done(ex, view, Step::ClockDateTime)) return stopped();
    // Comes after all the other writes, because the signature was written under the AT24256 type.
    // With the old command set the step is left out and its caption is never ticked.
    if (newCommands) {
        if (!setMemoryChip(ex, op, view, writtenSoFar)) return stopped();
        if (!done(ex, view, Step::MemoryChip)) return stopped();
    }

    // A mismatch ends as a stop although all values are written, so the status line then lists the
    // whole sequence.
    if (!compare(ex, op, written)) return stopped();
    const QString finished = QStringLiteral("Установка выходных данных завершена.");
    op.status(finished);
    op.message(QString(), finished, msg::Information, msg::Ok);
    // Moved on only after a verified setup; a sequence stopped earlier does not reach this line.
    nextSerialNumber = settingscommands::serialNumberAfter(*serial);
    return true;
}

} // namespace factorysetup
