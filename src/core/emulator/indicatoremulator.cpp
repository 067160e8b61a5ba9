#include "emulator/analyzeremulator.h"

#include "files/atomicfile.h"
#include "files/pathcheck.h"
#include "link/clock.h"
#include "protocol/commands.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace DeviceMemory;

const char kIdentification[] = "CORRODAT FOR MVR V16.10.01";
// Another firmware generation's text: right shape, not ours.
const char kWrongIdentification[] = "CORRODAT FOR MVR V15.02.11";

// The day the seeded analyzers were last used; a new emulator's clock starts
// there at noon, so that nothing depends on when a test runs.
const QDate kLastUse(2012, 10, 30);

// The analyzer keeps years as year - 2000 in one byte.
bool yearFits(const QDate& d) {
    return d.isValid() && d.year() >= 2000 && d.year() <= 2255;
}

QByteArray padded(const QByteArray& text) {
    QByteArray t = text.left(AnalyzerEmulator::IdentificationSize);
    t.append(QByteArray(AnalyzerEmulator::IdentificationSize - t.size(), ' '));
    return t;
}

int pageOf(uint8_t high, uint8_t low) {
    return high * 256 + low;
}

RecordDate toDate3(const QDate& d) {
    return {static_cast<uint8_t>(d.year() - 2000), static_cast<uint8_t>(d.month()),
            static_cast<uint8_t>(d.day())};
}

// Deterministic on every platform: mt19937's sequence is fixed by the
// standard, the distributions of the library are not, so ranges are mapped here.
class Dice {
public:
    explicit Dice(quint32 seed) : gen_(seed) {}
    // Uniform in lo..hi (inclusive).
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
        const uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % span);
        uint32_t v;
        do {
            v = static_cast<uint32_t>(gen_());
        } while (v >= limit);
        return lo + static_cast<int>(v % span);
    }
    bool chance(int percent) { return range(1, 100) <= percent; }

private:
    std::mt19937 gen_;
};

// Which pages hold an indicator: scattered, so that the used pages are
// not simply the first ones.
std::vector<int> scatteredPages(Dice& dice) {
    const int count = dice.range(24, 60);
    std::vector<int> pages(PageCount);
    for (int p = 0; p < PageCount; ++p)
        pages[static_cast<size_t>(p)] = p;
    for (int i = 0; i < count; ++i)
        std::swap(pages[static_cast<size_t>(i)],
                  pages[static_cast<size_t>(dice.range(i, PageCount - 1))]);
    pages.resize(static_cast<size_t>(count));
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The indicator of the `index`-th used page, numbered `id`, read by `today`.
AnalyzerPage randomIndicator(Dice& dice, size_t index, uint32_t id, const QDate& today) {
    AnalyzerPage pg;
    pg.setId(id);

    // Design: the first two are one of each, the rest mixed.
    const bool monolith = index == 1 || (index > 1 && dice.chance(35));
    const int n = monolith ? dice.range(4, 11) : dice.range(4, 16); // elements, 1..n-1 indicate
    pg.setElementCount(static_cast<uint8_t>(n));
    if (monolith) {
        static const int firsts[] = {100, 200, 300, 500};
        static const int steps[] = {50, 100, 150};
        const int step = steps[dice.range(0, 2)];
        pg.setFirstElementThickness(static_cast<uint16_t>(firsts[dice.range(0, 3)]));
        pg.setThicknessStep(static_cast<uint16_t>(step));
        pg.setElementThickness(static_cast<uint16_t>(step));
    } else {
        static const int plates[] = {50, 100, 150, 200, 250};
        pg.setElementThickness(static_cast<uint16_t>(plates[dice.range(0, 4)]));
    }

    // Indicators made from 2008 on: the table treats earlier dates as faults.
    const QDate indicatorMade = QDate(2008, 1, 15).addDays(dice.range(0, 1200));
    const QDate init = indicatorMade.addDays(dice.range(7, 240));
    pg.setMadeDate(toDate3(indicatorMade));
    pg.setDates(0, toDate3(init));

    // How far it has corroded: the first three cover the intact, the
    // partly and the fully corroded case whatever the seed.
    const int working = n - 1;
    int corroded;
    const int kind = index < 3 ? static_cast<int>(index) : dice.range(0, 9);
    if (kind == 0 || kind >= 7)
        corroded = 0;
    else if (kind == 2 || kind == 6)
        corroded = working;
    else
        corroded = dice.range(1, std::max(1, working - 1));
    if (corroded > 0) {
        // Strictly later dates, all on or before today.
        const int span = static_cast<int>(init.daysTo(today));
        const int maxStep = std::max(1, span / corroded);
        QDate d = init;
        for (int k = 1; k <= corroded; ++k) {
            d = d.addDays(dice.range(1, maxStep));
            pg.setDates(k, toDate3(d));
        }
    }
    return pg;
}

} // namespace

