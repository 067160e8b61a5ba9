// SPDX-License-Identifier: MIT
#include "programming/indicatorprogramming.h"

#include "analyzer/analyzerops.h"
#include "analyzer/servicesteps.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"
#include "state/accesscode.h"
#include "state/settings.h"

using namespace analyzerops;

namespace indicatorprogramming {

namespace {

constexpr int ElementFieldError = 206;
// indicatorPresent() looks for this value in reply byte 3; any other value counts as no indicator.
constexpr int ConnectedMark = 255;

// Image layout (as an analyzer page).
constexpr int NumberAt = 48;
constexpr int CountAt = 51;
constexpr int ThicknessAt = 52;
constexpr int ReleaseAt = 54;
constexpr int FirstThicknessAt = 57;
// Two bytes like both thicknesses, so the last field ends at byte 60. buildImage() leaves bytes
// 30..47 and 61..63 at zero.
constexpr int StepAt = 59;

QString connectedText() {
    return QStringLiteral("Индикатор подключен.");
}
QString notConnectedText() {
    return QStringLiteral("Индикатор не подключен.");
}

void warn(Operator& op, const QString& text) {
    op.message(QString(), text, msg::Warning, msg::Ok);
}

// A typed integer of the window's number fields: a decimal integer with
// spaces around it allowed; nullopt for anything else.
std::optional<qint64> typedInteger(const QString& text) {
    bool ok = false;
    // A sign is accepted, so "-5" parses; the callers' range checks turn it away.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<int> inRange(const QString& text, int low, int high) {
    const std::optional<qint64> v = typedInteger(text);
    // Both bounds are allowed values. The comparison is made in 64 bits, so a huge typed number
    // cannot wrap into the range when it becomes an int.
    if (!v || *v < low || *v > high) return std::nullopt;
    return int(*v);
}

// An element-window field: decimal digits only, and a value one byte holds.
std::optional<uint8_t> elementField(const QString& text) {
    // Without this test an empty field would skip the loop and count as 0.
    if (text.isEmpty()) return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Tested after each digit, so the value never grows past 2559 (255 x 10 + 9) however long
        // the text is. Leading zeros pass: "007" gives 7.
        if (value > 255) return std::nullopt;
    }
    return uint8_t(value);
}

// Year, month, day of a row at `at`; false (error 206 shown) for a bad field.
bool storeDate(ErrorState& errors, Operator& op, const DateFields& row, Image& image, int at) {
    const std::optional<uint8_t> year = elementField(row.year);
    // Each field is parsed only if the one before it was good, so a missing day stands for a
    // failure of any of the three and the error is shown once.
    const std::optional<uint8_t> month = year ? elementField(row.month) : std::nullopt;
    const std::optional<uint8_t> day = month ? elementField(row.day) : std::nullopt;
    if (!day) {
        errors.lastError = ElementFieldError;
        errors.showLastError(op);
        return false;
    }
    // The image holds year, month, day, while DateFields lists the day first. Nothing is stored
    // until all three have parsed.
    image[size_t(at)] = *year;
    image[size_t(at + 1)] = *month;
    image[size_t(at + 2)] = *day;
    return true;
}

// High byte first: 300 is 0x012C and is stored as 0x01, 0x2C.
void store16(Image& image, int at, int value) {
    image[size_t(at)] = uint8_t((value >> 8) & 0xFF);
    image[size_t(at + 1)] = uint8_t(value & 0xFF);
}

// One request of the run: an exchange failure or a command the analyzer
// does not know is said, and the run stops.
bool ask(Exchange& ex, Operator& op, const Request& r) {
    return servicesteps::request(ex, op, r, false);
}

// The connection test's request; nullopt after a failure (said).
std::optional<bool> indicatorPresent(Exchange& ex, Operator& op) {
    if (!ask(ex, op, Request::indicatorPresent())) return std::nullopt;
    return ex.reply()[3] == ConnectedMark;
}

bool showDevice(Exchange& ex, Operator& op, ProgrammingView& view) {
    if (!ask(ex, op, Request::indicatorChip())) return false;
    view.setDevice(deviceText(ex.reply()[2], ex.reply()[3]));
    return true;
}

} // namespace

