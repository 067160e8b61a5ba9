#pragma once
// The database files Corrodat.Fbd and Corrodat.Fbda and the operations of the
// File menu. Files are written to a temporary file that replaces the old one
// only when complete; files are read whole into a scratch buffer and refused
// unless they are exactly 5000 records long.

#include <QString>
#include <functional>

struct AppState;
class Operator;

namespace dbfiles {

// Each operation reports through the Operator; Save/SaveArchive also set
// state.errors.LastError (0 ran, 1 nothing written).
void LoadDatabase(AppState& state, Operator& op);
void RestoreArchive(AppState& state, Operator& op);
void SaveDatabase(AppState& state, Operator& op);
void SaveArchive(AppState& state, Operator& op);
void ClearDatabaseFile(AppState& state, Operator& op);
void ClearArchiveFile(AppState& state, Operator& op);
void ClearMemory(AppState& state);

// The unsaved-data question when the program closes. Returns the last answer
// (msg::Result; 0 when nothing was asked). msg::ResCancel: keep running.
// Otherwise writeSettings has been called and the program ends.
int ConfirmExit(AppState& state, Operator& op, const std::function<void()>& writeSettings);

// File menu commands: the operation followed by its status text.
void MenuSaveDatabase(AppState& state, Operator& op);    // MenuItem2
void MenuLoadDatabase(AppState& state, Operator& op);    // MenuItem3, MenuItem61
void MenuSaveArchive(AppState& state, Operator& op);     // MenuItem40
void MenuRestoreArchive(AppState& state, Operator& op);  // MenuItem41
void MenuClearDatabaseFile(AppState& state, Operator& op); // MenuItem43
void MenuClearArchiveFile(AppState& state, Operator& op);  // MenuItem44

} // namespace dbfiles
