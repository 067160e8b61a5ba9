// SPDX-License-Identifier: MIT
#include "files/atomicfile.h"

#include "files/pathcheck.h"

#include <QDir>
#include <QIODevice>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace files {

namespace {

// The file's own reason, or a plain one where Qt has none to give.
QString reasonOf(const QFileDevice& f) {
    const QString text = f.errorString();
    if (text.isEmpty() || text == QLatin1String("Unknown error"))
        return QStringLiteral("ошибка записи");
    return text;
}

// ---- Windows: a file another program holds open --------------------------
// Windows replaces a file only when every program that has it open lets it
// go (shares it for deletion), and a spreadsheet program, for one, does not:
// the rename fails and the old file stays. The system's reason ("Access is
// denied") does not tell the user what to do, so the program says who is in
// the way when the file cannot be opened for deletion for that reason.
bool heldOpenElsewhere(const QString& fileName) {
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(fileName);
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
#else
    Q_UNUSED(fileName);
    return false; // a POSIX rename does not care who has the file open
#endif
}
// ---------------------------------------------------------------------------

QString plainFailure() {
    return QStringLiteral("ошибка записи");
}

// AtomicFileWriter as a device: what QXmlStreamWriter or QTextStream write
// goes through the writer's checks and chunks.
class WriterDevice : public QIODevice {
public:
    explicit WriterDevice(AtomicFileWriter& writer) : writer_(writer) {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (writer_.write(data, size)) return size;
        setErrorString(writer_.reason());
        return -1;
    }

private:
    AtomicFileWriter& writer_;
};

} // namespace

struct AtomicFileWriter::Impl {
    std::unique_ptr<QSaveFile> file; // null before open and once failed or committed
    QString target;                  // the file renamed over, its links resolved
    bool failed = false;
    QString reason;
    std::unique_ptr<char[]> chunk; // made by the first small piece
    qint64 gathered = 0;           // bytes in `chunk`
    qint64 accepted = 0;           // bytes taken by write(), gathered ones included
    std::unique_ptr<WriterDevice> device;

    void failWith(const QString& why) {
        if (failed) return;
        failed = true;
        reason = why;
        drop();
    }
    // The temporary file goes at once, whatever the producer does next.
    void drop() {
        if (!file) return;
        file->cancelWriting();
        file.reset(); // QSaveFile removes its uncommitted file
    }
    // A short write is retried so that the real cause (no space, file size
    // limit) is what gets reported.
    bool writeOut(const char* data, qint64 size) {
        qint64 done = 0;
        while (done < size) {
            const qint64 n = file->write(data + done, size - done);
            if (n <= 0) {
                failWith(reasonOf(*file));
                return false;
            }
            done += n;
        }
        return true;
    }
    bool writeGathered() {
        if (gathered == 0) return true;
        const qint64 n = gathered;
        gathered = 0;
        return writeOut(chunk.get(), n);
    }
};

AtomicFileWriter::AtomicFileWriter() : d(std::make_unique<Impl>()) {}

AtomicFileWriter::~AtomicFileWriter() {
    d->drop();
}

bool AtomicFileWriter::open(const QString& fileName) {
    if (d->failed || d->file) {
        fail(plainFailure()); // one writer, one file
        return false;
    }
    // Decided before anything is made: QSaveFile would rename its file over
    // a pipe, a device or a link loop, and follow a broken link to make a
    // file wherever it points.
    const PathCheck path = checkPath(fileName);
    if (!path.writable()) {
        fail(path.problem);
        return false;
    }
    d->target = path.target;
    d->file = std::make_unique<QSaveFile>(path.target); // never writes the target in place
    // Unbuffered: a buffered write that the system takes only in part ends
    // with "Unknown error" in the flush, while a direct one is retried and
    // then fails with the system's own reason. Small pieces are gathered
    // into chunks here instead.
    if (!d->file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        d->failWith(reasonOf(*d->file));
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(const char* data, qint64 size) {
    if (d->failed) return false;
    if (!d->file) {
        fail(plainFailure()); // not opened, or committed already
        return false;
    }
    if (size <= 0) return true;
    d->accepted += size;
    if (d->gathered + size > ChunkSize && !d->writeGathered()) return false;
    if (size >= ChunkSize) return d->writeOut(data, size);
    if (!d->chunk) d->chunk = std::make_unique<char[]>(size_t(ChunkSize));
    std::memcpy(d->chunk.get() + d->gathered, data, size_t(size));
    d->gathered += size;
    return true;
}

QIODevice* AtomicFileWriter::device() {
    if (!d->device) {
        d->device = std::make_unique<WriterDevice>(*this);
        d->device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    return d->device.get();
}

void AtomicFileWriter::fail(const QString& reason) {
    d->failWith(reason.isEmpty() ? plainFailure() : reason);
}

bool AtomicFileWriter::commit() {
    if (d->failed) return false;
    if (!d->file) {
        fail(plainFailure());
        return false;
    }
    if (!d->writeGathered()) return false;
    // QSaveFile::commit() flushes a buffer but does not look at whether that
    // flush failed: with the disk full it would rename a cut-short file over
    // the old one and report success. Nothing is buffered there, and the
    // size of what reached the file is checked before the rename all the
    // same.
    if (!d->file->flush()) {
        d->failWith(reasonOf(*d->file));
        return false;
    }
    if (d->file->size() != d->accepted) {
        d->failWith(QStringLiteral("записано %1 байт из %2").arg(d->file->size()).arg(d->accepted));
        return false;
    }
    const bool renamed = d->file->commit();
    if (!renamed) {
        // commit() has removed the temporary file itself.
        d->failed = true;
        d->reason = reasonOf(*d->file);
        if (heldOpenElsewhere(d->target))
            d->reason = QStringLiteral("файл открыт в другой программе, которая не даёт его "
                                       "заменить (%1); закройте его там и повторите")
                            .arg(d->reason);
    }
    d->file.reset();
    return renamed;
}

void AtomicFileWriter::cancel() {
    d->drop();
}

bool AtomicFileWriter::failed() const {
    return d->failed;
}

QString AtomicFileWriter::reason() const {
    return d->reason;
}

qint64 AtomicFileWriter::size() const {
    return d->accepted;
}

bool writeFileAtomically(const QString& fileName, const QByteArray& data, QString* reason) {
    AtomicFileWriter out;
    const bool ok = out.open(fileName) && out.write(data) && out.commit();
    if (!ok && reason) *reason = out.reason();
    return ok;
}

bool writeFileAtomically(const QString& fileName, const FileProducer& produce, QString* reason) {
    AtomicFileWriter out;
    bool ok = out.open(fileName);
    if (ok) {
        ok = produce(out);
        if (!ok) out.fail(plainFailure()); // keeps the writer's own reason when it has one
        ok = ok && out.commit();
    }
    if (!ok && reason) *reason = out.reason();
    return ok;
}

QString writeProbeFailure(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".corrodat-probe-XXXXXX")));
    if (!probe.open()) return reasonOf(probe);
    const QByteArray bytes(64, 'x');
    if (probe.write(bytes) != bytes.size() || !probe.flush()) return reasonOf(probe);
    return QString();
}

} // namespace files
