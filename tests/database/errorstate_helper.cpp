// TEST-ONLY STAND-IN for ErrorState (src/analyzer/errorcodes.cpp is not on this
// branch yet). It carries just the two texts these tests need. Delete this
// file once the real errorcodes.cpp is in the core library: both together
// would define the same symbols.

#include "analyzer/errorcodes.h"
#include "app/operator.h"

void ErrorState::fill() {
    for (auto& t : ErrorTexts)
        t.clear();
    ErrorTexts[1] = QStringLiteral("Номер ошибки не определен.");
    ErrorTexts[32] = QStringLiteral("Файл не найден.");
}

QString ErrorState::text(int code) const {
    return (code < 0 || code >= TableSize) ? QString() : ErrorTexts[static_cast<size_t>(code)];
}

void ErrorState::ShowLastError(Operator& op) {
    if (LastError == 0) return;
    const int code = displayCode(LastError);
    op.message(QString::number(code), text(code), msg::Error, msg::Ok);
    LastError = 0;
}