QByteArray AnalyzerEmulator::identificationReply() {
    return padded(QByteArray(kIdentification));
}

AnalyzerEmulator::AnalyzerEmulator() {
    // A freshly set-up analyzer with an empty memory.
    setSerialNumber(512);
    setManufactureDate(QDate(2012, 3, 5));
    setReferenceVoltage(5000);
    setClockFrequency(3276800); // 32768.00 Hz
    wallTime_.start();
    clockBase_ = QDateTime(kLastUse, QTime(12, 0), Qt::UTC);
}

// ---------------------------------------------------------------- protocol

QByteArray AnalyzerEmulator::feed(const QByteArray& fromPc) {
    QByteArray out;
    for (const char c : fromPc) {
        pending_[static_cast<size_t>(pendingCount_++)] = static_cast<uint8_t>(c);
        if (pendingCount_ < RequestSize) continue;
        pendingCount_ = 0;
        const Request rq = pending_;
        requests_.append(rq);
        if (noReply_ || silent_.contains(Command(rq[0]))) continue;
        QByteArray reply = answer(rq);
        if (cutAfter_ >= 0 && reply.size() > cutAfter_) reply.truncate(cutAfter_);
        out += reply;
    }
    return out;
}

void AnalyzerEmulator::reset() {
    pendingCount_ = 0;
    pending_.fill(0);
}

QByteArray AnalyzerEmulator::reply4(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    QByteArray r(4, '\0');
    r[0] = static_cast<char>(b0);
    r[1] = static_cast<char>(b1);
    r[2] = static_cast<char>(b2);
    r[3] = static_cast<char>(b3);
    return r;
}

QByteArray AnalyzerEmulator::notRecognised() {
    return reply4(0, NotRecognised, NotRecognised, NotRecognised);
}

