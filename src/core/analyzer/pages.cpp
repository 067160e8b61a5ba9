#include "analyzer/pages.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

TDevicePage TDevicePage::fromBytes(const QByteArray& data, int offset) {
    TDevicePage p;
    if (offset < 0 || offset >= data.size()) return p;
    const int n = std::min<int>(Size, static_cast<int>(data.size()) - offset);
    std::memcpy(p.bytes_.data(), data.constData() + offset, static_cast<size_t>(n));
    return p;
}

TDevicePage TDevicePage::fromBytes(const uint8_t* data) {
    TDevicePage p;
    std::memcpy(p.bytes_.data(), data, Size);
    return p;
}

QByteArray TDevicePage::toByteArray() const {
    return QByteArray(reinterpret_cast<const char*>(bytes_.data()), Size);
}

TDate3 TDevicePage::Dates(int k) const {
    if (k < 0 || k >= DateCount) return {};
    const int off = OffDates + 3 * k;
    return {bytes_[off], bytes_[off + 1], bytes_[off + 2]};
}

void TDevicePage::setDates(int k, TDate3 d) {
    if (k < 0 || k >= DateCount) return;
    const int off = OffDates + 3 * k;
    bytes_[off] = d.year;
    bytes_[off + 1] = d.month;
    bytes_[off + 2] = d.day;
}

uint32_t TDevicePage::Id() const {
    return (uint32_t(bytes_[OffId]) << 16) | (uint32_t(bytes_[OffId + 1]) << 8) |
           uint32_t(bytes_[OffId + 2]);
}

void TDevicePage::setId(uint32_t v) {
    bytes_[OffId] = static_cast<uint8_t>(v >> 16);
    bytes_[OffId + 1] = static_cast<uint8_t>(v >> 8);
    bytes_[OffId + 2] = static_cast<uint8_t>(v);
}

void TDevicePage::setMadeDate(TDate3 d) {
    bytes_[OffMadeYear] = d.year;
    bytes_[OffMadeMonth] = d.month;
    bytes_[OffMadeDay] = d.day;
}

uint16_t TDevicePage::get16(int off) const {
    return qFromBigEndian<quint16>(bytes_.data() + off);
}
void TDevicePage::put16(int off, uint16_t v) {
    qToBigEndian<quint16>(v, bytes_.data() + off);
}

void PageToRecord(const TDevicePage& page, TIndicatorRecord& record) {
    record.setId(page.Id());
    const TDate3 made = page.MadeDate();
    record.setMadeYear(made.year);
    record.setMadeMonth(made.month);
    record.setMadeDay(made.day);
    record.setElementThickness(page.ElementThickness());
    record.setElementCount(page.ElementCount());
    record.setFirstElementThickness(page.FirstElementThickness());
    record.setThicknessStep(page.ThicknessStep());
    record.setMonolithic(page.FirstElementThickness() != 0 ? 1 : 0);
    record.setInitDate(page.InitDate());
    for (int k = 0; k < TDevicePage::DateCount; ++k)
        record.setDates(k, page.Dates(k));
}

TIndicatorRecord PageToRecord(const TDevicePage& page) {
    TIndicatorRecord r;
    PageToRecord(page, r);
    return r;
}

void RecordToPage(const TIndicatorRecord& record, TDevicePage& page) {
    page = TDevicePage();
    for (int k = 0; k < 16; ++k)
        page.setDates(k, record.Dates(k));
    page.setId(record.Id() & 0xFFFFFFu);
    page.setElementCount(record.ElementCount());
    page.setElementThickness(record.ElementThickness());
    page.setMadeDate({record.MadeYear(), record.MadeMonth(), record.MadeDay()});
    page.setFirstElementThickness(record.FirstElementThickness());
    page.setThicknessStep(record.ThicknessStep());
}

TDevicePage RecordToPage(const TIndicatorRecord& record) {
    TDevicePage p;
    RecordToPage(record, p);
    return p;
}

namespace DeviceImage {

TDevicePage pageAt(const QByteArray& buffer, int page) {
    if (!DeviceMemory::isPage(page)) return {};
    return TDevicePage::fromBytes(buffer, DeviceMemory::pageAddress(page));
}

std::vector<std::pair<int, TDevicePage>> usedPages(const QByteArray& buffer) {
    std::vector<std::pair<int, TDevicePage>> out;
    for (int p = 0; p < DeviceMemory::PageCount; ++p) {
        TDevicePage page = pageAt(buffer, p);
        if (!page.isFree()) out.emplace_back(p, page);
    }
    return out;
}

QByteArray unpackUsedPages(const QByteArray& packed, const QByteArray& flags, int count) {
    QByteArray image(DeviceMemory::PagesEnd, '\0');
    const int available = static_cast<int>(packed.size()) / DeviceMemory::PageSize;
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