Access askAccess(Operator& op, const Settings& settings) {
    const std::optional<QString> code =
        op.input(QStringLiteral("Ввод пароля"),
                 QStringLiteral("Пароль для входа в режим программирования:"), QString(), true);
    if (!code) return Access::Denied;
    using accesscode::Kind;
    // The programming code is tried first, so a code that matched both records would give normal
    // access.
    if (accesscode::matches(*code, accesscode::storedRecord(settings, Kind::Programming),
                            Kind::Programming))
        return Access::Normal;
    if (accesscode::matches(*code, accesscode::storedRecord(settings, Kind::Extended),
                            Kind::Extended))
        return Access::Extended;
    return Access::Denied;
}

QString countWarning() {
    return QStringLiteral("Не введено или неверное количество ИЭ ДЗМ");
}
QString thicknessWarning() {
    return QStringLiteral("Не введена или неверная толщина ИЭ ДЗМ");
}
QString numberWarning() {
    return QStringLiteral("Не введен или неверный номер ДЗМ");
}
QString firstThicknessWarning() {
    return QStringLiteral("Не введен или неверный шаг толщины ИЭ ДЗМ");
}

// Count, thickness and number are checked before any byte is laid out; the dates and the first
// thickness are checked while the image is being filled. The image is local until the end, so a
// late refusal hands no half-built image to the caller.
std::optional<Image> buildImage(ErrorState& errors, Operator& op, const ProgrammingFields& fields,
                                const ElementDates* elements, const QDate& today) {
    const std::optional<int> count = inRange(fields.count, MinElementCount, MaxElementCount);
    if (!count) {
        warn(op, countWarning());
        return std::nullopt;
    }
    const std::optional<int> thickness = inRange(fields.thickness, MinThickness, MaxThickness);
    if (!thickness) {
        warn(op, thicknessWarning());
        return std::nullopt;
    }
    // Only numbers an indicator can carry: the image has 24 bits for it, and
    // a page with number 0 is an empty page to every reader.
    const std::optional<qint64> number = typedInteger(fields.number);
    if (!number || *number < qint64(MinIndicatorNumber) || *number > qint64(MaxIndicatorNumber)) {
        warn(op, numberWarning());
        return std::nullopt;
    }

    // Zero-filled, because normal mode writes no element dates and a non-monolith image writes
    // neither the first thickness nor the step.
    Image image{};
    if (elements) {
        // Three bytes a row: row 0 fills bytes 0..2 and row 9 fills 27..29.
        for (int r = 0; r < ElementDateRows; ++r)
            if (!storeDate(errors, op, elements->dates[size_t(r)], image, 3 * r))
                return std::nullopt;
    }
    // 24 bits, high byte first: number 100000 is 0x0186A0 and is stored as 01 86 A0.
    image[NumberAt] = uint8_t((*number >> 16) & 0xFF);
    image[NumberAt + 1] = uint8_t((*number >> 8) & 0xFF);
    image[NumberAt + 2] = uint8_t(*number & 0xFF);
    image[CountAt] = uint8_t(*count);
    store16(image, ThicknessAt, *thickness);
    if (elements) {
        if (!storeDate(errors, op, elements->release, image, ReleaseAt)) return std::nullopt;
    } else {
        // The year is stored as an offset from 2000, so 2024 becomes 24. In element mode the year
        // goes in just as typed.
        image[ReleaseAt] = uint8_t((today.year() - 2000) & 0xFF);
        image[ReleaseAt + 1] = uint8_t(today.month());
        image[ReleaseAt + 2] = uint8_t(today.day());
    }
    if (fields.monolith) {
        // Checked only here because the field has no use without monolith; its warning thus comes
        // after any date error.
        const std::optional<int> first = inRange(fields.firstThickness, MinThickness, MaxThickness);
        if (!first) {
            warn(op, firstThicknessWarning());
            return std::nullopt;
        }
        store16(image, FirstThicknessAt, *first);
        // The step is the ordinary thickness, stored a second time. With the default fields, 200
        // and 100, bytes 57..60 become 00 C8 00 64.
        store16(image, StepAt, *thickness);
    }
    return image;
}

