// SPDX-License-Identifier: MIT
#include "pathshape_helper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

// Puts links, pipes, folders and device nodes where a file is expected, and reads back what stands
// there. makePathShape creates one shape, describePath turns the state of a path into text that
// can be compared before and after a run, and refusalFor gives the words expected for a shape. The
// POSIX branch has a way to make all six shapes, the other branch just the folder. The size 6
// stands here and in the header, so a new PathShape needs both changed, a row, and a case in each
// switch.
const std::pair<const char*, PathShape> AllPathShapes[6] = {
    {"fifo", PathShape::Fifo},        {"link loop", PathShape::LinkLoop},
    {"folder", PathShape::Directory}, {"broken link", PathShape::BrokenLink},
    {"device", PathShape::Device},    {"link to a file", PathShape::LinkToFile},
};

bool makePathShape(PathShape shape, const QString& path, const QString& aside,
                   const QByteArray& content, QString* why) {
    // Text left from an earlier call would make a real failure look like a reason to skip.
    why->clear();
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    switch (shape) {
    case PathShape::Fifo:
        // Fails with `why` empty if something already stands at the path, whereas mkpath below
        // accepts a folder that is there.
        return ::mkfifo(native.constData(), 0600) == 0;
    // For a path a this makes a -> a.other and a.other -> a. A symbolic link may name a target
    // that does not exist yet, so the first can be made before the second.
    case PathShape::LinkLoop:
        // Two links that name each other.
        return QFile::link(path + QStringLiteral(".other"), path) &&
               QFile::link(path, path + QStringLiteral(".other"));
    case PathShape::Directory:
        return QDir().mkpath(path);
    case PathShape::BrokenLink:
        // Nothing here creates aside/gone, so the link stays broken as long as the caller does not
        // make that file either.
        return QFile::link(QDir(aside).filePath(QStringLiteral("gone")), path);
    case PathShape::Device:
        // Asked before mknod so that an ordinary user gets a reason to skip. Root whose mknod is
        // refused still gets false with `why` empty.
        if (::geteuid() != 0) {
            *why = QStringLiteral("making a device node needs root");
            return false;
        }
        return ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    case PathShape::LinkToFile: {
        const QString target = QDir(aside).filePath(QFileInfo(path).fileName());
        QFile f(target);
        // WriteOnly truncates, so a target left from before does not keep its old bytes. No link
        // is made if the write falls short.
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) return false;
        f.close();
        return QFile::link(target, path);
    }
    }
    return false;
#else
    // Windows: a folder is a folder; the rest is POSIX's or needs rights a
    // test does not have.
    Q_UNUSED(aside);
    Q_UNUSED(content);
    switch (shape) {
    case PathShape::Directory:
        return QDir().mkpath(path);
    case PathShape::Fifo:
        *why = QStringLiteral("Windows has no named pipes in the file system");
        break;
    case PathShape::Device:
        *why = QStringLiteral("Windows has no device nodes in the file system");
        break;
    case PathShape::LinkLoop:
    case PathShape::BrokenLink:
    case PathShape::LinkToFile:
        *why = QStringLiteral("symbolic links need a privilege on Windows (QFile::link makes "
                              ".lnk shortcuts)");
        break;
    }
    return false;
#endif
}

QString describePath(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    // stat would follow the link and fail on a loop or a broken one. An lstat error of any kind,
    // such as a missing parent folder, reads as "nothing".
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("nothing");
    // Resolves one step only, so a loop is described by its next link and does not fail.
    if (S_ISLNK(st.st_mode)) return QStringLiteral("link to ") + QFileInfo(path).symLinkTarget();
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("fifo");
    // System brings in pipes, device nodes and broken links, Hidden the dot files, so a stray
    // entry of those kinds changes the text too.
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder of ") +
               QDir(path)
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                   .join(QLatin1Char(','));
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("device %1,%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    if (S_ISREG(st.st_mode)) {
        // Opened only once the type is known: opening a pipe for reading could block until a
        // writer comes.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("unreadable file");
        return QStringLiteral("file ") +
               QString::fromLatin1(
                   QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    return QStringLiteral("other");
#else
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("nothing");
    if (info.isDir())
        return QStringLiteral("folder of ") +
               QDir(path)
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                   .join(QLatin1Char(','));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("unreadable file");
    return QStringLiteral("file ") +
           QString::fromLatin1(
               QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
#endif
}

QString refusalFor(PathShape shape) {
    switch (shape) {
    case PathShape::Fifo:
        return QStringLiteral("это именованный канал (FIFO), а не обычный файл");
    case PathShape::LinkLoop:
        return QStringLiteral("символьная ссылка образует цикл");
    case PathShape::Directory:
        return QStringLiteral("это папка, а не обычный файл");
    case PathShape::BrokenLink:
        return QStringLiteral("символьная ссылка никуда не ведёт");
    case PathShape::Device:
        return QStringLiteral("это устройство, а не обычный файл");
    case PathShape::LinkToFile:
        break;
    }
    return QString();
}
