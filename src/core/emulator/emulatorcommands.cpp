// SPDX-License-Identifier: MIT
#include "emulator/emulatorcommands.h"

#include "emulator/analyzeremulator.h"
#include "protocol/commands.h"

#include <QTime>
#include <algorithm>

namespace {

using namespace DeviceMemory;
using Trait = uint8_t;

// Another firmware generation's text: right shape, not ours.
const char WrongIdentification[] = "CORRODAT FOR MVR V15.02.11";

// Pages and addresses come as high, low in bytes 1 and 2.
int pageOf(const EmulatorRequest& rq) {
    // Bytes 1 and 2 give 0..65535, never a negative number, so callers test only the upper limit,
    // and must do so before they index mem_. Bytes 1, 243 give 499, the last page; 1, 244 give
    // 500, which isPage refuses.
    return rq[1] * 256 + rq[2];
}

QByteArray done(const EmulatorRequest& rq) {
    return emulatorReply(rq[0], 0, 0, 0);
}

// Keeps the low 24 bits, high byte first; anything above them is cut off. 123456 (0x01E240) goes
// out as 1, 226, 64.
QByteArray threeBytes(const EmulatorRequest& rq, uint32_t value) {
    return emulatorReply(rq[0], uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value));
}

// Used by commands that must also work outside programming mode, such as 38 itself: with the modes
// enforced, a 38 that needed the mode could never be reached.
constexpr Trait Indicator = CommandTrait::IndicatorTraffic;
constexpr Trait IndicatorInMode =
    CommandTrait::IndicatorTraffic | CommandTrait::NeedsProgrammingMode;
constexpr int Short = 4; // the 4-byte reply of most commands

} // namespace

