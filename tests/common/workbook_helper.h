// SPDX-License-Identifier: MIT
#pragma once
// Test helpers for the spreadsheet export: indicator records built from a few
// numbers, and an independent reader of the written Excel 2003 XML file.

#include "database/indicatorrecord.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace wbtest {

// A plate-type record: Id, element count N, element thickness (um), the
// initialisation date (also Dates[0]) and the element dates 1.. (an empty
// RecordDate for an intact element).
IndicatorRecord plateRecord(uint32_t id, int n, int thicknessUm, RecordDate init,
                            std::initializer_list<RecordDate> elementDates = {});

struct Cell {
    QString text;
    QString style;   // ss:StyleID
    QString comment; // text of the note
    bool commentShown = false;
    bool hasData = false;
};

struct Workbook {
    QString error; // empty when the file parsed
    QString encoding;
    QStringList processingInstructions;
    QString sheetName;
    int sheets = 0;
    int expandedRows = -1;
    int expandedColumns = -1;
    int rowElements = 0;
    int maxRow = -1;                   // 0-based index of the last row element
    int maxColumn = -1;                // 0-based index of the rightmost cell
    QMap<QPair<int, int>, Cell> cells; // (row, column), 0-based
    QMap<int, double> widthsPt;        // column -> ss:Width
    QString orientation;
    int paperSize = 0;
    // style id -> "Element/attribute" -> value, e.g. "Font/ss:FontName".
    QMap<QString, QMap<QString, QString>> styles;

    const Cell cell(int row, int column) const { return cells.value({row, column}); }
    QString text(int row, int column) const { return cells.value({row, column}).text; }
};

// Reads an Excel 2003 XML workbook with QXmlStreamReader.
Workbook readWorkbook(const QByteArray& xml);
Workbook readWorkbookFile(const QString& fileName);

} // namespace wbtest
