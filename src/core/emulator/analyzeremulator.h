// SPDX-License-Identifier: MIT
#pragma once
// The analyzer's side of the serial protocol, without any port or timing:
// bytes from the PC go in, the analyzer's answer comes out. Used in process by
// the tests and the demo port, and on a pseudo-terminal by the simulator tool
// (which paces the answer at the line rate).
//
// Requests are 4 bytes (command, parameter 1..3). The commands it knows,
// the length of each reply, which analyzers know them and their handlers
// are one table, commands() (emulatorcommands.cpp).
// Anything else, and a page, address or offset out of range, is answered
// 0, 222, 222, 222 (command not recognised); so are a clock date or time that
// do not exist, which leave the clock as it was. The commands that set a value
// answer code, 0, 0, 0: an echo of the value could read as "not recognised".
//
// Every value with a place in the service area (32000..32767) lives only
// there, so the memory image, the single-byte commands and the service
// commands always agree: writing the serial number with 21 changes what 34
// answers, and 33 changes what the image shows. The version and the battery
// voltage have no place in the memory and are kept aside.
//
// The clock runs: its reading is a base date-time plus the time its clock
// source has counted since the base was taken. Setting the date or the time
// (10, 9) re-bases it, stores the date of that setting at 32246..32248 and
// clears the flag at 32760 that asks for the clock to be set.
//
// The occupancy table and the used-page counter live in the memory image and
// are kept as the analyzer keeps them: writing or clearing a page does not
// touch them (the PC marks the page afterwards with 65); 65 sets or clears a
// flag and the counter follows the number of set flags; 63 empties the table.
//
// The indicator on the cable (IndicatorEmulator, indicator()): the analyzer
// has one 64-byte buffer that 22 and 48 fill and 49 reads back; 37 and 54
// copy it into the indicator. 41 copies the indicator into a read buffer of
// its own, which 23 reads; 59 reads the indicator directly. Without an
// indicator 37, 41, 54 and 59 are not recognised and change nothing, 40
// answers 0 in byte 3 and 70 zeros. Programming mode (38 / 39) is kept and
// required only when the modes are enforced (setModesEnforced).
//
// The servicing device behind the RS485 adapter (ServicingDeviceEmulator,
// servicingDevice()) is reached by 69; the analyzer keeps the configuration
// mode that functions 1 and 2 switch.
#include "analyzer/pages.h"
#include "emulator/analyzerclock.h"
#include "emulator/emulatorcommands.h"
#include "emulator/emulatorfaults.h"
#include "emulator/indicatoremulator.h"
#include "emulator/servicingdeviceemulator.h"
#include "protocol/commands.h"

class Clock;

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>

class AnalyzerEmulator {
public:
    static constexpr int RequestSize = 4;
    static constexpr int IdentificationSize = 32;
    // 57600 baud, 8N1: ten bit times a byte.
    static constexpr int LineBytesPerSecond = 5760;
    static constexpr uint8_t NotRecognised = 222;
    static constexpr int IndicatorSize = IndicatorEmulator::Size;

    using Request = EmulatorRequest;

    // The 32 bytes a healthy analyzer answers to the identification request.
    static QByteArray identificationReply();

    // Every command the emulator answers, in code order, one entry each.
    static const QList<EmulatedCommand>& commands();
    // The entry of `code`; nullptr when no analyzer knows it.
    static const EmulatedCommand* command(uint8_t code);
    // The codes of the commands of `set`, in code order.
    static QList<uint8_t> commandCodes(CommandSet set);
    // A command of the new command set (CommandSet::New).
    static bool isNewCommand(uint8_t code);

    AnalyzerEmulator();

    // Bytes sent by the PC. Returns the bytes the analyzer answers now: one
    // complete reply per complete 4-byte request (incomplete requests are kept
    // for the next call), shaped by the fault switches.
    QByteArray feed(const QByteArray& fromPc);
    // Drops a half-received request.
    void reset();
    // Bytes of a request received so far (0..3).
    int pendingBytes() const { return pendingCount_; }

    // Every complete request received, in order (also those left unanswered).
    QList<Request> requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

