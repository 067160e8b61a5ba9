// SPDX-License-Identifier: MIT
#include "database/indicatordb.h"

#include <cstring>

// Keeps the records in one vector in slot order and turns it into the file image and back. Slot
// numbers start at 1 and vector indexes at 0, so slot() and findFreeSlot() shift by one.
IndicatorRecord& IndicatorDb::slot(int n) {
    Q_ASSERT(validSlot(n));
    return slots_[static_cast<size_t>(n - 1)];
}

const IndicatorRecord& IndicatorDb::slot(int n) const {
    Q_ASSERT(validSlot(n));
    return slots_[static_cast<size_t>(n - 1)];
}

int IndicatorDb::findFreeSlot() const {
    for (int i = 0; i < SlotCount; ++i)
        if (slots_[static_cast<size_t>(i)].isFree()) return i + 1;
    // SlotCount + 1 is no valid slot: check the result with validSlot() before passing it to
    // slot().
    return SlotCount + 1;
}

bool IndicatorDb::hasFilledSlot() const {
    for (const auto& r : slots_)
        if (r.isFilled()) return true;
    return false;
}

void IndicatorDb::clearMemory() {
    dbLoaded = false;
    for (auto& r : slots_) {
        r.setId(0);
        r.setMadeYear(0);
    }
}

void IndicatorDb::clearAll() {
    for (auto& r : slots_)
        r.bytes().fill(0);
}

QByteArray IndicatorDb::toFileImage() const {
    // Needs no zero fill: the loop writes 5000 * 192 = 960000 bytes, exactly FileSize.
    QByteArray out(static_cast<int>(FileSize), Qt::Uninitialized);
    char* p = out.data();
    for (const auto& r : slots_) {
        std::memcpy(p, r.bytes().data(), IndicatorRecord::Size);
        p += IndicatorRecord::Size;
    }
    return out;
}

bool IndicatorDb::fromFileImage(const QByteArray& image) {
    // Checked before the first copy, so a refused image changes no slot. The state flags are left
    // to the caller either way.
    if (image.size() != FileSize) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(image.constData());
    for (auto& r : slots_) {
        std::memcpy(r.bytes().data(), p, IndicatorRecord::Size);
        p += IndicatorRecord::Size;
    }
    return true;
}
