#include "reports/xmlworkbook.h"

#include "files/atomicfile.h"

#include <QBuffer>
#include <QXmlStreamWriter>

namespace xmlss {

namespace {

const QString SpreadsheetNamespace = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
const QString OfficeNamespace = QStringLiteral("urn:schemas-microsoft-com:office:office");
const QString ExcelNamespace = QStringLiteral("urn:schemas-microsoft-com:office:excel");
const QString HtmlNamespace = QStringLiteral("http://www.w3.org/TR/REC-html40");

bool xmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Text content. A carriage return goes out as a character reference: a raw
// one would come back as a line feed from every XML reader.
void writeText(QXmlStreamWriter& xml, const QString& text) {
    const QString safe = xmlSafeText(text);
    qsizetype from = 0;
    for (;;) {
        const qsizetype cr = safe.indexOf(QLatin1Char('\r'), from);
        if (cr < 0) {
            if (from < safe.size()) xml.writeCharacters(safe.mid(from));
            return;
        }
        if (cr > from) xml.writeCharacters(safe.mid(from, cr - from));
        xml.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
}

QString number(double v) {
    return QString::number(v, 'g', 10);
}

const char* hAlignName(HAlign a) {
    switch (a) {
    case HAlign::Left:
        return "Left";
    case HAlign::Center:
        return "Center";
    case HAlign::Right:
        return "Right";
    case HAlign::Default:
        break;
    }
    return nullptr;
}

const char* vAlignName(VAlign a) {
    switch (a) {
    case VAlign::Top:
        return "Top";
    case VAlign::Center:
        return "Center";
    case VAlign::Bottom:
        return "Bottom";
    case VAlign::Default:
        break;
    }
    return nullptr;
}

const char* lineName(LineStyle s) {
    switch (s) {
    case LineStyle::Continuous:
        return "Continuous";
    case LineStyle::Dash:
        return "Dash";
    case LineStyle::Dot:
        return "Dot";
    case LineStyle::Double:
        return "Double";
    case LineStyle::None:
        break;
    }
    return nullptr;
}

QString styleId(int index) {
    return QStringLiteral("s%1").arg(index);
}

void writeStyle(QXmlStreamWriter& xml, const CellStyle& s, int index) {
    xml.writeStartElement(QStringLiteral("Style"));
    xml.writeAttribute(QStringLiteral("ss:ID"), styleId(index));

    const char* h = hAlignName(s.horizontal);
    const char* v = vAlignName(s.vertical);
    if (h || v || s.wrapText) {
        xml.writeEmptyElement(QStringLiteral("Alignment"));
        if (h) xml.writeAttribute(QStringLiteral("ss:Horizontal"), QLatin1String(h));
        if (v) xml.writeAttribute(QStringLiteral("ss:Vertical"), QLatin1String(v));
        if (s.wrapText) xml.writeAttribute(QStringLiteral("ss:WrapText"), QStringLiteral("1"));
    }

    bool anyBorder = false;
    for (const Border& b : s.borders)
        anyBorder = anyBorder || b.style != LineStyle::None;
    if (anyBorder) {
        static const char* const sides[4] = {"Left", "Top", "Right", "Bottom"};
        xml.writeStartElement(QStringLiteral("Borders"));
        for (size_t i = 0; i < s.borders.size(); ++i) {
            const Border& b = s.borders[i];
            if (b.style == LineStyle::None) continue;
            xml.writeEmptyElement(QStringLiteral("Border"));
            xml.writeAttribute(QStringLiteral("ss:Position"), QLatin1String(sides[i]));
            xml.writeAttribute(QStringLiteral("ss:LineStyle"), QLatin1String(lineName(b.style)));
            xml.writeAttribute(QStringLiteral("ss:Weight"), QString::number(b.weight));
        }
        xml.writeEndElement();
    }

    const FontStyle& f = s.font;
    if (!f.name.isEmpty() || f.size > 0 || f.colour || f.bold) {
        xml.writeEmptyElement(QStringLiteral("Font"));
        if (!f.name.isEmpty())
            xml.writeAttribute(QStringLiteral("ss:FontName"), xmlSafeText(f.name));
        if (f.size > 0) xml.writeAttribute(QStringLiteral("ss:Size"), number(f.size));
        if (f.colour) xml.writeAttribute(QStringLiteral("ss:Color"), htmlColour(*f.colour));
        if (f.bold) xml.writeAttribute(QStringLiteral("ss:Bold"), QStringLiteral("1"));
    }

    if (s.fill) {
        xml.writeEmptyElement(QStringLiteral("Interior"));
        xml.writeAttribute(QStringLiteral("ss:Color"), htmlColour(*s.fill));
        xml.writeAttribute(QStringLiteral("ss:Pattern"), QStringLiteral("Solid"));
    }
    xml.writeEndElement(); // Style
}

void writeCell(QXmlStreamWriter& xml, const Cell& c, int column, bool needIndex, int styleCount) {
    xml.writeStartElement(QStringLiteral("Cell"));
    if (needIndex) xml.writeAttribute(QStringLiteral("ss:Index"), QString::number(column + 1));
    if (c.style >= 0 && c.style < styleCount)
        xml.writeAttribute(QStringLiteral("ss:StyleID"), styleId(c.style));
    if (!c.text.isEmpty()) {
        xml.writeStartElement(QStringLiteral("Data"));
        xml.writeAttribute(QStringLiteral("ss:Type"), QStringLiteral("String"));
        writeText(xml, c.text);
        xml.writeEndElement();
    }
    if (!c.comment.isEmpty()) {
        xml.writeStartElement(QStringLiteral("Comment"));
        if (c.commentVisible)
            xml.writeAttribute(QStringLiteral("ss:ShowAlways"), QStringLiteral("1"));
        xml.writeStartElement(QStringLiteral("ss:Data"));
        xml.writeDefaultNamespace(HtmlNamespace);
        writeText(xml, c.comment);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement(); // Cell
}

void writeSheet(QXmlStreamWriter& xml, const Sheet& sheet, int styleCount) {
    xml.writeStartElement(QStringLiteral("Worksheet"));
    xml.writeAttribute(QStringLiteral("ss:Name"), xmlSafeText(sheet.title()));

    xml.writeStartElement(QStringLiteral("Table"));
    xml.writeAttribute(QStringLiteral("ss:ExpandedColumnCount"),
                       QString::number(sheet.columnCount()));
    xml.writeAttribute(QStringLiteral("ss:ExpandedRowCount"), QString::number(sheet.rowCount()));
    xml.writeAttribute(QStringLiteral("x:FullColumns"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("x:FullRows"), QStringLiteral("1"));

    for (const auto& [column, pixels] : sheet.columnWidths()) {
        xml.writeEmptyElement(QStringLiteral("Column"));
        xml.writeAttribute(QStringLiteral("ss:Index"), QString::number(column + 1));
        xml.writeAttribute(QStringLiteral("ss:AutoFitWidth"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("ss:Width"), number(pixelsToPoints(pixels)));
    }

    int nextRow = 0; // the row a Row element without an index would be
    const auto& rows = sheet.rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto& cells = rows[size_t(r)];
        bool blank = true;
        for (const Cell& c : cells)
            blank = blank && c.isBlank();
        if (blank) continue;
        xml.writeStartElement(QStringLiteral("Row"));
        if (r != nextRow) xml.writeAttribute(QStringLiteral("ss:Index"), QString::number(r + 1));
        int nextColumn = 0;
        for (int c = 0; c < int(cells.size()); ++c) {
            const Cell& cell = cells[size_t(c)];
            if (cell.isBlank()) continue;
            writeCell(xml, cell, c, c != nextColumn, styleCount);
            nextColumn = c + 1;
        }
        xml.writeEndElement(); // Row
        nextRow = r + 1;
    }
    xml.writeEndElement(); // Table

    xml.writeStartElement(QStringLiteral("WorksheetOptions"));
    xml.writeDefaultNamespace(ExcelNamespace);
    xml.writeStartElement(QStringLiteral("PageSetup"));
    xml.writeEmptyElement(QStringLiteral("Layout"));
    xml.writeAttribute(QStringLiteral("x:Orientation"), sheet.orientation == Orientation::Landscape
                                                            ? QStringLiteral("Landscape")
                                                            : QStringLiteral("Portrait"));
    xml.writeEndElement(); // PageSetup
    if (sheet.paperSize > 0) {
        xml.writeStartElement(QStringLiteral("Print"));
        xml.writeEmptyElement(QStringLiteral("ValidPrinterInfo"));
        xml.writeTextElement(QStringLiteral("PaperSizeIndex"), QString::number(sheet.paperSize));
        xml.writeEndElement(); // Print
    }
    xml.writeEndElement(); // WorksheetOptions

    xml.writeEndElement(); // Worksheet
}

} // namespace

QString xmlSafeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(i + 1);
                ++i;
            }
            continue;
        }
        if (c.isLowSurrogate()) continue;
        if (xmlChar(c.unicode())) out += c;
    }
    return out;
}

