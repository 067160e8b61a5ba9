// SPDX-License-Identifier: MIT
#pragma once
// One change of the records that the user can take back and make again: a
// record deleted, the window cleared, a note or a wall thickness set. It
// keeps every slot it touched whole, as it was before and after, and the
// dbLoaded and dbModified flags that clearing the window changes.

#include "database/indicatordb.h"

#include <QString>
#include <vector>

class RecordEdit {
public:
    enum class Kind { DeleteRecord, ClearWindow, Note, WallThickness };

    // Notes the slots as they are now, before the change; `record` is the
    // slot the change is about (0 for the whole window).
    RecordEdit(Kind kind, const IndicatorDb& db, std::vector<int> touched, int record);
    // The edit of the whole window: every slot that clearMemory changes.
    static RecordEdit clearWindow(const IndicatorDb& db);

    // Notes the slots as the change left them; false when it changed nothing.
    bool finish(const IndicatorDb& db);

    Kind kind() const { return kind_; }
    int record() const { return record_; }
    // What the undo and redo items name: "удаление записи ID=…" and so on.
    QString text() const;

    // The slots and the two flags as they were before (undo) or after (redo).
    // False, and nothing written, when any of them is no longer as the edit
    // left it: something else wrote it since, and going back would lose that.
    bool undo(IndicatorDb& db) const;
    bool redo(IndicatorDb& db) const;

private:
    struct SlotChange {
        int slot;
        IndicatorRecord before;
        IndicatorRecord after;
    };
    bool move(IndicatorDb& db, bool back) const;

    Kind kind_;
    int record_;
    uint32_t id_ = 0; // of the record, before the change
    std::vector<SlotChange> slots_;
    struct Flags {
        bool loaded;
        bool modified;
        bool operator!=(const Flags& o) const {
            return loaded != o.loaded || modified != o.modified;
        }
    };
    static Flags flagsOf(const IndicatorDb& db) { return {db.dbLoaded, db.dbModified}; }
    Flags flagsBefore_;
    Flags flagsAfter_;
};
