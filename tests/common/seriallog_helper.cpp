// SPDX-License-Identifier: MIT
#include "seriallog_helper.h"

#include "link/portname.h"
#include "link/qserialportlink.h"
#include "session/analyzerconnection.h"

#include <QDir>
#include <QRegularExpression>

// Works out which serial ports a run was allowed to touch and which ones its traffic log names, so
// that the two lists can be compared. portsOfRun and serialLogOf read the same argument list
// through optionValues, and relative names are taken from the run's working folder, or the current
// one if that is empty. systemPortsEnvironment writes the variable that portsOfRun splits again,
// so both must use the same separator.
QStringList serialLogPorts(const QByteArray& log) {
    // "2012-03-05 10:00:00.000 # port /dev/pts/3", also "... is gone".
    static const QRegularExpression re(QStringLiteral(R"(^\S+ \S+ # port (.+?)(?: is gone)?$)"));
    // The name is matched lazily so that " is gone" stays out of it: "... # port /dev/pts/3 is
    // gone" gives /dev/pts/3, which is then dropped as a duplicate.
    QStringList ports;
    // The log is text: its lines end in CR LF on Windows.
    for (QString line : QString::fromUtf8(log).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch() && !ports.contains(m.captured(1))) ports << m.captured(1);
    }
    return ports;
}

namespace {

// The values of option `name` in `arguments`, as "--name VALUE" or
// "--name=VALUE".
QStringList optionValues(const QStringList& arguments, const QString& name) {
    QStringList values;
    const QString joined = name + QLatin1Char('=');
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--")) break;
        // The value is consumed with its option, even if it looks like an option itself. A name at
        // the very end has no value and adds nothing.
        if (arguments[i] == name && i + 1 < arguments.size())
            values << arguments[++i];
        else if (arguments[i].startsWith(joined))
            values << arguments[i].mid(joined.size());
    }
    return values;
}

QString directoryOf(const QString& workingDir) {
    return workingDir.isEmpty() ? QDir::currentPath() : workingDir;
}

} // namespace

QStringList portsOfRun(const QStringList& arguments, const QString& workingDir,
                       const QProcessEnvironment& environment) {
    QStringList ports;
    for (const QString& p : optionValues(arguments, QStringLiteral("--port")))
        ports << resolvePortPath(p, directoryOf(workingDir));
    if (arguments.contains(QStringLiteral("--demo")))
        ports << QString::fromLatin1(AnalyzerConnection::DemoPortName);
    const QString system =
        environment.value(QString::fromLatin1(QSerialPortLink::SerialPortsVariable));
    // An empty or unset variable adds no ports, because empty parts are skipped.
    ports << system.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    return ports;
}

QString serialLogOf(const QStringList& arguments, const QString& workingDir) {
    const QStringList logs = optionValues(arguments, QStringLiteral("--serial-log"));
    if (logs.isEmpty()) return QString();
    // The last --serial-log wins; an absolute path is kept as it is.
    return QDir(directoryOf(workingDir)).absoluteFilePath(logs.last());
}

QProcessEnvironment systemPortsEnvironment(const QStringList& ports) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Replaces an inherited value. No port name may contain the list separator, or it would be
    // split in two.
    env.insert(QString::fromLatin1(QSerialPortLink::SerialPortsVariable),
               ports.join(QDir::listSeparator()));
    return env;
}
