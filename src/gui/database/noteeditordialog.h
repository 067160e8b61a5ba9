// SPDX-License-Identifier: MIT
#pragma once
// NoteEditorDialog: the note editor of a record ("Редактирование текстовой информации").
// The counter shows the note's length in UTF-8 bytes and turns red above
// 103; the warning above the field then blinks; saving cuts the note to 103
// bytes at a character boundary.

#include "session/recordops.h"

#include <QDialog>

#include <functional>

struct AppState;
class Operator;
class QLabel;
class QLineEdit;
class QTimer;
class PaintedButton;

class NoteEditorDialog : public QDialog {
    Q_OBJECT
public:
    NoteEditorDialog(AppState& state, Operator& op, QWidget* parent = nullptr);

    // editNote: opens the editor modally on currentRecord; a record
    // that is none or not initialised opens nothing.
    void editNote();
    // The part of editNote before the window shows: false when there
    // is nothing to edit.
    bool prepare();
    // The slot being edited (0 = none).
    int editedSlot() const { return slot_; }

    QLabel* warningLabel = nullptr; // the length warning
    QLabel* captionLabel = nullptr;
    QLabel* lengthLabel = nullptr; // the length
    QLineEdit* noteEdit = nullptr;
    PaintedButton* helpButton = nullptr;   // "Справка"
    PaintedButton* cancelButton = nullptr; // "Отмена"
    PaintedButton* saveButton = nullptr;   // "Сохранить"
    QTimer* blinkTimer = nullptr;

    // Opens a help topic (the help viewer); nothing when unset.
    std::function<void(int topic)> showHelp;

public slots:
    void noteChanged();
    void blink();
    void showHelpTopic();
    void cancel();
    void save();

private:
    AppState& state_;
    Operator& op_;
    int slot_ = 0;
    recordops::NoteWarning warning_;
};
