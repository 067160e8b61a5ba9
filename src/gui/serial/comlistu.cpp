/*
 * Shows the serial ports in a modal window, one line for each with its state. showPorts calls
 * fillFrom, which refreshes the driver's list and collects one access record per port, and fill
 * then turns names and records into text. The two lists are matched by index, so they must keep
 * the same order.
 */
#include "serial/comlistu.h"

#include "link/serialdriver.h"

#include <QPlainTextEdit>
#include <QPushButton>

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Последовательные порты"));
    setFixedSize(296, 348);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setGeometry(8, 8, 280, 296);

    Button1 = new QPushButton(QStringLiteral("Закрыть"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(108, 312, 80, 28);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm1::fill(const QStringList& names, const QList<PortAccess>& access) {
    QStringList lines;
    QStringList hints;
    for (int i = 0; i < names.size(); ++i) {
        // An empty name ends the list; names after it are not shown.
        if (names[i].isEmpty()) break;
        // A name without a record gets a default one, and with an empty text it is listed by its
        // bare name.
        const PortAccess a = i < access.size() ? access[i] : PortAccess{};
        lines << (a.text.isEmpty() ? names[i] : PortListLine(names[i], a));
        // Ports refused for the same reason share one hint, printed once below the list.
        if (!a.hint.isEmpty() && !hints.contains(a.hint)) hints << a.hint;
    }
    if (!hints.isEmpty()) lines << QString() << hints;
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void TForm1::fillFrom(SerialDriver& driver) {
    driver.RefreshPortList();
    const QString own = driver.link().openPortName();
    QList<PortAccess> access;
    for (const QString& name : driver.KnownPorts) {
        // The port the program holds open is not probed; its record is written here, which keeps
        // the indexes in step.
        if (!own.isEmpty() && name == own) {
            PortAccess a;
            a.text = QStringLiteral("открыт программой");
            access << a;
            continue;
        }
        access << DescribePortAccess(driver.ProbePort(name), name, PortGroup(name));
    }
    fill(driver.KnownPorts, access);
}

void TForm1::showPorts(SerialDriver& driver) {
    fillFrom(driver);
    exec();
}
