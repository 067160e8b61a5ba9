// SPDX-License-Identifier: MIT
#include "analyzer/memorydump.h"

#include "analyzer/analyzerops.h"
#include "analyzer/pagereads.h"
#include "analyzer/pages.h"
#include "operator.h"
#include "protocol/exchange.h"

#include <algorithm>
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

// Addresses outside the image read as 0, so an image shorter than 32768 bytes still gives complete
// lines and explanations. The cast to uint8_t keeps bytes from 128 up positive where char is
// signed; otherwise the arithmetic in putNumber and fieldValue would go wrong.
uint8_t at(const QByteArray& image, int address) {
    return address >= 0 && address < image.size() ? uint8_t(image[address]) : 0;
}

// Codes below 32 would break the line layout (a line feed, a tab), so they show as a dot. From 32
// up the byte is used directly as the UTF-16 code: 65 gives "A", 233 gives U+00E9. Each byte takes
// exactly one character, which the fixed line lengths rely on.
char16_t shown(uint8_t b) {
    return b < 32 ? u'.' : char16_t(b);
}

// The line lengths: address, space, the bytes each after a space, the space
// between the halves, 5 spaces, the characters, and in hexadecimal 5 spaces
// and the decimal address.
constexpr int HexLineLength = 5 + 1 + BytesPerLine * 3 + 1 + 5 + BytesPerLine + 5 + 5; // 86
constexpr int DecimalLineLength = 5 + 1 + BytesPerLine * 4 + 1 + 5 + BytesPerLine;     // 92
// Sizes both the stack buffer and the reserved strings. It has to cover the longer of the two
// layouts, because putNumber and putSpaces write without checking bounds.
constexpr int MaxLineLength = std::max(HexLineLength, DecimalLineLength);

// Writes `v` as `width` digits of `base` (upper case), zeros in front.
char16_t* putNumber(char16_t* p, int v, int width, int base) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // Fills from the last digit backwards, so the zeros in front come by themselves: 32750 in base
    // 16 with width 5 gives "07FEE". Digits that do not fit in the width are dropped, so the
    // caller has to choose a width that is large enough.
    for (int i = width - 1; i >= 0; --i) {
        p[i] = digits[v % base];
        v /= base;
    }
    return p + width;
}

char16_t* putSpaces(char16_t* p, int n) {
    return std::fill_n(p, n, u' ');
}

// Appends the dump line of the 16 bytes from `a`. The line is written into
// a buffer on the stack and appended once: the dump has 2048 such lines of
// 16 numbers each, and building every number as a string of its own made
// the text of the whole image cost tens of milliseconds.
void appendDataLine(QString& out, const QByteArray& image, int a, Mode mode) {
    // Left uninitialised on purpose: only the part between the start and `p` is ever read.
    std::array<char16_t, MaxLineLength> line;
    char16_t* p = line.data();
    const bool hex = mode == Mode::Hexadecimal;
    // The addresses have 5 digits; the image is smaller than 16^5 and 10^5.
    p = putNumber(p, a, 5, hex ? 16 : 10);
    *p++ = u' ';
    for (int i = 0; i < BytesPerLine; ++i) {
        *p++ = u' ';
        p = hex ? putNumber(p, at(image, a + i), 2, 16) : putNumber(p, at(image, a + i), 3, 10);
        // The additional space after the eighth byte separates the two halves. addressAtCursor has
        // its column numbers from this layout, so a change here has to be made there too.
        if (i == 7) *p++ = u' ';
    }
    p = putSpaces(p, 5);
    for (int i = 0; i < BytesPerLine; ++i)
        *p++ = shown(at(image, a + i));
    if (hex) {
        p = putSpaces(p, 5);
        p = putNumber(p, a, 5, 10);
    }
    // Ties the code above to the length constants. A line longer than MaxLineLength would run past
    // the buffer, so a change of layout needs both changed together.
    Q_ASSERT(p - line.data() == (hex ? HexLineLength : DecimalLineLength));
    // QChar holds one 16-bit code unit, the same as char16_t, so the buffer can be appended
    // without conversion.
    out.append(reinterpret_cast<const QChar*>(line.data()), qsizetype(p - line.data()));
}

QString dataLine(const QByteArray& image, int a, Mode mode) {
    QString line;
    line.reserve(MaxLineLength);
    appendDataLine(line, image, a, mode);
    return line;
}

// Decides how fieldValue prints the bytes: Flag as True or False, Signed as a 16-bit two's
// complement number, Byte and Unsigned both as a plain number.
enum class FieldKind { Byte, Flag, Unsigned, Signed };

// One named value of the service area. `first` and `last` are both inclusive, so a one-byte field
// has them equal, and each address in between explains the whole field. `text` is UTF-8 and has to
// be read with fromUtf8.
struct ServiceField {
    int first;
    int last;
    FieldKind kind;
    const char* text;
};

// explainAddress takes the first entry whose range holds the address, so ranges that overlapped
// would hide the later entry. The array size is written out and has to grow with a new entry.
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

