// SPDX-License-Identifier: MIT
#pragma once
// The graph window's chart on paper: one page, A4 landscape, the indicator's
// identification as the title, the chart picture scaled to fill the space
// between the heading and the footer (its proportions kept, centred), and
// the date in the footer.
//
// Usage:
//     QPrinter printer(QPrinter::HighResolution);
//     printpage::preparePage(printer); // before the print dialog offers it
//     chartprinter::print(printer, graph->chartPicture(), graph->printTitle());

#include <QDate>
#include <QImage>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace chartprinter {

struct PageLayout {
    QRectF page;    // the printable area
    QRectF heading; // program name and title
    QRectF picture; // where the chart goes, in the picture's proportions
    QRectF footer;  // the date
};

// The layout of a page of `device` for a picture of `pictureSize`.
PageLayout layoutFor(const QPaintDevice& device, const QSize& pictureSize);
// Paints the page.
void paintPage(QPainter& painter, const PageLayout& layout, const QImage& picture,
               const QString& title, const QDate& date);
// Prints the page on `device` as it is set up; false when the device could
// not be opened or the picture is empty.
bool print(QPagedPaintDevice& device, const QImage& picture, const QString& title,
           const QDate& date = QDate::currentDate());

} // namespace chartprinter
