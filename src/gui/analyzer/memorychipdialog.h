// SPDX-License-Identifier: MIT
#pragma once
// MemoryChipDialog: "Тип ПЗУ", the question of the factory set-up which
// memory chip the analyzer has. The choice stays from one question to the
// next while the program runs.

#include <QDialog>

#include <cstdint>

class QComboBox;
class QPushButton;

class MemoryChipDialog : public QDialog {
    Q_OBJECT
public:
    explicit MemoryChipDialog(QWidget* parent = nullptr);

    // Shows the window modally until it is closed; the chip type the list
    // shows then (MemoryChip).
    uint8_t chooseChip();
    // The chip type of the list's current text: FM24256 for "FM24256",
    // the AT24256 type for every other chip.
    uint8_t chip() const;

    QComboBox* chipList = nullptr;      // "FM24256", "AT24256", "M24256"
    QPushButton* closeButton = nullptr; // "Close"
};
