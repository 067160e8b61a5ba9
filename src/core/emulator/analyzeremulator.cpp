// SPDX-License-Identifier: MIT
#include "emulator/analyzeremulator.h"

#include "emulator/imagefiles.h"
#include "files/atomicfile.h"
#include "protocol/commands.h"

#include <QDate>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

using namespace DeviceMemory;

// Plays the analyzer's side of the request and reply protocol on top of a byte image of its
// memory. feed() gathers incoming bytes into requests of fixed size, answer() looks up the command
// and decides whether it may run, and the command's own entry builds the reply. The accessors for
// pages, dates and numbers work straight on mem_, so a loaded image takes effect at once. The
// occupancy table and the used page counter repeat what the pages say and have to be brought back
// in step after a page is written directly.
const char Identification[] = "CORRODAT FOR MVR V16.10.01";

// The analyzer keeps years as year - 2000 in one byte.
bool yearFits(const QDate& d) {
    return d.isValid() && d.year() >= 2000 && d.year() <= 2255;
}

} // namespace

QByteArray AnalyzerEmulator::paddedIdentification(const QByteArray& text) {
    // Cutting first keeps the padding count below from going negative, so the result is exactly
    // IdentificationSize bytes for any input.
    QByteArray t = text.left(IdentificationSize);
    t.append(QByteArray(IdentificationSize - t.size(), ' '));
    return t;
}

QByteArray AnalyzerEmulator::identificationReply() {
    return paddedIdentification(QByteArray(Identification));
}

AnalyzerEmulator::AnalyzerEmulator() {
    // A freshly set-up analyzer with an empty memory.
    setSerialNumber(512);
    setManufactureDate(QDate(2012, 3, 5));
    setReferenceVoltage(5000);
    setClockFrequency(3276800); // 32768.00 Hz
}

// ---------------------------------------------------------------- protocol

QByteArray AnalyzerEmulator::feed(const QByteArray& fromPc) {
    QByteArray out;
    for (const char c : fromPc) {
        pending_[static_cast<size_t>(pendingCount_++)] = static_cast<uint8_t>(c);
        // An incomplete request stays in pending_ until a later call, so the sender may split its
        // bytes in any way. One call can also complete several requests, whose replies are joined
        // in order.
        if (pendingCount_ < RequestSize) continue;
        pendingCount_ = 0;
        const Request rq = pending_;
        // Logged before the faults are applied, so requests that get no reply are in the list too.
        requests_.append(rq);
        // A silenced command is not carried out either: answer() is skipped, so it changes
        // nothing.
        if (faults_.noReply || faults_.silentCommands.contains(Command(rq[0]))) continue;
        QByteArray reply = answer(rq);
        // Only the reply is shortened; the command has already had its full effect. A cutAfter of
        // 0 leaves an empty reply, a negative one switches the cut off.
        if (faults_.cutAfter >= 0 && reply.size() > faults_.cutAfter)
            reply.truncate(faults_.cutAfter);
        out += reply;
    }
    return out;
}

void AnalyzerEmulator::reset() {
    pendingCount_ = 0;
    pending_.fill(0);
}

QByteArray AnalyzerEmulator::answer(const Request& rq) {
    const EmulatedCommand* entry = command(rq[0]);
    if (!entry || forgotten_.contains(entry->command)) return notRecognisedReply();
    // Counted ahead of the checks below, so a request refused for its command set or for the
    // missing programming mode still counts. Unknown and forgotten commands do not get this far.
    if (entry->has(CommandTrait::IndicatorTraffic)) indicator_.countRequest();
    if ((entry->set == CommandSet::New && oldCommandSet_) ||
        (entry->set == CommandSet::NewTransfer && oldTransferSet_))
        return notRecognisedReply();
    if (entry->has(CommandTrait::NeedsProgrammingMode) && modesEnforced_ && !programmingMode_)
        return notRecognisedReply();
    const QByteArray reply = entry->answer(*this, rq);
    // A reply must have the length its command table entry states, unless it is a refusal or the
    // entry is marked PagesReply. Keep replyLength in step when changing a handler.
    Q_ASSERT(reply.size() == entry->replyLength || reply == notRecognisedReply() ||
             entry->replyLength == EmulatedCommand::PagesReply);
    return reply;
}

