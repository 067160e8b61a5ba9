// SPDX-License-Identifier: MIT
#include "reports/xmlworkbook.h"

#include "files/atomicfile.h"

#include <QIODevice>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

namespace xmlss {

namespace {

const char SpreadsheetNamespace[] = "urn:schemas-microsoft-com:office:spreadsheet";
const char OfficeNamespace[] = "urn:schemas-microsoft-com:office:office";
const char ExcelNamespace[] = "urn:schemas-microsoft-com:office:excel";
const char HtmlNamespace[] = "http://www.w3.org/TR/REC-html40";

bool xmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A name or word of the format: an ASCII literal, its length known when
// compiled; or a word looked up at run time.
struct Word {
    template <size_t N> constexpr Word(const char (&s)[N]) : text(s), size(N - 1) {}
    static Word of(const char* s) { return Word(s, std::strlen(s)); }
    const char* text;
    size_t size;

private:
    Word(const char* s, size_t n) : text(s), size(n) {}
};

// The XML writer this format needs, made for speed: UTF-8 straight into a
// buffer handed to the device in chunks, no string made per element or
// text. Its output is what QXmlStreamWriter writes with automatic formatting
// and an indent of one space (the files the program wrote before are the
// same byte for byte): the same line breaks and indents, an element without
// content closed as <a/>, "<>&\"" escaped everywhere and tab, line feed
// and carriage return in attribute values.
class XmlWriter {
public:
    explicit XmlWriter(QIODevice& device)
        : device_(device), buffer_(std::make_unique<char[]>(Capacity)), capacity_(Capacity) {
        tags_.reserve(8);
    }

    bool failed() const { return failed_; }

    void startDocument() {
        finishStart(false);
        put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    }
    void processingInstruction(Word target, Word data) {
        if (!finishStart(false)) indent(tags_.size());
        put("<?");
        put(target);
        put(" ");
        put(data);
        put("?>");
    }
    void startElement(Word name) { start(name, false); }
    void emptyElement(Word name) { start(name, true); }
    // A value of the format's own words: nothing in it to escape.
    void attribute(Word name, Word value) {
        attributeName(name);
        put(value);
        put("\"");
    }
    void attributeText(Word name, const QString& value) {
        attributeName(name);
        escaped(value, true);
        put("\"");
    }
    void attributeNumber(Word name, int value, Word prefix = "") {
        attributeName(name);
        put(prefix);
        integer(value);
        put("\"");
    }
    void defaultNamespace(Word uri) {
        put(" xmlns=\"");
        put(uri);
        put("\"");
    }
    void namespaceDeclaration(Word prefix, Word uri) {
        put(" xmlns:");
        put(prefix);
        put("=\"");
        put(uri);
        put("\"");
    }
    // The text as xmlSafeText leaves it; nothing at all when that is empty.
    // A carriage return goes out as a character reference: a raw one would
    // come back as a line feed from every XML reader.
    void characters(const QString& text) {
        if (!carriesAnything(text)) return;
        finishStart(true);
        escaped(text, false);
    }
    void endElement() {
        if (tags_.empty()) return;
        if (inStart_ && !inEmpty_) { // nothing inside: <a/>
            put("/>");
            lastWasStart_ = inStart_ = false;
            tags_.pop_back();
            return;
        }
        if (!finishStart(false) && !lastWasStart_) indent(tags_.size() - 1);
        if (tags_.empty()) return;
        lastWasStart_ = false;
        put("</");
        put(tags_.back());
        put(">");
        tags_.pop_back();
    }
    void textElement(Word name, int value) {
        startElement(name);
        finishStart(true);
        integer(value);
        endElement();
    }
    // Closes what is open and hands the rest to the device.
    bool endDocument() {
        while (!tags_.empty())
            endElement();
        put("\n");
        flush();
        return !failed_;
    }

private:
    // Handed on when this much is gathered; an element or a short text
    // never needs more than the rest of the buffer, a long one gets room.
    static constexpr size_t Chunk = 64 * 1024;
    static constexpr size_t Capacity = Chunk + 8 * 1024;

