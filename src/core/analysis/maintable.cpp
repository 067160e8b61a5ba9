// SPDX-License-Identifier: MIT
#include "analysis/maintable.h"

#include "analysis/dates.h"
#include "analysis/numfmt.h"
#include "database/indicatordb.h"
#include "operator.h"

#include <QStringBuilder>
#include <algorithm>
#include <cstring>

namespace {

constexpr int ScrollBarRoom = 22;
// Highest date entry that may hold an element date for N elements. Entry 16
// carries the identification bytes of the analyzer's page, so it is left out
// even for N = 16 (an Id of 65536 or more would count as a corroded element).
int dateEntries(int n) {
    return std::min(n, MainTable::LastDateEntry);
}

int countDated(const IndicatorRecord& r) {
    int count = 0;
    const int n = dateEntries(r.elementCount());
    for (int e = 1; e <= n; ++e)
        if (r.dates(e).year != 0) ++count;
    return count;
}

int decimalDigits(uint64_t v) {
    int d = 1;
    while (v >= 10) {
        v /= 10;
        ++d;
    }
    return d;
}

uint64_t pow10(int e) {
    uint64_t p = 1;
    while (e-- > 0)
        p *= 10;
    return p;
}

// Writes v in decimal, zero-padded to at least minDigits.
void putDecimal(char*& out, uint32_t v, int minDigits = 1) {
    char digits[12];
    int nd = 0;
    do {
        digits[nd++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int pad = minDigits - nd; pad > 0; --pad)
        *out++ = '0';
    while (nd > 0)
        *out++ = digits[--nd];
}

// The cells are built in one buffer each (one allocation per cell): the
// table is rebuilt after every change of the records.

// " " + id right-aligned with spaces to 6 characters.
QString idText(uint32_t id) {
    char buf[20];
    char* p = buf;
    *p++ = ' ';
    for (int pad = 6 - decimalDigits(id); pad > 0; --pad)
        *p++ = ' ';
    putDecimal(p, id);
    return QString::fromLatin1(buf, int(p - buf));
}

// " " + dateText: day, "/", month of at least two digits, "/", 2000 + year.
QString cellDateText(const RecordDate& d) {
    char buf[20];
    char* p = buf;
    *p++ = ' ';
    putDecimal(p, d.day);
    *p++ = '/';
    putDecimal(p, d.month, 2);
    *p++ = '/';
    putDecimal(p, 2000u + d.year);
    return QString::fromLatin1(buf, int(p - buf));
}

// " " + the note, decoded once.
QString noteText(const IndicatorRecord& r) {
    const auto& b = r.bytes();
    const int len = std::min<int>(b[IndicatorRecord::OffNote], IndicatorRecord::NoteCapacity);
    char buf[1 + IndicatorRecord::NoteCapacity];
    buf[0] = ' ';
    std::memcpy(buf + 1, b.data() + IndicatorRecord::OffNote + 1, size_t(len));
    return QString::fromUtf8(buf, len + 1);
}

// " М 50 %" / " П 50 %": the possible values are few, so the texts are made
// once and shared.
QString wearText(bool monolithic, int64_t p) {
    constexpr int Cached = 201;
    static const auto cache = [] {
        std::array<std::array<QString, Cached>, 2> c;
        for (int m = 0; m < 2; ++m)
            for (int i = 0; i < Cached; ++i)
                c[size_t(m)][size_t(i)] = (m ? QStringLiteral(" М ") : QStringLiteral(" П ")) %
                                          QString::number(i) % QStringLiteral(" %");
        return c;
    }();
    if (p >= 0 && p < Cached) return cache[monolithic ? 1 : 0][size_t(p)];
    return (monolithic ? QStringLiteral(" М ") : QStringLiteral(" П ")) % QString::number(p) %
           QStringLiteral(" %");
}

// The cells of the columns.

QString idColumn(const IndicatorRecord& r) {
    return idText(r.id());
}

QString initDateColumn(const IndicatorRecord& r) {
    return cellDateText(r.initDate());
}

// One element means no working element and no percentage; the row shows
// the error colour (see checkRecord).
QString processColumn(const IndicatorRecord& r) {
    if (const std::optional<int> percent = MainTable::processPercent(r))
        return wearText(r.monolithic() != 0, *percent);
    return QString();
}

QString wallColumn(const IndicatorRecord& r) {
    return r.hasWallThickness() ? QLatin1Char(' ') % formatWidthDecimals(r.wallThickness(), 4, 2)
                                : QStringLiteral(" Не определена");
}

QString analyzerColumn(const IndicatorRecord& r) {
    const int32_t serial = r.sourceSerialNo();
    return serial != 0 ? QStringLiteral("  ") % QString::number(serial) : QStringLiteral("   -");
}

using W = ColumnWidth;
using C = ColumnColour;
using A = ColumnAlign;

// The columns, left to right. A new column is one entry here (and
// ColumnCount one more).
constexpr std::array<TableColumn, MainTable::ColumnCount> Columns = {{
    // title, hint,
    // width rule, width, colour, corrodat-cli: alignment, free text, JSON key; cell text
    {"ПП", "Порядковый номер", //
     W::Fixed, 50, C::Fixed, A::Right, false, nullptr, nullptr},
    {"Идент. номер", "Идентификационный номер индикатора", //
     W::Title, 25, C::Row, A::Right, false, nullptr, idColumn},
    {"Дата иниц.", "Дата инициализации индикатора", //
     W::Title, 25, C::Row, A::Left, false, "init_date_text", initDateColumn},
    {"Процесс", "Степень износа индикатора", //
     W::Title, 20, C::Row, A::Left, false, "process_text", processColumn},
    {"Толщина трубы", "Толщина стенки защищаемой трубы", //
     W::Title, 25, C::Row, A::Right, false, "wall_text", wallColumn},
    {"№ АДЗМ", "Номер анализатора", //
     W::Title, 11, C::Row, A::Right, false, "analyzer_text", analyzerColumn},
    {"Дополнительная информация", "Текстовая информация об индикаторе", //
     W::Remainder, 0, C::Row, A::Left, true, "note_text", noteText},
}};

constexpr bool filled(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// Every entry is complete: a title and a hint; the first column numbers
// the rows and every other has its text; one column takes what the others
// leave (the grid's width is shared out once).
constexpr bool complete(const std::array<TableColumn, MainTable::ColumnCount>& columns) {
    int remainders = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const TableColumn& column = columns[c];
        if (!filled(column.title) || !filled(column.hint)) return false;
        if ((column.text == nullptr) != (c == 0)) return false;
        if (column.widthRule == ColumnWidth::Remainder) ++remainders;
    }
    return remainders == 1;
}
static_assert(complete(Columns), "an entry of the main table's columns is incomplete");

// The titles and hints as texts, made once.
const std::array<QString, MainTable::ColumnCount>& titles() {
    static const auto texts = [] {
        std::array<QString, MainTable::ColumnCount> t;
        for (size_t c = 0; c < t.size(); ++c)
            t[c] = QString::fromUtf8(Columns[c].title);
        return t;
    }();
    return texts;
}

const std::array<QString, MainTable::ColumnCount>& hints() {
    static const auto texts = [] {
        std::array<QString, MainTable::ColumnCount> t;
        for (size_t c = 0; c < t.size(); ++c)
            t[c] = QString::fromUtf8(Columns[c].hint);
        return t;
    }();
    return texts;
}

} // namespace

const std::array<TableColumn, MainTable::ColumnCount>& MainTable::columns() {
    return Columns;
}

// The rows are ordered by the text keys "Id right-aligned to 6 - slot",
// compared character by character (space < "-" < digits). sortKey maps a key
// to a number with the same order, which spares building and comparing 5000
// strings:
//  - Id < 100000: the key starts with a space, so it precedes every key of a
//    longer Id; among such keys the space-padded 6-character fields compare
//    like the numbers.
//  - Id >= 100000: the field is the bare decimal (6 or more digits, no
//    padding), followed by "-". Two such keys compare by their digit strings,
//    and where one digit string is a prefix of the other, the shorter one
//    comes first ("-" is below every digit). That is the order of
//    (Id scaled to 10 digits by appending zeros, digit count): the scaled
//    values order the digit strings, and equal scaled values differ only by
//    trailing zeros, where fewer digits means the shorter prefix.
//    So 1234567 sorts between 123456 and 123457, as the texts do.
//  - Equal Ids: the slot texts after the "-" decide, by the same rule on up
//    to 4 digits (slot 10 before slot 9).
// Id fits 32 bits (at most 10 digits), so the parts fit one 64-bit key:
// [group bit | scaled Id * 16 + digits] << 17 | scaled slot * 8 + digits.
uint64_t MainTable::sortKey(uint32_t id, int slot) {
    uint64_t primary;
    if (id < 100000) {
        primary = id;
    } else {
        const int d = decimalDigits(id);
        primary = (uint64_t(1) << 40) | ((uint64_t(id) * pow10(10 - d)) << 4) | uint64_t(d);
    }
    const uint64_t s = uint64_t(std::clamp(slot, 0, 9999));
    const int sd = decimalDigits(s);
    const uint64_t secondary = ((s * pow10(4 - sd)) << 3) | uint64_t(sd);
    return (primary << 17) | secondary;
}

std::array<QString, MainTable::ColumnCount - 1> MainTable::rowTexts(const IndicatorRecord& r) {
    std::array<QString, ColumnCount - 1> t;
    for (size_t c = 1; c < Columns.size(); ++c)
        t[c - 1] = Columns[c].text(r);
    return t;
}

std::optional<int> MainTable::processPercent(const IndicatorRecord& r) {
    const int n = r.elementCount();
    if (n < 2) return std::nullopt;
    const int corroded = r.madeYear() != 0 ? countDated(r) : 0;
    return int(roundRatioHalfEven(int64_t(corroded) * 100, n - 1));
}

void MainTable::fillTable(const IndicatorDb& db) {
    // Sort keys with the slot in the low bits.
    std::vector<std::pair<uint64_t, uint16_t>> keys;
    keys.reserve(IndicatorDb::SlotCount);
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s) {
        const uint32_t id = db.slot(s).id();
        if (id != 0) keys.emplace_back(sortKey(id, s), uint16_t(s));
    }
    std::sort(keys.begin(), keys.end());

