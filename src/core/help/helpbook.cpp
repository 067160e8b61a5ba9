// SPDX-License-Identifier: MIT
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
// Used both to drop repeated help folders and to decide whether a file lies inside the help
// folder, so it has to match how the system compares names.
constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

QString quoted(const QString& s) {
    return QStringLiteral("\"") + s + QStringLiteral("\"");
}

// "C:x", "c:\x": a drive on Windows, whatever system reads the index.
bool startsWithDrive(const QString& name) {
    // The length is tested first because at() needs a valid index. Only ASCII letters count: "C:x"
    // is a drive, "1:x" is not.
    return name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() &&
           name.at(0).unicode() < 128;
}

// Megabytes are used only for whole ones: 2097152 gives "2 МБ", while 1572864 (one and a half)
// gives "1536 КБ". Kilobytes are rounded down.
QString sizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QString::number(bytes / 1024 / 1024) + QStringLiteral(" МБ");
    return QString::number(bytes / 1024) + QStringLiteral(" КБ");
}

// Reads a regular file of at most `most` bytes after checking what the name
// stands for.
bool readSmallFile(const QString& fileName, qint64 most, QByteArray* bytes, QString* problem) {
    const files::PathCheck check = files::checkPath(fileName);
    if (!check.readable()) {
        *problem = check.problem;
        return false;
    }
    QFile file(check.target);
    if (file.size() > most) {
        *problem = QStringLiteral("файл больше ") + sizeText(most);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = file.errorString();
        return false;
    }
    *bytes = file.read(most + 1);
    // read() returns an empty array both for an empty file and for a failure, so only error()
    // tells them apart. By now *bytes has been overwritten, and callers must not use it when the
    // result is false.
    if (file.error() != QFileDevice::NoError) {
        *problem = file.errorString();
        return false;
    }
    // One byte more than allowed was asked for, which tells a file of exactly `most` bytes
    // (accepted) from a longer one without reading the rest.
    if (bytes->size() > most) { // grew while read
        *problem = QStringLiteral("файл больше ") + sizeText(most);
        return false;
    }
    return true;
}

bool isLineSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// What a Markdown text asks of the layout before it is read: its lines,
// the marks of list items, and the deepest nesting of quotes and lists that
// one line opens. A list item or a quote starts only at the start of a line,
// after other such marks: ">", "-", "+" or "*", or up to nine digits and
// "." or ")", each followed by a space, a tab or the end of the line (">"
// by anything).
struct MarkdownShape {
    qsizetype lines = 0;
    qsizetype bars = 0; // "|": each table cell but the first of a row has one
    qsizetype listItems = 0;
    int deepestNesting = 0;
};

MarkdownShape markdownShape(const QString& text) {
    MarkdownShape shape;
    shape.bars = text.count(QLatin1Char('|'));
    const qsizetype n = text.size();
    // Without this test "-5", "*bold*" and "3.14" would count as list items. The end of the text
    // is tested first, so at(j) stays in range.
    auto endOfMark = [&text, n](qsizetype j) {
        return j == n || isLineSpace(text.at(j)) || text.at(j) == QLatin1Char('\n') ||
               text.at(j) == QLatin1Char('\r');
    };
    qsizetype i = 0;
    while (i < n) {
        ++shape.lines;
        int nesting = 0;
        // Each pass takes one mark and moves i forward, so the loop ends. For "> - 12. text" it
        // takes ">", "-" and "12.", then stops at "t": nesting is 3 and two list items are added.
        // A line such as "* * *" counts as three items.
        for (;;) {
            while (i < n && isLineSpace(text.at(i)))
                ++i;
            if (i < n && text.at(i) == QLatin1Char('>')) {
                ++i;
                ++nesting;
                continue;
            }
            qsizetype j = i;
            if (j < n && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+') ||
                          text.at(j) == QLatin1Char('*'))) {
                ++j;
            } else {
                // After nine digits the next character must be the "." or ")", so "1234567890." is
                // not a mark. isDigit() also accepts digits of other scripts, hence the ASCII
                // limit.
                while (j < n && j - i < 9 && text.at(j).isDigit() && text.at(j).unicode() < 128)
                    ++j;
                if (j == i || j == n ||
                    (text.at(j) != QLatin1Char('.') && text.at(j) != QLatin1Char(')')))
                    break;
                ++j;
            }
            if (!endOfMark(j)) break;
            i = j;
            ++nesting;
            ++shape.listItems;
        }
        shape.deepestNesting = qMax(shape.deepestNesting, nesting);
        // The search starts after the marks already taken, so the text is walked once however many
        // marks a line has. A final line break does not add a line: "a\n" counts as one.
        const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
        if (end < 0) break;
        i = end + 1;
    }
    return shape;
}

