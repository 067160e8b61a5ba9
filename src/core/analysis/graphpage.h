// SPDX-License-Identifier: MIT
#pragma once
// The left column of the graph window for one record: the figure panels,
// the element-date grid and the virtual-element notes, all as texts the
// window only shows.

#include "analysis/figures.h"

#include <QString>
#include <QStringList>

struct GraphPage {
    QString designIdText; // "М - " (monolithic) or "П - " (plate) followed by the Id
    QString idText;
    QString initDateText;
    QString countText;
    QString thicknessText;
    QString packageText;
    QString depthText;
    QString wearText; // wear text followed by " %"
    QString rateText; // " >44" for corrosion on the initialisation day, else the rate text

    // The buttons of the charts that need a wall thickness (the pipe chart)
    // are enabled.
    bool pipeAvailable = false;

    // Shown only while a virtual element exists.
    bool virtualShown = false;
    QString virtualText; // "Виртуальная скорость для элемента: " followed by V

    // Element-date grid: row 0 is the heading, row k element k. The date
    // cell of blinkRow (or none: -1) blinks while the virtual option is on.
    QStringList gridNumbers; // column 0
    QStringList gridDates;   // column 1
    int blinkRow = -1;
};

// The left column for the figures of a computed run and the record's wall
// thickness (no pipe chart unless isWallThickness accepts it).
GraphPage graphPage(const RecordFigures& figures, double wallThickness);