    // --- memory ---
    QByteArray memory() const;
    // Replaces the whole image; refused (false, nothing changed) unless the
    // image has exactly 32768 bytes.
    bool setMemory(const QByteArray& image);
    uint8_t byte(int address) const; // 0 outside the image
    void setByte(int address, uint8_t value);
    AnalyzerPage page(int n) const; // a free page outside 0..499
    // Writes the 64 bytes of page n and nothing else.
    void setPage(int n, const AnalyzerPage& page);
    // Stores a page as the analyzer does after reading an indicator in the
    // field: the page, its occupancy flag (set when its number is not 0) and
    // the counter.
    void storeIndicator(int n, const AnalyzerPage& page);
    // Sets every occupancy flag from the page's identification number and
    // the counter from the flags.
    void rebuildOccupancy();
    bool pageFlag(int n) const;   // occupancy flag of page n
    int usedPageCounter() const;  // the 16-bit counter at 32750
    int flaggedPageCount() const; // number of non-zero flags
    AnalyzerPage pageBuffer() const { return pageBuffer_; }
    // Zeroes pages, table and counter; the service values stay.
    void clearPages();

    // Memory image files: exactly 32768 bytes. A failure leaves the memory as
    // it was and says why in *error.
    bool loadImage(const QString& path, QString* error = nullptr);
    bool saveImage(const QString& path, QString* error = nullptr) const;

    // Fills the memory with a deterministic, realistic set of indicators for
    // this seed: plate and monolithic ones, intact, partly and fully corroded,
    // valid ordered dates, flags and counter matching the pages, and the
    // service values of a working analyzer (analyzerseed.cpp).
    void seed(quint32 seed);

    // --- analyzer values ---
    uint32_t serialNumber() const; // 24 bits at 32757
    void setSerialNumber(uint32_t serial);
    // Year, month and day at 32754, 32753, 32752 (year - 2000 in the image).
    QDate manufactureDate() const;
    // Refused (false, nothing changed) outside 2000..2255.
    bool setManufactureDate(const QDate& date);
    uint16_t referenceVoltage() const { return get16(DeviceMemory::ReferenceVoltage); } // mV
    void setReferenceVoltage(uint16_t millivolts) {
        put16(DeviceMemory::ReferenceVoltage, millivolts);
    }
    uint32_t clockFrequency() const; // hertz x 100, 24 bits at 32763
    void setClockFrequency(uint32_t hertzTimes100);
    // Milliseconds per day, signed 16 bits at 32766.
    int16_t clockCorrection() const { return int16_t(get16(DeviceMemory::ClockCorrection)); }
    void setClockCorrection(int16_t msPerDay) {
        put16(DeviceMemory::ClockCorrection, uint16_t(msPerDay));
    }
    bool virtualRate() const { return mem_[DeviceMemory::VirtualRateFlag] != 0; }
    void setVirtualRate(bool on) { mem_[DeviceMemory::VirtualRateFlag] = on ? 1 : 0; }
    bool clockDisplay() const { return mem_[DeviceMemory::ClockDisplayFlag] != 0; }
    void setClockDisplay(bool on) { mem_[DeviceMemory::ClockDisplayFlag] = on ? 1 : 0; }
    // The chip type as command 72 sets it (MemoryChip); non-zero means that
    // writes to the chip are delayed (command 71).
    uint8_t memoryChip() const { return mem_[DeviceMemory::WriteDelayFlag]; }
    void setMemoryChip(uint8_t type) { mem_[DeviceMemory::WriteDelayFlag] = type; }
    uint16_t batteryVoltage() const { return battery_; } // mV
    void setBatteryVoltage(uint16_t millivolts) { battery_ = millivolts; }
    std::array<uint8_t, 3> version() const { return version_; }
    void setVersion(uint8_t year, uint8_t month, uint8_t day) { version_ = {year, month, day}; }
    // Replaces the 32 identification bytes (cut or padded with spaces to 32);
    // an empty text restores the healthy one.
    void setIdentificationText(const QByteArray& text);

