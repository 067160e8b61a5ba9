// SPDX-License-Identifier: MIT
#pragma once
// The program-wide state the design names, gathered in one place: the data
// paths, the database and its flags, the last error and its texts, the
// settings, and the hooks by which core operations refresh the table.

#include "analysis/maintable.h"
#include "database/datalock.h"
#include "database/dbimage.h"
#include "database/indicatordb.h"
#include "database/recordedit.h"
#include "errors/errorcodes.h"
#include "state/paths.h"
#include "state/settings.h"

#include <utility>

// Whoever shows the main table (the main window's grid): told after the
// table was built again from the records, and asked to move its current
// row to the first data row.
class TableObserver {
public:
    virtual ~TableObserver() = default;
    virtual void tableFilled() = 0;
    virtual void selectFirstRow() = 0;
};

// Whoever keeps the undo history of the record edits (the main window):
// handed every edit made, told when the records were written to the
// database file, and when they were replaced wholesale (a load, a restore,
// a download), after which no earlier edit may be undone or redone over them.
class EditHistory {
public:
    virtual ~EditHistory() = default;
    virtual void recordsEdited(RecordEdit edit) = 0;
    virtual void recordsSaved() = 0;
    virtual void recordsReplaced() = 0;
};

struct AppState {
    Paths paths;
    IndicatorDb db;
    ErrorState errors;
    Settings settings;
    bool accessGranted = false;
    // The main table: row order and texts, rowIndex, currentRecord.
    MainTable table;
    // The data folder's lock, held around every write of the database and
    // archive files (and by corrodat-cli for a whole download).
    DataFolderLock dataLock;
    // Corrodat.Fbd as last read or written here; see dbfiles::saveDatabase.
    dbfiles::FileBaseline dbFileSeen;

    // The window showing the table registers itself here and removes itself
    // when it goes; null when nobody shows it.
    TableObserver* tableObserver = nullptr;
    // The undo history of the record edits; null when there is none.
    EditHistory* editHistory = nullptr;

    // Builds the main table again after the records changed, then tells
    // whoever shows it.
    void fillTable() {
        table.fillTable(db);
        if (tableObserver) tableObserver->tableFilled();
    }
    // An edit of the records was made (already applied).
    void recordsEdited(RecordEdit edit) {
        db.editsUnsaved = true;
        if (editHistory) editHistory->recordsEdited(std::move(edit));
    }
    // The records were written to the database file: no edit is unsaved.
    void recordsSaved() {
        db.editsUnsaved = false;
        if (editHistory) editHistory->recordsSaved();
    }
    // The records were replaced wholesale. From a file they are the file's;
    // a download keeps the edits made before it, now past undoing, and they
    // stay unsaved changes as the downloaded records are.
    void recordsReplaced(bool fromFile) {
        if (!fromFile && db.editsUnsaved) db.dbModified = true;
        db.editsUnsaved = false;
        if (editHistory) editHistory->recordsReplaced();
    }
    // Moves the shown table's current row to its first data row.
    void selectFirstRow() {
        if (tableObserver) tableObserver->selectFirstRow();
    }
};
