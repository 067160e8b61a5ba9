// SPDX-License-Identifier: MIT
#include "errors/errorcodes.h"

#include "operator.h"

namespace {

// The code is used by fill() as an index into errorTexts with no range check, so an entry must
// stay within 0 and TableSize - 1.
struct CodeText {
    int code;
    const char* text; // UTF-8
};

// Ties the number a device reports to the program's own code, since the device's numbers overlap
// the general codes: device error 13 is shown as code 100, while code 13 is a SetCommState
// failure. The code is an index into errorTexts, bound by the same range as in CodeText.
struct DeviceError {
    int deviceNumber; // reply byte 3
    int code;
    const char* text; // UTF-8
};

// The texts are kept exactly as the program has always shown them, including
// the leading spaces, the Latin letters inside some Russian words and the
// different dashes: operators and service notes quote them verbatim.
// General texts.
const CodeText GeneralTexts[] = {
    {1, "Номер ошибки не определен."},
    {2, "Устройство не готово для приема."},
    {3, "ППЗУ не очищено или неисправно."},
    {4, "Ошибка программирования."},
    {5, "В результате проверки обнаружены ошибки."},
    {6, "Нет связи через СОМ порт."},
    {7, "Ошибка структуры файла."},
    {8, "Устройство не готово для передачи"},
    {9, "Ошибка синтаксиса."},
    {10, "Ошибка SetupComm."},
    {11, "Ошибка GetCommState."},
    {12, "Ошибка BuildCommDCB."},
    {13, "Ошибка SetCommState."},
    {14, "Ошибка SetCommTimeouts."},
    {15, "Ошибка адpеса."},
    {16, "В тексте отсутствует диpектива <END>"},
    {17, "Пpисутствует непечатный символ."},
    {18, "Имеется символ pусского алфавита."},
    {19, "Пеpехлестывание адpесов."},
    {20, "Ошибка цифрового символа."},
    {21, "Несоответствие цифрового диапазона."},
    {22, "Попытка деления на нуль."},
    {23, "Ошибка в выpажении."},
    {24, "Недопустимый адpес бита."},
    {25, "Пустая стpока пpи задании опеpанда."},
    {26, "Отрицательный адрес."},
    {27, "В выражении нечетное количество скобок."},
    {28, "Символическое имя не может начинаться с цифры."},
    {29, "Произошло зацикливание."},
    {30, "Использован зарезервированный адрес."},
    {31, "Файл инициализации программы не найден. Продолжение возможно."},
    {32, "Файл не найден."},
    {33, "Устройство не идентифицировано."},
    {34, "Несоответствие параметров."},
    {35, "Микросхема отсутствует в панельке."},
    {36, "В других панельках имеются микросхемы."},
    {37, "Электрическое стирание невозможно."},
    {38, "Данные на микросхему отсутствуют."},
    {39, "Данные на микросхему найдены в библиотеке. +crlf+  Сделать их текущими ?"},
    {40, "Слишком длинный файл."},
    {41, "Байт не допускает обращение к битам."},
    {42, "Нет имени файла."},
    {43, "Строка не обнаружена."},
    {44, "Замена завершена."},
    {45, "Строка больше не обнаружена."},
    {46, "Текст не выбран."},
    {47, "Имя внешней программы не указано."},
    {48, "Расширение для внешней программы не указано."},
    {49, "Слишком много файлов."},
    {50, "Окно pедактоpа не активно."},
    {51, "Пpивод не готов."},
    {52, "В файле спpавки соответствующий пункт не найден."},
    {53, "В каталоге слишком много файлов."},
    {54, "Буфеp файла пуст - вывод невозможен."},
    {55, "Выбpанный файл имеет нетекстовый фоpмат."},
    {56, "Попытка записи в файл с атpибутом \"только для чтения\"."},
    {57, "Длина файла пpевышает объем буфеpа."},
    {58, "Мало памяти для pазмещения пpогpаммы +crlf+ Работа пpогpаммы завеpшается."},
    {59, "Длина файла пpевышает объем буфеpа pедактоpа."},
    {60, "Буфер обмена пуст."},
    {61, "Слишком длинный блок."},
    {62, "Файл имеет атрибут \"только для чтения\" и не может быть загружен."},
    {63, "Буфер редактора исчерпан."},
    {64, "Процесс ассемблирования прерван."},
    {65, "Длина метки превышает 10 символов."},
    {66, "Символическое имя не может быть меткой."},
    {67, "Имя программы программатора не указано."},
    {68, "Не указано расширение загружаемого в программатор файла."},
    {69, "Базовый адрес не может быть отрицательным или больше 127."},
    {70, "Резидентная память данных исчерпана."},
    {71, "Порт уже открыт."},
    {72, "Порт занят другим устройством."},
    {73, "Устройство в системе отсутствует."},
    {74, "Параметры порта не устанавливаются."},
    {75, "Ошибка открытия порта."},
    {76, " Батарея не установлена или перепутана полярность."},
    {77, " Батарея не подключена."},
    {78, " Батарея не отключена."},
    {79, " Сброс не осуществлен."},
    {80, " Нет данных для режима разряда !"},
    {81, " Ошибка данных."},
    {82, " Указанный ток не может быть обеспечен."},
    {83, " Произошла ошибка по исключению."},
    {84, " Ошибка обмена."},
    {86, " Ошибка открытия порта или устройство не готово."},
    {102, " Файл не найден."},
    {103, "Путь не найден."},
    {104, "Слишком много откpытых файлов."},
    {105, "Отказано в доступе к файлу."},
    {106, "Испоpчена файловая пеpеменная."},
    {115, "Недопустимый номеp дисковода."},
    {116, "Нельзя удалить текущий каталог."},
    {117, "Пеpеименование файла невозможно."},
    {200, "Ошибка чтения с диска. Файл исчеpпан или пуст."},
    {201, "Ошибка записи на диск (диск полон)."},
    {202, "Файловой пеpеменной не пpисвоено имя файла."},
    {203, "Файл не откpыт."},
    {204, "Текстовый файл не откpыт для ввода."},
    {205, "Текстовый файл не откpыт для вывода."},
    {206, "Ошибка цифpового символа."},
    {250, "Данный диск защищен от записи."},
    {251, "Неизвестное устpойство."},
    {252, "Дисковод не готов."},
    {253, "Неопознанная команда."},
    {254, "Ошибка в данных."},
    {255, "Ошибка стpуктуpы запpоса к дpайвеpу устpойства."},
    {256, "Ошибка позициониpования головок на диске."},
    {257, "Неизвестный тип носителя."},
    {258, "Сектоp не найден."},
    {259, "Закончилась бумага на пpинтеpе."},
    {260, "Сбой пpи записи."},
    {261, "Сбой пpи чтении с устpойства."},
    {262, "Сбой аппаpатуpы."},
    {300, "Деление на нуль."},
    {301, "Выход из диапазона."},
    {302, "Пеpеполнение стека."},
    {303, "Исчеpпана динамическая память."},
    {304, "Невеpная опеpация с указателем."},
    {305, "Пеpеполнение вещественных."},
    {306, "Слишком малое число - исчезновение поpядка."},
    {307, "Недопустимая опеpация с вещественными."},
    {308, "Нет подсистемы упpавления овеpлеем."},
    {309, "Ошибка чтения овеpлейного файла."},
    {310, "Пpименение виpтуального метода к неиницииpованному объекту."},
    {311, "Ошибка пpи pаботе с объектом."},
    {312, "Ошибка пpи pаботе с объектом."},
    {313, "Ошибка пpи pаботе с объектом."},
    {314, "Ошибка пpи pаботе с объектом."},
    {315, "Ошибка пpи pаботе с объектом."},
    {316, "Ошибка пpи pаботе с объектом."},
};

// Errors reported by the servicing device or its adapter: device number,
// code in the table, text.
const DeviceError DeviceErrors[] = {
    {1, 91, "1 - некорректная функция (не поддерживается Устройством)"},
    {3, 92, "3 - не подключен индикатор коррозионных процессов"},
    {4, 93, "4 - верификация микросхемы ПЗУ Устройства выявила ошибки (режим конфигурирования)"},
    {5, 94, "5 - заданная скорость обмена не поддерживается Устройством (режим конфигурирования)"},
    {6, 95, "6 - данный тип индикатора не обслуживается"},
    {7, 96, "7 – индикатор коррозионных процессов не инициализирован"},
    {10, 97, "10 — регистр имеет статус «только для чтения»"},
    {11, 98, "11 — регистр недоступен (зарезервирован)"},
    {12, 99, "12 — запрошено слишком много регистров"},
    {13, 100, "13 — недопустимый адрес регистра"},
    {21, 87, "21 - нет ответа от устройства RS485 или не подключено"},
    {22, 88, "22 - ошибка КС при обмене с RS485"},
    {23, 89, "23 - устройство RS485 не определено"},
    {24, 101, "24 - адаптер не готов для приема"},
    {25, 85, "25 - адаптер не готов для передачи"},
    {26, 90, "26 - команда адаптером не опознана"},
};

} // namespace

