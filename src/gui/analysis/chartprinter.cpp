// SPDX-License-Identifier: MIT
#include "analysis/chartprinter.h"

#include "kit/printpage.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace chartprinter {

namespace {
// Puts a chart picture on a single page of a paint device. print() opens the painter, gets the
// rectangles in device pixels from layoutFor() and passes them to paintPage(), which does no
// placing of its own. The painter given to paintPage() must therefore use the coordinates of the
// device the layout was made for.
constexpr qreal GapMm = 3.0;
} // namespace

PageLayout layoutFor(const QPaintDevice& device, const QSize& pictureSize) {
    PageLayout l;
    const qreal mm = printpage::pixelsPerMm(device);
    l.page = QRectF(0, 0, device.width(), device.height());
    l.heading =
        QRectF(l.page.left(), l.page.top(), l.page.width(), printpage::headingHeight(device));
    const qreal footerHeight = printpage::footerHeight(device);
    l.footer = QRectF(l.page.left(), l.page.bottom() - footerHeight, l.page.width(), footerHeight);
    const QRectF space(
        l.page.left(), l.heading.bottom() + GapMm * mm, l.page.width(),
        qMax<qreal>(0, l.footer.top() - GapMm * mm - l.heading.bottom() - GapMm * mm));
    // An empty picture rectangle tells paintPage() to leave the picture out; heading and footer
    // are still painted.
    if (pictureSize.isEmpty() || space.isEmpty()) {
        l.picture = QRectF(space.topLeft(), QSizeF(0, 0));
        return l;
    }
    // A 600 x 400 picture in a space of 900 x 500 is limited by the height: it becomes 750 x 500,
    // with 75 left free on either side.
    const QSizeF fitted = QSizeF(pictureSize).scaled(space.size(), Qt::KeepAspectRatio);
    l.picture = QRectF(space.left() + (space.width() - fitted.width()) / 2,
                       space.top() + (space.height() - fitted.height()) / 2, fitted.width(),
                       fitted.height());
    return l;
}

void paintPage(QPainter& painter, const PageLayout& layout, const QImage& picture,
               const QString& title, const QDate& date) {
    painter.save();
    printpage::paintHeading(painter, layout.heading, title);
    if (!picture.isNull() && !layout.picture.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(layout.picture, picture);
    }
    printpage::paintFooter(painter, layout.footer, QString(), date);
    painter.restore();
}

bool print(QPagedPaintDevice& device, const QImage& picture, const QString& title,
           const QDate& date) {
    // Tested before begin(), so an empty picture does not start a print job.
    if (picture.isNull()) return false;
    QPainter painter;
    if (!painter.begin(&device)) return false;
    paintPage(painter, layoutFor(device, picture.size()), picture, title, date);
    painter.end();
    return true;
}

} // namespace chartprinter
