// SPDX-License-Identifier: MIT
#pragma once
// The commands of corrodat-cli. Each runs the core's own operations (the
// same the windows call) and only prints; the return value is the exit
// code: 0 success, 1 failure (already reported on standard error).

#include "cliargs.h"

namespace cli {

class CliOperator;

int runCommand(const CliOptions& options, CliOperator& op);

} // namespace cli