QByteArray AnalyzerEmulator::answer(const Request& rq) {
    const Command cmd = Command(rq[0]);
    const uint8_t code = rq[0];
    if (forgotten_.contains(cmd)) return notRecognised();
    const int page = pageOf(rq[1], rq[2]);
    const int address = page; // address commands split the address the same way
    if (isIndicatorCommand(code)) {
        if (unplugAfter_ == 0) {
            indicatorConnected_ = false;
            unplugAfter_ = -1;
        } else if (unplugAfter_ > 0) {
            --unplugAfter_;
        }
    }

    switch (cmd) {
    case Command::Identification:
        if (wrongIdentification_) return padded(QByteArray(kWrongIdentification));
        return identification_.isEmpty() ? identificationReply() : identification_;

    case Command::WholeImage:
        return memory();

    case Command::ClearPage: {
        if (!isPage(page)) return notRecognised();
        if (page == stuckPage_) return reply4(code, 0, 255, 255);
        std::fill_n(mem_.begin() + pageAddress(page), PageSize, uint8_t(0));
        return reply4(code, 0, 0, 0);
    }

    case Command::ReadPage:
        if (!isPage(page)) return notRecognised();
        return this->page(page).toByteArray();

    case Command::ReadByte:
        if (address >= ImageSize) return notRecognised();
        return reply4(code, 0, 0, mem_[static_cast<size_t>(address)]);

    case Command::WriteByte:
        if (address >= ImageSize) return notRecognised();
        mem_[static_cast<size_t>(address)] = rq[3];
        return reply4(code, 0, 0, rq[3]);

    case Command::PageBufferByte:
        if (rq[2] >= PageSize) return notRecognised();
        pageBuffer_.bytes()[rq[2]] = rq[3];
        return reply4(code, 0, 0, rq[3]);

    case Command::StorePageBuffer:
        if (!isPage(page)) return notRecognised();
        setPage(page, pageBuffer_);
        return reply4(code, 0, 0, 0);

    case Command::PageId: {
        if (!isPage(page)) return notRecognised();
        const uint32_t id = this->page(page).id();
        return reply4(code, uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id));
    }

    case Command::SerialNumber: {
        const uint32_t s = serialNumber();
        return reply4(code, uint8_t(s >> 16), uint8_t(s >> 8), uint8_t(s));
    }
    case Command::WriteSerialNumber:
        std::copy(rq.begin() + 1, rq.end(), mem_.begin() + SerialNumber);
        return reply4(code, 0, 0, 0);

    case Command::ManufactureDate:
        return reply4(code, mem_[ManufactureYear], mem_[ManufactureMonth], mem_[ManufactureDay]);
    case Command::SetManufactureDate:
        // Kept as given, like any stored value; only the running clock
        // needs a date that exists.
        mem_[ManufactureYear] = rq[1];
        mem_[ManufactureMonth] = rq[2];
        mem_[ManufactureDay] = rq[3];
        return reply4(code, 0, 0, 0);

    case Command::ReferenceVoltage:
        return reply4(code, 0, mem_[ReferenceVoltage], mem_[ReferenceVoltage + 1]);
    case Command::SetReferenceVoltage:
        mem_[ReferenceVoltage] = rq[2];
        mem_[ReferenceVoltage + 1] = rq[3];
        return reply4(code, 0, 0, 0);

    case Command::ClockFrequency:
        return reply4(code, mem_[ClockFrequency], mem_[ClockFrequency + 1],
                      mem_[ClockFrequency + 2]);
    case Command::SetClockFrequency:
        std::copy(rq.begin() + 1, rq.end(), mem_.begin() + ClockFrequency);
        return reply4(code, 0, 0, 0);

    case Command::ClockCorrection:
        return reply4(code, 0, mem_[ClockCorrection], mem_[ClockCorrection + 1]);
    case Command::SetClockCorrection:
        mem_[ClockCorrection] = rq[2];
        mem_[ClockCorrection + 1] = rq[3];
        return reply4(code, 0, 0, 0);

    case Command::VirtualRate:
        return reply4(code, 0, 0, mem_[VirtualRateFlag]);
    case Command::SetVirtualRate:
        setVirtualRate(rq[3] != 0);
        return reply4(code, 0, 0, 0);
    case Command::ClockDisplay:
        return reply4(code, 0, 0, mem_[ClockDisplayFlag]);
    case Command::SetClockDisplay:
        setClockDisplay(rq[3] != 0);
        return reply4(code, 0, 0, 0);

    case Command::ClockTime:
    case Command::ClockDate:
    case Command::SetClockTime:
    case Command::SetClockDate:
        return answerClock(rq);

    case Command::IndicatorReadByte:
    case Command::WriteIndicator:
    case Command::EnterProgramming:
    case Command::LeaveProgramming:
    case Command::IndicatorPresent:
    case Command::ReadIndicator:
    case Command::IndicatorChip:
        return answerIndicator(rq);
    case Command::TransferByte:
    case Command::TransferReadBack:
    case Command::TransferToIndicator:
    case Command::IndicatorByte:
        if (oldTransferSet_) return notRecognised();
        return answerIndicator(rq);

    default:
        if (isNewCommand(code) && !oldCommandSet_) return answerNewCommand(rq);
        return notRecognised();
    }
}

bool AnalyzerEmulator::isNewCommand(uint8_t code) {
    switch (Command(code)) {
    case Command::WriteDelay:
    case Command::SetMemoryChip:
    case Command::BatteryVoltage:
    case Command::ServicingDevice:
        return true;
    default:
        return code >= commandCode(Command::Version) &&
               code <= commandCode(Command::OccupancyTable);
    }
}