QString partialWriteText() {
    return QStringLiteral("Индикатор мог быть записан частично: проверьте его и запишите снова.");
}

// The index is decimal and the bytes are two-digit upper-case hex: index 5, expected 10, read 255
// ends in "5    0A<>FF".
QString mismatchText(int index, uint8_t expected, uint8_t read) {
    const auto hex = [](uint8_t b) {
        return QStringLiteral("%1").arg(int(b), 2, 16, QLatin1Char('0')).toUpper();
    };
    return QStringLiteral("Обнаружена ошибка $Адр. ") + QString::number(index) +
           QStringLiteral("    ") + hex(expected) + QStringLiteral("<>") + hex(read);
}

QString deviceText(uint8_t first, uint8_t second) {
    // The numbers are joined without padding or a separator: 89 and 5 give "AT895".
    return QStringLiteral("AT") + QString::number(first) + QString::number(second);
}

void RecordedView::setStage(const QString& text, bool isRed) {
    stage = text;
    red = isRed;
    stages << text;
}

void RecordedView::setProgress(int position, bool visible) {
    progress = position;
    progressVisible = visible;
    // Keeps the peak, since program() sets the position back to 0 at a mismatch.
    highestProgress = qMax(highestProgress, position);
}

bool setProgrammingMode(Exchange& ex, Operator& op, bool on) {
    if (ex.busy()) return false;
    bool unanswered = false;
    const bool done = [&] {
        // The guard lives only as long as the lambda, so it is gone before the follow-up mode-off
        // below is sent.
        Exchange::BusyGuard busy(ex);
        const bool newSet = ex.supportsNewCommands();
        // An error already recorded at this point is reported and ends the switch before any mode
        // request goes out.
        if (lastError(ex) != 0) {
            servicesteps::reportFailure(ex, op, false);
            return false;
        }
        // The servicing device's configuration mode and the indicator's
        // programming mode exclude each other.
        if (newSet && !ask(ex, op, Request::leaveConfiguration())) return false;
        // Switching off leaves `unanswered` false, so a failed mode-off is not followed by another
        // one.
        if (!on) return ask(ex, op, Request::leaveProgramming());
        return servicesteps::modeOnRequest(ex, op, Request::enterProgramming(), &unanswered);
    }();
    // A mode-on whose answer never came may have been carried out: the
    // analyzer is not left in a mode the user was told failed.
    if (unanswered) servicesteps::switchOffQuietly(ex, Request::leaveProgramming());
    return done;
}

std::optional<bool> checkConnection(Exchange& ex, Operator& op, ProgrammingView& view) {
    if (ex.busy()) return std::nullopt;
    Exchange::BusyGuard busy(ex);
    const std::optional<bool> present = indicatorPresent(ex, op);
    // No answer is kept apart from the answer "not connected", which returns false below.
    if (!present) return std::nullopt;
    if (!*present) {
        op.message(QString(), notConnectedText(), msg::Information, msg::Ok);
        return false;
    }
    // The device bytes are a courtesy: the answer stands without them.
    showDevice(ex, op, view);
    op.message(QString(), connectedText(), msg::Information, msg::Ok);
    return true;
}

