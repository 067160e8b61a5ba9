// SPDX-License-Identifier: MIT
#pragma once
// `servicing`: the servicing device's configuration window from the command
// line. `on` and `off` switch the analyzer's configuration mode; `check`,
// `read` and `write` each stand alone: the mode is switched on before the
// button's work and off after it, as a person would press "Разрешить" and
// "Запретить" around it.

#include <functional>

class Exchange;

namespace cli {

class CliOperator;
struct CliOptions;

// The fields of `write` checked as the window checks them, before the
// analyzer is asked; false after the refusal was said.
bool servicingFieldsUsable(const CliOptions& options, CliOperator& op);

// Runs the action; the exit code (0 done, 1 refused or failed). What was
// read or achieved goes to standard output, refusals to standard error.
// `interrupted` tells whether Ctrl+C stopped the work; the mode is switched
// off all the same, and the caller reports the stop.
int runServicingAction(const CliOptions& options, CliOperator& op, Exchange& ex,
                       const std::function<bool()>& interrupted);

} // namespace cli