QByteArray AnalyzerEmulator::answerClock(const Request& rq) {
    const Command cmd = Command(rq[0]);
    const uint8_t code = rq[0];
    const QDateTime now = clockDateTime();
    switch (cmd) {
    case Command::ClockTime:
        return reply4(code, uint8_t(now.time().hour()), uint8_t(now.time().minute()),
                      uint8_t(now.time().second()));
    case Command::ClockDate:
        return reply4(code, uint8_t(now.date().year() - 2000), uint8_t(now.date().month()),
                      uint8_t(now.date().day()));
    default:
        break;
    }
    QDateTime set = now;
    if (cmd == Command::SetClockTime) {
        const QTime t(rq[1], rq[2], rq[3]);
        if (!t.isValid()) return notRecognised();
        set.setTime(t);
    } else {
        const QDate d(2000 + rq[1], rq[2], rq[3]);
        if (!d.isValid()) return notRecognised();
        set.setDate(d);
    }
    setClockDateTime(set);
    setClockSetDate(set.date());
    mem_[ClockResetFlag] = 0;
    return reply4(code, 0, 0, 0);
}

QByteArray AnalyzerEmulator::answerNewCommand(const Request& rq) {
    const Command cmd = Command(rq[0]);
    const uint8_t code = rq[0];
    const int page = pageOf(rq[1], rq[2]);
    switch (cmd) {
    case Command::Version:
        return reply4(code, version_[0], version_[1], version_[2]);
    case Command::BeforeMarkFree: // the PC announces that it marks a page free / used next
    case Command::BeforeMarkUsed:
        return reply4(code, 0, 0, 0);
    case Command::PagesCleared: // every page was cleared: nothing is used any more
        std::fill_n(mem_.begin() + OccupancyTable, PageCount, uint8_t(0));
        setUsedPageCounter(0);
        return reply4(code, 0, 0, 0);
    case Command::UsedPageCount: {
        const int n = usedPageCounter();
        return reply4(code, 0, uint8_t(n >> 8), uint8_t(n));
    }
    case Command::MarkPage:
        if (!isPage(page)) return notRecognised();
        mem_[static_cast<size_t>(OccupancyTable + page)] = rq[3] != 0 ? 1 : 0;
        recount();
        return reply4(code, 0, 0, rq[3] != 0 ? 1 : 0);
    case Command::UsedPages: {
        // The flagged pages in page order, as many as the counter says.
        const int wanted = usedPageCounter();
        QByteArray out;
        out.reserve(wanted * PageSize);
        int sent = 0;
        for (int p = 0; p < PageCount && sent < wanted; ++p) {
            if (!pageFlag(p)) continue;
            out.append(reinterpret_cast<const char*>(mem_.data()) + pageAddress(p), PageSize);
            ++sent;
        }
        return out;
    }
    case Command::OccupancyTable:
        return QByteArray(reinterpret_cast<const char*>(mem_.data()) + OccupancyTable, PageCount);
    case Command::WriteDelay:
        return reply4(code, 0, mem_[WriteDelayFlag], 0);
    case Command::SetMemoryChip:
        mem_[WriteDelayFlag] = rq[2];
        return reply4(code, 0, 0, 0);
    case Command::BatteryVoltage:
        return reply4(code, 0, uint8_t(battery_ >> 8), uint8_t(battery_));
    case Command::ServicingDevice:
        return answerServicingDevice(rq);
    default: // 66 is not a command of any analyzer
        return notRecognised();
    }
}

bool AnalyzerEmulator::isIndicatorCommand(uint8_t code) {
    switch (Command(code)) {
    case Command::PageBufferByte:
    case Command::IndicatorReadByte:
    case Command::WriteIndicator:
    case Command::EnterProgramming:
    case Command::LeaveProgramming:
    case Command::IndicatorPresent:
    case Command::ReadIndicator:
    case Command::TransferByte:
    case Command::TransferReadBack:
    case Command::TransferToIndicator:
    case Command::IndicatorByte:
    case Command::IndicatorChip:
        return true;
    default:
        return false;
    }
}

