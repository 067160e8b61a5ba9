// SPDX-License-Identifier: MIT
#include "link/portname.h"

#include <QDir>

// Checks the form of a port name and turns a relative path into a clean absolute one; neither
// function asks whether the port exists.
QString portNameProblem(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("пустое имя порта");
    // The limit is inclusive: 256 characters pass, 257 do not.
    if (name.size() > MaxPortNameLength)
        return QStringLiteral("имя порта длиннее %1 символов").arg(MaxPortNameLength);
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("имя порта содержит управляющий символ 0x%1")
                .arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return QString();
}

QString resolvePortPath(const QString& name, const QString& workingDir) {
    if (name.isEmpty() || QDir::isAbsolutePath(name)) return name;
    // Only what is plainly a path: the system's own names have no separator.
    if (!name.contains(QLatin1Char('/')) && !name.contains(QDir::separator())) return name;
    // With the folder /home/u, "../sim/port" becomes /home/sim/port.
    return QDir::cleanPath(QDir(workingDir).absoluteFilePath(name));
}