    // --- the clock (AnalyzerClock) ---
    // Where the clock's elapsed time comes from; the clock must outlive the
    // emulator. Without one (nullptr) the emulator counts wall time itself.
    // The reading stays where it was when the source changes. A new
    // emulator's clock reads 30.10.2012 12:00:00.
    void setClock(const Clock* clock) { clock_.setSource(clock); }
    // What the analyzer's clock reads now (seconds; no time zone).
    QDateTime clockDateTime() const { return clock_.reading(); }
    // Puts the clock to `dateTime` without recording a setting (as if it had
    // been running since it was set). Refused (false) for an invalid time or
    // a year outside 2000..2255.
    bool setClockDateTime(const QDateTime& dateTime) { return clock_.set(dateTime); }
    // The date of the last setting, at 32246..32248; invalid when never set.
    QDate clockSetDate() const;
    bool setClockSetDate(const QDate& date); // refused outside 2000..2255

    // --- which commands it knows, and its modes ---
    // An analyzer with the old command set: the commands of CommandSet::New
    // are not recognised.
    void setOldCommandSet(bool on) { oldCommandSet_ = on; }
    bool oldCommandSet() const { return oldCommandSet_; }
    // An analyzer with the older transfer: the commands of
    // CommandSet::NewTransfer are not recognised.
    void setOldTransferSet(bool on) { oldTransferSet_ = on; }
    bool oldTransferSet() const { return oldTransferSet_; }
    // Commands answered as not recognised in addition to the unknown ones.
    void setForgottenCommands(const QSet<Command>& commands) { forgotten_ = commands; }
    QSet<Command> forgottenCommands() const { return forgotten_; }
    // With the modes enforced the analyzer refuses (not recognised) the
    // commands that need programming mode (CommandTrait::NeedsProgrammingMode)
    // outside it, the servicing device's functions other than 1 and 2
    // outside configuration mode, 38 in configuration mode and 69 function 1
    // in programming mode.
    void setModesEnforced(bool on) { modesEnforced_ = on; }
    bool modesEnforced() const { return modesEnforced_; }
    bool programmingMode() const { return programmingMode_; }
    bool configurationMode() const { return configurationMode_; }
    // The page buffer as the indicator transfer sees it, and what 41 read.
    QByteArray transferBuffer() const { return pageBuffer_.toByteArray(); }
    QByteArray readBuffer() const;

    // --- what is connected to it ---
    IndicatorEmulator& indicator() { return indicator_; }
    const IndicatorEmulator& indicator() const { return indicator_; }
    ServicingDeviceEmulator& servicingDevice() { return servicingDevice_; }
    const ServicingDeviceEmulator& servicingDevice() const { return servicingDevice_; }

    // --- faults ---
    EmulatorFaults& faults() { return faults_; }
    const EmulatorFaults& faults() const { return faults_; }

private:
    // `text` cut or padded with spaces to the 32 bytes of an identification.
    static QByteArray paddedIdentification(const QByteArray& text);
    QByteArray answer(const Request& rq);
    // 10 and 9: the clock is put to `set`, and the setting recorded.
    QByteArray clockWasSet(uint8_t code, const QDateTime& set);
    QDate dateAt(int yearAddress, int monthAddress, int dayAddress) const;
    void putDate(const QDate& date, int yearAddress, int monthAddress, int dayAddress);
    void setUsedPageCounter(int n);
    void recount();
    uint16_t get16(int address) const;
    void put16(int address, uint16_t v);

    std::array<uint8_t, DeviceMemory::ImageSize> mem_{};
    AnalyzerPage pageBuffer_;
    std::array<uint8_t, IndicatorSize> readBuffer_{};
    Request pending_{};
    int pendingCount_ = 0;
    QList<Request> requests_;

    std::array<uint8_t, 3> version_{12, 10, 30};
    uint16_t battery_ = 3600;
    AnalyzerClock clock_;
    QByteArray identification_;

    bool oldCommandSet_ = false;
    bool oldTransferSet_ = false;
    QSet<Command> forgotten_;
    bool modesEnforced_ = false;
    bool programmingMode_ = false;
    bool configurationMode_ = false;

    IndicatorEmulator indicator_;
    ServicingDeviceEmulator servicingDevice_;
    EmulatorFaults faults_;
};
