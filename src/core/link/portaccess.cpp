#include "link/portaccess.h"

#include <QFileInfo>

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
        const QString g =
            group.isEmpty() || group == QLatin1String("root") ? QStringLiteral("dialout") : group;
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
