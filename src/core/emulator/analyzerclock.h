#pragma once
// The analyzer's side of the serial protocol, without any port or timing:
// bytes from the PC go in, the analyzer's answer comes out. Used in process by
// the tests and the demo port, and on a pseudo-terminal by the simulator tool
// (which paces the answer at the line rate).
//
// Requests are 4 bytes (command, parameter 1..3). Commands it knows:
//   255 identification (32 bytes of text)
//     5 whole memory image (32768)        14 clear a page (4)
//    15 read a page (64)                  20 read a memory byte (4)
//    21 write a memory byte (4)           22 byte into the page buffer (4)
//    24 page buffer into a page (4)       29 identification number of a page (4)
//    33 / 34 write / read the serial number
//    46 / 47 set / read the manufacture date
//    25 / 26 set / read the ADC reference voltage
//    13 / 12 set / read the clock oscillator's frequency
//     8 / 11 set / read the clock correction coefficient
//    10 / 19 set / read the clock's date, 9 / 18 its time
//    42 / 43 and 44 / 45 set / read the two firmware switches
//   the indicator on the cable (all 4):
//    38 / 39 programming mode on / off    40 connection test (byte 3 = 255)
//    70 its memory chip (bytes 2, 3)      37 page buffer into the indicator
//    41 the indicator into the read buffer, 23 byte of the read buffer
//   and, unless it plays an analyzer with the older transfer:
//    48 byte into the page buffer         49 byte of the page buffer (the probe)
//    54 page buffer into the indicator    59 byte of the indicator itself
//   and, unless it plays an analyzer with the old command set:
//    60 version (4)   61 / 62 before marking a page free / used (4)
//    63 after all pages were cleared (4)  64 number of used pages (4)
//    65 mark a page used or free (4)      67 the used pages (64 each)
//    68 occupancy table (500)             71 write delay of the memory chip (4)
//    72 memory chip type (4)              75 battery voltage (4)
//    69 the servicing device (4), by its function in byte 1:
//       1 / 2 configuration mode on / off  7 adapter test (byte 3 = 0)
//       33 software version (bytes 1..3)   36 type (byte 3)
//       3 read a parameter (byte 3)        6 write a parameter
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
// The indicator: 64 bytes of memory behind the cable, connected or not. The
// analyzer has one 64-byte buffer that 22 and 48 fill and 49 reads back; 37
// and 54 copy it into the indicator. 41 copies the indicator into a read
// buffer of its own, which 23 reads; 59 reads the indicator directly. Without
// an indicator 37, 41, 54 and 59 are not recognised and change nothing, 40
// answers 0 in byte 3 and 70 zeros. Programming mode (38 / 39) is kept and
// required only when the modes are enforced (setModesEnforced).
//
// The servicing device sits behind the analyzer's RS485 adapter; 69 reaches
// it. Its fourteen one-byte parameters are named 0..13, or "A".."N" by a
// device whose software version is below 120411; a code it does not take
// is answered as a device error 13 (register address not allowed). Device
// errors come back as 69, 128 + function, 0, error number. The version is
// kept in parameters 10..12 (two decimal digits each), so writing them
// changes the version. Without the adapter, 7 answers 255 in byte 3, 33 a
// version of 0 and the other functions device error 21 (no answer).
#include "analyzer/pages.h"
#include "protocol/commands.h"