    numbered_ = true;
    all_.resize(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        Row& row = all_[k];
        const IndicatorRecord& r = db.slot(keys[k].second);
        row.slot = keys[k].second;
        row.id = r.id();
        row.text = rowTexts(r);
        // What each column sorts by. A cell without a value (no start date,
        // no percentage, no wall thickness, no analyzer, no note) has none.
        row.value.fill(0);
        row.hasValue.fill(false);
        const auto put = [&row](int column, double v) {
            row.value[size_t(column)] = v;
            row.hasValue[size_t(column)] = true;
        };
        put(1, row.id);
        if (r.initDate().year != 0) put(2, dayNumber(r.initDate()));
        if (const std::optional<int> percent = processPercent(r)) put(3, *percent);
        if (r.hasWallThickness()) put(4, r.wallThickness());
        row.serial = r.sourceSerialNo();
        if (row.serial != 0) put(5, row.serial);
        row.hasValue[6] = row.text[5].size() > 1; // " " + the note
        row.noteKey.clear();
    }
    noteKeysMade_ = false;
    arrange();
}

void MainTable::sortBy(int column, Qt::SortOrder order) {
    // The row numbers are positions, not values: they give the default order.
    if (column < 1 || column >= ColumnCount) column = -1;
    sortColumn_ = column;
    sortOrder_ = column < 0 ? Qt::AscendingOrder : order;
    arrange();
}

