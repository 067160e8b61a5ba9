// SPDX-License-Identifier: MIT
#pragma once
// The analyzer's commands and the requests the program sends: every request
// is four bytes (command, three parameters) and its reply has a length the
// sender knows. The requests are built here only, so each command keeps one
// set of parameters, reply length and time-outs.

#include <QHashFunctions>

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

enum class Command : uint8_t {
    WholeImage = 5,           // the 32768-byte memory image (old command set)
    SetClockCorrection = 8,   // 0, correction high, low: ms per day, signed 16 bits
    SetClockTime = 9,         // hour, minute, second
    SetClockDate = 10,        // year - 2000, month, day
    ClockCorrection = 11,     // reply bytes 2-3: the correction coefficient
    ClockFrequency = 12,      // reply bytes 1-3: the clock oscillator's hertz x 100
    SetClockFrequency = 13,   // hertz x 100, three bytes
    ClearPage = 14,           // zeroes a page
    ReadPage = 15,            // the 64 bytes of a page
    ClockTime = 18,           // reply: hour, minute, second
    ClockDate = 19,           // reply: year - 2000, month, day
    ReadByte = 20,            // one memory byte
    WriteByte = 21,           // one memory byte written
    PageBufferByte = 22,      // one byte into the page buffer (also the older indicator transfer)
    IndicatorReadByte = 23,   // 0, index, 0: reply byte 3 = byte index of what 41 read
    StorePageBuffer = 24,     // the page buffer into a page
    SetReferenceVoltage = 25, // 0, millivolts high, low
    ReferenceVoltage = 26,    // reply bytes 2-3: the ADC reference in millivolts
    PageId = 29,              // the identification number stored in a page
    WriteSerialNumber = 33,   // the serial number, three bytes
    SerialNumber = 34,        // the analyzer's serial number
    WriteIndicator = 37,      // the page buffer into the connected indicator's memory
    EnterProgramming = 38,    // the analyzer talks to an indicator on its cable
    LeaveProgramming = 39,    // back from indicator programming
    IndicatorPresent = 40,    // reply byte 3 = 255 when an indicator is connected
    ReadIndicator = 41,       // the indicator's memory into the analyzer (read with 23)
    SetVirtualRate = 42,      // 0, 0, 1 or 0: the analyzer's own virtual-rate calculation
    VirtualRate = 43,         // reply byte 3: that switch
    SetClockDisplay = 44,     // 0, 0, 1 or 0: the display of the clock chip's parameters
    ClockDisplay = 45,        // reply byte 3: that switch
    SetManufactureDate = 46,  // year - 2000, month, day
    ManufactureDate = 47,     // reply: year - 2000, month, day
    TransferByte = 48,        // 0, index, value: one byte into the buffer (newer transfer)
    TransferReadBack = 49,    // 0, index, value: reply byte 3 = buffer byte index; also the probe
    TransferToIndicator = 54, // the buffer into the indicator's memory (newer transfer)
    IndicatorByte = 59,       // 0, index, 0: reply byte 3 = the indicator's byte index
    Version = 60,             // firmware version; known only to the new command set
    BeforeMarkFree = 61,      // announces that a page is marked free next
    BeforeMarkUsed = 62,      // announces that a page is marked used next
    PagesCleared = 63,        // every page was cleared: the occupancy table empties
    UsedPageCount = 64,       // number of used pages
    MarkPage = 65,            // sets or clears a page's occupancy flag
    UsedPages = 67,           // the used pages one after another
    OccupancyTable = 68,      // the 500 occupancy flags
    ServicingDevice = 69,     // function, parameter, value (ServicingFunction)
    IndicatorChip = 70,       // reply bytes 2-3: the indicator's memory chip, shown after "AT"
    WriteDelay = 71,          // reply byte 2 non-zero: writes to the memory chip are delayed
    SetMemoryChip = 72,       // 0, chip type, 0 (MemoryChip)
    BatteryVoltage = 75,      // reply bytes 2-3: millivolts
    Identification = 255,     // the 32-byte identification text
};

// The memory chip types command 72 takes: a ferroelectric chip is written at
// once, an EEPROM needs the analyzer to wait after each write.
namespace MemoryChip {
constexpr uint8_t Fm24256 = 0;
constexpr uint8_t At24256 = 102; // also M24256
} // namespace MemoryChip

// What command 69 asks of the servicing device behind the analyzer's RS485
// adapter: parameter 1 of the request. A device that reports an error answers
// with byte 1 above 128 and its error number in byte 3.
namespace ServicingFunction {
constexpr uint8_t Enter = 1;          // 1, 0, 1: configuration mode on
constexpr uint8_t Leave = 2;          // 2, 0, 0: configuration mode off
constexpr uint8_t ReadParameter = 3;  // 3, code, 0: reply byte 3 = the value
constexpr uint8_t WriteParameter = 6; // 6, code, value
constexpr uint8_t AdapterTest = 7;    // reply byte 3 = 0 when the adapter answers
constexpr uint8_t Version = 33;       // reply bytes 1-3: the device's software version
constexpr uint8_t Type = 36;          // reply byte 3: the device type; byte 1 > 128: error
} // namespace ServicingFunction