// One entry per command, in code order. The handlers are the analyzer's
// side of each command; the dispatch (AnalyzerEmulator::answer) has already
// refused what the command set, the forgotten commands and the modes refuse.
const QList<EmulatedCommand>& AnalyzerEmulator::commands() {
    using E = AnalyzerEmulator;
    using R = EmulatorRequest;
    constexpr auto Every = CommandSet::Every;
    constexpr auto New = CommandSet::New;
    constexpr auto NewTransfer = CommandSet::NewTransfer;
    constexpr auto None = CommandTrait::None;
    // Built on the first call and kept for the life of the program. command() hands out pointers
    // into it, so entries must not be added or moved afterwards. The handlers capture nothing and
    // get the emulator as an argument, so one table serves every instance; being written inside a
    // member function, they may use the private members.
    static const QList<EmulatedCommand> table = {
        {Command::WholeImage, ImageSize, Every, None, [](E& e, const R&) { return e.memory(); }},
        {Command::SetClockCorrection, Short, Every, None,
         [](E& e, const R& rq) {
             // The two bytes are stored as they come and ClockCorrection returns them in the same
             // order, so the sign needs no conversion: -5 ms per day is 255, 251 both ways. Byte 1
             // is ignored.
             e.mem_[ClockCorrection] = rq[2];
             e.mem_[ClockCorrection + 1] = rq[3];
             return done(rq);
         }},
        {Command::SetClockTime, Short, Every, None,
         [](E& e, const R& rq) {
             const QTime t(rq[1], rq[2], rq[3]);
             // Refuses values such as 24:00:00 or 12:60:00 before the clock is touched, so a bad
             // request leaves no trace.
             if (!t.isValid()) return notRecognisedReply();
             // Starts from the running reading so that the date is kept. The new time has no
             // milliseconds, so the fraction of the current second is dropped.
             QDateTime set = e.clockDateTime();
             set.setTime(t);
             return e.clockWasSet(rq[0], set);
         }},
        {Command::SetClockDate, Short, Every, None,
         [](E& e, const R& rq) {
             // Byte 1 counts from 2000, which limits the year to 2000..2255. 12, 2, 29 is accepted
             // because 2012 is a leap year; 13, 2, 29 is not.
             const QDate d(2000 + rq[1], rq[2], rq[3]);
             if (!d.isValid()) return notRecognisedReply();
             QDateTime set = e.clockDateTime();
             set.setDate(d);
             return e.clockWasSet(rq[0], set);
         }},
        {Command::ClockCorrection, Short, Every, None,
         [](E& e, const R& rq) {
             return emulatorReply(rq[0], 0, e.mem_[ClockCorrection], e.mem_[ClockCorrection + 1]);
         }},
        {Command::ClockFrequency, Short, Every, None,
         [](E& e, const R& rq) {
             return emulatorReply(rq[0], e.mem_[ClockFrequency], e.mem_[ClockFrequency + 1],
                                  e.mem_[ClockFrequency + 2]);
         }},
        {Command::SetClockFrequency, Short, Every, None,
         [](E& e, const R& rq) {
             // Skips the command code, so exactly three bytes land at 32763..32765. A fourth would
             // overwrite the clock correction that follows at 32766.
             std::copy(rq.begin() + 1, rq.end(), e.mem_.begin() + ClockFrequency);
             return done(rq);
         }},
        {Command::ClearPage, Short, Every, None,
         [](E& e, const R& rq) {
             const int page = pageOf(rq);
             if (!isPage(page)) return notRecognisedReply();
             // Tested after the range check, so a stuck page number outside the valid pages never
             // matches. The page keeps its bytes, and 255, 255 tells this answer from the zeros of
             // done().
             if (page == e.faults_.stuckPage) return emulatorReply(rq[0], 0, 255, 255);
             std::fill_n(e.mem_.begin() + pageAddress(page), PageSize, uint8_t(0));
             return done(rq);
         }},
        {Command::ReadPage, PageSize, Every, None,
         [](E& e, const R& rq) {
             // A refusal is 4 bytes long here too, although a successful answer has 64, so the
             // length alone tells the two apart.
             if (!isPage(pageOf(rq))) return notRecognisedReply();
             return e.page(pageOf(rq)).toByteArray();
         }},
        {Command::ClockTime, Short, Every, None,
         [](E& e, const R& rq) {
             // All three fields come from one reading, so a second passing meanwhile cannot mix
             // 12:59 with 13:00.
             const QTime t = e.clockDateTime().time();
             return emulatorReply(rq[0], uint8_t(t.hour()), uint8_t(t.minute()),
                                  uint8_t(t.second()));
         }},
        {Command::ClockDate, Short, Every, None,
         [](E& e, const R& rq) {
             const QDate d = e.clockDateTime().date();
             return emulatorReply(rq[0], uint8_t(d.year() - 2000), uint8_t(d.month()),
                                  uint8_t(d.day()));
         }},
        {Command::ReadByte, Short, Every, None,
         [](E& e, const R& rq) {
             // Here the pair is a byte address: 125, 246 is 32246, where the date of the last
             // clock setting starts. The first address refused is 128, 0, which is 32768.
             const int address = pageOf(rq);
             if (address >= ImageSize) return notRecognisedReply();
             return emulatorReply(rq[0], 0, 0, e.mem_[static_cast<size_t>(address)]);
         }},
        {Command::WriteByte, Short, Every, None,
         [](E& e, const R& rq) {
             const int address = pageOf(rq);
             if (address >= ImageSize) return notRecognisedReply();
             // A raw store with none of the side effects of the dedicated commands: a changed
             // occupancy flag does not move the counter, and a changed setting date does not move
             // the clock.
             e.mem_[static_cast<size_t>(address)] = rq[3];
             return emulatorReply(rq[0], 0, 0, rq[3]);
         }},
        // Also the older indicator transfer's way into the buffer.
        {Command::PageBufferByte, Short, Every, Indicator,
         [](E& e, const R& rq) {
             if (rq[2] >= PageSize) return notRecognisedReply();
             // Only the buffer changes. The memory sees the byte when StorePageBuffer copies the
             // buffer to a page, the indicator when a transfer command writes it there.
             e.pageBuffer_.bytes()[rq[2]] = rq[3];
             return emulatorReply(rq[0], 0, 0, rq[3]);
         }},
        {Command::IndicatorReadByte, Short, Every, IndicatorInMode,
         [](E& e, const R& rq) {
             const uint8_t index = rq[2];
             if (index >= IndicatorSize) return notRecognisedReply();
             // Answers from the copy made by the last ReadIndicator, not from the indicator, so
             // later changes on the indicator do not show. The index is repeated in byte 2.
             return emulatorReply(rq[0], 0, index, e.readBuffer_[index]);
         }},
        {Command::StorePageBuffer, Short, Every, None,
         [](E& e, const R& rq) {
             if (!isPage(pageOf(rq))) return notRecognisedReply();
             // The buffer is not emptied, so the same content can be stored to several pages
             // without sending it again.
             e.setPage(pageOf(rq), e.pageBuffer_);
             return done(rq);
         }},
        {Command::SetReferenceVoltage, Short, Every, None,
         [](E& e, const R& rq) {
             e.mem_[ReferenceVoltage] = rq[2];
             e.mem_[ReferenceVoltage + 1] = rq[3];
             return done(rq);
         }},
        {Command::ReferenceVoltage, Short, Every, None,
         [](E& e, const R& rq) {
             return emulatorReply(rq[0], 0, e.mem_[ReferenceVoltage], e.mem_[ReferenceVoltage + 1]);
         }},
        {Command::PageId, Short, Every, None,
         [](E& e, const R& rq) {
             if (!isPage(pageOf(rq))) return notRecognisedReply();
             return threeBytes(rq, e.page(pageOf(rq)).id());
         }},
        {Command::WriteSerialNumber, Short, Every, None,
         [](E& e, const R& rq) {
             std::copy(rq.begin() + 1, rq.end(), e.mem_.begin() + SerialNumber);
             return done(rq);
         }},
        {Command::SerialNumber, Short, Every, None,
         [](E& e, const R& rq) { return threeBytes(rq, e.serialNumber()); }},
        {Command::WriteIndicator, Short, Every, IndicatorInMode,
         [](E& e, const R& rq) {
             if (!e.indicator_.connected()) return notRecognisedReply();
             e.indicator_.write(e.pageBuffer_.bytes());
             return done(rq);
         }},
        {Command::EnterProgramming, Short, Every, Indicator,
         [](E& e, const R& rq) {
             // With the modes enforced the two modes exclude each other; the servicing command's
             // Enter has the matching test. Without enforcement both flags may be set together.
             if (e.modesEnforced_ && e.configurationMode_) return notRecognisedReply();
             e.programmingMode_ = true;
             return done(rq);
         }},
        {Command::LeaveProgramming, Short, Every, Indicator,
         [](E& e, const R& rq) {
             e.programmingMode_ = false;
             return done(rq);
         }},
        {Command::IndicatorPresent, Short, Every, IndicatorInMode,
         [](E& e, const R& rq) {
             // A missing indicator is a valid result here, not a refusal: 0 in byte 3 instead of
             // 255.
             return emulatorReply(rq[0], 0, 0, e.indicator_.connected() ? 255 : 0);
         }},
        {Command::ReadIndicator, Short, Every, IndicatorInMode,
         [](E& e, const R& rq) {
             if (!e.indicator_.connected()) return notRecognisedReply();
             // Goes into a buffer of its own, so reading an indicator does not disturb the data in
             // pageBuffer_ that waits to be written.
             e.readBuffer_ = e.indicator_.bytes();
             return done(rq);
         }},
        {Command::SetVirtualRate, Short, Every, None,
         [](E& e, const R& rq) {
             // Any non-zero value is stored as 1, so VirtualRate reads back 1 after a request with
             // 7.
             e.setVirtualRate(rq[3] != 0);
             return done(rq);
         }},
        {Command::VirtualRate, Short, Every, None,
         [](E& e, const R& rq) { return emulatorReply(rq[0], 0, 0, e.mem_[VirtualRateFlag]); }},
        {Command::SetClockDisplay, Short, Every, None,
         [](E& e, const R& rq) {
             e.setClockDisplay(rq[3] != 0);
             return done(rq);
         }},
        {Command::ClockDisplay, Short, Every, None,
         [](E& e, const R& rq) { return emulatorReply(rq[0], 0, 0, e.mem_[ClockDisplayFlag]); }},
        // Kept as given, like any stored value; only the running clock
        // needs a date that exists.
        {Command::SetManufactureDate, Short, Every, None,
         [](E& e, const R& rq) {
             e.mem_[ManufactureYear] = rq[1];
             e.mem_[ManufactureMonth] = rq[2];
             e.mem_[ManufactureDay] = rq[3];
             return done(rq);
         }},
        {Command::ManufactureDate, Short, Every, None,
         [](E& e, const R& rq) {
             return emulatorReply(rq[0], e.mem_[ManufactureYear], e.mem_[ManufactureMonth],
                                  e.mem_[ManufactureDay]);
         }},
        {Command::TransferByte, Short, NewTransfer, IndicatorInMode,
         [](E& e, const R& rq) {
             const uint8_t index = rq[2];
             if (index >= IndicatorSize) return notRecognisedReply();
             // Fills the same buffer as PageBufferByte but answers zeros instead of the value;
             // TransferReadBack returns what was stored.
             e.pageBuffer_.bytes()[index] = rq[3];
             return done(rq);
         }},
        {Command::TransferReadBack, Short, NewTransfer, IndicatorInMode,
         [](E& e, const R& rq) {
             const uint8_t index = rq[2];
             if (index >= IndicatorSize) return notRecognisedReply();
             return emulatorReply(rq[0], 0, index, e.pageBuffer_.bytes()[index]);
         }},
        {Command::TransferToIndicator, Short, NewTransfer, IndicatorInMode,
         [](E& e, const R& rq) {
             if (!e.indicator_.connected()) return notRecognisedReply();
             e.indicator_.write(e.pageBuffer_.bytes());
             return done(rq);
         }},
        {Command::IndicatorByte, Short, NewTransfer, IndicatorInMode,
         [](E& e, const R& rq) {
             const uint8_t index = rq[2];
             if (!e.indicator_.connected() || index >= IndicatorSize) return notRecognisedReply();
             // Reads the indicator as it is now, without a ReadIndicator first and without
             // changing readBuffer_.
             return emulatorReply(rq[0], 0, index, e.indicator_.bytes()[index]);
         }},
        {Command::Version, Short, New, None,
         [](E& e, const R& rq) {
             return emulatorReply(rq[0], e.version_[0], e.version_[1], e.version_[2]);
         }},
        // The PC announces that it marks a page free / used next.
        {Command::BeforeMarkFree, Short, New, None, [](E&, const R& rq) { return done(rq); }},
        {Command::BeforeMarkUsed, Short, New, None, [](E&, const R& rq) { return done(rq); }},
        // Every page was cleared: nothing is used any more.
        {Command::PagesCleared, Short, New, None,
         [](E& e, const R& rq) {
             // Only flags and counter are reset, and both together so that they agree. The bytes
             // of the pages stay as they are.
             std::fill_n(e.mem_.begin() + OccupancyTable, PageCount, uint8_t(0));
             e.setUsedPageCounter(0);
             return done(rq);
         }},
        {Command::UsedPageCount, Short, New, None,
         [](E& e, const R& rq) {
             // This is the stored counter, not a fresh count of the flags; after a raw write to
             // either, the two can differ. 300 goes out as 1, 44.
             const int n = e.usedPageCounter();
             return emulatorReply(rq[0], 0, uint8_t(n >> 8), uint8_t(n));
         }},
        {Command::MarkPage, Short, New, None,
         [](E& e, const R& rq) {
             const int page = pageOf(rq);
             if (!isPage(page)) return notRecognisedReply();
             e.mem_[static_cast<size_t>(OccupancyTable + page)] = rq[3] != 0 ? 1 : 0;
             // Counting again, instead of adding or subtracting one, keeps the counter right when
             // a page is marked twice in a row.
             e.recount();
             return emulatorReply(rq[0], 0, 0, rq[3] != 0 ? 1 : 0);
         }},
        // The flagged pages in page order, as many as the counter says.
        {Command::UsedPages, EmulatedCommand::PagesReply, New, None,
         [](E& e, const R&) {
             const int wanted = e.usedPageCounter();
             QByteArray out;
             out.reserve(wanted * PageSize);
             int sent = 0;
             // Stops at whichever runs out first, the counter or the table. With flags on pages 5
             // and 9, a counter of 1 sends page 5 alone, and a counter of 3 sends both, 128 bytes
             // in all. A counter of 0 gives an empty reply.
             for (int p = 0; p < PageCount && sent < wanted; ++p) {
                 if (!e.pageFlag(p)) continue;
                 out.append(reinterpret_cast<const char*>(e.mem_.data()) + pageAddress(p),
                            PageSize);
                 ++sent;
             }
             return out;
         }},
        {Command::OccupancyTable, PageCount, New, None,
         [](E& e, const R&) {
             // This constructor copies the bytes, so the reply does not change when the memory
             // does later.
             return QByteArray(reinterpret_cast<const char*>(e.mem_.data()) + OccupancyTable,
                               PageCount);
         }},
        // Configuration mode is the analyzer's; the device's own functions
        // go on to the servicing device.
        {Command::ServicingDevice, Short, New, None,
         [](E& e, const R& rq) {
             // Byte 1 selects the function. Enter and Leave are settled here and never reach the
             // device; anything else is passed on whole, in configuration mode only when the modes
             // are enforced.
             switch (rq[1]) {
             case ServicingFunction::Enter:
                 if (e.modesEnforced_ && e.programmingMode_) return notRecognisedReply();
                 e.configurationMode_ = true;
                 return done(rq);
             case ServicingFunction::Leave:
                 e.configurationMode_ = false;
                 return done(rq);
             default:
                 if (e.modesEnforced_ && !e.configurationMode_) return notRecognisedReply();
                 return e.servicingDevice_.answer(rq);
             }
         }},
        {Command::IndicatorChip, Short, Every, IndicatorInMode,
         [](E& e, const R& rq) {
             if (!e.indicator_.connected()) return emulatorReply(rq[0], 0, 0, 0);
             const auto chip = e.indicator_.chip();
             return emulatorReply(rq[0], 0, chip[0], chip[1]);
         }},
        {Command::WriteDelay, Short, New, None,
         [](E& e, const R& rq) { return emulatorReply(rq[0], 0, e.mem_[WriteDelayFlag], 0); }},
        {Command::SetMemoryChip, Short, New, None,
         [](E& e, const R& rq) {
             // Kept as given, not reduced to 0 or 1, because the value is the chip type and
             // WriteDelay returns it in byte 2.
             e.mem_[WriteDelayFlag] = rq[2];
             return done(rq);
         }},
        {Command::BatteryVoltage, Short, New, None,
         [](E& e, const R& rq) {
             // High byte first: the initial 3600 mV goes out as 14, 16.
             return emulatorReply(rq[0], 0, uint8_t(e.battery_ >> 8), uint8_t(e.battery_));
         }},
        {Command::Identification, IdentificationSize, Every, None,
         [](E& e, const R&) {
             // The fault wins over a text set with setIdentificationText. Padding keeps the reply
             // at the 32 bytes the table promises.
             if (e.faults_.wrongIdentification)
                 return paddedIdentification(QByteArray(WrongIdentification));
             return e.identification_.isEmpty() ? identificationReply() : e.identification_;
         }},
    };
    return table;
}

