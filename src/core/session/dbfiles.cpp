// SPDX-License-Identifier: MIT
#include "session/dbfiles.h"

#include "analyzer/download.h"
#include "database/dbimage.h"
#include "errors/errorcodes.h"
#include "files/pathcheck.h"
#include "operator.h"
#include "protocol/exchange.h"
#include "state/appstate.h"

#include <QDir>

namespace dbfiles {

namespace {

// Which of the two files an operation works on, with its own texts.
struct FileKind {
    QString Paths::*name;
    bool tracked;               // its baseline is kept (the database, not the archive)
    const char* notFound;       // load/restore of a missing file
    const char* updateQuestion; // save over an existing file
    const char* clearQuestion;
    // The buttons of updateQuestion. Saving the database is how the user
    // keeps what the window shows (the exit question leads to it too), so
    // its focus stays on "Yes"; saving the archive replaces the older copy.
    int updateButtons;
};

const FileKind Database{&Paths::dbFileName,
                        true,
                        "Файл базы данных не найден!",
                        "Вы хотите обновить базу данных?",
                        "Вы хотите удалить содержимое базы данных?",
                        msg::YesNoCancel};
const FileKind Archive{&Paths::archiveFileName,
                       false,
                       "Файл архивной базы данных не найден!",
                       "Вы хотите обновить архивную базу данных?",
                       "Вы хотите удалить содержимое архивной базы данных?",
                       msg::YesNoCancel | msg::FocusOnNo};

QString shownName(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

QString reasonText(const QString& reason) {
    return reason.isEmpty() ? QStringLiteral("неизвестная ошибка ввода-вывода") : reason;
}

void showWriteFailure(Operator& op, const QString& fileName, const QString& reason, bool existed) {
    QString text = QStringLiteral("Не удалось записать файл ") + shownName(fileName) +
                   QStringLiteral(".$Причина: ") + reasonText(reason);
    if (existed) text += QStringLiteral("$Прежнее содержимое файла сохранено без изменений.");
    op.message(QString(), text, msg::Error, msg::Ok);
}

void showLockFailure(Operator& op, const QString& fileName, const QString& reason) {
    op.message(QString(),
               QStringLiteral("Файл ") + shownName(fileName) + QStringLiteral(" не записан.$") +
                   reason,
               msg::Error, msg::Ok);
}

// True when the database file holds records of another program's run: it
// was replaced after this run last read or wrote it, or it appeared where
// there was none. A file that is gone, or that cannot be read as a
// database, holds nothing a save could lose.
bool changedSinceSeen(const AppState& state, const QString& fileName) {
    if (!state.dbFileSeen.known) return false;
    const ImageReadResult now = readDatabaseImage(fileName);
    if (now.status != ImageRead::Ok) return false;
    return imageDigest(now.image) != state.dbFileSeen.digest;
}

void remember(AppState& state, const QByteArray& image) {
    state.dbFileSeen.known = true;
    state.dbFileSeen.digest = image.isNull() ? QByteArray() : imageDigest(image);
}

enum class LoadOutcome { Loaded, Missing, Refused };

LoadOutcome loadFrom(AppState& state, Operator& op, const FileKind& kind) {
    state.selectFirstRow();
    const QString fileName = state.paths.*kind.name;
    const ImageReadResult r = readDatabaseImage(fileName);
    switch (r.status) {
    case ImageRead::Missing:
        if (kind.tracked) remember(state, QByteArray());
        op.message(QString(), QString::fromUtf8(kind.notFound), msg::Warning, msg::Ok);
        return LoadOutcome::Missing;
    case ImageRead::Unreadable:
        op.message(QString(),
                   QStringLiteral("Не удалось прочитать файл ") + shownName(fileName) +
                       QStringLiteral(".$Причина: ") + reasonText(r.reason) +
                       QStringLiteral("$Данные не загружены."),
                   msg::Error, msg::Ok);
        return LoadOutcome::Refused;
    case ImageRead::WrongSize:
        op.message(QString(),
                   QStringLiteral("Файл ") + shownName(fileName) +
                       QStringLiteral(" имеет неверный размер: ") + QString::number(r.size) +
                       QStringLiteral(" байт вместо ") + QString::number(IndicatorDb::FileSize) +
                       QStringLiteral(".$Данные не загружены."),
                   msg::Error, msg::Ok);
        return LoadOutcome::Refused;
    case ImageRead::Ok:
        break;
    }
    if (kind.tracked) remember(state, r.image);
    const bool replaced = state.db.fromFileImage(r.image);
    Q_ASSERT(replaced); // the size was checked above
    Q_UNUSED(replaced);
    state.fillTable();
    state.db.dbLoaded = true;
    state.recordsReplaced(true);
    return LoadOutcome::Loaded;
}

SaveOutcome saveTo(AppState& state, Operator& op, const FileKind& kind, bool showSlots) {
    const QString fileName = state.paths.*kind.name;
    // A folder, a pipe or a broken link in the file's place is refused
    // before the question: the answer could not be carried out.
    const files::PathCheck path = files::checkPath(fileName);
    if (!path.writable()) {
        state.errors.lastError = ErrorCode::Unknown;
        showWriteFailure(op, fileName, path.problem, false);
        return SaveOutcome::Failed;
    }
    const bool existed = path.kind == files::PathKind::Regular;
    if (existed && op.message(QString(), QString::fromUtf8(kind.updateQuestion), msg::Confirmation,
                              kind.updateButtons) != msg::ResYes)
        return SaveOutcome::Declined;

    state.errors.lastError = 0;
    bool anyFilled = false;
    if (showSlots) {
        for (int s = 1; s <= IndicatorDb::SlotCount; ++s) {
            const IndicatorRecord& r = state.db.slot(s);
            if (!r.isFilled()) continue;
            anyFilled = true;
            op.status(QString::number(r.id()) + QStringLiteral("  ") +
                      QString::number(r.madeYear()));
        }
    } else {
        anyFilled = state.db.hasFilledSlot();
    }
    if (!anyFilled) {
        op.message(QString(), QStringLiteral("База данных пуста. Вывод в файл невозможен!"),
                   msg::Error, msg::Ok);
        state.errors.lastError = ErrorCode::Unknown;
        return SaveOutcome::Empty;
    }

    // Taken after the question: a dialog left open must not keep a download
    // of corrodat-cli waiting.
    const DataFolderLockScope lock(state.dataLock, state.paths.dbFileName);
    if (!lock.ok()) {
        state.errors.lastError = ErrorCode::Unknown;
        showLockFailure(op, fileName, lock.reason());
        return SaveOutcome::Failed;
    }
    if (kind.tracked && changedSinceSeen(state, fileName)) {
        state.errors.lastError = ErrorCode::Unknown;
        op.message(QString(),
                   QStringLiteral("Файл ") + shownName(fileName) +
                       QStringLiteral(" изменён другой программой после загрузки.$Сохранение "
                                      "отменено, чтобы не потерять записанные ею данные.$"
                                      "Загрузите базу данных заново и повторите изменения."),
                   msg::Error, msg::Ok);
        return SaveOutcome::Failed;
    }
    const QByteArray image = state.db.toFileImage();
    QString reason;
    if (!writeDatabaseImage(fileName, image, &reason)) {
        state.errors.lastError = ErrorCode::Unknown; // nothing was saved
        showWriteFailure(op, fileName, reason, existed);
        return SaveOutcome::Failed;
    }
    if (kind.tracked) remember(state, image);
    return SaveOutcome::Written;
}

// False only when the file was to be cleared and could not be written.
bool clearFile(AppState& state, Operator& op, const FileKind& kind) {
    const QString fileName = state.paths.*kind.name;
    const files::PathCheck path = files::checkPath(fileName);
    if (path.kind == files::PathKind::Missing) {
        state.errors.lastError = ErrorCode::FileNotFound;
        state.errors.showLastError(op);
        return true;
    }
    if (!path.writable()) {
        showWriteFailure(op, fileName, path.problem, false);
        return false;
    }
    if (op.message(QString(), QString::fromUtf8(kind.clearQuestion), msg::Confirmation,
                   msg::YesNoCancel | msg::FocusOnNo) != msg::ResYes)
        return true;
    const DataFolderLockScope lock(state.dataLock, state.paths.dbFileName);
    if (!lock.ok()) {
        showLockFailure(op, fileName, lock.reason());
        return false;
    }
    const QByteArray zeros(static_cast<int>(IndicatorDb::FileSize), '\0');
    QString reason;
    if (!writeDatabaseImage(fileName, zeros, &reason)) {
        showWriteFailure(op, fileName, reason, true);
        return false;
    }
    if (kind.tracked) remember(state, zeros);
    return true;
}

// Passes every question on and remembers the last answer given, as the
// message dialog does for callers that run an operation which asks itself.
class AnswerRecorder : public Operator {
public:
    explicit AnswerRecorder(Operator& inner) : inner_(inner) {}
    int lastAnswer = msg::Closed;
    // The answer to the last question (a message with "No" or "Cancel").
    std::optional<int> lastQuestionAnswer;

    int message(const QString& suffix, const QString& text, int kind, int buttons) override {
        lastAnswer = inner_.message(suffix, text, kind, buttons);
        if (buttons & (msg::No | msg::Cancel)) lastQuestionAnswer = lastAnswer;
        return lastAnswer;
    }
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& preset, bool masked) override {
        return inner_.input(caption, prompt, preset, masked);
    }
    void status(const QString& text) override { inner_.status(text); }
    void progress(int position, int maximum) override { inner_.progress(position, maximum); }
    void standardBox(const QString& text, int level) override { inner_.standardBox(text, level); }

private:
    Operator& inner_;
};

} // namespace

bool loadDatabase(AppState& state, Operator& op) {
    return loadFrom(state, op, Database) == LoadOutcome::Loaded;
}

bool restoreArchive(AppState& state, Operator& op) {
    return loadFrom(state, op, Archive) == LoadOutcome::Loaded;
}

SaveOutcome saveDatabase(AppState& state, Operator& op) {
    const SaveOutcome o = saveTo(state, op, Database, false);
    if (o == SaveOutcome::Written) {
        state.db.dbModified = false;
        state.recordsSaved();
    }
    return o;
}

SaveOutcome saveArchive(AppState& state, Operator& op) {
    return saveTo(state, op, Archive, true);
}

bool clearDatabaseFile(AppState& state, Operator& op) {
    return clearFile(state, op, Database);
}

bool clearArchiveFile(AppState& state, Operator& op) {
    return clearFile(state, op, Archive);
}

void clearMemory(AppState& state) {
    state.db.clearMemory();
    state.fillTable();
}

bool menuClearWindow(AppState& state, Operator& op) {
    // The downloaded records and the edits are only in memory.
    if (state.db.unsavedChanges() &&
        op.message(QString(),
                   QStringLiteral("Изменения не сохранены в файле базы данных.$Очистить окно?"),
                   msg::Warning, msg::Yes | msg::No | msg::FocusOnNo) != msg::ResYes)
        return false;
    RecordEdit edit = RecordEdit::clearWindow(state.db);
    clearMemory(state);
    // The downloaded data went with the records: ending has nothing of it
    // to ask about, until an undo brings it back.
    state.db.dbModified = false;
    if (edit.finish(state.db)) state.recordsEdited(std::move(edit));
    // The status line no longer names a record of the table.
    state.table.selectRow(state.db, 1, op);
    return true;
}

SaveOutcome writeDatabaseFile(AppState& state, const QString& fileName, QString* reason) {
    if (!state.db.hasFilledSlot()) return SaveOutcome::Empty;
    const DataFolderLockScope lock(state.dataLock, state.paths.dbFileName);
    if (!lock.ok()) {
        if (reason) *reason = lock.reason();
        return SaveOutcome::Failed;
    }
    if (fileName == state.paths.dbFileName && changedSinceSeen(state, fileName)) {
        if (reason) *reason = QStringLiteral("файл изменён другой программой после загрузки");
        return SaveOutcome::Failed;
    }
    const QByteArray image = state.db.toFileImage();
    if (!writeDatabaseImage(fileName, image, reason)) return SaveOutcome::Failed;
    if (fileName == state.paths.dbFileName) remember(state, image);
    state.db.dbModified = false;
    state.recordsSaved();
    return SaveOutcome::Written;
}

int confirmExit(AppState& state, Operator& op, const std::function<void()>& writeSettings) {
    AnswerRecorder rec(op);
    if (state.db.unsavedChanges()) {
        const QString question =
            state.db.dbLoaded
                ? QStringLiteral("База данных изменена. Сохранить её в измененном виде ?")
                : QStringLiteral("Завершение работы программы. Файл базы данных не был "
                                 "загружен.$Программа содержит только данные из анализатора."
                                 "$Данные в файле могут быть утеряны. Все равно продолжить "
                                 "сохранение?");
        if (rec.message(QString(), question, msg::Warning, msg::YesNoCancel) == msg::ResYes) {
            // Ending after a failed save would lose the downloaded data: stay,
            // so the user can free space and try again or choose not to save.
            if (saveDatabase(state, rec) == SaveOutcome::Failed) return msg::ResCancel;
        }
    }
    // Cancel, also to the save's own question, keeps the program running;
    // so does a question closed without an answer, which must not end the
    // program and lose what was not saved.
    if (rec.lastAnswer == msg::ResCancel || rec.lastQuestionAnswer == msg::Closed)
        return msg::ResCancel;
    if (writeSettings) writeSettings();
    return rec.lastAnswer;
}

void menuSaveDatabase(AppState& state, Operator& op) {
    // A write that failed must not read as saved in the status line.
    if (saveDatabase(state, op) == SaveOutcome::Failed)
        op.status(QStringLiteral("База данных не сохранена."));
    else
        op.status(QStringLiteral("База данных сохранена."));
}

// A missing file is only warned about and the command's status text follows
// all the same; a file that was there and refused must not read as loaded.
void menuLoadDatabase(AppState& state, Operator& op) {
    if (loadFrom(state, op, Database) == LoadOutcome::Refused)
        op.status(QStringLiteral("Данные не загружены."));
    else
        op.status(QStringLiteral("Данные загружены из файла."));
}

void menuSaveArchive(AppState& state, Operator& op) {
    if (saveArchive(state, op) == SaveOutcome::Failed)
        op.status(QStringLiteral("Архив не обновлен."));
    else
        op.status(QStringLiteral("Архив обновлен."));
}

void menuRestoreArchive(AppState& state, Operator& op) {
    if (loadFrom(state, op, Archive) == LoadOutcome::Refused)
        op.status(QStringLiteral("Данные из архива не загружены."));
    else
        op.status(QStringLiteral("Данные загружены из архива."));
}

void menuClearDatabaseFile(AppState& state, Operator& op) {
    if (clearDatabaseFile(state, op))
        op.status(QStringLiteral("База данных очищена."));
    else
        op.status(QStringLiteral("База данных не очищена."));
}

void menuClearArchiveFile(AppState& state, Operator& op) {
    if (clearArchiveFile(state, op))
        op.status(QStringLiteral("Архивная база данных очищена."));
    else
        op.status(QStringLiteral("Архивная база данных не очищена."));
}

void menuLoadAndDownload(AppState& state, Operator& op, const std::function<void()>& download) {
    // A refused file stops the command: the download would leave the user one
    // answer away from saving over the file that could not be read.
    if (loadFrom(state, op, Database) == LoadOutcome::Refused) {
        op.status(QStringLiteral("Данные не загружены."));
        return;
    }
    op.status(QStringLiteral("Данные загружены из файла"));
    if (download) download();
}

} // namespace dbfiles

void menuLoadAndDownload(AppState& state, Exchange& ex, Operator& op) {
    if (ex.busy()) return;
    dbfiles::menuLoadAndDownload(state, op, [&] { menuDownload(state, ex, op); });
}
