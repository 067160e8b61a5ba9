// SPDX-License-Identifier: MIT
#pragma once
// PortListDialog: the list of serial ports ("Последовательные порты"), each with
// whether it can be opened now and, for a port refused for lack of rights,
// a hint on how to get them.

#include "link/portaccess.h"

#include <QDialog>
#include <QList>

class QPlainTextEdit;
class QPushButton;
class SerialDriver;

class PortListDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortListDialog(QWidget* parent = nullptr);

    // Fills the memo: one line per port, then the hints.
    void fill(const QStringList& names, const QList<PortAccess>& access);
    // Refreshes the driver's port list, asks each port whether it can be
    // opened (the port the program holds says so) and fills the memo.
    void fillFrom(SerialDriver& driver);
    // The menu command: fills from the driver and shows the window modally.
    void showPorts(SerialDriver& driver);

    QPlainTextEdit* portList = nullptr;
    QPushButton* closeButton = nullptr;
};
