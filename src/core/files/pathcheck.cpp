// SPDX-License-Identifier: MIT
#include "files/pathcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_UNIX
#include <QFile>
#include <sys/stat.h>
#endif

namespace files {

namespace {

// As many links as the system follows before it calls the chain a loop.
constexpr int MaxLinkHops = 40;

// A link that leads nowhere (exists() is false for it): a loop when following
// it comes back to a link already passed or never ends.
PathKind brokenLinkKind(const QFileInfo& link) {
    QSet<QString> passed;
    QFileInfo at = link;
    for (int hop = 0; hop < MaxLinkHops && at.isSymLink(); ++hop) {
        if (passed.contains(at.absoluteFilePath())) return PathKind::LinkLoop;
        passed.insert(at.absoluteFilePath());
        at.setFile(at.symLinkTarget());
    }
    return at.isSymLink() ? PathKind::LinkLoop : PathKind::BrokenLink;
}

// ---- system-specific: the kind of a special file ---------------------------
// Qt tells a regular file and a folder apart from everything else, not a pipe
// from a device; the user is better served by the name of the thing. stat()
// opens nothing, so a pipe does not block it.
QString specialText(const QString& fileName) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0) {
        if (S_ISFIFO(st.st_mode))
            return QStringLiteral("это именованный канал (FIFO), а не обычный файл");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return QStringLiteral("это устройство, а не обычный файл");
        if (S_ISSOCK(st.st_mode)) return QStringLiteral("это сокет, а не обычный файл");
    }
#else
    Q_UNUSED(fileName);
#endif
    return QStringLiteral("это не обычный файл");
}
// ----------------------------------------------------------------------------

} // namespace

PathCheck checkPath(const QString& fileName) {
    PathCheck c;
    const QFileInfo info(fileName);
    if (!info.exists()) {
        if (info.isSymLink()) {
            c.kind = brokenLinkKind(info);
            c.problem = c.kind == PathKind::LinkLoop
                            ? QStringLiteral("символьная ссылка образует цикл")
                            : QStringLiteral("символьная ссылка никуда не ведёт");
            return c;
        }
        c.kind = PathKind::Missing;
        c.target = fileName;
        return c;
    }
    if (info.isFile()) {
        c.kind = PathKind::Regular;
        // A write must go to the file the link names: renamed over the
        // link's own name, the new file would take the link's place.
        const QString resolved = info.isSymLink() ? info.canonicalFilePath() : QString();
        c.target = resolved.isEmpty() ? fileName : resolved;
        return c;
    }
    if (info.isDir()) {
        c.kind = PathKind::Directory;
        c.problem = QStringLiteral("это папка, а не обычный файл");
        return c;
    }
    c.kind = PathKind::Special;
    c.problem = specialText(fileName);
    return c;
}

QString dataFolderProblem(const QString& dir) {
    const QFileInfo info(QDir::cleanPath(dir));
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists()) {
        if (info.isSymLink())
            return QStringLiteral("Папка данных ") + shown +
                   QStringLiteral(" недоступна: символьная ссылка никуда не ведёт или образует "
                                  "цикл.");
        return QStringLiteral("Папка данных ") + shown + QStringLiteral(" не найдена.");
    }
    if (!info.isDir())
        return QStringLiteral("Папка данных ") + shown + QStringLiteral(" - это файл, а не папка.");
    // Listing it is what every later step needs: entering it and reading it.
    QDir d(info.absoluteFilePath());
    if (!info.isExecutable() || !info.isReadable() || !d.isReadable())
        return QStringLiteral("Папка данных ") + shown + QStringLiteral(" недоступна: нет прав.");
    return QString();
}

} // namespace files
