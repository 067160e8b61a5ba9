// SPDX-License-Identifier: MIT
#pragma once
// Where the program keeps its own files (settings, database, archive, help).
// All names are built once at start from the data directory.

#include <QString>

struct Paths {
    QString programDir;       // the data directory, with a trailing separator
    QString settingsFileName; // Corrodat.ini
    QString dbFileName;       // Corrodat.Fbd
    QString archiveFileName;  // Corrodat.Fbda
    QString helpFileName;     // help/Corrodat.lhp
    QString helpBaseName;     // "Corrodat"

    static Paths fromDirectory(const QString& dir);

    // The data directory: the one given on the command line when not empty,
    // else the program's own directory when it can be written and the
    // program is not an installed one, else the per-user application data
    // folder. With `create`, the folder chosen is made when missing; a run
    // that only reads leaves the disk as it is.
    static QString chooseDataDir(const QString& commandLineDir, const QString& programDir,
                                 const QString& userDataDir, bool create = true);

    // True when `programDir` is the bin/ folder of an installation: a
    // folder named bin with share/corrodat beside it (<prefix>/bin and
    // <prefix>/share/corrodat), as `cmake --install` and the package lay
    // the program out. A portable copy in a folder of its own is not.
    static bool isInstalledLayout(const QString& programDir);

    // True when `fileName` names one of the program's own files (settings,
    // database, archive), also through a link or a relative path: an export
    // or a memory image must never be written over them.
    bool isOwnFile(const QString& fileName) const;

    // The paths of this run, for the program and corrodat-cli alike:
    // chooseDataDir over the command line's folder, the running program's
    // own folder and the per-user application data folder.
    static Paths forProgram(const QString& commandLineDir, bool create);

    // Why the files in `dir` cannot be reached: missing, a file in its
    // place, a broken or looping link, no rights. Empty when they can
    // (files::dataFolderProblem, which the database file's reader asks too).
    static QString folderProblem(const QString& dir);
};
