#pragma once
// Where the program keeps its own files (settings, database, archive, help).
// All names are built once at start from the data directory.

#include <QString>

struct Paths {
    QString ProgramDir;       // the data directory, with a trailing separator
    QString SettingsFileName; // Corrodat.ini
    QString DbFileName;       // Corrodat.Fbd
    QString ArchiveFileName;  // Corrodat.Fbda
    QString HelpFileName;     // help/Corrodat.lhp
    QString HelpBaseName;     // "Corrodat"

    static Paths fromDirectory(const QString& dir);

    // The data directory: the one given on the command line when not empty,
    // else the program's own directory when it can be written, else the
    // per-user application data folder (created when missing).
    static QString chooseDataDir(const QString& commandLineDir, const QString& programDir,
                                 const QString& userDataDir);
};