QByteArray AnalyzerEmulator::answerIndicator(const Request& rq) {
    const Command cmd = Command(rq[0]);
    const uint8_t code = rq[0];
    const uint8_t index = rq[2];
    if (cmd == Command::LeaveProgramming) {
        programmingMode_ = false;
        return reply4(code, 0, 0, 0);
    }
    if (cmd == Command::EnterProgramming) {
        if (modesEnforced_ && configurationMode_) return notRecognised();
        programmingMode_ = true;
        return reply4(code, 0, 0, 0);
    }
    if (modesEnforced_ && !programmingMode_) return notRecognised();
    switch (cmd) {
    case Command::IndicatorPresent:
        return reply4(code, 0, 0, indicatorConnected_ ? 255 : 0);
    case Command::IndicatorChip:
        if (!indicatorConnected_) return reply4(code, 0, 0, 0);
        return reply4(code, 0, indicatorChip_[0], indicatorChip_[1]);
    case Command::IndicatorReadByte:
        if (index >= IndicatorSize) return notRecognised();
        return reply4(code, 0, index, readBuffer_[index]);
    case Command::TransferByte:
        if (index >= IndicatorSize) return notRecognised();
        pageBuffer_.bytes()[index] = rq[3];
        return reply4(code, 0, 0, 0);
    case Command::TransferReadBack:
        if (index >= IndicatorSize) return notRecognised();
        return reply4(code, 0, index, pageBuffer_.bytes()[index]);
    case Command::WriteIndicator:
    case Command::TransferToIndicator:
        if (!indicatorConnected_) return notRecognised();
        writeIndicator();
        return reply4(code, 0, 0, 0);
    case Command::ReadIndicator:
        if (!indicatorConnected_) return notRecognised();
        readBuffer_ = indicator_;
        return reply4(code, 0, 0, 0);
    case Command::IndicatorByte:
        if (!indicatorConnected_ || index >= IndicatorSize) return notRecognised();
        return reply4(code, 0, index, indicator_[index]);
    default:
        return notRecognised();
    }
}

void AnalyzerEmulator::writeIndicator() {
    std::copy(pageBuffer_.bytes().begin(), pageBuffer_.bytes().end(), indicator_.begin());
    if (faultyIndicatorByte_ >= 0 && faultyIndicatorByte_ < IndicatorSize)
        indicator_[static_cast<size_t>(faultyIndicatorByte_)] ^= 0x01;
}

