// SPDX-License-Identifier: MIT
#pragma once
// A stand-in for the window that shows the main table: counts how often the
// core told it the table was filled and asked for the first row.

#include "state/appstate.h"

struct CountingTableObserver : TableObserver {
    int fills = 0;
    int firstRowSelections = 0;
    void tableFilled() override { ++fills; }
    void selectFirstRow() override { ++firstRowSelections; }
};
