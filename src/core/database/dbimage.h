// SPDX-License-Identifier: MIT
#pragma once
// Whole-file reading and atomic writing of a database file image
// (5000 records of 192 bytes, no header). Kept apart from the File menu
// operations so that nothing here talks to the user.

#include <QByteArray>
#include <QString>

namespace dbfiles {

enum class ImageRead { Ok, Missing, Unreadable, WrongSize };

struct ImageReadResult {
    ImageRead status = ImageRead::Missing;
    QByteArray image; // the whole file, only when status is Ok
    QString reason;   // the system's reason when Unreadable
    qint64 size = -1; // the file's size when WrongSize
};

// Reads the whole file into a scratch buffer. Anything but a file of exactly
// IndicatorDb::FileSize bytes is refused; a too long file is not read in full.
ImageReadResult readDatabaseImage(const QString& fileName);

// Writes the image to a temporary file beside the target and renames it over
// the target only when everything was written, so a failure leaves the old
// file as it was. Returns false with the system's reason on failure.
bool writeDatabaseImage(const QString& fileName, const QByteArray& image, QString* reason);

// The database file as this program last read or wrote it, so that a save
// can tell whether another program has replaced it since.
struct FileBaseline {
    bool known = false; // false: never read or written by this run
    QByteArray digest;  // of the whole file; empty: there was no file
};

// The digest a FileBaseline keeps of a file's whole content.
QByteArray imageDigest(const QByteArray& image);

} // namespace dbfiles