    // Closes a pending start tag; whether anything was written since the
    // last start or end tag (then no line break goes before the next tag).
    bool finishStart(bool contents) {
        const bool hadSomethingWritten = wroteSomething_;
        wroteSomething_ = contents;
        if (!inStart_) return hadSomethingWritten;
        if (inEmpty_) {
            put("/>");
            tags_.pop_back();
            lastWasStart_ = false;
        } else {
            put(">");
        }
        inStart_ = inEmpty_ = false;
        return hadSomethingWritten;
    }
    void start(Word name, bool empty) {
        if (!finishStart(false)) indent(tags_.size());
        put("<");
        put(name);
        tags_.push_back(name);
        inStart_ = lastWasStart_ = true;
        inEmpty_ = empty;
    }
    void attributeName(Word name) {
        put(" ");
        put(name);
        put("=\"");
    }
    void indent(size_t depth) {
        char* p = room(depth + 1);
        *p++ = '\n';
        std::memset(p, ' ', depth);
        used_ += depth + 1;
    }
    void integer(int v) {
        char* p = room(12);
        used_ += size_t(std::to_chars(p, p + 12, v).ptr - p);
    }
    void put(Word w) {
        std::memcpy(room(w.size), w.text, w.size);
        used_ += w.size;
    }
    static bool carriesAnything(const QString& text) {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = text.at(i).unicode();
            if (QChar::isHighSurrogate(c)) {
                if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) return true;
                continue;
            }
            if (!QChar::isLowSurrogate(c) && xmlChar(c)) return true;
        }
        return false;
    }
    static char* literal(char* p, const char* text, size_t n) {
        std::memcpy(p, text, n);
        return p + n;
    }
    // UTF-8 of what xmlSafeText keeps of `text`, escaped.
    void escaped(const QString& text, bool inAttribute) {
        const qsizetype n = text.size();
        // constData(), not utf16(): that one copies a literal to end it with a 0.
        const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
        char* const begin = room(size_t(n) * 6); // "&quot;" is the longest form of one unit
        char* p = begin;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            if (c < 0x80) {
                switch (c) {
                case '<':
                    p = literal(p, "&lt;", 4);
                    break;
                case '>':
                    p = literal(p, "&gt;", 4);
                    break;
                case '&':
                    p = literal(p, "&amp;", 5);
                    break;
                case '"':
                    p = literal(p, "&quot;", 6);
                    break;
                case '\r':
                    p = literal(p, "&#13;", 5);
                    break;
                case '\t':
                    if (inAttribute)
                        p = literal(p, "&#9;", 4);
                    else
                        *p++ = '\t';
                    break;
                case '\n':
                    if (inAttribute)
                        p = literal(p, "&#10;", 5);
                    else
                        *p++ = '\n';
                    break;
                default:
                    if (c >= 0x20) *p++ = char(c); // other control characters are dropped
                    break;
                }
            } else if (c < 0x800) {
                *p++ = char(0xC0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c)) {
                if (i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                    const char32_t u = QChar::surrogateToUcs4(c, s[i + 1]);
                    *p++ = char(0xF0 | (u >> 18));
                    *p++ = char(0x80 | ((u >> 12) & 0x3F));
                    *p++ = char(0x80 | ((u >> 6) & 0x3F));
                    *p++ = char(0x80 | (u & 0x3F));
                    ++i;
                } // an unpaired one is dropped
            } else if (!QChar::isLowSurrogate(c) && c < 0xFFFE) {
                *p++ = char(0xE0 | (c >> 12));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
            }
        }
        used_ += size_t(p - begin);
    }
    // Where the next `n` bytes go; the caller adds them to used_.
    char* room(size_t n) {
        if (used_ >= Chunk || used_ + n > capacity_) flush();
        if (n > capacity_) {
            buffer_ = std::make_unique<char[]>(n);
            capacity_ = n;
        }
        return buffer_.get() + used_;
    }
    void flush() {
        // After a failure the rest is dropped; the caller ends early.
        if (used_ > 0 && !failed_)
            failed_ = device_.write(buffer_.get(), qint64(used_)) != qint64(used_);
        used_ = 0;
    }

    QIODevice& device_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t used_ = 0;
    bool failed_ = false;
    std::vector<Word> tags_;      // the open elements
    bool inStart_ = false;        // a start tag waits for its ">" or "/>"
    bool inEmpty_ = false;        // ... and it is an empty element
    bool wroteSomething_ = false; // text since the last tag
    bool lastWasStart_ = false;
};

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

