#pragma once
// The analyzer simulator on a pseudo-terminal, shared with the serial tests.
#include "../serial/simulator_helper.h"
