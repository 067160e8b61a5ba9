// SPDX-License-Identifier: MIT
// The .xlsx workbook of the table, written by libxlsxwriter. The library
// writes to a file name of its own choosing only, so the workbook is made in
// a private temporary folder (its scratch files too) and its bytes are
// handed back; the caller writes them through the checked atomic writer, so
// a full disk leaves the old file as it was.
//
// The library does not check its writes into its scratch files: on a full
// disk a part of the package comes out cut short and the workbook is still
// "closed" without an error. So the package is read back before it is
// handed on: every member inflates to its recorded size and checksum, and
// every XML member is well-formed to its end.

#include "reports/tableexport.h"

#include "database/indicatordb.h"
#include "files/pathcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <map>

#include <xlsxwriter.h>
#include <zlib.h>
#ifdef Q_OS_UNIX
#include <clocale>
#include <locale.h>
#endif

namespace reports {

namespace {

const QString SheetTitle = QStringLiteral("База данных Corrodat");
constexpr int A4Paper = 9;
constexpr int MaxColumnChars = 80;     // the note column's widest
constexpr double HeadingLinePt = 11.5; // Tahoma 9 pt

// libxlsxwriter takes 0xRRGGBB; the styles hold Windows values 0x00BBGGRR.
lxw_color_t rgb(uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// A file name as the library opens it: UTF-8 on Windows, where it converts
// the name itself, the local encoding elsewhere.
QByteArray libraryFileName(const QString& name) {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(name).toUtf8();
#else
    return QFile::encodeName(name);
#endif
}

QByteArray cellText(const QString& text) {
    return xmlss::xmlSafeText(text).toUtf8();
}

// Characters a cell needs to show its text: a number or a date as shown,
// a text by its longest line.
int shownLength(const TableCell& cell) {
    switch (cell.kind) {
    case TableCell::Kind::Empty:
        return 0;
    case TableCell::Kind::Number:
        return int(cell.text.trimmed().size());
    case TableCell::Kind::Date:
        return 10; // dd.mm.yyyy
    case TableCell::Kind::Text:
        break;
    }
    int longest = 0;
    for (const QString& line : cell.text.split(QLatin1Char('\n')))
        longest = std::max(longest, int(line.size()));
    return longest;
}

int longestWord(const QString& text) {
    int longest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max(longest, int(word.size()));
    return longest;
}

// Lines a heading takes when its words wrap in a column `chars` wide (the
// heading's smaller font holds about a sixth more characters).
int headingLines(const QString& text, double chars) {
    const int room = std::max(1, int(chars * 7.0 / 6.0) - 1);
    int lines = 1;
    int used = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int need = used == 0 ? int(word.size()) : used + 1 + int(word.size());
        if (used > 0 && need > room) {
            ++lines;
            used = int(word.size());
        } else {
            used = need;
        }
    }
    return lines;
}

QString numberFormat(const TableCell& cell) {
    QString f = QStringLiteral("0");
    if (cell.decimals > 0) f += QLatin1Char('.') + QString(cell.decimals, QLatin1Char('0'));
    if (!cell.suffix.isEmpty()) f += QLatin1Char('"') + cell.suffix + QLatin1Char('"');
    return f;
}

// Little-endian fields of the zip format.
uint32_t le(const QByteArray& b, qsizetype at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(b.at(at + i));
    return v;
}

// A member's bytes inflated (deflate) or as stored; false when they do not
// come out at `size` bytes.
bool inflateMember(const QByteArray& data, uint32_t method, uint32_t size, QByteArray* out) {
    if (method == 0) {
        *out = data;
        return uint32_t(data.size()) == size;
    }
    if (method != Z_DEFLATED) return false;
    out->resize(qsizetype(size));
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = uInt(size);
    const int r = inflate(&z, Z_FINISH);
    const bool whole = r == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    return whole;
}

// Whether the package holds whole members: the checks described above.
bool wholePackage(const QByteArray& zip) {
    constexpr int EndSize = 22;
    if (zip.size() < EndSize) return false;
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06"));
    if (end < 0 || end + EndSize > zip.size()) return false;
    const uint32_t members = le(zip, end + 10, 2);
    qsizetype at = le(zip, end + 16, 4);
    if (members == 0) return false;
    for (uint32_t m = 0; m < members; ++m) {
        if (at + 46 > zip.size() || le(zip, at, 4) != 0x02014b50) return false;
        const uint32_t method = le(zip, at + 10, 2);
        const uint32_t crc = le(zip, at + 16, 4);
        const uint32_t packed = le(zip, at + 20, 4);
        const uint32_t size = le(zip, at + 24, 4);
        const uint32_t nameLength = le(zip, at + 28, 2);
        const uint32_t extra = le(zip, at + 30, 2);
        const uint32_t comment = le(zip, at + 32, 2);
        const qsizetype local = le(zip, at + 42, 4);
        const QByteArray name = zip.mid(at + 46, nameLength);
        at += 46 + nameLength + extra + comment;
        if (local + 30 > zip.size() || le(zip, local, 4) != 0x04034b50) return false;
        const qsizetype data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        if (data + packed > zip.size()) return false;
        QByteArray bytes;
        if (!inflateMember(zip.mid(data, packed), method, size, &bytes)) return false;
        if (crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())) != crc)
            return false;
        if (name.endsWith(".xml") || name.endsWith(".rels") || name.endsWith(".vml")) {
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd())
                xml.readNext();
            if (xml.hasError()) return false;
        }
    }
    return true;
}