class Clock;

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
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

    using Request = std::array<uint8_t, RequestSize>;

    // The 32 bytes a healthy analyzer answers to the identification request.
    static QByteArray identificationReply();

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
    // service values of a working analyzer.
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

    // --- the clock ---
    // Where the clock's elapsed time comes from; the clock must outlive the
    // emulator. Without one (nullptr) the emulator counts wall time itself.
    // The reading stays where it was when the source changes. A new
    // emulator's clock reads 30.10.2012 12:00:00.
    void setClock(const Clock* clock);
    // What the analyzer's clock reads now (seconds; no time zone).
    QDateTime clockDateTime() const;
    // Puts the clock to `dateTime` without recording a setting (as if it had
    // been running since it was set). Refused (false) for an invalid time or
    // a year outside 2000..2255.
    bool setClockDateTime(const QDateTime& dateTime);
    // The date of the last setting, at 32246..32248; invalid when never set.
    QDate clockSetDate() const;
    bool setClockSetDate(const QDate& date); // refused outside 2000..2255

    // An analyzer with the old command set: 60..69, 71, 72 and 75 are not
    // recognised.
    void setOldCommandSet(bool on) { oldCommandSet_ = on; }
    bool oldCommandSet() const { return oldCommandSet_; }
    static bool isNewCommand(uint8_t code);
    // Commands answered as not recognised in addition to the unknown ones.
    void setForgottenCommands(const QSet<Command>& commands) { forgotten_ = commands; }
    QSet<Command> forgottenCommands() const { return forgotten_; }

    // --- the indicator on the cable ---
    static constexpr int IndicatorSize = 64;
    // A new emulator has no indicator on its cable; one plugged in with
    // setIndicatorConnected alone is blank (64 zero bytes).
    void setIndicatorConnected(bool on) { indicatorConnected_ = on; }
    bool indicatorConnected() const { return indicatorConnected_; }
    QByteArray indicatorMemory() const;
    // Refused (false, nothing changed) unless exactly 64 bytes.
    bool setIndicatorMemory(const QByteArray& bytes);
    // A file of exactly 64 bytes; a failure leaves the memory as it was and
    // says why in *error.
    bool loadIndicatorImage(const QString& path, QString* error = nullptr);
    // The two bytes 70 answers (reply bytes 2 and 3).
    void setIndicatorChip(uint8_t first, uint8_t second) { indicatorChip_ = {first, second}; }
    std::array<uint8_t, 2> indicatorChip() const { return indicatorChip_; }
    QByteArray transferBuffer() const { return pageBuffer_.toByteArray(); }
    QByteArray readBuffer() const;
    bool programmingMode() const { return programmingMode_; }
    // An analyzer with the older transfer: 48, 49, 54 and 59 are not recognised.
    void setOldTransferSet(bool on) { oldTransferSet_ = on; }
    bool oldTransferSet() const { return oldTransferSet_; }
    // With the modes enforced the analyzer refuses (not recognised) 23, 37,
    // 40, 41, 48, 49, 54, 59 and 70 outside programming mode, the servicing
    // device's functions other than 1 and 2 outside configuration mode,
    // 38 in configuration mode and 69 function 1 in programming mode.
    void setModesEnforced(bool on) { modesEnforced_ = on; }
    bool modesEnforced() const { return modesEnforced_; }

    // --- the servicing device behind the RS485 adapter ---
    void setAdapterConnected(bool on) { adapterConnected_ = on; }
    bool adapterConnected() const { return adapterConnected_; }
    bool configurationMode() const { return configurationMode_; }
    // Parameters 10..12 read as one decimal number (120411 for 12, 4, 11).
    uint32_t servicingDeviceVersion() const;
    // Refused (false) above 999999.
    bool setServicingDeviceVersion(uint32_t version);
    uint8_t servicingDeviceType() const { return deviceType_; }
    void setServicingDeviceType(uint8_t type) { deviceType_ = type; }
    // The type request (36) reports device error `number` instead of the
    // type; 0: no error.
    void setServicingDeviceError(uint8_t number) { deviceError_ = number; }
    uint8_t servicingDeviceError() const { return deviceError_; }
    using DeviceParameters = std::array<uint8_t, 14>;
    DeviceParameters servicingDeviceParameters() const { return deviceParameters_; }
    // Parameter 0..13 (by number); others are ignored.
    void setServicingDeviceParameter(int number, uint8_t value);

    // --- faults ---
    // The indicator keeps byte `index` of what is written into it with its
    // lowest bit flipped; -1: off.
    void setIndicatorFaultyByte(int index) { faultyIndicatorByte_ = index; }
    int indicatorFaultyByte() const { return faultyIndicatorByte_; }
    // The indicator is unplugged once `requests` more requests of the
    // indicator commands (22, 23, 37..41, 48, 49, 54, 59, 70) have been
    // answered; -1: off.
    void setIndicatorUnplugAfter(int requests) { unplugAfter_ = requests; }
    int indicatorUnplugAfter() const { return unplugAfter_; }
    // A silent analyzer: requests are logged but neither carried out nor answered.
    void setNoReply(bool on) { noReply_ = on; }
    bool noReply() const { return noReply_; }
    // Requests of these commands are logged but neither carried out nor
    // answered; the others are answered as usual.
    void setSilentCommands(const QSet<Command>& commands) { silent_ = commands; }
    QSet<Command> silentCommands() const { return silent_; }
    // Every reply is cut after k bytes (k < 0: off). The command is carried out.
    void setCutAfter(int k) { cutAfter_ = k; }
    int cutAfter() const { return cutAfter_; }
    // The identification is answered with a text that is not ours.
    void setWrongIdentification(bool on) { wrongIdentification_ = on; }
    bool wrongIdentification() const { return wrongIdentification_; }
    // Replaces the 32 identification bytes (cut or padded with spaces to 32);
    // an empty text restores the healthy one.
    void setIdentificationText(const QByteArray& text);
    // Clearing this page (command 14) fails: the page stays and the reply
    // carries 255, 255 in bytes 2 and 3. -1: none.
    void setStuckPage(int page) { stuckPage_ = page; }
    int stuckPage() const { return stuckPage_; }

