// SPDX-License-Identifier: MIT
#pragma once
// HelpPageView: the text view of the help viewer. A page is read from a
// help folder anyone can edit, so whatever it refers to is loaded only from
// that folder, under the rules of a page name (help::readHelpResource): a
// picture that is a regular file of bounded size, of a known type by its
// content, and of bounded dimensions. Everything else, and every resource
// that is not a picture, shows as a missing picture; Qt's own loading, which
// would read any file the page names (a device, a pipe, a file elsewhere),
// never runs.
//
// A Markdown page is rendered only when its document stays within bounds
// that keep Qt's layout quick (markdownDocumentProblem()).

#include <QTextBrowser>

#include <functional>

class QTextDocument;

class HelpPageView : public QTextBrowser {
    Q_OBJECT
public:
    // The picture files of a page, at most.
    static constexpr qint64 MaxPictureFileSize = 4 * 1024 * 1024;
    // Width and height of a picture, at most, read from its header.
    static constexpr int MaxPictureSide = 4096;
    // A rendered Markdown page, at most: Qt lays out a paragraph in time
    // that grows with the square of its runs of different format; every
    // paragraph or table cell counts as one run at least.
    static constexpr int MaxPageRuns = 10000;
    static constexpr int MaxParagraphRuns = 1000;
    static constexpr int MaxPagePictures = 100;

    // `helpFolder` gives the folder of the help in use when a page loads.
    explicit HelpPageView(std::function<QString()> helpFolder, QWidget* parent = nullptr);

    // Renders a Markdown text into `doc`, in one edit block: Qt otherwise
    // lays out the paragraph again after every piece it inserts.
    static void importMarkdown(QTextDocument* doc, const QString& text);
    // Why the document is too large to render, or empty.
    static QString markdownDocumentProblem(const QTextDocument& doc);

    // Shows a Markdown page that importMarkdown() has made and
    // markdownDocumentProblem() passed.
    void showMarkdown(const QString& text);

    // What a page gets for a picture that is not loaded.
    static QImage missingPicture();

    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::function<QString()> helpFolder_;
};
