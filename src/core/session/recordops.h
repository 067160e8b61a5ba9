// SPDX-License-Identifier: MIT
#pragma once
// The record menu's operations on single records: find an indicator by its
// number, set the pipe wall thickness, edit the note, delete. They change
// only memory: no file is written and dbModified is left alone; a change is
// an unsaved edit handed to the undo history (AppState::recordsEdited), and
// the table is refilled through AppState::fillTable.

#include <QString>
#include <cstdint>
#include <optional>

struct AppState;
class Operator;
class RecordEdit;

namespace recordops {

// "Найти индикатор": asks for a number and selects its row.
void findIndicator(AppState& state, Operator& op);
// "Задать толщину стенки трубы", for currentRecord.
void setWallThickness(AppState& state, Operator& op);
// "Удалить запись", for currentRecord, after a confirmation. The row the
// record was in is selected again and shows what it holds now.
void deleteRecord(AppState& state, Operator& op);

// "Редактировать текстовую информацию": the slot whose note the
// editor opens on (the status line says so), or 0 when currentRecord is none
// or not initialised: then nothing happens.
int beginEditNote(AppState& state, Operator& op);
// Stores the edited note, cut to 103 UTF-8 bytes at a character boundary.
void saveNote(AppState& state, int slot, const QString& text);
// The editor closed (saved or not): the status line names the current
// record's row again instead of "Редактирование текста".
void endEditNote(AppState& state, Operator& op);

// Undo and redo of an edit: the slots as they were before it (after it),
// the table refilled and the edit's record selected where it is shown (else
// the row the cursor was on), so the status line tells what is there now.
// False, with nothing changed, when the slots were written since.
bool undoEdit(AppState& state, const RecordEdit& edit, Operator& op);
bool redoEdit(AppState& state, const RecordEdit& edit, Operator& op);

// Length of a note as stored: bytes of its UTF-8 form.
int noteByteLength(const QString& text);
constexpr int NoteLimit = 103;

// The note editor's length warning: steady black while the text fits; red
// and shown on every other tick (blinking) while it is too long.
class NoteWarning {
public:
    struct Look {
        bool red = false;
        bool shown = true;
    };
    // One tick of the editor's one-second timer.
    Look tick(int byteLength);

private:
    bool shown_ = true;
};

// Number parsing of the input boxes: leading spaces allowed, nothing after.
// An unsigned decimal integer (at most 64 bits).
std::optional<uint64_t> parseUnsigned(const QString& text);
// A real number with a point as decimal separator (optional sign, optional
// exponent); never NaN or infinite.
std::optional<double> parseReal(const QString& text);

} // namespace recordops
