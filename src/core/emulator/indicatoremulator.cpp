// SPDX-License-Identifier: MIT
#include "emulator/indicatoremulator.h"

#include "emulator/imagefiles.h"

#include <algorithm>
#include <cstring>

QByteArray IndicatorEmulator::memory() const {
    return QByteArray(reinterpret_cast<const char*>(memory_.data()), Size);
}

bool IndicatorEmulator::setMemory(const QByteArray& bytes) {
    if (bytes.size() != Size) return false;
    std::memcpy(memory_.data(), bytes.constData(), Size);
    return true;
}

bool IndicatorEmulator::loadImage(const QString& path, QString* error) {
    QByteArray data;
    if (!readImageFile(path, Size, ImageKind::Indicator, &data, error)) return false;
    setMemory(data);
    return true;
}

// The bytes are taken whole first and the flip is made in the stored copy, so the caller's array
// stays as it was: 0x40 sent is kept as 0x41. setMemory does not pass through here and stores its
// bytes unflipped.
void IndicatorEmulator::write(const Memory& bytes) {
    memory_ = bytes;
    if (faultyByte_ >= 0 && faultyByte_ < Size) memory_[static_cast<size_t>(faultyByte_)] ^= 0x01;
}

// The count is tested before it is lowered: after setUnplugAfter(2) two requests pass (2 to 1, 1
// to 0) and the third finds the indicator gone.
void IndicatorEmulator::countRequest() {
    if (unplugAfter_ == 0) {
        connected_ = false;
        // Back to off, so a later setConnected(true) is not undone by the next request.
        unplugAfter_ = -1;
    } else if (unplugAfter_ > 0) {
        --unplugAfter_;
    }
}
