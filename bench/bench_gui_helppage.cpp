// SPDX-License-Identifier: MIT
// Hostile help pages opened in the viewer: each page as large as the
// Markdown bounds let through (256 KB, 2000 lines, 1000 list items, 16
// nested quotes or lists on a line, 10000 paragraphs and runs of format,
// 1000 in a paragraph, 100 pictures), and pages past them that are refused. The time is
// from showTopic() to the whole page laid out and its first and last
// screens painted. Prints the median of five opens of each.
// Run with QT_QPA_PLATFORM=offscreen.

#include "benchstats.h"
#include "help/helpbook.h"
#include "help/helpwindow.h"
#include "quietoperator.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
#include <vector>

namespace {

constexpr int PageSize = int(help::MaxMarkdownPageSize);

QByteArray repeated(const QByteArray& unit, int times) {
    QByteArray bytes;
    for (int i = 0; i < times; ++i)
        bytes += unit;
    return bytes;
}

// `head` then plain paragraphs of 4 KB up to the Markdown page limit: few
// runs of format, as many bytes as the limit lets through.
QByteArray filled(const QByteArray& head) {
    // Every head in the cases ends with a blank line, so the plain paragraphs start a block of
    // their own and do not run into the head's last list item or table row.
    QByteArray page = head;
    const QByteArray paragraph =
        repeated("Обычный абзац справки без разметки, строка за строкой. ", 64) + "\n\n";
    // Only whole paragraphs are added, so the page ends less than one paragraph short of the
    // limit. A head already at the limit comes back unchanged.
    while (page.size() + paragraph.size() <= PageSize)
        page += paragraph;
    return page;
}

QByteArray cut(const QByteArray& unit) {
    // The division rounds down, so one more unit is made and the excess cut off. With 262144 bytes
    // and the 7-byte link unit, 37449 units leave one byte missing; 37450 make 262150, cut to the
    // exact size. The cut counts bytes, so the last unit may be partial.
    return repeated(unit, PageSize / int(unit.size()) + 1).left(PageSize);
}

// False when the file cannot be opened or takes fewer bytes than given. The file is closed on
// return, so its bytes are flushed before the help is loaded.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The position in the list ties a case to its file and topic: cases[i] is case(i+1).md and topic
// i+1. A "refused:" in the name is only a label; the printed outcome comes from showTopic().
struct Case {
    const char* name;
    QByteArray page;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Declared before the window, so the folder is deleted only after the window is destroyed.
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    const QString folder = root.filePath(QStringLiteral("help"));
    QDir().mkpath(folder);

    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    // The buffer writes into png, which must outlive it. The name p.png below is the one the
    // pictures case links to.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    writeFile(QDir(folder).filePath(QStringLiteral("p.png")), png);

    // The counts are chosen to meet one bound without crossing another. A table's header and
    // separator lines count too, so 1998 rows make 2000 lines. In the nested case 4 x "> - " and 8
    // x "> " give 16 marks, and 250 such lines use up the 1000 list items, so the other 750 lines
    // hold quotes only.
    const std::vector<Case> cases = {
        {"plain paragraphs, 256 KB", filled(QByteArray())},
        {"900 short paragraphs + text, 256 KB",
         filled(repeated("Короткий абзац справки.\n\n", 900))},
        {"one plain paragraph, 256 KB", cut("слово ")},
        {"1000 list items + text, 256 KB", filled(repeated("- пункт списка\n", 1000) + "\n")},
        {"9 x 1000 runs of *a + text, 256 KB", filled(repeated(repeated("*a", 500) + "\n\n", 9))},
        {"9 x 500 links + text, 256 KB", filled(repeated(repeated("[a](b) ", 500) + "\n\n", 9))},
        {"100 pictures + text, 256 KB", filled(repeated("![p](p.png)\n\n", 100))},
        {"table 2 x 1300 rows + text, 256 KB",
         filled("|a|b|\n|-|-|\n" + repeated("|ячейка|ячейка|\n", 1300) + "\n")},
        {"table 2 x 1998 rows", "a|b\n-|-\n" + repeated("ячейка|ячейка\n", 1998)},
        {"table 32 x 120 empty cells", "|" + repeated(" a |", 32) + "\n|" + repeated("---|", 32) +
                                           "\n" + repeated("|" + repeated("   |", 32) + "\n", 118)},
        {"1000 lines of 16 nested marks",
         repeated(repeated("> - ", 4) + repeated("> ", 8) + "a\n", 250) +
             repeated(repeated("> ", 16) + "a\n", 750)},
        {"refused: *a, 256 KB", cut("*a")},
        {"refused: *a* words, 256 KB", cut("*a* ")},
        {"refused: links, 256 KB", cut("[a](b) ")},
        {"refused: 2000 headings + text, 256 KB", filled(repeated("# a\n", 1998) + "\n")},
        {"refused: 1999 table rows of 32 empty cells",
         "|" + repeated(" a |", 32) + "\n|" + repeated("---|", 32) + "\n" +
             repeated("|" + repeated("   |", 32) + "\n", 1998)},
        {"refused: 2001 lines", repeated("a\n", 2001)},
        {"refused: 1001 list items", repeated("1. a\n", 1001)},
        {"refused: 17 nested quotes", repeated("> ", 17) + "a\n"},
        {"refused: over 256 KB", repeated("a", PageSize + 1)},
    };

    QByteArray index = "[0] <Начало> (start.md) {1}\n";
    writeFile(QDir(folder).filePath(QStringLiteral("start.md")), "# Начало\n\nТекст.\n");
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString name = QStringLiteral("case%1.md").arg(i + 1);
        writeFile(QDir(folder).filePath(name), cases[i].page);
        // Topic 0 is the start page, so case i gets number i + 1, the same as its place in the
        // index.
        index += "[" + QByteArray::number(int(i) + 1) + "] <Случай> (" + name.toUtf8() + ") {0}\n";
    }
    writeFile(QDir(folder).filePath(QStringLiteral("Corrodat.lhp")), index);

    QuietOperator op(msg::ResOk);
    HelpWindow window(QStringLiteral("Corrodat"), op);
    help::HelpLocation location;
    location.folder = folder;
    location.indexFile = QDir(folder).filePath(QStringLiteral("Corrodat.lhp"));
    location.found = true;
    if (!window.loadHelp(location)) return 1;
    window.showTopic(0);
    QCoreApplication::processEvents();

    constexpr int Runs = 5;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<double> ms;
        bool opened = false;
        for (int run = 0; run < Runs; ++run) {
            // Going back to the start page, outside the timing, keeps a run from finding its page
            // already open.
            window.showTopic(0);
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            // The steps after this run for a refused page too, so its time includes painting
            // whatever the view then holds.
            opened = window.showTopic(int(i) + 1);
            HelpPageView* view = window.pageView();
            // Qt lays out long documents lazily; asking for the size finishes the layout, so the
            // scroll bar's maximum below is the real end of the page.
            view->document()->documentLayout()->documentSize(); // the whole page laid out
            // grab() paints at once into a pixmap, so the paint falls inside the timing without
            // waiting for the event loop.
            view->viewport()->grab();
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            view->viewport()->grab();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("%-40s %7d bytes  %-8s median %8.1f ms of %d (min %.1f, max %.1f)\n",
                    cases[i].name, int(cases[i].page.size()), opened ? "opened" : "refused",
                    median(ms), Runs, *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()));
        // Shows each result as soon as its case ends, even when the output goes to a pipe or file.
        std::fflush(stdout);
    }
    return 0;
}
