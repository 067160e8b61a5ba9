// SPDX-License-Identifier: MIT
#include "programming/reinit.h"

#include "analyzer/analyzerops.h"
#include "analyzer/servicesteps.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"

using namespace analyzerops;

namespace reinit {

namespace {

constexpr int LastIndex = ImageSize - 1;
constexpr uint8_t Connected = 255;

const std::array<QStringList, LastStep> StepLines = {{
    {
        QStringLiteral("Шаг 1. Подключение анализатора."),
        QString(),
        QStringLiteral("Внимание! Данная операция возможна только для новых"),
        QStringLiteral("индикаторов коррозионных процессов."),
        QStringLiteral("Сейчас будет произведен сброс инициализации ДЗМ."),
        QString(),
        QStringLiteral("ДЗМ должен быть отключен от анализатора!"),
        QStringLiteral("Подключите анализатор к персональному компьютеру."),
        QString(),
        QStringLiteral("Нажмите кнопку \"Ок\"."),
        QStringLiteral("На индикаторе анализатора должно появиться сообщение"),
        QStringLiteral("\"Программирование индикаторов\"."),
        QStringLiteral("Нажмите кнопку \"Вперед >\"."),
    },
    {
        QStringLiteral("Шаг 2. Подключение ДЗМ."),
        QString(),
        QStringLiteral("Подключите ДЗМ к анализатору."),
        QStringLiteral("Нажмите кнопку \"Ок\"."),
        QStringLiteral("После появления сообщения с идентификационным"),
        QStringLiteral("номером ДЗМ нажмите кнопку \"Вперед\""),
    },
    {
        QStringLiteral("Шаг 3. Перепрограммирование ДЗМ."),
        QString(),
        QStringLiteral("Нажмите кнопку \"Ок\"."),
        QStringLiteral("После появления сообщения \"Завершено\" нажмите"),
        QStringLiteral("кнопку \"Вперед\""),
    },
    {
        QStringLiteral("Шаг 4. Отключение ДЗМ."),
        QString(),
        QStringLiteral("Отключите ДЗМ от анализатора."),
        QStringLiteral("Нажмите кнопку \"Ок\"."),
        QStringLiteral("После сообщения \"Отключен\" нажмите кнопку \"Вперед\""),
    },
    {
        QStringLiteral("Шаг 5. Выключение режима программирования."),
        QString(),
        QStringLiteral("Нажмите кнопку \"Ок\"."),
        QStringLiteral("После исчезновения сообщения на индикаторе анализатора"),
        QStringLiteral("\"Программирование индикаторов\" отключите анализатор от ПК"),
        QStringLiteral("и выключите питание анализатора, а затем нажмите кнопку \"Закрыть\"."),
    },
}};

// One request that must be answered and recognised; a failure is shown.
bool ask(Exchange& ex, Operator& op, const Request& r) {
    return servicesteps::request(ex, op, r, false);
}

uint8_t replyByte3(const Exchange& ex) {
    return ex.reply()[3];
}

// A prescribed pause; false when the operation was stopped meanwhile (the
// user's stop is said in the status line; the program ending says nothing).
bool wait(Exchange& ex, Operator& op, int ms) {
    pause(ex, ms);
    if (ex.cancelled()) {
        lastError(ex) = ErrorCode::Cancelled;
        ex.driver().errors().showLastError(op);
        return false;
    }
    return !ex.driver().cancelled();
}

void showDifference(Operator& op, uint8_t written, uint8_t read) {
    op.message(QString(),
               QStringLiteral("Обнаружена ошибка. ") + QString::number(written) +
                   QStringLiteral("  ") + QString::number(read),
               msg::Error, msg::Ok);
}

void progressStep(WizardView& view, int done, int maximum) {
    view.setProgress(qMin(done, maximum), maximum);
}

bool corroded(const Image& image) {
    for (int i = FirstElementDateByte; i <= LastDateByte; ++i)
        if (image[size_t(i)] != 0) return true;
    return false;
}

// Reads the indicator afresh (41) and byte by byte (23), a pause after each.
bool readImage(Exchange& ex, Operator& op, WizardView& view, Image& image) {
    // Read here rather than relying on the read of step 2: the steps can be
    // taken in any order, and an indicator changed since then (or a skipped
    // step 2) would have another indicator's identity written into it.
    view.setHeading(QStringLiteral("Чтение данных ДЗМ"));
    view.setProgress(0, LastIndex);
    if (!ask(ex, op, Request::readIndicator())) return false;
    for (int i = 0; i < ImageSize; ++i) {
        if (!ask(ex, op, Request::indicatorReadByte(i))) return false;
        image[size_t(i)] = replyByte3(ex);
        progressStep(view, i + 1, LastIndex);
        if (!wait(ex, op, ReadPauseMs)) return false;
    }
    return true;
}

// Bytes 0..47 to zero, one at a time.
bool clearDates(Exchange& ex, Operator& op, WizardView& view, Image& image) {
    view.setHeading(QStringLiteral("Модификация данных"));
    view.setProgress(0, LastDateByte);
    for (int i = 0; i <= LastDateByte; ++i) {
        image[size_t(i)] = 0;
        progressStep(view, i + 1, LastDateByte);
        if (!wait(ex, op, ClearPauseMs)) return false;
    }
    return true;
}

// Sends `request(i)` for every index, a progress step (and `pauseMs`) after
// each; with `compare` the reply's byte 3 must equal the image's byte, and
// the first that does not is said and ends the pass (Difference).
template <typename MakeRequest>
StepResult pass(Exchange& ex, Operator& op, WizardView& view, const Image& image,
                MakeRequest request, bool compare, int pauseMs) {
    view.setProgress(0, LastIndex);
    for (int i = 0; i < ImageSize; ++i) {
        if (!ask(ex, op, request(i))) return StepResult::Failed;
        if (compare && replyByte3(ex) != image[size_t(i)]) {
            showDifference(op, image[size_t(i)], replyByte3(ex));
            return StepResult::Difference;
        }
        progressStep(view, i + 1, LastIndex);
        if (pauseMs > 0 && !wait(ex, op, pauseMs)) return StepResult::Failed;
    }
    return StepResult::Done;
}

// The write into the indicator (37 or 54); `sent` tells afterwards whether
// it went out, answered or not.
bool writeIndicator(Exchange& ex, Operator& op, const Request& r, bool& sent) {
    const bool answered = ask(ex, op, r);
    sent = answered || ex.requestWritten();
    return answered;
}

// The older transfer: 22 into the buffer, 37 into the indicator, then 41
// and 23 to compare. `writeSent` is set once 37 went out.
StepResult writeOlder(Exchange& ex, Operator& op, WizardView& view, const Image& image,
                      bool& writeSent) {
    view.setHeading(QStringLiteral("Передача данных в анализатор"));
    StepResult r = pass(
        ex, op, view, image, [&](int i) { return Request::pageBufferByte(i, image[size_t(i)]); },
        false, TransferPauseMs);
    if (r != StepResult::Done) return r;
    view.setHeading(QStringLiteral("Запись данных в ДЗМ"));
    if (!writeIndicator(ex, op, Request::writeIndicator(WriteSilenceMs), writeSent))
        return StepResult::Failed;
    if (!wait(ex, op, WriteSettleMs)) return StepResult::Failed;
    view.setHeading(QStringLiteral("Проверка"));
    if (!ask(ex, op, Request::readIndicator())) return StepResult::Failed;
    return pass(
        ex, op, view, image, [](int i) { return Request::indicatorReadByte(i); }, true,
        VerifyPauseMs);
}

// The newer transfer: 48 into the buffer, 49 to read the buffer back, 54
// into the indicator, 59 to compare the indicator's own bytes. `writeSent`
// is set once 54 went out.
StepResult writeNewer(Exchange& ex, Operator& op, WizardView& view, const Image& image,
                      bool& writeSent) {
    view.setHeading(QStringLiteral("Передача данных в анализатор"));
    StepResult r = pass(
        ex, op, view, image, [&](int i) { return Request::transferByte(i, image[size_t(i)]); },
        false, TransferPauseMs);
    if (r != StepResult::Done) return r;
    view.setHeading(QStringLiteral("Проверка содержимого буфера"));
    r = pass(
        ex, op, view, image, [&](int i) { return Request::transferReadBack(i, image[size_t(i)]); },
        true, 0);
    if (r != StepResult::Done) return r;
    view.setHeading(QStringLiteral("Запись данных в ДЗМ"));
    if (!writeIndicator(ex, op, Request::transferToIndicator(), writeSent))
        return StepResult::Failed;
    if (!wait(ex, op, WriteSettleMs)) return StepResult::Failed;
    view.setHeading(QStringLiteral("Проверка"));
    return pass(
        ex, op, view, image, [](int i) { return Request::indicatorByte(i); }, true, 0);
}

} // namespace

QStringList stepLines(int step) {
    if (step < FirstStep || step > LastStep) return {};
    return StepLines[size_t(step - FirstStep)];
}

QString stepText(int step) {
    return stepLines(step).join(QLatin1Char('\n'));
}

StepResult enterProgramming(Exchange& ex, Operator& op, WizardView&) {
    if (ex.busy()) return StepResult::Busy;
    bool unanswered = false;
    const bool done = [&] {
        Exchange::BusyGuard busy(ex);
        ex.setProgressMode(0);
        return servicesteps::modeOnRequest(ex, op, Request::enterProgramming(), &unanswered);
    }();
    // Not left in the mode when the answer to switching it on was lost.
    if (unanswered) servicesteps::switchOffQuietly(ex, Request::leaveProgramming());
    return done ? StepResult::Done : StepResult::Failed;
}

StepResult readIdentification(Exchange& ex, Operator& op, WizardView& view, uint32_t* id) {
    if (ex.busy()) return StepResult::Busy;
    Exchange::BusyGuard busy(ex);
    ex.setProgressMode(0);
    if (!ask(ex, op, Request::indicatorPresent())) return StepResult::Failed;
    if (replyByte3(ex) != Connected) {
        op.message(QString(), QStringLiteral("Индикатор не подключен."), msg::Information, msg::Ok);
        return StepResult::NotConnected;
    }
    if (!ask(ex, op, Request::readIndicator())) return StepResult::Failed;
    uint32_t number = 0;
    for (int i = 48; i <= 50; ++i) {
        if (!ask(ex, op, Request::indicatorReadByte(i))) return StepResult::Failed;
        number = number * 256 + replyByte3(ex);
    }
    view.setHeading(QStringLiteral("ИН ДЗМ = ") + QString::number(number));
    if (id) *id = number;
    return StepResult::Done;
}

StepResult resetIndicator(Exchange& ex, Operator& op, WizardView& view, Image* read,
                          Image* written) {
    if (ex.busy()) return StepResult::Busy;
    Exchange::BusyGuard busy(ex);
    ex.setProgressMode(0);

    Image image{};
    if (!readImage(ex, op, view, image)) return StepResult::Failed;
    if (read) *read = image;
    if (corroded(image)) {
        op.message(QString(),
                   QStringLiteral("ДЗМ имеет скорродировавшие элементы индикации.$Сброс "
                                  "инициализации невозможен.$Отключите ДЗМ от анализатора, "
                                  "анализатор - от ПК $и выключите анализатор для отмены "
                                  "режима."),
                   msg::Error, msg::Ok);
        return StepResult::Corroded;
    }
    if (!clearDates(ex, op, view, image)) return StepResult::Failed;

    // The probe: an analyzer with the older transfer does not know 49.
    if (!ex.send(Request::transferProbe())) {
        servicesteps::reportFailure(ex, op, false);
        return StepResult::Failed;
    }
    const bool older = !ex.commandKnown();
    if (written) *written = image;
    bool writeSent = false;
    const StepResult r = older ? writeOlder(ex, op, view, image, writeSent)
                               : writeNewer(ex, op, view, image, writeSent);
    // Stopped once the write into the indicator went out: it may hold part
    // of the image, or all of it unverified.
    if (r == StepResult::Failed && writeSent && ex.cancelled())
        op.message(QString(), indicatorprogramming::partialWriteText(), msg::Warning, msg::Ok);
    if (r == StepResult::Done || r == StepResult::Difference) view.setProgress(0, LastIndex);
    // A difference leaves the heading as it was: "Завершено" would tell the
    // user to go on as if the indicator had been written.
    if (r == StepResult::Done) view.setHeading(QStringLiteral("Завершено"));
    return r;
}

StepResult checkDisconnected(Exchange& ex, Operator& op, WizardView& view) {
    if (ex.busy()) return StepResult::Busy;
    Exchange::BusyGuard busy(ex);
    ex.setProgressMode(0);
    if (!ask(ex, op, Request::indicatorPresent())) return StepResult::Failed;
    if (replyByte3(ex) == Connected) {
        view.setHeading(QStringLiteral("Подключен"));
        op.message(QString(), QStringLiteral("Индикатор подключен."), msg::Error, msg::Ok);
        return StepResult::StillConnected;
    }
    view.setHeading(QStringLiteral("Отключен"));
    return StepResult::Done;
}

StepResult leaveProgramming(Exchange& ex, Operator& op, WizardView&) {
    if (ex.busy()) return StepResult::Busy;
    Exchange::BusyGuard busy(ex);
    ex.setProgressMode(0);
    return ask(ex, op, Request::leaveProgramming()) ? StepResult::Done : StepResult::Failed;
}

StepResult runStep(int step, Exchange& ex, Operator& op, WizardView& view) {
    switch (step) {
    case 1:
        return enterProgramming(ex, op, view);
    case 2:
        return readIdentification(ex, op, view);
    case 3:
        return resetIndicator(ex, op, view);
    case 4:
        return checkDisconnected(ex, op, view);
    case 5:
        return leaveProgramming(ex, op, view);
    default:
        return StepResult::Failed;
    }
}

QString Wizard::stepLabel() const {
    return QStringLiteral("Шаг ") + QString::number(step_);
}

bool Wizard::back() {
    if (!canGoBack()) return false;
    --step_;
    return true;
}

bool Wizard::forward() {
    if (!canGoForward()) return false;
    ++step_;
    return true;
}

void Wizard::restart() {
    step_ = FirstStep;
    closeRequested_ = false;
}

StepResult Wizard::ok(Exchange& ex, Operator& op, WizardView& view) {
    closeRequested_ = false;
    const StepResult r = runStep(step_, ex, op, view);
    if (r == StepResult::Corroded) closeRequested_ = true;
    return r;
}

} // namespace reinit
