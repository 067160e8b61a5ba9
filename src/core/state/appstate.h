#pragma once
// The program-wide state the design names, gathered in one place: the data
// paths, the database and its flags, the last error and its texts, the
// settings, and the hooks by which core operations refresh the table.

#include "protocol/errorcodes.h"
#include "state/paths.h"
#include "state/settings.h"
#include "database/datalock.h"
#include "database/dbimage.h"
#include "database/indicatordb.h"
#include "database/maintable.h"

#include <functional>

struct AppState {
    Paths paths;
    IndicatorDb db;
    ErrorState errors;
    Settings settings;
    bool AccessGranted = false;
    // The main table: row order and texts, RowIndex, CurrentRecord.
    MainTable table;
    // The data folder's lock, held around every write of the database and
    // archive files (and by corrodat-cli for a whole download).
    DataFolderLock dataLock;
    // Corrodat.Fbd as last read or written here; see dbfiles::SaveDatabase.
    dbfiles::FileBaseline dbFileSeen;

    // Rebuild of the main table after the records changed; no-op until a
    // table is attached.
    std::function<void()> FillTable = [] {};
    // Moves the table's current row to its first data row.
    std::function<void()> SelectFirstRow = [] {};
};
