// SPDX-License-Identifier: MIT
#include "state/paths.h"

#include "files/pathcheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

Paths Paths::fromDirectory(const QString& dir) {
    Paths p;
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
    p.programDir = d;
    p.helpBaseName = QStringLiteral("Corrodat");
    p.settingsFileName = d + p.helpBaseName + QStringLiteral(".ini");
    p.dbFileName = d + QStringLiteral("Corrodat.Fbd");
    p.archiveFileName = d + QStringLiteral("Corrodat.Fbda");
    p.helpFileName = d + QStringLiteral("help/") + p.helpBaseName + QStringLiteral(".lhp");
    return p;
}

namespace {
// The file a name leads to: links and "..", also for a file not yet made
// (through its folder).
QString resolvedFile(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') +
                           info.fileName());
}
} // namespace

bool Paths::isOwnFile(const QString& fileName) const {
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    const QString target = resolvedFile(fileName);
    for (const QString& own : {settingsFileName, dbFileName, archiveFileName}) {
        if (!own.isEmpty() && resolvedFile(own).compare(target, cs) == 0) return true;
    }
    return false;
}

static bool canWriteIn(const QString& dir) {
    // Permission bits do not tell the whole story (read-only mounts, ACLs):
    // try to create a file.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".corrodat-write-test-XXXXXX")));
    return probe.open();
}

bool Paths::isInstalledLayout(const QString& programDir) {
    if (programDir.isEmpty()) return false;
    const QDir dir(QDir::cleanPath(QDir(programDir).absolutePath()));
    if (dir.dirName() != QLatin1String("bin")) return false;
    return QFileInfo(dir.filePath(QStringLiteral("../share/corrodat"))).isDir();
}

QString Paths::chooseDataDir(const QString& commandLineDir, const QString& programDir,
                             const QString& userDataDir, bool create) {
    if (!commandLineDir.isEmpty()) {
        if (create) QDir().mkpath(commandLineDir);
        return QFileInfo(commandLineDir).absoluteFilePath();
    }
    // An installed copy is shared by every user of the machine: its bin/ is
    // no place for one user's database, even when that user may write there.
    if (!isInstalledLayout(programDir) && canWriteIn(programDir)) return programDir;
    if (create) QDir().mkpath(userDataDir);
    return userDataDir;
}

Paths Paths::forProgram(const QString& commandLineDir, bool create) {
    return fromDirectory(
        chooseDataDir(commandLineDir, QCoreApplication::applicationDirPath(),
                      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), create));
}

QString Paths::folderProblem(const QString& dir) {
    return files::dataFolderProblem(dir);
}