// The reason a help file name is not used, or empty when `name` is a plain
// file name inside the folder; *path is then the file, links resolved, and
// *missing says whether nothing is there.
QString checkNameInFolder(const QString& helpFolder, const QString& name, QString* path,
                          bool* missing) {
    *missing = false;
    // isAbsolutePath() follows the rules of the system it runs on, so slashes, backslashes and
    // drives are tested as well and an index is judged alike everywhere.
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('/')) ||
        name.startsWith(QLatin1Char('\\')) || startsWithDrive(name))
        return QStringLiteral("имя задано полным путём");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("имя содержит разделитель папок");
    // This refuses two dots anywhere, so a harmless-looking "a..b.html" is turned down too.
    if (name.contains(QLatin1String(".."))) return QStringLiteral("имя содержит \"..\"");
    if (name.contains(QChar(0))) return QStringLiteral("имя содержит нулевой символ");

    const QString file = QDir(helpFolder).filePath(name);
    const files::PathCheck check = files::checkPath(file);
    // checkPath leaves `problem` empty for a missing file. Passed on as it is, that would read as
    // success here, so this case needs its own text.
    if (check.kind == files::PathKind::Missing) {
        *missing = true;
        return QStringLiteral("не найден в папке справки");
    }
    if (!check.readable()) return check.problem;

    // After every link: the file must still lie in the help folder.
    const QString folder = QFileInfo(helpFolder).canonicalFilePath();
    const QString target = QFileInfo(file).canonicalFilePath();
    // The added slash keeps a neighbour out: with the folder "/srv/help", the file
    // "/srv/help2/a.html" does not match "/srv/help/". An unresolved folder is an empty string,
    // which would leave "/" as the prefix and let any absolute Unix path through, so it is refused
    // first.
    if (folder.isEmpty() || target.isEmpty() ||
        !target.startsWith(folder + QLatin1Char('/'), FileNameCase))
        return QStringLiteral("файл лежит вне папки справки");
    *path = target;
    return QString();
}

} // namespace

// The order is the order of search: beside the program, then the shared folder, then the data
// folder if one is given.
QStringList helpFolderCandidates(const QString& programDir, const QString& dataDir) {
    QStringList candidates;
    auto add = [&candidates](const QString& folder) {
        // The path is made absolute and its ".." folded before comparing, so for a program in
        // "/usr/bin" the second candidate becomes "/usr/share/corrodat/help". Links are not
        // resolved here.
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
        // A folder counts only if its index is a regular file; one that exists without an index is
        // passed over and the search goes on.
        if (files::checkPath(index).readable()) {
            location.folder = folder;
            location.indexFile = index;
            location.found = true;
            return location;
        }
    }
    // With nothing found, the first candidate is still filled in, so load() can be called on this
    // result and gives a warning instead of an index.
    location.folder = location.searched.value(0);
    location.indexFile = QDir(location.folder).filePath(indexName);
    return location;
}

PageCheck checkPageName(const QString& helpFolder, const QString& pageName) {
    PageCheck c;
    if (pageName.isEmpty()) {
        c.missing = true;
        c.problem = QStringLiteral("в указателе справки у раздела нет страницы");
        return c;
    }
    const QString why = checkNameInFolder(helpFolder, pageName, &c.path, &c.missing);
    // The missing flag is looked at first, since `why` is set in that case too and would give a
    // less direct sentence.
    if (c.missing)
        c.problem = QStringLiteral("страница ") + quoted(pageName) +
                    QStringLiteral(" не найдена в папке справки");
    else if (!why.isEmpty())
        c.problem =
            QStringLiteral("страница ") + quoted(pageName) + QStringLiteral(" не открыта: ") + why;
    return c;
}

QString pageRefusal(int topic, const QString& pageName, const QString& why) {
    return QStringLiteral("Справка, раздел ") + QString::number(topic) +
           QStringLiteral(": страница ") + quoted(pageName) + QStringLiteral(" не открыта: ") + why;
}

bool isMarkdownPage(const QString& pageName) {
    return pageName.endsWith(QLatin1String(".md"), Qt::CaseInsensitive);
}

QString markdownTextProblem(const QString& text) {
    // Each limit is itself allowed, as only a larger count is refused. When several are exceeded,
    // the first in the order below is reported.
    const MarkdownShape shape = markdownShape(text);
    if (shape.lines > MaxMarkdownLines)
        return QStringLiteral("в странице больше ") + QString::number(MaxMarkdownLines) +
               QStringLiteral(" строк");
    if (shape.bars > MaxMarkdownTableBars)
        return QStringLiteral("в странице больше ") + QString::number(MaxMarkdownTableBars) +
               QStringLiteral(" знаков \"|\" (границ ячеек таблиц)");
    if (shape.listItems > MaxMarkdownListItems)
        return QStringLiteral("в странице больше ") + QString::number(MaxMarkdownListItems) +
               QStringLiteral(" пунктов списков");
    if (shape.deepestNesting > MaxMarkdownNesting)
        return QStringLiteral("в строке страницы больше ") + QString::number(MaxMarkdownNesting) +
               QStringLiteral(" вложенных цитат и списков");
    return QString();
}

