// SPDX-License-Identifier: MIT
#include "analyzer/serviceinfo.h"

#include "analysis/dates.h"
#include "analysis/numfmt.h"
#include "analyzer/analyzerops.h"
#include "analyzer/pages.h"
#include "analyzer/servicesteps.h"
#include "operator.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"

#include <array>

using namespace analyzerops;
using namespace servicesteps;

namespace serviceinfo {

namespace {

// Builds the service list by sending one request after another and turning each reply into a line
// of text. readServiceInformation asks for the version first, and whether that command is
// recognised decides which requests the later steps send and how page occupancy is found. The
// steps share the exchange's reply, which each one turns into text before sending the next
// request, and the list's write position. A step that returns false has already had its failure
// reported, and the partly filled list is dropped.
struct NamedColour {
    uint32_t ref;
    const char* name;
};

// The position in the table is the colour number, so green, red and blue must stay at 2, 9 and 11
// to match TextColour. A row inserted before them would recolour the list.
constexpr std::array<NamedColour, ColourTableSize> ColourTable = {{
    {0x000000, "black"},
    {0x000080, "maroon"},
    {0x008000, "green"},
    {0x008080, "olive"},
    {0x800000, "navy"},
    {0x800080, "purple"},
    {0x808000, "teal"},
    {0x808080, "grey"},
    {0xC0C0C0, "silver"},
    {0x0000FF, "red"},
    {0x00FF00, "lime"},
    {0xFF0000, "blue"},
    {0xFF00FF, "fuchsia"},
    {0xFFFF00, "aqua"},
    {0xFFFFFF, "white"},
}};

// Strips the space character only; tabs stay. A text made up of spaces becomes empty, which
// addLine then turns into a single space.
QString withoutLeadingSpaces(const QString& text) {
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

QString versionLine() {
    return QStringLiteral("Номер версии ПО анализатора");
}

// Kept in one place because both command sets show this line, though at different moments: the new
// one from a request, the old one after counting the pages.
const QString& usedCountName() {
    static const QString name = QStringLiteral("Количество активных записей");
    return name;
}

const QString& pagesTitle() {
    static const QString title = QStringLiteral("Сведения о записях ДЗМ");
    return title;
}

void addPageLine(ServiceList& list, int page, bool used) {
    list.addLine(QString::number(page),
                 used ? QStringLiteral("  Занята") : QStringLiteral("  Свободна"),
                 used ? Red : Green);
}

// One request of the list: answered and recognised, or the failure shown
// and the list ends.
bool ask(Exchange& ex, Operator& op, const Request& r) {
    // The false leaves the status text standing when the exchange fails. An unrecognised command
    // also gives false here, so a request that an analyzer may lack must not go through this
    // function.
    return request(ex, op, r, false);
}

// Steps of the list; each false ends it.
bool readGeneral(Exchange& ex, Operator& op, ServiceList& list, bool newCommands) {
    // The count is requested from the new command set only; for the old one readPageBytes works it
    // out and inserts the line later.
    if (newCommands) {
        if (!ask(ex, op, Request::usedPageCount())) return false;
        list.addLine(usedCountName(), QString::number(replyValue16(ex)));
    }
    if (!ask(ex, op, Request::readSerialNumber())) return false;
    list.addLine(QStringLiteral("Серийный номер анализатора"), QString::number(replyValue24(ex)));
    if (!ask(ex, op, Request::manufactureDate())) return false;
    list.addLine(QStringLiteral("Дата выпуска"), manufactureDateText(ex));
    if (!ask(ex, op, Request::referenceVoltage())) return false;
    list.addLine(QStringLiteral("Опорное напряжение АЦП, мВ"), QString::number(replyValue16(ex)));
    if (!ask(ex, op, Request::clockFrequency())) return false;
    // The reply is in hundredths of a hertz: 3276800 stands for 32768 Hz.
    list.addLine(QStringLiteral("Частота генератора часовой микросхемы, Гц"),
                 formatWidthDecimals(replyValue24(ex) / 100.0, 8, 1));
    if (!ask(ex, op, Request::clockCorrection())) return false;
    // The stored value is in milliseconds and is shown in seconds with the opposite sign: 1500
    // becomes -1.5. Zero bypasses the formatting and appears as a bare 0.
    const int correction = replySigned16(ex);
    list.addLine(QStringLiteral("Корректирующий коэффициент, сек/сутки"),
                 correction == 0 ? QStringLiteral("0")
                                 : formatWidthDecimals(-correction / 1000.0, 6, 3));
    return true;
}

bool readSwitches(Exchange& ex, Operator& op, ServiceList& list, bool newCommands) {
    if (!ask(ex, op, Request::virtualRate())) return false;
    const bool virtualRate = ex.reply()[3] != 0;
    list.addLine(QStringLiteral("Расчет виртуальной скорости коррозии в анализаторе"),
                 virtualRate ? QStringLiteral("Установлен") : QStringLiteral("Отменен"),
                 virtualRate ? Green : Red);
    if (!ask(ex, op, Request::clockDisplay())) return false;
    const bool clockDisplay = ex.reply()[3] != 0;
    list.addLine(QStringLiteral("Индикация параметров часовой микросхемы в анализаторе"),
                 clockDisplay ? QStringLiteral("Установлена") : QStringLiteral("Отменена"),
                 clockDisplay ? Green : Red);
    if (!newCommands) return true;
    if (!ask(ex, op, Request::writeDelay())) return false;
    // The flag is taken from byte 2 here, while the two switches above are read from byte 3.
    const bool delayed = ex.reply()[2] != 0;
    list.addLine(QStringLiteral("Задержка записи в ПЗУ"),
                 delayed ? QStringLiteral("Есть") : QStringLiteral("Нет"), delayed ? Green : Red);
    // An analyzer that cannot measure its battery leaves the line out.
    if (!ex.send(Request::batteryVoltage())) {
        reportFailure(ex, op, false);
        return false;
    }
    // The reply is in millivolts, so 3050 is shown as 3.05 V.
    if (ex.commandKnown())
        list.addLine(QStringLiteral("Напряжение батареи питания, В"),
                     formatWidthDecimals(replyValue16(ex) / 1000.0, 3, 2));
    return true;
}

bool readClock(Exchange& ex, Operator& op, ServiceList& list, bool newCommands) {
    if (!ask(ex, op, Request::clockDate())) return false;
    const uint8_t* date = ex.reply();
    list.addLine(QStringLiteral("Текущая дата"), dateText(RecordDate{date[1], date[2], date[3]}));
    if (!ask(ex, op, Request::clockTime())) return false;
    const uint8_t* time = ex.reply();
    // Hours are printed as they are and minutes padded to two digits: 9 and 5 give 9:05.
    list.addLine(QStringLiteral("Текущее время"),
                 QString::number(time[1]) + QLatin1Char(':') +
                     QStringLiteral("%1").arg(time[2], 2, 10, QLatin1Char('0')));
    if (!newCommands) return true;
    std::array<uint8_t, 3> setDate{}; // year, month, day
    // Listed from the highest address down, because the memory holds day, month, year while
    // RecordDate takes year, month, day. Index i must mean the same in both arrays.
    const std::array<int, 3> addresses = {DeviceMemory::ClockSetYear, DeviceMemory::ClockSetMonth,
                                          DeviceMemory::ClockSetDay};
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (!ask(ex, op, Request::readByte(addresses[i]))) return false;
        setDate[i] = ex.reply()[3];
    }
    list.addLine(QStringLiteral("Последняя дата установки времени"),
                 dateText(RecordDate{setDate[0], setDate[1], setDate[2]}));
    return true;
}

// The new command set: the whole table in one reply.
bool readOccupancyTable(Exchange& ex, Operator& op, ServiceList& list) {
    list.addLine(pagesTitle(), QString(), Black, Blue);
    ProgressModeReset modeReset(ex);
    ex.setProgressMode(1);
    ex.setProgress(0, DeviceMemory::PageCount - 1);
    if (!ask(ex, op, Request::occupancyTable())) return false;
    // The table begins at byte 0 of the reply, one byte for each page, with no leading bytes to
    // skip as in the single-value replies.
    for (int page = 0; page < DeviceMemory::PageCount; ++page)
        addPageLine(list, page, ex.reply()[page] != 0);
    ex.setProgress(0, DeviceMemory::PageCount - 1);
    return true;
}

// The old command set: the first byte of every page (the year of its
// initialisation date, 0 on a free page), one request each; the count
// goes into a row left free above the title.
bool readPageBytes(Exchange& ex, Operator& op, ServiceList& list) {
    ex.setProgressMode(0);
    // The count is known only after the last page, so its row is set aside now. For an old
    // analyzer eleven lines precede it: the count gets row 11, the title row 12 and the pages rows
    // 13 to 512.
    const int countRow = list.nextRow();
    list.setNextRow(countRow + 1);
    list.addLine(pagesTitle(), QString(), Black, Blue);
    ex.setProgress(0, DeviceMemory::PageCount - 1);
    int used = 0;
    for (int page = 0; page < DeviceMemory::PageCount; ++page) {
        ex.setProgress(page, DeviceMemory::PageCount - 1);
        // A failure at any page ends the reading, and the pages already listed are discarded with
        // the list.
        if (!ask(ex, op, Request::readByte(DeviceMemory::pageAddress(page)))) return false;
        const bool isUsed = ex.reply()[3] != 0;
        addPageLine(list, page, isUsed);
        if (isUsed) ++used;
    }
    const int end = list.nextRow();
    // Steps back to the reserved row and afterwards returns to the end. Without the return, the
    // next line added would overwrite the title.
    list.setNextRow(countRow);
    list.addLine(usedCountName(), QString::number(used));
    list.setNextRow(end);
    ex.setProgress(0, DeviceMemory::PageCount - 1);
    return true;
}

} // namespace

// The range test must precede the cast: a negative number turned into size_t would index far
// outside the table.
uint32_t colourRef(int colourNumber) {
    if (colourNumber < 0 || colourNumber >= ColourTableSize) return 0;
    return ColourTable[size_t(colourNumber)].ref;
}

QString colourName(int colourNumber) {
    if (colourNumber < 0 || colourNumber >= ColourTableSize) return QStringLiteral("black");
    return QString::fromLatin1(ColourTable[size_t(colourNumber)].name);
}

ServiceList::ServiceList() {
    clear();
}

void ServiceList::clear() {
    // The spaces and black colours come from the default values of Line, so changing those changes
    // what an empty row shows.
    rows_ = QList<Line>(RowCount);
    next_ = 0;
    filled_ = 0;
}

void ServiceList::addLine(const QString& name, const QString& value, int valueColour,
                          int nameColour) {
    // setNextRow accepts any number, so the position is checked at both ends here, before it is
    // used as an index.
    if (next_ < 0 || next_ >= RowCount) return;
    Line& line = rows_[next_];
    line.name = QLatin1Char(' ') + withoutLeadingSpaces(name);
    line.value = QLatin1Char(' ') + withoutLeadingSpaces(value);
    line.nameColour = nameColour;
    line.valueColour = valueColour;
    ++next_;
    // Filling an earlier row must not shrink the list: writing row 11 after row 512 leaves the
    // count at 513.
    filled_ = qMax(filled_, next_);
}

std::optional<QString> readFirmwareVersion(Exchange& ex, Operator& op) {
    // Tested before the guard is created, since the guard marks this very operation as busy. It
    // holds until the function returns, early returns included.
    if (ex.busy()) return std::nullopt;
    Exchange::BusyGuard busy(ex);
    if (!ask(ex, op, Request::version())) return std::nullopt;
    const QString text = QStringLiteral("Версия ПО анализатора ") + versionText(ex);
    op.status(text);
    return text;
}

std::optional<ServiceList> readServiceInformation(Exchange& ex, Operator& op) {
    if (ex.busy()) return std::nullopt;
    Exchange::BusyGuard busy(ex);
    ServiceList list;
    op.status(QStringLiteral("Чтение служебной информации анализатора"));
    list.addLine(QStringLiteral("Общие данные"), QString(), Black, Blue);

    // The version decides which list this analyzer gets; not knowing it is
    // no error here.
    if (!ex.send(Request::version())) {
        reportFailure(ex, op, false);
        return std::nullopt;
    }
    // Kept in a variable because the exchange's own answer concerns the latest command, and many
    // more follow.
    const bool newCommands = ex.commandKnown();
    if (newCommands)
        list.addLine(versionLine(), versionText(ex));
    else
        list.addLine(versionLine(), QStringLiteral("Устаревшая: <12.07.23"), Red);

    if (!readGeneral(ex, op, list, newCommands)) return std::nullopt;
    if (!readSwitches(ex, op, list, newCommands)) return std::nullopt;
    if (!readClock(ex, op, list, newCommands)) return std::nullopt;
    const bool pagesRead =
        newCommands ? readOccupancyTable(ex, op, list) : readPageBytes(ex, op, list);
    if (!pagesRead) return std::nullopt;
    return list;
}

} // namespace serviceinfo
