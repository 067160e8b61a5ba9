#pragma once
// `indicator ...`: the programming window's work on the indicator on the
// analyzer's cable, from the command line. Each action is one function;
// runIndicatorAction picks it.

#include "cliargs.h"

class Exchange;

namespace cli {

class CliOperator;

// Runs the action of `options` on the analyzer behind `ex`; the exit code.
int runIndicatorAction(Exchange& ex, CliOperator& op, const CliOptions& options);

} // namespace cli
