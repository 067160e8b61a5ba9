#include "files/atomicfile.h"

#include "files/pathcheck.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

namespace files {

namespace {

// The file's own reason, or a plain one where Qt has none to give.
QString reasonOf(const QFileDevice& f) {
    const QString text = f.errorString();
    if (text.isEmpty() || text == QLatin1String("Unknown error"))
        return QStringLiteral("ошибка записи");
    return text;
}

} // namespace

bool writeFileAtomically(const QString& fileName, const QByteArray& data, QString* reason) {
    // Decided before anything is made: QSaveFile would rename its file over
    // a pipe, a device or a link loop, and follow a broken link to make a
    // file wherever it points.
    const PathCheck path = checkPath(fileName);
    if (!path.writable()) {
        if (reason) *reason = path.problem;
        return false;
    }
    QSaveFile f(path.target); // never falls back to writing the target in place
    const auto fail = [&](const QString& why) {
        f.cancelWriting();
        if (reason) *reason = why;
        return false;
    };
    // Unbuffered: a buffered write that the system takes only in part ends
    // with "Unknown error" in the flush, while a direct one is retried below
    // and then fails with the system's own reason.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(reasonOf(f));
    // A short write is retried so that the real cause (no space, file size
    // limit) is what gets reported.
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = f.write(data.constData() + done, data.size() - done);
        if (n <= 0) return fail(reasonOf(f));
        done += n;
    }
    // QSaveFile::commit() flushes a buffer but does not look at whether that
    // flush failed: with the disk full it would rename a cut-short file over
    // the old one and report success. Nothing is buffered here, and the size
    // of what reached the file is checked before the rename all the same.
    if (!f.flush()) return fail(reasonOf(f));
    if (f.size() != data.size())
        return fail(QStringLiteral("записано %1 байт из %2").arg(f.size()).arg(data.size()));
    if (!f.commit()) {
        if (reason) *reason = reasonOf(f);
        return false;
    }
    return true;
}

QString writeProbeFailure(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".corrodat-probe-XXXXXX")));
    if (!probe.open()) return reasonOf(probe);
    const QByteArray bytes(64, 'x');
    if (probe.write(bytes) != bytes.size() || !probe.flush()) return reasonOf(probe);
    return QString();
}

} // namespace files
