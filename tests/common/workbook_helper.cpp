// SPDX-License-Identifier: MIT
#include "workbook_helper.h"

#include <QFile>
#include <QXmlStreamReader>

namespace wbtest {

// Builds plate records and reads a SpreadsheetML workbook back into a Workbook that tests can
// inspect. readWorkbook moves a single QXmlStreamReader through the document and lends it to
// readStyle, readTable, readCell and readOptions. Each of these is entered on the start tag of its
// element and has to leave on the matching end tag, or the caller's loop loses its place. Rows and
// columns are counted from 0 here, while Index attributes in the XML count from 1.
IndicatorRecord plateRecord(uint32_t id, int n, int thicknessUm, RecordDate init,
                            std::initializer_list<RecordDate> elementDates) {
    IndicatorRecord r;
    r.setId(id);
    // An empty initialisation date has year 0; the record then counts as made in 2012.
    r.setMadeYear(init.year ? init.year : 12);
    r.setMadeMonth(1);
    r.setMadeDay(1);
    r.setElementCount(uint8_t(n));
    r.setElementThickness(uint16_t(thicknessUm));
    r.setInitDate(init);
    r.setDates(0, init);
    // Date 0 is taken by the initialisation, so the first listed date belongs to element 1.
    int k = 1;
    for (const RecordDate& d : elementDates)
        r.setDates(k++, d);
    return r;
}

namespace {

// Attributes are looked up by namespace, so the prefix chosen in the XML does not matter to
// ssAttr.
const QString SpreadsheetNamespace = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
const QString ExcelNamespace = QStringLiteral("urn:schemas-microsoft-com:office:excel");

// A missing attribute comes back as an empty string, which the callers treat as not given and
// toInt() turns into 0.
QString ssAttr(const QXmlStreamReader& x, const char* name) {
    return x.attributes().value(SpreadsheetNamespace, QLatin1String(name)).toString();
}

void readStyle(QXmlStreamReader& x, Workbook& wb) {
    const QString id = ssAttr(x, "ID");
    auto& props = wb.styles[id];
    while (x.readNextStartElement()) {
        const QString element = x.name().toString();
        // Keys are the element, a slash and the attribute as written, prefix included: Font with
        // ss:Bold="1" gives "Font/ss:Bold" = "1". It has to run before skipCurrentElement, which
        // moves the reader past these attributes.
        auto take = [&](const QString& prefix) {
            for (const QXmlStreamAttribute& a : x.attributes())
                props[prefix + QLatin1Char('/') + a.qualifiedName().toString()] =
                    a.value().toString();
        };
        if (element == QLatin1String("Borders")) {
            while (x.readNextStartElement()) {
                // The side goes into the key, such as "Border.Left/ss:LineStyle"; otherwise the
                // four sides would overwrite each other.
                take(QStringLiteral("Border.") + ssAttr(x, "Position"));
                x.skipCurrentElement();
            }
            // The inner loop already stands on the end tag of Borders. Another skip would swallow
            // the rest of the style.
            continue;
        }
        take(element);
        x.skipCurrentElement();
    }
}

void readCell(QXmlStreamReader& x, Workbook& wb, int row, int& column) {
    const QString index = ssAttr(x, "Index");
    // Index="3" puts the cell in column 2 and the next cell without an index in column 3. `column`
    // is the caller's counter, moved on at the end.
    if (!index.isEmpty()) column = index.toInt() - 1;
    Cell c;
    c.style = ssAttr(x, "StyleID");
    while (x.readNextStartElement()) {
        if (x.name() == QLatin1String("Data") && x.namespaceUri() == SpreadsheetNamespace) {
            // Tells a cell with an empty Data element from one with no Data at all; the text is
            // empty in both.
            c.hasData = true;
            // Formatted text has child elements inside Data; by default readElementText would
            // raise an error on them.
            c.text = x.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (x.name() == QLatin1String("Comment")) {
            c.commentShown = ssAttr(x, "ShowAlways") == QLatin1String("1");
            while (x.readNextStartElement()) {
                if (x.name() == QLatin1String("Data"))
                    c.comment = x.readElementText(QXmlStreamReader::IncludeChildElements);
                else
                    x.skipCurrentElement();
            }
        } else {
            x.skipCurrentElement();
        }
    }
    wb.cells.insert({row, column}, c);
    wb.maxColumn = std::max(wb.maxColumn, column);
    ++column;
}

void readTable(QXmlStreamReader& x, Workbook& wb) {
    // The counts the table declares for itself, kept apart from rowElements, maxRow and maxColumn,
    // which come from the elements really found.
    wb.expandedRows = ssAttr(x, "ExpandedRowCount").toInt();
    wb.expandedColumns = ssAttr(x, "ExpandedColumnCount").toInt();
    int row = 0;
    int column = 0; // next column element without index
    while (x.readNextStartElement()) {
        if (x.name() == QLatin1String("Column")) {
            const QString index = ssAttr(x, "Index");
            if (!index.isEmpty()) column = index.toInt() - 1;
            wb.widthsPt.insert(column, ssAttr(x, "Width").toDouble());
            ++column;
            x.skipCurrentElement();
        } else if (x.name() == QLatin1String("Row")) {
            const QString index = ssAttr(x, "Index");
            // A second Row with Index="5" becomes row 4, yet rowElements grows by just one, so
            // skipped rows show as a gap between the two numbers.
            if (!index.isEmpty()) row = index.toInt() - 1;
            ++wb.rowElements;
            wb.maxRow = std::max(wb.maxRow, row);
            int cellColumn = 0;
            while (x.readNextStartElement()) {
                if (x.name() == QLatin1String("Cell"))
                    readCell(x, wb, row, cellColumn);
                else
                    x.skipCurrentElement();
            }
            ++row;
        } else {
            x.skipCurrentElement();
        }
    }
}

void readOptions(QXmlStreamReader& x, Workbook& wb) {
    while (x.readNextStartElement()) {
        if (x.name() == QLatin1String("PageSetup")) {
            while (x.readNextStartElement()) {
                if (x.name() == QLatin1String("Layout"))
                    wb.orientation = x.attributes()
                                         .value(ExcelNamespace, QLatin1String("Orientation"))
                                         .toString();
                // Runs for Layout as well: reading its attributes does not move the reader.
                x.skipCurrentElement();
            }
        } else if (x.name() == QLatin1String("Print")) {
            while (x.readNextStartElement()) {
                // readElementText ends on the end tag, so only the other branch skips.
                if (x.name() == QLatin1String("PaperSizeIndex"))
                    wb.paperSize = x.readElementText().toInt();
                else
                    x.skipCurrentElement();
            }
        } else {
            x.skipCurrentElement();
        }
    }
}

} // namespace

Workbook readWorkbook(const QByteArray& xml) {
    Workbook wb;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartDocument()) wb.encoding = x.documentEncoding().toString();
        // Seen only outside the root element, for example mso-application with its progid; inside
        // it readNextStartElement passes over them.
        if (x.isProcessingInstruction())
            wb.processingInstructions << x.processingInstructionTarget().toString() +
                                             QLatin1Char(' ') +
                                             x.processingInstructionData().toString();
        if (!x.isStartElement()) continue;
        if (x.name() != QLatin1String("Workbook") || x.namespaceUri() != SpreadsheetNamespace) {
            // Makes a wrong root end up in wb.error by the same way as malformed XML.
            x.raiseError(QStringLiteral("not a spreadsheet workbook"));
            break;
        }
        while (x.readNextStartElement()) {
            if (x.name() == QLatin1String("Styles")) {
                while (x.readNextStartElement()) {
                    if (x.name() == QLatin1String("Style"))
                        readStyle(x, wb);
                    else
                        x.skipCurrentElement();
                }
            } else if (x.name() == QLatin1String("Worksheet")) {
                // All sheets go into the same Workbook: sheetName is that of the last one, and row
                // numbers start at 0 again for each table.
                ++wb.sheets;
                wb.sheetName = ssAttr(x, "Name");
                while (x.readNextStartElement()) {
                    if (x.name() == QLatin1String("Table"))
                        readTable(x, wb);
                    else if (x.name() == QLatin1String("WorksheetOptions") &&
                             x.namespaceUri() == ExcelNamespace)
                        readOptions(x, wb);
                    else
                        x.skipCurrentElement();
                }
            } else {
                x.skipCurrentElement();
            }
        }
    }
    // An XML error makes the nested loops return one after another, so what was read before it
    // stays in wb. Check error before relying on the cells.
    if (x.hasError())
        wb.error = x.errorString() + QStringLiteral(" at line ") + QString::number(x.lineNumber());
    return wb;
}

Workbook readWorkbookFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Workbook wb;
        // The text has no line number here, as nothing was parsed.
        wb.error = f.errorString();
        return wb;
    }
    return readWorkbook(f.readAll());
}

} // namespace wbtest