void writeStyle(XmlWriter& xml, const CellStyle& s, int index) {
    xml.startElement("Style");
    xml.attributeNumber("ss:ID", index, "s");

    const char* h = hAlignName(s.horizontal);
    const char* v = vAlignName(s.vertical);
    if (h || v || s.wrapText) {
        xml.emptyElement("Alignment");
        if (h) xml.attribute("ss:Horizontal", Word::of(h));
        if (v) xml.attribute("ss:Vertical", Word::of(v));
        if (s.wrapText) xml.attribute("ss:WrapText", "1");
    }

    bool anyBorder = false;
    for (const Border& b : s.borders)
        anyBorder = anyBorder || b.style != LineStyle::None;
    if (anyBorder) {
        static const char* const sides[4] = {"Left", "Top", "Right", "Bottom"};
        xml.startElement("Borders");
        for (size_t i = 0; i < s.borders.size(); ++i) {
            const Border& b = s.borders[i];
            if (b.style == LineStyle::None) continue;
            xml.emptyElement("Border");
            xml.attribute("ss:Position", Word::of(sides[i]));
            xml.attribute("ss:LineStyle", Word::of(lineName(b.style)));
            xml.attributeNumber("ss:Weight", b.weight);
        }
        xml.endElement();
    }

    const FontStyle& f = s.font;
    if (!f.name.isEmpty() || f.size > 0 || f.colour || f.bold) {
        xml.emptyElement("Font");
        if (!f.name.isEmpty()) xml.attributeText("ss:FontName", f.name);
        if (f.size > 0) xml.attributeText("ss:Size", number(f.size));
        if (f.colour) xml.attributeText("ss:Color", htmlColour(*f.colour));
        if (f.bold) xml.attribute("ss:Bold", "1");
    }

    if (s.fill) {
        xml.emptyElement("Interior");
        xml.attributeText("ss:Color", htmlColour(*s.fill));
        xml.attribute("ss:Pattern", "Solid");
    }
    xml.endElement(); // Style
}

void writeCell(XmlWriter& xml, const Cell& c, const Note* note, int column, bool needIndex,
               int styleCount) {
    xml.startElement("Cell");
    if (needIndex) xml.attributeNumber("ss:Index", column + 1);
    if (c.style >= 0 && c.style < styleCount) xml.attributeNumber("ss:StyleID", c.style, "s");
    if (!c.text.isEmpty()) {
        xml.startElement("Data");
        xml.attribute("ss:Type", "String");
        xml.characters(c.text);
        xml.endElement();
    }
    if (note && !note->text.isEmpty()) {
        xml.startElement("Comment");
        if (note->visible) xml.attribute("ss:ShowAlways", "1");
        xml.startElement("ss:Data");
        xml.defaultNamespace(HtmlNamespace);
        xml.characters(note->text);
        xml.endElement();
        xml.endElement();
    }
    xml.endElement(); // Cell
}

