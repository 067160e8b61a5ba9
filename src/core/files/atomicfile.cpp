#include "files/atomicfile.h"

#include "files/pathcheck.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryFile>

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
        if (reason) {
            *reason = reasonOf(f);
            if (heldOpenElsewhere(path.target))
                *reason = QStringLiteral("файл открыт в другой программе, которая не даёт его "
                                         "заменить (%1); закройте его там и повторите")
                              .arg(*reason);
        }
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