// Run by the constructor, and again to undo setSystemError: code 26 then reads as in GeneralTexts.
// A pending lastError and a stored detail are left alone.
void ErrorState::fill() {
    // Codes in neither table, such as 120, must read as empty, whatever was stored before.
    for (auto& t : errorTexts)
        t.clear();
    // Order matters where a code occurs twice, because the later entry replaces the earlier one.
    for (const auto& e : GeneralTexts)
        errorTexts[static_cast<size_t>(e.code)] = QString::fromUtf8(e.text);
    // The device texts come last; 85 thereby takes the adapter's text.
    for (const auto& e : DeviceErrors)
        errorTexts[static_cast<size_t>(e.code)] = QString::fromUtf8(e.text);
}

QString ErrorState::text(int code) const {
    // Also catches ErrorCode::Cancelled (-1), which would otherwise index before the array.
    if (code < 0 || code >= TableSize) return QString();
    return errorTexts[static_cast<size_t>(code)];
}

// Replaces the table's text for code 26, so a second failure overwrites the number of the first.
// System error 5 makes it "System [5]$". Nothing is shown here; that is left to showLastError or
// showLastErrorBox.
void ErrorState::setSystemError(int systemErrorNumber) {
    // "$" is the message dialog's line break: the number stands on a line of its own.
    errorTexts[ErrorCode::System] =
        QStringLiteral("System [") + QString::number(systemErrorNumber) + QStringLiteral("]$");
    lastError = ErrorCode::System;
}

