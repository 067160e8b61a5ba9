// SPDX-License-Identifier: MIT
#include "kit/printpage.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

namespace printpage {

// Sets up the paper and paints the heading and footer of a printed page. The height functions
// measure the same fonts that the painting functions use, so a caller can set the rectangles aside
// before it paints. Both painting functions save and restore the painter, so their pen and font do
// not reach the page's content.
void preparePage(QPagedPaintDevice& device) {
    constexpr qreal MarginMm = 10.0;
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                                     QPageLayout::Millimeter));
}

QFont headingFont() {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(11);
    f.setBold(true);
    return f;
}

QFont footerFont() {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(7);
    return f;
}

qreal pixelsPerMm(const QPaintDevice& device) {
    // 25.4 mm make an inch: 300 dpi gives about 11.8 pixels per millimetre.
    return device.logicalDpiY() / 25.4;
}

qreal headingHeight(const QPaintDevice& device) {
    // Measured for the device, so the point size follows its resolution. 30% is added as spacing
    // and the result rounded up: 17 becomes 22.1, then 23.
    return std::ceil(QFontMetricsF(headingFont(), &device).height() * 1.3);
}

qreal footerHeight(const QPaintDevice& device) {
    return std::ceil(QFontMetricsF(footerFont(), &device).height() * 1.3);
}

void paintHeading(QPainter& painter, const QRectF& rect, const QString& title) {
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(headingFont());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("Corrodat"));
    if (!title.isEmpty())
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter.restore();
}

void paintFooter(QPainter& painter, const QRectF& rect, const QString& note, const QDate& date) {
    painter.save();
    QPen line(QColor(160, 160, 160));
    // 0.15 mm is about 1.8 pixels at 300 dpi; at 96 dpi it would be 0.6, so it is raised to 1.
    line.setWidthF(qMax<qreal>(1.0, 0.15 * pixelsPerMm(*painter.device())));
    painter.setPen(line);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.setPen(Qt::black);
    painter.setFont(footerFont());
    if (!note.isEmpty())
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, note);
    // An invalid date gives an empty string, so nothing is drawn on the right.
    painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     date.toString(QStringLiteral("dd.MM.yyyy")));
    painter.restore();
}

} // namespace printpage
