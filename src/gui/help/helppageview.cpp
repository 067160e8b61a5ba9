// SPDX-License-Identifier: MIT
#include "help/helppageview.h"

#include "help/helpbook.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// Types the viewer shows, by the picture's content (not its name).
bool knownPictureType(const QByteArray& format) {
    return format == "png" || format == "jpeg" || format == "gif" || format == "bmp";
}

QImage decodePicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (!knownPictureType(format)) return QImage();
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > HelpPageView::MaxPictureSide ||
        size.height() > HelpPageView::MaxPictureSide)
        return QImage();
    return reader.read();
}

} // namespace

HelpPageView::HelpPageView(std::function<QString()> helpFolder, QWidget* parent)
    : QTextBrowser(parent), helpFolder_(std::move(helpFolder)) {
    document()->setUndoRedoEnabled(false); // a read-only view keeps no history
}

void HelpPageView::importMarkdown(QTextDocument* doc, const QString& text) {
    QTextCursor block(doc);
    block.beginEditBlock();
    doc->setMarkdown(text);
    block.endEditBlock();
}

QString HelpPageView::markdownDocumentProblem(const QTextDocument& doc) {
    int runs = 0;
    int pictures = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        int paragraphRuns = 0;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            ++paragraphRuns;
            if (it.fragment().charFormat().isImageFormat()) ++pictures;
        }
        if (paragraphRuns > MaxParagraphRuns)
            return QStringLiteral("в абзаце страницы больше ") + QString::number(MaxParagraphRuns) +
                   QStringLiteral(" участков разного оформления");
        runs += qMax(1, paragraphRuns); // an empty paragraph or cell is laid out too
        if (runs > MaxPageRuns)
            return QStringLiteral("в странице больше ") + QString::number(MaxPageRuns) +
                   QStringLiteral(" абзацев и участков разного оформления");
        if (pictures > MaxPagePictures)
            return QStringLiteral("в странице больше ") + QString::number(MaxPagePictures) +
                   QStringLiteral(" рисунков");
    }
    return QString();
}

void HelpPageView::showMarkdown(const QString& text) {
    importMarkdown(document(), text);
    setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

QImage HelpPageView::missingPicture() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter p(&image);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, 15, 15);
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    return image;
}

// Always a value that is not null: on a null one Qt would read the file
// itself (QTextDocument and its picture handler both do).
QVariant HelpPageView::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) {
        if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource ||
            type == QTextDocument::MarkdownResource)
            return QVariant(QString());
        return QVariant(QByteArray());
    }
    QImage image;
    // Only a relative name: a scheme ("file:", "qrc:"), a host, a query or
    // a fragment names something other than a file of the help folder.
    if (name.isRelative() && name.host().isEmpty() && !name.hasQuery() && !name.hasFragment()) {
        QByteArray bytes;
        if (help::readHelpResource(helpFolder_(), name.path(), MaxPictureFileSize, &bytes))
            image = decodePicture(bytes);
    }
    if (image.isNull()) image = missingPicture();
    return image;
}
