// SPDX-License-Identifier: MIT
#pragma once
// Requests of the analyzer's service commands as the program sends them:
// four bytes, a 4-byte reply, 100 ms to send and 200 ms of silence.

#include "protocol/commands.h"

#include <QByteArray>

inline Request serviceRequest(Command command, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0) {
    return Request{command, {p1, p2, p3}, 4, 100, 200};
}

// The four bytes of that request on the line.
inline QByteArray serviceBytes(Command command, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0) {
    return serviceRequest(command, p1, p2, p3).toByteArray();
}
