// SPDX-License-Identifier: MIT
#include "app/recordhistory.h"

#include "operator.h"
#include "session/recordops.h"

#include <QAction>
#include <QUndoStack>

// Keeps record edits on a QUndoStack and mirrors its state into the database's unsaved flag and
// two menu items. An edit already made arrives through recordsEdited() and is pushed as a command;
// later undo() and redo() calls replay it through recordops. Saving marks the current position as
// clean, and replacing the records empties the stack.
RecordEditCommand::RecordEditCommand(AppState& state, Operator& op, RecordEdit edit)
    : QUndoCommand(edit.text()), state_(state), op_(op), edit_(std::move(edit)) {}

void RecordEditCommand::undo() {
    if (recordops::undoEdit(state_, edit_, op_)) return;
    // Never written over: the stack drops what no longer fits the records.
    setObsolete(true);
    op_.status(QStringLiteral("Отмена невозможна: записи изменены после этого действия."));
}

void RecordEditCommand::redo() {
    // QUndoStack::push() calls redo() at once; this first call is swallowed so that the edit is
    // not applied twice.
    if (made_) {
        made_ = false;
        return;
    }
    if (recordops::redoEdit(state_, edit_, op_)) return;
    setObsolete(true);
    op_.status(QStringLiteral("Повтор невозможен: записи изменены после отмены."));
}

RecordHistory::RecordHistory(AppState& state, Operator& op, QObject* parent)
    : QObject(parent), state_(state), op_(op), stack_(new QUndoStack(this)) {
    state_.editHistory = this;
    // Undoing back to what the file holds leaves nothing unsaved.
    const auto follow = [this] {
        state_.db.editsUnsaved = !stack_->isClean();
        refreshItems();
    };
    connect(stack_, &QUndoStack::indexChanged, this, follow);
    connect(stack_, &QUndoStack::cleanChanged, this, follow);
    connect(stack_, &QUndoStack::canUndoChanged, this, &RecordHistory::refreshItems);
    connect(stack_, &QUndoStack::canRedoChanged, this, &RecordHistory::refreshItems);
}

RecordHistory::~RecordHistory() {
    // Another history may have registered itself since; its pointer must stay.
    if (state_.editHistory == this) state_.editHistory = nullptr;
}

void RecordHistory::attachItems(QAction* undo, QAction* redo, std::function<bool()> busy) {
    undo_ = undo;
    redo_ = redo;
    // The texts are read before refreshItems() appends an edit's name, so attaching the same items
    // again could take that name for part of the verb.
    undoText_ = undo ? undo->text() : QString();
    redoText_ = redo ? redo->text() : QString();
    busy_ = std::move(busy);
    refreshItems();
}

void RecordHistory::refreshItems() {
    // The stack sends no signal when busy_ changes its answer; refreshItems() has to be called
    // then.
    const bool idle = !busy_ || !busy_();
    const auto set = [idle](QAction* item, const QString& verb, bool can, const QString& what) {
        if (!item) return;
        item->setEnabled(idle && can);
        item->setText(what.isEmpty() ? verb : verb + QLatin1Char(' ') + what);
    };
    set(undo_, undoText_, stack_->canUndo(), stack_->undoText());
    set(redo_, redoText_, stack_->canRedo(), stack_->redoText());
}

void RecordHistory::recordsEdited(RecordEdit edit) {
    stack_->push(new RecordEditCommand(state_, op_, std::move(edit)));
}

void RecordHistory::recordsSaved() {
    stack_->setClean();
}

void RecordHistory::recordsReplaced() {
    // An emptied stack counts as clean, so the signals also switch editsUnsaved off.
    stack_->clear();
}
