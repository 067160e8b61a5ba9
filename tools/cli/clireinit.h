// SPDX-License-Identifier: MIT
#pragma once
// `corrodat-cli indicator reinit`: the re-initialisation wizard's steps 1, 2,
// 3 and 5 in order, without a person at the cable (step 4, the check that
// the indicator was unplugged, is left out).

#include <functional>

class Exchange;

namespace cli {

class CliOperator;

// Programming mode on, the indicator's number ("ИН ДЗМ = N" on standard
// output), the reset ("Завершено" when every byte verified), programming
// mode off, which is sent whenever mode on succeeded, also after a refusal,
// a difference or a failure. 0 when the reset completed and the mode was
// left, else 1 (the reason on standard error). `interrupted` tells that
// Ctrl+C came: the steps still to come are skipped, but for mode off.
int reinitIndicator(Exchange& ex, CliOperator& op, const std::function<bool()>& interrupted);

} // namespace cli