// Shared end of setting the clock: the running clock is put to the new time, its date is noted in
// memory and the reset flag is cleared before the reply goes out.
QByteArray AnalyzerEmulator::clockWasSet(uint8_t code, const QDateTime& set) {
    setClockDateTime(set);
    setClockSetDate(set.date());
    mem_[ClockResetFlag] = 0;
    return emulatorReply(code, 0, 0, 0);
}

QByteArray AnalyzerEmulator::readBuffer() const {
    return QByteArray(reinterpret_cast<const char*>(readBuffer_.data()), IndicatorSize);
}

void AnalyzerEmulator::setIdentificationText(const QByteArray& text) {
    // An empty text is stored as empty, not padded to a row of spaces, so it stays distinct from a
    // text that was set.
    identification_ = text.isEmpty() ? QByteArray() : paddedIdentification(text);
}

// ------------------------------------------------------------------ memory

uint16_t AnalyzerEmulator::get16(int address) const {
    // Big-endian, unlike the database records: 258 is stored as 01 02. The address is not range
    // checked, so it and the byte after it must lie inside the image.
    return qFromBigEndian<quint16>(mem_.data() + address);
}
void AnalyzerEmulator::put16(int address, uint16_t v) {
    qToBigEndian<quint16>(v, mem_.data() + address);
}

QByteArray AnalyzerEmulator::memory() const {
    return QByteArray(reinterpret_cast<const char*>(mem_.data()), ImageSize);
}

bool AnalyzerEmulator::setMemory(const QByteArray& image) {
    // Another size is refused before anything is copied. An accepted image replaces the occupancy
    // table and counter as well, just as they stand in it, without a recount.
    if (image.size() != ImageSize) return false;
    std::memcpy(mem_.data(), image.constData(), ImageSize);
    return true;
}

uint8_t AnalyzerEmulator::byte(int address) const {
    // Outside the image reads give 0 and writes are ignored, so callers may pass any address.
    if (address < 0 || address >= ImageSize) return 0;
    return mem_[static_cast<size_t>(address)];
}

void AnalyzerEmulator::setByte(int address, uint8_t value) {
    if (address < 0 || address >= ImageSize) return;
    mem_[static_cast<size_t>(address)] = value;
}

AnalyzerPage AnalyzerEmulator::page(int n) const {
    if (!isPage(n)) return {};
    return AnalyzerPage::fromBytes(mem_.data() + pageAddress(n));
}

void AnalyzerEmulator::setPage(int n, const AnalyzerPage& page) {
    if (!isPage(n)) return;
    // Writes the page bytes alone. The occupancy flag and the counter keep their old values;
    // storeIndicator() updates all three.
    std::copy(page.bytes().begin(), page.bytes().end(), mem_.begin() + pageAddress(n));
}

void AnalyzerEmulator::storeIndicator(int n, const AnalyzerPage& page) {
    if (!isPage(n)) return;
    setPage(n, page);
    // The flag has to be written before recount(), which counts flags and does not look at the
    // pages.
    mem_[static_cast<size_t>(OccupancyTable + n)] = page.isFree() ? 0 : 1;
    recount();
}

// Takes the pages as the truth and derives every flag and then the counter from them, whatever the
// table held before.
void AnalyzerEmulator::rebuildOccupancy() {
    for (int p = 0; p < PageCount; ++p)
        mem_[static_cast<size_t>(OccupancyTable + p)] = page(p).isFree() ? 0 : 1;
    recount();
}

bool AnalyzerEmulator::pageFlag(int n) const {
    return isPage(n) && mem_[static_cast<size_t>(OccupancyTable + n)] != 0;
}

int AnalyzerEmulator::usedPageCounter() const {
    return get16(UsedPageCounter);
}
void AnalyzerEmulator::setUsedPageCounter(int n) {
    put16(UsedPageCounter, static_cast<uint16_t>(n));
}

int AnalyzerEmulator::flaggedPageCount() const {
    // Any non-zero byte counts as used, the same test as in pageFlag().
    return static_cast<int>(std::count_if(mem_.begin() + OccupancyTable,
                                          mem_.begin() + OccupancyTableEnd,
                                          [](uint8_t f) { return f != 0; }));
}

void AnalyzerEmulator::recount() {
    setUsedPageCounter(flaggedPageCount());
}

