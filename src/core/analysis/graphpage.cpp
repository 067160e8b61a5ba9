// SPDX-License-Identifier: MIT
#include "analysis/graphpage.h"

#include "database/indicatorrecord.h"

#include <algorithm>

// Repackages already computed figures as display texts, keeping no state between calls. The figure
// texts are copied over, wear and rate in their window forms; then come the virtual-element note
// and the date grid, whose two lists grow in step so that an index means the same element in both.
GraphPage graphPage(const RecordFigures& f, double wallThickness) {
    GraphPage p;
    p.designIdText =
        (f.monolithic ? QStringLiteral("М - ") : QStringLiteral("П - ")) + f.texts.idText;
    p.idText = f.texts.idText;
    p.initDateText = f.texts.initDateText;
    p.countText = f.texts.countText;
    p.thicknessText = f.texts.thicknessText;
    p.packageText = f.texts.packageText;
    p.depthText = f.texts.depthText;
    p.wearText = f.wearWindowText();
    p.rateText = f.rateWindowText();
    p.pipeAvailable = isWallThickness(wallThickness);

    if (f.virtualElement >= 0) {
        p.virtualShown = true;
        p.virtualText = QStringLiteral("Виртуальная скорость для элемента: ") +
                        QString::number(f.virtualElement);
        p.blinkRow = f.virtualElement;
    }

    // Rows beyond the working arrays (a bad element count) have no date to show.
    const int rows = std::clamp(f.elementCount, 1, RecordFigures::MaxElements);
    p.gridNumbers << QStringLiteral(" №");
    p.gridDates << QStringLiteral("Дата фиксации");
    // A count of 10 gives rows 1 to 9, a count of 0 or 1 only the headings, and 40 is capped so k
    // stops at 15, the last index of dates.
    for (int k = 1; k < rows; ++k) {
        p.gridNumbers << QLatin1Char(' ') + QString::number(k);
        const RecordDate& d = f.dates[size_t(k)];
        // The virtual element's date is already in dates, so its row shows that date, not dashes.
        p.gridDates << (d.isEmpty() ? QStringLiteral("     ----") : dateText(d));
    }
    return p;
}
