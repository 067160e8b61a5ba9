// SPDX-License-Identifier: MIT
#pragma once
// What every printed page of the program shares: A4 landscape with 10 mm
// margins, a heading with the program's name and the page's title, and a
// footer with a note on the left and the date on the right. Sizes are in
// points and millimetres, so a page looks the same on a printer, a PDF
// writer or an image.

#include <QDate>
#include <QFont>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace printpage {

// A4 landscape, 10 mm margins on every side.
void preparePage(QPagedPaintDevice& device);

QFont headingFont();
QFont footerFont();
// Device pixels per millimetre.
qreal pixelsPerMm(const QPaintDevice& device);
// Heights of the heading and the footer on `device`.
qreal headingHeight(const QPaintDevice& device);
qreal footerHeight(const QPaintDevice& device);

// "Corrodat" on the left, `title` in the middle.
void paintHeading(QPainter& painter, const QRectF& rect, const QString& title);
// A thin line on top, `note` on the left, the date (dd.MM.yyyy) on the right.
void paintFooter(QPainter& painter, const QRectF& rect, const QString& note, const QDate& date);

} // namespace printpage