double pixelsToPoints(int pixels) {
    return pixels * 0.75;
}

QString htmlColour(uint32_t bgr) {
    const uint32_t r = bgr & 0xFF;
    const uint32_t g = (bgr >> 8) & 0xFF;
    const uint32_t b = (bgr >> 16) & 0xFF;
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

Sheet::Sheet(QString title, int rows, int columns)
    : title_(std::move(title)), rows_(rows), columns_(columns) {}

Cell* Sheet::cell(int row, int column) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    if (size_t(row) >= cells_.size()) cells_.resize(size_t(row) + 1);
    auto& r = cells_[size_t(row)];
    if (size_t(column) >= r.size()) r.resize(size_t(column) + 1);
    return &r[size_t(column)];
}

const Cell* Sheet::cellAt(int row, int column) const {
    if (row < 0 || column < 0 || size_t(row) >= cells_.size()) return nullptr;
    const auto& r = cells_[size_t(row)];
    return size_t(column) < r.size() ? &r[size_t(column)] : nullptr;
}

bool Sheet::setText(int row, int column, const QString& text) {
    Cell* c = cell(row, column);
    if (c) c->text = text;
    return c != nullptr;
}

bool Sheet::setStyle(int row, int column, int style) {
    Cell* c = cell(row, column);
    if (c) c->style = style;
    return c != nullptr;
}

