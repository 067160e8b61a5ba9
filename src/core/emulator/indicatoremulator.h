// SPDX-License-Identifier: MIT
#pragma once
// The indicator on the analyzer's cable: 64 bytes of memory, connected or
// not, and its memory chip as command 70 reports it. The analyzer writes it
// from its page buffer (37, 54) and reads it (41, 59); both only while it is
// connected. Its faults: a byte it keeps wrong, and an unplugging after a
// number of requests.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class IndicatorEmulator {
public:
    static constexpr int Size = 64;
    using Memory = std::array<uint8_t, Size>;

    // A new emulator has no indicator on its cable; one plugged in with
    // setConnected alone is blank (64 zero bytes).
    void setConnected(bool on) { connected_ = on; }
    bool connected() const { return connected_; }

    QByteArray memory() const;
    const Memory& bytes() const { return memory_; }
    // Refused (false, nothing changed) unless exactly 64 bytes.
    bool setMemory(const QByteArray& bytes);
    // A file of exactly 64 bytes; a failure leaves the memory as it was and
    // says why in *error.
    bool loadImage(const QString& path, QString* error = nullptr);

    // The two bytes 70 answers (reply bytes 2 and 3).
    void setChip(uint8_t first, uint8_t second) { chip_ = {first, second}; }
    std::array<uint8_t, 2> chip() const { return chip_; }

    // What the analyzer writes into it, as it keeps it (see setFaultyByte).
    void write(const Memory& bytes);

    // --- faults ---
    // The indicator keeps byte `index` of what is written into it with its
    // lowest bit flipped; -1: off.
    void setFaultyByte(int index) { faultyByte_ = index; }
    int faultyByte() const { return faultyByte_; }
    // The indicator is unplugged once `requests` more requests of the
    // indicator commands (22, 23, 37..41, 48, 49, 54, 59, 70) have been
    // answered; -1: off.
    void setUnplugAfter(int requests) { unplugAfter_ = requests; }
    int unplugAfter() const { return unplugAfter_; }
    // Called before the analyzer answers one of those requests.
    void countRequest();

private:
    Memory memory_{};
    std::array<uint8_t, 2> chip_{24, 64};
    bool connected_ = false;
    int faultyByte_ = -1;
    int unplugAfter_ = -1;
};
