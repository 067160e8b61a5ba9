// SPDX-License-Identifier: MIT
#include "analyzer/pages.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

// Converts between the analyzer's raw bytes, single 64-byte pages and database records. Bytes
// enter through fromBytes or pageAt, the accessors decode them at fixed offsets, and pageToRecord
// copies the decoded values into a record; recordToPage goes the opposite way. The DeviceImage
// helpers work on whole buffers: unpackUsedPages lays a packed reply out by address, after which
// pageAt and usedPages can read it like a memory image. The page's own bytes are the only state,
// and short or out-of-range input gives zeros, which read as a free page.
AnalyzerPage AnalyzerPage::fromBytes(const QByteArray& data, int offset) {
    AnalyzerPage p;
    if (offset < 0 || offset >= data.size()) return p;
    const int n = std::min<int>(Size, static_cast<int>(data.size()) - offset);
    std::memcpy(p.bytes_.data(), data.constData() + offset, static_cast<size_t>(n));
    return p;
}

AnalyzerPage AnalyzerPage::fromBytes(const uint8_t* data) {
    AnalyzerPage p;
    std::memcpy(p.bytes_.data(), data, Size);
    return p;
}

QByteArray AnalyzerPage::toByteArray() const {
    return QByteArray(reinterpret_cast<const char*>(bytes_.data()), Size);
}

// Each date takes three bytes, so k = 5 starts at byte 15. With k = 16 the start is byte 48, and
// an identification number of 0x010203 comes back as year 1, month 2, day 3.
RecordDate AnalyzerPage::dates(int k) const {
    if (k < 0 || k >= DateCount) return {};
    const int off = OffDates + 3 * k;
    return {bytes_[off], bytes_[off + 1], bytes_[off + 2]};
}

void AnalyzerPage::setDates(int k, RecordDate d) {
    if (k < 0 || k >= DateCount) return;
    const int off = OffDates + 3 * k;
    bytes_[off] = d.year;
    bytes_[off + 1] = d.month;
    bytes_[off + 2] = d.day;
}

// Most significant byte first: the bytes 1, 226, 64 give 65536 + 57856 + 64 = 123456.
uint32_t AnalyzerPage::id() const {
    return (uint32_t(bytes_[OffId]) << 16) | (uint32_t(bytes_[OffId + 1]) << 8) |
           uint32_t(bytes_[OffId + 2]);
}

// Bits 24 and up are dropped without notice, so 16777216 would be stored as 0 and the page would
// then count as free.
void AnalyzerPage::setId(uint32_t v) {
    bytes_[OffId] = static_cast<uint8_t>(v >> 16);
    bytes_[OffId + 1] = static_cast<uint8_t>(v >> 8);
    bytes_[OffId + 2] = static_cast<uint8_t>(v);
}

void AnalyzerPage::setMadeDate(RecordDate d) {
    bytes_[OffMadeYear] = d.year;
    bytes_[OffMadeMonth] = d.month;
    bytes_[OffMadeDay] = d.day;
}

// The Qt helper accepts an address of any alignment, which the thickness fields at the odd offsets
// 57 and 59 need.
uint16_t AnalyzerPage::get16(int off) const {
    return qFromBigEndian<quint16>(bytes_.data() + off);
}
void AnalyzerPage::put16(int off, uint16_t v) {
    qToBigEndian<quint16>(v, bytes_.data() + off);
}

void pageToRecord(const AnalyzerPage& page, IndicatorRecord& record) {
    record.setId(page.id());
    const RecordDate made = page.madeDate();
    record.setMadeYear(made.year);
    record.setMadeMonth(made.month);
    record.setMadeDay(made.day);
    record.setElementThickness(page.elementThickness());
    record.setElementCount(page.elementCount());
    record.setFirstElementThickness(page.firstElementThickness());
    record.setThicknessStep(page.thicknessStep());
    // The page has no flag of its own for this: a non-zero first element thickness is what marks a
    // monolithic indicator.
    record.setMonolithic(page.firstElementThickness() != 0 ? 1 : 0);
    record.setInitDate(page.initDate());
    for (int k = 0; k < AnalyzerPage::DateCount; ++k)
        record.setDates(k, page.dates(k));
}

IndicatorRecord pageToRecord(const AnalyzerPage& page) {
    IndicatorRecord r;
    pageToRecord(page, r);
    return r;
}

void recordToPage(const IndicatorRecord& record, AnalyzerPage& page) {
    // The target may be a reused page, so its old bytes, the fault mark included, are cleared
    // before the fields are filled in.
    page = AnalyzerPage();
    // Stops at 15 although setDates accepts 16: that triple lies on bytes 48..50, and the number
    // must come from record.id(), not from the record's last date.
    for (int k = 0; k < 16; ++k)
        page.setDates(k, record.dates(k));
    page.setId(record.id() & 0xFFFFFFu);
    page.setElementCount(record.elementCount());
    page.setElementThickness(record.elementThickness());
    page.setMadeDate({record.madeYear(), record.madeMonth(), record.madeDay()});
    page.setFirstElementThickness(record.firstElementThickness());
    page.setThicknessStep(record.thicknessStep());
}

AnalyzerPage recordToPage(const IndicatorRecord& record) {
    AnalyzerPage p;
    recordToPage(record, p);
    return p;
}

namespace DeviceImage {

AnalyzerPage pageAt(const QByteArray& buffer, int page) {
    if (!DeviceMemory::isPage(page)) return {};
    return AnalyzerPage::fromBytes(buffer, DeviceMemory::pageAddress(page));
}

std::vector<std::pair<int, AnalyzerPage>> usedPages(const QByteArray& buffer) {
    std::vector<std::pair<int, AnalyzerPage>> out;
    for (int p = 0; p < DeviceMemory::PageCount; ++p) {
        AnalyzerPage page = pageAt(buffer, p);
        if (!page.isFree()) out.emplace_back(p, page);
    }
    return out;
}

// With flags 1, 0, 1 and a count of 2, the first packed page goes to address 0 and the second to
// address 128; page 1 stays zero.
QByteArray unpackUsedPages(const QByteArray& packed, const QByteArray& flags, int count) {
    QByteArray image(DeviceMemory::PagesEnd, '\0');
    const int available = static_cast<int>(packed.size()) / DeviceMemory::PageSize;
    // The division drops an incomplete page at the end, so the copy below cannot run past the
    // packed data. A zero or negative count places nothing.
    const int limit = std::min(count, available);
    const int flagCount = std::min<int>(DeviceMemory::PageCount, static_cast<int>(flags.size()));
    int placed = 0;
    for (int p = 0; p < flagCount && placed < limit; ++p) {
        if (flags.at(p) == 0) continue;
        std::memcpy(image.data() + DeviceMemory::pageAddress(p),
                    packed.constData() + placed * DeviceMemory::PageSize, DeviceMemory::PageSize);
        ++placed;
    }
    return image;
}

// The whole image is required although only two bytes are read. A result of 0 can therefore mean a
// short buffer as well as a stored zero.
int usedPageCounter(const QByteArray& image) {
    if (image.size() < DeviceMemory::ImageSize) return 0;
    return qFromBigEndian<quint16>(image.constData() + DeviceMemory::UsedPageCounter);
}

uint32_t serialNumber(const QByteArray& image) {
    if (image.size() < DeviceMemory::ImageSize) return 0;
    const auto* b =
        reinterpret_cast<const uint8_t*>(image.constData()) + DeviceMemory::SerialNumber;
    return (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | uint32_t(b[2]);
}

} // namespace DeviceImage