// One detail is held at a time, and a new one replaces the old whatever its code. Code 0 stands
// for "no detail", which is how the show methods drop it with setDetail(0, QString()).
void ErrorState::setDetail(int code, const QString& text) {
    detailCode_ = text.isEmpty() ? 0 : code;
    detail_ = text;
}

// With the detail "COM3" set for 75, that code's text is followed by "$COM3", while every other
// code gives its plain text. For 26 after system error 5 the result is "System [5]$COM3". The
// detail is only read here; the caller has to clear it.
QString ErrorState::messageText(int code) const {
    const QString base = text(code);
    if (detailCode_ == 0 || code != detailCode_) return base;
    // A text that ends in the line break already (26) gets no second one.
    return base.endsWith(QLatin1Char('$')) ? base + detail_ : base + QLatin1Char('$') + detail_;
}

QString operationCancelledText() {
    return QStringLiteral("Операция прервана.");
}

// A stopped operation is no error: no dialog, no code.
static bool reportCancel(int& lastError, Operator& op) {
    // Must be asked before displayCode, which would turn -1 into 1 and show the stop as an unknown
    // error. True tells the caller that nothing is left to show.
    if (lastError != ErrorCode::Cancelled) return false;
    // lastError is a reference to the member of ErrorState, so this clears the pending code
    // itself.
    lastError = 0;
    op.status(operationCancelledText());
    return true;
}

void ErrorState::showLastError(Operator& op) {
    if (lastError == 0 || reportCancel(lastError, op)) return;
    // A code outside the table becomes 1 for both caption and text, so the two agree: 500 is shown
    // as number 1 with the text of code 1.
    const int code = displayCode(lastError);
    // Cleared before the dialog runs: a code set by something running while the
    // dialog is open must not be wiped out unseen when it closes.
    lastError = 0;
    // The text has to be built before the detail is dropped on the next line, or the detail would
    // be lost. Both come before the dialog for the same reason as the code: a detail set while it
    // is open belongs to the next failure and must survive.
    const QString message = messageText(code);
    setDetail(0, QString());
    op.message(QString::number(code), message, msg::Error, msg::Ok);
}

// Takes the same steps in the same order as showLastError, but the box gets no code number and its
// level is chosen by the caller.
void ErrorState::showLastErrorBox(Operator& op, int level) {
    if (lastError == 0 || reportCancel(lastError, op)) return;
    const int code = displayCode(lastError);
    lastError = 0;
    // Built while the detail is still stored; the next line forgets it before the box opens.
    const QString message = messageText(code);
    setDetail(0, QString());
    op.standardBox(message, level);
}

// An error is shown from here, and showing it clears lastError, so the return value is what tells
// the caller of the failure. The reply 69, 164, 0, 21 finds device number 21, is shown as code 87
// and returns false.
bool ErrorState::deviceErrorToCode(const uint8_t* reply, int length, Operator& op) {
    // Without its status byte a reply cannot be taken for a success.
    if (reply == nullptr || length < 2) {
        // Set first because showLastError takes the code from the member and does nothing when it
        // is 0.
        lastError = ErrorCode::Unknown;
        showLastError(op);
        return false;
    }
    // A status of exactly 128 still counts as success; errors start at 129. This path leaves
    // lastError untouched, so a code pending from before stays pending.
    if (reply[1] <= 128) return true;
    // Stays in force when the reply has only 2 or 3 bytes, or when its number is not in the table,
    // such as 2.
    int code = ErrorCode::Unknown;
    // The device's error number is in byte 3, which a shorter reply does not hold.
    if (length >= 4) {
        for (const auto& e : DeviceErrors) {
            // Matched by the device's number, not by the program's code: 10 finds code 97 here,
            // not the SetupComm error.
            if (e.deviceNumber == reply[3]) {
                code = e.code;
                break;
            }
        }
    }
    lastError = code;
    showLastError(op);
    return false;
}
