// SPDX-License-Identifier: MIT
#pragma once
// FactorySetupWindow: "Ход процесса установки выходных данных", the progress
// of the analyzer's factory set-up, one check box a step, ticked as each
// step ends. The window is not modal: the main window stays behind it, its
// analyzer commands off while the sequence runs. The sequence's questions
// open beside it, so that its boxes stay in sight; its "Close" asks whether
// to stop the sequence.

#include "analyzer/factorysetup.h"

#include <QDialog>
#include <QList>

class MemoryChipDialog;
class Operator;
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
    // The room between the window and a question beside it.
    static constexpr int QuestionGap = 8;

    // `mainWindow` places the window; `chipDialog` answers the memory-chip
    // question; `op` asks whether to stop (all outlive this window). A
    // window without `op` stops the sequence at "Close" without asking.
    FactorySetupWindow(QWidget* mainWindow, MemoryChipDialog* chipDialog, Operator* op = nullptr);

    // factorysetup::SetupView
    void begin(bool withMemoryChip) override;
    void tick(factorysetup::Step step) override;
    void end() override;
    std::optional<uint8_t> chooseMemoryChip() override;
    bool stopRequested() const override { return stopRequested_; }

    // Puts the window where begin() shows it.
    void placeBesideMainWindow();

    // Where a question's frame of `size` goes beside the frame `progress`
    // within `area`: on its left, else its right, below, above, the first
    // side with the room; on none, the place within `area` that covers the
    // least of it.
    static QPoint questionPlace(const QRect& progress, const QSize& size, const QRect& area);

    // "Close", Escape and the close box: asks whether to stop the sequence;
    // the window stays until the sequence ends.
    void reject() override;

    // One a step, in the order of factorysetup::Step; they show the state
    // and take no clicks.
    QList<QCheckBox*> stepBoxes;
    QCheckBox* stepBox(factorysetup::Step step) const { return stepBoxes.at(int(step)); }
    QPushButton* closeButton = nullptr; // "Close"

protected:
    // Moves each question that opens while the sequence runs beside the
    // window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mainWindow_;
    MemoryChipDialog* chipDialog_;
    Operator* op_;
    bool running_ = false;
    bool stopRequested_ = false;
    bool askingToStop_ = false;
};