void AnalyzerEmulator::clearPages() {
    // Pages, flags and counter are cleared together so that they agree afterwards.
    std::fill(mem_.begin(), mem_.begin() + PagesEnd, uint8_t(0));
    std::fill(mem_.begin() + OccupancyTable, mem_.begin() + OccupancyTableEnd, uint8_t(0));
    setUsedPageCounter(0);
}

uint32_t AnalyzerEmulator::serialNumber() const {
    return (uint32_t(mem_[SerialNumber]) << 16) | (uint32_t(mem_[SerialNumber + 1]) << 8) |
           uint32_t(mem_[SerialNumber + 2]);
}

void AnalyzerEmulator::setSerialNumber(uint32_t serial) {
    // Three bytes, high byte first: 512 is stored as 00 02 00. Bits above the lowest 24 are
    // dropped, so a larger number does not read back as it was given.
    mem_[SerialNumber] = static_cast<uint8_t>(serial >> 16);
    mem_[SerialNumber + 1] = static_cast<uint8_t>(serial >> 8);
    mem_[SerialNumber + 2] = static_cast<uint8_t>(serial);
}

QDate AnalyzerEmulator::dateAt(int yearAddress, int monthAddress, int dayAddress) const {
    // Bytes that form no real date, such as month 0, give an invalid QDate, so callers should
    // check isValid().
    return QDate(2000 + mem_[static_cast<size_t>(yearAddress)],
                 mem_[static_cast<size_t>(monthAddress)], mem_[static_cast<size_t>(dayAddress)]);
}

void AnalyzerEmulator::putDate(const QDate& date, int yearAddress, int monthAddress,
                               int dayAddress) {
    // The year must already have passed yearFits(); the cast would silently wrap any other. 2012
    // is stored as 12.
    mem_[static_cast<size_t>(yearAddress)] = static_cast<uint8_t>(date.year() - 2000);
    mem_[static_cast<size_t>(monthAddress)] = static_cast<uint8_t>(date.month());
    mem_[static_cast<size_t>(dayAddress)] = static_cast<uint8_t>(date.day());
}

QDate AnalyzerEmulator::manufactureDate() const {
    return dateAt(ManufactureYear, ManufactureMonth, ManufactureDay);
}

bool AnalyzerEmulator::setManufactureDate(const QDate& date) {
    // Refused before the first byte is written, so the old date stays whole.
    if (!yearFits(date)) return false;
    putDate(date, ManufactureYear, ManufactureMonth, ManufactureDay);
    return true;
}

uint32_t AnalyzerEmulator::clockFrequency() const {
    return (uint32_t(mem_[ClockFrequency]) << 16) | (uint32_t(mem_[ClockFrequency + 1]) << 8) |
           uint32_t(mem_[ClockFrequency + 2]);
}

void AnalyzerEmulator::setClockFrequency(uint32_t hertzTimes100) {
    // Stored in hundredths of a hertz, high byte first: 3276800 is 0x320000, giving the bytes 32
    // 00 00.
    mem_[ClockFrequency] = static_cast<uint8_t>(hertzTimes100 >> 16);
    mem_[ClockFrequency + 1] = static_cast<uint8_t>(hertzTimes100 >> 8);
    mem_[ClockFrequency + 2] = static_cast<uint8_t>(hertzTimes100);
}

QDate AnalyzerEmulator::clockSetDate() const {
    return dateAt(ClockSetYear, ClockSetMonth, ClockSetDay);
}

bool AnalyzerEmulator::setClockSetDate(const QDate& date) {
    if (!yearFits(date)) return false;
    putDate(date, ClockSetYear, ClockSetMonth, ClockSetDay);
    return true;
}

// ------------------------------------------------------------------- files

bool AnalyzerEmulator::loadImage(const QString& path, QString* error) {
    QByteArray data;
    // Reads into a local buffer, so a failed load leaves the emulated memory as it was.
    if (!readImageFile(path, ImageSize, ImageKind::AnalyzerMemory, &data, error)) return false;
    setMemory(data);
    return true;
}

bool AnalyzerEmulator::saveImage(const QString& path, QString* error) const {
    QString reason;
    if (!files::writeFileAtomically(path, memory(), &reason)) {
        // `error` may be null and is written only on failure.
        if (error) *error = QStringLiteral("cannot write memory image %1: %2").arg(path, reason);
        return false;
    }
    return true;
}
