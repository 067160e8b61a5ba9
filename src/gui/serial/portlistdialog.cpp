// SPDX-License-Identifier: MIT
#include "serial/portlistdialog.h"

#include "link/serialdriver.h"

#include <QPlainTextEdit>
#include <QPushButton>

PortListDialog::PortListDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PortList"));
    setWindowTitle(QStringLiteral("Последовательные порты"));
    setFixedSize(296, 348);

    portList = new QPlainTextEdit(this);
    portList->setObjectName(QStringLiteral("portList"));
    portList->setAccessibleName(QStringLiteral("Список портов"));
    portList->setReadOnly(true);
    portList->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    portList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    portList->setGeometry(8, 8, 280, 296);

    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setGeometry(108, 312, 80, 28);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Builds the whole text anew on each call, so nothing of an earlier list remains. Two ports with
// the same hint give four lines: the two ports, a blank line and the hint.
void PortListDialog::fill(const QStringList& names, const QList<PortAccess>& access) {
    QStringList lines;
    QStringList hints;
    for (int i = 0; i < names.size(); ++i) {
        // The first empty name stops the loop, even if more names follow.
        if (names[i].isEmpty()) break;
        // `access` may be shorter than `names`; the missing records count as empty, and such ports
        // show their name alone.
        const PortAccess a = i < access.size() ? access[i] : PortAccess{};
        lines << (a.text.isEmpty() ? names[i] : portListLine(names[i], a));
        if (!a.hint.isEmpty() && !hints.contains(a.hint)) hints << a.hint;
    }
    if (!hints.isEmpty()) lines << QString() << hints;
    portList->setPlainText(lines.join(QLatin1Char('\n')));
}

// The refresh comes first, since both the loop and fill read driver.knownPorts. Each pass adds
// exactly one record, because fill pairs records with names by index.
void PortListDialog::fillFrom(SerialDriver& driver) {
    driver.refreshPortList();
    const QString own = driver.link().openPortName();
    QList<PortAccess> access;
    for (const QString& name : driver.knownPorts) {
        // The program's own port gets a fixed text instead of a probe. An empty `own` matches no
        // port.
        if (!own.isEmpty() && name == own) {
            PortAccess a;
            a.text = QStringLiteral("открыт программой");
            access << a;
            continue;
        }
        access << describePortAccess(driver.probePort(name), name, portGroup(name));
    }
    fill(driver.knownPorts, access);
}

// The list is taken once, before exec blocks until the window closes; ports plugged in meanwhile
// appear at the next call.
void PortListDialog::showPorts(SerialDriver& driver) {
    fillFrom(driver);
    exec();
}
