// SPDX-License-Identifier: MIT
#pragma once
// The in-memory database: 5000 slots of indicator records, numbered 1..5000,
// and its two state flags. A slot is free when its Id is 0.

#include "database/indicatorrecord.h"

#include <QByteArray>
#include <vector>

class IndicatorDb {
public:
    static constexpr int SlotCount = 5000;
    static constexpr qint64 FileSize = qint64(SlotCount) * IndicatorRecord::Size; // 960000

    IndicatorDb() : slots_(SlotCount) {}

    // Slot numbers 1..5000; other numbers are a programming error (asserted).
    IndicatorRecord& slot(int n);
    const IndicatorRecord& slot(int n) const;
    static bool validSlot(int n) { return n >= 1 && n <= SlotCount; }

    // First free slot in ascending order; 5001 when every slot is used.
    int findFreeSlot() const;
    // True when some slot is filled (Id and madeYear both non-zero).
    bool hasFilledSlot() const;
    // Frees every slot: Id and madeYear become 0, other bytes stay. Clears dbLoaded.
    void clearMemory();
    // Every slot zeroed as at program start.
    void clearAll();

    // The file image: slot 1 first, 192 bytes each.
    QByteArray toFileImage() const;
    // Replaces all slots from a file image; false (and nothing changed) unless
    // the image is exactly FileSize bytes.
    bool fromFileImage(const QByteArray& image);

    bool dbModified = false; // downloaded data not yet written to the file
    bool dbLoaded = false;   // filled from a file since start or the last clearMemory
    // Records edited (a note, a wall thickness, a delete, the window
    // cleared) since the file was last written or read; the window's undo
    // history keeps it in step with undo and redo.
    bool editsUnsaved = false;
    // What the exit question and "Очистить окно" ask about: downloaded data
    // or edits not in the file. Edits that left no filled slot (the window
    // cleared, every record deleted) leave nothing a save could keep: it
    // would refuse the database.
    bool unsavedChanges() const { return dbModified || (editsUnsaved && hasFilledSlot()); }
    // Every byte of every slot the same as in `other`.
    bool sameRecords(const IndicatorDb& other) const { return slots_ == other.slots_; }

private:
    std::vector<IndicatorRecord> slots_;
};