// libxlsxwriter as Debian builds it writes numbers with snprintf("%.16G"),
// in the C library's locale, which Qt sets from the environment: under a
// Russian locale 0.249 would go into the file as "0,249", which no reader
// takes for a number. The workbook is written in the "C" locale of this
// thread. (The Windows build compiles the library with its own
// locale-free number writer, and Qt leaves the C locale alone there.)
class CNumbers {
public:
#ifdef Q_OS_UNIX
    CNumbers() : c_(newlocale(LC_ALL_MASK, "C", locale_t(nullptr))) {
        if (c_) old_ = uselocale(c_);
    }
    ~CNumbers() {
        if (!c_) return;
        uselocale(old_);
        freelocale(c_);
    }

private:
    locale_t c_;
    locale_t old_ = nullptr;
#endif
};

class XlsxWriter {
public:
    explicit XlsxWriter(lxw_workbook* book) : book_(book) {
        const std::vector<xmlss::CellStyle> styles = tableStyles();
        const xmlss::CellStyle& h = styles[0];
        heading_ = workbook_add_format(book_);
        format_set_font_name(heading_, h.font.name.toUtf8().constData());
        format_set_font_size(heading_, h.font.size);
        format_set_font_color(heading_, rgb(h.font.colour.value_or(0)));
        format_set_bg_color(heading_, rgb(h.fill.value_or(0xFFFFFF)));
        format_set_pattern(heading_, LXW_PATTERN_SOLID);
        format_set_align(heading_, LXW_ALIGN_CENTER);
        format_set_align(heading_, LXW_ALIGN_VERTICAL_CENTER);
        format_set_text_wrap(heading_);
        dataFill_ = rgb(styles[1].fill.value_or(0xFFFFFF));
        data_ = format(true, QString());
    }

    lxw_format* heading() const { return heading_; }

    // The data style (its fill, borders and centring) or none, with a
    // number format; one format per combination.
    lxw_format* format(bool styled, const QString& numberFormat) {
        const QString key = (styled ? QLatin1Char('s') : QLatin1Char('-')) + numberFormat;
        const auto it = formats_.find(key);
        if (it != formats_.end()) return it->second;
        lxw_format* f = workbook_add_format(book_);
        if (styled) {
            format_set_bg_color(f, dataFill_);
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_border(f, LXW_BORDER_THIN);
        }
        if (!numberFormat.isEmpty()) format_set_num_format(f, numberFormat.toUtf8().constData());
        formats_[key] = f;
        return f;
    }

    lxw_format* data() const { return data_; }

private:
    lxw_workbook* book_;
    lxw_format* heading_ = nullptr;
    lxw_format* data_ = nullptr;
    lxw_color_t dataFill_ = 0;
    std::map<QString, lxw_format*> formats_;
};

// Keeps the first error of the library's calls.
struct Outcome {
    lxw_error error = LXW_NO_ERROR;
    void operator=(lxw_error e) {
        if (error == LXW_NO_ERROR) error = e;
    }
};

lxw_error writeCell(lxw_worksheet* sheet, int row, int column, const TableCell& cell,
                    XlsxWriter& formats, bool styled) {
    lxw_format* plain = styled ? formats.data() : nullptr;
    const lxw_row_t r = lxw_row_t(row);
    const lxw_col_t c = lxw_col_t(column);
    lxw_error e = LXW_NO_ERROR;
    switch (cell.kind) {
    case TableCell::Kind::Empty:
        return styled ? worksheet_write_blank(sheet, r, c, plain) : LXW_NO_ERROR;
    case TableCell::Kind::Number:
        e = worksheet_write_number(sheet, r, c, cell.number,
                                   formats.format(styled, numberFormat(cell)));
        break;
    case TableCell::Kind::Date: {
        lxw_datetime when = {cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
        e = worksheet_write_datetime(sheet, r, c, &when,
                                     formats.format(styled, QStringLiteral("dd.mm.yyyy")));
        break;
    }
    case TableCell::Kind::Text:
        e = worksheet_write_string(sheet, r, c, cellText(cell.text).constData(), plain);
        break;
    }
    if (e == LXW_NO_ERROR && !cell.note.isEmpty())
        e = worksheet_write_comment(sheet, r, c, cellText(cell.note).constData());
    return e;
}

} // namespace

