// SPDX-License-Identifier: MIT
#include "analyzer/memorychipdialog.h"

#include "protocol/commands.h"

#include <QComboBox>
#include <QPushButton>

// The combo box itself holds the answer between questions: chooseChip() runs the dialog, and
// chip() reads the list again after "Ok", so no separate field has to be kept in step with it.
MemoryChipDialog::MemoryChipDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MemoryChipDialog"));
    setWindowTitle(QStringLiteral("Тип ПЗУ"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(209, 105);

    chipList = new QComboBox(this);
    chipList->setObjectName(QStringLiteral("chipList"));
    chipList->setAccessibleName(QStringLiteral("Тип ПЗУ"));
    chipList->setEditable(false);
    chipList->addItems(
        {QStringLiteral("FM24256"), QStringLiteral("AT24256"), QStringLiteral("M24256")});
    // The chip offered until an accepted question leaves another one selected.
    chipList->setCurrentIndex(0);
    chipList->setGeometry(24, 16, 161, 24);

    // "Ok" takes the chip shown; "Отмена", Escape and the close box write
    // none and stop the set-up.
    okButton = new QPushButton(QStringLiteral("Ok"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(16, 64, 81, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(112, 64, 81, 25);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Goes by the text, not the index, so the literal must match the list's item exactly. "M24256" is
// not equal to "FM24256" and therefore gives At24256, as "AT24256" does.
uint8_t MemoryChipDialog::chip() const {
    return chipList->currentText() == QLatin1String("FM24256") ? MemoryChip::Fm24256
                                                               : MemoryChip::At24256;
}

std::optional<uint8_t> MemoryChipDialog::chooseChip() {
    // The user may change the list before cancelling. With "AT24256" (index 1) accepted earlier,
    // picking "M24256" (index 2) and pressing Escape puts index 1 back and returns nullopt.
    const int before = chipList->currentIndex();
    if (exec() != QDialog::Accepted) {
        chipList->setCurrentIndex(before);
        return std::nullopt;
    }
    return chip();
}