private:
    QByteArray answer(const Request& rq);
    QByteArray answerNewCommand(const Request& rq);
    QByteArray answerClock(const Request& rq);
    QByteArray answerIndicator(const Request& rq);
    QByteArray answerServicingDevice(const Request& rq);
    static bool isIndicatorCommand(uint8_t code);
    void writeIndicator();
    qint64 clockNow() const;
    QDate dateAt(int yearAddress, int monthAddress, int dayAddress) const;
    void putDate(const QDate& date, int yearAddress, int monthAddress, int dayAddress);
    static QByteArray reply4(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
    static QByteArray notRecognised();
    void setUsedPageCounter(int n);
    void recount();
    uint16_t get16(int address) const;
    void put16(int address, uint16_t v);

    std::array<uint8_t, DeviceMemory::ImageSize> mem_{};
    AnalyzerPage pageBuffer_;
    Request pending_{};
    int pendingCount_ = 0;
    QList<Request> requests_;

    std::array<uint8_t, 3> version_{12, 10, 30};
    uint16_t battery_ = 3600;
    const Clock* clock_ = nullptr;
    QElapsedTimer wallTime_; // the clock source when no Clock is given
    QDateTime clockBase_;    // the clock's reading at clockBaseAt_ (UTC: no zone, no DST)
    qint64 clockBaseAt_ = 0; // of the clock source, in ms
    bool oldCommandSet_ = false;
    QSet<Command> forgotten_;
    QByteArray identification_;

    bool noReply_ = false;
    QSet<Command> silent_;
    int cutAfter_ = -1;
    bool wrongIdentification_ = false;
    int stuckPage_ = -1;

    std::array<uint8_t, IndicatorSize> indicator_{};
    std::array<uint8_t, IndicatorSize> readBuffer_{};
    std::array<uint8_t, 2> indicatorChip_{24, 64};
    bool indicatorConnected_ = false;
    bool programmingMode_ = false;
    bool oldTransferSet_ = false;
    bool modesEnforced_ = false;
    int faultyIndicatorByte_ = -1;
    int unplugAfter_ = -1;

    bool adapterConnected_ = true;
    bool configurationMode_ = false;
    uint8_t deviceType_ = 1;
    uint8_t deviceError_ = 0;
    // Address 1, 9600 baud, serial number 1001, made 20.05.13, version
    // 13.05.20, ASCII.
    DeviceParameters deviceParameters_{1, 0x25, 0x80, 0, 0, 0x03, 0xE9, 13, 5, 20, 13, 5, 20, 0};
};
