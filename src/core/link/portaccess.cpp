// SPDX-License-Identifier: MIT
#include "link/portaccess.h"

#include <QFileInfo>

// Turns the result of opening or testing a serial port into the Russian text the user reads. One
// path describes a single port for the port list; the other turns a failed open into an outcome,
// then a phrase, then one line of the search's message. The functions keep no state between calls,
// and ask the file system about groups only for names that start with a slash.
QString portGroup(const QString& path) {
    if (!path.startsWith(QLatin1Char('/'))) return QString();
    return QFileInfo(path).group();
}

PortAccess describePortAccess(OpenFailure state, const QString& name, const QString& group) {
    PortAccess a;
    a.state = state;
    switch (state) {
    case OpenFailure::None:
        a.text = QStringLiteral("свободен");
        break;
    case OpenFailure::Busy:
        a.text = QStringLiteral("занят другой программой");
        break;
    case OpenFailure::Denied: {
        a.text = QStringLiteral("нет прав доступа");
#ifdef Q_OS_WIN
        Q_UNUSED(group);
        a.hint = QStringLiteral("Порт %1 недоступен: запустите программу от имени пользователя, "
                                "которому разрешён доступ к порту.")
                     .arg(name);
#else
        // An unknown group or root is replaced by dialout, so the hint never advises joining root;
        // a group such as uucp is named as it is.
        const QString g =
            group.isEmpty() || group == QLatin1String("root") ? QStringLiteral("dialout") : group;
        // Both values go in with one call, so a percent mark inside the port name is not taken for
        // a place to fill.
        a.hint = QStringLiteral("Порт %1 принадлежит группе %2. Добавьте пользователя в эту "
                                "группу (sudo usermod -aG %2 $USER) и войдите в систему заново.")
                     .arg(name, g);
#endif
        break;
    }
    case OpenFailure::NotFound:
        a.text = QStringLiteral("отсутствует");
        break;
    case OpenFailure::Other:
        a.text = QStringLiteral("не открывается");
        break;
    }
    return a;
}

QString portListLine(const QString& name, const PortAccess& access) {
    return name + QStringLiteral(" - ") + access.text;
}

PortOutcome outcomeOfOpen(OpenFailure failure) {
    switch (failure) {
    case OpenFailure::NotFound:
        return PortOutcome::Missing;
    case OpenFailure::Denied:
        return PortOutcome::Denied;
    case OpenFailure::Busy:
        return PortOutcome::Busy;
    case OpenFailure::None:
    case OpenFailure::Other:
        break;
    }
    return PortOutcome::NotOpened;
}

QString accessGroup(const QString& path) {
    if (!path.startsWith(QLatin1Char('/'))) return QString();
    const QFileInfo fi(path);
    if (!fi.exists()) return QString();
    // Both group bits are needed: mode 0660 with group dialout gives dialout, while 0620 gives an
    // empty string, because joining that group would allow writing but not reading.
    const QFile::Permissions p = fi.permissions();
    if (!(p & QFile::ReadGroup) || !(p & QFile::WriteGroup)) return QString();
    const QString group = fi.group();
    return group == QLatin1String("root") ? QString() : group;
}

QString portTrialText(const PortTrial& trial) {
    switch (trial.outcome) {
    case PortOutcome::Missing:
        return QStringLiteral("порт отсутствует");
    case PortOutcome::Denied:
        if (trial.group.isEmpty()) return QStringLiteral("нет прав доступа");
        return QStringLiteral("нет прав доступа: добавьте пользователя в группу ") + trial.group;
    case PortOutcome::Busy:
        return QStringLiteral("порт занят другой программой");
    case PortOutcome::NotOpened:
        return QStringLiteral("порт не открывается");
    case PortOutcome::NoReply:
        return QStringLiteral("нет ответа");
    case PortOutcome::Stranger:
        return QStringLiteral("ответ не от анализатора");
    }
    return QString();
}

QString triedPortsText(const QList<PortTrial>& trials) {
    if (trials.isEmpty()) return QStringLiteral("Последовательные порты не найдены.");
    QString text = QStringLiteral("Проверенные порты:");
    const int shown = qMin(int(trials.size()), MaxTrialLines);
    for (int i = 0; i < shown; ++i) {
        // One line each in the window; on one line (the command-line tool)
        // the marks keep them apart.
        const bool last = i + 1 == trials.size();
        // With 9 trials and the limit of 7, all seven lines end in a semicolon and the closing
        // line counts 2 more; with 3 trials the third ends in a full stop.
        text += QLatin1Char('$') + trials[i].port + QStringLiteral(" - ") +
                portTrialText(trials[i]) + (last ? QLatin1Char('.') : QLatin1Char(';'));
    }
    if (trials.size() > shown)
        text += QStringLiteral("$и ещё портов: %1.").arg(trials.size() - shown);
    return text;
}
