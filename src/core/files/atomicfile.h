// SPDX-License-Identifier: MIT
#pragma once
// Whole-file writes that either replace the target completely or leave it
// exactly as it was. Every file the program writes (database, archive,
// settings, spreadsheet, memory image) goes through here.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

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

// A file written in pieces, as it is made, with the guarantees above: for a
// document too large to be held whole in memory first. Pieces are gathered
// into chunks of ChunkSize bytes (a larger piece goes to the file directly);
// every write of a chunk is checked. The first failure is kept: nothing is
// written after it, every later write() returns false, and commit() reports
// it. The target is touched only by a successful commit(); a writer that is
// cancelled, fails or is destroyed uncommitted removes its temporary file.
class AtomicFileWriter {
public:
    static constexpr qint64 ChunkSize = 64 * 1024;

    AtomicFileWriter();
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Checks the name as writeFileAtomically does and opens the temporary
    // file beside the target; false (with the reason) when the target is
    // refused or the file cannot be made.
    bool open(const QString& fileName);
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // The same writer as a write-only device, for QXmlStreamWriter,
    // QTextStream and the like; a failed write returns -1 there.
    QIODevice* device();
    // Marks the file failed for the producer's own reason (the first
    // failure's reason is kept).
    void fail(const QString& reason);
    // Writes what is gathered, flushes, compares the file's size with what
    // was written and only then renames the file over the target.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void cancel();

    bool failed() const;
    QString reason() const; // why the file failed; empty while it has not
    qint64 size() const;    // bytes written so far, gathered ones included

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Opens `fileName` as above, lets `produce` write the document through the
// writer and commits it when `produce` returns true and every write
// succeeded; otherwise cancels, and *reason holds the first failure's reason
// (or "ошибка записи" when `produce` gave up without one). A refused target
// is reported before `produce` runs.
using FileProducer = std::function<bool(AtomicFileWriter& out)>;
bool writeFileAtomically(const QString& fileName, const FileProducer& produce, QString* reason);

// Why a small file cannot be written in `folder` (no space, no rights, a
// size limit), found by trying; empty when it can. For callers whose own
// failure came without a reason, such as a lock file.
QString writeProbeFailure(const QString& folder);

} // namespace files
