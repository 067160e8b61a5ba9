// SPDX-License-Identifier: MIT
#pragma once
// The commands the analyzer emulator answers, one table entry each
// (AnalyzerEmulator::commands(), emulatorcommands.cpp): the command, the
// length of its reply, which analyzers know it, what it needs, and its
// handler. The emulator dispatches through the table, and every list of
// commands (the new command set, the newer indicator transfer) is made
// from it, so a new command is one entry.
#include "protocol/commands.h"

#include <QByteArray>

#include <array>
#include <cstdint>

class AnalyzerEmulator;

// The four bytes of a request as they came from the PC.
using EmulatorRequest = std::array<uint8_t, 4>;

// Which analyzers know a command.
enum class CommandSet : uint8_t {
    Every,       // every analyzer
    New,         // not an analyzer with the old command set (setOldCommandSet)
    NewTransfer, // not an analyzer with the older indicator transfer (setOldTransferSet)
};

// What a command needs beyond its command set, as flags.
namespace CommandTrait {
constexpr uint8_t None = 0;
// Counts towards unplugging the indicator (IndicatorEmulator::setUnplugAfter).
constexpr uint8_t IndicatorTraffic = 1;
// Refused outside programming mode when the modes are enforced.
constexpr uint8_t NeedsProgrammingMode = 2;
} // namespace CommandTrait

struct EmulatedCommand {
    using Handler = QByteArray (*)(AnalyzerEmulator&, const EmulatorRequest&);
    // The reply of UsedPages: 64 bytes for each used page sent.
    static constexpr int PagesReply = -1;

    Command command;
    // Bytes of the reply to a request it carries out (or PagesReply); a
    // request it refuses is answered with the 4 bytes of "not recognised".
    int replyLength;
    CommandSet set;
    uint8_t traits;
    Handler answer;

    bool has(uint8_t trait) const { return (traits & trait) != 0; }
};

inline QByteArray emulatorReply(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    QByteArray r(4, '\0');
    r[0] = static_cast<char>(b0);
    r[1] = static_cast<char>(b1);
    r[2] = static_cast<char>(b2);
    r[3] = static_cast<char>(b3);
    return r;
}

// 0, 222, 222, 222: the analyzer's answer to a request it does not take.
inline QByteArray notRecognisedReply() {
    constexpr uint8_t NotRecognised = 222;
    return emulatorReply(0, NotRecognised, NotRecognised, NotRecognised);
}