bool buildXlsxTable(const IndicatorDb& db, const std::vector<int>& tableSlots, const QDate& today,
                    Operator& op, QByteArray* document, QString* reason, int* rowsWritten) {
    auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    // QDir::tempPath() is empty when TMPDIR names no folder; a template of
    // its own keeps QTemporaryDir from falling back to the root folder.
    const QString tempRoot = QDir::tempPath();
    if (tempRoot.isEmpty() || !QFileInfo(tempRoot).isDir())
        return fail(QStringLiteral("не удалось создать временную папку (нет папки для временных "
                                   "файлов)"));
    QTemporaryDir scratch(QDir(tempRoot).filePath(QStringLiteral("corrodat-xlsx-XXXXXX")));
    if (!scratch.isValid())
        return fail(
            QStringLiteral("не удалось создать временную папку (%1)").arg(scratch.errorString()));
    const QString path = scratch.filePath(QStringLiteral("table.xlsx"));
    const QByteArray fileName = libraryFileName(path);
    QByteArray tempDir = libraryFileName(scratch.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = tempDir.data();
    const CNumbers numbers;
    lxw_workbook* book = workbook_new_opt(fileName.constData(), &options);
    if (!book) return fail(QStringLiteral("не удалось создать книгу .xlsx"));

    Outcome outcome;
    XlsxWriter formats(book);
    lxw_worksheet* sheet = workbook_add_worksheet(book, SheetTitle.toUtf8().constData());
    if (!sheet) {
        workbook_close(book);
        return fail(QStringLiteral("не удалось создать лист книги .xlsx"));
    }
    worksheet_set_comments_author(sheet, const_cast<char*>("Corrodat"));

    std::vector<int> chars(size_t(SheetColumns), 0);
    for (int c = 0; c < HeadingStyleColumns; ++c) {
        if (c < HeadingColumns) {
            outcome = worksheet_write_string(
                sheet, 0, lxw_col_t(c), cellText(headingText(c)).constData(), formats.heading());
            outcome = worksheet_write_comment(sheet, 0, lxw_col_t(c),
                                              cellText(headingComment(c)).constData());
            chars[size_t(c)] = longestWord(headingText(c));
        } else {
            outcome = worksheet_write_blank(sheet, 0, lxw_col_t(c), formats.heading());
        }
    }

    const int rows = exportedRowCount(tableSlots);
    int lastColumn = HeadingColumns - 1;
    for (int r = 1; r <= rows; ++r) {
        const int slot = tableSlots[size_t(r - 1)];
        const std::vector<TableCell> cells =
            rowTableCells(db.slot(slot), computeRowFigures(db, slot, today, op));
        const int width = std::max<int>(int(cells.size()), HeadingColumns);
        for (int c = 0; c < width && c < SheetColumns; ++c) {
            const bool styled = c < HeadingColumns;
            const TableCell empty;
            const TableCell& cell = size_t(c) < cells.size() ? cells[size_t(c)] : empty;
            outcome = writeCell(sheet, r, c, cell, formats, styled);
            chars[size_t(c)] = std::max(chars[size_t(c)], shownLength(cell));
            if (cell.kind != TableCell::Kind::Empty) lastColumn = std::max(lastColumn, c);
        }
    }
    if (rowsWritten) *rowsWritten = rows;

    // Widths in the default font's digits, with a margin; the headings wrap
    // by their words.
    int lines = 1;
    for (int c = 0; c <= lastColumn; ++c) {
        const double width = std::min<double>(
            MaxColumnChars, std::max(4.0, std::ceil(chars[size_t(c)] * 1.15) + 2.0));
        outcome = worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
        if (c < HeadingColumns) lines = std::max(lines, headingLines(headingText(c), width));
    }
    outcome = worksheet_set_row(sheet, 0, lines * HeadingLinePt + 4, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    // Every used column: a sort of the filtered range must move whole rows.
    outcome = worksheet_autofilter(sheet, 0, 0, lxw_row_t(rows), lxw_col_t(lastColumn));
    worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, A4Paper);
    outcome = worksheet_repeat_rows(sheet, 0, 0);

    const lxw_error closed = workbook_close(book); // frees the workbook in any case
    outcome = closed;
    if (outcome.error != LXW_NO_ERROR)
        return fail(QStringLiteral("ошибка записи книги .xlsx (%1)")
                        .arg(QString::fromUtf8(lxw_strerror(outcome.error))));

    const files::PathCheck made = files::checkPath(path);
    QFile file(made.target);
    if (!made.readable() || !file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("не удалось прочитать временную книгу (%1)")
                        .arg(made.readable() ? file.errorString() : made.problem));
    *document = file.readAll();
    if (document->size() != file.size())
        return fail(
            QStringLiteral("не удалось прочитать временную книгу (%1)").arg(file.errorString()));
    if (!wholePackage(*document))
        return fail(QStringLiteral("книга .xlsx записана во временную папку не полностью (нет "
                                   "места на диске?)"));
    return true;
}

} // namespace reports
