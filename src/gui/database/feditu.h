#pragma once
// TFedit: the note editor of a record ("Редактирование текстовой информации").
// The counter shows the note's length in UTF-8 bytes and turns red above
// 103; the warning above the field then blinks; saving cuts the note to 103
// bytes at a character boundary.

#include "database/recordops.h"

#include <QDialog>

#include <functional>

struct AppState;
class Operator;
class QLabel;
class QLineEdit;
class QTimer;
class TButtonPaintBox;

class TFedit : public QDialog {
    Q_OBJECT
public:
    TFedit(AppState& state, Operator& op, QWidget* parent = nullptr);

    // MenuItem6Click: opens the editor modally on CurrentRecord; a record
    // that is none or not initialised opens nothing.
    void MenuItem6Click();
    // The part of MenuItem6Click before the window shows: false when there
    // is nothing to edit.
    bool prepare();
    // The slot being edited (0 = none).
    int editedSlot() const { return slot_; }

    QLabel* Label1 = nullptr; // the length warning
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr; // the length
    QLineEdit* Edit1 = nullptr;
    TButtonPaintBox* ButtonPaintBox1 = nullptr; // "Справка"
    TButtonPaintBox* ButtonPaintBox2 = nullptr; // "Отмена"
    TButtonPaintBox* ButtonPaintBox3 = nullptr; // "Сохранить"
    QTimer* Timer1 = nullptr;

    // Opens a help topic (the help viewer); nothing when unset.
    std::function<void(int topic)> showHelp;

public slots:
    void Edit1Change();
    void Timer1Timer();
    void ButtonPaintBox1Click();
    void ButtonPaintBox2Click();
    void ButtonPaintBox3Click();

private:
    AppState& state_;
    Operator& op_;
    int slot_ = 0;
    recordops::NoteWarning warning_;
};