// Looks the code up in an index of 256 pointers, built from commands() on the first call. Codes
// without an entry stay nullptr, so callers must test the result.
const EmulatedCommand* AnalyzerEmulator::command(uint8_t code) {
    static const std::array<const EmulatedCommand*, 256> byCode = [] {
        std::array<const EmulatedCommand*, 256> index{};
        for (const EmulatedCommand& c : commands()) {
            // Q_ASSERT_X is active in debug builds only. Each code needs a single entry, since the
            // index has one place per code and a second entry would replace the first.
            Q_ASSERT_X(!index[commandCode(c.command)], "AnalyzerEmulator::commands",
                       "a command with two entries");
            index[commandCode(c.command)] = &c;
        }
        return index;
    }();
    // Needs no range check: a uint8_t cannot exceed the 256 places.
    return byCode[code];
}

// Matches the set exactly; Every is a set of its own here, not a wildcard, so asking for it leaves
// out the New and NewTransfer commands.
QList<uint8_t> AnalyzerEmulator::commandCodes(CommandSet set) {
    QList<uint8_t> codes;
    for (const EmulatedCommand& c : commands())
        if (c.set == set) codes.append(commandCode(c.command));
    // Makes the promised code order independent of the order in which the table is written.
    std::sort(codes.begin(), codes.end());
    return codes;
}

// False for an unknown code, which has no entry to look at, and also for the NewTransfer commands,
// which form a separate set.
bool AnalyzerEmulator::isNewCommand(uint8_t code) {
    const EmulatedCommand* c = command(code);
    return c && c->set == CommandSet::New;
}