bool Sheet::setComment(int row, int column, const QString& comment, bool visible) {
    Cell* c = cell(row, column);
    if (c) {
        c->comment = comment;
        c->commentVisible = visible;
    }
    return c != nullptr;
}

void Sheet::setColumnWidth(int column, int pixels) {
    if (column >= 0 && column < columns_) widths_[column] = pixels;
}

bool Workbook::write(QXmlStreamWriter& xml) const {
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    // Lets Windows hand the file to the spreadsheet program.
    xml.writeProcessingInstruction(QStringLiteral("mso-application"),
                                   QStringLiteral("progid=\"Excel.Sheet\""));
    xml.writeStartElement(QStringLiteral("Workbook"));
    xml.writeDefaultNamespace(SpreadsheetNamespace);
    xml.writeNamespace(OfficeNamespace, QStringLiteral("o"));
    xml.writeNamespace(ExcelNamespace, QStringLiteral("x"));
    xml.writeNamespace(SpreadsheetNamespace, QStringLiteral("ss"));
    xml.writeNamespace(HtmlNamespace, QStringLiteral("html"));

    xml.writeStartElement(QStringLiteral("Styles"));
    for (int i = 0; i < int(styles.size()); ++i)
        writeStyle(xml, styles[size_t(i)], i);
    xml.writeEndElement();

    for (const Sheet& sheet : sheets) {
        writeSheet(xml, sheet, int(styles.size()));
        if (xml.hasError()) return false;
    }
    xml.writeEndElement(); // Workbook
    xml.writeEndDocument();
    return !xml.hasError();
}

bool Workbook::save(const QString& fileName, QString* error) const {
    // The whole document is built in memory first (a few megabytes at most)
    // and then written in one checked, atomic step.
    QByteArray document;
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    if (!write(xml)) {
        if (error) *error = QStringLiteral("ошибка записи");
        return false;
    }
    buffer.close();
    return files::writeFileAtomically(fileName, document, error);
}

} // namespace xmlss
