// SPDX-License-Identifier: MIT
#pragma once
// The undo history of the record edits for the rest of the run: a
// QUndoStack of the core's RecordEdit, whose clean state is the database
// file as last written or read; the "Отменить" and "Повторить" items of the
// Файл menu follow it.

#include "state/appstate.h"

#include <QObject>
#include <QUndoCommand>
#include <functional>

class Operator;
class QAction;
class QUndoStack;

// One edit on the stack. The core made the change before it was pushed, so
// the push itself changes nothing.
class RecordEditCommand : public QUndoCommand {
public:
    RecordEditCommand(AppState& state, Operator& op, RecordEdit edit);
    void undo() override;
    void redo() override;

private:
    AppState& state_;
    Operator& op_;
    RecordEdit edit_;
    bool made_ = true; // pushed after the change
};

class RecordHistory : public QObject, public EditHistory {
    Q_OBJECT
public:
    RecordHistory(AppState& state, Operator& op, QObject* parent = nullptr);
    ~RecordHistory() override;

    QUndoStack* stack() const { return stack_; }
    // The two menu items: their texts name the edit, and they are on only
    // when there is one and `busy` (the analyzer works) says no.
    void attachItems(QAction* undo, QAction* redo, std::function<bool()> busy);
    void refreshItems();

    void recordsEdited(RecordEdit edit) override;
    void recordsSaved() override;
    void recordsReplaced() override;

private:
    AppState& state_;
    Operator& op_;
    QUndoStack* stack_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QString undoText_, redoText_; // the items' own texts, before the edit's name
    std::function<bool()> busy_;
};
