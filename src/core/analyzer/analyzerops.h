#pragma once
// Small helpers shared by the operations that talk to the analyzer through
// the exchange: the request itself, the pauses between stages, and keeping
// the exchange's progress mode from outliving the operation that set it.

#include "protocol/errorcodes.h"
#include "protocol/exchange.h"

namespace analyzerops {

// The exchange's error code.
inline int& lastError(Exchange& ex) {
    return ex.driver().errors().LastError;
}

// One request; true when it was answered. A request that failed without
// leaving a code (it was already shown by the driver) still counts as failed
// and leaves code 6, so no caller takes it for answered.
inline bool send(Exchange& ex, uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3, int replyLength,
                 int sendTimeout, int silenceTimeout) {
    const bool ok = ex.SendCommand(command, p1, p2, p3, replyLength, sendTimeout, silenceTimeout);
    if (ok && lastError(ex) == 0) return true;
    if (lastError(ex) == 0) lastError(ex) = 6;
    return false;
}

// A page number as the two parameter bytes of a page command.
inline uint8_t high(int v) {
    return uint8_t((v >> 8) & 0xFF);
}
inline uint8_t low(int v) {
    return uint8_t(v & 0xFF);
}

// A stage pause: the window keeps running, tests run it on virtual time;
// the program closing ends it early.
inline void pause(Exchange& ex, int ms) {
    ex.driver().pause(ms);
}

// Puts the exchange's progress mode back to "no progress" when an operation
// ends, however it ends, so later requests leave the bar alone.
class ProgressModeReset {
public:
    explicit ProgressModeReset(Exchange& ex) : ex_(ex) {}
    ~ProgressModeReset() { ex_.ProgressMode = 0; }
    ProgressModeReset(const ProgressModeReset&) = delete;
    ProgressModeReset& operator=(const ProgressModeReset&) = delete;

private:
    Exchange& ex_;
};

} // namespace analyzerops