void MainTable::toggleSort(int column) {
    if (column < 1 || column >= ColumnCount)
        sortBy(-1, Qt::AscendingOrder);
    else if (column != sortColumn_)
        sortBy(column, Qt::AscendingOrder);
    else if (sortOrder_ == Qt::AscendingOrder)
        sortBy(column, Qt::DescendingOrder);
    else
        sortBy(-1, Qt::AscendingOrder);
}

void MainTable::setFilter(const QString& text) {
    const QString f = text.trimmed();
    if (f == filter_) return;
    filter_ = f;
    arrange();
}

bool MainTable::matches(const Row& row) const {
    if (filter_.isEmpty()) return true;
    if (QString::number(row.id).contains(filter_)) return true;
    if (row.serial != 0 && QString::number(row.serial).contains(filter_)) return true;
    return QStringView(row.text[5]).mid(1).contains(filter_, Qt::CaseInsensitive);
}

void MainTable::arrange() {
    shown_.clear();
    shown_.reserve(all_.size());
    for (size_t k = 0; k < all_.size(); ++k)
        if (matches(all_[k])) shown_.push_back(int(k));
    if (sortColumn_ < 0) return; // all_ is in the default order
    const size_t c = size_t(sortColumn_);
    // The folded notes are made only when the notes are sorted: the table is
    // rebuilt after every change.
    if (c == 6 && !noteKeysMade_) {
        for (Row& row : all_)
            row.noteKey = QStringView(row.text[5]).mid(1).toString().toCaseFolded();
        noteKeysMade_ = true;
    }
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // Stable: equal values keep the default order, in both directions.
    std::stable_sort(shown_.begin(), shown_.end(), [&](int a, int b) {
        const Row& x = all_[size_t(a)];
        const Row& y = all_[size_t(b)];
        if (x.hasValue[c] != y.hasValue[c]) return x.hasValue[c]; // no value: last
        if (!x.hasValue[c]) return false;
        if (c == 6) {
            const int cmp =
                descending ? y.noteKey.compare(x.noteKey) : x.noteKey.compare(y.noteKey);
            return cmp < 0;
        }
        return descending ? y.value[c] < x.value[c] : x.value[c] < y.value[c];
    });
}

