// SPDX-License-Identifier: MIT
#include "protocol/commands.h"

namespace {

// Turns typed arguments into ready-made requests without any I/O or shared state. Every factory
// ends in make, either directly or through service, programming or servicing, which fix the reply
// length and some or all time-outs for a family of commands. Exchange then sends the four bytes
// and waits until the stated number of reply bytes has arrived. A reply length larger than what
// the analyzer sends therefore ends in a silence time-out and a dropped port, even though the
// command itself was received.
constexpr int ShortReply = 4;
constexpr int PageSize = 64;
constexpr int ImageSize = 32768;
// One flag byte per page; 500 pages of 64 bytes are 32000 bytes, so the pages do not fill the
// whole 32768-byte image.
constexpr int PageCount = 500;
constexpr int IdentificationLength = 32;

// A page number or memory address as the first two parameter bytes.
uint8_t high(int v) {
    return uint8_t((v >> 8) & 0xFF);
}
// Page 300 is 0x012C, so high gives 1 and low gives 44. Bits above the sixteenth are dropped
// without an error, so callers must keep values within 0..65535.
uint8_t low(int v) {
    return uint8_t(v & 0xFF);
}

// The send time-out limits the wait for the output queue to empty before writing. The silence
// time-out restarts after a window in which bytes arrived, so it bounds gaps, not the whole reply.
// Commands without parameters send three zeros.
Request make(Command command, int replyLength, int sendTimeoutMs, int silenceTimeoutMs,
             std::array<uint8_t, 3> params = {}) {
    return Request{command, params, replyLength, sendTimeoutMs, silenceTimeoutMs};
}

} // namespace

Request Request::identification() {
    // Short time-outs: the search asks every port with it.
    return make(Command::Identification, IdentificationLength, 50, 50, {0, 0, 255});
}

Request Request::serialNumber() {
    return make(Command::SerialNumber, ShortReply, 200, 200);
}

// An analyzer that does not know this command is recognised by the marks in reply bytes 1 to 3,
// which is how supportsNewCommands tells the command sets apart.
Request Request::version() {
    return make(Command::Version, ShortReply, 100, 200);
}

Request Request::usedPageCount() {
    return make(Command::UsedPageCount, ShortReply, 200, 200);
}

// The reply grows with the count: 3 pages give 192 bytes. The count itself is not sent, so it must
// come from the analyzer's own number of used pages; zero asks for no reply bytes at all.
Request Request::usedPages(int count) {
    return make(Command::UsedPages, count * PageSize, 200, 500);
}

// 50 ms is enough for 32768 bytes because the silence window is renewed as long as data keeps
// coming.
Request Request::wholeImage() {
    return make(Command::WholeImage, ImageSize, 200, 50);
}

Request Request::readPage(int page) {
    return make(Command::ReadPage, PageSize, 200, 200, {high(page), low(page), 0});
}

Request Request::pageId(int page) {
    return make(Command::PageId, ShortReply, 200, 100, {high(page), low(page), 0});
}

// Only the low byte of the offset is sent, so 256 would land on offset 0. The page is not named
// here; storePageBuffer names it once the buffer is filled.
Request Request::pageBufferByte(int offset, uint8_t value) {
    return make(Command::PageBufferByte, ShortReply, 200, 100, {0, low(offset), value});
}

Request Request::storePageBuffer(int page) {
    return make(Command::StorePageBuffer, ShortReply, 200, 100, {high(page), low(page), 0});
}

Request Request::writeByte(int address, uint8_t value) {
    return make(Command::WriteByte, ShortReply, 100, 100, {high(address), low(address), value});
}

Request Request::clearPage(int page) {
    return make(Command::ClearPage, ShortReply, 100, 100, {high(page), low(page), 0});
}

// Carries no page number: the page is named only by the markPage request that follows.
Request Request::beforeMarkUsed() {
    return make(Command::BeforeMarkUsed, ShortReply, 200, 100);
}

Request Request::beforeMarkFree() {
    return make(Command::BeforeMarkFree, ShortReply, 200, 200);
}

Request Request::markPage(int page, bool used) {
    return make(Command::MarkPage, ShortReply, 200, 200,
                {high(page), low(page), uint8_t(used ? 1 : 0)});
}

Request Request::pagesCleared() {
    return make(Command::PagesCleared, ShortReply, 200, 200);
}

