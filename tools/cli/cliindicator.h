// SPDX-License-Identifier: MIT
#pragma once
// `indicator ...`: the programming window's and the re-initialisation
// wizard's work on the indicator on the analyzer's cable, from the command
// line. Each action is one function; runIndicatorAction picks it.

#include "cliargs.h"

#include <functional>

class Exchange;

namespace cli {

class CliOperator;

// Runs the action of `options` on the analyzer behind `ex`; the exit code.
// `interrupted` tells that Ctrl+C came (the re-initialisation then leaves
// programming mode before it ends).
int runIndicatorAction(Exchange& ex, CliOperator& op, const CliOptions& options,
                       const std::function<bool()>& interrupted);

} // namespace cli