void writeSheet(XmlWriter& xml, const Sheet& sheet, int styleCount) {
    xml.startElement("Worksheet");
    xml.attributeText("ss:Name", sheet.title());

    xml.startElement("Table");
    xml.attributeNumber("ss:ExpandedColumnCount", sheet.columnCount());
    xml.attributeNumber("ss:ExpandedRowCount", sheet.rowCount());
    xml.attribute("x:FullColumns", "1");
    xml.attribute("x:FullRows", "1");

    for (const auto& [column, pixels] : sheet.columnWidths()) {
        xml.emptyElement("Column");
        xml.attributeNumber("ss:Index", column + 1);
        xml.attribute("ss:AutoFitWidth", "0");
        xml.attributeText("ss:Width", number(pixelsToPoints(pixels)));
    }

    int nextRow = 0; // the row a Row element without an index would be
    const auto& rows = sheet.rows();
    for (int r = 0; r < int(rows.size()) && !xml.failed(); ++r) {
        const auto& cells = rows[size_t(r)];
        bool blank = true;
        for (const Cell& c : cells)
            blank = blank && c.isBlank();
        if (blank) continue;
        xml.startElement("Row");
        if (r != nextRow) xml.attributeNumber("ss:Index", r + 1);
        int nextColumn = 0;
        for (int c = 0; c < int(cells.size()); ++c) {
            const Cell& cell = cells[size_t(c)];
            if (cell.isBlank()) continue;
            writeCell(xml, cell, cell.hasNote ? sheet.noteAt(r, c) : nullptr, c, c != nextColumn,
                      styleCount);
            nextColumn = c + 1;
        }
        xml.endElement(); // Row
        nextRow = r + 1;
    }
    xml.endElement(); // Table

    xml.startElement("WorksheetOptions");
    xml.defaultNamespace(ExcelNamespace);
    xml.startElement("PageSetup");
    xml.emptyElement("Layout");
    xml.attribute("x:Orientation", sheet.orientation == Orientation::Landscape ? Word("Landscape")
                                                                               : Word("Portrait"));
    xml.endElement(); // PageSetup
    if (sheet.paperSize > 0) {
        xml.startElement("Print");
        xml.emptyElement("ValidPrinterInfo");
        xml.textElement("PaperSizeIndex", sheet.paperSize);
        xml.endElement(); // Print
    }
    xml.endElement(); // WorksheetOptions

    xml.endElement(); // Worksheet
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
    if (!c) return false;
    // An empty note is none, as an empty text is no text.
    c->hasNote = !comment.isEmpty();
    if (c->hasNote)
        notes_[{row, column}] = Note{comment, visible};
    else
        notes_.erase({row, column});
    return true;
}

const Note* Sheet::noteAt(int row, int column) const {
    const auto it = notes_.find({row, column});
    return it == notes_.end() ? nullptr : &it->second;
}

void Sheet::setColumnWidth(int column, int pixels) {
    if (column >= 0 && column < columns_) widths_[column] = pixels;
}

bool Workbook::write(QIODevice& device) const {
    XmlWriter xml(device);
    xml.startDocument();
    // Lets Windows hand the file to the spreadsheet program.
    xml.processingInstruction("mso-application", "progid=\"Excel.Sheet\"");
    xml.startElement("Workbook");
    xml.defaultNamespace(SpreadsheetNamespace);
    xml.namespaceDeclaration("o", OfficeNamespace);
    xml.namespaceDeclaration("x", ExcelNamespace);
    xml.namespaceDeclaration("ss", SpreadsheetNamespace);
    xml.namespaceDeclaration("html", HtmlNamespace);

    xml.startElement("Styles");
    for (int i = 0; i < int(styles.size()); ++i)
        writeStyle(xml, styles[size_t(i)], i);
    xml.endElement();

    for (const Sheet& sheet : sheets) {
        writeSheet(xml, sheet, int(styles.size()));
        if (xml.failed()) return false;
    }
    return xml.endDocument();
}

bool Workbook::save(const QString& fileName, QString* error) const {
    // Streamed into the file as it is made: a copy of the whole document
    // (about 10 MB for a full table) is never held.
    return files::writeFileAtomically(
        fileName, [this](files::AtomicFileWriter& out) { return write(*out.device()); }, error);
}

} // namespace xmlss