QByteArray AnalyzerEmulator::answerServicingDevice(const Request& rq) {
    const uint8_t code = rq[0];
    const uint8_t function = rq[1];
    auto deviceError = [&](uint8_t number) {
        return reply4(code, uint8_t(ServicingDevice::StatusErrorAbove | function), 0, number);
    };
    constexpr uint8_t NoAnswer = 21;       // no answer from the RS485 device
    constexpr uint8_t AddressRefused = 13; // register address not allowed

    switch (function) {
    case ServicingFunction::Enter:
        if (modesEnforced_ && programmingMode_) return notRecognised();
        configurationMode_ = true;
        return reply4(code, 0, 0, 0);
    case ServicingFunction::Leave:
        configurationMode_ = false;
        return reply4(code, 0, 0, 0);
    case ServicingFunction::AdapterTest:
    case ServicingFunction::Version:
    case ServicingFunction::Type:
    case ServicingFunction::ReadParameter:
    case ServicingFunction::WriteParameter:
        break;
    default:
        return notRecognised();
    }
    if (modesEnforced_ && !configurationMode_) return notRecognised();

    if (function == ServicingFunction::AdapterTest)
        return reply4(code, 0, 0, adapterConnected_ ? 0 : 255);
    if (function == ServicingFunction::Version) {
        const uint32_t v = adapterConnected_ ? servicingDeviceVersion() : 0;
        return reply4(code, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    }
    if (!adapterConnected_) return deviceError(NoAnswer);
    if (function == ServicingFunction::Type) {
        if (deviceError_ != 0) return deviceError(deviceError_);
        return reply4(code, 0, 0, deviceType_);
    }

    // A parameter, named as this device's version names it.
    const bool byLetter = servicingDeviceVersion() < ServicingDevice::FirstNumberedVersion;
    const int number = byLetter ? int(rq[2]) - 'A' : int(rq[2]);
    if (number < 0 || number >= ServicingDevice::ParameterCount) return deviceError(AddressRefused);
    if (function == ServicingFunction::ReadParameter)
        return reply4(code, 0, 0, deviceParameters_[static_cast<size_t>(number)]);
    deviceParameters_[static_cast<size_t>(number)] = rq[3];
    return reply4(code, 0, 0, 0);
}

QByteArray AnalyzerEmulator::indicatorMemory() const {
    return QByteArray(reinterpret_cast<const char*>(indicator_.data()), IndicatorSize);
}

QByteArray AnalyzerEmulator::readBuffer() const {
    return QByteArray(reinterpret_cast<const char*>(readBuffer_.data()), IndicatorSize);
}

bool AnalyzerEmulator::setIndicatorMemory(const QByteArray& bytes) {
    if (bytes.size() != IndicatorSize) return false;
    std::memcpy(indicator_.data(), bytes.constData(), IndicatorSize);
    return true;
}

uint32_t AnalyzerEmulator::servicingDeviceVersion() const {
    return uint32_t(deviceParameters_[10]) * 10000u + uint32_t(deviceParameters_[11]) * 100u +
           uint32_t(deviceParameters_[12]);
}

bool AnalyzerEmulator::setServicingDeviceVersion(uint32_t version) {
    if (version > 999999) return false;
    deviceParameters_[10] = uint8_t(version / 10000);
    deviceParameters_[11] = uint8_t(version / 100 % 100);
    deviceParameters_[12] = uint8_t(version % 100);
    return true;
}

void AnalyzerEmulator::setServicingDeviceParameter(int number, uint8_t value) {
    if (number < 0 || number >= ServicingDevice::ParameterCount) return;
    deviceParameters_[static_cast<size_t>(number)] = value;
}

void AnalyzerEmulator::setIdentificationText(const QByteArray& text) {
    identification_ = text.isEmpty() ? QByteArray() : padded(text);
}

// ------------------------------------------------------------------ memory

uint16_t AnalyzerEmulator::get16(int address) const {
    return qFromBigEndian<quint16>(mem_.data() + address);
}
void AnalyzerEmulator::put16(int address, uint16_t v) {
    qToBigEndian<quint16>(v, mem_.data() + address);
}

QByteArray AnalyzerEmulator::memory() const {
    return QByteArray(reinterpret_cast<const char*>(mem_.data()), ImageSize);
}

bool AnalyzerEmulator::setMemory(const QByteArray& image) {
    if (image.size() != ImageSize) return false;
    std::memcpy(mem_.data(), image.constData(), ImageSize);
    return true;
}

uint8_t AnalyzerEmulator::byte(int address) const {
    if (address < 0 || address >= ImageSize) return 0;
    return mem_[static_cast<size_t>(address)];
}

void AnalyzerEmulator::setByte(int address, uint8_t value) {
    if (address < 0 || address >= ImageSize) return;
    mem_[static_cast<size_t>(address)] = value;
}

AnalyzerPage AnalyzerEmulator::page(int n) const {
    if (!isPage(n)) return {};
    return AnalyzerPage::fromBytes(mem_.data() + pageAddress(n));
}

void AnalyzerEmulator::setPage(int n, const AnalyzerPage& page) {
    if (!isPage(n)) return;
    std::copy(page.bytes().begin(), page.bytes().end(), mem_.begin() + pageAddress(n));
}

void AnalyzerEmulator::storeIndicator(int n, const AnalyzerPage& page) {
    if (!isPage(n)) return;
    setPage(n, page);
    mem_[static_cast<size_t>(OccupancyTable + n)] = page.isFree() ? 0 : 1;
    recount();
}

void AnalyzerEmulator::rebuildOccupancy() {
    for (int p = 0; p < PageCount; ++p)
        mem_[static_cast<size_t>(OccupancyTable + p)] = page(p).isFree() ? 0 : 1;
    recount();
}

bool AnalyzerEmulator::pageFlag(int n) const {
    return isPage(n) && mem_[static_cast<size_t>(OccupancyTable + n)] != 0;
}

int AnalyzerEmulator::usedPageCounter() const {
    return get16(UsedPageCounter);
}
void AnalyzerEmulator::setUsedPageCounter(int n) {
    put16(UsedPageCounter, static_cast<uint16_t>(n));
}

int AnalyzerEmulator::flaggedPageCount() const {
    return static_cast<int>(std::count_if(mem_.begin() + OccupancyTable,
                                          mem_.begin() + OccupancyTableEnd,
                                          [](uint8_t f) { return f != 0; }));
}

void AnalyzerEmulator::recount() {
    setUsedPageCounter(flaggedPageCount());
}

void AnalyzerEmulator::clearPages() {
    std::fill(mem_.begin(), mem_.begin() + PagesEnd, uint8_t(0));
    std::fill(mem_.begin() + OccupancyTable, mem_.begin() + OccupancyTableEnd, uint8_t(0));
    setUsedPageCounter(0);
}

uint32_t AnalyzerEmulator::serialNumber() const {
    return (uint32_t(mem_[SerialNumber]) << 16) | (uint32_t(mem_[SerialNumber + 1]) << 8) |
           uint32_t(mem_[SerialNumber + 2]);
}

void AnalyzerEmulator::setSerialNumber(uint32_t serial) {
    mem_[SerialNumber] = static_cast<uint8_t>(serial >> 16);
    mem_[SerialNumber + 1] = static_cast<uint8_t>(serial >> 8);
    mem_[SerialNumber + 2] = static_cast<uint8_t>(serial);
}

QDate AnalyzerEmulator::dateAt(int yearAddress, int monthAddress, int dayAddress) const {
    return QDate(2000 + mem_[static_cast<size_t>(yearAddress)],
                 mem_[static_cast<size_t>(monthAddress)], mem_[static_cast<size_t>(dayAddress)]);
}

void AnalyzerEmulator::putDate(const QDate& date, int yearAddress, int monthAddress,
                               int dayAddress) {
    mem_[static_cast<size_t>(yearAddress)] = static_cast<uint8_t>(date.year() - 2000);
    mem_[static_cast<size_t>(monthAddress)] = static_cast<uint8_t>(date.month());
    mem_[static_cast<size_t>(dayAddress)] = static_cast<uint8_t>(date.day());
}

QDate AnalyzerEmulator::manufactureDate() const {
    return dateAt(ManufactureYear, ManufactureMonth, ManufactureDay);
}

bool AnalyzerEmulator::setManufactureDate(const QDate& date) {
    if (!yearFits(date)) return false;
    putDate(date, ManufactureYear, ManufactureMonth, ManufactureDay);
    return true;
}

uint32_t AnalyzerEmulator::clockFrequency() const {
    return (uint32_t(mem_[ClockFrequency]) << 16) | (uint32_t(mem_[ClockFrequency + 1]) << 8) |
           uint32_t(mem_[ClockFrequency + 2]);
}

void AnalyzerEmulator::setClockFrequency(uint32_t hertzTimes100) {
    mem_[ClockFrequency] = static_cast<uint8_t>(hertzTimes100 >> 16);
    mem_[ClockFrequency + 1] = static_cast<uint8_t>(hertzTimes100 >> 8);
    mem_[ClockFrequency + 2] = static_cast<uint8_t>(hertzTimes100);
}

QDate AnalyzerEmulator::clockSetDate() const {
    return dateAt(ClockSetYear, ClockSetMonth, ClockSetDay);
}

bool AnalyzerEmulator::setClockSetDate(const QDate& date) {
    if (!yearFits(date)) return false;
    putDate(date, ClockSetYear, ClockSetMonth, ClockSetDay);
    return true;
}

// ------------------------------------------------------------------- clock

qint64 AnalyzerEmulator::clockNow() const {
    return clock_ ? clock_->now() : wallTime_.elapsed();
}

void AnalyzerEmulator::setClock(const Clock* clock) {
    const QDateTime reading = clockDateTime();
    clock_ = clock;
    clockBase_ = reading;
    clockBaseAt_ = clockNow();
}

QDateTime AnalyzerEmulator::clockDateTime() const {
    // Whole seconds, as the clock chip counts them.
    const qint64 elapsedSeconds = (clockNow() - clockBaseAt_) / 1000;
    return clockBase_.addSecs(elapsedSeconds);
}

bool AnalyzerEmulator::setClockDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid() || !yearFits(dateTime.date())) return false;
    // Taken as the analyzer shows it, whatever zone it came with.
    clockBase_ = QDateTime(
        dateTime.date(),
        QTime(dateTime.time().hour(), dateTime.time().minute(), dateTime.time().second()), Qt::UTC);
    clockBaseAt_ = clockNow();
    return true;
}

