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
    WholeImage = 5,       // the 32768-byte memory image (old command set)
    ClearPage = 14,       // zeroes a page
    ReadPage = 15,        // the 64 bytes of a page
    ReadByte = 20,        // one memory byte
    WriteByte = 21,       // one memory byte written
    PageBufferByte = 22,  // one byte into the page buffer
    StorePageBuffer = 24, // the page buffer into a page
    PageId = 29,          // the identification number stored in a page
    SerialNumber = 34,    // the analyzer's serial number
    Version = 60,         // firmware version; known only to the new command set
    BeforeMarkFree = 61,  // announces that a page is marked free next
    BeforeMarkUsed = 62,  // announces that a page is marked used next
    PagesCleared = 63,    // every page was cleared: the occupancy table empties
    UsedPageCount = 64,   // number of used pages
    MarkPage = 65,        // sets or clears a page's occupancy flag
    UsedPages = 67,       // the used pages one after another
    OccupancyTable = 68,  // the 500 occupancy flags
    Identification = 255, // the 32-byte identification text
};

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
    static Request markPage(int page, bool used);
    static Request pagesCleared();
};
