// SPDX-License-Identifier: MIT
#pragma once
// The analyzer emulator's fault switches: what a sick analyzer or a bad line
// does to the replies. All off in a new emulator. The indicator's own faults
// are the indicator's (IndicatorEmulator).
#include "protocol/commands.h"

#include <QSet>

struct EmulatorFaults {
    // A silent analyzer: requests are logged but neither carried out nor answered.
    bool noReply = false;
    // Requests of these commands are logged but neither carried out nor
    // answered; the others are answered as usual.
    QSet<Command> silentCommands;
    // Every reply is cut after this many bytes (< 0: off). The command is
    // carried out.
    int cutAfter = -1;
    // The identification is answered with a text that is not ours.
    bool wrongIdentification = false;
    // Clearing this page (command 14) fails: the page stays and the reply
    // carries 255, 255 in bytes 2 and 3. -1: none.
    int stuckPage = -1;
};
