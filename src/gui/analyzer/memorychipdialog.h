// SPDX-License-Identifier: MIT
#pragma once
// MemoryChipDialog: "Тип ПЗУ", the question of the factory set-up which
// memory chip the analyzer has. The choice stays from one question to the
// next while the program runs; a cancelled question keeps the one before.

#include <QDialog>

#include <cstdint>
#include <optional>

class QComboBox;
class QPushButton;

class MemoryChipDialog : public QDialog {
    Q_OBJECT
public:
    explicit MemoryChipDialog(QWidget* parent = nullptr);

    // Shows the window modally: the chip type the list shows at "Ok"
    // (MemoryChip); nullopt when cancelled ("Отмена", Escape, close box).
    std::optional<uint8_t> chooseChip();
    // The chip type of the list's current text: FM24256 for "FM24256",
    // the AT24256 type for every other chip.
    uint8_t chip() const;

    QComboBox* chipList = nullptr;       // "FM24256", "AT24256", "M24256"
    QPushButton* okButton = nullptr;     // "Ok"
    QPushButton* cancelButton = nullptr; // "Отмена"
};
