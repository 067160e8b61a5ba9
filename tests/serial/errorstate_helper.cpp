// TEST-ONLY STAND-IN for src/analyzer/errorcodes.cpp, which is being written
// on another branch. It exists only so that the serial tests link before that
// file lands; it fills just the codes the serial link uses.
// DELETE THIS FILE when src/analyzer/errorcodes.cpp is merged.
#include "analyzer/errorcodes.h"
#include "app/operator.h"

void ErrorState::fill() {
    for (auto& t : ErrorTexts)
        t.clear();
    ErrorTexts[1] = QStringLiteral("Номер ошибки не определен.");
    ErrorTexts[2] = QStringLiteral("Устройство не готово для приема.");
    ErrorTexts[6] = QStringLiteral("Нет связи через СОМ порт.");
    ErrorTexts[10] = QStringLiteral("Ошибка SetupComm.");
    ErrorTexts[11] = QStringLiteral("Ошибка GetCommState.");
    ErrorTexts[12] = QStringLiteral("Ошибка BuildCommDCB.");
    ErrorTexts[13] = QStringLiteral("Ошибка SetCommState.");
    ErrorTexts[14] = QStringLiteral("Ошибка SetCommTimeouts.");
    ErrorTexts[26] = QStringLiteral("Отрицательный адрес.");
    ErrorTexts[75] = QStringLiteral("Ошибка открытия порта.");
    ErrorTexts[86] = QStringLiteral(" Ошибка открытия порта или устройство не готово.");
}

QString ErrorState::text(int code) const {
    return (code < 0 || code >= TableSize) ? QString() : ErrorTexts[size_t(code)];
}

void ErrorState::setSystemError(int systemErrorNumber) {
    ErrorTexts[26] = QStringLiteral("System [") + QString::number(systemErrorNumber) +
                     QStringLiteral("]$");
}

void ErrorState::ShowLastError(Operator& op) {
    if (LastError == 0)
        return;
    const int code = displayCode(LastError);
    op.message(QString::number(code), text(code), msg::Error, msg::Ok);
    LastError = 0;
}

void ErrorState::ShowLastErrorBox(Operator& op, int level) {
    if (LastError == 0)
        return;
    op.standardBox(text(displayCode(LastError)), level);
    LastError = 0;
}

bool ErrorState::DeviceErrorToCode(const uint8_t*, int, Operator&) { return true; }
