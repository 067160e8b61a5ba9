#include "analyzer/memorydump.h"

#include "analyzer/analyzerops.h"
#include "analyzer/pages.h"
#include "analyzer/pagereads.h"
#include "operator.h"
#include "protocol/exchange.h"

#include <array>

namespace memorydump {

namespace {

using namespace DeviceMemory;

// The record area ends here for the blank lines: a blank line after every
// page up to it, after every 256 bytes from it on.
constexpr int ServiceBlocksFrom = PagesEnd + BytesPerLine;
constexpr int LinesPerPage = PageSize / BytesPerLine;
constexpr int LinesPerServiceBlock = 16;
// 32000..32245 hold nothing with a name.
constexpr int UnnamedEnd = ClockSetDay;

uint8_t at(const QByteArray& image, int address) {
    return address >= 0 && address < image.size() ? uint8_t(image[address]) : 0;
}

QChar shown(uint8_t b) {
    return b < 32 ? QLatin1Char('.') : QChar(char16_t(b));
}

QString dataLine(const QByteArray& image, int a, Mode mode) {
    QString line;
    line.reserve(96);
    const bool hex = mode == Mode::Hexadecimal;
    line += hex ? QStringLiteral("%1").arg(a, 5, 16, QLatin1Char('0')).toUpper()
                : QStringLiteral("%1").arg(a, 5, 10, QLatin1Char('0'));
    line += QLatin1Char(' ');
    for (int i = 0; i < BytesPerLine; ++i) {
        const uint8_t b = at(image, a + i);
        line += QLatin1Char(' ');
        line += hex ? QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper()
                    : QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0'));
        if (i == 7) line += QLatin1Char(' ');
    }
    line += QStringLiteral("     ");
    for (int i = 0; i < BytesPerLine; ++i)
        line += shown(at(image, a + i));
    if (hex) {
        line += QStringLiteral("     ");
        line += QStringLiteral("%1").arg(a, 5, 10, QLatin1Char('0'));
    }
    return line;
}

enum class FieldKind { Byte, Flag, Unsigned, Signed };

struct ServiceField {
    int first;
    int last;
    FieldKind kind;
    const char* text;
};

constexpr std::array<ServiceField, 15> ServiceFields = {{
    {ClockSetDay, ClockSetDay, FieldKind::Byte, "День установки даты"},
    {ClockSetMonth, ClockSetMonth, FieldKind::Byte, "Месяц установки даты"},
    {ClockSetYear, ClockSetYear, FieldKind::Byte, "Год установки даты"},
    {WriteDelayFlag, WriteDelayFlag, FieldKind::Flag, "Признак задержки для ПЗУ"},
    {UsedPageCounter, UsedPageCounter + 1, FieldKind::Unsigned, "Счетчик активных записей"},
    {ManufactureDay, ManufactureDay, FieldKind::Byte, "День изготовления анализатора"},
    {ManufactureMonth, ManufactureMonth, FieldKind::Byte, "Месяц изготовления анализатора"},
    {ManufactureYear, ManufactureYear, FieldKind::Byte, "Год изготовления анализатора"},
    {ClockDisplayFlag, ClockDisplayFlag, FieldKind::Flag,
     "Флаг индикации параметров часовой микросхемы"},
    {VirtualRateFlag, VirtualRateFlag, FieldKind::Flag, "Флаг виртуализации скорости коррозии"},
    {SerialNumber, SerialNumber + 2, FieldKind::Unsigned, "Серийный номер анализатора"},
    {ClockResetFlag, ClockResetFlag, FieldKind::Flag, "Флаг требования переустановки времени"},
    {ReferenceVoltage, ReferenceVoltage + 1, FieldKind::Unsigned, "Опорное напряжение АЦП"},
    {ClockFrequency, ClockFrequency + 2, FieldKind::Unsigned,
     "Частота часового генератора, умноженная на 100"},
    {ClockCorrection, ClockCorrection + 1, FieldKind::Signed,
     "Корректирующий временной коэффициент"},
}};

QString fieldValue(const QByteArray& image, const ServiceField& f) {
    int64_t v = 0;
    for (int a = f.first; a <= f.last; ++a)
        v = v * 256 + at(image, a);
    switch (f.kind) {
    case FieldKind::Flag:
        return v != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Signed:
        return QString::number(int16_t(uint16_t(v)));
    default:
        return QString::number(v);
    }
}

QString pageMeaning(int address) {
    const int r = address / PageSize;
    const int o = address % PageSize;
    const QString page = QStringLiteral(" [%1]").arg(r);
    if (o <= 2) {
        static const std::array<const char*, 3> init = {
            "Год инициализации ДЗМ", "Месяц инициализации ДЗМ", "День инициализации ДЗМ"};
        return QString::fromUtf8(init[size_t(o)]) + page;
    }
    if (o <= 47) {
        static const std::array<const char*, 3> element = {
            "Год активации ЭИ", "Месяц активации ЭИ", "День активации ЭИ"};
        return QString::fromUtf8(element[size_t(o % 3)]) +
               QStringLiteral(" [%1:%2]").arg(r).arg(o / 3);
    }
    const char* text = nullptr;
    if (o <= 50)
        text = "ИНН индикатора";
    else if (o == 51)
        text = "Количество ЭИ";
    else if (o <= 53)
        text = "Толщина ЭИ";
    else if (o == 54)
        text = "Год выпуска ДЗМ";
    else if (o == 55)
        text = "Месяц выпуска ДЗМ";
    else if (o == 56)
        text = "День выпуска ДЗМ";
    else if (o <= 58)
        text = "Толщина первого ЭИ монолита";
    else if (o <= 60)
        text = "Шаг изменения толщины ЭИ монолита";
    else if (o == 63)
        text = "Признак неисправности ДЗМ";
    return text ? QString::fromUtf8(text) + page : QString(); // 61, 62: unused
}

} // namespace

QStringList lines(const QByteArray& image, Mode mode) {
    QStringList out;
    out.reserve(LineCount);
    int counter = 0;
    for (int a = 0; a < ImageSize; a += BytesPerLine) {
        out << dataLine(image, a, mode);
        ++counter;
        const int perBlock = a + BytesPerLine < ServiceBlocksFrom ? LinesPerPage : LinesPerServiceBlock;
        if (counter == perBlock) {
            out << QString();
            counter = 0;
        }
    }
    return out;
}

QString text(const QByteArray& image, Mode mode) {
    return lines(image, mode).join(QLatin1Char('\n'));
}

Explanation explainAddress(const QByteArray& image, int address) {
    if (address < 0 || address >= ImageSize) return {};
    if (address >= PagesEnd && address < UnnamedEnd) return {};
    Explanation e;
    e.address = QStringLiteral("%1 [%2]")
                    .arg(address)
                    .arg(QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper());
    if (address < PagesEnd) {
        e.meaning = pageMeaning(address);
        return e;
    }
    if (address >= OccupancyTable && address < OccupancyTableEnd) {
        e.meaning = QStringLiteral("Массив признаков активности записи");
        return e;
    }
    for (const ServiceField& f : ServiceFields)
        if (address >= f.first && address <= f.last) {
            e.meaning = QString::fromUtf8(f.text) + QStringLiteral(" = ") + fieldValue(image, f);
            break;
        }
    return e;
}

std::optional<int> addressAtCursor(const QString& line, int column) {
    const QString head = line.left(5);
    if (head.trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    const int lineAddress = head.toInt(&ok, 16);
    if (!ok) return std::nullopt;
    int index = -1;
    if (column >= 8 && column <= 31)
        index = (column - 8) / 3;
    else if (column >= 33 && column <= 56)
        index = 8 + (column - 33) / 3;
    if (index < 0) return std::nullopt;
    return lineAddress + index;
}

Explanation explainCursor(const QByteArray& image, const QString& line, int column) {
    const std::optional<int> address = addressAtCursor(line, column);
    if (!address) return {};
    return explainAddress(image, *address);
}

std::optional<QByteArray> readMemoryImage(Exchange& ex, Operator& op) {
    if (ex.busy()) return std::nullopt;
    Exchange::BusyGuard busy(ex);
    analyzerops::ProgressModeReset modeReset(ex);
    op.status(QStringLiteral("Загрузка содержимого памяти"));
    if (!readWholeImage(ex)) {
        if (analyzerops::lastError(ex) == 0) analyzerops::lastError(ex) = 6;
        if (!ex.cancelled())
            op.status(QStringLiteral("Ошибка  [%1]").arg(analyzerops::lastError(ex)));
        ex.setProgress(0, ImageSize - 1);
        ex.driver().errors().showLastError(op);
        return std::nullopt;
    }
    ex.setProgress(0, ImageSize - 1);
    op.status(QStringLiteral("Формирование дампа"));
    return QByteArray(reinterpret_cast<const char*>(ex.reply()), ImageSize);
}

} // namespace memorydump