namespace ServicingDevice {
constexpr int ParameterCount = 14;
// Devices with an older software version name their parameters by letter.
constexpr uint32_t FirstNumberedVersion = 120411;
constexpr uint8_t StatusErrorAbove = 128;
// The code that names parameter `number` (0..13) to a device of `version`:
// the number itself, or the letters "A".."N" below FirstNumberedVersion.
constexpr uint8_t parameterCode(int number, uint32_t version) {
    return version < FirstNumberedVersion ? uint8_t('A' + number) : uint8_t(number);
}
} // namespace ServicingDevice

constexpr uint8_t commandCode(Command c) {
    return static_cast<uint8_t>(c);
}

// Qt 6.4 hashes no enumerations by itself; sets of commands need it.
inline size_t qHash(Command c, size_t seed = 0) noexcept {
    return ::qHash(commandCode(c), seed);
}

struct Request {
    Command command = Command::SerialNumber;
    std::array<uint8_t, 3> params{};
    int replyLength = 4;
    int sendTimeoutMs = 200;
    int silenceTimeoutMs = 200;

    // The four bytes on the line.
    std::array<uint8_t, 4> bytes() const {
        return {commandCode(command), params[0], params[1], params[2]};
    }
    QByteArray toByteArray() const {
        const auto b = bytes();
        return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
    }

    static Request identification();
    static Request serialNumber();
    static Request version();
    static Request usedPageCount();
    // The first `count` used pages, 64 bytes each.
    static Request usedPages(int count);
    static Request wholeImage();
    static Request readPage(int page);
    static Request pageId(int page);
    static Request pageBufferByte(int offset, uint8_t value);
    static Request storePageBuffer(int page);
    static Request writeByte(int address, uint8_t value);
    static Request clearPage(int page);
    static Request beforeMarkUsed();
    static Request beforeMarkFree();
    static Request markPage(int page, bool used);
    static Request pagesCleared();

    // Service commands: a 4-byte reply, 100 ms to send, 200 ms of silence.
    static Request readSerialNumber();
    static Request writeSerialNumber(uint32_t serial); // low 24 bits sent
    static Request manufactureDate();
    static Request referenceVoltage();
    static Request setReferenceVoltage(uint16_t millivolts);
    static Request clockFrequency();
    static Request setClockFrequency(uint32_t hertzTimes100); // low 24 bits sent
    static Request clockCorrection();
    static Request setClockCorrection(int16_t msPerDay);
    static Request setClockDate(uint8_t yearSince2000, uint8_t month, uint8_t day);
    static Request setClockTime(uint8_t hour, uint8_t minute, uint8_t second);
    static Request virtualRate();
    static Request setVirtualRate(bool on);
    static Request clockDisplay();
    static Request setClockDisplay(bool on);
    static Request setManufactureDate(uint8_t yearSince2000, uint8_t month, uint8_t day);
    static Request clockTime();
    static Request clockDate();
    static Request readByte(int address);
    static Request writeDelay();
    static Request batteryVoltage();
    static Request setMemoryChip(uint8_t type); // MemoryChip
    // The 500 occupancy flags, one byte per page.
    static Request occupancyTable();

    // Indicator programming: a 4-byte reply, 200 ms to send, 100 ms of
    // silence unless said otherwise. The older transfer puts bytes with
    // pageBufferByte (22).
    static Request enterProgramming();
    static Request leaveProgramming();
    static Request indicatorPresent();
    static Request indicatorChip();
    // 37; the programming window waits 500 ms of silence, the
    // re-initialisation 100 ms.
    static Request writeIndicator(int silenceTimeoutMs = 500);
    static Request readIndicator();
    static Request indicatorReadByte(int index);
    static Request transferByte(int index, uint8_t value);
    static Request transferReadBack(int index, uint8_t value);
    // 49 with 0, 0, 0: not recognised by an analyzer with the older transfer.
    static Request transferProbe();
    static Request transferToIndicator();
    static Request indicatorByte(int index);

    // The servicing device through command 69: a 4-byte reply, 100 ms to
    // send; 200 ms of silence, 500 ms for the version and the parameters.
    static Request enterConfiguration();
    static Request leaveConfiguration();
    static Request adapterTest();
    static Request servicingDeviceVersion();
    static Request servicingDeviceType();
    // `code` as ServicingDevice::parameterCode gives it.
    static Request readDeviceParameter(uint8_t code);
    static Request writeDeviceParameter(uint8_t code, uint8_t value);
};
