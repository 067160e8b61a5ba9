#pragma once
// Whole-file writes that either replace the target completely or leave it
// exactly as it was. Every file the program writes (database, archive,
// settings, spreadsheet, memory image) goes through here.

#include <QByteArray>
#include <QString>

namespace files {

// Writes `data` to a temporary file beside `fileName` and renames it over
// the target only after every byte has reached the file: each write and the
// final flush are checked, and so is the size of what was written. On any
// failure the temporary file is removed, the old file stays byte for byte,
// and *reason (when given) holds the system's reason ("No space left on
// device", "File too large").
// Only a regular file is replaced, and through a symbolic link it is the
// file the link leads to (the link stays); a name that does not exist yet is
// made. Anything else (a folder, a pipe, a device, a broken link or a link
// loop) is refused before anything is written, with files::checkPath's
// reason ("это папка, а не обычный файл").
bool writeFileAtomically(const QString& fileName, const QByteArray& data, QString* reason);

// Why a small file cannot be written in `folder` (no space, no rights, a
// size limit), found by trying; empty when it can. For callers whose own
// failure came without a reason, such as a lock file.
QString writeProbeFailure(const QString& folder);

} // namespace files