// ------------------------------------------------------------------- files

bool AnalyzerEmulator::loadImage(const QString& path, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // A pipe given as the image would block the open for good.
    const files::PathCheck check = files::checkPath(path);
    if (!check.problem.isEmpty())
        return fail(QStringLiteral("cannot open memory image %1: %2").arg(path, check.problem));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open memory image %1: %2").arg(path, f.errorString()));
    // Read one byte more than an image so that a longer file is noticed
    // without reading all of it.
    const QByteArray data = f.read(ImageSize + 1);
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read memory image %1: %2").arg(path, f.errorString()));
    if (data.size() != ImageSize)
        return fail(QStringLiteral("%1 is not an analyzer memory image: it must hold exactly %2 "
                                   "bytes, it holds %3")
                        .arg(path)
                        .arg(ImageSize)
                        .arg(data.size() > ImageSize ? QStringLiteral("more")
                                                     : QString::number(data.size())));
    setMemory(data);
    return true;
}

bool AnalyzerEmulator::loadIndicatorImage(const QString& path, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const files::PathCheck check = files::checkPath(path);
    if (!check.problem.isEmpty())
        return fail(QStringLiteral("cannot open indicator image %1: %2").arg(path, check.problem));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("cannot open indicator image %1: %2").arg(path, f.errorString()));
    const QByteArray data = f.read(IndicatorSize + 1);
    if (f.error() != QFileDevice::NoError)
        return fail(
            QStringLiteral("cannot read indicator image %1: %2").arg(path, f.errorString()));
    if (data.size() != IndicatorSize)
        return fail(QStringLiteral("%1 is not an indicator image: it must hold exactly %2 bytes, "
                                   "it holds %3")
                        .arg(path)
                        .arg(IndicatorSize)
                        .arg(data.size() > IndicatorSize ? QStringLiteral("more")
                                                         : QString::number(data.size())));
    setIndicatorMemory(data);
    return true;
}