// The most significant byte comes first: bytes 1, 2, 3 give 1 * 65536 + 2 * 256 + 3 = 66051. Bytes
// the image lacks count as 0.
QString fieldValue(const QByteArray& image, const ServiceField& f) {
    int64_t v = 0;
    for (int a = f.first; a <= f.last; ++a)
        v = v * 256 + at(image, a);
    switch (f.kind) {
    case FieldKind::Flag:
        return v != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Signed:
        // The sum is never negative, so the sign has to come from the narrowing to 16 bits: bytes
        // FF FE add up to 65534 and show as -2. This suits two-byte fields only.
        return QString::number(int16_t(uint16_t(v)));
    default:
        return QString::number(v);
    }
}

// Names a byte of the record area by its offset in its 64-byte page. The tests run in ascending
// order and each relies on the ones before it having returned or failed, so a new range has to go
// in at its place.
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
        static const std::array<const char*, 3> element = {"Год активации ЭИ", "Месяц активации ЭИ",
                                                           "День активации ЭИ"};
        // Each element has three bytes: year, month, day. Offsets 0 to 2 were handled above, so
        // the element numbers here run from 1 (offsets 3 to 5) to 15 (45 to 47). Address 100 is
        // page 1, offset 36: the year of element 12, shown as "[1:12]".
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

namespace {

// Calls `dataLine(a)` for every line of data and `blank()` for each blank
// line, in order.
template <typename DataLine, typename Blank> void forEachLine(DataLine dataLine, Blank blank) {
    int counter = 0;
    for (int a = 0; a < ImageSize; a += BytesPerLine) {
        dataLine(a);
        ++counter;
        // The line at 31984 is the last one counted in fours (31984 + 16 = 32000, below 32016);
        // the line at 32000 is the first counted in sixteens. The counter is 0 at that point,
        // because 32000 bytes are exactly 500 pages. This gives 500 + 3 blank lines, the last one
        // after the final data line.
        const int perBlock =
            a + BytesPerLine < ServiceBlocksFrom ? LinesPerPage : LinesPerServiceBlock;
        if (counter == perBlock) {
            blank();
            counter = 0;
        }
    }
}

} // namespace

QStringList lines(const QByteArray& image, Mode mode) {
    QStringList out;
    out.reserve(LineCount);
    forEachLine([&](int a) { out << dataLine(image, a, mode); }, [&] { out << QString(); });
    return out;
}

QString text(const QByteArray& image, Mode mode) {
    // Built in one string rather than joined from the lines: one allocation.
    QString out;
    // Enough for the longer decimal lines with all line breaks, so the string does not have to
    // grow while it is filled.
    out.reserve(qsizetype(DataLineCount) * (MaxLineLength + 1) + LineCount);
    bool first = true;
    // Puts the break before a line instead of after it, so the text does not start with one. It
    // also serves as the blank line: called with nothing appended, it leaves an empty line, and
    // the result matches lines() joined by "\n".
    const auto newLine = [&] {
        if (!first) out += QLatin1Char('\n');
        first = false;
    };
    forEachLine(
        [&](int a) {
            newLine();
            appendDataLine(out, image, a, mode);
        },
        newLine);
    return out;
}

Explanation explainAddress(const QByteArray& image, int address) {
    if (address < 0 || address >= ImageSize) return {};
    // An explanation with an empty address too, so the address panel keeps its earlier text,
    // unlike an unused byte of a page, which gets its address and an empty meaning.
    if (address >= PagesEnd && address < UnnamedEnd) return {};
    Explanation e;
    // The inner string is made first so that only the hexadecimal digits are put in upper case.
    // Four digits are enough, as the last address is 32767 (7FFF).
    e.address = QStringLiteral("%1 [%2]").arg(address).arg(
        QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper());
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
    // An address that belongs to no field still returns its number, with the meaning empty.
    return e;
}

// Takes the address from the line's own first five characters, read as hexadecimal, so the caller
// need not know the line number. A decimal dump line would be misread here.
std::optional<int> addressAtCursor(const QString& line, int column) {
    const QString head = line.left(5);
    if (head.trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    const int lineAddress = head.toInt(&ok, 16);
    if (!ok) return std::nullopt;
    int index = -1;
    // A byte covers three columns: before its first digit, before its second and just after it.
    // Columns 8 to 10 give byte 0 and 29 to 31 byte 7; column 32 is the gap between the halves.
    // Column 36 gives 8 + 3 / 3 = byte 9.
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
        // A cancelled read gets no error code in the status line, but showLastError below runs in
        // both cases.
        if (!ex.cancelled())
            op.status(QStringLiteral("Ошибка  [%1]").arg(analyzerops::lastError(ex)));
        ex.setProgress(0, ImageSize - 1);
        ex.driver().errors().showLastError(op);
        return std::nullopt;
    }
    ex.setProgress(0, ImageSize - 1);
    op.status(QStringLiteral("Формирование дампа"));
    // This constructor copies the bytes, so the returned image does not depend on the reply buffer
    // that later requests use.
    return QByteArray(reinterpret_cast<const char*>(ex.reply()), ImageSize);
}

} // namespace memorydump
