// SPDX-License-Identifier: MIT
#pragma once
// What a file name stands for before anything opens it. The program reads
// and writes regular files only: a named pipe would block the open, a
// device would be read or replaced, a folder or a broken link would be
// replaced by a file. Every reader and writer of a user's file asks here
// first, and nothing is opened, made or replaced unless the answer allows.

#include <QString>

namespace files {

enum class PathKind {
    Regular,    // a regular file, itself or at the end of symbolic links
    Missing,    // nothing there yet: a writer may make it
    Directory,  // a folder (or a link to one)
    Special,    // a named pipe, a device, a socket (or a link to one)
    BrokenLink, // a symbolic link that leads to nothing
    LinkLoop,   // symbolic links that lead back into themselves
};

struct PathCheck {
    PathKind kind = PathKind::Missing;
    // Where the bytes are: the regular file with every link resolved, so
    // that a write replaces the file and keeps the link; for a missing file
    // the name as given. Empty for everything else.
    QString target;
    // Why the name is neither read nor written, for the user ("это
    // именованный канал (FIFO), а не обычный файл"); empty when it may be.
    QString problem;

    bool readable() const { return kind == PathKind::Regular; }
    bool writable() const { return kind == PathKind::Regular || kind == PathKind::Missing; }
};

// Looks at the name without opening it.
PathCheck checkPath(const QString& fileName);

// Why the files in the data folder `dir` cannot be reached: missing, a file
// in its place, a broken or looping link, no rights. Empty when they can.
QString dataFolderProblem(const QString& dir);

} // namespace files
