// SPDX-License-Identifier: MIT
#pragma once
// FactorySetupWindow: "Ход процесса установки выходных данных", the progress
// of the analyzer's factory set-up, one check box a step, ticked as each
// step ends. The window is not modal: the main window stays behind it, its
// analyzer commands off while the sequence runs.

#include "analyzer/factorysetup.h"

#include <QDialog>
#include <QList>

class MemoryChipDialog;
class QCheckBox;
class QPushButton;

class FactorySetupWindow : public QDialog, public factorysetup::SetupView {
    Q_OBJECT
public:
    static constexpr int WindowWidth = 329;
    static constexpr int WindowHeight = 217;
    // Where begin() puts the window: this far below the main window's top,
    // its right edge this far left of the main window's right edge.
    static constexpr int BelowMainTop = 80;
    static constexpr int LeftOfMainRight = 50;

    // `mainWindow` places the window; `chipDialog` answers the memory-chip
    // question (both outlive this window).
    FactorySetupWindow(QWidget* mainWindow, MemoryChipDialog* chipDialog);

    // factorysetup::SetupView
    void begin(bool withMemoryChip) override;
    void tick(factorysetup::Step step) override;
    void end() override;
    uint8_t chooseMemoryChip() override;

    // Puts the window where begin() shows it.
    void placeBesideMainWindow();

    // One a step, in the order of factorysetup::Step; they show the state
    // and take no clicks.
    QList<QCheckBox*> stepBoxes;
    QCheckBox* stepBox(factorysetup::Step step) const { return stepBoxes.at(int(step)); }
    QPushButton* closeButton = nullptr; // "Close": hides the window

private:
    QWidget* mainWindow_;
    MemoryChipDialog* chipDialog_;
};