bool readHelpResource(const QString& helpFolder, const QString& name, qint64 most,
                      QByteArray* bytes) {
    if (name.isEmpty()) return false;
    QString path;
    bool missing = false;
    // An empty reason means the name passed, and only then is `path` filled in. The caller gets a
    // plain false, with no reason, for every refusal.
    if (!checkNameInFolder(helpFolder, name, &path, &missing).isEmpty()) return false;
    QString problem;
    return readSmallFile(path, most, bytes, &problem);
}

bool HelpBook::load(const HelpLocation& location, QString* warning) {
    return loadIndexFile(location.folder, location.indexFile, warning);
}

bool HelpBook::loadIndexFile(const QString& folder, const QString& indexFile, QString* warning) {
    // The old state is cleared before anything can fail, so a failed reload leaves an empty index
    // and open() does not serve topics of the previous one.
    index_ = HelpIndex();
    folder_ = folder;
    loaded_ = false;
    const files::PathCheck check = files::checkPath(indexFile);
    // Handled before reading because readSmallFile would refuse a missing file with an empty
    // reason.
    if (check.kind == files::PathKind::Missing) {
        if (warning) *warning = missingIndexWarning();
        return false;
    }
    QByteArray bytes;
    QString problem;
    if (!readSmallFile(indexFile, MaxHelpFileSize, &bytes, &problem)) {
        if (warning)
            *warning = QStringLiteral("Файл справки ") +
                       quoted(QDir::toNativeSeparators(indexFile)) +
                       QStringLiteral(" не прочитан: ") + problem;
        return false;
    }
    index_ = parseHelpIndex(splitIndexLines(decodeHelpIndex(bytes)));
    // This records that the index was read, not that any topics were found in it.
    loaded_ = true;
    return true;
}

TopicPage HelpBook::open(int topic) const {
    TopicPage page;
    page.topic = topic;
    const QString prefix =
        QStringLiteral("Справка, раздел ") + QString::number(topic) + QStringLiteral(": ");
    // This must come before the index is used: a topic of -1 cast to size_t would be a huge
    // subscript.
    if (!HelpIndex::validTopic(topic)) {
        page.status = prefix + QStringLiteral("такого раздела нет");
        return page;
    }
    // Copied before the remaining checks, so the caller has the topic's fields even when its page
    // cannot be shown.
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
    page.markdown = isMarkdownPage(page.topicFields.page);
    // The size is checked here to give Markdown its own wording. readSmallFile applies the same
    // limit again, which covers a file that grows in between.
    if (page.markdown && QFileInfo(check.path).size() > MaxMarkdownPageSize) {
        page.status = pageRefusal(topic, page.topicFields.page,
                                  QStringLiteral("страница разметки больше ") +
                                      sizeText(MaxMarkdownPageSize));
        return page;
    }
    QByteArray bytes;
    QString problem;
    if (!readSmallFile(check.path, page.markdown ? MaxMarkdownPageSize : MaxHelpFileSize, &bytes,
                       &problem)) {
        page.status = prefix + QStringLiteral("страница ") + quoted(page.topicFields.page) +
                      QStringLiteral(" не прочитана: ") + problem;
        return page;
    }
    page.text = QString::fromUtf8(bytes);
    if (page.text.startsWith(QChar(0xFEFF))) page.text.remove(0, 1); // a byte-order mark
    if (page.markdown) {
        const QString why = markdownTextProblem(page.text);
        if (!why.isEmpty()) {
            // The refused text is dropped so that a caller cannot lay it out by mistake; the
            // topic's fields and the status stay.
            page.text.clear();
            page.status = pageRefusal(topic, page.topicFields.page, why);
            return page;
        }
    }
    // Set only after every check has passed; each earlier return leaves the reason in `status`
    // instead.
    page.opened = true;
    return page;
}

int fittedWindowWidth(int windowWidth, int topicWidth, int screenWidth) {
    const int widest = screenWidth - 10;
    // On a screen 1024 wide the widest is 1014. A topic of 800 widens a window of 600 to 800 and
    // leaves one of 900 alone; a topic of 1100 gives 1014.
    if (topicWidth < widest) return windowWidth < topicWidth ? topicWidth : windowWidth;
    return widest;
}

} // namespace help
