// SPDX-License-Identifier: MIT
#include "state/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Turns the program's arguments into a CommandLine, supplies the help and version texts, and
// decides whether this copy may run under a given identifier. Parsing starts at index 1, past the
// program's own name, and stops at the first error, so fields set before it stay filled and a
// caller has to look at error first. A repeated data folder or log file replaces the earlier one,
// while ports add up. The guard shares nothing with the parser: its path is fixed at construction,
// and acquire() does the locking.
CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine cl;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // Accepts both spellings: `--port=X` yields the text after the sign, while `--port X`
        // takes the next argument and advances i, so the loop does not examine X as an option of
        // its own.
        auto value = [&](const QString& name) -> QString {
            if (a.startsWith(name + QLatin1Char('='))) return a.mid(name.size() + 1);
            if (i + 1 < arguments.size()) return arguments.at(++i);
            cl.error = QStringLiteral("option %1 needs a value").arg(name);
            return QString();
        };
        // The name is matched either whole or with its equals sign, so `--data-dirs` is reported
        // as unknown instead of passing for this option.
        if (a == QLatin1String("--data-dir") || a.startsWith(QLatin1String("--data-dir=")))
            cl.dataDir = value(QStringLiteral("--data-dir"));
        else if (a == QLatin1String("--port") || a.startsWith(QLatin1String("--port=")))
            cl.ports << value(QStringLiteral("--port"));
        else if (a == QLatin1String("--serial-log") || a.startsWith(QLatin1String("--serial-log=")))
            cl.serialLog = value(QStringLiteral("--serial-log"));
        else if (a == QLatin1String("--demo"))
            cl.demo = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            cl.help = true;
        else if (a == QLatin1String("--version") || a == QLatin1String("-V"))
            cl.version = true;
        else if (a.startsWith(QLatin1Char('-')))
            cl.error = QStringLiteral("unknown option %1").arg(a);
        if (!cl.error.isEmpty()) break;
    }
    return cl;
}

// Fixed text, not built from the parser: an option added to parseCommandLine() has to be added
// here by hand.
QString programUsage() {
    return QStringLiteral(
        "usage: corrodat [--data-dir DIR] [--port PATH]... [--demo] [--serial-log FILE]\n"
        "       corrodat --help | --version\n"
        "\n"
        "Corrodat: corrosion monitoring with the portable analyzer: the indicators'\n"
        "database, tables, charts, export and the service windows.\n"
        "\n"
        "options:\n"
        "  --data-dir DIR     the folder of the program's files (Corrodat.ini,\n"
        "                     Corrodat.Fbd, Corrodat.Fbda); made when it is missing\n"
        "  --port PATH        a serial port the system does not list (a pseudo-terminal,\n"
        "                     a link to a device), searched like the others; repeatable\n"
        "  --demo             the built-in demonstration analyzer instead of a port\n"
        "  --serial-log FILE  append every request to the analyzer and every reply to\n"
        "                     FILE\n"
        "  -h, --help         print this text and end\n"
        "  -V, --version      print the program's version and end\n");
}

QString programVersion() {
    // qVersion() names the Qt library loaded at run time, which can differ from the one built
    // against.
    return QStringLiteral("corrodat %1 (Qt %2)\n")
        .arg(QStringLiteral(CORRODAT_PROGRAM_VERSION), QString::fromLatin1(qVersion()));
}

namespace {
// The user's own runtime folder where the session has one: another user's
// copy must not refuse ours, and a lock that a crashed copy left behind must
// be ours to remove. Without one (no login session), the temporary folder.
QString lockFolder() {
    // The variable is tested first because Qt, on Unix, picks a substitute runtime folder when it
    // is unset.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString run = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!run.isEmpty() && QFileInfo(run).isDir()) return run;
    }
    return QDir::tempPath();
}
} // namespace

// Only builds the path; nothing is locked until acquire().
InstanceGuard::InstanceGuard(const QString& identifier)
    : path_(QDir(lockFolder()).filePath(identifier + QStringLiteral(".lock"))) {}

bool InstanceGuard::acquire() {
    // The lock lasts as long as this object, because QLockFile releases it on destruction; the
    // guard must therefore live as long as the program runs.
    lock_ = std::make_unique<QLockFile>(path_);
    // Only a lock whose owner process is gone counts as stale; a running
    // instance keeps it however long it runs.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return true;
    // Only a lock held by someone else is worth a second try; other errors, such as a folder
    // without write permission, end in false. The retry can lose to another copy starting at the
    // same moment, so its own result is returned.
    if (lock_->error() == QLockFile::LockFailedError && lock_->removeStaleLockFile())
        return lock_->tryLock(0);
    return false;
}
