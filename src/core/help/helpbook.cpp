#include "help/helpbook.h"

#include "files/pathcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace help {

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

QString quoted(const QString& s) {
    return QStringLiteral("\"") + s + QStringLiteral("\"");
}

// "C:x", "c:\x": a drive on Windows, whatever system reads the index.
bool startsWithDrive(const QString& name) {
    return name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() &&
           name.at(0).unicode() < 128;
}

// Reads a small regular file after checking what the name stands for.
bool readSmallFile(const QString& fileName, QByteArray* bytes, QString* problem) {
    const files::PathCheck check = files::checkPath(fileName);
    if (!check.readable()) {
        *problem = check.problem;
        return false;
    }
    QFile file(check.target);
    if (file.size() > MaxHelpFileSize) {
        *problem = QStringLiteral("файл больше ") + QString::number(MaxHelpFileSize / 1024 / 1024) +
                   QStringLiteral(" МБ");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = file.errorString();
        return false;
    }
    *bytes = file.read(MaxHelpFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        *problem = file.errorString();
        return false;
    }
    return true;
}

} // namespace

QStringList helpFolderCandidates(const QString& programDir, const QString& dataDir) {
    QStringList candidates;
    auto add = [&candidates](const QString& folder) {
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        for (const QString& c : candidates)
            if (c.compare(clean, FileNameCase) == 0) return;
        candidates << clean;
    };
    add(QDir(programDir).filePath(QStringLiteral("help")));
    add(QDir(programDir).filePath(QStringLiteral("../share/corrodat/help")));
    if (!dataDir.isEmpty()) add(QDir(dataDir).filePath(QStringLiteral("help")));
    return candidates;
}

HelpLocation findHelpFolder(const QString& programDir, const QString& dataDir,
                            const QString& baseName) {
    HelpLocation location;
    location.searched = helpFolderCandidates(programDir, dataDir);
    const QString indexName = baseName + QStringLiteral(".lhp");
    for (const QString& folder : std::as_const(location.searched)) {
        const QString index = QDir(folder).filePath(indexName);
        if (files::checkPath(index).readable()) {
            location.folder = folder;
            location.indexFile = index;
            location.found = true;
            return location;
        }
    }
    location.folder = location.searched.value(0);
    location.indexFile = QDir(location.folder).filePath(indexName);
    return location;
}

PageCheck checkPageName(const QString& helpFolder, const QString& pageName) {
    PageCheck c;
    auto refuse = [&c, &pageName](const QString& why) {
        c.problem =
            QStringLiteral("страница ") + quoted(pageName) + QStringLiteral(" не открыта: ") + why;
        return c;
    };
    if (pageName.isEmpty()) {
        c.missing = true;
        c.problem = QStringLiteral("в указателе справки у раздела нет страницы");
        return c;
    }
    if (QDir::isAbsolutePath(pageName) || pageName.startsWith(QLatin1Char('/')) ||
        pageName.startsWith(QLatin1Char('\\')) || startsWithDrive(pageName))
        return refuse(QStringLiteral("имя задано полным путём"));
    if (pageName.contains(QLatin1Char('/')) || pageName.contains(QLatin1Char('\\')))
        return refuse(QStringLiteral("имя содержит разделитель папок"));
    if (pageName.contains(QLatin1String("..")))
        return refuse(QStringLiteral("имя содержит \"..\""));
    if (pageName.contains(QChar(0))) return refuse(QStringLiteral("имя содержит нулевой символ"));

    const QString path = QDir(helpFolder).filePath(pageName);
    const files::PathCheck check = files::checkPath(path);
    if (check.kind == files::PathKind::Missing) {
        c.missing = true;
        c.problem = QStringLiteral("страница ") + quoted(pageName) +
                    QStringLiteral(" не найдена в папке справки");
        return c;
    }
    if (!check.readable()) return refuse(check.problem);

    // After every link: the file must still lie in the help folder.
    const QString folder = QFileInfo(helpFolder).canonicalFilePath();
    const QString target = QFileInfo(path).canonicalFilePath();
    if (folder.isEmpty() || target.isEmpty() ||
        !target.startsWith(folder + QLatin1Char('/'), FileNameCase))
        return refuse(QStringLiteral("файл лежит вне папки справки"));
    c.path = target;
    return c;
}

bool HelpBook::load(const HelpLocation& location, QString* warning) {
    return loadIndexFile(location.folder, location.indexFile, warning);
}

bool HelpBook::loadIndexFile(const QString& folder, const QString& indexFile, QString* warning) {
    index_ = HelpIndex();
    folder_ = folder;
    loaded_ = false;
    const files::PathCheck check = files::checkPath(indexFile);
    if (check.kind == files::PathKind::Missing) {
        if (warning) *warning = missingIndexWarning();
        return false;
    }
    QByteArray bytes;
    QString problem;
    if (!readSmallFile(indexFile, &bytes, &problem)) {
        if (warning)
            *warning = QStringLiteral("Файл справки ") +
                       quoted(QDir::toNativeSeparators(indexFile)) +
                       QStringLiteral(" не прочитан: ") + problem;
        return false;
    }
    index_ = parseHelpIndex(splitIndexLines(decodeHelpIndex(bytes)));
    loaded_ = true;
    return true;
}

TopicPage HelpBook::open(int topic) const {
    TopicPage page;
    page.topic = topic;
    const QString prefix =
        QStringLiteral("Справка, раздел ") + QString::number(topic) + QStringLiteral(": ");
    if (!HelpIndex::validTopic(topic)) {
        page.status = prefix + QStringLiteral("такого раздела нет");
        return page;
    }
    page.topicFields = index_.topics[size_t(topic)];
    if (!loaded_) {
        page.status = prefix + QStringLiteral("файл справки не найден");
        return page;
    }
    const PageCheck check = checkPageName(folder_, page.topicFields.page);
    if (!check.ok()) {
        page.status = prefix + check.problem;
        return page;
    }
    QByteArray bytes;
    QString problem;
    if (!readSmallFile(check.path, &bytes, &problem)) {
        page.status = prefix + QStringLiteral("страница ") + quoted(page.topicFields.page) +
                      QStringLiteral(" не прочитана: ") + problem;
        return page;
    }
    page.text = QString::fromUtf8(bytes);
    if (page.text.startsWith(QChar(0xFEFF))) page.text.remove(0, 1); // a byte-order mark
    page.opened = true;
    return page;
}

int fittedWindowWidth(int windowWidth, int topicWidth, int screenWidth) {
    const int widest = screenWidth - 10;
    if (topicWidth < widest) return windowWidth < topicWidth ? topicWidth : windowWidth;
    return widest;
}

} // namespace help
