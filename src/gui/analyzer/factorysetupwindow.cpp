// SPDX-License-Identifier: MIT
#include "analyzer/factorysetupwindow.h"

#include "analyzer/memorychipdialog.h"
#include "kit/screenfit.h"
#include "protocol/commands.h"

#include <QCheckBox>
#include <QPushButton>

namespace {
constexpr int BoxLeft = 16;
constexpr int BoxTop = 8;
constexpr int BoxPitch = 22;
constexpr int BoxHeight = 20;
} // namespace

FactorySetupWindow::FactorySetupWindow(QWidget* mainWindow, MemoryChipDialog* chipDialog)
    : QDialog(mainWindow), mainWindow_(mainWindow), chipDialog_(chipDialog) {
    setObjectName(QStringLiteral("FactorySetupWindow"));
    setWindowTitle(QStringLiteral("Ход процесса установки выходных данных"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // Wide enough for the title bar to show the caption whole.
    const int width = qMax(int(WindowWidth), screenfit::titleRoom(windowTitle()));
    setFixedSize(width, WindowHeight);

    for (int i = 0; i < factorysetup::StepCount; ++i) {
        auto* box = new QCheckBox(factorysetup::stepCaption(factorysetup::Step(i)), this);
        box->setObjectName(QStringLiteral("stepBox%1").arg(i));
        box->setGeometry(BoxLeft, BoxTop + i * BoxPitch, width - 2 * BoxLeft, BoxHeight);
        // The state of the sequence, not a choice: no clicks, no keys, but
        // not greyed either.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        stepBoxes << box;
    }

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    const int buttonWidth = qMax(75, closeButton->sizeHint().width());
    closeButton->setGeometry(width - 16 - buttonWidth, WindowHeight - 8 - 25, buttonWidth, 25);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
}

void FactorySetupWindow::placeBesideMainWindow() {
    if (!mainWindow_) return;
    const QRect main = mainWindow_->frameGeometry();
    const int width = frameGeometry().width();
    move(main.left() + main.width() - width - LeftOfMainRight, main.top() + BelowMainTop);
}

void FactorySetupWindow::begin(bool withMemoryChip) {
    for (QCheckBox* box : stepBoxes)
        box->setChecked(false);
    stepBox(factorysetup::Step::MemoryChip)->setVisible(withMemoryChip);
    placeBesideMainWindow();
    show();
    // The frame's width is known once the window is up.
    placeBesideMainWindow();
}

void FactorySetupWindow::tick(factorysetup::Step step) {
    const int i = int(step);
    if (i < 0 || i >= stepBoxes.size()) return;
    stepBoxes[i]->setChecked(true);
    if (isVisible()) repaint();
}

void FactorySetupWindow::end() {
    hide();
}

uint8_t FactorySetupWindow::chooseMemoryChip() {
    return chipDialog_ ? chipDialog_->chooseChip() : MemoryChip::Fm24256;
}
