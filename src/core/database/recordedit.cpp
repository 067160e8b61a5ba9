// SPDX-License-Identifier: MIT
#include "database/recordedit.h"

// Remembers whole slots before and after one change so that it can be undone and redone. The order
// matters: construct the edit first, then change the database, then call finish(), which takes the
// second set of copies. undo() and redo() both run through move(), which differs only in the
// direction of the copy.
RecordEdit::RecordEdit(Kind kind, const IndicatorDb& db, std::vector<int> touched, int record)
    : kind_(kind), record_(record), flagsBefore_(flagsOf(db)), flagsAfter_(flagsOf(db)) {
    if (IndicatorDb::validSlot(record)) id_ = db.slot(record).id();
    slots_.reserve(touched.size());
    for (const int s : touched)
        if (IndicatorDb::validSlot(s)) slots_.push_back({s, db.slot(s), db.slot(s)});
}

RecordEdit RecordEdit::clearWindow(const IndicatorDb& db) {
    std::vector<int> used;
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s) {
        const IndicatorRecord& r = db.slot(s);
        // Tests both fields because clearMemory() zeroes both: a slot with Id 0 but a year left in
        // it is changed too and must be restorable.
        if (r.id() != 0 || r.madeYear() != 0) used.push_back(s);
    }
    return RecordEdit(Kind::ClearWindow, db, std::move(used), 0);
}

bool RecordEdit::finish(const IndicatorDb& db) {
    flagsAfter_ = flagsOf(db);
    bool changed = flagsAfter_ != flagsBefore_;
    for (SlotChange& c : slots_) {
        c.after = db.slot(c.slot);
        changed = changed || !(c.after == c.before);
    }
    return changed;
}

QString RecordEdit::text() const {
    const QString id = QString::number(id_);
    switch (kind_) {
    case Kind::DeleteRecord:
        return QStringLiteral("удаление записи ID=") + id;
    case Kind::ClearWindow:
        return QStringLiteral("очистку окна");
    case Kind::Note:
        return QStringLiteral("изменение текстовой информации ID=") + id;
    case Kind::WallThickness:
        return QStringLiteral("изменение толщины стенки ID=") + id;
    }
    return QString();
}

bool RecordEdit::undo(IndicatorDb& db) const {
    return move(db, true);
}

bool RecordEdit::redo(IndicatorDb& db) const {
    return move(db, false);
}

bool RecordEdit::move(IndicatorDb& db, bool back) const {
    // All slots are compared before the first one is written, so a refusal never leaves the
    // database half moved.
    for (const SlotChange& c : slots_)
        if (!(db.slot(c.slot) == (back ? c.after : c.before))) return false;
    for (const SlotChange& c : slots_)
        db.slot(c.slot) = back ? c.before : c.after;
    // Only what the edit itself changed: a save since has its own say on
    // dbModified.
    const Flags& flags = back ? flagsBefore_ : flagsAfter_;
    // If clearing the window took dbLoaded from true to false, undo sets it to true again. A flag
    // with the same value before and after the edit is not written at all.
    if (flagsBefore_.loaded != flagsAfter_.loaded) db.dbLoaded = flags.loaded;
    if (flagsBefore_.modified != flagsAfter_.modified) db.dbModified = flags.modified;
    return true;
}