int MainTable::rowOf(int slot) const {
    if (slot == 0) return 0;
    for (size_t k = 0; k < shown_.size(); ++k)
        if (all_[size_t(shown_[k])].slot == slot) return int(k) + 1;
    return 0;
}

void MainTable::followFilter(const IndicatorDb& db, Operator& op) {
    if (const int row = rowOf(currentRecord)) {
        // Still shown, maybe at another row: the status line names that row.
        selectRow(db, row, op);
    } else if (filledRows() > 0) {
        selectRow(db, 1, op);
    } else {
        // Nothing shown: nothing is current, and the status line does not
        // keep the text of a record that left the table.
        currentRecord = 0;
        op.status(QString());
    }
}

QString MainTable::cell(int row, int column) const {
    if (row < 1 || row > RowCount || column < 0 || column >= ColumnCount) return QString();
    if (!Columns[size_t(column)].text)
        return numbered_ ? QLatin1Char(' ') % QString::number(row) : QString();
    if (row > filledRows()) return QString();
    return all_[size_t(shown_[size_t(row - 1)])].text[size_t(column - 1)];
}

int MainTable::rowIndex(int row) const {
    if (row < 1 || row > filledRows()) return 0;
    return all_[size_t(shown_[size_t(row - 1)])].slot;
}

int MainTable::findRow(uint64_t id) const {
    for (size_t k = 0; k < shown_.size(); ++k)
        if (all_[size_t(shown_[k])].id == id) return int(k) + 1;
    return 0;
}

bool MainTable::checkRecord(const IndicatorRecord& r, uint8_t& wearPercent) {
    const int n = r.elementCount();
    const int entries = dateEntries(n);

    int last = 0;
    for (int k = entries; k >= 1; --k)
        if (r.dates(k).year != 0) {
            last = k;
            break;
        }

    // Dates must not go back and must not be earlier than day 2920 (2008).
    int32_t previous = dayNumber(r.dates(0));
    for (int i = 0; i < last; ++i) {
        const int32_t next = dayNumber(r.dates(i + 1));
        if (next < previous || next < 2920) return false;
        previous = next;
    }

    // One element leaves no working element to measure wear by.
    if (n == 1) {
        wearPercent = 0;
        return false;
    }
    wearPercent = uint8_t(roundRatioHalfEven(int64_t(last) * 100, n - 1));

    const int count = countDated(r);
    bool valid = count == last; // no intact element below a corroded one
    if (r.initDate().year == 0) return valid;

    const double years = (dayNumber(r.dates(last)) - dayNumber(r.dates(0))) / 365.0;
    if (years < 0) valid = false;
    if (years < 0.001 && count != 0) valid = false; // an element corroded on the start day
    return valid;
}

