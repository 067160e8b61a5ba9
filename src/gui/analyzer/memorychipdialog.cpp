// SPDX-License-Identifier: MIT
#include "analyzer/memorychipdialog.h"

#include "protocol/commands.h"

#include <QComboBox>
#include <QPushButton>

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
    chipList->setCurrentIndex(0);
    chipList->setGeometry(24, 16, 161, 24);

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setGeometry(64, 64, 81, 25);
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

uint8_t MemoryChipDialog::chip() const {
    return chipList->currentText() == QLatin1String("FM24256") ? MemoryChip::Fm24256
                                                               : MemoryChip::At24256;
}

uint8_t MemoryChipDialog::chooseChip() {
    exec();
    return chip();
}
