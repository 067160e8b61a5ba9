// SPDX-License-Identifier: MIT
#pragma once
// Small helpers shared by the operations that talk to the analyzer through
// the exchange: the request itself, the pauses between stages, and keeping
// the exchange's progress mode from outliving the operation that set it.

#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/exchange.h"

namespace analyzerops {

// The exchange's error code.
inline int& lastError(Exchange& ex) {
    return ex.driver().errors().lastError;
}

// False when the analyzer did not recognise the last command; the operator
// is told so.
inline bool commandKnown(Exchange& ex, Operator& op) {
    if (ex.commandKnown()) return true;
    op.message(QString(), QStringLiteral("Команда анализатором не опознана!"), msg::Error, msg::Ok);
    return false;
}

// Whether the analyzer knows the new command set; a failed request is shown
// at once, as the answer is needed before the operation goes on.
inline bool supportsNewCommands(Exchange& ex, Operator& op) {
    const bool supported = ex.supportsNewCommands();
    ex.driver().errors().showLastError(op);
    return supported;
}
inline bool useNewProtocol(Exchange& ex, Operator& op) {
    const bool useNew = ex.useNewProtocol();
    ex.driver().errors().showLastError(op);
    return useNew;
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
    ~ProgressModeReset() { ex_.setProgressMode(0); }
    ProgressModeReset(const ProgressModeReset&) = delete;
    ProgressModeReset& operator=(const ProgressModeReset&) = delete;

private:
    Exchange& ex_;
};

} // namespace analyzerops