bool MainTable::checkRecord(const IndicatorDb& db, int slot) {
    if (!IndicatorDb::validSlot(slot)) return false;
    return checkRecord(db.slot(slot), wearPercent);
}

RowColour MainTable::rowColour(const IndicatorDb& db, int row) {
    const int s = rowIndex(row);
    if (s == 0 || db.slot(s).madeYear() == 0) return RowColour::Back;
    if (!checkRecord(db, s)) return RowColour::Err;
    if (wearPercent == 0) return RowColour::New;
    if (wearPercent < 100) return RowColour::Norm;
    if (wearPercent == 100) return RowColour::All;
    // Above 100 the date of element N itself is set, which no valid record has.
    return RowColour::Err;
}

TablePopup MainTable::popupFor(const IndicatorDb& db, int row) const {
    const int s = rowIndex(row);
    if (s != 0 && db.slot(s).initDate().year != 0) return TablePopup::Record;
    return TablePopup::Load;
}

namespace {
// Id and note of the record of a slot; a row without a record shows Id 0.
QString idAndNote(const IndicatorDb& db, int slot) {
    if (!IndicatorDb::validSlot(slot)) return QStringLiteral("0  ");
    const IndicatorRecord& r = db.slot(slot);
    return QString::number(r.id()) % QStringLiteral("  ") % r.note();
}
} // namespace

QString MainTable::selectText(const IndicatorDb& db, int row) const {
    return QString::number(row) % QStringLiteral("  ") % idAndNote(db, rowIndex(row));
}

QString MainTable::clickText(const IndicatorDb& db, int row) const {
    return idAndNote(db, rowIndex(row));
}

void MainTable::selectCell(const IndicatorDb& db, int row, Operator& op) {
    currentRecord = rowIndex(row);
    op.status(selectText(db, row));
}

void MainTable::mouseDown(const IndicatorDb& db, int row, Operator& op) {
    currentRecord = rowIndex(row);
    op.status(clickText(db, row));
}

void MainTable::selectRow(const IndicatorDb& db, int row, Operator& op) {
    selectCell(db, row, op);
    if (onSelectRow) onSelectRow(row);
}

QString MainTable::columnTitle(int column) {
    if (column < 0 || column >= ColumnCount) return QString();
    return titles()[size_t(column)];
}

bool MainTable::isFixedColumn(int column) {
    return column >= 0 && column < ColumnCount &&
           Columns[size_t(column)].colour == ColumnColour::Fixed;
}

QString MainTable::columnHint(int column) {
    const QString hint =
        (column >= 0 && column < ColumnCount) ? hints()[size_t(column)] : QString();
    return QStringLiteral("Колонка ") % QString::number(column + 1) % QStringLiteral(" - ") % hint;
}

ColumnLayout MainTable::layoutColumns(int gridWidth,
                                      const std::array<int, ColumnCount>& titleWidths,
                                      int spaceWidth) {
    ColumnLayout l;
    int taken = 0;
    for (size_t c = 0; c < Columns.size(); ++c) {
        switch (Columns[c].widthRule) {
        case ColumnWidth::Fixed:
            l.widths[c] = Columns[c].width;
            break;
        case ColumnWidth::Title:
            l.widths[c] = titleWidths[c] + Columns[c].width;
            break;
        case ColumnWidth::Remainder:
            continue;
        }
        taken += l.widths[c];
    }
    for (size_t c = 0; c < Columns.size(); ++c)
        if (Columns[c].widthRule == ColumnWidth::Remainder)
            l.widths[c] = gridWidth - taken - ScrollBarRoom;
    // n spaces before the title centre it: pad = half the free room,
    // n = pad / space width - 1 (none when n <= 0).
    for (size_t c = 0; c < Columns.size(); ++c) {
        const int pad = (l.widths[c] - titleWidths[c]) / 2;
        const int n = spaceWidth > 0 ? pad / spaceWidth - 1 : 0;
        l.titles[c] = n > 0 ? QString(n, QLatin1Char(' ')) + titles()[c] : titles()[c];
    }
    return l;
}
