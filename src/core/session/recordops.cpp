// SPDX-License-Identifier: MIT
#include "session/recordops.h"

#include "analysis/numfmt.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "state/appstate.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace recordops {

namespace {

QStringView skipLeadingSpaces(const QString& text) {
    QStringView v(text);
    while (!v.isEmpty() && v.front() == QLatin1Char(' '))
        v = v.mid(1);
    return v;
}

// The selected record, when it is a slot at all.
int currentSlot(const AppState& state) {
    const int s = state.table.currentRecord;
    return IndicatorDb::validSlot(s) ? s : 0;
}

// After records changed: the table built again and a row selected, as the
// user would select it, so that currentRecord and the status line tell what
// the table shows now rather than what it showed before. `record` is chosen
// where it is shown; else the row number `cursorRow` stays.
void showChanged(AppState& state, int record, int cursorRow, Operator& op) {
    state.fillTable();
    int row = state.table.rowOf(record);
    if (row == 0) row = qBound(1, cursorRow, MainTable::RowCount);
    state.table.selectRow(state.db, row, op);
}

// The row of the edit's record, or the current row, before the change.
int rowBefore(const AppState& state, const RecordEdit& edit) {
    if (edit.kind() == RecordEdit::Kind::ClearWindow) return 1;
    const int row = state.table.rowOf(edit.record());
    return row != 0 ? row : state.table.rowOf(state.table.currentRecord);
}

bool moveEdit(AppState& state, const RecordEdit& edit, bool back, Operator& op) {
    const int cursorRow = rowBefore(state, edit);
    if (!(back ? edit.undo(state.db) : edit.redo(state.db))) return false;
    showChanged(state, edit.kind() == RecordEdit::Kind::ClearWindow ? 0 : edit.record(), cursorRow,
                op);
    return true;
}
} // namespace

bool undoEdit(AppState& state, const RecordEdit& edit, Operator& op) {
    return moveEdit(state, edit, true, op);
}

bool redoEdit(AppState& state, const RecordEdit& edit, Operator& op) {
    return moveEdit(state, edit, false, op);
}

std::optional<uint64_t> parseUnsigned(const QString& text) {
    const QStringView v = skipLeadingSpaces(text);
    if (v.isEmpty()) return std::nullopt;
    for (QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qulonglong n = v.toULongLong(&ok, 10);
    if (!ok) return std::nullopt; // beyond 64 bits
    return uint64_t(n);
}

std::optional<double> parseReal(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString v = skipLeadingSpaces(text).toString();
    if (!re.match(v).hasMatch()) return std::nullopt;
    bool ok = false;
    const double d = QLocale::c().toDouble(v, &ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

int noteByteLength(const QString& text) {
    return int(text.toUtf8().size());
}

NoteWarning::Look NoteWarning::tick(int byteLength) {
    if (byteLength <= NoteLimit) {
        shown_ = true;
        return {false, true};
    }
    shown_ = !shown_;
    return {true, shown_};
}

void findIndicator(AppState& state, Operator& op) {
    const std::optional<QString> answer =
        op.input(QStringLiteral("Найти индикатор"),
                 QStringLiteral("Введите идентификационный номер индикатора:"), QString(), false);
    if (!answer || answer->isEmpty()) return;
    const std::optional<uint64_t> number = parseUnsigned(*answer);
    if (!number) {
        state.errors.lastError = ErrorCode::DigitError;
        state.errors.showLastError(op);
        return;
    }
    int row = state.table.findRow(*number);
    if (row == 0 && state.table.filtered()) {
        // The filter may hide it: then the table shows every record again.
        const QString filter = state.table.filter();
        state.table.setFilter(QString());
        row = state.table.findRow(*number);
        if (row == 0)
            state.table.setFilter(filter); // not in the table at all
        else if (state.tableObserver)
            state.tableObserver->tableFilled();
    }
    if (row != 0) {
        state.table.selectRow(state.db, row, op);
        return;
    }
    op.message(QString(),
               QStringLiteral("Индикатор №") + QString::number(*number) +
                   QStringLiteral(" не найден."),
               msg::Information, msg::Ok);
}

void setWallThickness(AppState& state, Operator& op) {
    const int s = currentSlot(state);
    if (s == 0) return;
    IndicatorRecord& r = state.db.slot(s);
    const QString preset = formatWidthDecimals(r.wallThickness(), 5, 2);
    // The input box gives back the preset text when it is cancelled, so a
    // cancel stores the old value as shown (two decimals).
    const QString answer = op.input(QStringLiteral("Толщина стенки трубы"),
                                    QStringLiteral("Введите толщину стенки трубы в мм для ДЗМ №") +
                                        QString::number(r.id()),
                                    preset, false)
                               .value_or(preset);
    if (answer.isEmpty()) return;
    const std::optional<double> value = parseReal(answer);
    if (!value) {
        state.errors.lastError = ErrorCode::DigitError;
        state.errors.showLastError(op);
        return;
    }
    RecordEdit edit(RecordEdit::Kind::WallThickness, state.db, {s}, s);
    r.setWallThickness(*value);
    if (edit.finish(state.db)) state.recordsEdited(std::move(edit));
    state.fillTable();
}

void deleteRecord(AppState& state, Operator& op) {
    const int s = currentSlot(state);
    if (s == 0) return;
    IndicatorRecord& r = state.db.slot(s);
    const int answer = op.message(QString(),
                                  QStringLiteral("Вы уверены, что хотите удалить запись ID=") +
                                      QString::number(r.id()) + QStringLiteral(" ?"),
                                  msg::Confirmation, msg::YesNoCancel | msg::FocusOnNo);
    if (answer != msg::ResYes) return;
    RecordEdit edit(RecordEdit::Kind::DeleteRecord, state.db, {s}, s);
    const int row = state.table.rowOf(s);
    r.setId(0);
    r.setMadeYear(0);
    r.setNoteLength(0);
    if (edit.finish(state.db)) state.recordsEdited(std::move(edit));
    // The row now shows the next record (or none): not the deleted one.
    showChanged(state, 0, row != 0 ? row : 1, op);
}

int beginEditNote(AppState& state, Operator& op) {
    const int s = currentSlot(state);
    if (s == 0 || state.db.slot(s).initDate().year == 0) return 0;
    op.status(QStringLiteral("Редактирование текста"));
    return s;
}

void saveNote(AppState& state, int slot, const QString& text) {
    if (!IndicatorDb::validSlot(slot)) return;
    RecordEdit edit(RecordEdit::Kind::Note, state.db, {slot}, slot);
    state.db.slot(slot).setNote(text);
    if (edit.finish(state.db)) state.recordsEdited(std::move(edit));
    state.fillTable();
}

void endEditNote(AppState& state, Operator& op) {
    if (const int row = state.table.rowOf(state.table.currentRecord))
        state.table.selectRow(state.db, row, op);
}

} // namespace recordops