bool AnalyzerEmulator::saveImage(const QString& path, QString* error) const {
    QString reason;
    if (!files::writeFileAtomically(path, memory(), &reason)) {
        if (error) *error = QStringLiteral("cannot write memory image %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

// -------------------------------------------------------------------- seed

void AnalyzerEmulator::seed(quint32 seed) {
    Dice dice(seed);
    mem_.fill(0);
    pageBuffer_ = AnalyzerPage();

    // The analyzer was last used on this day; every date lies on or before it.
    const QDate today = kLastUse;

    setSerialNumber(static_cast<uint32_t>(dice.range(100, 9999)));
    const QDate made = QDate(2011, 1, 10).addDays(dice.range(0, 400));
    setManufactureDate(made);
    setClockSetDate(made.addDays(dice.range(0, static_cast<int>(made.daysTo(today)))));
    mem_[WriteDelayFlag] = 1;
    mem_[VirtualRateFlag] = dice.chance(50) ? 1 : 0;
    put16(ReferenceVoltage, static_cast<uint16_t>(dice.range(4950, 5050)));
    const int freq = 3276800 + dice.range(-600, 600); // 32762..32774 Hz
    setClockFrequency(static_cast<uint32_t>(freq));
    // The coefficient that goes with that frequency, in ms per day.
    const double c = (freq / 100.0 - 32768.0) / 32768.0 * 86400.0 * 1000.0;
    put16(ClockCorrection, static_cast<uint16_t>(static_cast<int16_t>(qRound(c))));

    const std::vector<int> pages = scatteredPages(dice);
    QSet<uint32_t> ids;
    for (size_t i = 0; i < pages.size(); ++i) {
        uint32_t id;
        do {
            id = static_cast<uint32_t>(dice.range(1000, 999999));
        } while (ids.contains(id));
        ids.insert(id);
        storeIndicator(pages[i], randomIndicator(dice, i, id, today));
    }
}
