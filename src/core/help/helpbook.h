// SPDX-License-Identifier: MIT
#pragma once
// The help as the program uses it: where its folder is, its index read from
// there, and a topic's page made ready for the viewer. A page name comes from
// the index, a file anyone can edit, so it is only ever a plain file name
// inside the help folder: a path, "..", or a link that leads out of the
// folder is refused with the reason, and the topic does not open.

#include "help/helpindex.h"

#include <QString>
#include <QStringList>

namespace help {

// The warning shown when the index file is not there.
inline QString missingIndexWarning() {
    return QStringLiteral("Файл справки не найден!");
}

// Where the help folder is looked for, in this order: "help" beside the
// program, the installed data folder share/corrodat/help under the
// program's prefix (the folder above bin/), "help" in the data folder
// (--data-dir, or the one chosen for this run). Repeated folders once.
QStringList helpFolderCandidates(const QString& programDir, const QString& dataDir);

struct HelpLocation {
    QString folder;    // the help folder used (absolute)
    QString indexFile; // folder + "/" + baseName + ".lhp"
    bool found = false;
    QStringList searched; // every folder looked at, in order
};

// The first candidate that holds baseName + ".lhp"; when none does, the
// first candidate (so the warning and the paths window name the place where
// the program looked first).
HelpLocation findHelpFolder(const QString& programDir, const QString& dataDir,
                            const QString& baseName);

struct PageCheck {
    QString path;         // the page file, when it may be read
    QString problem;      // why not, for the status line; empty when it may
    bool missing = false; // nothing by that name (the topic stays silent)
    bool ok() const { return problem.isEmpty(); }
};

// Whether `pageName` from the index may be read from `helpFolder`.
PageCheck checkPageName(const QString& helpFolder, const QString& pageName);

// A file a page refers to (a picture): read only under the rules of a page
// name (a plain file name inside the folder, a regular file after its
// links) and only up to `most` bytes. False for anything else, which is
// then not opened at all.
bool readHelpResource(const QString& helpFolder, const QString& name, qint64 most,
                      QByteArray* bytes);

// The status text of a topic whose page is refused: "Справка, раздел N:
// страница "name" не открыта: " and the reason.
QString pageRefusal(int topic, const QString& pageName, const QString& why);

// Pages named *.md are Markdown; the others are plain text.
bool isMarkdownPage(const QString& pageName);

// Why a Markdown text is not shown, or empty. Qt reads a table or a list
// into a document in time that grows with the square of its rows or items,
// and nested quotes and lists make a document of their own each, so lines,
// list items and the nesting one line opens are bounded before the text is
// read at all. A table has at most one cell more per row than it has "|".
QString markdownTextProblem(const QString& text);

// The result of opening a topic.
struct TopicPage {
    int topic = -1;
    bool opened = false;
    QString text;          // the page as stored (UTF-8)
    bool markdown = false; // shown rendered, not as plain text
    HelpTopic topicFields; // the topic's index fields (look, width, title)
    QString status;        // why the topic did not open; empty when it did
};

class HelpBook {
public:
    // Reads the index from `location`. False when it cannot: *warning holds
    // the text for the message dialog (the missing-index warning, or the
    // reason the file cannot be read). The book is then empty.
    bool load(const HelpLocation& location, QString* warning);
    // Reads an index found elsewhere (tests, tools): `folder` holds it.
    bool loadIndexFile(const QString& folder, const QString& indexFile, QString* warning);

    const HelpIndex& index() const { return index_; }
    QString folder() const { return folder_; }
    bool loaded() const { return loaded_; }

    // The page of a topic: refused names, missing pages and unreadable files
    // leave it closed with the reason in `status`.
    TopicPage open(int topic) const;

private:
    HelpIndex index_;
    QString folder_;
    bool loaded_ = false;
};

// The window width for a topic with its own look: a window narrower than
// the topic widens to it; a topic as wide as the screen less 10 pixels or
// wider makes the window that narrow.
int fittedWindowWidth(int windowWidth, int topicWidth, int screenWidth);

// Files larger than this are not read as an index or a page.
constexpr qint64 MaxHelpFileSize = 8 * 1024 * 1024;
// A Markdown page is refused above this size, or with more lines, "|",
// list items or nesting: past them, rendering takes a second or more.
constexpr qint64 MaxMarkdownPageSize = 256 * 1024;
constexpr int MaxMarkdownLines = 2000;
constexpr int MaxMarkdownTableBars = 4000;
constexpr int MaxMarkdownListItems = 1000;
constexpr int MaxMarkdownNesting = 16;

} // namespace help
