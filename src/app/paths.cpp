/*
 * Picks a data directory, creating it or probing it for writing, and separately turns a directory
 * into full file names by joining strings, without checking that those files exist.
 */
#include "app/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

Paths Paths::fromDirectory(const QString& dir) {
    Paths p;
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    // cleanPath drops a trailing slash except on a root, so "/srv/db/" arrives as "/srv/db" and
    // gains one, while "/" stays single; the names below are appended directly and rely on it.
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    p.ProgramDir = d;
    p.HelpBaseName = QStringLiteral("Corrodat");
    p.SettingsFileName = d + p.HelpBaseName + QStringLiteral(".ini");
    p.DbFileName = d + QStringLiteral("Corrodat.Fbd");
    p.ArchiveFileName = d + QStringLiteral("Corrodat.Fbda");
    p.HelpFileName = d + QStringLiteral("help/") + p.HelpBaseName + QStringLiteral(".lhp");
    return p;
}

static bool canWriteIn(const QString& dir) {
    // Permission bits do not tell the whole story (read-only mounts, ACLs):
    // try to create a file.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".corrodat-write-test-XXXXXX")));
    // The probe file is deleted when probe goes out of scope; a missing directory also gives
    // false.
    return probe.open();
}

QString Paths::chooseDataDir(const QString& commandLineDir, const QString& programDir,
                             const QString& userDataDir) {
    if (!commandLineDir.isEmpty()) {
        QDir().mkpath(commandLineDir);
        // A relative argument is resolved against the current directory, so later changes of that
        // directory do not move the data.
        return QFileInfo(commandLineDir).absoluteFilePath();
    }
    if (canWriteIn(programDir))
        return programDir;
    QDir().mkpath(userDataDir);
    return userDataDir;
}
