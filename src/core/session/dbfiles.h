// SPDX-License-Identifier: MIT
#pragma once
// The database files Corrodat.Fbd and Corrodat.Fbda and the operations of the
// File menu. Files are written to a temporary file that replaces the old one
// only when complete; files are read whole into a scratch buffer and refused
// unless they are exactly 5000 records long.

#include <QString>
#include <functional>

struct AppState;
class Exchange;
class Operator;

namespace dbfiles {

// How a save ended. Declined: the user did not confirm overwriting the file.
// Empty: no filled slot, nothing written (lastError 1). Failed: the file could
// not be written, the old one is untouched (lastError 1, error shown).
enum class SaveOutcome { Written, Declined, Empty, Failed };

// Each operation reports through the Operator; Save/SaveArchive also set
// state.errors.lastError (0 ran, 1 nothing written).
// Load/Restore return true when the file was read into memory.
bool loadDatabase(AppState& state, Operator& op);
bool restoreArchive(AppState& state, Operator& op);
SaveOutcome saveDatabase(AppState& state, Operator& op);
SaveOutcome saveArchive(AppState& state, Operator& op);
// False when the file could not be written (already shown); a missing file
// or a declined question is not a failure.
bool clearDatabaseFile(AppState& state, Operator& op);
bool clearArchiveFile(AppState& state, Operator& op);
void clearMemory(AppState& state);
// "Очистить окно": empties the table; with changes not yet in the database
// file it asks first (No preselected). False when the user kept the data.
bool menuClearWindow(AppState& state, Operator& op);
// The save without questions, for programs without a window: refuses a
// database with no filled slot (Empty), otherwise writes `fileName`
// atomically (Failed leaves the old file whole; *reason says why) and clears
// dbModified once written. Shows nothing and leaves lastError alone.
SaveOutcome writeDatabaseFile(AppState& state, const QString& fileName, QString* reason);

// The unsaved-data question when the program closes. Returns the last answer
// (msg::Result; 0 when nothing was asked). msg::ResCancel: keep running.
// Otherwise writeSettings has been called and the program ends.
// A save the user asked for that fails keeps the program running (ResCancel).
int confirmExit(AppState& state, Operator& op, const std::function<void()>& writeSettings);

// File menu commands: the operation followed by its status text.
void menuSaveDatabase(AppState& state, Operator& op);
void menuLoadDatabase(AppState& state, Operator& op);
void menuSaveArchive(AppState& state, Operator& op);
void menuRestoreArchive(AppState& state, Operator& op);
void menuClearDatabaseFile(AppState& state, Operator& op);
void menuClearArchiveFile(AppState& state, Operator& op);
// Load the database, then run the analyzer download.
void menuLoadAndDownload(AppState& state, Operator& op, const std::function<void()>& download);

} // namespace dbfiles

// "Загрузить базу данных и считать данные из анализатора": the database file,
// then menuDownload (analyzer/download). Refused while the analyzer is busy.
void menuLoadAndDownload(AppState& state, Exchange& ex, Operator& op);
