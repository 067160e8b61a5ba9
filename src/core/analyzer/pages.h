// SPDX-License-Identifier: MIT
#pragma once
// The analyzer's memory as the program sees it: the 32768-byte address space,
// the 64-byte indicator page (multi-byte numbers most significant byte first)
// and the conversion between a page and the database record.

#include "database/indicatorrecord.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// Addresses of the analyzer's memory image.
namespace DeviceMemory {
constexpr int PageSize = 64;
constexpr int PageCount = 500;
constexpr int PagesEnd = PageSize * PageCount; // 32000: first address after the pages
constexpr int ImageSize = 32768;

// Service area (32000..32767). 32000..32245 carry no named data.
constexpr int ClockSetDay = 32246;
constexpr int ClockSetMonth = 32247;
constexpr int ClockSetYear = 32248; // year - 2000
// The memory chip type of command 72; non-zero = writes are delayed.
constexpr int WriteDelayFlag = 32249;
constexpr int OccupancyTable = 32250;                         // one byte per page, non-zero = used
constexpr int OccupancyTableEnd = OccupancyTable + PageCount; // 32750
constexpr int UsedPageCounter = 32750;                        // unsigned 16 bits, high byte first
constexpr int ManufactureDay = 32752;
constexpr int ManufactureMonth = 32753;
constexpr int ManufactureYear = 32754;  // year - 2000
constexpr int ClockDisplayFlag = 32755; // 1: the clock chip's parameters are displayed
constexpr int VirtualRateFlag = 32756;  // 1: the analyzer computes the virtual rate
constexpr int SerialNumber = 32757;     // unsigned 24 bits, high byte first
constexpr int ClockResetFlag = 32760;   // the clock must be set again
constexpr int ReferenceVoltage = 32761; // millivolts, unsigned 16 bits
constexpr int ClockFrequency = 32763;   // hertz x 100, unsigned 24 bits
constexpr int ClockCorrection = 32766;  // milliseconds per day, signed 16 bits

constexpr int pageAddress(int page) {
    return page * PageSize;
}
constexpr bool isPage(int page) {
    return page >= 0 && page < PageCount;
}
} // namespace DeviceMemory

// One 64-byte page of the analyzer's memory.
class AnalyzerPage {
public:
    static constexpr int Size = DeviceMemory::PageSize;
    static constexpr int DateCount = 17; // dates(16) overlaps the identification number

    enum Offset : int {
        OffInitDate = 0,           // also dates(0)
        OffDates = 0,              // dates(k) at 3k .. 3k + 2
        OffFirstCorrosionYear = 3, // dates(1).year: non-zero once element 1 has corroded
        OffId = 48,                // 24 bits; 0 = page free
        OffElementCount = 51,
        OffElementThickness = 52,
        OffMadeYear = 54,
        OffMadeMonth = 55,
        OffMadeDay = 56,
        OffFirstElementThickness = 57, // non-zero = monolithic indicator
        OffThicknessStep = 59,
        OffUnused = 61, // two bytes, written as 0
        OffFaultMark = 63,
    };

    using Bytes = std::array<uint8_t, Size>;

    AnalyzerPage() { bytes_.fill(0); }
    // Takes 64 bytes at `offset` of `data`; bytes missing at the end read as 0.
    static AnalyzerPage fromBytes(const QByteArray& data, int offset = 0);
    static AnalyzerPage fromBytes(const uint8_t* data);
    const Bytes& bytes() const { return bytes_; }
    Bytes& bytes() { return bytes_; }
    QByteArray toByteArray() const;

    // k = 0..16; out-of-range k reads as an empty date and writes nothing.
    RecordDate dates(int k) const;
    void setDates(int k, RecordDate d);
    RecordDate initDate() const { return dates(0); }
    // The year byte of element 1's corrosion date, all the memory map reads of
    // the dates: a page whose element 1 has corroded has it non-zero.
    uint8_t firstCorrosionYear() const { return bytes_[OffFirstCorrosionYear]; }

    uint32_t id() const;
    void setId(uint32_t v); // keeps bits 0..23
    uint8_t elementCount() const { return bytes_[OffElementCount]; }
    void setElementCount(uint8_t v) { bytes_[OffElementCount] = v; }
    uint16_t elementThickness() const { return get16(OffElementThickness); }
    void setElementThickness(uint16_t v) { put16(OffElementThickness, v); }
    RecordDate madeDate() const {
        return {bytes_[OffMadeYear], bytes_[OffMadeMonth], bytes_[OffMadeDay]};
    }
    void setMadeDate(RecordDate d);
    uint16_t firstElementThickness() const { return get16(OffFirstElementThickness); }
    void setFirstElementThickness(uint16_t v) { put16(OffFirstElementThickness, v); }
    uint16_t thicknessStep() const { return get16(OffThicknessStep); }
    void setThicknessStep(uint16_t v) { put16(OffThicknessStep, v); }
    uint8_t faultMark() const { return bytes_[OffFaultMark]; }
    void setFaultMark(uint8_t v) { bytes_[OffFaultMark] = v; }

    bool isFree() const { return id() == 0; }
    bool isMonolithic() const { return firstElementThickness() != 0; }

    bool operator==(const AnalyzerPage& o) const { return bytes_ == o.bytes_; }
    bool operator!=(const AnalyzerPage& o) const { return !(*this == o); }

private:
    uint16_t get16(int off) const;
    void put16(int off, uint16_t v);
    Bytes bytes_;
};

// Fills the page's fields of a record. sourceSerialNo, Note and wallThickness
// are not in the page and are left as they are (the caller fills them).
// Dates[16] receives the three bytes of the identification number.
void pageToRecord(const AnalyzerPage& page, IndicatorRecord& record);
// The same into a cleared record.
IndicatorRecord pageToRecord(const AnalyzerPage& page);

// Builds a page from a record: Dates[0..15], the low 24 bits of Id, counts,
// thicknesses and the manufacture date; everything else 0. initDate and
// Monolithic are not written (the initialisation date travels as Dates[0]).
void recordToPage(const IndicatorRecord& record, AnalyzerPage& page);
AnalyzerPage recordToPage(const IndicatorRecord& record);

// Pure helpers over buffers read from the analyzer.
namespace DeviceImage {
// Page p of a buffer holding pages from address 0 on (a whole image, or the
// page slots of the receive buffer). A page beyond the buffer reads as free.
AnalyzerPage pageAt(const QByteArray& buffer, int page);
// The pages with a non-zero identification number, with their page numbers,
// in page order.
std::vector<std::pair<int, AnalyzerPage>> usedPages(const QByteArray& buffer);
// Places the pages of a used-pages reply (used pages packed one after the
// other) at their page numbers: walks the occupancy flags from page 0 upward
// and gives each flagged page the next packed page, until `count` pages are
// placed, the flags end or the packed data run out. Result: 32000 bytes.
QByteArray unpackUsedPages(const QByteArray& packed, const QByteArray& flags, int count);
// Service values of a whole 32768-byte image (0 for a shorter buffer).
int usedPageCounter(const QByteArray& image);
uint32_t serialNumber(const QByteArray& image);
} // namespace DeviceImage