namespace {

// The request family with 100 ms to send and 200 ms of silence.
Request service(Command command, std::array<uint8_t, 3> params = {}) {
    return make(command, ShortReply, 100, 200, params);
}

// Most significant byte first, as the analyzer expects: 123456 is 0x01E240 and becomes 1, 226, 64.
// The top eight bits are lost, so the largest value that survives is 16777215.
std::array<uint8_t, 3> bytes24(uint32_t v) {
    return {uint8_t((v >> 16) & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t(v & 0xFF)};
}

// The value sits in the last two parameters behind a leading zero: 2500 becomes 0, 9, 196.
std::array<uint8_t, 3> bytes16(uint16_t v) {
    return {0, high(v), low(v)};
}

} // namespace

// The same four bytes as serialNumber, which the port search uses; only the send time-out is
// shorter, 100 ms instead of 200.
Request Request::readSerialNumber() {
    return service(Command::SerialNumber);
}

Request Request::writeSerialNumber(uint32_t serial) {
    return service(Command::WriteSerialNumber, bytes24(serial));
}

Request Request::manufactureDate() {
    return service(Command::ManufactureDate);
}

Request Request::referenceVoltage() {
    return service(Command::ReferenceVoltage);
}

Request Request::setReferenceVoltage(uint16_t millivolts) {
    return service(Command::SetReferenceVoltage, bytes16(millivolts));
}

Request Request::clockFrequency() {
    return service(Command::ClockFrequency);
}

// The argument is already scaled: 32768 Hz is passed as 3276800 and sent as 50, 0, 0.
Request Request::setClockFrequency(uint32_t hertzTimes100) {
    return service(Command::SetClockFrequency, bytes24(hertzTimes100));
}

Request Request::clockCorrection() {
    return service(Command::ClockCorrection);
}

// The cast keeps the two's complement bits, so -5 ms per day is sent as 0, 255, 251.
Request Request::setClockCorrection(int16_t msPerDay) {
    return service(Command::SetClockCorrection, bytes16(uint16_t(msPerDay)));
}

Request Request::setClockDate(uint8_t yearSince2000, uint8_t month, uint8_t day) {
    return service(Command::SetClockDate, {yearSince2000, month, day});
}

Request Request::setClockTime(uint8_t hour, uint8_t minute, uint8_t second) {
    return service(Command::SetClockTime, {hour, minute, second});
}

Request Request::virtualRate() {
    return service(Command::VirtualRate);
}

Request Request::setVirtualRate(bool on) {
    return service(Command::SetVirtualRate, {0, 0, uint8_t(on ? 1 : 0)});
}

Request Request::clockDisplay() {
    return service(Command::ClockDisplay);
}

Request Request::setClockDisplay(bool on) {
    return service(Command::SetClockDisplay, {0, 0, uint8_t(on ? 1 : 0)});
}

Request Request::setManufactureDate(uint8_t yearSince2000, uint8_t month, uint8_t day) {
    return service(Command::SetManufactureDate, {yearSince2000, month, day});
}

Request Request::clockTime() {
    return service(Command::ClockTime);
}

Request Request::clockDate() {
    return service(Command::ClockDate);
}

Request Request::readByte(int address) {
    return service(Command::ReadByte, {high(address), low(address), 0});
}

Request Request::writeDelay() {
    return service(Command::WriteDelay);
}

Request Request::batteryVoltage() {
    return service(Command::BatteryVoltage);
}

// The type goes into the middle parameter, unlike the on/off switches, which use the last one.
Request Request::setMemoryChip(uint8_t type) {
    return service(Command::SetMemoryChip, {0, type, 0});
}

Request Request::occupancyTable() {
    return make(Command::OccupancyTable, PageCount, 100, 200);
}

namespace {

Request programming(Command command, std::array<uint8_t, 3> params = {}) {
    return make(command, ShortReply, 200, 100, params);
}

// The silence time-out is left to the caller because the version and parameter requests wait
// longer than the others.
Request servicing(uint8_t function, uint8_t parameter, uint8_t value, int silenceTimeoutMs) {
    return make(Command::ServicingDevice, ShortReply, 100, silenceTimeoutMs,
                {function, parameter, value});
}

} // namespace

Request Request::enterProgramming() {
    return programming(Command::EnterProgramming);
}

Request Request::leaveProgramming() {
    return programming(Command::LeaveProgramming);
}

Request Request::indicatorPresent() {
    return programming(Command::IndicatorPresent);
}

Request Request::indicatorChip() {
    return programming(Command::IndicatorChip);
}

Request Request::writeIndicator(int silenceTimeoutMs) {
    return make(Command::WriteIndicator, ShortReply, 200, silenceTimeoutMs);
}

Request Request::readIndicator() {
    return programming(Command::ReadIndicator);
}

Request Request::indicatorReadByte(int index) {
    return programming(Command::IndicatorReadByte, {0, low(index), 0});
}

Request Request::transferByte(int index, uint8_t value) {
    return programming(Command::TransferByte, {0, low(index), value});
}

Request Request::transferReadBack(int index, uint8_t value) {
    return programming(Command::TransferReadBack, {0, low(index), value});
}

// Builds the same bytes as reading back index 0 with value 0, so the probe and a real read-back
// cannot be told apart on the line.
Request Request::transferProbe() {
    return transferReadBack(0, 0);
}

Request Request::transferToIndicator() {
    return programming(Command::TransferToIndicator);
}

Request Request::indicatorByte(int index) {
    return programming(Command::IndicatorByte, {0, low(index), 0});
}

Request Request::enterConfiguration() {
    return servicing(ServicingFunction::Enter, 0, 1, 200);
}

Request Request::leaveConfiguration() {
    return servicing(ServicingFunction::Leave, 0, 0, 200);
}

Request Request::adapterTest() {
    return servicing(ServicingFunction::AdapterTest, 0, 0, 200);
}

Request Request::servicingDeviceVersion() {
    return servicing(ServicingFunction::Version, 0, 0, 500);
}

Request Request::servicingDeviceType() {
    return servicing(ServicingFunction::Type, 0, 0, 200);
}

// The code depends on the device's version: parameter 2 is 67, the letter C, below version 120411
// and plain 2 from there on.
Request Request::readDeviceParameter(uint8_t code) {
    return servicing(ServicingFunction::ReadParameter, code, 0, 500);
}

Request Request::writeDeviceParameter(uint8_t code, uint8_t value) {
    return servicing(ServicingFunction::WriteParameter, code, value, 500);
}