// Everything that can be refused locally is settled before the first image byte is sent: a bad
// field ends the run with the page buffer and the indicator untouched. After that each stage
// relies on the one before it: buffer filled, buffer written to the indicator, memory read back,
// bytes compared with the image still held here.
RunResult program(Exchange& ex, Operator& op, ProgrammingView& view,
                  const ProgrammingFields& fields, const ElementDates* elements,
                  const QDate& today) {
    if (ex.busy()) return RunResult::Failed;
    Exchange::BusyGuard busy(ex);
    // Declared before the mode is changed, so its destructor runs on every return below.
    ProgressModeReset progressReset(ex);
    ex.setProgressMode(0);

    int progress = 0;
    bool red = false;
    view.setStage(QStringLiteral("  "), false);
    view.setProgress(progress, true);
    const auto step = [&] { view.setProgress(++progress, true); };
    // `red` is captured by reference: once a mismatch sets it, every later stage text is shown in
    // red as well.
    const auto stage = [&](const char* text) { view.setStage(QString::fromUtf8(text), red); };
    // Once the write into the indicator went out, a run the user stops may
    // leave it written in part or unverified: it says so.
    bool writeSent = false;
    // A run that stops leaves the bar where it stood.
    const auto fail = [&] {
        if (writeSent && ex.cancelled()) warn(op, partialWriteText());
        return RunResult::Failed;
    };

    const std::optional<bool> present = indicatorPresent(ex, op);
    if (!present) return fail();
    if (!*present) {
        warn(op, notConnectedText());
        return fail();
    }
    // Unlike in checkConnection(), a failed device query stops the run.
    if (!showDevice(ex, op, view)) return fail();
    stage("Формирование массива");

    const std::optional<Image> image =
        buildImage(ex.driver().errors(), op, fields, elements, today);
    if (!image) return fail();
    step();
    pause(ex, StagePauseMs);
    stage("Передача массива");
    // One request per byte. A failure here returns with writeSent still false, so no partial-write
    // warning is given.
    for (int i = 0; i < ImageSize; ++i) {
        if (!ask(ex, op, Request::pageBufferByte(i, (*image)[size_t(i)]))) return fail();
        step();
    }

    pause(ex, StagePauseMs);
    stage("Запись массива");
    const bool writeAnswered = ask(ex, op, Request::writeIndicator(WriteSilenceMs));
    // A request that went out but got no answer counts as sent, because the indicator may have
    // been written all the same. This must be set before the return below, since fail() reads it.
    writeSent = writeAnswered || ex.requestWritten();
    if (!writeAnswered) return fail();

    pause(ex, StagePauseMs);
    stage("Чтение ПЗУ");
    if (!ask(ex, op, Request::readIndicator())) return fail();

    pause(ex, StagePauseMs);
    stage("Верификация данных");
    bool mismatch = false;
    for (int i = 0; i < ImageSize; ++i) {
        if (!ask(ex, op, Request::indicatorReadByte(i))) return fail();
        const uint8_t read = ex.reply()[3];
        const uint8_t expected = (*image)[size_t(i)];
        if (read != expected) {
            mismatch = true;
            // Set before stage() is called, so that this text is already red.
            red = true;
            stage("Обнаружена ошибка");
            // The bar starts again from 0 at each mismatch, but the loop goes on so that every
            // differing byte is reported. A single mismatch at index 10 leaves the bar at 54
            // (bytes 10..63); a clean run ends at 129.
            progress = 0;
            view.setProgress(progress, true);
            op.message(QString(), mismatchText(i, expected, read), msg::Error, msg::Ok);
        }
        step();
    }

    op.status(QStringLiteral("Завершено."));
    stage("Завершено");
    view.setProgress(progress, false);
    // The closing stage text appears after a mismatch too, in red; only the success message is
    // held back, the differing bytes having been shown one by one.
    if (mismatch) return RunResult::Mismatch;
    op.message(QString(), QStringLiteral("Завершено успешно"), msg::Information, msg::Ok);
    return RunResult::Verified;
}

// Uses the same requests as the verification in program(), but keeps the bytes instead of
// comparing them. A busy exchange gives nullopt without a message, and a failure midway discards
// the bytes read so far.
std::optional<Image> readIndicator(Exchange& ex, Operator& op) {
    if (ex.busy()) return std::nullopt;
    Exchange::BusyGuard busy(ex);
    ProgressModeReset progressReset(ex);
    ex.setProgressMode(0);
    const std::optional<bool> present = indicatorPresent(ex, op);
    if (!present) return std::nullopt;
    if (!*present) {
        warn(op, notConnectedText());
        return std::nullopt;
    }
    if (!ask(ex, op, Request::readIndicator())) return std::nullopt;
    Image image{};
    for (int i = 0; i < ImageSize; ++i) {
        if (!ask(ex, op, Request::indicatorReadByte(i))) return std::nullopt;
        image[size_t(i)] = ex.reply()[3];
        // Progress goes to the operator's main bar, as there is no ProgrammingView here; it counts
        // bytes done, 1 to 64.
        op.progress(i + 1, ImageSize);
    }
    // Empties the bar again after the last byte.
    op.progress(0, ImageSize);
    return image;
}

} // namespace indicatorprogramming
